// Units and spatial structure of an import, and the building and storey import.
#include "import/SpatialImport.h"

#include "binding/IfcGuidRegistry.h"
#include "binding/IfcSimpleValues.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcAxis2Placement2D.h"
#include "binding/generated/entities/IfcAxis2Placement3D.h"
#include "binding/generated/entities/IfcBuilding.h"
#include "binding/generated/entities/IfcBuildingStorey.h"
#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcConversionBasedUnit.h"
#include "binding/generated/entities/IfcDirection.h"
#include "binding/generated/entities/IfcGroup.h"
#include "binding/generated/entities/IfcLocalPlacement.h"
#include "binding/generated/entities/IfcMeasureWithUnit.h"
#include "binding/generated/entities/IfcNamedUnit.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcObjectPlacement.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcProject.h"
#include "binding/generated/entities/IfcRelAggregates.h"
#include "binding/generated/entities/IfcRelContainedInSpatialStructure.h"
#include "binding/generated/entities/IfcRelDecomposes.h"
#include "binding/generated/entities/IfcRoot.h"
#include "binding/generated/entities/IfcSIUnit.h"
#include "binding/generated/entities/IfcSite.h"
#include "binding/generated/entities/IfcUnitAssignment.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/ifc/SIPrefixes.h"
#include "hostkit/Elements.h"
#include "import/CXIfcImporter.h"
#include "import/ImportConstants.h"
#include "import/ImportDispatch.h"
#include "import/TrueNorthImport.h"
#include "services/Services.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/ElemTable.h"
#include "shell/Progress.h"
#include "shell/StoryTable.h"
#include "tree/CXIfcTree.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

namespace import {

namespace {

// The longest PlacementRelTo chain followed; a longer one loops or is not a placement a program writes.
constexpr int32_t kMaxPlacementChain = 64;
// The deepest site-in-site nesting the spatial walk follows.
constexpr int32_t kMaxSiteNesting = 16;

template <class V>
bool IsSetValue(const V& value) {
    auto set = value.IsSet();
    if constexpr (std::is_same_v<decltype(set), bool>)
        return set;
    else
        return set == kIfcTrue;
}

using Vec = std::array<double, 3>;

Vec Normalised(Vec v, const Vec& fallback) {
    double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(n > 1e-12))
        return fallback;
    return {v[0] / n, v[1] / n, v[2] / n};
}

Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec ReadDirection(const IfcDirection_Hnd& direction, const Vec& fallback) {
    if (!direction.IsValid())
        return fallback;
    IfcTypedAggregate<IfcReal> ratios = direction.GetDirectionRatios();
    Vec v{0, 0, 0};
    for (int32_t i = 0; i < std::min<int32_t>(3, ratios.GetMemberCount()); ++i)
        v[size_t(i)] = ratios[i].GetReal();
    return Normalised(v, fallback);
}

Vec ReadPoint(const IfcCartesianPoint_Hnd& point) {
    Vec v{0, 0, 0};
    if (!point.IsValid())
        return v;
    IfcTypedAggregate<IfcLengthMeasure> coordinates = point.GetCoordinates();
    for (int32_t i = 0; i < std::min<int32_t>(3, coordinates.GetMemberCount()); ++i)
        v[size_t(i)] = coordinates[i].GetReal();
    return v;
}

// A rigid placement: rotation columns x, y, z and the origin.
struct Frame {
    Vec x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, origin{0, 0, 0};
    Vec Apply(const Vec& p) const {
        return {origin[0] + x[0] * p[0] + y[0] * p[1] + z[0] * p[2],
                origin[1] + x[1] * p[0] + y[1] * p[1] + z[1] * p[2],
                origin[2] + x[2] * p[0] + y[2] * p[1] + z[2] * p[2]};
    }
    Vec Rotate(const Vec& d) const {
        return {x[0] * d[0] + y[0] * d[1] + z[0] * d[2], x[1] * d[0] + y[1] * d[1] + z[1] * d[2],
                x[2] * d[0] + y[2] * d[1] + z[2] * d[2]};
    }
};

Frame ReadRelativePlacement(const IfcLocalPlacement_Hnd& placement) {
    Frame frame;
    IfcAxis2Placement relative = placement.GetRelativePlacement();
    if (relative.IsIfcAxis2Placement3D()) {
        IfcAxis2Placement3D_Hnd axes = relative.AsIfcAxis2Placement3D();
        frame.origin = ReadPoint(axes.GetLocation());
        frame.z = ReadDirection(axes.GetAxis(), {0, 0, 1});
        Vec x = ReadDirection(axes.GetRefDirection(), {1, 0, 0});
        double along = x[0] * frame.z[0] + x[1] * frame.z[1] + x[2] * frame.z[2];
        x = Normalised({x[0] - along * frame.z[0], x[1] - along * frame.z[1], x[2] - along * frame.z[2]},
                       std::fabs(frame.z[0]) < 0.9 ? Vec{1, 0, 0} : Vec{0, 1, 0});
        frame.x = x;
        frame.y = Cross(frame.z, frame.x);
    } else if (relative.IsIfcAxis2Placement2D()) {
        IfcAxis2Placement2D_Hnd axes = relative.AsIfcAxis2Placement2D();
        frame.origin = ReadPoint(axes.GetLocation());
        Vec x = ReadDirection(axes.GetRefDirection(), {1, 0, 0});
        frame.x = Normalised({x[0], x[1], 0}, {1, 0, 0});
        frame.y = Cross(frame.z, frame.x);
    }
    return frame;
}

const char* TextOrEmpty(const IfcString& text) {
    return IsSetValue(text) && text.GetText() ? text.GetText() : "";
}

CXString GlobalIdOf(const IfcRoot_Hnd& root) {
    IfcGloballyUniqueId id = root.GetGlobalId();
    return CXString(TextOrEmpty(id));
}

} // namespace

