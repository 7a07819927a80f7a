// The loop behind the factory's extent collectors: every instance of a list of entities, from the current
// model, into the caller's list.
#pragma once

#include "edmkit/Types.h"

#include <cstdint>

class IfcAggregate;

// The most entities one collector may name; the longest list has 245.
inline constexpr int32_t kIfcMaxCollectedEntities = 1024;

// Empties `list` (its scratch aggregate is deleted), looks up every entity first, then adds the instances of
// each entity's extent in list order. A missing extent or a failed add is skipped.
void IfcCollectExtents(IfcAggregate* list, SdaiEntity (*const* lookups)(), int32_t count);
