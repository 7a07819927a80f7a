// The fixed extruded parts of the host library ("Ifc2x2_BeamExtruded" and its family): the instance
// parameters through which an extrusion is handed to them, and the extrusion read back from an element that
// uses one of them.
//
// Parameters: rx, ry (object system), expx..expz and exrz, exry, exrx (extrusion placement), exx..exz (the
// extrusion vector), ZZYZX = exz, iProfileType with the profile's sizes, cogx, cogy, ltpx, ltpy, prr, the
// arrays Profile (50 x 2), PStatus (50 x 1) with ProfileNr rows used, and CutNr cut planes in CutVector
// (20 x 1, five values per plane: a point of the plane and two angles in degrees).
#pragma once

#include "libparts/ExtrudedLibPart.h"

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;
namespace geo {
class CurveEvaluator;
}

namespace libparts {

inline constexpr int32_t kMaxExtrudedCutPlanes = 4;
inline constexpr int32_t kProfileRowsMax = 50;

// iProfileType codes.
inline constexpr int32_t kProfileTypeNone = 0;
inline constexpr int32_t kProfileTypeRectangle = 10;
inline constexpr int32_t kProfileTypeCircle = 20;
inline constexpr int32_t kProfileTypeI = 41;

// The profile kind of an iProfileType code (40 C, 41 I, 42 L, 44 U, 43 T, 45 Z, 22 ellipse, 20 circle, 21
// hollow circle, 30 trapezium, 50 and 51 crane rails, 10 rectangle, 11 hollow rectangle); arbitrary otherwise.
int32_t ProfileKindOfType(int32_t profileType);

// The size parameters of an iProfileType in the order RecognizedProfile keeps them; null for an unknown type.
const char* const* ProfileTypeSizeNames(int32_t profileType, int32_t* count);
// Sets iProfileType, the type's sizes, cogx, cogy, ltpx, ltpy and prr on record i; false for an unknown type.
bool WriteRecognizedProfile(ElemTable& table, RecordIndex i, const RecognizedProfile& profile);

// The parametric type of a profile contour lying in the extrusion plane, tried in the order I, L, Z, U, C, T,
// rectangle, hollow rectangle, trapezium, circle, hollow circle, ellipse, crane rail F, crane rail A: its
// sizes, the centres of gravity the accessor gives, its position and direction. False (type 0, position at the
// origin, direction (1, 0, 0)) when no type fits.
bool RecognizeProfile(const geo::CurveEvaluator& profile, RecognizedProfile& out);

// The fixed extruded part names (the footing part is not read back on export).
extern const char* const kFixedExtrudedParts[7];
bool IsFixedExtrudedPart(const char* name, bool forExport);

// Makes record i an object of the named part and sets the instance parameters from the shape. The shape's
// kind and sizes stand for the recognised profile; rows are written from its outline (rectangle and circle
// from their sizes).
bool GetExtrudedLibPart(const ExtrudedShape& shape, ElemTable& table, RecordIndex i, const char* partName);
// The same with the profile type recognised on the profile contour (in the extrusion plane) in place of the
// shape's own recognised profile.
bool GetExtrudedLibPart(const ExtrudedShape& shape, const geo::CurveEvaluator& profile, ElemTable& table, RecordIndex i,
                        const char* partName);

// The extrusion of an object that uses a fixed extruded part, a steel-section part or a part made for an
// extrusion ("SHAPE_EXTRUDED" in its IFC section, with its profile's word, or its whole placement as one XFORM of
// T11 .. T34), from its parameters (and, for a steel or made part, the cut planes and cut polygons of its
// script; for a made part's arbitrary or composite profile, the rows of its profile sections), mirrored when the
// element is, with the element's own cut planes added to the part's. A parameter of a known name is read only
// with its own type (lengths, angles, counts). False when the element is no such object, solid element
// operations act on it, its placement cannot be read or its parameters do not make an extrusion. A steel part
// without extrusion vector lies along its length (ZZYZX, or A for the second family's beams) or stands with
// ZZYZX; "yk_rot_axis" turns it by "ang".
bool ExtrudedFromLibPart(ElemTable& table, RecordIndex i, ExtrudedShape& out);

// Cut planes of a part's 3D script: the "!CUTPLANES" section's blocks ADD x, y, z / ROTZ a / ROTY b /
// CUTPLANE / DEL 3, up to the first token that is not ADD or a malformed block. True without the section.
bool ReadCutPlanesFromScript(const char* script, std::vector<ExtrusionCutPlane>& planes);

// The profile of a part's "!PROFILE SHAPE" section (EXTRUDE n, exx, exy, exz, 1+2+4+16+32 and its rows): the
// first loop is the outline, later loops (after 700 rows) holes; a centre row must follow a point and come
// with its arc row. False without the section, for a malformed head, a loop of fewer than three points or a
// profile of three points or fewer.
bool ReadProfileFromScript(const char* script, ProfileRows& outline, std::vector<ProfileRows>& holes);
// The cut polygons of the "!CUTPOLYGONS" section (CUTPOLYA n, flags, offset, n rows, direction); polygons of
// two points or fewer are skipped. True without the section; false for a malformed polygon or a zero direction.
bool ReadCutPolygonsFromScript(const char* script, std::vector<ExtrusionCutPolygon>& polygons);

// The cut polygons of a part's "!CUTPOLYGONS" section given in element terms and appended to the shape's: the
// rows, written in the extrusion's plane, are taken through the shape's object system and extrusion placement
// and back along each polygon's direction into the element's plane z = 0 (kept where the direction lies in that
// plane); directions likewise. False as ReadCutPolygonsFromScript is.
bool ReadScriptCutPolygons(const char* script, ExtrudedShape& shape);

// The shape of an element placed mirrored: the same extrusion mirrored in the element's plane x = 0 (the part's
// body is mirrored before the element's placement). Object system and extrusion placement stay rotations; the
// profile is mirrored in its own plane, arcs turning the other way; a profile kind that its mirror image does not
// keep becomes arbitrary (the rows stand for it).
void MirrorInPlane(ExtrudedShape& shape);

// The profile kind that the IFC section of a part made for an extrusion names (the document name, then
// "SHAPE_EXTRUDED" and "PROFILE_RECTANGLE", "PROFILE_CIRCLE", "PROFILE_ARBITRARY" or "PROFILE_COMPOSITE" on lines
// of their own); kProfileNone for any other text.
int32_t ProfileKindOfIfcSection(const char* section);
// The profile kind of a part made for an extrusion with its whole placement as one transform (its script
// applies XFORM T11 .. T34), from its profile section: an I shape, a rectangle or a circle by their parametric
// rows, any other rows an arbitrary profile; kProfileNone for any other script.
int32_t OneTransformProfileKind(const char* script);
// The parts of a composite profile, one per "!PROFILE SHAPE" section, and the holes of the first; false when
// there is none or one cannot be read.
bool ReadSubProfilesFromScript(const char* script, std::vector<ProfileRows>& subProfiles,
                               std::vector<ProfileRows>& holes);

// Cut planes from CutVector values: false unless the count is a multiple of five.
bool ReadCutPlanesFromValues(const double* values, int32_t count, std::vector<ExtrusionCutPlane>& planes);
// The rows of a contour in the plane it is given in: every point a corner row, but a point that ends an arc,
// which gives the arc's centre row (900) and its sweep in degrees (4000) instead.
ProfileRows ContourRows(const geo::CurveEvaluator& contour);
// Profile and holes from Profile/PStatus rows: false for a 4000 row without a centre or a short loop.
bool ReadProfileFromRows(const ProfileRows& rows, ProfileRows& outline, std::vector<ProfileRows>& holes);

} // namespace libparts
