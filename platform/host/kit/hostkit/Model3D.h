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
}

} // namespace hostkit
