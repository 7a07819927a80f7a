// Lists of selected-element records.
#include "psets/listing/SelectedElements.h"

#include "hostkit/Elements.h"
#include "shell/ElemTable.h"

#include <cstring>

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
    // The lambda captures nothing, so the list travels to it through the context pointer and is
    // cast back inside.
    ForEachSelectedElementIfAny(table, kFirstRecord, &list, [](ElemTable& t, RecordIndex i, void* context) {
        auto* out = static_cast<SelectedElementList*>(context);
        // The type is tested first, so an element that is not a zone is passed over without being
        // fetched.
        if (t.GetTypeId(i) == hostkit::kElemZone && t.FetchElem(i))
            out->Push(SelectedElement(t.GetTypeId(i), *t.GetGuid(i), t.GetElemIndex(i)));
        // Runs for each visited element, whether it was fetched, skipped or failed to fetch.
        t.ReleaseRecord(i);
        return true;
    });
    return list.GetCount() > 0;
}
