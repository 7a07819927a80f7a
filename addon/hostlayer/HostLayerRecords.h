// Guarded wrappers of the host's file and 3D model services used by the element records, the options and the
// stores, beside the wrappers of HostLayer.h. Each answers the neutral result when the host throws: -1 for
// result codes, 0 for counts, false for flags, null for pointers, nothing for releases.
#pragma once

#include "hostkit/Attributes.h"
#include "hostkit/Elements.h"
#include "hostkit/Environment.h"
#include "hostkit/HostApi.h"
#include "hostkit/Library.h"
#include "hostkit/Model3D.h"

#include <cstdint>
#include <filesystem>

namespace hostrec {

using hostkit::HostCode;
using hostkit::HostGuid;
using hostkit::HostHandle;
using hostkit::HostResult;

// The neutral result of wrappers that answer a host result code.
inline constexpr HostResult kNeutral = -1;

// Element creation without the catch-all: element creation logs a throwing host itself.
HostResult CreateElementUnguarded(hostkit::HostElemRecord* elem, const hostkit::HostElemMemo* memo);

// File locations and files.
// Releases a location and nulls the place that held it.
void DisposeLocation(hostkit::HostFileLocation** location);
HostResult CopyLocation(const hostkit::HostFileLocation* source, hostkit::HostFileLocation** copy);
// The path of a location, empty on failure.
std::filesystem::path LocationPath(const hostkit::HostFileLocation* location);
HostResult FolderStatus(const hostkit::HostFileLocation* location, int32_t needWriting);
HostResult CreateFolder(const hostkit::HostFileLocation* location);
bool LocationExists(const hostkit::HostFileLocation* location);
HostResult OpenFile(const hostkit::HostFileLocation* location, int32_t mode, hostkit::HostFile** file);
HostResult ReadFile(hostkit::HostFile* file, void* buffer, int32_t* count);
HostResult WriteFile(hostkit::HostFile* file, const void* buffer, int32_t count);
HostResult CloseFile(hostkit::HostFile* file);
// Closes a file without keeping what was written (a kFileReplace file leaves its location as it was).
HostResult DiscardFile(hostkit::HostFile* file);
HostResult GetFileLength(const hostkit::HostFileLocation* location, int64_t* length);

// The host modeler's 3D model (Model3D.h).
HostResult Model3DOpen(hostkit::HostModel3D** model);
void Model3DClose(hostkit::HostModel3D* model);
int32_t Model3DElementCount(hostkit::HostModel3D* model);
HostResult Model3DElement(hostkit::HostModel3D* model, int32_t position, hostkit::Host3DElement* elem);
HostResult Model3DBody(hostkit::HostModel3D* model, int32_t position, int32_t body, hostkit::Host3DBody* record);
HostResult Model3DPolygon(hostkit::HostModel3D* model, int32_t position, int32_t body, int32_t polygon,
                          hostkit::Host3DPolygon* record);
HostResult Model3DEdge(hostkit::HostModel3D* model, int32_t position, int32_t body, int32_t edge,
                       hostkit::Host3DEdge* record);
HostResult Model3DVertex(hostkit::HostModel3D* model, int32_t position, int32_t body, int32_t vertex,
                         hostkit::Host3DVertex* record);
void Model3DRelease(hostkit::HostModel3D* model, void* record);

// The 3D component request of the 3D window's model (Host3DComponent, Model3D.h): a kind and an index in one
// 968-byte record. Every getter maps the host's answer the same way: 0x8106012F and 0x81060132 count as
// success, are answered as they are and fill the outputs; 0x81060130 is answered as 0 and fills them; any
// other error, 0x8106012E among them, is answered unchanged and leaves every output 0 (a body's
// transformation the identity: 1.0 at its three diagonal places) - also -1 when the host throws. Outputs may
// be null. Polygons, edge indices, edges and vertices are numbered within the body read last.
// A body: its vertex, edge and polygon counts, its flags and its 3x4 transformation (twelve reals).
HostResult Get3DBody(int32_t index, int32_t* vertexCount, int32_t* edgeCount, int32_t* polygonCount,
                     int32_t* flags, double transform[12]);
// A body as six reals: the minimum x, y, z and the maximum x, y, z of its vertices.
HostResult Get3DBodyReals(int32_t index, double reals[6]);
// A polygon: its first and last edge index and its material.
HostResult Get3DPolygon(int32_t index, int32_t* firstEdge, int32_t* lastEdge, int32_t* material);
// An edge index: the signed edge number it holds (0 before a hole).
HostResult Get3DEdgeIndex(int32_t index, int32_t* edge);
// An edge: its two vertices and the polygons on its two sides.
HostResult Get3DEdge(int32_t index, int32_t* vertex1, int32_t* vertex2, int32_t* polygon1, int32_t* polygon2);
HostResult Get3DVertex(int32_t index, double* x, double* y, double* z);
// The count of components of a kind (the request of kind 7): bodies of the model, or items of the body.
HostResult Get3DCount(int32_t kind, int32_t* count);
// The component identifiers of an element: its first and last body. Both 0 on failure.
HostResult Get3DComponentIds(const HostGuid* elem, int32_t* firstBody, int32_t* lastBody);

} // namespace hostrec
