// The element IFC data store between the settings pages and the model tree.
#include "shell/CXDataContainer.h"

#include "foundation/CXMessageLog.h"
#include "shell/ElemTable.h"
#include "hostlayer/HostLayer.h"
#include "shell/UserData.h"

#include <cstring>
#include <memory>
#include <new>

using namespace hostkit;

namespace {

// Sole owner of the container. It is null until CreateDataContainer runs and again after
// FreeDataContainer, so GetDataContainer can return null.
std::unique_ptr<CXDataContainer> g_container;

// Element types the selection may hold. Type 10 and type 17 pass, while a selected element of type
// 12 is left out of the list.
constexpr int32_t kCollectedTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17};
constexpr int16_t kStreamUserDataVersion = 1;

bool Collected(int32_t type) {
    for (int32_t t : kCollectedTypes)
        if (t == type)
            return true;
    return false;
}

// Fetches the element named by type and index, or type and GUID, into record 0.
bool FetchElement(ElemTable& table, int32_t type, int32_t index, const HostGuid* guid) {
    // The callers build their table with one record, so any other count means there is no record
    // to fill.
    if (table.Count() != 1)
        return false;
    // The record is cleared first so that only the type and the one key set below steer the fetch.
    // When a GUID is given, the index is ignored.
    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, type);
    if (guid)
        table.SetGuid(kFirstRecord, *guid);
    else
        table.SetElemIndex(kFirstRecord, index);
    return table.FetchElem(kFirstRecord);
}

} // namespace


bool ElemStreamRecord::Equals(const ElemStreamRecord& other) const {
    return this == &other || (type == other.type && index == other.index &&
                              stream.GetDataLength() == other.stream.GetDataLength());
}

// A second call destroys the earlier container along with its cached records, so pointers obtained
// from GetDataContainer must not be kept across it.
void CreateDataContainer() { g_container = std::make_unique<CXDataContainer>(); }
void FreeDataContainer() { g_container.reset(); }
CXDataContainer* GetDataContainer() { return g_container.get(); }

// The array holds raw pointers, so each record is deleted before the array is emptied. The
// destructor relies on this to release the cache.
void CXDataContainer::ClearCache() {
    for (int32_t k = 0; k < cache_.GetCount(); ++k)
        delete cache_.At(k);
    cache_.Clear();
}

// Rebuilds the selection from scratch. The callback has no captures and receives the target list
// through the context pointer.
void CXDataContainer::CollectSelection() {
    selected_.Clear();
    ElemTable table(1);
    if (table.Count() != 1)
        return;
    ForEachSelectedElementIfAny(table, kFirstRecord, &selected_, [](ElemTable& t, RecordIndex i, void* context) {
        auto* list = static_cast<CXPagedArray<SelectedElement>*>(context);
        // The type is tested before the fetch, so elements of other types cost no fetch. An
        // element that cannot be fetched is left out.
        if (Collected(t.GetTypeId(i)) && t.FetchElem(i))
            list->Push(SelectedElement(t.GetTypeId(i), *t.GetGuid(i), t.GetElemIndex(i)));
        // The release comes after the push because SelectedElement copies the GUID out of the
        // record, and it runs for skipped elements too.
        t.ReleaseRecord(i);
        return true;
    });
}

void CXDataContainer::ClearSelection() { selected_.Clear(); }

void CXDataContainer::SetLocked(int32_t locked) { locked_ = locked; }

void CXDataContainer::SetCurrentRecord(int32_t type, int32_t index, const CXStream& stream) {
    current_.type = type;
    current_.index = index;
    current_.stream.Assign(stream);
}

bool CXDataContainer::IsCurrentRecordDifferent(int32_t type, int32_t index, const CXStream& stream) {
    // While locked, every record is reported as different, whatever its key or stream.
    if (locked_)
        return true;
    // Records of the same key and stream size count as the same: the page's bytes are not compared.
    return !(current_.type == type && current_.index == index &&
             current_.stream.GetDataLength() == stream.GetDataLength());
}

