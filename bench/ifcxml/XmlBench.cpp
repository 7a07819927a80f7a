// Timed benchmark of the ifcXML writer and reader: a generated IFC 2x2 STEP file (30 MB by default), or the
// STEP file named by --file, is read into a model, which is then written as an ifcXML document and read back;
// prints MB/s of the document. --general reads with the general XML reader alone (the reader before the fast
// scanner). --write-back writes the model of the last read as a STEP file, numbered with the ids it was read
// with, so that the models two builds read can be compared byte for byte.
//
//   edmkit_xml_bench [--size MB | --file STEP] [--rounds N] [--general] [--keep-file] [--write-back STEP]
#include "StepGenerator.h"

#include "model/Model.h"
#include "schema/Schema.h"
#include "step/StepFile.h"
#include "step/StepWriter.h"
#include "xml/XmlNames.h"
#include "xml/XmlReader.h"
#include "xml/XmlWriter.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace edmkit;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

} // namespace

int main(int argc, char** argv) {
    double mb = 30;
    int rounds = 3;
    bool keep = false, general = false;
    std::string given, writeBack;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc) mb = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--file") && i + 1 < argc) given = argv[++i];
        else if (!std::strcmp(argv[i], "--general")) general = true;
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep-file")) keep = true;
        else if (!std::strcmp(argv[i], "--write-back") && i + 1 < argc) writeBack = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: %s [--size MB | --file STEP] [--rounds N] [--general] [--keep-file]"
                         " [--write-back STEP]\n",
                         argv[0]);
            return 2;
        }
    }
    xercesc::XMLPlatformUtils::Initialize();
    CompileResult r = SchemaRegistry::Instance().CompileFile(IFC2X2_SCHEMA_EXP);
    if (!r.ok()) {
        std::fprintf(stderr, "schema: %s\n", r.error.message.c_str());
        return 1;
    }
    const SchemaDef& schema = *r.schemas.front();
    const std::string base =
        (std::filesystem::temp_directory_path() / ("edmkit_xml_bench_" + std::to_string(getpid()))).string();
    const std::string stepFile = given.empty() ? base + ".ifc" : given, xmlFile = base + ".ifcxml";
    uint64_t stepBytes = given.empty() ? 0 : uint64_t(std::filesystem::file_size(given));
    if (given.empty() && !bench::GenerateIfcFile(stepFile.c_str(), uint64_t(mb * 1e6), &stepBytes)) {
        std::fprintf(stderr, "cannot write %s\n", stepFile.c_str());
        return 1;
    }
    Model header(0, "bench_HDR", nullptr, SchemaRegistry::Instance().HeaderSchema());
    Model model(0, "bench", nullptr, schema);
    step::StepError serr;
    if (!step::ReadStepFile(stepFile, header, [&](const auto&, auto&) { return &model; }, serr)) {
        std::fprintf(stderr, "step read: %s\n", serr.Message().c_str());
        return 1;
    }
    xml::XmlReadOptions options;
    options.namespaces.push_back(xml::DefaultNamespace(schema));
    options.generalReader = general;
    double bestWrite = 1e30, bestRead = 1e30;
    uint64_t xmlBytes = 0;
    for (int k = 0; k < rounds; ++k) {
        xml::XmlError err;
        xml::XmlWriteStats ws;
        auto t0 = Clock::now();
        if (!xml::WriteXmlFile(xmlFile, model, &header, {}, err, &ws)) {
            std::fprintf(stderr, "write: %s\n", err.Message().c_str());
            return 1;
        }
        auto t1 = Clock::now();
        Model back(0, "back", nullptr, schema);
        xml::XmlReadStats rs;
        if (!xml::ReadXmlFile(xmlFile, back, options, err, &rs) || rs.instances != model.InstanceCount()) {
            std::fprintf(stderr, "read: %s\n", err.Message().c_str());
            return 1;
        }
        auto t2 = Clock::now();
        if (!writeBack.empty() && k + 1 == rounds) {
            step::StepError werr;
            step::StepWriteOptions wo;
            wo.keepStepIds = true;
            if (!step::WriteStepFile(writeBack, back, nullptr, wo, werr)) {
                std::fprintf(stderr, "write back: %s\n", werr.Message().c_str());
                return 1;
            }
        }
        bestWrite = std::min(bestWrite, Seconds(t0, t1));
        bestRead = std::min(bestRead, Seconds(t1, t2));
        xmlBytes = ws.bytes;
    }
    const double xmlMb = double(xmlBytes) / 1e6;
    std::printf("instances %zu, STEP %.1f MB, ifcXML %.1f MB\n", model.InstanceCount(), double(stepBytes) / 1e6, xmlMb);
    std::printf("write %.3f s (%.0f MB/s), read %.3f s (%.0f MB/s), best of %d\n", bestWrite, xmlMb / bestWrite, bestRead,
                xmlMb / bestRead, rounds);
    if (!keep) {
        if (given.empty()) std::remove(stepFile.c_str());
        std::remove(xmlFile.c_str());
    }
    xercesc::XMLPlatformUtils::Terminate();
    return 0;
}
