// Site, building, storeys and the storey loop of an export.
#include "export/ExportSpatial.h"

#include "binding/IfcCompoundPlaneAngleMeasure.h"
#include "binding/IfcFactorySession.h"
#include "binding/IfcGuidRegistry.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcAxis2Placement3D.h"
#include "binding/generated/entities/IfcPostalAddress.h"
#include "binding/generated/entities/IfcSite.h"
#include "export/ExportConstants.h"
#include "export/ExportOwnerHistory.h"
#include "export/ExportQuantities.h"
#include "export/ExportSpaceContainment.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/PlacementIfc.h"
#include "psets/listing/ListingExchange.h"
#include "services/Services.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/CXLayerStateKeeper.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/Progress.h"
#include "shell/RecordUtilities.h"
#include "tree/CXIfcTree.h"
#include "tree/CXIfcTreeExport.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace exportrun {

namespace {

constexpr int32_t kProgressTitle = 11;      // "Conversion to IFC Product"
constexpr int32_t kOtherTypeLabel = 25;     // "Others at floor: %d"

// The progress label of a type ("Walls at floor: %d", ...), an item of list 135.
int32_t TypeLabelItem(int32_t type) {
    switch (type) {
    case kTypeWall: return 14;
    case kTypeColumn: return 15;
    case kTypeWindow: return 16;
    case kTypeDoor: return 17;
    case kTypeObject: return 18;
    case kTypeLamp: return 19;
    case kTypeSlab: return 20;
    case kTypeRoof: return 21;
    case kTypeMesh: return 22;
    case kTypeZone: return 23;
    case kTypeBeam: return 24;
    default: return kOtherTypeLabel;
    }
}

// What an element of the type is called in the report.
const char* TypeWord(int32_t type) {
    switch (type) {
    case kTypeWall: return "wall";
    case kTypeColumn: return "column";
    case kTypeWindow: return "window";
    case kTypeDoor: return "door";
    case kTypeObject: return "object";
    case kTypeLamp: return "lamp";
    case kTypeSlab: return "slab";
    case kTypeRoof: return "roof";
    case kTypeMesh: return "mesh";
    case kTypeZone: return "zone";
    case kTypeBeam: return "beam";
    default: return "element";
    }
}

IfcElementCompositionEnum Element() {
    IfcElementCompositionEnum value;
    value.SetFromText("ELEMENT");
    return value;
}

IfcCompoundPlaneAngleMeasure AngleOf(int32_t degrees, int32_t minutes, int32_t seconds) {
    IfcTypedAggregate<IfcInt> list(true);
    list.Aggregate()->AppendInt(IfcInt(degrees));
    list.Aggregate()->AppendInt(IfcInt(minutes));
    list.Aggregate()->AppendInt(IfcInt(seconds));
    return IfcCompoundPlaneAngleMeasure(list);
}

// The GlobalId the project store keeps for this elevation, unless a storey of this run already has it: two
// stories at one elevation then get a GlobalId of their own each, kept in the store for the next export.
CXString StoreyGlobalId(double elevation, std::set<std::string>& used) {
    CXString stored = CXIfcProjectStore::GetStoreyGlobalId(elevation);
    if (!stored.IsEmpty() && used.insert(stored.GetText()).second)
        return stored;
    CXString fresh = CXIfcProjectStore::GetUnusedStoreyGlobalId(elevation, used);
    if (fresh.IsEmpty())
        fresh = NewGlobalIdString();
    used.insert(fresh.GetText());
    return fresh;
}

bool DispatchElement(CXIfcExporter& context, ElemTable& table, int32_t type, const IfcBuildingStorey_Hnd& storey,
                     IfcTypedAggregate<IfcProduct_Hnd>& elements, IfcTypedAggregate<IfcObject_Hnd>& aggregated,
                     bool openingPass) {
    services::ElementExportRequest request;
    request.context = &context;
    request.table = &table;
    request.record = kFirstRecord;
    request.elemType = type;
    request.storey = &storey;
    request.elements = &elements;
    request.aggregated = &aggregated;
    request.openingPass = openingPass;
    return services::Elements().ExportElement(request) == 0;
}

// One type on one storey: the saved elements of the story, each sent to its converter.
bool ExportStoreyElementsOfType(CXIfcExporter& context, int32_t type, int32_t storyIndex,
                                const IfcBuildingStorey_Hnd& storey, IfcTypedAggregate<IfcProduct_Hnd>& elements,
                                IfcTypedAggregate<IfcObject_Hnd>& aggregated, const CXElementsForSave& scope,
                                bool openingPass, ElementStories* stories) {
    int32_t count = GetElemCountOfType(type);
    if (count <= 0)
        return count == 0;
    std::vector<int32_t> indices;
    for (int32_t index = 1; index <= count; ++index)
        if (ElementPassesFilter(type, index, 0))
            indices.push_back(index);
    if (indices.empty())
        return true;
    ElemTable table(1);
    if (table.Count() < 1)
        return false;
    table.SetTypeId(kFirstRecord, type);

    IFCXString title;
    title.AssignLabel(kProgressTitle);
    CXProgress progress(title);
    IFCXString label;
    label.AssignLabel(TypeLabelItem(type));
    char phase[128];
    std::snprintf(phase, sizeof phase, label.GetText(), storyIndex);
    progress.Start(CXString(phase), int32_t(indices.size()));

    bool all = true;
    // Every element starts from an empty record: the one fetched last must leave nothing in it. A fetch writes
    // the whole host element, and only an element sent on (and its memo) writes the rest of the record, so the
    // record is cleared whole after one was sent; an element of another storey or not saved leaves only its
    // host element, whose header (what the next fetch is named by) is cleared.
    bool sent = false;
    for (size_t k = 0; k < indices.size(); ++k) {
        if (progress.IsCancelled()) {
            context.SetCancelled(true);
            break;
        }
        progress.SetValue(int32_t(k));
        if (stories) {
            const int32_t known = stories->Known(type, indices[k]);
            if (known != ElementStories::kUnknown && known != storyIndex)
                continue; // found on another storey: the record stays as this iteration would clear it
        }
        if (sent)
            table.ClearRecord(kFirstRecord);
        else
            table.ClearHostHeader(kFirstRecord);
        sent = false;
        table.SetTypeId(kFirstRecord, type);
        table.SetElemIndex(kFirstRecord, indices[k]);
        if (!table.FetchElem(kFirstRecord))
            continue;
        if (stories)
            stories->Note(type, indices[k], table.GetStoryIndex(kFirstRecord));
        // An opening object cuts the element it subtracts from wherever it lies: the import puts such objects on
        // a hidden layer, and the element's body in the host has the hole whatever the save scope. The openings
        // pass writes an opening only for an element already written, so the scope is the element's.
        if (table.GetStoryIndex(kFirstRecord) != storyIndex ||
            (!openingPass && !scope.IsElementSaved(table, kFirstRecord)))
            continue;
        sent = true;
        bool memo = table.HasMemoFlag(kFirstRecord);
        if (memo && !table.LoadMemo(kFirstRecord))
            continue;
        // An element beyond the numbers of the file's length unit is left out before any of it is made: the
        // file is written without it rather than not at all. The objects' second pass meets them again.
        if (!IsWritableElement(table, kFirstRecord, openingPass ? nullptr : TypeWord(type))) {
            all = false;
            if (memo)
                table.ReleaseRecord(kFirstRecord);
            continue;
        }
        if (!DispatchElement(context, table, type, storey, elements, aggregated, openingPass))
            all = false;
        if (memo)
            table.ReleaseRecord(kFirstRecord);
    }
    return all;
}

} // namespace