// Goes from index to element to GUID to tree node, since nodes are looked up by GUID. It returns
// false if the element, the tree or the node is missing, or if a stream error is caught.
bool CXDataContainer::GetUserData(int32_t type, int32_t index, CXStream& stream) {
    try {
        ElemTable table(1);
        if (!FetchElement(table, type, index, nullptr))
            return false;
        services::ModelTreeNodes& nodes = services::Tree().Nodes();
        if (!nodes.TreeExists())
            return false;
        services::ElemTreeNode* node = nodes.FindNodeByGuid(*table.GetGuid(kFirstRecord));
        if (!node)
            return false;
        // The version is set before the node is written into the stream.
        stream.SetVersion(kTreeNodeStreamVersion);
        nodes.WriteNode(node, stream);
        return true;
    } catch (const ExceptionCXStream& e) {
        gMessageLog.Append(e.GetText()).EndLine();
    } catch (const std::bad_alloc&) {
        throw; // out of memory ends the run, whose handler says so
    } catch (...) {
        gMessageLog.Append("Error in CXDataContainer::GetUserData !!!").EndLine();
    }
    return false;
}

// Reads the stream into a temporary node and copies that onto the element's existing node, so a
// stream that fails halfway leaves the existing node untouched. If guid is null, the index selects
// the element.
bool ApplyStreamToElement(int32_t type, int32_t index, const HostGuid* guid, CXStream& stream) {
    services::ModelTreeNodes& nodes = services::Tree().Nodes();
    services::ElemTreeNode* fresh = nullptr;
    try {
        ElemTable table(1);
        if (!FetchElement(table, type, index, guid))
            return false;
        if (!nodes.EnsureTree())
            return false;
        // An object's node is of the IFC type of its library part, as the tree made it.
        int32_t objectKind = -1;
        // Only objects are classified; for other types objectKind stays -1.
        if (type == kElemObject && !services::Elements().ClassifyObject(table, kFirstRecord, &objectKind))
            return false;
        fresh = nodes.CreateNodeForElement(type, table.GetLibIndex(kFirstRecord), objectKind);
        if (!fresh)
            return false;
        // Callers may pass the same stream for several elements, as ReadStreamsOfType does.
        // Without the rewind, the second element would start reading where the first one stopped.
        stream.SetReadPos(0);
        bool result = false;
        if (services::ElemTreeNode* existing = nodes.FindNodeByGuid(*table.GetGuid(kFirstRecord))) {
            nodes.ReadNode(fresh, stream);
            // The temporary node takes over the existing node's identity after the read and before
            // the copy back, so the identity does not come from the stream.
            nodes.TakeIdentity(fresh, existing);
            result = nodes.CopyFrom(existing, fresh);
        }
        services::ElemTreeNode* done = fresh;
        // Cleared before the delete so that an exception thrown by DeleteNode cannot lead to a
        // second delete of the same node at the end of the function.
        fresh = nullptr;
        nodes.DeleteNode(done);
        return result;
    } catch (const ExceptionCXStream& e) {
        gMessageLog.Append(e.GetText()).EndLine();
    } catch (const std::bad_alloc&) {
        throw; // out of memory ends the run, whose handler says so
    } catch (...) {
        gMessageLog.Append("Fatal Error in Stream Read!\n");
    }
    if (fresh)
        nodes.DeleteNode(fresh);
    return false;
}

// Returns whether the selection holds an element of this type, not whether the stream was applied.
// One element's failure does not stop the rest.
bool CXDataContainer::ReadStreamsOfType(int32_t type, CXStream& stream) {
    bool any = false;
    for (int32_t k = 0; k < selected_.GetCount(); ++k) {
        const SelectedElement& e = selected_.At(k);
        if (e.type != type)
            continue;
        any = true;
        ApplyStreamToElement(type, e.index, nullptr, stream);
    }
    return any;
}

