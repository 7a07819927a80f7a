// "Associate covering": the selected coverings are linked with the one selected building element, each link
// marked with the covering flag in both directions; a covering's earlier association is moved, not doubled.
#include "elements/roofs/RoofFamily.h"

#include "elements/objects/ObjectClassification.h"
#include "foundation/CXMessageLog.h"
#include "foundation/CXPagedArray.h"
#include "foundation/IFCXString.h"
#include "shell/CXDataContainer.h"
#include "shell/ElemTable.h"
#include "shell/Diagnostics.h"

namespace elements {

namespace {

// These ids are compared with the type ids that ElemTable returns, so they must match the host's
// numbering. Id 7 is left out, so such an element falls to the default case and is dropped.
constexpr int32_t kElemWall = 1, kElemColumn = 2, kElemBeam = 3, kElemWindow = 4, kElemDoor = 5, kElemObject = 6,
                  kElemSlab = 8, kElemRoof = 9, kElemMesh = 10;

// Wider than what can be linked: windows, doors, roofs and meshes pass here and are dropped later
// by the switch in AssociateCoverings.
bool KeptForAssociation(int32_t type) {
    switch (type) {
    case kElemWall: case kElemColumn: case kElemBeam: case kElemWindow: case kElemDoor: case kElemObject:
    case kElemSlab: case kElemRoof: case kElemMesh:
        return true;
    default:
        return false;
    }
}

void WriteError(int32_t item) {
    IFCXString text;
    text.AppendError(item);
    gMessageLog.Append(text);
}

void WriteWarning(int32_t item) {
    IFCXString text;
    text.AppendWarning(item);
    gMessageLog.Append(text);
}

// The selected elements that the tool looks at, in selection order, each reported.
void CollectSelection(CXPagedArray<SelectedElement>& selected) {
    ElemTable table(1);
    // Without its one record the table is unusable; the list then stays empty, and
    // AssociateCoverings ends with the warning that no covering is selected.
    if (table.Count() != 1)
        return;
    // The lambda captures nothing, so the list reaches it through the untyped context pointer; the
    // cast inside must name the same type as the argument passed here.
    ForEachSelectedElementIfAny(table, kFirstRecord, &selected, [](ElemTable& t, RecordIndex i, void* context) {
        auto* list = static_cast<CXPagedArray<SelectedElement>*>(context);
        if (t.FetchElem(i)) {
            const int32_t type = t.GetTypeId(i);
            ReportSelectedElement(type, *t.GetGuid(i));
            if (KeptForAssociation(type))
                list->Push(SelectedElement(type, *t.GetGuid(i), t.GetElemIndex(i)));
        }
        // Releases the record whether or not the fetch succeeded, since the one record is reused
        // for each selected element.
        t.ReleaseRecord(i);
        return true;
    });
}

// The object kind of a selected object; kind::kNone when it cannot be loaded.
ObjectKind KindOfSelectedObject(const SelectedElement& element) {
    ElemTable table(1);
    if (table.Count() != 1)
        return kind::kNone;
    // Type, index and GUID tell FetchElem which element to load, so they are set before it. The
    // type can be fixed because the only caller has already matched kElemObject.
    table.SetTypeId(kFirstRecord, kElemObject);
    table.SetElemIndex(kFirstRecord, element.index);
    table.SetGuid(kFirstRecord, element.guid);
    ObjectKind found = kind::kNone;
    if (table.FetchElem(kFirstRecord))
        found = ClassifyLibraryObject(table, kFirstRecord);
    table.ReleaseRecord(kFirstRecord);
    return found;
}

} // namespace

// The first test is a range, so it depends on the column to beam kinds being contiguous in
// ObjectKind; a kind inserted between them would count as a building element too.
bool IsBuildingElementKind(ObjectKind k) {
    return (k >= kind::kColumnStandard && k <= kind::kBeamArbitrary) || k == kind::kRoofSlab ||
           k == kind::kFloorSlab || k == kind::kWall || k == kind::kRampFlight || k == kind::kStairFlight ||
           k == kind::kCurtainWall || k == kind::kStair || k == kind::kRamp || k == kind::kRailing;
}

bool IsCoveringKind(ObjectKind k) { return k >= kind::kCoveringStandard && k <= kind::kCoveringLastFurther; }

bool LinkCoveringToElement(const GUID& covering, const GUID& buildingElement) {
    CXPagedArray<GUID> linked;
    CollectLinkedElements(covering, roofs::kCoveringLinkFlag, linked);
    // The old links were gathered into a separate list first, so removing them does not disturb
    // the iteration. A covering already linked to the same element loses that pair here and gets
    // it back below, ending with one pair and not two.
    for (int32_t k = 0; k < linked.GetCount(); ++k) {
        const GUID old = linked.At(k);
        RemoveElementLinkFlags(covering, old, roofs::kCoveringLinkFlag);
        RemoveElementLinkFlags(old, covering, roofs::kCoveringLinkFlag);
    }
    // The second direction is attempted only when the first was added, so true means that the pair
    // is complete.
    return AddElementLinkFlags(covering, buildingElement, roofs::kCoveringLinkFlag) &&
           AddElementLinkFlags(buildingElement, covering, roofs::kCoveringLinkFlag);
}

// Works in two phases: the whole selection is sorted into coverings and one building element, and
// only then are links changed, so every early return leaves existing associations untouched. With
// one wall and two coverings selected, both coverings are linked to the wall and the logged count
// is 2.
void AssociateCoverings() {
    CXPagedArray<SelectedElement> selected;
    CollectSelection(selected);

    CXPagedArray<GUID> coverings;
    GUID building{};
    bool haveBuilding = false;
    for (int32_t k = 0; k < selected.GetCount(); ++k) {
        const SelectedElement& element = selected.At(k);
        bool isBuilding = false;
        switch (element.type) {
        case kElemWall: case kElemColumn: case kElemSlab: case kElemBeam:
            isBuilding = true;
            break;
        case kElemObject: {
            // The selection holds only type, GUID and index, so an object has to be loaded again
            // to learn whether it is a building element, a covering or neither.
            const ObjectKind found = KindOfSelectedObject(element);
            if (IsBuildingElementKind(found))
                isBuilding = true;
            else if (IsCoveringKind(found))
                coverings.Push(element.guid);
            break;
        }
        default: // windows, doors, roofs and meshes are neither
            break;
        }
        if (!isBuilding)
            continue;
        // Stops at the second building element, before the checks below; two walls without a
        // covering therefore give this error and not the missing covering warning.
        if (haveBuilding) {
            WriteError(roofs::kErrSecondBuildingElement);
            return;
        }
        building = element.guid;
        haveBuilding = true;
    }

    if (coverings.GetCount() == 0) {
        WriteWarning(roofs::kWarnNoCovering);
        return;
    }
    if (!haveBuilding) {
        WriteWarning(roofs::kWarnNoBuildingElement);
        return;
    }
    // Counts complete pairs, so the logged number can be lower than the number of selected
    // coverings, down to 0.
    int32_t associations = 0;
    for (int32_t k = 0; k < coverings.GetCount(); ++k)
        if (LinkCoveringToElement(coverings.At(k), building))
            ++associations;
    IFCXString format(MessageKind::Label, roofs::kLabelAssociations);
    gMessageLog.AppendFormatText(format, int(associations));
}

} // namespace elements
