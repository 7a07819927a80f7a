// The true north of an imported project: the direction its geometric representation contexts give, set as the
// host project's north.
#pragma once

class IfcProject_Hnd;

namespace import {

// Reads the TrueNorth of every IfcGeometricRepresentationContext of the project that gives it with exactly two
// ratios, turned by the context's world coordinate system (an unreadable system skips the context); the first
// direction longer than kNorthTolerance becomes the host project's north as an angle in [0, 2 pi) from the
// x axis. A later context whose direction differs logs message 83 and the first one stays. True when a
// north was found and the host took it.
bool ImportTrueNorth(const IfcProject_Hnd& project);

} // namespace import
