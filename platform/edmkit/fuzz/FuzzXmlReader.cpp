// libFuzzer target of the ifcXML reader: any bytes either read into a complete model or fail with an error
// that has a line and column, and leave the model empty. A model that was read is written out again and
// must read back to the same number of instances.
#include "FuzzSupport.h"
#include "core/ReadReport.h"
#include "model/Model.h"
#include "schema/Schema.h"
#include "xml/XmlNames.h"
#include "xml/XmlReader.h"
#include "xml/XmlWriter.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace edmkit;

using fuzzsupport::Check;
using fuzzsupport::Ifc;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xercesc::XMLPlatformUtils::Initialize();
    Ifc();
    return 0;
}

namespace {

// The model as the writer writes it, or why it cannot; without the header's time stamp (the time of writing).
std::string Written(const Model& model) {
    std::string doc;
    xml::XmlError err;
    if (!xml::WriteXmlString(doc, model, nullptr, {}, err)) return "not written: " + err.Message();
    const size_t from = doc.find("<ex:time_stamp>"), to = doc.find("</ex:time_stamp>");
    if (from != std::string::npos && to != std::string::npos && from < to) doc.erase(from, to - from);
    return doc;
}

// One read of the input, strict or lenient, with its checks and a round trip. Answers whether it read, and
// the instance count. The read (by the fast scanner when it takes the input) must come out as the general XML
// reader's alone: the same success, error, report and model.
bool ReadOnce(const uint8_t* data, size_t size, edmkit::ReadReport* lenient, size_t& instances) {
    const SchemaDef& ifc = Ifc();
    xml::XmlReadOptions options;
    options.namespaces.push_back(xml::DefaultNamespace(ifc));
    options.lenient = lenient;
    Model model(0, "F", nullptr, ifc);
    xml::XmlError err;
    const bool ok = xml::ReadXmlBuffer(reinterpret_cast<const char*>(data), size, model, options, err);
    instances = model.InstanceCount();
    {
        edmkit::ReadReport generalReport;
        xml::XmlReadOptions general = options;
        general.generalReader = true;
        if (lenient) general.lenient = &generalReport;
        Model other(0, "F", nullptr, ifc);
        xml::XmlError otherErr;
        const bool otherOk = xml::ReadXmlBuffer(reinterpret_cast<const char*>(data), size, other, general, otherErr);
        Check(ok == otherOk, "the scanner reads what the general reader reads");
        Check(err.Message() == otherErr.Message(), "the scanner's read fails as the general reader's does");
        Check(!lenient || lenient->Lines() == generalReport.Lines(), "the scanner's read reports as the general reader's");
        Check(!ok || Written(model) == Written(other), "the scanner reads the model the general reader reads");
    }
    options.lenient = nullptr; // the round trip reads strictly
    if (!ok) {
        Check(err.code != edmiOK, "a failure has a code");
        Check(err.line >= 1 && err.column >= 1, "the error has a line and column");
        Check(model.InstanceCount() == 0, "a failed read leaves nothing");
        return false;
    }
    std::string doc;
    xml::XmlError werr;
    if (!xml::WriteXmlString(doc, model, nullptr, {}, werr)) {
        Check(werr.detail.find("cannot carry") != std::string::npos || werr.detail.find("without its type") != std::string::npos,
              "only values XML cannot carry stop a write");
        return true;
    }
    Model back(0, "F", nullptr, ifc);
    xml::XmlError rerr;
    Check(xml::ReadXmlBuffer(doc.data(), doc.size(), back, options, rerr), "a written document reads back");
    Check(back.InstanceCount() == model.InstanceCount(), "the same instances read back");
    return true;
}

} // namespace

// Each input is read strictly and leniently: a lenient read succeeds whenever the strict one does, with the
// same instances and nothing to report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t strictCount = 0, lenientCount = 0;
    const bool strict = ReadOnce(data, size, nullptr, strictCount);
    edmkit::ReadReport report;
    const bool lenient = ReadOnce(data, size, &report, lenientCount);
    if (strict) {
        Check(lenient, "what reads strictly reads leniently");
        Check(lenientCount == strictCount && report.Count() == 0, "a document that fits is read the same both ways");
    }
    return 0;
}
