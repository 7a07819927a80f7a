// Writes the seeds of the stored-model and protocol targets, made by this data manager's own encoders:
//
//   edmkit_fuzz_make_seeds MODEL_FILE_FOLDER PROTOCOL_FOLDER STEP_FILE...
//
// Each STEP file (of the IFC 2x2 schema) is read and stored as a model; the protocol seeds are a hello,
// answers, frames and the requests of every type against the target's seed repository. The seeds are kept
// in tests/fixtures/model-file and tests/fixtures/protocol; run this again when a format changes.
#include "FuzzSupport.h"
#include "ProtocolSeeds.h"

#include <filesystem>
#include <fstream>
#include <string>

using namespace edmkit;
using namespace edmkit::remote;
namespace fs = std::filesystem;

namespace {

// Opening with trunc replaces an older seed of the same name, so a rerun leaves no stale bytes
// behind.
void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // A failed open is caught here too, because the stream stays failed through the write; Check
    // then aborts the run.
    fuzzsupport::Check(bool(out), "a seed is written");
}

// The length in front counts the body alone, not itself.
std::string Frame(const std::string& body) {
    ByteWriter w;
    w.U32(uint32_t(body.size()));
    w.Bytes(body.data(), body.size());
    return std::move(w.Buffer());
}

// Built from a count and a char so that HelloReader, whose value is 0, still yields a real leading
// byte.
std::string Tagged(uint8_t reader, const std::string& body) { return std::string(1, char(reader)) + body; }

} // namespace

int main(int argc, char** argv) {
    // The two folders are enough: without STEP files the loop below does nothing and the other
    // seeds are still written.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s MODEL_FILE_FOLDER PROTOCOL_FOLDER STEP_FILE...\n", argv[0]);
        return 2;
    }
    const fs::path modelFolder = argv[1], protocolFolder = argv[2];
    fs::create_directories(modelFolder);
    fs::create_directories(protocolFolder);

    {
        Model empty(0, "E", nullptr, fuzzsupport::Ifc());
        Write(modelFolder / "empty.edmk", ModelFile::Encode(empty));
    }
    for (int i = 3; i < argc; ++i) {
        Model header(0, "H", nullptr, SchemaRegistry::Instance().HeaderSchema());
        Model model(0, "M", nullptr, fuzzsupport::Ifc());
        step::StepError err;
        const fs::path step = argv[i];
        // The callback hands over the same model whatever schema names it is given. The header is
        // read only because the reader needs a place for it; it is not stored.
        fuzzsupport::Check(step::ReadStepFile(step.string(), header,
                                              [&](const std::vector<std::string>&, step::StepError&) -> Model* { return &model; }, err),
                           "a STEP file of the seeds reads");
        // Only the stem is kept, so a/wall.ifc becomes wall.edmk. Stems must differ, and differ
        // from "empty", or the later seed replaces the earlier.
        Write(modelFolder / (step.stem().string() + ".edmk"), ModelFile::Encode(model));
    }

    using namespace fuzzprotocol;
    const std::string modelBytes = SeedModelBytes();
    Write(protocolFolder / "hello", Tagged(HelloReader, EncodeHello("user", "secret")));

    // The request type goes between the reader byte and the answer body, where the target looks
    // for it.
    auto answer = [&](const char* name, Message type, const std::string& body) {
        Write(protocolFolder / name, Tagged(AnswerReader, std::string(1, char(type)) + body));
    };
    answer("answer-hello", Message::Hello, EncodeAnswer(Message::Hello, edmiOK, {}));
    {
        ByteWriter names;
        // The count must match the number of strings that follow.
        names.U32(2);
        names.Str("seeds.lines");
        names.Str("other.copy");
        answer("answer-list", Message::ListModels, EncodeAnswer(Message::ListModels, edmiOK, {}, names.Buffer()));
    }
    answer("answer-refused", Message::GetModel,
           EncodeAnswer(Message::GetModel, edmiE_NOT_FOUND, "no model 'x' in repository 'y'"));
    {
        // Schema name, schema text and model bytes, in the order in which PutSeedModel sends them.
        ByteWriter payload;
        payload.Str("FUZZ_SEED");
        payload.Str(kSeedSchema);
        payload.Str(modelBytes);
        answer("answer-model", Message::GetModel, EncodeAnswer(Message::GetModel, edmiOK, {}, payload.Buffer()));
    }

    const std::string hello = EncodeHello("user", "secret");
    const std::string get = Request(Message::GetModel, {kSeedRepository, kSeedModel});
    Write(protocolFolder / "frames-login", Tagged(FrameReader, "\1" + Frame(hello) + Frame(get)));
    // The explicit length keeps the zero byte, which a plain literal would lose. Nine bytes end
    // inside the frame, as the two names in the request alone take ten.
    Write(protocolFolder / "frames-cut", Tagged(FrameReader, std::string("\0", 1) + Frame(get).substr(0, 9)));

    auto request = [&](const char* name, const std::string& body) {
        Write(protocolFolder / name, Tagged(RequestReader, body));
    };
    request("request-list-repositories", Request(Message::ListRepositories, {"NAME = 'seeds'"}));
    request("request-list-models",
            Request(Message::ListModels, {"", "MODEL = 'lines' AND NAME = 'fuzz_seed'"}));
    request("request-create-repository", Request(Message::CreateRepository, {"other"}));
    // Stored as "copy", a name other than that of the model the store starts with.
    request("request-put-model", PutSeedModel(kSeedRepository, "copy"));
    request("request-get-model", get);
    return 0;
}