// ---- placements and units -------------------------------------------------------------------------------------------

double PlacementHeight(const IfcProduct_Hnd& product) {
    if (!product.IsValid())
        return 0.0;
    IfcObjectPlacement_Hnd placement = product.GetObjectPlacement();
    std::vector<SdaiInstance> seen;
    Frame world; // the chain composed from the product's placement outwards: world = parent * ... * local
    for (int32_t step = 0; step < kMaxPlacementChain && placement.IsValid(); ++step) {
        if (std::find(seen.begin(), seen.end(), placement.GetInstanceId()) != seen.end())
            break;
        seen.push_back(placement.GetInstanceId());
        IfcLocalPlacement_Hnd local = AsIfcLocalPlacement(placement);
        if (!local.IsValid())
            break;
        Frame parent = ReadRelativePlacement(local);
        Frame composed;
        composed.origin = parent.Apply(world.origin);
        composed.x = parent.Rotate(world.x);
        composed.y = parent.Rotate(world.y);
        composed.z = parent.Rotate(world.z);
        world = composed;
        placement = local.GetPlacementRelTo();
    }
    return world.origin[2];
}

namespace {

// The slot of a unit type among the four factors the import reads; null for any other type.
double* FactorSlot(CXIfcImporter& importer, int32_t unitType) {
    switch (unitType) {
    case IfcUnitEnum::LENGTHUNIT: return &importer.lengthFactor;
    case IfcUnitEnum::AREAUNIT: return &importer.areaFactor;
    case IfcUnitEnum::VOLUMEUNIT: return &importer.volumeFactor;
    case IfcUnitEnum::PLANEANGLEUNIT: return &importer.angleFactor;
    default: return nullptr;
    }
}

// File units in one SI unit for an SI unit of the given type: the prefix's factor, squared for areas and cubed
// for volumes (a MILLI SQUARE_METRE is a square millimetre, a million of them to the square metre).
double SIUnitFactor(const IfcSIUnit_Hnd& unit, int32_t unitType) {
    const int32_t power = unitType == IfcUnitEnum::AREAUNIT ? 2 : unitType == IfcUnitEnum::VOLUMEUNIT ? 3 : 1;
    return std::pow(SIPrefixFactor(unit.GetPrefix()), double(power));
}

// The SI units in one unit of the common conversion-based units, by name; 0 for a name not listed.
double KnownConversion(const CXString& name) {
    struct Known {
        const char* name;
        double siPerUnit;
    };
    static const Known kKnown[] = {{"FOOT", kFootInMetres},
                                   {"INCH", kInchInMetres},
                                   {"SQUARE FOOT", kFootInMetres * kFootInMetres},
                                   {"SQUARE_FOOT", kFootInMetres * kFootInMetres},
                                   {"CUBIC FOOT", kFootInMetres * kFootInMetres * kFootInMetres},
                                   {"CUBIC_FOOT", kFootInMetres * kFootInMetres * kFootInMetres},
                                   {"DEGREE", kDegreeInRadians}};
    for (const Known& k : kKnown)
        if (name.IsEqual(k.name))
            return k.siPerUnit;
    return 0.0;
}

// A conversion-based unit: its value v in units of its unit component, an SI unit, gives that component's
// factor divided by v. A "DEGREE" that holds the degrees of one radian instead of the radians of one degree is
// mended with a warning. Without a readable value the common units are known by name.
void ReadConversionBasedUnit(CXIfcImporter& importer, const IfcConversionBasedUnit_Hnd& unit) {
    const int32_t ownType = unit.GetUnitType().GetValue();
    IfcLabel label = unit.GetName();
    const CXString name(TextOrEmpty(label));
    IfcMeasureWithUnit_Hnd conversion = unit.GetConversionFactor();
    double value = 0.0;
    IfcNamedUnit_Hnd component;
    if (conversion.IsValid()) {
        IfcValue measure = conversion.GetValueComponent();
        if (!measure.Imp() || !measure.IsRealValue() || !measure.Imp()->GetReal(&value) || !std::isfinite(value))
            value = 0.0;
        IfcUnit componentUnit = conversion.GetUnitComponent();
        if (componentUnit.IsIfcNamedUnit())
            component = componentUnit.AsIfcNamedUnit();
    }
    if (value == 0.0 || !component.IsValid() || !IsIfcSIUnit(component)) {
        const double known = KnownConversion(name);
        if (double* slot = FactorSlot(importer, ownType); slot && known > 0.0)
            *slot = 1.0 / known;
        return;
    }
    const int32_t componentType = component.GetUnitType().GetValue();
    if (name.IsEqual("DEGREE") && std::fabs(value - kDegreeInRadians) > kDegreeValueTolerance &&
        componentType == IfcUnitEnum::PLANEANGLEUNIT) {
        // The report line carries a second "!" after the message's own.
        gMessageLog.Append("Warning : Fixed the 'DEGREE' conversion based unit that contained the wrong value!")
            .Append("!\n");
        value = kDegreeInRadians;
    }
    double* slot = FactorSlot(importer, componentType);
    if (!slot)
        slot = FactorSlot(importer, ownType);
    if (slot)
        *slot = SIUnitFactor(AsIfcSIUnit(component), componentType) / value;
}

// A factor that is no positive finite number falls back to the default of its kind.
void KeepUsable(double& factor, double fallback) {
    if (!(factor > 0.0) || !std::isfinite(factor))
        factor = fallback;
}

} // namespace

