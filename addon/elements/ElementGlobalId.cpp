/*
 * Chooses the GlobalId an element is exported with: either the text in its user data header or a
 * newly made one, so a caller gets an id on every path, failed loads included.
 */
#include "elements/ElementGlobalId.h"

#include "binding/IfcNewGlobalId.h"
#include "foundation/Guid.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemParamList.h"
#include "shell/ElemTable.h"

namespace elements {

namespace {

IfcGloballyUniqueId FromParamList(ElemParamList& element) {
    if (CXIfcOptions::GetKeepIfcGuids()) {
        element.LoadElement();
        // LoadElement's own result is not looked at; an element that did not load, or that has no
        // table, goes on to the new id below.
        if (element.IsElementLoaded() && element.Table())
            return StoredOrNewGlobalId(*element.Table(), kFirstRecord);
    }
    return NewIfcGlobalId();
}

} // namespace

IfcGloballyUniqueId GetElementGlobalId(ElemTable& table, RecordIndex record) {
    if (CXIfcOptions::GetKeepIfcGuids())
        return StoredOrNewGlobalId(table, record);
    return NewIfcGlobalId();
}

IfcGloballyUniqueId StoredOrNewGlobalId(ElemTable& table, RecordIndex record) {
    char stored[kGlobalIdSize] = {};
    // A header that reads well but holds an empty text counts as having no stored id.
    if (table.ReadUserDataHeader(record, stored, nullptr) && stored[0] != 0)
        return IfcGloballyUniqueId(stored);
    return NewIfcGlobalId();
}

IfcGloballyUniqueId GlobalIdFromElement(int32_t elemType, int32_t elemIndex) {
    ElemParamList element(elemType, elemIndex);
    return FromParamList(element);
}

IfcGloballyUniqueId GlobalIdFromElementGuid(int32_t elemType, const hostkit::HostGuid& guid) {
    ElemParamList element(elemType, guid);
    return FromParamList(element);
}

} // namespace elements
