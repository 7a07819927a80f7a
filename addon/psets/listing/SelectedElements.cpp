// Lists of selected-element records.
#include "psets/listing/SelectedElements.h"

#include "shell/ElemTable.h"

#include <cstring>

namespace {

inline constexpr int32_t kZoneType = 17;

bool CollectZone(ElemTable& table, int32_t i, void* context) {
    auto* list = static_cast<SelectedElementList*>(context);
    if (table.GetTypeId(i) == kZoneType && table.FetchElem(i)) {
        const hostkit::HostGuid* guid = table.GetGuid(i);
        list->Push(SelectedElement(kZoneType, guid ? *guid : hostkit::HostGuid{}, table.GetElemIndex(i)));
    }
    return true;
}

} // namespace

bool SelectedElementList::ContainsGuid(const SelectedElementList& list, const hostkit::HostGuid& guid) {
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (std::memcmp(&list.At(i).guid, &guid, sizeof guid) == 0)
            return true;
    return false;
}

bool SelectedElementList::CollectSelected(SelectedElementList& list) {
    ElemTable table(1);
    if (table.Count() != 1)
        return false;
    ForEachSelectedElement(table, 0, &list, CollectZone);
    table.ReleaseRecord(0);
    return list.GetCount() > 0;
}
