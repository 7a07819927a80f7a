// The process-wide id space.
#include "core/IdSpace.h"

namespace edmkit {

IdSpace& IdSpace::Instance() {
    static IdSpace* space = new IdSpace; // lives until exit: objects may release ids during static teardown
    return *space;
}

SdaiId IdSpace::Allocate(ObjectKind kind, void* object) {
    SdaiId id = SdaiId(entries_.size());
    entries_.push_back(Pack(kind, object));
    return id;
}

SdaiId IdSpace::AllocateRange(uint32_t n) {
    SdaiId first = SdaiId(entries_.size());
    entries_.resize(entries_.size() + n);
    return first;
}

void IdSpace::Bind(SdaiId id, ObjectKind kind, void* object) {
    if (id < entries_.size())
        entries_[id] = Pack(kind, object);
}

void IdSpace::Release(SdaiId id) {
    if (id < entries_.size())
        entries_[id] = 0;
}

} // namespace edmkit
