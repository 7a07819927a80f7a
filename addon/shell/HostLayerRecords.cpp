// Guarded wrappers of the host file and 3D model services behind the element records, options and stores.
#include "shell/HostLayerRecords.h"

#include "shell/Guarded.h"
#include "shell/HostFunctions.h"
#include "shell/HostLayer.h"

#include <cstring>

using namespace hostkit;

namespace hostrec {
namespace {

using shellguard::Guarded;
using shellguard::GuardedVoid;

// A host service that answers a result code: kErrMissingService for an empty slot, -1 when it throws.
template <typename Fn, typename... Args>
HostResult Result(HostSlot slot, Args... args) {
    // The fallback goes to CallHost and kNeutral to Guarded, so a caller can tell an empty slot
    // from a throwing host, and both from kOk. Args are deduced from the caller's expressions and
    // not from Fn, which is why a size is cast to int32_t before it is passed in.
    return Guarded<HostResult>(kNeutral, [&] { return CallHost<Fn>(slot, kErrMissingService, args...); });
}

} // namespace

HostResult CreateElementUnguarded(HostElemRecord* elem, const HostElemMemo* memo) {
    // With no Guarded around the call, a host exception passes straight through to the caller,
    // which needs its own catch. An empty slot still answers kErrMissingService.
    return CallHost<CreateElementFn>(kSlotCreateElement, kErrMissingService, elem, memo);
}

void DisposeLocation(HostFileLocation** location) {
    // Accepts both a null place and a place already emptied. Since the place is nulled after the
    // release, a second call on it does nothing.
    if (!location || !*location)
        return;
    HostDisposeLocation(*location);
    *location = nullptr;
}

HostResult CopyLocation(const HostFileLocation* source, HostFileLocation** copy) {
    return Result<CopyLocationFn>(kSlotCopyLocation, source, copy);
}

std::filesystem::path LocationPath(const HostFileLocation* location) {
    if (!location)
        return {};
    char buffer[4096];
    // Any code but kOk gives the empty path, so a missing service, a throwing host and a refused
    // location look alike to the caller. The buffer is read only after kOk, as it is not
    // initialised.
    if (Result<LocationToPathFn>(kSlotLocationToPath, location, buffer, int32_t(sizeof buffer)) != kOk)
        return {};
    // The char constructor reads the bytes in the platform's native narrow encoding.
    return std::filesystem::path(buffer);
}

HostResult FolderStatus(const HostFileLocation* location, int32_t needWriting) {
    return Result<FolderStatusFn>(kSlotFolderStatus, location, needWriting);
}

HostResult CreateFolder(const HostFileLocation* location) {
    return Result<CreateFolderFn>(kSlotCreateFolder, location);
}

bool LocationExists(const HostFileLocation* location) {
    return Guarded<bool>(false, [&] {
        // The fallback 0 turns an empty slot into false, the same answer as a throw. False
        // therefore means "not found or could not ask", not proof that the location is absent.
        return CallHost<LocationExistsFn>(kSlotLocationExists, 0, location) != 0;
    });
}

HostResult OpenFile(const HostFileLocation* location, int32_t mode, HostFile** file) {
    return Result<OpenFileFn>(kSlotOpenFile, location, mode, file);
}

HostResult ReadFile(HostFile* file, void* buffer, int32_t* count) {
    return Result<ReadFileFn>(kSlotReadFile, file, buffer, count);
}

HostResult WriteFile(HostFile* file, const void* buffer, int32_t count) {
    return Result<WriteFileFn>(kSlotWriteFile, file, buffer, count);
}

HostResult CloseFile(HostFile* file) { return Result<CloseFileFn>(kSlotCloseFile, file); }

HostResult GetFileLength(const HostFileLocation* location, int64_t* length) {
    return Result<GetFileLengthFn>(kSlotGetFileLength, location, length);
}

HostResult Model3DOpen(HostModel3D** model) { return Result<Model3DOpenFn>(kSlotModel3DOpen, model); }

void Model3DClose(HostModel3D* model) {
    // A null model is skipped before the host is asked, so cleanup code may call this without
    // checking whether the open succeeded.
    if (model)
        GuardedVoid([&] { CallHostVoid<Model3DCloseFn>(kSlotModel3DClose, model); });
}

int32_t Model3DElementCount(HostModel3D* model) {
    // Both the empty slot and the throw give 0, so a loop from 1 to the count, as in
    // BuildModelIndex, simply does not run.
    return Guarded<int32_t>(0, [&] { return CallHost<Model3DElementCountFn>(kSlotModel3DElementCount, 0, model); });
}

HostResult Model3DElement(HostModel3D* model, int32_t position, Host3DElement* elem) {
    // Positions count from 1 in the callers, as do the body, polygon, edge and vertex numbers of
    // the readers below.
    return Result<Model3DElementFn>(kSlotModel3DElement, model, position, elem);
}

HostResult Model3DBody(HostModel3D* model, int32_t position, int32_t body, Host3DBody* record) {
    return Result<Model3DBodyFn>(kSlotModel3DBody, model, position, body, record);
}

HostResult Model3DPolygon(HostModel3D* model, int32_t position, int32_t body, int32_t polygon,
                          Host3DPolygon* record) {
    return Result<Model3DPolygonFn>(kSlotModel3DPolygon, model, position, body, polygon, record);
}

HostResult Model3DEdge(HostModel3D* model, int32_t position, int32_t body, int32_t edge, Host3DEdge* record) {
    return Result<Model3DEdgeFn>(kSlotModel3DEdge, model, position, body, edge, record);
}

HostResult Model3DVertex(HostModel3D* model, int32_t position, int32_t body, int32_t vertex, Host3DVertex* record) {
    return Result<Model3DVertexFn>(kSlotModel3DVertex, model, position, body, vertex, record);
}

void Model3DRelease(HostModel3D* model, void* record) {
    if (record)
        GuardedVoid([&] {
            // The record kind is fixed to polygon while the parameter is a void pointer, so the
            // compiler will not stop another record type from being passed. Pass only a
            // Host3DPolygon, and copy what its handles hold beforehand.
            CallHostVoid<Model3DReleaseFn>(kSlotModel3DRelease, model, k3DRecordPolygon, record);
        });
}

} // namespace hostrec
