// The custom section of a beam or column: a beam or column drawn from its own section drawing (the filled
// polygons of a vector image, read as a wall's section is) and the bodies the host sweeps from it.
#pragma once

#include "host/Model3D.h"
#include "host/WallSection.h"
#include "hostkit/Elements.h"

#include <vector>

namespace host {

// A beam or column whose section is its own drawing (customSection 1): the drawing comes in memo slot
// kMemoExtraIn and the host offers it back in kMemoExtraOut. False for every other element.
bool HasCustomSection(const hostkit::HostBeam& beam);
bool HasCustomSection(const hostkit::HostColumn& column);

// Whether a new element of the record's type brings a section drawing that the host must read before it
// creates the element: a wall, beam or column of a custom section.
bool DrawnFromSection(const hostkit::HostElemRecord& record);

// The bodies of a beam drawn from its section: the outline of each polygon, the section's x to the right of
// the beam (looking from its begin to its end) and its y up from the beam's level (base, the story's level in
// the model), swept from the begin to the end; an inclined beam (slantAngle, radians, positive rising) keeps
// its section upright and rises by its length times the tangent of the angle over its way. The vertical offset
// does not move a drawn section. False, and no body, for a beam of no length, an angle of a quarter turn or
// more, or a section without polygons.
bool BeamSectionBodies(const hostkit::HostBeam& beam, const std::vector<SectionPolygon>& section, double base,
                       std::vector<Body3D>& bodies);

// The bodies of a column drawn from its section: the outline of each polygon, the section's x along the
// column's angle (angle plus additional rotation) and its y across it to the left, placed at the column's
// position and swept from its level (base, the story's level in the model) up by its height. The slant stays
// out of the model, as for every column. False, and no body, for a column of no height or a section without
// polygons.
bool ColumnSectionBodies(const hostkit::HostColumn& column, const std::vector<SectionPolygon>& section, double base,
                         std::vector<Body3D>& bodies);

} // namespace host
