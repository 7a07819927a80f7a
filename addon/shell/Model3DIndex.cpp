// The 3D model index and the reading of element bodies into vertex and index lists.
#include "shell/Model3DIndex.h"

#include "hostlayer/HostLayer.h"
#include "hostlayer/HostLayerRecords.h"

#include <algorithm>
#include <deque>
#include <vector>

using namespace hostkit;

namespace {

// Keeps the host's 3D model open together with a GUID-sorted list of its elements, and turns one
// element's bodies into flat vertex and index lists. BuildModelIndex must succeed first: it fills
// this shared state, and the lookups fail while no model is held. A lookup finds the position by
// binary search and then reads the element from the open model again. ReadModelBody goes on from
// there, walking from polygon to polygon across shared edges so that each connected group becomes
// one shell. FreeModelIndex closes the model and ends the validity of all positions.
struct ModelState {
    HostModel3D* model = nullptr;
    std::vector<ModelIndexEntry> entries;
    int32_t elementCount = -1;
};

ModelState g_state;

const ModelIndexEntry* Find(const HostGuid& guid) {
    // The position 0 is a filler, since the comparison looks at the GUID only.
    ModelIndexEntry key{guid, 0};
    auto it = std::lower_bound(g_state.entries.begin(), g_state.entries.end(), key,
                               [](const ModelIndexEntry& a, const ModelIndexEntry& b) {
                                   return CompareModelIndexEntries(&a, &b) < 0;
                               });
    // lower_bound gives the first entry not less than the key, which may be a different GUID, so
    // equality has to be tested separately.
    if (it == g_state.entries.end() || CompareModelIndexEntries(&*it, &key) != 0)
        return nullptr;
    return &*it;
}

} // namespace

