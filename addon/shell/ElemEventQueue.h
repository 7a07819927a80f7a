// The element change queue: created and modified elements reported by the host, applied at the start of the
// next menu command, when the model tree and the element IFC data may be touched.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/Guid.h"

#include <cstdint>
#include <memory>

struct ElemEvent {
    static constexpr int32_t kCreated = 1;
    static constexpr int32_t kModified = 3;
    static constexpr int32_t kNone = 4;

    int32_t elemType = 0;
    GUID guid{};
    int32_t kind = kNone;
};
static_assert(sizeof(ElemEvent) == 24);

void EnqueueCreated(int32_t elemType, const GUID& guid);
void EnqueueModified(int32_t elemType, const GUID& guid);
using CXElemEventQueue = CXPagedArray<ElemEvent>;

// Takes the queue out (null without one): its events are the taker's to apply (FlushElemEvents).
std::unique_ptr<CXElemEventQueue> TakeElemEvents();
// Deletes the queue without applying it.
void DeleteElemEvents();
// The number of queued events (0 without a queue); whether a queue exists.
int32_t QueuedElemEventCount();
bool HasElemEventQueue();
// Applies one modified event: notifies the viewers of the element's node and, for a wall, of its linked
// elements' nodes; kErrGeneral without a holder or tree, else the host's answer to reading the element.
int32_t ApplyModifiedEvent(int32_t elemType, const GUID& guid);
