// The steel-section parts of the host library and their profile outlines.
#include "libparts/SteelSections.h"

#include "libparts/LibPartConstants.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace libparts {

namespace {

// Finds a steel part's table entry by its name and builds the outline of a profile kind from the
// part's sizes. The kind stored in an entry is the value MakeSteelProfile switches on. That
// function checks the sizes, lists the corners around the centre of the bounding box and passes
// them through Place, which turns and moves them; circular sections go through Circle instead. The
// result goes into the caller's ExtrudedShape, and no state is kept between calls.
constexpr SteelPlacement kB1 = SteelPlacement::FirstFamilyBeam;
constexpr SteelPlacement kB2 = SteelPlacement::SecondFamilyBeam;
constexpr SteelPlacement kStand = SteelPlacement::Standing;

} // namespace

// The first family names its parts "<section> Beam" and "<section> Column"; the second family ends its names
// in "SB" (beams) and "SC" (columns).
const SteelSection kSteelSections[kSteelSectionCount] = {
    {"HEA Beam", kProfileI, kB1},           {"HEA Column", kProfileI, kStand},
    {"HEB Beam", kProfileI, kB1},           {"HEB Column", kProfileI, kStand},
    {"HEM Beam", kProfileI, kB1},           {"HEM Column", kProfileI, kStand},
    {"IPE Beam", kProfileI, kB1},           {"IPE Column", kProfileI, kStand},
    {"IPN Beam", kProfileI, kB1},           {"IPN Column", kProfileI, kStand},
    {"L Equal Beam", kProfileL, kB1},       {"L Equal Column", kProfileL, kStand},
    {"L Unequal Beam", kProfileL, kB1},     {"L Unequal Column", kProfileL, kStand},
    {"UPE Beam", kProfileU, kB1},           {"UPE Column", kProfileU, kStand},
    {"UPN Beam", kProfileU, kB1},           {"UPN Column", kProfileU, kStand},
    {"T Beam", kProfileT, kB1},             {"T Column", kProfileT, kStand},
    {"Z Beam", kProfileZ, kB1},             {"Z Column", kProfileZ, kStand},
    {"RHS Beam", kProfileTSInt, kB1},       {"RHS Column", kProfileTSInt, kStand},
    {"SHS Beam", kProfileTSInt, kB1},       {"SHS Column", kProfileTSInt, kStand},
    {"Tube Beam", kProfileTSUS, kB1},       {"Tube Column", kProfileTSUS, kStand},
    {"CHS Beam", kProfileP, kB1},           {"CHS Column", kProfileP, kStand},
    {"Pipe Beam", kProfileP, kB1},          {"Pipe Column", kProfileP, kStand},
    {"W SB", kProfileI, kB2},               {"W SC", kProfileI, kStand},
    {"HP SB", kProfileI, kB2},              {"HP SC", kProfileI, kStand},
    {"L SB", kProfileL, kB2},               {"L SC", kProfileL, kStand},
    {"C SB", kProfileU, kB2},               {"C SC", kProfileU, kStand},
    {"WT SB", kProfileT, kB2},              {"WT SC", kProfileT, kStand},
    {"Z SB", kProfileZ, kB2},               {"Z SC", kProfileZ, kStand},
    {"HSS Rect SB", kProfileTSInt, kB2},    {"HSS Rect SC", kProfileTSInt, kStand},
    {"HSS Tube SB", kProfileTSUS, kB2},     {"HSS Tube SC", kProfileTSUS, kStand},
    {"HSS Round SB", kProfileP, kB2},       {"HSS Round SC", kProfileP, kStand},
};

// Compares whole names in table order, so "HEA Beam" is found but "HEA Beam 2" is not. The pointer
// returned leads into the static table and must not be deleted.
const SteelSection* FindSteelSection(const char* partName) {
    if (!partName)
        return nullptr;
    // strcmp needs a name in every entry: raising kSteelSectionCount without adding rows would
    // leave null names at the end.
    for (const SteelSection& s : kSteelSections)
        if (std::strcmp(s.name, partName) == 0)
            return &s;
    return nullptr;
}

namespace {

using Points = std::vector<std::pair<double, double>>;

// A missing parameter reads as 0. The size checks of MakeSteelProfile refuse that, while for prr,
// ltpx and ltpy it means no turn and no shift.
double Value(const std::map<std::string, double>& values, const char* name) {
    auto it = values.find(name);
    return it == values.end() ? 0.0 : it->second;
}

// Rows of a polygon given around the bounding-box centre, turned and moved to the profile's place.
ProfileRows Place(const Points& points, double angle, double px, double py) {
    ProfileRows rows;
    double c = std::cos(angle), s = std::sin(angle);
    // The turn comes before the shift, so it goes about the box centre: at a quarter turn and
    // place (10, 0) the corner (2, 1) becomes (9, 2).
    for (const auto& [x, y] : points)
        rows.push_back(ProfileRow{px + x * c - y * s, py + x * s + y * c, 0});
    return rows;
}

// A full circle as rows: its first point, the centre and an arc of 360 degrees.
ProfileRows Circle(double radius, double px, double py) {
    return ProfileRows{ProfileRow{px + radius, py, 0}, ProfileRow{px, py, 900}, ProfileRow{0, 360, 4000}};
}

// Runs counter-clockwise from the lower left corner, as the outlines below do; Reversed relies on
// this to make a hole run clockwise.
Points Rectangle(double w, double d) { return Points{{-w / 2, -d / 2}, {w / 2, -d / 2}, {w / 2, d / 2}, {-w / 2, d / 2}}; }

// The same rectangle run the other way round (a hole).
Points Reversed(Points p) { return Points(p.rbegin(), p.rend()); }

} // namespace