void ReadProjectUnits(CXIfcImporter& importer, const IfcProject_Hnd& project) {
    const UnitFactors defaults;
    importer.lengthFactor = defaults.length;
    importer.areaFactor = defaults.area;
    importer.volumeFactor = defaults.volume;
    importer.angleFactor = defaults.angle;
    IfcUnitAssignment_Hnd assignment = project.IsValid() ? project.GetUnitsInContext() : IfcUnitAssignment_Hnd();
    if (assignment.IsValid()) {
        IfcTypedAggregate<IfcUnit> units = assignment.GetUnits();
        // Members of a select aggregate are read through its iterator.
        IfcTypedIterator<IfcUnit> member(units);
        for (bool more = member.IsValid(); more; more = member.Next()) {
            IfcUnit unit = member.Current();
            if (!unit.IsIfcNamedUnit())
                continue;
            IfcNamedUnit_Hnd named = unit.AsIfcNamedUnit();
            const int32_t type = named.GetUnitType().GetValue();
            if (IsIfcSIUnit(named)) {
                if (double* slot = FactorSlot(importer, type))
                    *slot = SIUnitFactor(AsIfcSIUnit(named), type);
            } else if (IsIfcConversionBasedUnit(named)) {
                ReadConversionBasedUnit(importer, AsIfcConversionBasedUnit(named));
            }
        }
    }
    KeepUsable(importer.lengthFactor, defaults.length);
    KeepUsable(importer.areaFactor, defaults.area);
    KeepUsable(importer.volumeFactor, defaults.volume);
    KeepUsable(importer.angleFactor, defaults.angle);
    // Every reader of the run (the model tree, the geometry, the element importers, the property values)
    // converts with the program-wide factors: from here on they are the file's.
    UnitFactors& run = GetUnitFactors();
    run.length = importer.lengthFactor;
    run.area = importer.areaFactor;
    run.volume = importer.volumeFactor;
    run.angle = importer.angleFactor;
    CXAnyHandle::RefreshUnitFactors();
}

