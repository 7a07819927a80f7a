// The add-on's program-wide globals: built when the host loads the library, destroyed when it unloads it.
//
// Globals.cpp defines them in one translation unit so that their order is fixed: construction in the order
// below, destruction in the reverse. Objects of higher subsystems (the enumeration registry, the project
// store, the GUID registry) are not known down here; each has a CXUnloadSlot in its place of the order,
// which its owner fills with the object and the function that destroys it (the GUID registry does; the
// enumeration registry and the project store still keep storage of their own, a function-local static and a
// static of the shell, so their slots stay empty and their destruction follows the link order). Objects made on
// first use (the attribute-set factory of the model tree, the library-part message string, the property-set
// factory) are function-local statics of their owners: made after load, they are destroyed before everything
// here.
#pragma once

#include <cstdint>

class CXEnumRegistry;
class CXIfcProjectStore;
class CXMessageLog;
class IfcGuidRegistry;

// Holds an object of a higher subsystem and destroys it at unload, in the slot's place of the order.
// Constant-initialised, so an owner may fill it from its own start-up code whatever the order of the
// translation units.
template <class T>
class CXUnloadSlot {
public:
    using Destroy = void (*)(T*);

    constexpr CXUnloadSlot() = default;
    ~CXUnloadSlot() { Release(); }
    CXUnloadSlot(const CXUnloadSlot&) = delete;
    CXUnloadSlot& operator=(const CXUnloadSlot&) = delete;

    T* Get() const { return object_; }
    // Takes object over; an object held before is destroyed first.
    void Set(T* object, Destroy destroy) {
        if (object == object_)
            return;
        Release();
        object_ = object;
        destroy_ = destroy;
    }
    // Destroys the object now, when there is one; the slot is empty afterwards.
    void Release() {
        T* object = object_;
        Destroy destroy = destroy_;
        object_ = nullptr;
        destroy_ = nullptr;
        if (object && destroy)
            destroy(object);
    }

private:
    T* object_ = nullptr;
    Destroy destroy_ = nullptr;
};

// In the order of construction:

// 1. Degrees per radian, 180 / pi.
inline constexpr double kDegreesPerRadian = 57.29577951308232;
extern const double gDegreesPerRadian;

// 2. The enumeration registry of the property-set definitions; destroyed last.
extern CXUnloadSlot<CXEnumRegistry> gEnumRegistry;

// 3. The project store object: null until the store is created; deleted at unload when set.
extern CXUnloadSlot<CXIfcProjectStore> gProjectStore;

// 4. The host element types looked for when an export starts from the 3D window (host type ids: 1 wall,
// 2 column, 4 window, 5 door, 6 object, 7 lamp, 8 slab, 9 roof, 10 mesh, 17 zone, and beam 3 last).
inline constexpr int32_t kHostElementTypeCount = 11;
extern const int32_t gHostElementTypes[kHostElementTypeCount];
extern const int32_t gHostElementTypeCount;

// 5. The report log, gMessageLog (CXMessageLog.h); its destruction sends a pending line.

// 6. The GlobalId registry's sixty tables.
extern CXUnloadSlot<IfcGuidRegistry> gGuidRegistry;

// 7. The envelope library's global object is built by that library itself; the add-on has no unload action
// for it.
