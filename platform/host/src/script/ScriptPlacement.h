// The bodies of placed library-part objects and lamps, as the host's 3D model serves them.
#pragma once

#include "host/Model3D.h"
#include "host/Project.h"
#include "host/Script.h"

#include <vector>

namespace host::script {

// Runs the 3D script of the element's part with the instance's parameters over the part's defaults, and
// places the bodies: an object or lamp by its position, elevation, angle and mirror flag; a door or window in
// its wall (docs/host-simulator.md, "Doors and windows in their walls"). False for other element types, a
// missing part or wall, or a script the interpreter refuses.
//
// `runs`, when given, keeps the script runs for the placements that follow.
bool PlacedPartBodies(const Project& project, const Element& e, std::vector<Body3D>& bodies,
                      ScriptRuns* runs = nullptr);

} // namespace host::script
