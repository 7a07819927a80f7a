// The host's type codes of library-part parameters, as element records and generated parts carry them.
#pragma once

#include <cstdint>

inline constexpr int32_t kParamInteger = 1;
inline constexpr int32_t kParamLength = 2;
inline constexpr int32_t kParamAngle = 3;
inline constexpr int32_t kParamReal = 4;
inline constexpr int32_t kParamBoolean = 5;
inline constexpr int32_t kParamMaterial = 9;
inline constexpr int32_t kParamFill = 10;
inline constexpr int32_t kParamPen = 11;
inline constexpr int32_t kParamText = 12;
inline constexpr int32_t kParamBooleanAlt = 13;
inline constexpr int32_t kParamTitleAlt = 14;
inline constexpr int32_t kParamTitle = 15;
