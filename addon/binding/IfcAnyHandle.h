// The base of every entity handle: a value that owns an implementation holding the entity definition and the
// instance it stands for. The typed handles (E_Hnd) and their implementations (E_Hnd_Imp) are generated and
// derive from these; so are the type tests and downcasts (Is<E>(handle), As<E>(handle)), free functions
// declared in the header of their entity.
#pragma once

#include "binding/IfcBlockPool.h"
#include "edmkit/Types.h"

#include <cstdint>

class CXString;
class IfcAnyHandle;
class IfcAnyValue_Imp;

// Shared by handles and implementations: the four questions every handle answers.
class IIfcAnyHandle {
public:
    virtual SdaiInstance GetInstanceId() const = 0;
    virtual bool ReservedQuery1() const = 0;
    virtual bool ReservedQuery2() const = 0;
    virtual bool IsValid() const = 0;

protected:
    ~IIfcAnyHandle() = default;
};

// Names one instance by two ids: the entity definition it was made for (0: none) and the instance (0: none).
// A plain object stands behind untyped handles; the generated E_Hnd_Imp classes add E's accessors.
class IfcAnyHandle_Imp : public IIfcAnyHandle {
public:
    IFC_POOLED_OBJECT

    IfcAnyHandle_Imp() = default;
    IfcAnyHandle_Imp(SdaiEntity entity, SdaiInstance instance) : entity_(entity), instance_(instance) {}
    IfcAnyHandle_Imp(const IfcAnyHandle_Imp&) = default;
    IfcAnyHandle_Imp& operator=(const IfcAnyHandle_Imp&) = default;
    virtual ~IfcAnyHandle_Imp() = default;

    // A new plain implementation on an existing instance, or null when the toolkit knows no entity for it.
    static IfcAnyHandle_Imp* FromInstance(SdaiInstance instance);

    SdaiInstance GetInstanceId() const override { return instance_; }
    bool ReservedQuery1() const override { return false; }
    bool ReservedQuery2() const override { return false; }
    bool IsValid() const override { return instance_ != 0; }
    // Forgets the instance; the model is untouched.
    virtual void Detach() { instance_ = 0; }
    // Removes the instance from the model (deeply when others still refer to it) and forgets it.
    virtual void DeleteInstance();
    // Takes the instance of a tagged value of code 8 and that instance's entity; other values leave it.
    virtual void AssignFromValue(const IfcAnyValue_Imp& value);
    // The definition of the class's own entity; for a plain implementation the stored id.
    virtual SdaiEntity GetEntityDefinition() const { return entity_; }
    // A copy of the same class, owned by the caller.
    virtual IfcAnyHandle_Imp* Clone() const { return new IfcAnyHandle_Imp(*this); }

    // Same object, or equal stored entity ids and equal instance ids.
    bool operator==(const IfcAnyHandle_Imp& other) const;
    // The instance's number in the file it came from, else the instance id; 0 without instance.
    int32_t GetStepId() const;
    // The entity name of the instance from the dictionary model; true when not empty.
    bool GetEntityName(CXString& name) const;

    SdaiEntity GetEntityId() const { return entity_; }
    void SetEntityId(SdaiEntity entity) { entity_ = entity; }
    void SetInstanceId(SdaiInstance instance) { instance_ = instance; }

protected:
    SdaiEntity entity_ = 0;
    SdaiInstance instance_ = 0;
};

class IfcAnyHandle : public IIfcAnyHandle {
public:
    IfcAnyHandle() = default; // no implementation
    // Adopts the implementation (null allowed: a handle without implementation).
    explicit IfcAnyHandle(IfcAnyHandle_Imp* imp) : imp_(imp) {}
    // On an existing instance; without implementation when the toolkit knows no entity for it.
    explicit IfcAnyHandle(SdaiInstance instance) : imp_(IfcAnyHandle_Imp::FromInstance(instance)) {}
    // A new implementation of the source's class with the same ids; none when the source has none.
    IfcAnyHandle(const IfcAnyHandle& other);
    // Copies the other's stored entity id and instance id into this handle's implementation; nothing when
    // either has none. This handle keeps its implementation object and so its class.
    IfcAnyHandle& operator=(const IfcAnyHandle& other);
    virtual ~IfcAnyHandle();

    SdaiInstance GetInstanceId() const override; // 0 without implementation
    bool ReservedQuery1() const override;
    bool ReservedQuery2() const override;
    bool IsValid() const override; // an implementation with an instance
    virtual void Detach();         // forgets the instance
    virtual void DeleteInstance(); // removes the instance from the model and forgets it
    virtual void SetInstanceId(SdaiInstance instance);

    // The implementation's entity definition: the handle class's entity for a typed handle.
    SdaiEntity GetEntityDefinition() const;
    int32_t GetStepId() const;
    // The instance's entity name; false (and `name` as it was) without implementation.
    bool GetEntityName(CXString& name) const;

    // This very handle, or both implementations equal (stored entity ids and instance ids).
    bool operator==(const IfcAnyHandle& other) const;
    bool operator!=(const IfcAnyHandle& other) const { return !(*this == other); }
    // IFC logical: 1 when either handle is not valid, else 2 for the same instance and 0 for another.
    int32_t IsSameInstance(const IfcAnyHandle& other) const;
    IfcAnyHandle& AssignAndReturn(const IfcAnyHandle& other) { return *this = other; }
    IfcAnyHandle& AssignFromHandle(const IfcAnyHandle& other) { return *this = other; }
    IfcAnyHandle& AssignReturnThis(const IfcAnyHandle& other) { return *this = other; }

    // The instance is of the entity or a subtype of it; false without implementation or instance.
    bool IsKindOf(SdaiEntity entity) const;
    // An IfcObject whose owner history says ChangeAction DELETED.
    bool IsDeletedObject() const;

    IfcAnyHandle_Imp* Imp() const { return imp_; }
    // Binds the handle to the ids of `imp` and takes ownership of it. A handle that already has an
    // implementation keeps it (and so its class) and takes over the ids only; `imp` is then deleted.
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
