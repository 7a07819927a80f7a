// The SI prefixes as factors.
#include "geometry/ifc/SIPrefixes.h"

#include "geometry/ifc/GeoIfcConstants.h"

#include <cmath>

namespace {

using geo::kPrefixEqualTolerance;

// Converts between an SI prefix and its factor, scanning one table in both directions. A factor
// counts file units per unprefixed unit, so it is the inverse of the prefix's usual meaning: KILO
// stands at 0.001.
struct PrefixRow {
    int32_t prefix; // an IfcSIPrefix index, or -1 for no prefix
    double factor;
};

// In the order of comparison: the large prefixes, none, then the small ones.
constexpr PrefixRow kPrefixes[] = {
    {IfcSIPrefix::EXA, 1e-18},  {IfcSIPrefix::PETA, 1e-15},  {IfcSIPrefix::TERA, 1e-12},  {IfcSIPrefix::GIGA, 1e-9},
    {IfcSIPrefix::MEGA, 1e-6},  {IfcSIPrefix::KILO, 0.001},  {IfcSIPrefix::HECTO, 0.01}, {IfcSIPrefix::DECA, 0.1},
    {-1, 1.0},                  {IfcSIPrefix::DECI, 10.0},   {IfcSIPrefix::CENTI, 100.0}, {IfcSIPrefix::MILLI, 1000.0},
    {IfcSIPrefix::MICRO, 1e6},  {IfcSIPrefix::NANO, 1e9},    {IfcSIPrefix::PICO, 1e12},  {IfcSIPrefix::FEMTO, 1e15},
    {IfcSIPrefix::ATTO, 1e18},
};

} // namespace

IfcSIPrefix SIPrefixFromFactor(double& factor, double fallbackFactor, const IfcSIPrefix& fallbackPrefix,
                               double divisor) {
    // A zero divisor counts as 1. With factor 1000000 and divisor 1000 the value looked up is
    // 1000, which gives MILLI.
    const double value = divisor != 0.0 ? factor / divisor : factor;
    // On a match the caller's factor stays as passed, undivided; only the fallback below
    // overwrites it.
    for (const PrefixRow& row : kPrefixes)
        if (std::fabs(value - row.factor) < kPrefixEqualTolerance)
            return row.prefix < 0 ? IfcSIPrefix() : IfcSIPrefix(row.prefix);
    factor = fallbackFactor;
    return fallbackPrefix;
}

double SIPrefixFactor(const IfcSIPrefix& prefix) {
    if (!prefix.IsSet())
        return 1.0;
    const int32_t index = prefix.GetValue();
    for (const PrefixRow& row : kPrefixes)
        if (row.prefix == index)
            return row.factor;
    return 1.0;
}
