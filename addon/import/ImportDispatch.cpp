// The import dispatch and the decomposition walk.
#include "import/ImportDispatch.h"

#include "binding/IfcAnyHandle.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcRelDecomposes.h"
#include "edm/EdmWrappers.h"
#include "foundation/CXMessageLog.h"
#include "foundation/CXString.h"
#include "hostkit/Elements.h"
#include "geometry/ifc/CutParamsImport.h"
#include "geometry/ifc/ProductIfc.h"
#include "import/CXIfcImporter.h"
#include "import/ImportConstants.h"
#include "shell/FailedWrites.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace import {

namespace {

using services::ImporterKind;

// One row of the dispatch order: the entities whose kind test sends an object on (null-terminated), and where.
struct DispatchRow {
    const char* entities[8];
    DispatchVerdict verdict;
    ImporterKind kind;
};

// The order decides: an object of a subtype passes the test of its supertype, so subtypes come first where they
// go elsewhere (IfcWallStandardCase goes to the wall importer through its own row, never twice).
const DispatchRow kDispatchOrder[] = {
    {{"IfcDistributionElement"}, DispatchVerdict::Importer, ImporterKind::DistributionElement},
    {{"IfcFurnishingElement"}, DispatchVerdict::Importer, ImporterKind::Furniture},
    {{"IfcRailing"}, DispatchVerdict::Importer, ImporterKind::Railing},
    {{"IfcCurtainWall"}, DispatchVerdict::Importer, ImporterKind::CurtainWall},
    {{"IfcWallStandardCase"}, DispatchVerdict::Importer, ImporterKind::Wall},
    {{"IfcWall"}, DispatchVerdict::Importer, ImporterKind::Wall},
    {{"IfcStairFlight"}, DispatchVerdict::Importer, ImporterKind::StairFlight},
    {{"IfcStair"}, DispatchVerdict::Importer, ImporterKind::Stair},
    {{"IfcSlab"}, DispatchVerdict::Importer, ImporterKind::Slab},
    {{"IfcRampFlight"}, DispatchVerdict::Importer, ImporterKind::RampFlight},
    {{"IfcRamp"}, DispatchVerdict::Importer, ImporterKind::Ramp},
    {{"IfcRoof"}, DispatchVerdict::Importer, ImporterKind::Roof},
    {{"IfcSpace"}, DispatchVerdict::Importer, ImporterKind::Space},
    {{"IfcCovering"}, DispatchVerdict::Importer, ImporterKind::Covering},
    {{"IfcColumn"}, DispatchVerdict::Importer, ImporterKind::Column},
    {{"IfcBuildingElementProxy"}, DispatchVerdict::Importer, ImporterKind::BuildingElementProxy},
    {{"IfcBeam"}, DispatchVerdict::Importer, ImporterKind::Beam},
    {{"IfcProxy"}, DispatchVerdict::Importer, ImporterKind::Proxy},
    {{"IfcDoor", "IfcWindow"}, DispatchVerdict::Importer, ImporterKind::DoorWindow},
    {{"IfcElementAssembly"}, DispatchVerdict::Decomposition, ImporterKind::DistributionElement},
    {{"IfcGrid"}, DispatchVerdict::Importer, ImporterKind::Grid},
    {{"IfcOpeningElement"}, DispatchVerdict::Opening, ImporterKind::DistributionElement},
    {{"IfcTransportElement", "IfcFooting", "IfcMember", "IfcPile", "IfcPlate", "IfcBuildingElementComponent",
      "IfcElementComponent"},
     DispatchVerdict::Importer,
     ImporterKind::StructuralElement},
};

constexpr size_t kDispatchRows = sizeof kDispatchOrder / sizeof kDispatchOrder[0];

// The entity definitions of the dispatch rows, looked up by name at their first use: the data manager's ids of
// the schema's entities do not change while the program runs. An entity not found (no database open) is looked
// up again at the next test.
SdaiEntity gRowEntities[kDispatchRows][8] = {};

bool PassesRow(const IfcAnyHandle& object, size_t row) {
    SdaiEntity* entities = gRowEntities[row];
    for (const char* const* name = kDispatchOrder[row].entities; *name; ++name, ++entities) {
        if (*entities == 0)
            *entities = EdmGetEntityDefinition(*name);
        if (object.IsKindOf(*entities))
            return true;
    }
    return false;
}

// The objects whose decomposition is being walked, innermost last (instance ids).
std::vector<SdaiInstance>& DecompositionPath() {
    static std::vector<SdaiInstance> path;
    return path;
}

// The objects being visited, innermost last (instance ids): a visit that reaches an object again, or goes deeper
// than kMaxVisitDepth, follows the file without end (or close to it) and is cut there.
std::vector<SdaiInstance>& VisitPath() {
    static std::vector<SdaiInstance> path;
    return path;
}

void ReportCutVisit(const IfcAnyHandle& object, const char* why) {
    CXString name;
    object.GetEntityName(name);
    gMessageLog.AppendFormat("Error: #%d (%s) %s; it is not imported, nor anything in it\n", int(object.GetStepId()),
                             name.GetText(), why);
}

} // namespace

