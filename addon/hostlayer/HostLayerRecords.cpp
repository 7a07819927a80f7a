// Guarded wrappers of the host file and 3D model services behind the element records, options and stores.
#include "hostlayer/HostLayerRecords.h"

#include "hostlayer/Guarded.h"
#include "hostlayer/HostFunctions.h"
#include "hostlayer/HostLayer.h"

#include <cstddef>
#include <cstring>

using namespace hostkit;

namespace hostrec {
namespace {

using shellguard::Guarded;
using shellguard::GuardedVoid;

using shellguard::GuardedResult;

} // namespace

// An exception thrown by the host leaves this function, so the caller has to catch it. Only an
// empty service slot is turned into a result here, kErrMissingService.
HostResult CreateElementUnguarded(HostElemRecord* elem, const HostElemMemo* memo) {
    return CallHost<CreateElementFn>(kSlotCreateElement, kErrMissingService, elem, memo);
}

// Both the place and the pointer in it may be null. Since the place is nulled after the release, a
// second call on it does nothing.
void DisposeLocation(HostFileLocation** location) {
    if (!location || !*location)
        return;
    HostDisposeLocation(*location);
    *location = nullptr;
}

// The copy is the caller's to release through DisposeLocation. Nothing here sets the output when
// the call fails, so start it as null if cleanup runs on every path.
HostResult CopyLocation(const HostFileLocation* source, HostFileLocation** copy) {
    return GuardedResult<CopyLocationFn>(kSlotCopyLocation, source, copy);
}

std::filesystem::path LocationPath(const HostFileLocation* location) {
    char buffer[4096];
    if (!HostLocationPath(location, buffer, int32_t(sizeof buffer)))
        return {};
    // The bytes are read in the platform's native narrow encoding; no conversion takes place here.
    return std::filesystem::path(buffer);
}

HostResult FolderStatus(const HostFileLocation* location, int32_t needWriting) {
    return GuardedResult<FolderStatusFn>(kSlotFolderStatus, location, needWriting);
}

HostResult CreateFolder(const HostFileLocation* location) {
    return GuardedResult<CreateFolderFn>(kSlotCreateFolder, location);
}

bool LocationExists(const HostFileLocation* location) {
    return Guarded<bool>(false, [&] {
        // An empty slot gives 0 and a throw gives false, so a false answer means either that the
        // location is absent or that the host could not be asked.
        return CallHost<LocationExistsFn>(kSlotLocationExists, 0, location) != 0;
    });
}

HostResult OpenFile(const HostFileLocation* location, int32_t mode, HostFile** file) {
    return GuardedResult<OpenFileFn>(kSlotOpenFile, location, mode, file);
}

HostResult ReadFile(HostFile* file, void* buffer, int32_t* count) {
    return GuardedResult<ReadFileFn>(kSlotReadFile, file, buffer, count);
}

HostResult WriteFile(HostFile* file, const void* buffer, int32_t count) {
    return GuardedResult<WriteFileFn>(kSlotWriteFile, file, buffer, count);
}

HostResult CloseFile(HostFile* file) { return GuardedResult<CloseFileFn>(kSlotCloseFile, file); }
HostResult DiscardFile(HostFile* file) { return GuardedResult<DiscardFileFn>(kSlotDiscardFile, file); }

HostResult GetFileLength(const HostFileLocation* location, int64_t* length) {
    return GuardedResult<GetFileLengthFn>(kSlotGetFileLength, location, length);
}

HostResult Model3DOpen(HostModel3D** model) { return GuardedResult<Model3DOpenFn>(kSlotModel3DOpen, model); }

// Null is accepted, so cleanup after a failed Model3DOpen can call this as long as the pointer
// started as null.
void Model3DClose(HostModel3D* model) {
    if (model)
        GuardedVoid([&] { CallHostVoid<Model3DCloseFn>(kSlotModel3DClose, model); });
}

int32_t Model3DElementCount(HostModel3D* model) {
    return Guarded<int32_t>(0, [&] { return CallHost<Model3DElementCountFn>(kSlotModel3DElementCount, 0, model); });
}

HostResult Model3DElement(HostModel3D* model, int32_t position, Host3DElement* elem) {
    return GuardedResult<Model3DElementFn>(kSlotModel3DElement, model, position, elem);
}

HostResult Model3DBody(HostModel3D* model, int32_t position, int32_t body, Host3DBody* record) {
    return GuardedResult<Model3DBodyFn>(kSlotModel3DBody, model, position, body, record);
}

HostResult Model3DPolygon(HostModel3D* model, int32_t position, int32_t body, int32_t polygon,
                          Host3DPolygon* record) {
    return GuardedResult<Model3DPolygonFn>(kSlotModel3DPolygon, model, position, body, polygon, record);
}

HostResult Model3DEdge(HostModel3D* model, int32_t position, int32_t body, int32_t edge, Host3DEdge* record) {
    return GuardedResult<Model3DEdgeFn>(kSlotModel3DEdge, model, position, body, edge, record);
}

HostResult Model3DVertex(HostModel3D* model, int32_t position, int32_t body, int32_t vertex, Host3DVertex* record) {
    return GuardedResult<Model3DVertexFn>(kSlotModel3DVertex, model, position, body, vertex, record);
}

// The host is told the record is a polygon record whatever the pointer refers to, so pass only
// records filled by Model3DPolygon. Only the record is checked for null, not the model.
void Model3DRelease(HostModel3D* model, void* record) {
    if (record)
        GuardedVoid([&] {
            CallHostVoid<Model3DReleaseFn>(kSlotModel3DRelease, model, k3DRecordPolygon, record);
        });
}

namespace {

// Asks for one component and maps the answer (see HostLayerRecords.h); true when the outputs are to be filled.
bool Request3DComponent(int32_t kind, int32_t index, Host3DComponent& c, HostResult& answer) {
    // The host reads the kind and the index and writes the part of the answer's kind: those are cleared, not the
    // whole component (968 bytes, asked for edge by edge and vertex by vertex when a body is read).
    size_t answerBytes = sizeof c - offsetof(Host3DComponent, body);
    // The parts share the storage that starts at body, so one offset plus the size of the chosen
    // part covers what must be cleared. An unlisted kind keeps the starting value, and the whole
    // record is cleared.
    switch (kind) {
    case k3DCompBody:
        answerBytes = sizeof c.body;
        break;
    case k3DCompPolygon:
        answerBytes = sizeof c.polygon;
        break;
    case k3DCompEdgeIndex:
        answerBytes = sizeof c.edgeIndex;
        break;
    case k3DCompEdge:
        answerBytes = sizeof c.edge;
        break;
    case k3DCompVertex:
        answerBytes = sizeof c.vertex;
        break;
    case k3DCompCount:
        answerBytes = sizeof c.count;
        break;
    default:
        break;
    }
    // This has to come before kind and index are set, because the cleared range includes them.
    // Bytes past the chosen part stay uninitialised, so a getter may read only the part of the
    // kind it asked for.
    std::memset(&c, 0, offsetof(Host3DComponent, body) + answerBytes);
    c.kind = kind;
    c.index = index;
    answer = GuardedResult<Get3DComponentFn>(kSlotGet3DComponent, &c);
    if (answer == kErr3DThird)
        answer = kOk;
    // Two nonzero answers also return true, so a caller of the getters can receive filled outputs
    // together with a result other than kOk.
    return answer == kOk || answer == kErr3DSecond || answer == kErr3DFourth;
}

// T is deduced from both arguments, so a record field whose type differs from the output's fails
// to compile instead of being converted silently.
template <typename T>
void Put(T* out, T value) {
    if (out)
        *out = value;
}

} // namespace

HostResult Get3DBody(int32_t index, int32_t* vertexCount, int32_t* edgeCount, int32_t* polygonCount,
                     int32_t* flags, double transform[12]) {
    Host3DComponent c;
    HostResult answer;
    if (!Request3DComponent(k3DCompBody, index, c, answer)) {
        // A failed request yields an empty body in place, never a degenerate transformation.
        std::memset(&c.body, 0, sizeof c.body);
        // The twelve reals are three rows of four, so the diagonal lies at row * 4 + row: 0, 5 and
        // 10. The other nine stay 0 from the clearing above.
        c.body.transform[0] = c.body.transform[5] = c.body.transform[10] = 1.0;
    }
    Put(vertexCount, c.body.vertexCount);
    Put(edgeCount, c.body.edgeCount);
    Put(polygonCount, c.body.polygonCount);
    Put(flags, c.body.flags);
    if (transform)
        std::memcpy(transform, c.body.transform, sizeof c.body.transform);
    return answer;
}

// Issues the same body request as Get3DBody and takes a different field, so it too changes which
// body later polygon, edge and vertex indices refer to. Failure gives six zeros, which look like a
// point at the origin; check the answer.
HostResult Get3DBodyReals(int32_t index, double reals[6]) {
    Host3DComponent c;
    HostResult answer;
    if (!Request3DComponent(k3DCompBody, index, c, answer))
        std::memset(&c.body, 0, sizeof c.body);
    if (reals)
        std::memcpy(reals, c.body.bounds, sizeof c.body.bounds);
    return answer;
}

// The two outputs bound a run of indices for Get3DEdgeIndex: first 5 and last 8 mean indices 5, 6,
// 7 and 8. On failure both are 0, and an inclusive loop would still run once, so test the answer
// first.
HostResult Get3DPolygon(int32_t index, int32_t* firstEdge, int32_t* lastEdge, int32_t* material) {
    Host3DComponent c;
    HostResult answer;
    if (!Request3DComponent(k3DCompPolygon, index, c, answer))
        c.polygon = Host3DCompPolygon{};
    Put(firstEdge, c.polygon.firstEdge);
    Put(lastEdge, c.polygon.lastEdge);
    Put(material, c.polygon.material);
    return answer;
}

// A 0 output stands for a hole marker as well as a failed request; only the answer tells them
// apart.
HostResult Get3DEdgeIndex(int32_t index, int32_t* edge) {
    Host3DComponent c;
    HostResult answer;
    if (!Request3DComponent(k3DCompEdgeIndex, index, c, answer))
        c.edgeIndex = Host3DCompEdgeIndex{};
    Put(edge, c.edgeIndex.edge);
    return answer;
}

// The index goes to the host unchanged, so the sign of a number from Get3DEdgeIndex is not removed
// here.
HostResult Get3DEdge(int32_t index, int32_t* vertex1, int32_t* vertex2, int32_t* polygon1, int32_t* polygon2) {
    Host3DComponent c;
    HostResult answer;
    if (!Request3DComponent(k3DCompEdge, index, c, answer))
        c.edge = Host3DCompEdge{};
    Put(vertex1, c.edge.vertex1);
    Put(vertex2, c.edge.vertex2);
    Put(polygon1, c.edge.polygon1);
    Put(polygon2, c.edge.polygon2);
    return answer;
}

HostResult Get3DVertex(int32_t index, double* x, double* y, double* z) {
    Host3DComponent c;
    HostResult answer;
    if (!Request3DComponent(k3DCompVertex, index, c, answer))
        c.vertex = Host3DCompVertex{};
    Put(x, c.vertex.x);
    Put(y, c.vertex.y);
    Put(z, c.vertex.z);
    return answer;
}

HostResult Get3DCount(int32_t kind, int32_t* count) {
    Host3DComponent c;
    HostResult answer;
    // The kind to be counted travels in the index field, while the request's own kind is
    // k3DCompCount.
    if (!Request3DComponent(k3DCompCount, kind, c, answer))
        c.count = Host3DCompCount{};
    Put(count, c.count.value);
    return answer;
}

HostResult Get3DComponentIds(const HostGuid* elem, int32_t* firstBody, int32_t* lastBody) {
    // Locals receive the host's values so that anything written before a failure never reaches the
    // caller. Unlike the component getters, only kOk keeps the values here.
    int32_t first = 0, last = 0;
    HostResult answer = elem ? GuardedResult<Get3DComponentIdsFn>(kSlotGet3DComponentIds, elem, &first, &last)
                             : kErrBadParameter;
    if (answer != kOk)
        first = last = 0;
    Put(firstBody, first);
    Put(lastBody, last);
    return answer;
}

} // namespace hostrec
