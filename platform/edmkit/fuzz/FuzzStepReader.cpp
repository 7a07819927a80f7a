// libFuzzer target of the STEP reader: any bytes either read into a complete model or fail with an error
// that names a place inside the input, and leave both models empty. A model that was read is written out
// again and must read back to the same number of instances. Each input is read strictly and leniently: a
// lenient read succeeds whenever the strict one does, with the same instances and nothing to report. The same
// bytes read from a file in parts on several threads (cut anywhere a cut may be looked for) give the same
// outcome: the same instances, or the same error at the same place.
#include "FuzzSupport.h"
#include "core/ReadReport.h"
#include "model/Model.h"
#include "schema/Schema.h"
#include "step/StepFile.h"
#include "step/StepWriter.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace edmkit;

using fuzzsupport::Check;
using fuzzsupport::Ifc;

namespace {

// One read of the input, strict or lenient, with its checks and a round trip. Answers whether it read, and
// the instance count.
bool ReadOnce(const std::vector<char>& bytes, edmkit::ReadReport* lenient, size_t& instances, step::StepError& err) {
    const size_t size = bytes.size();
    const SchemaDef& ifc = Ifc();
    const SchemaDef& hdr = SchemaRegistry::Instance().HeaderSchema();
    Model header(0, "F_HDR", nullptr, hdr);
    Model model(0, "F", nullptr, ifc);
    bool ok = step::ReadStepBuffer(bytes.data(), bytes.size(), header, model, err, lenient);
    instances = model.InstanceCount();
    if (!ok) {
        Check(err.code != step::StepErrorCode::None, "a failure has a code");
        Check(err.offset <= size, "the error lies inside the input");
        Check(err.line >= 1 && err.column >= 1, "the error has a line and column");
        Check(model.InstanceCount() == 0 && header.InstanceCount() == 0, "a failed read leaves nothing");
        return false;
    }
    // Round trip: what was read is written and reads back whole.
    static const std::string path = "/tmp/edmkit_fuzz_step_" + std::to_string(getpid()) + ".ifc";
    step::StepError werr;
    if (!step::WriteStepFile(path, model, &header, {}, werr)) {
        Check(werr.code == step::StepErrorCode::NotWritable || werr.code == step::StepErrorCode::FileOpen,
              "only unwritable values or the file system stop a write");
        return true;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    Check(f != nullptr, "the written file opens");
    std::string text;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    std::remove(path.c_str());
    Model header2(0, "F_HDR", nullptr, hdr);
    Model model2(0, "F", nullptr, ifc);
    step::StepError rerr;
    Check(step::ReadStepBuffer(text.data(), text.size(), header2, model2, rerr), "a written file reads back");
    Check(model2.InstanceCount() == model.InstanceCount(), "the same instances read back");
    return true;
}

// The input read from a file in parts on three threads, against the read on one thread from memory.
void ReadInParts(const std::vector<char>& bytes, bool strictRead, size_t strictCount, const step::StepError& strictErr) {
    static const std::string path = "/tmp/edmkit_fuzz_step_parts_" + std::to_string(getpid()) + ".ifc";
    FILE* f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr, "the input's file opens");
    if (!bytes.empty()) Check(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(), "the input is written");
    std::fclose(f);
    Model header(0, "F_HDR", nullptr, SchemaRegistry::Instance().HeaderSchema());
    Model model(0, "F", nullptr, Ifc());
    step::StepError err;
    step::PartedReadSettings settings;
    settings.threads = 3;
    settings.minPartBytes = 1;
    const bool ok = step::ReadStepFile(
        path, header, [&](const std::vector<std::string>&, step::StepError&) { return &model; }, err, nullptr, nullptr,
        {}, settings);
    std::remove(path.c_str());
    Check(ok == strictRead, "a read in parts succeeds exactly when the read on one thread does");
    if (ok) {
        Check(model.InstanceCount() == strictCount, "a read in parts makes the same instances");
    } else {
        Check(err.code == strictErr.code && err.offset == strictErr.offset && err.line == strictErr.line &&
                  err.column == strictErr.column && err.instanceId == strictErr.instanceId &&
                  err.detail == strictErr.detail,
              "a read in parts fails with the same error");
        Check(model.InstanceCount() == 0 && header.InstanceCount() == 0, "a failed read in parts leaves nothing");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader gets exactly the input's bytes, with nothing after them to lean on.
    std::vector<char> bytes(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    size_t strictCount = 0, lenientCount = 0;
    step::StepError strictErr, lenientErr;
    const bool strict = ReadOnce(bytes, nullptr, strictCount, strictErr);
    edmkit::ReadReport report;
    const bool lenient = ReadOnce(bytes, &report, lenientCount, lenientErr);
    ReadInParts(bytes, strict, strictCount, strictErr);
    if (strict) {
        Check(lenient, "what reads strictly reads leniently");
        Check(lenientCount == strictCount && report.Count() == 0, "a file that fits is read the same both ways");
    }
    return 0;
}
