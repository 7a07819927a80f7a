// What the protocol target and its seed maker share: the first byte of an input chooses the reader, a small
// schema and model that travel in the seed requests, and the requests themselves as a client sends them.
#pragma once

#include "model/Bytes.h"
#include "model/Model.h"
#include "model/ModelFile.h"
#include "remote/Protocol.h"
#include "schema/Schema.h"
#include "step/StepFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

namespace fuzzprotocol {

// The first byte of an input, modulo kReaders.
enum Reader : uint8_t {
    HelloReader = 0,  // the rest is a hello body
    AnswerReader = 1, // the next byte is the request type, the rest an answer body
    FrameReader = 2,  // the next byte chooses the frame limit, the rest arrives on a connection
    RequestReader = 3, // the rest is a request body, handled by the server's store
    kReaders = 4,
};

inline const char* kSeedSchema = R"(SCHEMA FUZZ_SEED;
TYPE Label = STRING; END_TYPE;
TYPE Colour = ENUMERATION OF (RED, GREEN); END_TYPE;
TYPE Amount = SELECT (Label, Length); END_TYPE;
TYPE Length = REAL; END_TYPE;
ENTITY Point;
  Coordinates : LIST [1:3] OF Length;
  Name : OPTIONAL Label;
END_ENTITY;
ENTITY Line;
  Ends : LIST [2:2] OF Point;
  Colour : OPTIONAL Colour;
  Size : OPTIONAL Amount;
END_ENTITY;
END_SCHEMA;
)";

inline const char* kSeedModelStep = R"(ISO-10303-21;
HEADER;
FILE_DESCRIPTION((''),'2;1');
FILE_NAME('seed','2026-01-01T00:00:00',(''),(''),'','','');
FILE_SCHEMA(('FUZZ_SEED'));
ENDSEC;
DATA;
#1=POINT((0.,1.5,-2.),'start');
#2=LINE((#1,#3),.GREEN.,LENGTH(2.5));
#3=POINT((4.),$);
#4=LINE((#3,#1),$,LABEL('it''s'));
ENDSEC;
END-ISO-10303-21;
)";

// The repository and model the target's store holds from the start.
constexpr const char* kSeedRepository = "seeds";
constexpr const char* kSeedModel = "lines";

inline std::string Request(edmkit::remote::Message type, std::initializer_list<std::string_view> fields) {
    edmkit::ByteWriter w;
    w.U8(uint8_t(type));
    for (std::string_view f : fields)
        w.Str(f);
    return std::move(w.Buffer());
}

// The seed schema, compiled once.
inline const edmkit::SchemaDef& SeedSchema() {
    static const edmkit::SchemaDef* s = [] {
        edmkit::CompileResult r = edmkit::SchemaRegistry::Instance().CompileText(kSeedSchema);
        if (!r.ok() || r.schemas.size() != 1) {
            std::fprintf(stderr, "seed schema: %s\n", r.error.message.c_str());
            std::abort();
        }
        return r.schemas.front();
    }();
    return *s;
}

// The seed model in the stored model format.
inline std::string SeedModelBytes() {
    edmkit::Model header(0, "H", nullptr, edmkit::SchemaRegistry::Instance().HeaderSchema());
    edmkit::Model model(0, "M", nullptr, SeedSchema());
    edmkit::step::StepError err;
    const std::string text = kSeedModelStep;
    if (!edmkit::step::ReadStepBuffer(text.data(), text.size(), header, model, err)) {
        std::fprintf(stderr, "seed model: %s\n", err.detail.c_str());
        std::abort();
    }
    return edmkit::ModelFile::Encode(model);
}

// A put of the seed model into `repository` as `model`.
inline std::string PutSeedModel(std::string_view repository, std::string_view model) {
    return Request(edmkit::remote::Message::PutModel,
                   {repository, model, "FUZZ_SEED", kSeedSchema, SeedModelBytes()});
}

} // namespace fuzzprotocol