// The position counts through the whole selection, not within one type. With selected types 1, 4,
// 1, position 2 matches type 1, but position 1 does not. True means the position matched, even if
// applying the stream failed.
bool CXDataContainer::ReadStreamAt(int32_t type, int32_t position, CXStream& stream) {
    if (position < 0 || position >= selected_.GetCount() || selected_.At(position).type != type)
        return false;
    ApplyStreamToElement(type, selected_.At(position).index, nullptr, stream);
    return true;
}

bool CXDataContainer::GetUserDataOfType(int32_t type, CXStream& stream) {
    // Searching from the end picks the element of this type that was collected last. As in
    // GetUserDataAt, true says an element was found, not that the stream was filled.
    for (int32_t k = selected_.GetCount() - 1; k >= 0; --k)
        if (selected_.At(k).type == type) {
            GetUserData(type, selected_.At(k).index, stream);
            return true;
        }
    return false;
}

bool CXDataContainer::GetUserDataAt(int32_t type, int32_t position, CXStream& stream) {
    if (position < 0 || position >= selected_.GetCount() || selected_.At(position).type != type)
        return false;
    GetUserData(type, selected_.At(position).index, stream);
    return true;
}

int32_t CXDataContainer::CountOfType(int32_t type) {
    // Type 0 stands for all types: with selected types 1, 4, 1, the result is 3 for type 0 and 2
    // for type 1.
    if (type == 0)
        return selected_.GetCount();
    int32_t n = 0;
    for (int32_t k = 0; k < selected_.GetCount(); ++k)
        n += selected_.At(k).type == type;
    return n;
}

// Applies the stream cached for one element to another of the same type: cachedIndex 12 with
// targetIndex 40 writes the data stored for element 12 to element 40. It returns false if nothing
// is cached under the key.
bool CXDataContainer::GetRecordStream(int32_t type, int32_t cachedIndex, int32_t targetIndex) {
    for (int32_t k = 0; k < cache_.GetCount(); ++k) {
        ElemStreamRecord* r = cache_.At(k);
        if (r->SameKey(type, cachedIndex)) {
            // Applying a stream moves its read position, so a copy is used and the cached record
            // stays as it was.
            CXStream copy(r->stream);
            return ApplyStreamToElement(type, targetIndex, nullptr, copy);
        }
    }
    return false;
}

// Keeps at most one record per type and index: a known key gets its stream replaced, and a new key
// gets a record that the cache owns.
void CXDataContainer::PutRecord(int32_t type, int32_t index, const CXStream& stream) {
    for (int32_t k = 0; k < cache_.GetCount(); ++k) {
        ElemStreamRecord* r = cache_.At(k);
        if (r->SameKey(type, index)) {
            r->stream.Assign(stream);
            return;
        }
    }
    auto* r = new ElemStreamRecord;
    r->type = type;
    r->index = index;
    r->stream.Assign(stream);
    cache_.Push(r);
}

bool ApplyElementUserData(int32_t type, const HostGuid& guid) {
    CXUserData data(guid);
    int16_t version = 0;
    int32_t sign = 0;
    HostHandle handle = nullptr;
    if (data.GetRaw(&version, &sign, &handle) != kUserDataOk || !handle) {
        // The handle is released on this path too, since the read can fail after a handle was set.
        MemHandle::Kill(&handle);
        return false;
    }
    bool applied = false;
    if (version == kStreamUserDataVersion) {
        try {
            CXStream stream;
            // The platform sign stored with the data is set before the bytes are added and read.
            stream.SetPlatformSign(sign);
            stream.WriteBytes(*handle, MemHandle::GetSize(handle));
            // The GUID selects the element here, so the index 0 is not used.
            applied = ApplyStreamToElement(type, 0, &guid, stream);
        } catch (const ExceptionCXStream& e) {
            gMessageLog.Append(e.GetText()).EndLine();
        }
    }
    MemHandle::Kill(&handle);
    return applied;
}