// The angle prr goes straight into cos and sin, so it is in radians. When a size check fails,
// outer and holes are left empty, but the kind, position and direction of the shape have already
// been overwritten.
bool MakeSteelProfile(int32_t profileKind, const std::map<std::string, double>& values, ExtrudedShape& shape) {
    const double ws = Value(values, "ws"), ds = Value(values, "ds"), wt = Value(values, "wt"), ft = Value(values, "ft");
    const double bs = Value(values, "bs");
    const double angle = Value(values, "prr"), px = Value(values, "ltpx"), py = Value(values, "ltpy");
    const double w2 = ws / 2, d2 = ds / 2, t2 = wt / 2;
    shape.outer.clear();
    shape.holes.clear();
    shape.profileKind = profileKind;
    shape.profilePosition = Vec3{px, py, 0};
    shape.profileDirection = Vec3{std::cos(angle), std::sin(angle), 0};
    Points outline;
    switch (profileKind) {
    case kProfileI:
        // Two flanges must leave some web between them: with ds 200 an ft of 100 is refused.
        if (ws <= 0 || ds <= 0 || wt <= 0 || ft <= 0 || wt >= ws || 2 * ft >= ds)
            return false;
        // With ws 100, ds 200, wt 6 and ft 10 the flanges span x -50 to 50 and the web x -3 to 3
        // between y -90 and 90.
        outline = {{-w2, -d2}, {w2, -d2}, {w2, -d2 + ft}, {t2, -d2 + ft}, {t2, d2 - ft}, {w2, d2 - ft},
                   {w2, d2},   {-w2, d2}, {-w2, d2 - ft}, {-t2, d2 - ft}, {-t2, -d2 + ft}, {-w2, -d2 + ft}};
        shape.width = ws;
        shape.profileDepth = ds;
        shape.webThickness = wt;
        shape.flangeThickness = ft;
        shape.filletRadius = Value(values, "rr");
        break;
    case kProfileL:
        if (ws <= 0 || ds <= 0 || wt <= 0 || wt >= ws || wt >= ds)
            return false;
        // Both legs take their thickness from wt, and ft is not consulted; the corner of the L
        // lies at the lower left.
        outline = {{-w2, -d2}, {w2, -d2}, {w2, -d2 + wt}, {-w2 + wt, -d2 + wt}, {-w2 + wt, d2}, {-w2, d2}};
        break;
    case kProfileU:
        if (ws <= 0 || ds <= 0 || wt <= 0 || ft <= 0 || wt >= ws || 2 * ft >= ds)
            return false;
        // The web stands on the left edge and the flanges open towards positive x, before the
        // turn.
        outline = {{-w2, -d2}, {w2, -d2}, {w2, -d2 + ft}, {-w2 + wt, -d2 + ft},
                   {-w2 + wt, d2 - ft}, {w2, d2 - ft}, {w2, d2}, {-w2, d2}};
        break;
    case kProfileT:
        // There is only one flange, at the top, so ft is compared with the whole depth and not
        // doubled.
        if (ws <= 0 || ds <= 0 || wt <= 0 || ft <= 0 || wt >= ws || ft >= ds)
            return false;
        outline = {{-t2, -d2}, {t2, -d2}, {t2, d2 - ft}, {w2, d2 - ft}, {w2, d2}, {-w2, d2}, {-w2, d2 - ft}, {-t2, d2 - ft}};
        break;
    case kProfileZ: {
        // ws is the width of each flange; the web stands in the middle.
        if (ws <= 0 || ds <= 0 || wt <= 0 || ft <= 0 || wt >= ws || 2 * ft >= ds)
            return false;
        // Each flange starts at the far face of the web: with ws 100 and wt 10 the lower one runs
        // from -5 to 95 and the upper one from -95 to 5, 190 across in all.
        double reach = ws - t2;
        outline = {{-t2, -d2}, {reach, -d2}, {reach, -d2 + ft}, {t2, -d2 + ft},
                   {t2, d2},   {-reach, d2}, {-reach, d2 - ft}, {-t2, d2 - ft}};
        break;
    }
    case kProfileTSInt: // rectangular hollow section: bs x ds, wall wt
    case kProfileTSUS: { // tube: ws x ds, wall wt
        // The two hollow kinds differ only in which parameter gives the width.
        double width = profileKind == kProfileTSInt ? bs : ws;
        if (width <= 0 || ds <= 0 || wt <= 0 || 2 * wt >= width || 2 * wt >= ds)
            return false;
        outline = Rectangle(width, ds);
        shape.outer = Place(outline, angle, px, py);
        // The wall is taken off on both sides: 100 x 60 with wall 5 leaves a hole of 90 x 50. The
        // same angle and place keep it centred in the outline.
        shape.holes.push_back(Place(Reversed(Rectangle(width - 2 * wt, ds - 2 * wt)), angle, px, py));
        return true;
    }
    case kProfileP: // circular hollow section: diameter ds, wall wt
        if (ds <= 0 || wt <= 0 || 2 * wt >= ds)
            return false;
        shape.diameter = ds;
        // prr is not applied here, since turning a circle about its centre does not change it.
        shape.outer = Circle(ds / 2, px, py);
        shape.holes.push_back(Circle(ds / 2 - wt, px, py));
        return true;
    default:
        return false;
    }
    shape.outer = Place(outline, angle, px, py);
    return true;
}

} // namespace libparts
