// The base parts of the host's standard library: the parts that the library's walls, beams, columns, slabs,
// roofs, doors, windows, lamps and stairs derive from. Written as unique ids, "{main}-{revision}", the revision
// all zeros; a part is of one of these kinds when it is that part or derives from it ('CLST').
#pragma once

namespace hostkit {

inline constexpr const char* kStdWallPart = "{DED90217-B296-462B-8E4F-9C0AC522340A}-{00000000-0000-0000-0000-000000000000}";
inline constexpr const char* kStdCurvedWallPart = "{8FE47E8B-98C7-44E9-9287-92894CAD4F1E}-{00000000-0000-0000-0000-000000000000}";
inline constexpr const char* kStdBeamPart = "{DCAC460B-4C4A-4B4D-9662-803F08B520D0}-{00000000-0000-0000-0000-000000000000}";
inline constexpr const char* kStdTrussPart = "{704C1005-1A7D-419C-82F8-C6DAAEA8DC58}-{00000000-0000-0000-0000-000000000000}";
inline constexpr const char* kStdColumnPart = "{BF96CFE2-7139-477D-8B07-3C0F514B2516}-{00000000-0000-0000-0000-000000000000}";
inline constexpr const char* kStdSlabPart = "{A0BD59D8-899B-44A9-BFFA-D31245978DCB}-{00000000-0000-0000-0000-000000000000}";
inline constexpr const char* kStdRoofPart = "{FA18A256-E7B1-4555-B0A9-569D6A12DA28}-{00000000-0000-0000-0000-000000000000}";
inline constexpr const char* kStdDoorPart = "{034FAB77-3613-4A35-976D-1B705EFF8025}-{00000000-0000-0000-0000-000000000000}";
inline constexpr const char* kStdWindowPart = "{9C3CA848-ACBC-40B5-9516-60E84313076D}-{00000000-0000-0000-0000-000000000000}";
inline constexpr const char* kStdLampPart = "{BB546E64-95DB-4863-84AA-026F40B81269}-{00000000-0000-0000-0000-000000000000}";
inline constexpr const char* kStdSkylightPart = "{EF4B05F9-EA19-414F-A347-2C0F90DF2E66}-{00000000-0000-0000-0000-000000000000}";
inline constexpr const char* kStdCornerWindowPart = "{99A2C5F4-6CE5-4967-96E2-3EFE9245641C}-{00000000-0000-0000-0000-000000000000}";
inline constexpr const char* kStdStairPart = "{A8FB56CF-DBE9-43C4-94A7-69537EB31693}-{00000000-0000-0000-0000-000000000000}";
inline constexpr const char* kStdRailingPart = "{2A4389F3-91E0-40EE-B9E6-6DAE2CE29C42}-{00000000-0000-0000-0000-000000000000}";

} // namespace hostkit