int32_t ElementStories::Known(int32_t type, int32_t index) const {
    auto it = byType_.find(type);
    if (it == byType_.end() || index < 0 || size_t(index) >= it->second.size())
        return kUnknown;
    return it->second[size_t(index)];
}

void ElementStories::Note(int32_t type, int32_t index, int32_t story) {
    if (index < 0)
        return;
    std::vector<int32_t>& stories = byType_[type];
    if (size_t(index) >= stories.size())
        stories.resize(size_t(index) + 1, kUnknown);
    stories[size_t(index)] = story;
}

bool ExportStoreyElements(const IfcBuildingStorey_Hnd& storey, CXIfcExporter& context,
                          IfcTypedAggregate<IfcObject_Hnd>& aggregated, int32_t storyIndex,
                          IfcTypedAggregate<IfcProduct_Hnd>& elements, ElementStories* stories) {
    CXElementsForSave scope(false);
    // The walls' joins place their curves in both walls' systems, and the walls of a storey join each other:
    // each placement's own level is read once for the storey. The conversion makes placements and changes none.
    geo::PlacementLevelScope placementLevels;
    bool all = true;
    for (int32_t type : kStoreyPassTypes) {
        if (!ExportStoreyElementsOfType(context, type, storyIndex, storey, elements, aggregated, scope, false,
                                        stories))
            all = false;
        if (context.IsCancelled())
            return false;
    }
    if (!ExportStoreyElementsOfType(context, kTypeObject, storyIndex, storey, elements, aggregated, scope, true,
                                    stories))
        all = false;
    return all;
}

