// Lists of selected-element records: host elements named by type, GUID and index, handed from where a
// selection is taken to the command that works on it.
#pragma once

#include "foundation/CXPagedArray.h"
#include "shell/CXDataContainer.h"

class SelectedElementList : public CXPagedArray<SelectedElement> {
public:
    // True when a record of the list has that GUID.
    static bool ContainsGuid(const SelectedElementList& list, const hostkit::HostGuid& guid);
    // Appends the zones of the host's selection that can be fetched, in the selection's order; other elements
    // are passed over. The list is not emptied first: true when it holds any record afterwards.
    static bool CollectSelected(SelectedElementList& list);
};
