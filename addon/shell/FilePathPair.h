// A file name and its full path as the add-on keeps them for a run, made from a host file location.
#pragma once

#include "shell/ShellConstants.h"

// A file name of at most 100 characters and a full path of at most 300.
struct FilePathPair {
    char name[shell::kFileNameMax + 1] = {};
    char path[shell::kFilePathMax + 1] = {};
};