void ExportStoreys(CXIfcExporter& context, const IfcBuilding_Hnd& building, IfcTypedAggregate<IfcObject_Hnd>& storeys) {
    context.SetElementTracking(CXIfcOptions::IsFlag48Clear());
    CXLayerStateKeeper layers(true);
    double lengthFactor = GetUnitFactors().length;
    CXIfcTree* tree = context.GetTree();

    StoryInfo stories;
    int32_t count = stories.Load();
    std::set<std::string> usedIds;
    ElementStories elementStories;
    for (int32_t i = 0; i < count && !context.IsCancelled(); ++i) {
        CXString name = stories.GetName(i);
        double level = stories.GetLevel(i);
        int32_t storyIndex = stories.GetIndex(i);
        if (!IsWritableLength(level)) {
            gMessageLog.AppendFormat("\nError:   the storey '%s': its level is not finite in the file's length unit; it "
                                     "is left out with its elements.\n",
                                     name.GetText());
            continue;
        }
        context.SetCurrentStoreyLevel(level);
        double elevation = level * lengthFactor;

        IfcAxis2Placement3D_Hnd at = context.CreateAxis2Placement3DAt(0.0, 0.0, elevation, context.GetCachedZDirection(),
                                                                      context.GetCachedXDirection());
        IfcLocalPlacement_Hnd placement = context.CreateLocalPlacement(building, IfcAxis2Placement(at));
        CXString globalId = StoreyGlobalId(level, usedIds);
        IfcBuildingStorey_Hnd storey = CreateIfcBuildingStorey(
            context.Factory(), IfcGloballyUniqueId(globalId.GetText()), context.GetOwnerHistory(),
            name.IsEmpty() ? IfcLabel("") : IfcLabel(name.GetText()), IfcText(), IfcLabel(), placement,
            IfcProductRepresentation_Hnd(), IfcLabel(), Element(), IfcLengthMeasure(elevation));
        GUID storyGuid = stories.GetGuid(i);
        TheGuidRegistry().AddToTable(storyGuid, kGuidTableStoreys, storey);
        storeys.AddHandle(storey);

        if (tree)
            if (IFCRealObjectNode* node = tree->FindByGuid(storyGuid, tree::kNodeStorey))
                BindExportedNode(*tree, node, storey, context);

        IfcTypedAggregate<IfcProduct_Hnd> elements;
        IfcTypedAggregate<IfcObject_Hnd> aggregated;
        services::Elements().BeginStoreyGrids(context, storey, elements, storyIndex);
        ExportStoreyElements(storey, context, aggregated, storyIndex, elements, &elementStories);
        services::Elements().EndStoreyGrids();
        ExportContainment(context, storey, IfcLabel(kStoreyContainer), IfcText(kStoreyElementsDescription), elements);
        if (aggregated.GetMemberCount() > 0)
            ExportRelAggregates(context, storey, IfcLabel(kStoreyContainer), IfcText(kStoreySpacesDescription),
                                aggregated);
    }
    if (CXIfcOptions::IsFlag46Clear()) services::Zones().ExportSpaceBoundaries(context);
    services::Elements().ExportCoveringRelations(context);
    ExportSpaceContainment(context);
}

IfcBuilding_Hnd ExportBuilding(CXIfcExporter& context, const IfcAnyHandle& parent, const IfcAxis2Placement& relative,
                               IfcTypedAggregate<IfcObject_Hnd>* buildings) {
    IfcTypedAggregate<IfcObject_Hnd> storeys;
    IfcTypedAggregate<IfcObject_Hnd> nested;
    IfcTypedAggregate<IfcProduct_Hnd> contained;
    CXIfcTree* tree = context.GetTree();
    if (!tree)
        return IfcBuilding_Hnd();
    CXString stored = CXIfcProjectStore::GetBuildingGlobalId();
    IfcLocalPlacement_Hnd placement = context.CreateLocalPlacement(parent, relative);
    IfcBuilding_Hnd building = CreateIfcBuilding(
        context.Factory(), IfcGloballyUniqueId(stored.IsEmpty() ? NewGlobalIdString().GetText() : stored.GetText()),
        context.GetOwnerHistory(), IfcLabel(), IfcText(), IfcLabel(), placement, IfcProductRepresentation_Hnd(),
        IfcLabel(), Element(), IfcLengthMeasure(), IfcLengthMeasure(), IfcPostalAddress_Hnd());
    if (buildings)
        buildings->AddHandle(building);
    LoadListingDatabaseFromModel(building); // the listing tree that the model already holds is reused
    ExportStoreys(context, building, storeys);
    int32_t nodeIndex = -1;
    if (tree->NodeIndexOf(tree::kNodeBuilding, &nodeIndex) && nodeIndex >= 0)
        BindExportedNode(*tree, dynamic_cast<IFCRealObjectNode*>(tree->NodeRecordAt(nodeIndex)), building, context);
    ExportRelAggregates(context, building, IfcLabel(kBuildingContainer), IfcText(kBuildingContainerDescription),
                        storeys);
    ExportRelNests(context, building, IfcLabel(kBuildingContainer), IfcText(kBuildingContainerDescription), nested);
    ExportContainment(context, building, IfcLabel(kBuildingContainer), IfcText(kBuildingContainerDescription),
                      contained);
    return building;
}

