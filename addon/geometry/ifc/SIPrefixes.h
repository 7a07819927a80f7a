// The SI prefixes as factors, one table for both directions: file units in one unprefixed SI unit.
#pragma once

#include "binding/generated/IfcEnums.h"

// The prefix for factor / divisor (unset for 1). When no prefix matches, the fallback prefix, and the fallback
// factor is written back into factor.
IfcSIPrefix SIPrefixFromFactor(double& factor, double fallbackFactor, const IfcSIPrefix& fallbackPrefix,
                               double divisor = 1.0);
// The factor of a prefix (file units per unprefixed unit: MILLI gives 1000); 1 for an unset or unknown prefix.
double SIPrefixFactor(const IfcSIPrefix& prefix);