int32_t CompareModelIndexEntries(const ModelIndexEntry* a, const ModelIndexEntry* b) {
    if (!a || !b)
        return 0;
    // Sorting and searching both use this order. If only one of them changed, the binary search
    // would miss entries that exist.
    int32_t c = HostCompareGuids(&a->guid, &b->guid);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool BuildModelIndex() {
    // An open model counts as a finished index, so a repeated call costs nothing but also does not
    // pick up changes in the model. Call FreeModelIndex first to get a fresh one.
    if (g_state.model)
        return true;
    HostModel3D* model = nullptr;
    if (hostrec::Model3DOpen(&model) != kOk || !model)
        return false;
    // Stored before the reserve below, so that FreeModelIndex can close the model if memory runs
    // out.
    g_state.model = model;
    g_state.elementCount = hostrec::Model3DElementCount(model);
    try {
        // A negative count would become a huge size_t, hence the clamp to 0.
        g_state.entries.reserve(size_t(std::max(g_state.elementCount, 0)));
    } catch (...) {
        FreeModelIndex();
        return false;
    }
    for (int32_t i = 1; i <= g_state.elementCount; ++i) {
        Host3DElement element{};
        // The host position is stored with the GUID because unreadable elements are left out: if
        // element 2 of 3 fails, the entries hold positions 1 and 3. Sorting would lose the order
        // anyway.
        if (hostrec::Model3DElement(model, i, &element) == kOk)
            g_state.entries.push_back(ModelIndexEntry{element.guid, i});
    }
    std::sort(g_state.entries.begin(), g_state.entries.end(), [](const ModelIndexEntry& a, const ModelIndexEntry& b) {
        return CompareModelIndexEntries(&a, &b) < 0;
    });
    return true;
}

void FreeModelIndex() {
    if (g_state.model)
        hostrec::Model3DClose(g_state.model);
    // Frees the entries and puts the model back to null, which is what lets BuildModelIndex run
    // again.
    g_state = ModelState{};
}

bool FetchModelElementByGuid(const HostGuid& guid, Host3DElement* element) {
    if (!g_state.model || g_state.entries.empty() || !element)
        return false;
    const ModelIndexEntry* entry = Find(guid);
    return entry && entry->position > 0 && hostrec::Model3DElement(g_state.model, entry->position, element) == kOk;
}

bool ReadModelBody(const HostGuid& guid, CXPagedArray<Vec3>& vertices, CXPagedArray<int32_t>& indices,
                   CXPagedArray<int32_t>& faceStarts, CXPagedArray<int32_t>& shellEnds, bool* closed) {
    Host3DElement element{};
    if (!FetchModelElementByGuid(guid, &element))
        return false;
    // The fetch above returns only the record, while the body calls need the position. The entry
    // cannot be null here, as the same search has just succeeded.
    const ModelIndexEntry* entry = Find(guid);
    if (closed)
        *closed = true;
    HostModel3D* model = g_state.model;
    for (int32_t b = 1; b <= element.bodyCount; ++b) {
        Host3DBody body{};
        if (hostrec::Model3DBody(model, entry->position, b, &body) != kOk)
            continue;
        // Vertex and polygon numbers start at 1, so both tables have one extra place and slot 0
        // stays unused. In vertexMap, -1 means not yet appended.
        std::vector<int32_t> vertexMap(size_t(std::max(body.vertexCount, 0)) + 1, -1);
        std::vector<bool> visited(size_t(std::max(body.polygonCount, 0)) + 1, false);
        auto vertexPosition = [&](int32_t v) -> int32_t {
            if (v < 1 || v > body.vertexCount)
                return -1;
            if (vertexMap[size_t(v)] < 0) {
                Host3DVertex p{};
                hostrec::Model3DVertex(model, entry->position, b, v, &p);
                // A vertex is appended at its first use, and the map keeps its place in the
                // caller's list, counting what was there before. If the list already holds 8
                // vertices, the first new one gets 8. The map is made anew for each body, so
                // bodies do not share vertices.
                vertexMap[size_t(v)] = vertices.GetCount();
                vertices.Push(Vec3(p.x, p.y, p.z));
            }
            return vertexMap[size_t(v)];
        };
        // Every polygon still unvisited here is unconnected to the earlier ones and starts a new
        // shell. For a cube, seed 1 reaches all six faces and the other seeds are skipped; two
        // separate cubes in one body give two shells.
        for (int32_t seed = 1; seed <= body.polygonCount; ++seed) {
            if (visited[size_t(seed)])
                continue;
            std::deque<int32_t> queue{seed};
            visited[size_t(seed)] = true;
            while (!queue.empty()) {
                int32_t p = queue.front();
                queue.pop_front();
                // Pushed before the polygon is read, so a face that cannot be read still has its
                // start and its end mark, and the two stay paired.
                faceStarts.Push(indices.GetCount());
                Host3DPolygon polygon{};
                if (hostrec::Model3DPolygon(model, entry->position, b, p, &polygon) == kOk && polygon.edgeRefs) {
                    // The references are copied out because the release below gives the polygon's
                    // handle back to the host.
                    std::vector<int32_t> refs(reinterpret_cast<const int32_t*>(*polygon.edgeRefs),
                                              reinterpret_cast<const int32_t*>(*polygon.edgeRefs) +
                                                  polygon.edgeRefCount);
                    hostrec::Model3DRelease(model, &polygon);
                    for (int32_t ref : refs) {
                        if (ref == 0) {
                            indices.Push(model3d::kHoleStart);
                            continue;
                        }
                        Host3DEdge edge{};
                        hostrec::Model3DEdge(model, entry->position, b, ref > 0 ? ref : -ref, &edge);
                        // The sign of a reference gives the direction in which the edge is walked,
                        // and only its starting vertex is written. For an edge from vertex 3 to
                        // vertex 5, a positive reference gives 3 and a negative one gives 5; the
                        // end point comes from the next reference.
                        indices.Push(vertexPosition(ref > 0 ? edge.vertex1 : edge.vertex2));
                        for (int32_t side : {edge.polygon1, edge.polygon2}) {
                            // A side outside 1 to polygonCount means that no polygon lies there,
                            // so the surface is open at this edge.
                            if (side < 1 || side > body.polygonCount) {
                                if (closed)
                                    *closed = false;
                            } else if (!visited[size_t(side)]) {
                                // Marked when queued, not when taken out; otherwise a polygon
                                // reached over several edges would be queued and written more than
                                // once.
                                visited[size_t(side)] = true;
                                queue.push_back(side);
                            }
                        }
                    }
                }
                indices.Push(model3d::kFaceEnd);
            }
            indices.Push(model3d::kShellEnd);
            // Taken after the end mark, so the value is one past the shell. A lone four-sided face
            // read into empty lists gives the indices 0, 1, 2, 3, -2, -3, with face start 0 and
            // shell end 6.
            shellEnds.Push(indices.GetCount());
        }
    }
    return true;
}