// ---- the project's spatial structure --------------------------------------------------------------------------------

namespace {

void ImportSite(CXIfcImporter& importer, const IfcSite_Hnd& site, std::vector<SdaiInstance>& path);

void ImportSpatialPart(CXIfcImporter& importer, const IfcObject_Hnd& whole, const IfcObject_Hnd& part,
                       std::vector<SdaiInstance>& path) {
    if (!part.IsValid() || part.IsDeletedObject() || importer.IsDone())
        return;
    if (std::find(path.begin(), path.end(), part.GetInstanceId()) != path.end()) {
        gMessageLog.AppendFormat("Error: Cyclic decomposition: #%d is part of itself; not followed\n",
                                 int(part.GetStepId()));
        return;
    }
    const bool spatial = IsIfcSite(part) || IsIfcBuilding(part) || IsIfcBuildingStorey(part);
    if (spatial && !importer.FirstReach(part, whole))
        return;
    if (IsIfcSite(part)) {
        ImportSite(importer, AsIfcSite(part), path);
    } else if (IsIfcBuilding(part)) {
        importer.building = AsIfcBuilding(part);
        ImportBuilding(importer);
    } else if (IsIfcBuildingStorey(part)) {
        // A storey straight under the project or a site: a story with its content, no building.
        importer.building = IfcBuilding_Hnd();
        importer.storey = AsIfcBuildingStorey(part);
        ImportStorey(importer);
        ProcessStoreyContent(importer);
    } else if (!IsIfcGroup(part)) {
        // Any other object of the project or site goes to its importer; groups come with the model tree.
        ImportVisit(part, importer, whole);
    }
}

void ImportDecomposedParts(CXIfcImporter& importer, const IfcObject_Hnd& whole, std::vector<SdaiInstance>& path) {
    if (int32_t(path.size()) > kMaxSiteNesting)
        return;
    path.push_back(whole.GetInstanceId());
    IfcTypedAggregate<IfcRelDecomposes_Hnd> relations = whole.GetIsDecomposedBy();
    for (int32_t r = 0; r < relations.GetMemberCount() && !importer.IsDone(); ++r) {
        IfcTypedAggregate<IfcObject_Hnd> parts = relations[r].GetRelatedObjects();
        for (int32_t p = 0; p < parts.GetMemberCount() && !importer.IsDone(); ++p)
            ImportSpatialPart(importer, whole, parts[p], path);
    }
    path.pop_back();
}

void ImportSite(CXIfcImporter& importer, const IfcSite_Hnd& site, std::vector<SdaiInstance>& path) {
    importer.site = site;
    const NotFiniteWatch watch(site);
    // The element converters import the whole site when they are built; otherwise its parts are walked here.
    if (services::Elements().ImportSite(importer))
        return;
    ImportDecomposedParts(importer, site, path);
}

} // namespace

void ImportIfcProject(CXIfcImporter& importer) {
    IfcProject_Hnd& project = importer.project;
    if (!project.IsValid())
        return;
    ImportTrueNorth(project);
    ReadProjectUnits(importer, project);
    std::vector<SdaiInstance> path;
    ImportDecomposedParts(importer, project, path);
}

// ---- collecting and sorting storeys ---------------------------------------------------------------------------------

namespace {

void SortObject(const IfcObject_Hnd& object, StoreyList* storeys, ObjectList* others, int32_t depth);

} // namespace

bool CollectStoreysFromDecomposition(const IfcTypedAggregate<IfcRelDecomposes_Hnd>& relations, StoreyList* storeys,
                                     ObjectList* others, int32_t depth) {
    if (!storeys || !others || depth >= kMaxDecompositionDepth)
        return false;
    for (int32_t r = 0; r < relations.GetMemberCount(); ++r) {
        IfcTypedAggregate<IfcObject_Hnd> parts = relations[r].GetRelatedObjects();
        for (int32_t p = 0; p < parts.GetMemberCount(); ++p)
            SortObject(parts[p], storeys, others, depth);
    }
    return true;
}

