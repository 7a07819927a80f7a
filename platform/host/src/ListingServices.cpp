// The listing database: databases of keys, units, components and descriptors, and what is assigned to elements.
#include "host/Host.h"

#include "hostkit/Listing.h"

#include <cstdio>
#include <cstring>

namespace host {

using namespace hostkit;

namespace {

// Answers listing queries from the current project's listDatabases and from the lists kept with
// its elements. Database ids and item indexes count from 1 for callers and become vector positions
// inside. An item request uses one HostListItem both ways: the caller sets databaseId and kind,
// plus an index or a code, and a hit overwrites the rest. Since the found index is written back, a
// caller can step onward without any cursor being kept here. Assignment requests instead return a
// new block of entries with its count.
bool KnownKind(int32_t kind) { return kind >= kListKey && kind <= kListDescriptor; }

// Id 1 is listDatabases[0]; 0, negative ids and ids past the size give null. The pointer goes into
// the project's own vector, so don't hold it across a change of that vector.
ListDatabase* Database(Project& project, int32_t id) {
    if (id < 1 || id > int32_t(project.listDatabases.size()))
        return nullptr;
    return &project.listDatabases[size_t(id - 1)];
}

// N comes from the array itself, so the copy is bounded by the field: a char[8] keeps at most 7
// characters and the terminator, and longer text is cut.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    std::snprintf(field, N, "%s", text.c_str());
}

// Leaves databaseId and kind as the caller set them, and reads the kind from the record, not from
// the item.
HostResult Fill(HostListItem& out, const ListItem& item, int32_t index) {
    out.index = index;
    Put(out.code, item.code);
    Put(out.name, item.name);
    Put(out.keyCode, item.keyCode);
    Put(out.unitCode, item.unitCode);
    out.quantity = item.quantity;
    out.unitRef = item.unitRef;
    // Cleared first, so a caller's old pointer never comes back as an answer; a block it still
    // held is not freed here.
    out.longText = nullptr;
    if (out.kind == kListDescriptor && !item.longText.empty()) {
        // The terminator is added as a character of the string and counts in its size: "abc"
        // becomes 4 characters.
        std::string text = item.longText + '\0';
        if (!(out.longText = NewBlockFrom(text)))
            return kErrNoMemory;
    }
    return kOk;
}

std::vector<ListItem>* ItemsOf(Project& project, const HostListItem& item) {
    ListDatabase* db = Database(project, item.databaseId);
    // The kind comes from the caller, so it is checked before it selects a list.
    if (!db || !KnownKind(item.kind))
        return nullptr;
    return &db->items[item.kind];
}

// The member pointer picks which of the element's lists is copied, so the three services share
// this body.
HostResult Assignments(const std::vector<ListEntry> Listing::*list, int32_t type, int32_t index, HostHandle* entries,
                       int32_t* count) {
    if (!entries || !count)
        return kErrBadParameter;
    *entries = nullptr;
    *count = 0;
    Element* e = Host::Current().CurrentProject().FindElement(type, index);
    if (!e)
        return kErrNotFound;
    std::vector<HostListEntry> out;
    for (const ListEntry& l : e->Listings().*list) {
        HostListEntry h{};
        Put(h.code, l.code);
        h.databaseId = l.databaseId;
        h.index = l.index;
        h.refKind = l.refKind;
        out.push_back(h);
    }
    *count = int32_t(out.size());
    // An empty list skips the allocation: kOk with a null handle and count 0 means nothing is
    // assigned.
    if (!out.empty() && !(*entries = NewBlockFrom(out.data(), out.size() * sizeof(HostListEntry))))
        return kErrNoMemory;
    return kOk;
}

HostResult GetListComponents(AddOnToken, int32_t type, int32_t index, HostHandle* entries, int32_t* count) {
    Host::Current().Enter(kSlotGetListComponents);
    return Assignments(&Listing::components, type, index, entries, count);
}

HostResult GetListDescriptors(AddOnToken, int32_t type, int32_t index, HostHandle* entries, int32_t* count) {
    Host::Current().Enter(kSlotGetListDescriptors);
    return Assignments(&Listing::descriptors, type, index, entries, count);
}

HostResult GetListProperties(AddOnToken, int32_t type, int32_t index, HostHandle* entries, int32_t* count) {
    Host::Current().Enter(kSlotGetListProperties);
    return Assignments(&Listing::properties, type, index, entries, count);
}

HostResult ListDatabaseCount(AddOnToken, int32_t* count) {
    Host& host = Host::Current();
    host.Enter(kSlotListDatabaseCount);
    if (!count)
        return kErrBadParameter;
    *count = int32_t(host.CurrentProject().listDatabases.size());
    return kOk;
}

HostResult ListDatabaseGet(AddOnToken, HostListDatabase* database) {
    Host& host = Host::Current();
    host.Enter(kSlotListDatabaseGet);
    if (!database)
        return kErrBadParameter;
    ListDatabase* db = Database(host.CurrentProject(), database->id);
    if (!db)
        return kErrNotFound;
    Put(database->name, db->name);
    return kOk;
}

HostResult ListDatabaseGetItem(AddOnToken, HostListItem* item) {
    Host& host = Host::Current();
    host.Enter(kSlotListDatabaseGetItem);
    if (!item)
        return kErrBadParameter;
    std::vector<ListItem>* items = ItemsOf(host.CurrentProject(), *item);
    if (!items || item->index < 1 || item->index > int32_t(items->size()))
        return kErrNotFound;
    return Fill(*item, (*items)[size_t(item->index - 1)], item->index);
}

HostResult ListDatabaseSearch(AddOnToken, HostListItem* item) {
    Host& host = Host::Current();
    host.Enter(kSlotListDatabaseSearch);
    if (!item)
        return kErrBadParameter;
    std::vector<ListItem>* items = ItemsOf(host.CurrentProject(), *item);
    if (!items)
        return kErrNotFound;
    // The length is bounded by the field, so a code that fills it without a terminator is still
    // read correctly.
    std::string code(item->code, strnlen(item->code, sizeof item->code));
    // The match is exact, and among duplicate codes the lowest index wins.
    for (size_t i = 0; i < items->size(); ++i)
        if ((*items)[i].code == code)
            return Fill(*item, (*items)[i], int32_t(i + 1));
    return kErrNotFound;
}

HostResult ListDatabaseGetNext(AddOnToken, HostListItem* item) {
    Host& host = Host::Current();
    host.Enter(kSlotListDatabaseGetNext);
    if (!item)
        return kErrBadParameter;
    std::vector<ListItem>* items = ItemsOf(host.CurrentProject(), *item);
    // Index 0 or below starts at item 1, and 3 gives 4; past the last item the answer is
    // kErrNotFound and the record stays unchanged.
    int32_t next = item->index < 0 ? 1 : item->index + 1;
    if (!items || next > int32_t(items->size()))
        return kErrNotFound;
    return Fill(*item, (*items)[size_t(next - 1)], next);
}

} // namespace

// Several slots share one function type, so the compiler would not notice two of them swapped.
void InstallListingServices(HostFunctionTable& table) {
    PutService<GetListAssignmentsFn>(table, kSlotGetListComponents, GetListComponents);
    PutService<GetListAssignmentsFn>(table, kSlotGetListDescriptors, GetListDescriptors);
    PutService<GetListAssignmentsFn>(table, kSlotGetListProperties, GetListProperties);
    PutService<ListDatabaseCountFn>(table, kSlotListDatabaseCount, ListDatabaseCount);
    PutService<ListDatabaseGetFn>(table, kSlotListDatabaseGet, ListDatabaseGet);
    PutService<ListItemFn>(table, kSlotListDatabaseGetItem, ListDatabaseGetItem);
    PutService<ListItemFn>(table, kSlotListDatabaseSearch, ListDatabaseSearch);
    PutService<ListItemFn>(table, kSlotListDatabaseGetNext, ListDatabaseGetNext);
}

} // namespace host