DispatchResult ClassifyForImport(const IfcAnyHandle& object) {
    DispatchResult result;
    if (!object.IsValid())
        return result;
    for (size_t row = 0; row < kDispatchRows; ++row)
        if (PassesRow(object, row)) {
            result.verdict = kDispatchOrder[row].verdict;
            result.kind = kDispatchOrder[row].kind;
            return result;
        }
    result.verdict = IsIfcObject(object) ? DispatchVerdict::Unhandled : DispatchVerdict::Ignored;
    return result;
}

void ReportUnhandledEntity(const IfcAnyHandle& object, CXIfcImporter& importer) {
    // One line per object would bury the report under a file's annotations: the report's totals count them by
    // entity with the reason.
    const bool annotation = object.IsKindOf(EdmGetEntityDefinition("IfcAnnotation"));
    importer.NoteSkipped(object, false, annotation ? kAnnotationsLeftOut : kNoConverterForEntity);
}

// A product whose place or shape rests on a point or direction the file gives but that does not read (a value
// the reader could not take) fails with a line naming both: made with the origin or a default axis instead, its
// element would stand where the file never put it, with nothing saying so.
bool RefusedForUnreadablePosition(const IfcAnyHandle& object, SdaiInstance instance, CXIfcImporter& importer) {
    if (instance == 0)
        return false;
    const IfcAnyHandle unreadable(instance);
    CXString entity, valueEntity;
    object.GetEntityName(entity);
    unreadable.GetEntityName(valueEntity);
    gMessageLog.AppendFormat("Error:   #%d (%s): its place or shape needs #%d (%s), whose values could not be read; "
                             "it is not imported\n",
                             int(object.GetStepId()), entity.GetText(), int(unreadable.GetStepId()),
                             valueEntity.GetText());
    importer.NoteSkipped(object, true, kUnreadablePosition);
    return true;
}

// A product whose place or shape lies farther from the origin than a project reaches fails with a line naming
// the value: made there, its corners would fall together and its body snap to steps of metres.
bool RefusedForFarPosition(const IfcAnyHandle& object, SdaiInstance instance, double value, CXIfcImporter& importer) {
    if (instance == 0)
        return false;
    const IfcAnyHandle far(instance);
    CXString entity, valueEntity;
    object.GetEntityName(entity);
    far.GetEntityName(valueEntity);
    char why[160];
    std::snprintf(why, sizeof why, "its place or shape lies %g m from the origin (#%d, %s), beyond the %g m a project "
                  "reaches", value, int(far.GetStepId()), valueEntity.GetText(), hostkit::kMaxCoordinate);
    gMessageLog.AppendFormat("Error:   #%d (%s): %s; it is not imported\n", int(object.GetStepId()), entity.GetText(),
                             why);
    importer.NoteSkipped(object, true, why);
    return true;
}

