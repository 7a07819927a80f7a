// Lists of selected-element records.
#include "psets/listing/SelectedElements.h"

#include <cstring>

bool SelectedElementList::ContainsGuid(const SelectedElementList& list, const hostkit::HostGuid& guid) {
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (std::memcmp(&list.At(i).guid, &guid, sizeof guid) == 0)
            return true;
    return false;
}
