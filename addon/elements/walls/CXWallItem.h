// CXWallItem: one wall in the form both directions of the conversion share. On export it is filled from a host
// wall and written as IfcWallStandardCase or IfcWall with its axis, body, bounding box, material, quantities and
// openings; its geometric services place an opening along a straight or arched wall.
//
// Notation: the wall's local system (`placement`) has its origin at the start of the reference line, X along
// the wall (for an arched wall the tangent at the start) and Z up, relative to the storey. Across the wall,
// local y grows to the left of the reference line; the body spans y from faceLow to faceLow + thickness.
// `start` and `end` are in the storey system. Lengths are host metres; the writers multiply them by the run's
// length factor.
#pragma once

#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcLocalPlacement.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcProductDefinitionShape.h"
#include "binding/generated/entities/IfcRepresentation.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "binding/generated/entities/IfcWall.h"
#include "elements/walls/CXOpening.h"
#include "elements/walls/DoorWindowParams.h"
#include "elements/walls/WallConstants.h"
#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"
#include "geometry/CXBrep.h"
#include "geometry/CXExtruded.h"
#include "geometry/CurveEvaluator.h"
#include "geometry/CutParams.h"
#include "geometry/Transforms.h"

#include <cstdint>
#include <vector>

class CXIfcExporter;
class CXIfcImporter;
class ElemTable;
enum class RecordIndex : int32_t;
class IfcAggregate;
template <class T>
class IfcTypedAggregate;

namespace geo {
class CXVectorImagePolys;
}

namespace walls {

class IfcElementList;

// Wall kinds.
inline constexpr int32_t kWallNone = 0;
inline constexpr int32_t kWallStraight = 1;
inline constexpr int32_t kWallArched = 2;
inline constexpr int32_t kWallStandardOther = 3;
inline constexpr int32_t kWallTrapezoid = 4;
inline constexpr int32_t kWallPolygonal = 5;
inline constexpr int32_t kWallSlantedPath = 6;
inline constexpr int32_t kWallObject = 7;
inline constexpr int32_t kWallStandardPart = 8;
inline constexpr int32_t kWallProfiled = 9;

struct WallItemParams {
    WallItemParams() = default;
    virtual ~WallItemParams() = default;
    WallItemParams(const WallItemParams&) = default;
    WallItemParams& operator=(const WallItemParams&) = default;

    int32_t kind = kWallNone;
    double baseOffset = 0;
    double height = 0;
    double thickness = 0;
    double thickness2 = 0;
    double refOffset = 0;     // from the reference line to the face the layers start at (see faceLow)
    double faceLow = 0;       // local y of the right-hand face; the body spans [faceLow, faceLow + thickness]
    Vec3 start;
    Vec3 end;
    double arcAngle = 0;
    int16_t material = 0;     // fill index; a negative value is the negated composite index
    int16_t layerSetValue = 0;
    uint8_t flipped = 0;
    int16_t profileValue = 0;
    int16_t storyIndex = 0;
    double storyLevel = 0;
    double slantAngle1 = 1.5707963267948966;
    double slantAngle2 = 1.5707963267948966;
    uint8_t isSlanted = 0;
};

// A wall whose faces lean alike is read from its section as the band across it at its base, while the host keeps
// that band's thickness and offset times the sine of the lean and places its doors and windows between the faces
// those give. The factor from the band to the host's measures across: that sine; 1 for every other wall.
double HostAcrossFactor(const WallItemParams& w);

// A wall's doors or windows, a few: an opening is built only when it is added (a paged array builds a fill, a
// default and a scratch element with the list, and a whole page with its first entry).
class OpeningList {
public:
    int32_t GetCount() const { return int32_t(items_.size()); }
    CXOpening& Get(int32_t k) { return items_[size_t(k)]; }
    const CXOpening& At(int32_t k) const { return items_[size_t(k)]; }
    void Push(const CXOpening& opening) { items_.push_back(opening); }

private:
    std::vector<CXOpening> items_;
};

class CXWallItem : public ConvertUnit {
public:
    CXWallItem();
    ~CXWallItem() override = default;
    CXWallItem(const CXWallItem&) = delete;
    CXWallItem& operator=(const CXWallItem&) = delete;

