// The base of every entity handle: a value that owns an implementation holding the entity definition and the
// instance it stands for. The typed handles (E_Hnd) and their implementations (E_Hnd_Imp) are generated.
#pragma once

#include "edmkit/Types.h"

#include <cstdint>

class IfcAnyValue_Imp;

class IfcAnyHandle_Imp {
public:
    IfcAnyHandle_Imp() = default;
    IfcAnyHandle_Imp(SdaiEntity entity, SdaiInstance instance) : entity_(entity), instance_(instance) {}
    IfcAnyHandle_Imp(const IfcAnyHandle_Imp&) = default;
    IfcAnyHandle_Imp& operator=(const IfcAnyHandle_Imp&) = default;
    virtual ~IfcAnyHandle_Imp() = default;

    // Takes the instance of a tagged value of code 8 and that instance's entity; other values leave it.
    virtual void AssignFromValue(const IfcAnyValue_Imp& value);
    // A copy of the same class, owned by the caller.
    virtual IfcAnyHandle_Imp* Clone() const { return new IfcAnyHandle_Imp(*this); }

    SdaiEntity GetEntityDefinition() const { return entity_; }
    SdaiInstance GetInstanceId() const { return instance_; }
    void SetEntityDefinition(SdaiEntity entity) { entity_ = entity; }
    void SetInstanceId(SdaiInstance instance) { instance_ = instance; }

protected:
    SdaiEntity entity_ = 0;
    SdaiInstance instance_ = 0;
};

class IfcAnyHandle {
public:
    IfcAnyHandle() = default; // empty: no implementation
    explicit IfcAnyHandle(IfcAnyHandle_Imp* imp) : imp_(imp) {}
    // A new implementation with the same entity and instance ids; an empty source gives an empty copy.
    IfcAnyHandle(const IfcAnyHandle& other);
    // Copies entity and instance ids into this handle's implementation; nothing when either has none.
    IfcAnyHandle& operator=(const IfcAnyHandle& other);
    virtual ~IfcAnyHandle();

    virtual SdaiInstance GetInstanceId() const; // 0 without implementation
    virtual SdaiEntity GetEntityDefinition() const;
    virtual bool IsValid() const; // an implementation with an instance
    virtual SdaiInteger GetStepId() const;
    virtual void SetInstanceId(SdaiInstance instance);
    virtual void Detach(); // empties the handle

    // Same handle, or both with implementations with equal entity and instance ids.
    bool operator==(const IfcAnyHandle& other) const;
    bool operator!=(const IfcAnyHandle& other) const { return !(*this == other); }
    IfcAnyHandle& AssignAndReturn(const IfcAnyHandle& other) { return *this = other; }
    IfcAnyHandle& AssignFromHandle(const IfcAnyHandle& other) { return *this = other; }
    IfcAnyHandle& AssignReturnThis(const IfcAnyHandle& other) { return *this = other; }

    // The instance is of the entity or a subtype of it; false without implementation or instance.
    bool IsKindOf(SdaiEntity entity) const;
    bool IsIfcObject() const;
    bool IsIfcBuildingStorey() const;
    // An IfcObject whose owner history says ChangeAction DELETED.
    bool IsDeletedObject() const;

    IfcAnyHandle_Imp* Imp() const { return imp_; }
    // Replaces the implementation (the old one is deleted); the handle takes ownership.
    void Adopt(IfcAnyHandle_Imp* imp);

protected:
    IfcAnyHandle_Imp* imp_ = nullptr;
};

// Frees an array of handles kept in a slot (the pages of a paged array of handles): every handle's destructor
// runs, and the slot is left null.
template <class Handle>
void IfcDeleteHandleArray(Handle*& slot) {
    delete[] slot;
    slot = nullptr;
}