bool CollectStoreysFromContainment(const IfcTypedAggregate<IfcRelContainedInSpatialStructure_Hnd>& relations,
                                   StoreyList* storeys, ObjectList* others, int32_t depth) {
    if (!storeys || !others || depth > kMaxContainmentDepth)
        return false;
    for (int32_t r = 0; r < relations.GetMemberCount(); ++r) {
        IfcTypedAggregate<IfcProduct_Hnd> elements = relations[r].GetRelatedElements();
        for (int32_t p = 0; p < elements.GetMemberCount(); ++p)
            SortObject(IfcObject_Hnd(elements[p]), storeys, others, depth);
    }
    return true;
}

namespace {

void SortObject(const IfcObject_Hnd& object, StoreyList* storeys, ObjectList* others, int32_t depth) {
    if (!object.IsValid() || object.IsDeletedObject())
        return;
    if (IsIfcBuildingStorey(object)) {
        storeys->push_back(AsIfcBuildingStorey(object));
    } else if (IsIfcBuilding(object)) {
        // A building in the building: its storeys count, down to the depth limit (which also ends a cycle).
        CollectStoreysFromDecomposition(object.GetIsDecomposedBy(), storeys, others, depth + 1);
    } else {
        others->push_back(object);
    }
}

} // namespace

double StoreyElevation(const IfcBuildingStorey_Hnd& storey, double lengthFactor) {
    const double z = PlacementHeight(storey) / lengthFactor;
    IfcLengthMeasure elevation = storey.GetElevation();
    const double e = IsSetValue(elevation) ? elevation.GetReal() / lengthFactor : 0.0;
    // Sorted by this value: a NaN would break the order itself.
    const double elevationOrHeight = e != 0.0 && std::isfinite(e) ? e : z;
    return std::isfinite(elevationOrHeight) ? elevationOrHeight : 0.0;
}

bool SortStoreysByElevation(StoreyList* storeys, double lengthFactor) {
    if (!storeys)
        return false;
    std::vector<std::pair<double, IfcBuildingStorey_Hnd>> keyed;
    keyed.reserve(storeys->size());
    for (const IfcBuildingStorey_Hnd& storey : *storeys)
        keyed.emplace_back(StoreyElevation(storey, lengthFactor), storey);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    storeys->clear();
    for (auto& entry : keyed)
        storeys->push_back(entry.second);
    return true;
}

// ---- storeys ----------------------------------------------------------------------------------------------------------

int32_t StoreyRecordFromIfc(CXIfcImporter& importer, const IfcBuilding_Hnd& building,
                            const IfcBuildingStorey_Hnd& storey, ElemTable& table, RecordIndex index) {
    if (!storey.IsValid())
        return -1;
    if (!importer.storeyLevels)
        importer.storeyLevels = new CXImportStoreyLevels;
    // The record is read when the storey's story is made and again when its elements are imported: what the
    // storey's values call for is said the first time only.
    double made = 0.0;
    const bool first = !importer.storeyLevels->LevelMadeFor(storey.GetInstanceId(), &made);
    const double factor = importer.lengthFactor;
    double base = 0.0;
    if (building.IsValid()) {
        base = PlacementHeight(building) / factor;
    } else {
        int32_t containers = 0;
        IfcTypedAggregate<IfcRelDecomposes_Hnd> decomposes = storey.GetDecomposes();
        for (int32_t r = 0; r < decomposes.GetMemberCount(); ++r) {
            IfcObject_Hnd whole = decomposes[r].GetRelatingObject();
            if (IsIfcProduct(whole)) {
                base = PlacementHeight(AsIfcProduct(whole)) / factor;
                ++containers;
            }
        }
        if (containers != 1 && first) {
            IFCXString line;
            line.AppendError(kErrMoreThanOneBaseContainer);
            gMessageLog.AppendFormatText(line, int(storey.GetStepId()));
        }
    }
    const double d = PlacementHeight(storey) / factor - base;
    double level = d;
    IfcLengthMeasure elevation = storey.GetElevation();
    if (IsSetValue(elevation)) {
        level = elevation.GetReal() / factor;
        if (std::fabs(level - d) > kElevationTolerance) {
            if (first) {
                IFCXString line;
                line.AppendWarning(kWarnElevationOverridden);
                gMessageLog.AppendFormatText(line, int(storey.GetStepId()));
            }
            if (std::fabs(d) > kElevationTolerance && std::isfinite(d))
                level = d;
        }
    }
    if (!std::isfinite(level)) {
        // A level the host cannot hold (an elevation of NaN or infinity, or a placement that overflows): the
        // placement's height when that is finite, else 0.
        const double repaired = std::isfinite(d) ? d : 0.0;
        if (first)
            gMessageLog.AppendFormat("Warning: #%d (IfcBuildingStorey): its elevation is not a finite number; the "
                                     "story is placed at level %.4f\n",
                                     int(storey.GetStepId()), repaired);
        level = repaired;
    }
    IfcLabel name = storey.GetName();
    if (!(std::fabs(level) <= hostkit::kMaxCoordinate)) {
        // A level farther than a project reaches: the placement's level when that lies within reach, else no story
        // (its elements, placed through it, lie as far).
        if (std::fabs(d) <= hostkit::kMaxCoordinate) {
            if (first)
                gMessageLog.AppendFormat("Warning: #%d (IfcBuildingStorey) '%s': its Elevation %g m lies beyond the "
                                         "%g m a project reaches; the story is placed at its placement's level "
                                         "%.4f\n",
                                         int(storey.GetStepId()), TextOrEmpty(name), level, hostkit::kMaxCoordinate, d);
            level = d;
        } else {
            if (first)
                gMessageLog.AppendFormat("Error:   #%d (IfcBuildingStorey) '%s': its level lies %g m from the origin "
                                         "(%s), beyond the %g m a project reaches; it and its elements are not "
                                         "imported\n",
                                         int(storey.GetStepId()), TextOrEmpty(name), level,
                                         level == d ? "its placement" : "its Elevation", hostkit::kMaxCoordinate);
            return -1;
        }
    }
    table.InitStoryRecord(index, level, TextOrEmpty(name), storey.GetStepId());
    return 0;
}