    bool IsStandardKind() const { return params.kind >= kWallStraight && params.kind <= kWallStandardOther; }
    bool HasFreeFormBody() const {
        return params.kind == kWallPolygonal || params.kind == kWallObject || params.kind == kWallStandardPart;
    }
    bool IsArched() const;

    // ---- export ----
    // Fills the item from host element record index; the result is isValid.
    bool FromHostElement(ElemTable& table, RecordIndex index);
    // 1 same wall, 2 same shape moved (transform from old to new when asked for), 3 different; this item is
    // the one already in the model, other the host's.
    int32_t CompareGeometry(const CXWallItem& other, geo::LocalTran* transform) const;
    IfcLocalPlacement_Hnd CreatePlacement(CXIfcExporter& exporter, const IfcAnyHandle& storey) const;
    IfcProductDefinitionShape_Hnd WriteRepresentation(CXIfcExporter& exporter, const IfcAnyHandle& wall) const;
    IfcShapeRepresentation_Hnd WriteAxis(CXIfcExporter& exporter) const;
    IfcShapeRepresentation_Hnd WriteWallBody(CXIfcExporter& exporter, const IfcAnyHandle& wall) const;
    IfcMaterialSelect WriteMaterial(CXIfcExporter& exporter, int32_t* materialKind) const;
    bool ExportQuantities(CXIfcExporter& exporter, ElemTable& table, RecordIndex index, const IfcAnyHandle& wall) const;
    bool ExportOpenings(CXIfcExporter& exporter, const IfcAnyHandle& wall,
                        IfcTypedAggregate<IfcProduct_Hnd>* elements);
    bool GetPlacement(geo::LocalTran* out) const;
    bool GetBodyExtent(Vec3* corner, Vec3* size) const;

    // ---- export of profiled and slanted walls (kind 9) and of walls drawn as library-part objects ----
    // The section polygons of a host wall with a profile or slant (record index, prepared as a wall) into
    // polygons; true when any was taken.
    bool ReadSectionProfile(ElemTable& table, RecordIndex index);
    // The sections of a profiled wall from its profile drawing as read; true when any was taken.
    bool ReadProfileImage(const geo::CXVectorImagePolys& image);
    // The slanted section of the two side angles (radians from the ground); false when an angle is out of range.
    bool BuildSlantedSection(int32_t profileFlags, double firstAngle, double secondAngle);
    // The extrusion of one section polygon along the wall's axis, in the wall's local system.
    geo::CXExtruded SectionExtrusion(const geo::CurveEvaluator& section) const;
    // The ends of a wall drawn from its section as its joins trim it (its joined outline, from the host): each
    // trimmed end becomes a vertical cut plane along the end's cut line, and the sweep (straight, or revolved about
    // an arched wall's centre) reaches past that end as far as the plane needs (sweepBefore, sweepAfter), so that
    // the clipped sweep is the body the host draws. An end whose cut runs along the wall, or would reach past the
    // wall's other end, stays square, as the host keeps it. The number of ends trimmed.
    int32_t AddJoinedEndCuts(ElemTable& table, RecordIndex index);
    // One IfcBuildingElementPart per section polygon, aggregated into the wall.
    bool WriteProfileParts(CXIfcExporter& exporter, const IfcAnyHandle& wall) const;
    // A library-part object that stands for a wall (object kind 18): its body without its openings, its
    // placement, the openings its part's script declares and, for the host's standard wall part, its axis.
    bool FromHostObject(ElemTable& table, RecordIndex index);
    bool ReadLibraryPartOpenings(ElemTable& table, RecordIndex index);
    bool ReadStandardWallPart(ElemTable& table, RecordIndex index);

