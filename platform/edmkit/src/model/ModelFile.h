// The stored form of a model in its database folder: a header with magic, format version, length and
// checksum, then the schema name, the entity names used and every instance with its values.
#pragma once

#include "model/Model.h"

#include <string>

namespace edmkit {

class ModelFile {
public:
    static constexpr uint32_t kFormatVersion = 1;

    // The model as bytes (what Save writes).
    static std::string Encode(const Model& model);
    // Writes the model to a file beside `path`, flushes it to the disk and renames it over `path` when
    // complete; false when the file system refused (the old file then stays as it was).
    static bool Save(const Model& model, const std::string& path);
    // Fills an empty model from bytes; on any fault the model is left empty and edmiE_CORRUPT is answered
    // (edmiE_SCHEMA when the file names another schema or an entity the schema lacks).
    static EdmiError Decode(const std::string& bytes, Model& model);
    // What a check of a stored file saw: its size and the checksum its header carries.
    struct Seal {
        uint64_t size = 0;
        uint64_t sum = 0;
    };
    // Checks a stored file as Load does before decoding it (header, length, checksum) and answers its seal;
    // edmiE_CORRUPT for a damaged file, edmiE_IO when it cannot be read. Tells no progress.
    static EdmiError Check(const std::string& path, Seal& seal);
    // Decodes a stored file into an empty model, reading it through a mapping whose pages are given back
    // as the reading passes them; edmiE_IO when the file cannot be read. With the seal of a check of the
    // same file, the checksum pass is left out when the file still has that size and header checksum.
    static EdmiError Load(const std::string& path, Model& model, const Seal* checked = nullptr);
    // Whether someone is told how far loads have come (a load is then made whole where it is asked for).
    static bool LoadWatched();
    // Who Load tells how far it has come of a total (twice the stored file's size: the checksum pass over the
    // file, then the decoding), every few megabytes or thousand instances; null for nobody.
    using LoadProgress = void (*)(int64_t done, int64_t total, void* user);
    static void SetLoadProgress(LoadProgress progress, void* user);
    // Who Save tells how far it has come of the model's instances, every few thousand; null for nobody.
    static void SetStoreProgress(LoadProgress progress, void* user);
};

} // namespace edmkit
