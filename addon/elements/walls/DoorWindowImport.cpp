// Doors, windows and other fillings of openings made free host objects on import.
#include "elements/walls/DoorWindowImport.h"

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcBuildingElement.h"
#include "binding/generated/entities/IfcDoor.h"
#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcRelFillsElement.h"
#include "binding/generated/entities/IfcRelVoidsElement.h"
#include "binding/generated/entities/IfcRepresentation.h"
#include "binding/generated/entities/IfcWall.h"
#include "binding/generated/entities/IfcWindow.h"
#include "elements/objects/ElementImportSteps.h"
#include "elements/objects/ImportedGlobalIds.h"
#include "elements/openings/OpeningImportSteps.h"
#include "foundation/CXMessageLog.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/ifc/ProductIfc.h"
#include "geometry/ifc/ShapeConversion.h"
#include "import/CXIfcImporter.h"
#include "import/MaterialImport.h"
#include "psets/ElementProperties.h"
#include "psets/LibPartParameters.h"
#include "shell/ElemTable.h"

#include <set>

namespace walls {

namespace {

// The two words handed to ConvertToObject and MakeExtrudedPart when DescribeFiller has to generate
// a library part.
struct FillerPartName {
    const char* typeWord;
    const char* code;
};

constexpr FillerPartName kDoorPart{"IFCDOOR_STANDALONE", "DO"};
constexpr FillerPartName kWindowPart{"IFCWINDOW_STANDALONE", "WI"};
constexpr FillerPartName kOtherPart{"IFCPROXY_ARBITRARY", "PR"};

// A filling need not be a door or window: ImportWallOpeningFillers passes on whatever element
// fills the opening, and anything else gets kOtherPart.
FillerPartName PartNameOf(const IfcAnyHandle& element) {
    if (IsIfcDoor(element))
        return kDoorPart;
    if (IsIfcWindow(element))
        return kWindowPart;
    return kOtherPart;
}

// The fillings made free host objects in the current import: a filling reached twice (through its opening
// and again through its wall's fallback) is made once.
class ImportedFillings {
public:
    bool Contains(const CXIfcImporter& importer, const IfcAnyHandle& element) {
        Refresh(importer);
        return done_.count(element.GetInstanceId()) > 0;
    }
    void Add(const CXIfcImporter& importer, const IfcAnyHandle& element) {
        Refresh(importer);
        done_.insert(element.GetInstanceId());
    }

private:
    // The set outlives a single import, and instance ids mean something only within their own
    // model, so it is emptied when the importer or its project changes. Both are compared because
    // a later importer can be created at the address of an earlier one. The stored pointer is only
    // compared, not dereferenced.
    void Refresh(const CXIfcImporter& importer) {
        const SdaiInstance project = importer.project.GetInstanceId();
        if (&importer != importer_ || project != project_) {
            importer_ = &importer;
            project_ = project;
            done_.clear();
        }
    }
    const CXIfcImporter* importer_ = nullptr;
    SdaiInstance project_ = 0;
    std::set<SdaiInstance> done_;
};

ImportedFillings& Fillings() {
    static ImportedFillings fillings;
    return fillings;
}

// Declared ahead because ImportDoorWindow calls it before its definition; both unnamed namespace
// blocks are the same namespace within this source file.
bool ImportFiller(CXIfcImporter& importer, const IfcOpeningElement_Hnd& opening, const IfcAnyHandle& element,
                  bool visited);

// The element that the opening voids (empty when the relation is missing).
IfcElement_Hnd VoidedElement(const IfcOpeningElement_Hnd& opening) {
    const IfcRelVoidsElement_Hnd voids = opening.GetVoidsElements();
    return voids.IsValid() ? voids.GetRelatingBuildingElement() : IfcElement_Hnd();
}

// Record 0's library part from an equal body, the element's extended properties or a generated part; true with
// fromProperties set when the extended properties gave it.
bool DescribeFiller(const IfcAnyHandle& element, const IfcRepresentation_Hnd& body, const geo::LocalTran& tran,
                    CXIfcImporter& importer, ElemTable& table, bool* fromProperties) {
    const FillerPartName part = PartNameOf(element);
    const openings::ImportedRootType root(element, importer);
    geo::CXShapeRep shape(body);
    if (!elements::MakeImportedObject(table, kFirstRecord))
        return false;
    // The sources are tried in a fixed order, and the first that succeeds ends the search. A part
    // found here leaves fromProperties false, so the caller still applies material and draughting
    // properties.
    if (geo::ConvertToLibPart(shape, importer.mappableObjects, table, kFirstRecord, root.Ref(), tran))
        return true;
    // The extended properties are used only if the transform keeps the vertical; a tilted filling
    // goes on to the generated part below.
    if (openings::KeepsVertical(tran) && pset::ImportExtendedProperties(element, table, kFirstRecord)) {
        table.PrepareObject(kFirstRecord);
        pset::ImportExtendedFieldValues(element, table, kFirstRecord);
        table.SyncObjectParams(kFirstRecord);
        *fromProperties = true;
        return true;
    }
    // The extruded part is the last resort, tried only when ConvertToObject fails.
    return geo::ConvertToObject(shape, table, kFirstRecord, part.typeWord, part.code, tran, importer.mappableObjects, root.Ref(),
                                true) ||
           openings::MakeExtrudedPart(shape, tran, tran, part.typeWord, part.code, importer, root, table);
}

} // namespace

// The return value says whether the element is a door or window at all, and the optional flag
// whether it fills an opening in a wall. A window in a slab opening gives true with the flag
// false; a panel in a wall opening gives false with the flag false.
bool IsWallOpeningFiller(const IfcAnyHandle& element, bool* fillsWallOpening) {
    if (fillsWallOpening)
        *fillsWallOpening = false;
    if (!IsIfcDoor(element) && !IsIfcWindow(element))
        return false;
    const IfcElement_Hnd filling = AsIfcElement(element);
    const IfcTypedAggregate<IfcRelFillsElement_Hnd> fills = filling.GetFillsVoids();
    bool found = false;
    for (int32_t k = 0; k < fills.GetMemberCount() && !found; ++k) {
        const IfcRelFillsElement_Hnd relation = fills[k];
        if (!relation.IsValid())
            continue;
        const IfcOpeningElement_Hnd opening = relation.GetRelatingOpeningElement();
        // One wall opening among the relations is enough and ends the loop; an opening that voids
        // another kind of element does not count.
        if (opening.IsValid() && IsIfcWall(VoidedElement(opening)))
            found = true;
    }
    if (fillsWallOpening)
        *fillsWallOpening = found;
    return true;
}

// True means that the element is a door or window and has been dealt with here or left to its
// wall. It does not tell whether a host object was created, as the result of ImportFiller is not
// passed on.
bool ImportDoorWindow(const IfcAnyHandle& element, CXIfcImporter& importer) {
    bool fillsWall = false;
    if (!element.IsValid() || !IsWallOpeningFiller(element, &fillsWall))
        return false;
    if (fillsWall)
        return true; // its wall brings it
    // A filling whose opening voids no element lost its wall: it still comes in, on its own.
    const IfcTypedAggregate<IfcRelFillsElement_Hnd> fills = AsIfcElement(element).GetFillsVoids();
    // The loop only warns, once for each relation without a voided element. A door with no filling
    // relation at all is imported without a warning.
    for (int32_t k = 0; k < fills.GetMemberCount(); ++k) {
        const IfcRelFillsElement_Hnd relation = fills[k];
        const IfcOpeningElement_Hnd opening = relation.IsValid() ? relation.GetRelatingOpeningElement()
                                                                 : IfcOpeningElement_Hnd();
        if (!opening.IsValid() || !VoidedElement(opening).IsValid())
            gMessageLog.AppendFormat("Warning: the door or window #%d fills an opening of no element; it is "
                                     "imported on its own.\n",
                                     int(element.GetStepId()));
    }
    // The opening is needed only for the trace record, which the visitor has already written, so
    // an empty handle will do.
    ImportFiller(importer, IfcOpeningElement_Hnd(), element, true);
    return true;
}

namespace {

// visited: the import visitor has written the element's trace record, which takes the creation result.
bool ImportFiller(CXIfcImporter& importer, const IfcOpeningElement_Hnd& opening, const IfcAnyHandle& element,
                  bool visited) {
    const IfcProduct_Hnd product = AsIfcProduct(element);
    if (!product.IsValid())
        return false;
    ImportedFillings& fillings = Fillings();
    // A second arrival counts as success, so the caller sees the same result as for the first.
    if (fillings.Contains(importer, element))
        return true;
    ElemTable table(1);
    if (table.Count() < 1)
        return false;
    if (elements::FindImportedElement(element, importer, table, kFirstRecord)) {
        // Imported by an earlier run: it stays as it is.
        fillings.Add(importer, element);
        table.ReleaseRecord(kFirstRecord);
        return true;
    }
    const geo::CXProduct wrapped(product);
    geo::LocalTran tran;
    wrapped.GetTransform(&tran);
    IfcRepresentation_Hnd body;
    if (!wrapped.FindBodyRepresentation(&body)) // none without a shape representation
        return false;
    // Written before the creation is attempted, so that the record exists when the result arrives.
    if (!visited) {
        importer.TraceElement(opening, AsIfcBuildingElement(element));
        importer.TraceFlush();
    }

    bool fromProperties = false;
    // The object is placed only after a library part has been found for it; either failure skips
    // the creation.
    bool made = DescribeFiller(element, body, tran, importer, table, &fromProperties) &&
                wrapped.PlaceInHost(table, kFirstRecord, true);
    if (made) {
        // An object described by its extended properties skips the material and draughting steps.
        if (!fromProperties) {
            // Without a material association the reserved fill says so: the object's default fill would go
            // out with the next export as a material the file never had.
            import::CXMaterialReader material;
            material.ReadElementMaterial(element, CXAnyHandle::lengthFactor);
            material.ApplyToElement(table, kFirstRecord);
            pset::ImportDraughtingPset(table, kFirstRecord, element, importer.hostFile != 0);
        }
        // A creation the host refused is a failure, not a placed object.
        made = elements::CreateImportedElement(table, kFirstRecord, element, importer);
        // Only a created object is registered and remembered. A failed filling stays out of the
        // set, so reaching it again in the same import makes a new attempt.
        if (made) {
            elements::RegisterImportedElement(table, kFirstRecord, element);
            fillings.Add(importer, element);
        } else {
            gMessageLog.AppendFormat("Error:   the door, window or filling #%d could not be created.\n",
                                     int(element.GetStepId()));
        }
    }
    table.ReleaseRecord(kFirstRecord);
    return made;
}

} // namespace

bool ImportStandaloneFiller(CXIfcImporter& importer, const IfcOpeningElement_Hnd& opening,
                            const IfcAnyHandle& element) {
    // Passing false makes ImportFiller write the trace record itself, since this path does not
    // come from the import visitor.
    return ImportFiller(importer, opening, element, false);
}

bool ImportWallOpeningFillers(CXIfcImporter& importer, const IfcElement_Hnd& wall) {
    if (!wall.IsValid())
        return false;
    // Holds the result of the filling tried last and stays false when there is none to try.
    // Skipped relations leave it unchanged.
    bool last = false;
    const IfcTypedAggregate<IfcRelVoidsElement_Hnd> voids = wall.GetHasOpenings();
    for (int32_t k = 0; k < voids.GetMemberCount(); ++k) {
        const IfcRelVoidsElement_Hnd relation = voids[k];
        if (!relation.IsValid())
            continue;
        // Relations whose related element is not an IfcOpeningElement are passed over.
        const IfcOpeningElement_Hnd opening = AsIfcOpeningElement(relation.GetRelatedOpeningElement());
        if (!opening.IsValid())
            continue;
        const IfcTypedAggregate<IfcRelFillsElement_Hnd> fills = opening.GetHasFillings();
        for (int32_t f = 0; f < fills.GetMemberCount(); ++f) {
            const IfcRelFillsElement_Hnd fill = fills[f];
            if (!fill.IsValid())
                continue;
            const IfcElement_Hnd filling = fill.GetRelatedBuildingElement();
            if (!filling.IsValid())
                continue;
            // Without this check a wall named as the filling of its own opening would be imported
            // again as a free object.
            if (filling.IsSameInstance(wall) == kIfcTrue) {
                gMessageLog.AppendFormat("Warning: the opening #%d is filled by the element #%d it voids; the "
                                         "filling is left out.\n",
                                         int(opening.GetStepId()), int(wall.GetStepId()));
                continue;
            }
            last = ImportStandaloneFiller(importer, opening, filling);
        }
    }
    return last;
}

} // namespace walls
