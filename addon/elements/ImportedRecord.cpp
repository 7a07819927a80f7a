/*
 * Fills in a new table record for an imported element: its object type, and the two texts taken
 * from its IfcRoot attributes.
 */
#include "elements/ImportedRecord.h"

#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcRoot.h"
#include "shell/ElemTable.h"

namespace elements {

namespace {

constexpr int32_t kElemObject = 6;

} // namespace

bool MakeImportedObject(ElemTable& table, RecordIndex record) {
    table.SetTypeId(record, kElemObject);
    // Only this second step's result reaches the caller.
    return table.SetElemType(record, kElemObject, false);
}

void ImportNameAndDescription(ElemTable& table, RecordIndex record, const IfcAnyHandle& element) {
    IfcRoot_Hnd root = AsIfcRoot(element);
    const IfcLabel name = root.IsValid() ? root.GetName() : IfcLabel();
    const IfcText description = root.IsValid() ? root.GetDescription() : IfcText();
    // An element that is no IfcRoot, or an attribute left unset, gives an empty text, so the
    // parameters are written in every case.
    table.SetIfcNameParams(record, name.IsSet() == kIfcTrue ? name.GetText() : "",
                           description.IsSet() == kIfcTrue ? description.GetText() : "");
}

} // namespace elements