    // ---- import ----
    // Fills the item from an IfcWall of the read model (openings that are not wall openings go to openingList
    // when given); the result is isValid.
    bool ReadFromIfc(const IfcWall_Hnd& wall, CXIfcImporter* importer, IfcAggregate* openingList);
    bool ReadAxis(const IfcRepresentation_Hnd& representation);
    bool ReadBody(const IfcRepresentation_Hnd& representation, const IfcWall_Hnd& wall, bool hasAxis);
    bool ReadExtrudedBody(const IfcAnyHandle& solid);
    // A rectangle of the solid's plan (length along its X, thickness along its Y) swept up on a slant across
    // it (sweep, the unit direction in the solid's system, leaning in its y-z plane): a slanted wall. False,
    // the kind untouched, for any other section or a sweep leaning along the line.
    bool ReadInclinedBody(const geo::CurveEvaluator& contour, const geo::LocalTran& solidTran, const Vec3& sweep,
                          double depth);
    // A four-sided section in the plane across the wall (x across, to the left of the line; y the level)
    // with horizontal top and bottom: a slanted wall's band. False, the item untouched, for any other.
    bool ReadSlantedBand(const geo::CurveEvaluator& section);
    // A wall read from its section swept along its line: drops the half-spaces (read in bodyAxes) that only
    // trim one end, the vertical ones that take off what lies beyond the begin or the end and meet both faces within
    // the half of the wall by that end. The host trims such an end again from the wall's joins, as the export wrote
    // it; kept, they would cut it a second time and go out again beside the join's own. The number dropped.
    int32_t DropEndTrims(const geo::LocalTran& bodyAxes);
    // DropEndTrims for a wall read from its section revolved along an arc: the vertical half-spaces that take off
    // what lies beyond the begin or the end and meet both faces' circles within the half of the arc by that end.
    int32_t DropArchedEndTrims(const geo::LocalTran& bodyAxes);
    // The thickness and faces of a polygonal wall, from its footprint at the start of its reference line; with a
    // contour and the transform into the storey, measured in the contour's own system when its X runs along the
    // line, so that the widths the file gave come back as given.
    void MeasureFootprintEnd(const geo::CurveEvaluator* contour = nullptr, const geo::LocalTran* transform = nullptr);
    bool ReadRevolvedBody(const IfcAnyHandle& solid);
    bool ReadBrepBody(const IfcRepresentation_Hnd& representation, const IfcWall_Hnd& wall, bool hasAxis);
    bool ReadOpenings(const IfcWall_Hnd& wall, CXIfcImporter* importer, IfcAggregate* openingList);
    // A straight wall drawn from its sections: the faces of its record, which the host places its doors and
    // windows between, from its openings, which the export writes through those faces; kept from the sections
    // when no opening runs square across the wall or the openings disagree. Before the openings are read.
    void RecordFacesFromOpenings(const IfcWall_Hnd& wall);
    // The sections of a wall whose material is a list: one per extruded profile of the building-element parts
    // aggregated into it, with the fill of the part's material (kind 9); true when any was taken.
    bool ReadProfileParts(const IfcWall_Hnd& wall);
    bool MeasureProfile(const geo::CurveEvaluator& contour, const geo::LocalTran& transform);
    bool ConvertFacetsToArcs(geo::CurveEvaluator& contour, const geo::LocalTran& transform);
    bool AnalyseBrepWall(const geo::CXBrep& body, bool hasOpenings);
    void RightAngledTrapezoid(const std::vector<Vec3>& plan, double level);
    bool CutsFromPlanePairs(const CXPagedArray<Vec3>& list);
    bool OpeningsFromLoops(const CXPagedArray<Vec3>& points, const CXPagedArray<int32_t>& loopEnds);
    // Prepares the records of a native host wall (record 0) with its doors and windows; false when the item
    // is not valid or no table could be made (count then 0).
    bool CreateHostElements(ElemTable** table, int32_t* count, const IfcWall_Hnd& wall, bool draughting,
                            IfcElementList& fillings);