void ImportVisit(const IfcAnyHandle& object, CXIfcImporter& importer) {
    const std::vector<SdaiInstance>& path = VisitPath();
    ImportVisit(object, importer, path.empty() ? IfcAnyHandle() : IfcAnyHandle(path.back()));
}

void ImportVisit(const IfcAnyHandle& object, CXIfcImporter& importer, const IfcAnyHandle& parent) {
    std::vector<SdaiInstance>& path = VisitPath();
    const SdaiInstance instance = object.GetInstanceId();
    if (std::find(path.begin(), path.end(), instance) != path.end()) {
        ReportCutVisit(object, "is reached again from within itself");
        return;
    }
    if (int32_t(path.size()) >= kMaxVisitDepth) {
        const std::string why = "is nested more than " + std::to_string(kMaxVisitDepth) + " levels deep";
        ReportCutVisit(object, why.c_str());
        return;
    }
    if (!importer.FirstReach(object, parent))
        return;
    path.push_back(instance);
    struct PathEntry {
        std::vector<SdaiInstance>& path;
        ~PathEntry() { path.pop_back(); }
    } entry{path};
    importer.TraceVisited(object);
    const NotFiniteWatch watch(object);
    // The importer may read the body more than once (for a fixed part, then for a generated one).
    const geo::HalfSpaceNotices halfSpacesNamedOnce;
    const DispatchResult result = ClassifyForImport(object);
    switch (result.verdict) {
    case DispatchVerdict::Importer:
        if (IsIfcProduct(object)) {
            const geo::PositionFault fault = geo::FindPositionFault(AsIfcProduct(object), hostkit::kMaxCoordinate);
            if (RefusedForUnreadablePosition(object, fault.unreadable, importer) ||
                RefusedForFarPosition(object, fault.far, fault.farValue, importer))
                break;
        }
        if (!services::Elements().ImportObject(result.kind, object, importer))
            ReportUnhandledEntity(object, importer);
        break;
    case DispatchVerdict::Decomposition:
        ImportDecomposition(importer, object);
        break;
    case DispatchVerdict::Unhandled:
        ReportUnhandledEntity(object, importer);
        break;
    case DispatchVerdict::Opening:
    case DispatchVerdict::Ignored:
        break;
    }
    // A write the system refused (a full disk, a file too large) fails every write after it alike: the run
    // ends on the first instead of blaming each element after it.
    if (shell::FirstFailedWrite())
        importer.SetDone();
}

void ImportDecomposition(CXIfcImporter& importer, const IfcAnyHandle& object) {
    IfcObject_Hnd whole = AsIfcObject(object);
    if (!whole.IsValid())
        return;
    std::vector<SdaiInstance>& path = DecompositionPath();
    path.push_back(whole.GetInstanceId());
    struct PathEntry {
        std::vector<SdaiInstance>& path;
        ~PathEntry() { path.pop_back(); }
    } entry{path};
    IfcTypedAggregate<IfcRelDecomposes_Hnd> relations = whole.GetIsDecomposedBy();
    for (int32_t r = 0; r < relations.GetMemberCount(); ++r) {
        IfcRelDecomposes_Hnd relation = relations[r];
        IfcTypedAggregate<IfcObject_Hnd> parts = relation.GetRelatedObjects();
        for (int32_t p = 0; p < parts.GetMemberCount(); ++p) {
            IfcObject_Hnd part = parts[p];
            if (!part.IsValid() || !IsIfcObject(part))
                continue;
            if (std::find(path.begin(), path.end(), part.GetInstanceId()) != path.end()) {
                gMessageLog.AppendFormat("Error: Cyclic decomposition: #%d is part of itself (through #%d); the "
                                         "relation #%d is not followed\n",
                                         int(part.GetStepId()), int(whole.GetStepId()), int(relation.GetStepId()));
                continue;
            }
            ImportVisit(part, importer, whole);
        }
    }
}

} // namespace import
