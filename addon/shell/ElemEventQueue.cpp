// The element change queue.
#include "shell/ElemEventQueue.h"

#include "foundation/CXPagedArray.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "shell/CXDataContainer.h"
#include "shell/ShellState.h"

#include <cstring>
#include <memory>
#include <new>

using namespace hostkit;

namespace {

// Element changes are collected in one lazily created queue, which this function owns and hands
// out by reference so that callers can fill, empty or replace it. The enqueue functions append
// type, GUID and kind; TakeElemEvents moves the whole queue to its caller. ApplyModifiedEvent
// works on a single event and reaches the model tree, not the queue.
std::unique_ptr<CXElemEventQueue>& Queue() {
    static std::unique_ptr<CXElemEventQueue> queue;
    return queue;
}

void Enqueue(int32_t elemType, const GUID& guid, int32_t kind) {
    auto& queue = Queue();
    if (!queue) {
        // If no memory is available the event is dropped without an error, as nothing is thrown or
        // returned.
        queue.reset(new (std::nothrow) CXElemEventQueue());
        if (!queue)
            return;
    }
    ElemEvent event;
    event.elemType = elemType;
    event.guid = guid;
    event.kind = kind;
    queue->Push(event);
}

void NotifyNodeOf(ShellModelTree& tree, const GUID& guid) {
    int32_t node = tree.FindIndexByGuid(guid);
    // Elements without a node in the tree are passed over.
    if (node >= 0)
        tree.NotifyViewersAt(node);
}

// The GUIDs of one memo slot of a wall: the elements linked to it.
void NotifyLinked(ShellModelTree& tree, HostHandle list) {
    if (!list || !*list)
        return;
    int32_t count = MemHandle::GetSize(list) / int32_t(sizeof(GUID));
    for (int32_t i = 0; i < count; ++i) {
        GUID guid;
        // The entry is copied out of the handle's raw bytes, and the handle is dereferenced again
        // each time because viewers are notified in between.
        std::memcpy(&guid, *list + size_t(i) * sizeof(GUID), sizeof guid);
        NotifyNodeOf(tree, guid);
    }
}

} // namespace

void EnqueueCreated(int32_t elemType, const GUID& guid) { Enqueue(elemType, guid, ElemEvent::kCreated); }
void EnqueueModified(int32_t elemType, const GUID& guid) { Enqueue(elemType, guid, ElemEvent::kModified); }

int32_t QueuedElemEventCount() { return Queue() ? Queue()->GetCount() : 0; }
bool HasElemEventQueue() { return Queue() != nullptr; }

void DeleteElemEvents() { Queue().reset(); }

// The move leaves the static pointer null, so an event arriving while the taker works through the
// old queue starts a new one.
std::unique_ptr<CXElemEventQueue> TakeElemEvents() { return std::move(Queue()); }

int32_t ApplyModifiedEvent(int32_t elemType, const GUID& guid) {
    ShellModelTree* tree = HolderTree();
    if (!tree)
        return kErrGeneral;
    HostElemRecord elem{};
    elem.header.typeId = elemType;
    elem.header.guid = guid;
    int32_t result = HostGetElement(&elem);
    int32_t node = tree->FindIndexByGuid(guid);
    // The memo is read only for a wall that reports linked elements, which spares other elements
    // the extra host call.
    if (result == kOk && elemType == kElemWall && (elem.wall.hasLinkedA || elem.wall.hasLinkedB)) {
        HostElemMemo memo{};
        if (HostGetElemMemo(&guid, &memo) == kOk) {
            NotifyLinked(*tree, memo[kMemoLinkedA]);
            NotifyLinked(*tree, memo[kMemoLinkedB]);
        }
        // Disposed after a failed read too; the memo starts zeroed, so slots that were not filled
        // are null.
        HostDisposeMemo(&memo);
    }
    // The element's own node is notified even if the host could not read the element; the caller
    // learns of that from the result.
    if (node >= 0)
        tree->NotifyViewersAt(node);
    return result;
}

