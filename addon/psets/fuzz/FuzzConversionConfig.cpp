// libFuzzer target: a conversion configuration document from arbitrary text, read into a configuration and
// its rows iterated for every group.
#include "FuzzSupport.h"

#include "foundation/CX_Expat_XMLParser.h"
#include "psets/config/ConfigConstants.h"
#include "psets/config/ConversionConfigFile.h"
#include "psets/config/ParamConversionConfig.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Pushes arbitrary text of at most 1 MiB through the whole configuration path: XML parse,
// ReadConversionConfig, then the row cursor run to its end for each mode from export to update.
// The rows are thrown away, since only reaching the end matters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzHost();
    if (size > (1u << 20))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CX_Expat_XMLParser parser;
    if (!parser.Parse(CXString("Ifc_Pset_Config"), CXString(text.c_str())))
        return 0;
    ParamConversionConfig config;
    ReadConversionConfig(parser, config);
    CXPagedArray<int32_t> groups;
    // The list starts at -1, one below the first index, so a configuration with two groups is
    // walked with -1, 0 and 1.
    for (int32_t g = -1; g < config.groups.GetCount(); ++g)
        groups.Push(g);
    for (int32_t mode = psetcfg::kModeExport; mode <= psetcfg::kModeUpdate; ++mode) {
        ConfRowCursor cursor;
        CXString set;
        CXPsetConfRow row;
        int32_t started = 0;
        for (bool more = config.FirstRow(mode, groups, cursor, &set, &started, &row); more;
             more = config.NextRow(mode, groups, cursor, &set, &started, &row)) {
        }
    }
    return 0;
}