namespace {

// The building beneath a site, then the site node's attributes and property sets, with location the project's
// geographic location, and the site's aggregation of the building.
void ExportBuildingUnderSite(CXIfcExporter& context, CXIfcTree& tree, const IfcSite_Hnd& site,
                             const IfcAxis2Placement& buildingPlacement, bool withLocation) {
    IfcTypedAggregate<IfcObject_Hnd> parts;
    ExportBuilding(context, site, buildingPlacement, &parts);
    int32_t nodeIndex = -1;
    if (tree.NodeIndexOf(tree::kNodeSite, &nodeIndex) && nodeIndex >= 0)
        BindExportedNode(tree, tree.NodeAt(nodeIndex), site, context);
    if (withLocation)
        ExportSiteLocation(site);
    ExportRelAggregates(context, site, IfcLabel(kSiteContainer), IfcText(kSiteContainerDescription), parts);
}

// The run's site when the site family wrote none: at the world placement, without body or location.
void ExportDefaultSite(CXIfcExporter& context, IfcTypedAggregate<IfcObject_Hnd>& sites) {
    CXIfcTree* tree = context.GetTree();
    if (!tree)
        return;
    IfcAxis2Placement world(context.GetWorldAxis2Placement3D());
    if (CXIfcOptions::GetValue20() == 0) {
        ExportBuilding(context, IfcAnyHandle(), world, &sites);
        return;
    }
    CXString stored = CXIfcProjectStore::GetSiteGlobalId();
    IfcLocalPlacement_Hnd placement = context.CreateLocalPlacement(IfcAnyHandle(), world);
    IfcSite_Hnd site = CreateIfcSite(
        context.Factory(), IfcGloballyUniqueId(stored.IsEmpty() ? NewGlobalIdString().GetText() : stored.GetText()),
        context.GetOwnerHistory(), IfcLabel(), IfcText(), IfcLabel(), placement, IfcProductRepresentation_Hnd(),
        IfcLabel(), Element(), IfcCompoundPlaneAngleMeasure(), IfcCompoundPlaneAngleMeasure(), IfcLengthMeasure(),
        IfcLabel(), IfcPostalAddress_Hnd());
    sites.AddHandle(site);
    ExportBuildingUnderSite(context, *tree, site, IfcAxis2Placement(context.GetWorldAxis2Placement3D()), false);
}

} // namespace

void ExportSiteAndBuilding(CXIfcExporter& context, IfcTypedAggregate<IfcObject_Hnd>& projectParts) {
    using services::SiteExportAnswer;
    IfcSite_Hnd site;
    IfcAxis2Placement3D_Hnd buildingPlacement;
    const SiteExportAnswer answer =
        services::Elements().ExportSite(services::SiteExportRequest{&context, &site, &buildingPlacement});
    CXIfcTree* tree = context.GetTree();
    switch (answer) {
    case SiteExportAnswer::NoSite:
        ExportBuilding(context, IfcAnyHandle(), IfcAxis2Placement(buildingPlacement), &projectParts);
        return;
    case SiteExportAnswer::NewSite:
    case SiteExportAnswer::ModelSite:
        if (!tree || !site.IsValid())
            break; // a site the run cannot use: the building still goes under a site of the run's own
        if (answer == SiteExportAnswer::NewSite && projectParts.Aggregate())
            projectParts.AddHandle(site);
        ExportBuildingUnderSite(context, *tree, site, IfcAxis2Placement(buildingPlacement), true);
        return;
    case SiteExportAnswer::NotWritten:
        break;
    }
    ExportDefaultSite(context, projectParts);
}

bool ExportSiteLocation(const IfcSite_Hnd& site) {
    if (!site.IsValid())
        return false;
    int32_t latDeg = 0, latMin = 0, latSec = 0, lonDeg = 0, lonMin = 0, lonSec = 0;
    const GeoLocationAnswer answer = ReadGeoLocationValues(&latDeg, &latMin, &latSec, &lonDeg, &lonMin, &lonSec);
    if (answer == GeoLocationAnswer::NoLocation)
        return false; // a project without a location writes a site without one: nothing went wrong
    if (answer != GeoLocationAnswer::Given) {
        IFCXString line;
        line.AppendError(kErrSaveCoordinates);
        gMessageLog.Append(line);
        return false;
    }
    IfcSite_Hnd writable = site;
    writable.SetRefLatitude(AngleOf(latDeg, latMin, latSec));
    writable.SetRefLongitude(AngleOf(lonDeg, lonMin, lonSec));
    return true;
}

} // namespace exportrun