namespace {

// A storey whose host story was found or made, with its node of the model tree; the node's reference to the
// story waits for the story's identifier, which the host chose (a building asks for the identifiers of all its
// storeys' stories at once).
struct StoreyStory {
    IfcBuildingStorey_Hnd storey;
    const StoryRow* story = nullptr;
    int32_t node = -1;    // -1: no node
    bool refused = false; // the host made no story for the storey
    double level = 0.0;   // the level its story was to have
};

// The line of storeys whose story the host did not make: how many, and the first of them.
void ReportStoreysWithoutStory(const IfcBuildingStorey_Hnd& first, double level, int32_t count) {
    IfcLabel name = first.GetName();
    if (count == 1)
        gMessageLog.AppendFormat("Error: The host made no story for the storey #%d '%s' at the level %.4f; its "
                                 "elements are not imported\n",
                                 int(first.GetStepId()), TextOrEmpty(name), level);
    else
        gMessageLog.AppendFormat("Error: The host made no story for %d storeys, the first the storey #%d '%s' at the "
                                 "level %.4f; their elements are not imported\n",
                                 int(count), int(first.GetStepId()), TextOrEmpty(name), level);
}

// Finds or makes the host story of the context's storey, adds its node to the model tree and its entry to the
// project store; false when the storey has no story.
bool MakeStoreyStory(CXIfcImporter& importer, StoreyStory* made) {
    if (importer.IsDone())
        return false;
    const IfcBuildingStorey_Hnd storey = importer.storey;
    made->storey = storey;
    ElemTable table(1);
    if (StoreyRecordFromIfc(importer, importer.building, storey, table, kFirstRecord) != 0) {
        // Without its story the storey's elements would land on whatever story is current.
        if (importer.storeyLevels)
            importer.storeyLevels->NoteWithoutStory(storey.GetInstanceId());
        return false;
    }
    ElemRecord* record = table.GetRecord(kFirstRecord);
    // Levels of one import stay apart: the second storey at a level moves up by the register's tolerance.
    record->desc.story.level = importer.storeyLevels->MakeUnique(record->desc.story.level);
    importer.storeyLevels->RememberLevel(storey.GetInstanceId(), record->desc.story.level);
    made->level = record->desc.story.level;
    if (MakeStoryForRecord(table, kFirstRecord, nullptr, &made->story) != 0) {
        made->refused = true;
        importer.storeyLevels->NoteWithoutStory(storey.GetInstanceId());
        return false;
    }
    const CXString globalId = GlobalIdOf(storey);
    CXIfcBriselTree* tree = importer.tree;
    if (tree && importer.building.IsValid()) {
        try {
            IFCRealObjectNode* buildingNode =
                tree->FindByName(GlobalIdOf(importer.building).GetText(), tree::kNodeBuilding);
            if (buildingNode) {
                IfcLabel name = storey.GetName();
                IFCTreeNode* added = tree->AddNode(tree::kNodeStorey, buildingNode->me, false, globalId.GetText(),
                                                   storey.GetStepId(), TextOrEmpty(name));
                if (auto* node = dynamic_cast<IFCRealObjectNode*>(added)) {
                    tree->ImportNodeAttributes(node, storey);
                    tree->ImportNodePropertySets(node, storey);
                    made->node = node->me;
                }
            }
        } catch (const std::bad_alloc&) {
            throw; // out of memory ends the run, whose handler says so
        } catch (...) {
            // The tree node is a convenience: the host story stands without it.
        }
    }
    IfcLabel name = storey.GetName();
    CXIfcProjectStore::AddStorey(globalId.GetText(), TextOrEmpty(name), record->desc.story.level);
    return true;
}

// Registers the storey for its host story, so that what refers to the storey (a group it is a member of) finds
// the story, and gives the storey's node its reference to the story.
void LinkStoreyNode(CXIfcImporter& importer, const StoreyStory& made) {
    // A story the host no longer knows is referred to by the identifier 0, as the host answers for it.
    GUID storyGuid{};
    if (StoryGuidOfMade(made.story, &storyGuid))
        TheGuidRegistry().AddToTable(storyGuid, elemrec::kStoryRecordType, made.storey);
    else
        storyGuid = GUID{};
    CXIfcBriselTree* tree = importer.tree;
    if (!tree || made.node < 0)
        return;
    try {
        if (auto* node = dynamic_cast<IFCRealObjectNode*>(tree->NodeRecordAt(made.node))) {
            node->AddHostElementRef(storyGuid, 0, 0);
            tree->NotifyViewersNodeChanged(node);
        }
    } catch (const std::bad_alloc&) {
        throw; // out of memory ends the run, whose handler says so
    } catch (...) {
    }
}

} // namespace

