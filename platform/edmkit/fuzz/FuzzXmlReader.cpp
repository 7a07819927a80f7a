// libFuzzer target of the ifcXML reader: any bytes either read into a complete model or fail with an error
// that has a line and column, and leave the model empty. A model that was read is written out again and
// must read back to the same number of instances.
#include "FuzzSupport.h"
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const SchemaDef& ifc = Ifc();
    xml::XmlReadOptions options;
    options.namespaces.push_back(xml::DefaultNamespace(ifc));
    Model model(0, "F", nullptr, ifc);
    xml::XmlError err;
    if (!xml::ReadXmlBuffer(reinterpret_cast<const char*>(data), size, model, options, err)) {
        Check(err.code != edmiOK, "a failure has a code");
        Check(err.line >= 1 && err.column >= 1, "the error has a line and column");
        Check(model.InstanceCount() == 0, "a failed read leaves nothing");
        return 0;
    }
    std::string doc;
    xml::XmlError werr;
    if (!xml::WriteXmlString(doc, model, nullptr, {}, werr)) {
        Check(werr.detail.find("cannot carry") != std::string::npos || werr.detail.find("without its type") != std::string::npos,
              "only values XML cannot carry stop a write");
        return 0;
    }
    Model back(0, "F", nullptr, ifc);
    xml::XmlError rerr;
    Check(xml::ReadXmlBuffer(doc.data(), doc.size(), back, options, rerr), "a written document reads back");
    Check(back.InstanceCount() == model.InstanceCount(), "the same instances read back");
    return 0;
}