    // What the import reader knows beyond the shared parameters.
    struct ReadState {
        bool hasHeight = false;
        bool hasThickness = false;
        bool hasOffset = false;
        bool converted = false;
        // Read from its section across the wall: its base offset is a level, and its placement lies at level 0.
        bool baseIsLevel = false;
        // A wall whose faces lean: the lowest across its whole section (left positive), which the export measures
        // its openings and their fillings from.
        bool hasSectionLow = false;
        double sectionLow = 0;
        geo::LocalTran bodyPlacement;
        // The axis as read, in the wall's placement system: the body's profile is measured against it there, where
        // the file's own numbers stand, rather than in the storey, where the placement's rotation and offset
        // would leave their rounding in the last digits.
        bool hasPlacedAxis = false;
        Vec3 placedAxisStart;
        Vec3 placedAxisEnd;
        geo::CurveEvaluator bodyContour{geo::kCurveOpen, 1.0};
        CXPagedArray<geo::CurveEvaluator> polygons;
        CXPagedArray<int16_t> polygonMaterials;
    };
    ReadState read;

    // ---- opening placement services ----
    bool MapOpeningToArc(double* width, double* depth, double* sagitta, Vec3* position, Vec3* direction) const;
    bool ArcOpeningDepth(double width, bool fromOtherSide, double depth, double* out) const;
    bool PathPoint(double distance, double offset, double rise, Vec3* point, geo::LocalTran* transform) const;
    bool ArcCentre(Vec3* centre) const;
    // A polygonal or trapezoidal wall's footprint across its line (local y) over the stretch [from, to] along it
    // (local x): the lowest and highest y of its outline there, corners and edges crossing the stretch. False when
    // the outline does not reach the stretch.
    bool FootprintAcross(double from, double to, double* low, double* high) const;
    // A wall drawn from its own sections (not slanted, not arched): how far they reach across its line (local y,
    // left positive), the lowest and highest of all of them. False for any other wall.
    bool SectionsAcross(double* low, double* high) const;
    // For a slanted wall: widens an opening's depth to the whole run of the wall's sections across (position.y
    // then at their first face) and gives its height the vertical extent of the face it sits in on the side
    // (the first face when side differs from flipped). False for a missing pointer; true and nothing changed for
    // other walls.
    bool AdjustForSlantedWall(bool side, double* depth, double* height, Vec3* position) const;

    uint8_t isValid = 0;
    IfcWall_Hnd wallHandle;
    CXString guidText;
    WallItemParams params;
    geo::LocalTran placement;
    int32_t isExternal = 2;
    geo::CurveEvaluator footprint;
    geo::CXCutParams cuts;
    OpeningList doors;
    OpeningList windows;
    OpeningList kind19Windows;
    geo::CXBrep brep;
    uint8_t noMemoItems = 0;
    // Export: the cross sections of a profiled or slanted wall (kind 9) in the wall's vertical section plane
    // (x across the wall as local y, y up from the base), with the host fill of each.
    CXPagedArray<geo::CurveEvaluator> polygons;
    CXPagedArray<int16_t> polygonMaterials;
    // Export: how far the sweep of the sections reaches before the wall's begin and past its end (metres along its
    // reference line, an arched wall's arc), for the cut planes of its trimmed ends to clip.
    double sweepBefore = 0;
    double sweepAfter = 0;

private:
    void BuildFootprint();
    bool JoinedFootprint(ElemTable& table, RecordIndex index);
    // The outline the host hands out with a wall it joins, in the wall's local system (see JoinedFootprint).
    bool JoinedOutline(ElemTable& table, RecordIndex index, geo::CurveEvaluator& joined) const;
    // AddJoinedEndCuts for an arched wall: each section point runs on a circle about the arc's centre, which the
    // end's cut plane meets where the host's slide along the wall puts it.
    int32_t AddArchedEndCuts(const geo::CurveEvaluator& joined);
    void CollectOpenings(ElemTable& table, RecordIndex index, bool keepWallLikeApart);
    // The host's cut planes of the element (fitted to contour when given, a contour in the wall's system) and
    // the upward and downward subtractions acting on it, as half-spaces in the wall's system.
    void ReadCutsAndOperations(ElemTable& table, RecordIndex index, const geo::CurveEvaluator* contour);
};

// The exterior state of the element's layer when the exterior-layer option is on, else 2.
int32_t ExteriorStateOf(ElemTable& table, RecordIndex index);

} // namespace walls