void ImportStorey(CXIfcImporter& importer) {
    StoryTableScope stories;
    StoreyStory made;
    if (MakeStoreyStory(importer, &made))
        LinkStoreyNode(importer, made);
    else if (made.refused)
        ReportStoreysWithoutStory(importer.storey, made.level, 1);
}

void ProcessStoreyContent(CXIfcImporter& importer) {
    if (importer.IsDone())
        return;
    const IfcBuildingStorey_Hnd storey = importer.storey;
    // Without its story the storey's elements would land on whatever story is current (reported already).
    if (importer.storeyLevels && importer.storeyLevels->WithoutStory(storey.GetInstanceId()))
        return;
    IFCXString title;
    title.AppendText135(kLabelConversionTitle);
    CXProgress progress(title);
    ElemTable table(1);
    if (StoreyRecordFromIfc(importer, importer.building, storey, table, kFirstRecord) != 0) {
        gMessageLog.Append("Error: ProcessIFCBldgStoreyContant - GetBldgStorey\n");
    } else {
        // The level the storey's host story was made at (moved when another storey had its level).
        double made = 0.0;
        if (importer.storeyLevels->LevelMadeFor(storey.GetInstanceId(), &made))
            table.GetRecord(kFirstRecord)->desc.story.level = made;
        table.MakeStoryCurrentByLevel(kFirstRecord);
    }
    int16_t storyIndex = 0;
    GetCurrentStoryIndex(&storyIndex);
    IFCXString phaseFormat;
    phaseFormat.AppendText135(kLabelLevelPhase);
    CXString phase;
    phase.Format(phaseFormat.GetText(), int(storyIndex));

    IfcTypedAggregate<IfcRelContainedInSpatialStructure_Hnd> containment = storey.GetContainsElements();
    for (int32_t r = 0; r < containment.GetMemberCount() && !importer.IsDone(); ++r) {
        IfcTypedAggregate<IfcProduct_Hnd> elements = containment[r].GetRelatedElements();
        progress.Start(phase, elements.GetMemberCount());
        for (int32_t p = 0; p < elements.GetMemberCount(); ++p) {
            if (importer.IsDone() || progress.IsCancelled()) {
                importer.SetDone();
                break;
            }
            progress.SetValue(p);
            IfcProduct_Hnd element = elements[p];
            if (element.IsValid() && !element.IsDeletedObject())
                ImportVisit(element, importer, storey);
        }
    }
    IfcTypedAggregate<IfcRelDecomposes_Hnd> decompositions = storey.GetIsDecomposedBy();
    for (int32_t r = 0; r < decompositions.GetMemberCount() && !importer.IsDone(); ++r) {
        if (!IsIfcRelAggregates(decompositions[r]))
            continue;
        IfcTypedAggregate<IfcObject_Hnd> parts = decompositions[r].GetRelatedObjects();
        progress.Start(phase, parts.GetMemberCount());
        for (int32_t p = 0; p < parts.GetMemberCount(); ++p) {
            if (importer.IsDone() || progress.IsCancelled()) {
                importer.SetDone();
                break;
            }
            progress.SetValue(p);
            IfcObject_Hnd part = parts[p];
            if (part.IsValid() && IsIfcObject(part) && !part.IsDeletedObject())
                ImportVisit(part, importer, storey);
        }
    }
}

