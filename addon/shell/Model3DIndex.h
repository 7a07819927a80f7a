// The index of the host's 3D model: its elements sorted by GUID, and one element's bodies read into the flat
// lists of the boundary-representation code: a vertex list and an index list in which -1 starts an inner
// contour, -2 ends a face and -3 ends a connected shell.
#pragma once

#include "foundation/CXPagedArray.h"
#include "math/Vec3.h"
#include "hostkit/Model3D.h"

#include <cstdint>

namespace model3d {
inline constexpr int32_t kHoleStart = -1;
inline constexpr int32_t kFaceEnd = -2;
inline constexpr int32_t kShellEnd = -3;
} // namespace model3d

struct ModelIndexEntry {
    hostkit::HostGuid guid;
    int32_t position;        // in the 3D model, from 1
};
static_assert(sizeof(ModelIndexEntry) == 20);

// Builds the index once; true when a model is present.
bool BuildModelIndex();
void FreeModelIndex();
int32_t CompareModelIndexEntries(const ModelIndexEntry* a, const ModelIndexEntry* b);
bool FetchModelElementByGuid(const hostkit::HostGuid& guid, hostkit::Host3DElement* element);
// Appends the element's bodies: vertices (shared within a body), the index list, the index-list length at
// each face start and at each shell end. The closed flag is cleared by an edge with a missing side.
bool ReadModelBody(const hostkit::HostGuid& guid, CXPagedArray<Vec3>& vertices, CXPagedArray<int32_t>& indices,
                   CXPagedArray<int32_t>& faceStarts, CXPagedArray<int32_t>& shellEnds, bool* closed);

// Builds the index for a scope when asked; the index itself lives until FreeModelIndex.
class ModelIndexGuard {
public:
    explicit ModelIndexGuard(bool build) {
        if (build)
            BuildModelIndex();
    }
};
