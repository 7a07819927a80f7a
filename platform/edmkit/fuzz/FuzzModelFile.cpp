// libFuzzer target of the stored model reader: any bytes either decode into a complete model of the IFC 2x2
// schema or are refused as damaged (or of another schema) and leave the model empty. A header check stops
// almost every mutated input before the body, so each input is decoded twice: as it stands, and with its
// header made right for its bytes (magic, format version, body length and checksum), which brings the
// decoder's body into reach. A model that was decoded is encoded again: it must decode to the same
// instances and encode to the same bytes.
#include "FuzzSupport.h"
#include "model/Bytes.h"
#include "model/Model.h"
#include "model/ModelFile.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace edmkit;

using fuzzsupport::Check;
using fuzzsupport::Ifc;

namespace {

// Magic (8), format version (4), kept (4), body length (8), checksum (8).
constexpr size_t kHeaderSize = 32;

void PutU64(std::string& b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// The input with a header that passes the check, so that only the body decides.
std::string Sealed(const uint8_t* data, size_t size) {
    std::string b(kHeaderSize, '\0');
    std::memcpy(b.data(), "EDMKMODL", 8);
    const uint32_t format = ModelFile::kFormatVersion;
    for (int i = 0; i < 4; ++i)
        b[8 + size_t(i)] = char((format >> (8 * i)) & 0xFF);
    // A short input is all body; a longer one keeps its own header's kept bytes and gives up its header.
    size_t from = size >= kHeaderSize ? kHeaderSize : 0;
    b.append(reinterpret_cast<const char*>(data) + from, size - from);
    PutU64(b, 16, b.size() - kHeaderSize);
    PutU64(b, 24, Checksum(b.data() + kHeaderSize, b.size() - kHeaderSize));
    return b;
}

void DecodeOnce(const std::string& bytes) {
    Model model(0, "F", nullptr, Ifc());
    const EdmiError e = ModelFile::Decode(bytes, model);
    if (e != edmiOK) {
        Check(e == edmiE_CORRUPT || e == edmiE_SCHEMA, "a refused model is damaged or of another schema");
        Check(model.InstanceCount() == 0, "a refused model leaves the model empty");
        return;
    }
    Check(model.InstanceCount() <= bytes.size(), "no more instances than bytes");
    // Round trip: what was decoded encodes, decodes to the same instances, and encodes the same again.
    const std::string again = ModelFile::Encode(model);
    Model model2(0, "F2", nullptr, Ifc());
    Check(ModelFile::Decode(again, model2) == edmiOK, "an encoded model decodes");
    Check(model2.InstanceCount() == model.InstanceCount(), "the same instances decode back");
    Check(ModelFile::Encode(model2) == again, "a decoded model encodes to the bytes it came from");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodeOnce(std::string(reinterpret_cast<const char*>(data), size));
    DecodeOnce(Sealed(data, size));
    return 0;
}
