// The loop behind the factory's extent collectors: every instance of a list of entities, from the current
// model, into the caller's list.
#pragma once

#include "edmkit/Types.h"

#include <cstdint>

class IfcAggregate;

// The most entities one collector may name; the longest list has 245.
inline constexpr int32_t kIfcMaxCollectedEntities = 1024;

// Empties `list` (its scratch aggregate is deleted), looks up every entity first, then adds the instances of
// each entity's extent in list order. A missing extent or a failed add is skipped. A collection tells the
// progress set below, if any.
void IfcCollectExtents(IfcAggregate* list, SdaiEntity (*const* lookups)(), int32_t count);

// Who a collection tells how far it has come: the instances gone through of all its extents hold, at its
// start, every few thousand and at its end, with `user`. It must not collect. Null switches it off.
using IfcCollectProgressFn = void (*)(int64_t done, int64_t total, void* user);
void IfcSetCollectProgress(IfcCollectProgressFn progress, void* user);
