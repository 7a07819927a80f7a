/*
 * Adapts the host's element table to the interface of the GUID registry and supplies the steps
 * that exporters run around an element's geometry: registering the written entity, associating its
 * material, binding it to the model tree and logging elements that got no entity or no body. The
 * functions take the table and a record and keep nothing between calls; lasting state sits in the
 * registry, the exporter, the tree and the message log. The lookups by GUID come back empty or
 * false when the record has none.
 */
#include "elements/objects/ElementExportSteps.h"

#include "elements/ElementGlobalId.h"
#include "export/ExportMaterials.h"
#include "foundation/CXMessageLog.h"
#include "geometry/CXBrep.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/ProductIfc.h"
#include "binding/generated/entities/IfcProduct.h"
#include "libparts/IfcRootTypeParams.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "tree/CXIfcTree.h"
#include "tree/CXIfcTreeExport.h"

namespace elements {

int32_t ElemTableGuidElements::GetTypeId(RecordIndex record) const { return table_.GetTypeId(record); }

// The table answers with a pointer that may be null, while the registry wants a value, so a record
// without a GUID comes out as the zero GUID.
GUID ElemTableGuidElements::GetGuid(RecordIndex record) const {
    const hostkit::HostGuid* guid = table_.GetGuid(record);
    return guid ? *guid : GUID{};
}

bool ElemTableGuidElements::UpdateUserDataHeader(RecordIndex record, const char* globalId, int32_t stepNumber) {
    return table_.UpdateUserDataHeader(record, globalId, stepNumber);
}

bool ElemTableGuidElements::ReadUserDataHeader(RecordIndex record, char* globalId, int32_t* stepNumber) const {
    return table_.ReadUserDataHeader(record, globalId, stepNumber);
}

// The leading :: picks the host function; without it the name would find this member and call
// itself without end.
int32_t ElemTableGuidElements::GetElemCountOfType(int32_t typeId) const { return ::GetElemCountOfType(typeId); }

bool ElemTableGuidElements::ElementPassesFilter(int32_t typeId, int32_t index, int32_t filterBits) const {
    return ::ElementPassesFilter(typeId, index, filterBits);
}

// Type and index have to stand in the record before the fetch, which goes by them. The fixed
// record kFirstRecord is used, so the type and index it held before are replaced.
bool ElemTableGuidElements::FetchElem(int32_t typeId, int32_t index) {
    table_.SetTypeId(kFirstRecord, typeId);
    table_.SetElemIndex(kFirstRecord, index);
    return table_.FetchElem(kFirstRecord);
}

void RegisterExportedElement(ElemTable& table, RecordIndex record, const IfcAnyHandle& handle) {
    ElemTableGuidElements elements(table);
    RegisterElementHandle(elements, record, handle);
}

// The type comes from the caller and not from the record, so an element can also be looked up in
// the table of another type than its own.
IfcAnyHandle FindRegisteredObject(ElemTable& table, RecordIndex record, int32_t typeId) {
    const hostkit::HostGuid* guid = table.GetGuid(record);
    return guid ? TheGuidRegistry().FindObject(typeId, *guid) : IfcAnyHandle();
}

bool WriteRootTypeEntity(CXIfcExporter& exporter, ElemTable& table, RecordIndex record, const IfcGloballyUniqueId& id,
                         const IfcObjectPlacement_Hnd& placement, const IfcProductRepresentation_Hnd& shape,
                         IfcObject_Hnd& result) {
    libparts::CXRootConversion* conversion = exporter.GetRootConversion();
    if (!conversion)
        return false;
    IfcElement_Hnd created;
    // A true return is not enough by itself: the handle is tested too, because the setters below
    // work on the instance behind it.
    if (!libparts::IfcRootTypeParams::WriteForLibPart(*conversion, table, record, exporter.Factory(),
                                                      exporter.GetOwnerHistory(), id.GetText(), created) ||
        !created.IsValid())
        return false;
    // A second handle to the same instance, needed because placement and representation are set at
    // the product level; what is set through it shows in result as well.
    IfcProduct_Hnd product = AsIfcProduct(created);
    product.SetObjectPlacement(placement);
    product.SetRepresentation(shape);
    result = created;
    return true;
}

bool ExportElementMaterial(CXIfcExporter& exporter, ElemTable& table, RecordIndex record, const IfcAnyHandle& entity) {
    IfcMaterial_Hnd material = exportrun::ExportIfcMaterial(exporter, table, record);
    return material.IsValid() && exportrun::ExportMaterialAssociation(exporter, entity, IfcMaterialSelect(material));
}

bool BindTreeElementNode(CXIfcExporter& exporter, int32_t nodeType, ElemTable& table, RecordIndex record,
                         const IfcAnyHandle& entity) {
    CXIfcTree* tree = exporter.GetTree();
    return tree && entity.IsValid() && BindExportedElement(*tree, nodeType, table, record, entity, exporter);
}

// The node type is part of the search, so a node that the same element has under another type does
// not count.
bool HasTreeElementNode(CXIfcExporter& exporter, int32_t nodeType, const ElemTable& table, RecordIndex record) {
    CXIfcTree* tree = exporter.GetTree();
    const hostkit::HostGuid* guid = table.GetGuid(record);
    return tree && guid && tree->FindByGuid(*guid, nodeType) != nullptr;
}

void ReportElementNotWritten(ElemTable& table, RecordIndex record, const char* entityName) {
    gMessageLog.AppendFormat("Error:   The %s of the element %s could not be written.", entityName,
                             table.GuidText(record).GetText());
    gMessageLog.EndLine();
}

namespace {

// The line of an element without a body: its GUID, GlobalId and library part, why, and what became of it.
void ReportBodyLacking(ElemTable& table, RecordIndex record, const char* why, bool writtenWithoutBody) {
    char partName[512] = {}; // a library-part name is named up to 511 characters
    // After a failed lookup the buffer is cut to an empty string, so the line shows '' for the
    // part and no half-written name.
    if (!table.GetLibPartName(record, partName, int32_t(sizeof partName)))
        partName[0] = 0;
    // Kept in a local because its text is used in the format call below; a null text is replaced
    // there by "", as %s needs a valid string.
    const IfcGloballyUniqueId globalId = GetElementGlobalId(table, record);
    gMessageLog.AppendFormat("Warning: The element %s (GlobalId %s, library part '%s') %s. %s",
                             table.GuidText(record).GetText(), globalId.GetText() ? globalId.GetText() : "",
                             partName, why,
                             writtenWithoutBody ? "The element is written without a body."
                                                : "The element is left out of the file.");
    gMessageLog.EndLine();
}

} // namespace

void ReportElementWithoutBody(ElemTable& table, RecordIndex record, bool writtenWithoutBody) {
    ReportBodyLacking(table, record,
                      "has no 3D body in the host: its library part built none (a 3D script the host refused or that "
                      "makes nothing)",
                      writtenWithoutBody);
}

void ReportElementBodyWithoutFaces(ElemTable& table, RecordIndex record, bool writtenWithoutBody) {
    ReportBodyLacking(table, record,
                      "has a 3D body of which no face can be written: its corners fall together in the file (a "
                      "sliver, or a small body far from the origin)",
                      writtenWithoutBody);
}

void AppendBoundingBoxRepresentation(CXIfcExporter& exporter, const geo::CXBrep& body,
                                     IfcTypedAggregate<IfcRepresentation_Hnd>& representations) {
    Vec3 lo, hi;
    if (!body.GetBoundingBox(lo, hi))
        return;
    IfcShapeRepresentation_Hnd box;
    // The box is given as its lowest corner and its extents, not as two corners: lo (1, 2, 0) and
    // hi (4, 6, 3) go out as corner (1, 2, 0) with size (3, 4, 3).
    geo::CXBBox().WriteIfcBoundingBox(box, exporter, lo, hi - lo);
    if (box.IsValid())
        representations.AddHandle(box);
}

} // namespace elements
