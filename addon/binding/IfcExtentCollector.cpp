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
    int64_t total = 0;
    if (progress || list) {
        for (int32_t i = 0; i < count; ++i)
            total += EdmGetMemberCount(EdmGetEntityExtent(definitions[i]));
    }
    // The set takes its room once: grown member by member, it would move and rehash all it holds at each doubling.
    if (list)
        list->ReserveExtentSet(total);
    if (progress)
        progress(0, total, progressUser);
    int64_t done = 0;
    for (int32_t i = 0; i < count; ++i) {
        SdaiAggr extent = EdmGetEntityExtent(definitions[i]);
        if (extent == 0)
            continue;
        IfcAggregate* wrapper = IfcAggregate::Bind(kIfcElementInstance, extent);
        IfcAggregateIterator* iterator = IfcAggregateIterator::New(*wrapper);
        while (iterator && iterator->IsValid()) {
            IfcAnyHandle member(new IfcAnyHandle_Imp(definitions[i], 0));
            if (iterator->GetCurrentHandle(member) && list)
                list->AddHandleToExtentSet(member);
            iterator->Next();
            if (progress && (++done % kCollectProgressEvery) == 0)
                progress(std::min(done, total), total, progressUser);
        }
        IfcAggregateIterator::Delete(iterator);
        IfcAggregate::Release(wrapper);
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
