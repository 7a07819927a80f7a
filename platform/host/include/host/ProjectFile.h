// Host projects as JSON files (docs/host-project-format.md): lossless load and save.
#pragma once

#include "host/Project.h"

#include <filesystem>
#include <string>

namespace host {

// Reads a project. On failure answers false with "FILE: PLACE: FIELD ..." naming the offending value; the
// project is then left unchanged.
bool LoadProject(const std::filesystem::path& file, Project& project, std::string& error);
bool ProjectFromJsonText(const std::string& text, const std::string& fileName, Project& project,
                         std::string& error);

// Writes a project (through a temporary file renamed into place: a failed save leaves the old file).
bool SaveProject(const std::filesystem::path& file, const Project& project, std::string& error);
std::string ProjectToJsonText(const Project& project);

// Element type names of the file ("wall", "column", ...) and back; 0 for an unknown name.
const char* ElemTypeName(int32_t type);
int32_t ElemTypeFromName(const std::string& name);

} // namespace host