void ImportBuilding(CXIfcImporter& importer) {
    const IfcBuilding_Hnd building = importer.building;
    if (!building.IsValid())
        return;
    if (importer.tree && !importer.tree->FindByName(GlobalIdOf(building).GetText(), tree::kNodeBuilding))
        return;
    StoreyList storeys;
    ObjectList others;
    CollectStoreysFromDecomposition(building.GetIsDecomposedBy(), &storeys, &others, 0);
    CollectStoreysFromContainment(building.GetContainsElements(), &storeys, &others, 0);
    // A storey listed twice (by two relations, or by this building and an earlier one) makes one story.
    storeys.erase(std::remove_if(storeys.begin(), storeys.end(),
                                 [&](const IfcBuildingStorey_Hnd& storey) { return !importer.FirstReach(storey, building); }),
                  storeys.end());
    SortStoreysByElevation(&storeys, importer.lengthFactor);
    CXIfcProjectStore::SetSpatialGlobalIds(GlobalIdOf(importer.project).GetText(),
                                           importer.site.IsValid() ? GlobalIdOf(importer.site).GetText() : nullptr,
                                           GlobalIdOf(building).GetText());
    {
        IFCXString title;
        title.AppendText135(kLabelConversionTitle);
        CXProgress progress(title);
        progress.Start(CXString(kPhaseStories), int32_t(storeys.size()));
        // The stories first, then the nodes' references to them: the host gives each new story its
        // identifier, and the story table is read once for all of them.
        StoryTableScope stories;
        std::vector<StoreyStory> made;
        made.reserve(storeys.size());
        int32_t done = 0, refused = 0;
        IfcBuildingStorey_Hnd firstRefused;
        double firstRefusedLevel = 0.0;
        for (const IfcBuildingStorey_Hnd& storey : storeys) {
            if (importer.IsDone())
                break;
            importer.storey = storey;
            StoreyStory story;
            if (MakeStoreyStory(importer, &story)) {
                made.push_back(story);
            } else if (story.refused && refused++ == 0) {
                firstRefused = storey;
                firstRefusedLevel = story.level;
            }
            progress.SetValue(++done);
        }
        for (const StoreyStory& story : made)
            LinkStoreyNode(importer, story);
        if (refused > 0)
            ReportStoreysWithoutStory(firstRefused, firstRefusedLevel, refused);
    }
    for (const IfcBuildingStorey_Hnd& storey : storeys) {
        if (importer.IsDone())
            break;
        importer.storey = storey;
        ProcessStoreyContent(importer);
    }
    IFCXString title;
    title.AppendText135(kLabelConversionTitle);
    CXProgress progress(title);
    IFCXString phase;
    phase.AppendText135(kLabelBuildingProducts);
    progress.Start(phase, int32_t(others.size()));
    for (size_t i = 0; i < others.size(); ++i) {
        if (importer.IsDone() || progress.IsCancelled()) {
            importer.SetDone();
            break;
        }
        progress.SetValue(int32_t(i + 1));
        if (IsIfcObject(others[i]))
            ImportVisit(others[i], importer, building);
    }
}

} // namespace import
