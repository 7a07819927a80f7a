// Kind-of tests and typed views for the entities whose generated tests the binding does not offer: the test
// asks the data manager whether the instance is of the entity or a subtype, the view is a typed handle on the
// same instance (empty when the test fails).
#pragma once

#include "binding/IfcAnyHandle.h"
#include "edmkit/Types.h"

namespace geo {

inline bool IsKindOfEntity(const IfcAnyHandle& handle, SdaiEntity (*lookup)()) {
    return handle.IsValid() && handle.IsKindOf(lookup());
}

template <class Handle>
Handle AsKindOf(const IfcAnyHandle& handle, SdaiEntity (*lookup)()) {
    return IsKindOfEntity(handle, lookup) ? Handle(handle.GetInstanceId()) : Handle();
}

} // namespace geo
