// The conversion configuration file "Ifc_Pset_Config": where it is found, reading it whole, and the
// depth-driven reader that fills a ParamConversionConfig from its parsed tags (format: docs/pset-config-file.md).
#pragma once

#include "foundation/CXString.h"

#include <cstdint>

class CXMLParser;
class ParamConversionConfig;

// Files larger than this are refused: a configuration is a few kilobytes.
inline constexpr int64_t kMaxConfigFileBytes = 16 * 1024 * 1024;

// Decides the path (the project's stored choice, else the options' choice, else "config_ifc2x2" when there are
// no options), reads and parses the file and fills the configuration. False for a null configuration, no
// configured path, an unreadable, empty or oversized file, or an XML error.
bool LoadConversionConfig(ParamConversionConfig* config);
// The path LoadConversionConfig would read; false when no configuration file is configured.
bool GetConversionConfigPath(CXString& path);
// Whether a configuration file is configured (the project's choice or the options); false without options.
bool IsPsetXmlPathSet();
// Reads the whole file into text (emptied first); false for a null argument, an unreadable or empty file.
bool ReadFileText(CXString* text, const char* path);
// Walks the parsed tags in document order and fills the configuration; always true.
bool ReadConversionConfig(const CXMLParser& parser, ParamConversionConfig& config);
