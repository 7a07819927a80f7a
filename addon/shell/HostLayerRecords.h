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

} // namespace hostrec
