// The process-wide id space: every data-manager object gets a 32-bit id that is never reused, and ids map
// back to their objects in constant time (ids are dense, so the map is a vector).
#pragma once

#include "edmkit/Types.h"

#include <cstdint>
#include <vector>

namespace edmkit {

enum class ObjectKind : uint8_t {
    None,
    Session,
    Repository,
    Model,
    Schema,
    Entity,
    Attribute,
    DefinedType,
    Instance,
    Aggregate,
    Iterator,
    Other
};

struct IdEntry {
    ObjectKind kind = ObjectKind::None;
    void* object = nullptr;
};

class IdSpace {
public:
    static IdSpace& Instance();

    // A new id for an object; ids count up from 1 and are never given twice.
    SdaiId Allocate(ObjectKind kind, void* object);
    // Reserves n consecutive ids and answers the first (bulk creation of instances).
    SdaiId AllocateRange(uint32_t n);
    void Bind(SdaiId id, ObjectKind kind, void* object);
    // Forgets the object of an id; the id stays used.
    void Release(SdaiId id);

    IdEntry Lookup(SdaiId id) const {
        return id < entries_.size() ? entries_[id] : IdEntry{};
    }
    template <typename T>
    T* Find(SdaiId id, ObjectKind kind) const {
        IdEntry e = Lookup(id);
        return e.kind == kind ? static_cast<T*>(e.object) : nullptr;
    }

private:
    std::vector<IdEntry> entries_ = std::vector<IdEntry>(1); // id 0 is no object
};

} // namespace edmkit
