// A file name and its full path as the add-on keeps them for a run, made from a host file location.
#pragma once

#include <cstdint>

// A file name of at most 100 characters and a full path of at most 300.
struct FilePathPair {
    static constexpr int32_t kNameMax = 100;   // characters of the name
    static constexpr int32_t kPathMax = 300;   // characters of the path
    char name[kNameMax + 1] = {};
    char path[kPathMax + 1] = {};
};
