// Named codes and limits of the conversion configuration, its file, the conversion runs and the side file of
// imported property sets and groups.
#pragma once

#include <cstdint>

namespace psetcfg {

// Row kinds of a configuration row: the IFC entity it writes or reads.
inline constexpr int32_t kRowSimpleProperty = 1;  // IfcPropertySingleValue ("IfcSimpleProperty" in the file)
inline constexpr int32_t kRowListValue = 2;       // IfcPropertyListValue
inline constexpr int32_t kRowQuantityLength = 3;  // IfcQuantityLength
inline constexpr int32_t kRowQuantityArea = 4;    // IfcQuantityArea
inline constexpr int32_t kRowQuantityVolume = 5;  // IfcQuantityVolume

// Set kinds of the file's mapping section: which row kinds a set may hold.
inline constexpr int32_t kSetProperties = 1;      // IfcPropertySet: row kinds 1 and 2
inline constexpr int32_t kSetQuantities = 2;      // IfcElementQuantity: row kinds 3 to 5

// Unit-factor choices of a row ("CONVERSION").
inline constexpr int32_t kConversionNone = 0;
inline constexpr int32_t kConversionLength = 1;
inline constexpr int32_t kConversionAngle = 2;
inline constexpr int32_t kConversionArea = 3;
inline constexpr int32_t kConversionVolume = 4;

// Command codes that choose the tables rows are added to.
inline constexpr int32_t kCommandSave = 1;        // export table
inline constexpr int32_t kCommandLoad = 2;        // load table
inline constexpr int32_t kCommandUpdate = 3;      // update table
inline constexpr int32_t kCommandAll = 4;         // all three

// Run modes: the direction of a conversion and the table it reads.
inline constexpr int32_t kModeExport = 1;         // host to IFC, export table
inline constexpr int32_t kModeLoad = 2;           // IFC to host, load table, not sent to the host
inline constexpr int32_t kModeUpdate = 3;         // IFC to host, update table, changed parameters sent

// Value sources of a row.
inline constexpr int32_t kSourcePropertySet = 1;
inline constexpr int32_t kSourceElementQuantity = 2;

// Host element type codes the configuration names.
inline constexpr int32_t kElemWindow = 4;
inline constexpr int32_t kElemDoor = 5;
inline constexpr int32_t kElemObject = 6;
inline constexpr int32_t kElemLamp = 7;
inline constexpr int32_t kElemZone = 17;

// Group names this short never take rows (the reader gives them group index -1).
inline constexpr int32_t kMinGroupNameLength = 3;

// Paths of the configuration file: at most this many characters.
inline constexpr int32_t kMaxConfigPath = 511;
inline constexpr const char* kDefaultConfigName = "config_ifc2x2";

// Host parameter names are read from at most this many characters.
inline constexpr int32_t kMaxParamNameChars = 255;
// Text values read from the host: at most this many characters.
inline constexpr int32_t kMaxValueChars = 255;

// Conversion error codes of a row (1 to 7 are the element accessor's result codes).
inline constexpr int32_t kErrUndefinedParameter = 8;
inline constexpr int32_t kErrWriteFailure = 9;
inline constexpr int32_t kErrPropertyNotFound = 10;
// Message list 133: entry of error code 1 (codes 1 to 10 follow at 27 to 36), undefined error, report format.
inline constexpr int32_t kWordFirstConversionError = 27;
inline constexpr int32_t kWordUndefinedError = 36;
inline constexpr int32_t kWordConversionReport = 37;
inline constexpr int32_t kLastMappedErrorCode = 10;

// Host element filter bits of the update run.
inline constexpr int32_t kUpdateFilterFlags = 0x21;

// Side file: tokens of this many characters end a line's scan; line buffer; encoder and decoder limits.
inline constexpr int32_t kMaxTokenChars = 199;
inline constexpr int32_t kLineBufferChars = 1024;          // the line read last, terminator included
inline constexpr int32_t kMaxHexEncodeChars = 127;         // texts the GlobalId encoder takes
inline constexpr int32_t kMaxHexDecodeDigits = 510;        // digits the decoder takes
inline constexpr int32_t kSetIndent = 4;                   // blanks before a set or group element
inline constexpr int32_t kRootIndent = 2;                  // blanks before the root element's tags

// Conversion-based area units: square metres in one unit.
inline constexpr double kSquareFootInSquareMetres = 0.09290304;   // 0.3048 squared
inline constexpr double kSquareInchInSquareMetres = 0.00064516;   // 0.0254 squared

} // namespace psetcfg
