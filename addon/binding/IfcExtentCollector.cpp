// The collector loop of the factory, and the factory's entity-name query.
#include "binding/IfcExtentCollector.h"

#include "binding/IfcAggregate.h"
#include "binding/IfcAnyHandle.h"
#include "edm/EdmWrappers.h"
#include "binding/IfcFactorySession.h"

#include <algorithm>

namespace {

// A collection tells its progress after this many instances (a power of two).
constexpr int64_t kCollectProgressEvery = 4096;

IfcCollectProgressFn gCollectProgress = nullptr;
void* gCollectProgressUser = nullptr;

} // namespace

void IfcSetCollectProgress(IfcCollectProgressFn progress, void* user) {
    gCollectProgress = progress;
    gCollectProgressUser = user;
}

void IfcCollectExtents(IfcAggregate* list, SdaiEntity (*const* lookups)(), int32_t count) {
    if (list)
        list->Clear();
    count = std::clamp(count, int32_t(0), kIfcMaxCollectedEntities);
    SdaiEntity definitions[kIfcMaxCollectedEntities];
    // All lookups first, so that the cells are filled before the first extent is read.
    for (int32_t i = 0; i < count; ++i)
        definitions[i] = lookups[i]();
    const IfcCollectProgressFn progress = gCollectProgress;
    void* const progressUser = gCollectProgressUser;
    // Each extent's size, counted once: for the set's room and the bar.
    SdaiAggr extents[kIfcMaxCollectedEntities];
    int64_t sizes[kIfcMaxCollectedEntities];
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        extents[i] = EdmGetEntityExtent(definitions[i]);
        sizes[i] = EdmGetMemberCount(extents[i]);
        total += sizes[i];
    }
    // The set takes its room once: grown member by member, it would move and rehash all it holds at each doubling.
    if (list)
        list->ReserveExtentSet(total);
    if (progress)
        progress(0, total, progressUser);
    int64_t done = 0;
    for (int32_t i = 0; i < count; ++i) {
        const SdaiAggr extent = extents[i];
        if (extent == 0)
            continue;
        // The extent's members go into the set in one copy (in the extent's order, each once), not one handle
        // and one addition at a time; progress is told at the same counts as a member at a time tells it.
        if (list)
            list->AddExtentMembers(extent);
        if (!progress)
            continue;
        const int64_t before = done;
        done += sizes[i];
        for (int64_t told = (before / kCollectProgressEvery + 1) * kCollectProgressEvery; told <= done;
             told += kCollectProgressEvery)
            progress(std::min(told, total), total, progressUser);
    }
    if (progress)
        progress(total, total, progressUser);
}

bool IfcFactory::GetEntityNameOfInstance(SdaiInstance instance, char* buffer, int32_t size) {
    if (!buffer || size <= 0)
        return false;
    // Found means a name was written; a failed lookup leaves the buffer, so it is compared with its old start.
    char before = buffer[0];
    buffer[0] = '\0';
    if (EdmGetEntityNameOfInstance(instance, buffer, size) != 0 || buffer[0] == '\0') {
        buffer[0] = before;
        return false;
    }
    return true;
}
