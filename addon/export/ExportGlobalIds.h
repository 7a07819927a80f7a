// One GlobalId per object in every file the export writes. The tree and the side file give an object the
// GlobalId it came with, and a file may give one property set to several objects, which the import keeps as one
// copy per object under the set's GlobalId; a host element copied with its add-on data carries the GlobalId of
// the element it was copied from. Before the model is written, each GlobalId that names more than one object is
// resolved: copies of a property set with the same content become the one set again, related to all their
// objects by one relationship; every other object after the first keeps its content under a new GlobalId.
#pragma once

#include <cstdint>

class IfcFactory;

namespace exportrun {

// What the pass did.
struct GlobalIdRepairs {
    int32_t mergedSets = 0; // copies of a shared property set merged into the first
    int32_t renewed = 0;    // objects given a new GlobalId
};

// Resolves every GlobalId of the model that more than one IfcRoot instance carries; the instance with the lowest
// STEP number keeps it. Writes one warning line when objects were given new GlobalIds.
GlobalIdRepairs MakeGlobalIdsUnique(IfcFactory& factory);

} // namespace exportrun
