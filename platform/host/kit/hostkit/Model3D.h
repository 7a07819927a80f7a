// The host modeler's 3D model: the bodies the host computes from its elements, reached element by element,
// body by body, through polygons, edges and vertices (slots kSlotModel3DOpen to kSlotModel3DRelease).
//
// Numbering: elements, bodies, polygons, edges and vertices count from 1. A polygon lists signed edge numbers:
// positive for the edge in its own direction, negative for the reversed edge, 0 where a hole contour begins.
// An edge names its two vertices and the polygons on its two sides (0 when a side has none: an open body).
// Ownership: the model belongs to the caller from Model3DOpen until Model3DClose; a polygon record's edge
// list is a new handle, handed back through Model3DRelease with the record.
#pragma once

#include "hostkit/HostApi.h"

#include <cstddef>
#include <cstdint>

namespace hostkit {

struct HostModel3D; // opaque, host-owned

struct Host3DElement {
    HostGuid guid;
    int32_t elemType;
    int32_t bodyCount;
    int32_t reserved[4];
};

struct Host3DBody {
    int32_t vertexCount;
    int32_t edgeCount;
    int32_t polygonCount;
    int32_t flags;
    double transform[12];    // rows of a 3x4 matrix; the identity for bodies in model coordinates
};

struct Host3DPolygon {
    int32_t edgeRefCount;
    int32_t material;
    HostHandle edgeRefs;     // edgeRefCount signed 32-bit edge numbers
};

struct Host3DEdge {
    int32_t vertex1;
    int32_t vertex2;
    int32_t polygon1;        // the polygon on the edge's left side, 0 when none
    int32_t polygon2;        // on its right side, 0 when none
};

struct Host3DVertex {
    double x;
    double y;
    double z;
};

// ---------------------------------------------------------------------------------------------------------
// The 3D component request (slot kSlotGet3DComponent): one 968-byte record, the same for every kind, naming a
// kind and an index and receiving that component of the 3D window's model. Bodies are numbered over the
// whole model (the bodies of its elements one after the other, in the model's element order). Polygons, edge
// indices, edges and vertices are numbered within the body that the last body request read (the current
// body); asking for them before any body answers kErrBadIndex. Edge indices are the polygons' signed edge
// references laid end to end: polygon p owns edge indices firstEdge to lastEdge.
inline constexpr int32_t k3DCompBody = 1;
inline constexpr int32_t k3DCompPolygon = 2;
inline constexpr int32_t k3DCompEdgeIndex = 3;
inline constexpr int32_t k3DCompEdge = 4;
inline constexpr int32_t k3DCompVertex = 5;
// The count request: its index names the kind counted (bodies of the model, or items of the current body).
inline constexpr int32_t k3DCompCount = 7;

// Body flags of the component request.
inline constexpr int32_t k3DBodyClosed = 1; // every edge has a polygon on both sides

struct Host3DCompBody {
    int32_t vertexCount;
    int32_t edgeCount;
    int32_t polygonCount;
    int32_t flags;            // k3DBodyClosed
    double transform[12];     // rows of a 3x4 matrix (96 bytes); the identity for bodies in model coordinates
    double bounds[6];         // x, y, z minimum, then x, y, z maximum, in model coordinates
};

struct Host3DCompPolygon {
    int32_t firstEdge;        // edge indices (kind 3) of the polygon, from 1 within the body
    int32_t lastEdge;
    int32_t material;
};

struct Host3DCompEdgeIndex {
    int32_t edge;             // signed edge number; 0 where a hole contour begins
};

struct Host3DCompEdge {
    int32_t vertex1;
    int32_t vertex2;
    int32_t polygon1;         // left side, 0 when none
    int32_t polygon2;         // right side, 0 when none
};

struct Host3DCompVertex {
    double x;
    double y;
    double z;
};

struct Host3DCompCount {
    int32_t value;
};

// The request record: kind and index are set by the caller, the rest zero; the host fills the part of the
// kind. No member carries an address, so the original 968 bytes hold on every platform.
inline constexpr size_t k3DComponentSize = 968;
struct Host3DComponent {
    int32_t kind;
    int32_t index;
    union {
        Host3DCompBody body;
        Host3DCompPolygon polygon;
        Host3DCompEdgeIndex edgeIndex;
        Host3DCompEdge edge;
        Host3DCompVertex vertex;
        Host3DCompCount count;
        uint8_t raw[k3DComponentSize - 8];
    };
};
static_assert(offsetof(Host3DComponent, index) == 4);
static_assert(offsetof(Host3DComponent, body) == 8);
static_assert(offsetof(Host3DCompBody, flags) == 12);
static_assert(offsetof(Host3DCompBody, transform) == 16);
static_assert(sizeof(Host3DCompBody::transform) == 96);
static_assert(offsetof(Host3DCompBody, bounds) == 112);
static_assert(sizeof(Host3DCompEdge) == 16);
static_assert(sizeof(Host3DCompVertex) == 24);
static_assert(sizeof(Host3DComponent) == k3DComponentSize);

// Record kinds of Model3DRelease.
inline constexpr int32_t k3DRecordPolygon = 2;

extern "C" {
// Builds the 3D model of the current project's elements as the 3D window shows them.
using Model3DOpenFn = HostResult (*)(AddOnToken, HostModel3D** model);
using Model3DCloseFn = void (*)(AddOnToken, HostModel3D* model);
using Model3DElementCountFn = int32_t (*)(AddOnToken, HostModel3D* model);
using Model3DElementFn = HostResult (*)(AddOnToken, HostModel3D* model, int32_t element, Host3DElement* record);
using Model3DBodyFn = HostResult (*)(AddOnToken, HostModel3D* model, int32_t element, int32_t body,
                                     Host3DBody* record);
using Model3DPolygonFn = HostResult (*)(AddOnToken, HostModel3D* model, int32_t element, int32_t body,
                                        int32_t polygon, Host3DPolygon* record);
using Model3DEdgeFn = HostResult (*)(AddOnToken, HostModel3D* model, int32_t element, int32_t body, int32_t edge,
                                     Host3DEdge* record);
using Model3DVertexFn = HostResult (*)(AddOnToken, HostModel3D* model, int32_t element, int32_t body,
                                       int32_t vertex, Host3DVertex* record);
using Model3DReleaseFn = void (*)(AddOnToken, HostModel3D* model, int32_t kind, void* record);
// Fills the part of the record that its kind and index name. kErrBadParameter for an unknown kind,
// kErrBadIndex for an index outside its range.
using Get3DComponentFn = HostResult (*)(AddOnToken, Host3DComponent* component);
// The component identifiers of an element: its first and last body in the numbering of Get3DComponent.
// kErrNotFound when the 3D window's model holds no body of the element.
using Get3DComponentIdsFn = HostResult (*)(AddOnToken, const HostGuid* elem, int32_t* firstBody,
                                           int32_t* lastBody);
}

} // namespace hostkit
