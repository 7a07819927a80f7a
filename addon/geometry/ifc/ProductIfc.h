// The wrappers of an imported product and of one of its shape representations: item kinds, the search for the
// representation (or item) that stands for the product's body, and the product's transform and host placement.
//
// Item kinds and their body classes (a higher class wins the body search): brep (IfcFacetedBrep and subtypes)
// 3, surface model 3, mapped item 4, extruded area solid 5, boolean clipping result 6, geometric set 2,
// bounding box 1. The representation-level tests unwrap styled items (at most kMaxStyledItemDepth levels);
// the item-level operations of CXProduct do not. All tests are kind-of tests.
#pragma once

#include "binding/generated/entities/IfcBoundingBox.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcRepresentation.h"
#include "binding/generated/entities/IfcRepresentationItem.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/Transforms.h"

#include <cstdint>

class CXIfcExporter;
class ElemTable;
enum class RecordIndex : int32_t;

namespace geo {

enum class ItemKind : int32_t { None, Brep, SurfaceModel, Mapped, Extruded, Clipping, GeometricSet, BoundingBox };

// The kind of an item as it stands (no unwrapping), and its body class (0 for no kind).
ItemKind ClassifyItem(const IfcAnyHandle& item);
int32_t BodyClassOf(ItemKind kind);

// What keeps a product's place or shape from being made where the file puts it, looked at in the product's placement
// chain (every level's location, axis and reference direction) and, in its representations, the polylines' points
// and the extruded solids' position, direction and profile position:
// - unreadable: the first point or direction given that does not read whole: its list unset, too short or too
//   long, or a member that is no number (what a reader leaves of a value it could not read). The readers would
//   take such a point for the origin and such a direction for a default axis, so the product's element would
//   stand somewhere the file never said.
// - far, when nothing is unreadable: the first point (also those inside breps, surface models, profile outlines,
//   geometric sets, styled, mapped and clipped items) that lies farther than `bound` (host units) from the origin
//   along an axis, that coordinate in farValue (host units); failing that the product's placement when the chain
//   as a whole puts its origin that far. Far out a coordinate keeps no small parts: the product's corners would
//   fall together.
// Both 0 when everything reads and lies within the bound (instances, not handles: a handle made empty takes no
// later assignment). While a PlacementLevelScope is open, a chain found whole and near is noted and not looked at
// again (the bound is to be the same for every product of the scope).
struct PositionFault {
    SdaiInstance unreadable = 0;
    SdaiInstance far = 0;
    double farValue = 0;
};
PositionFault FindPositionFault(const IfcProduct_Hnd& product, double bound);

// The first point of the item, looked at as FindPositionFault looks at a product's items for their reach, that
// lies farther than `bound` (host units) from the origin along an axis once `placed` puts it in the project; that
// coordinate in `value`. An empty handle, `value` untouched, when every point lies within the bound.
IfcAnyHandle FindFarPointOfItem(const IfcRepresentationItem_Hnd& item, const LocalTran& placed, double bound,
                                double* value);

// A representation of one mapped item that only moves and turns its map (a 3D target, or none, of unit scale with
// orthonormal right-handed axes) and whose map holds one extruded or clipped solid: source becomes the map's
// representation and mapping the item's move (the map's origin, then the target; host units). Its products then
// stand where the item puts the map's own body, so that products of one map standing alike read alike. False,
// outputs untouched, for every other representation.
bool ResolveRigidMapping(const IfcRepresentation_Hnd& representation, IfcRepresentation_Hnd* source,
                         LocalTran* mapping);

// Places record i of the table at the upright part of the transform t: offset moves the element in t's upright
// frame, turn turns it about its vertical (radians). Always true.
bool PlaceAtUpright(ElemTable& table, RecordIndex i, const LocalTran& t, bool keepRotation,
                    const Vec3& offset = Vec3{0, 0, 0}, double turn = 0);

class CXShapeRep : public CXAnyHandle {
public:
    explicit CXShapeRep(const IfcRepresentation_Hnd& representation) : representation(representation) {}
    ~CXShapeRep() override = default;

    // An IfcShapeRepresentation or IfcStyledRepresentation.
    bool IsUsable() const;
    // True when the representation is usable and one of its items, unwrapped, is of the kind.
    bool HasItemsOfKind(ItemKind kind) const;
    bool HasBrepItems() const { return HasItemsOfKind(ItemKind::Brep); }
    bool HasSurfaceModelItems() const { return HasItemsOfKind(ItemKind::SurfaceModel); }
    bool HasMappedItems() const { return HasItemsOfKind(ItemKind::Mapped); }
    bool HasExtrudedItems() const { return HasItemsOfKind(ItemKind::Extruded); }
    bool HasClippingItems() const { return HasItemsOfKind(ItemKind::Clipping); }
    bool HasGeometricSetItems() const { return HasItemsOfKind(ItemKind::GeometricSet); }
    bool HasBoundingBoxItems() const { return HasItemsOfKind(ItemKind::BoundingBox); }
    // The body class of the first kind found in the order brep, surface model, mapped, extruded, clipping,
    // geometric set, bounding box; 0 when the representation has none.
    int32_t GetBodyClass() const;
    // The origin (host units) and axes of a mapped item's target as an element's "T11" to "T34" take them under
    // the residual turn of its product. When offsetToPlacement is set, the origin goes to placementOffset instead
    // and, for an upright product whose target only turns about the vertical, the turn to placementTurn.
    void TakeTargetPlacement(const LocalTran& residual, Vec3& origin, Vec3& axis1, Vec3& axis2, Vec3& axis3);

    IfcRepresentation_Hnd representation;
    Vec3 scale{1, 1, 1};   // per-axis scale of the geometry behind it (a mapped item's target scale)
    bool shareable = true; // its library part may be reused for other products showing it
    // The library part made for it holds the body in a unit box, which each element's "T11" to "T34" scale to the
    // body's size (boundary representations); false: the part carries the body's own frame (extrusions).
    bool unitBody = false;
    // Set by a caller that places the element afterwards with placementOffset: the origin of a mapped item's
    // target then moves the element (placementOffset, in the product's upright frame) instead of going into its
    // "T14" to "T34", so that products placing one map by their targets keep equal parameters and share one
    // representation again on export.
    bool offsetToPlacement = false;
    Vec3 placementOffset{0, 0, 0};
    double placementTurn = 0; // radians about the vertical

};

class CXProduct : public CXAnyHandle {
public:
    explicit CXProduct(const IfcProduct_Hnd& product) : product(product) {}
    ~CXProduct() override = default;

    // The product's ObjectPlacement transform in host units; false (output untouched) without a placement.
    bool GetTransform(LocalTran* out) const;
    virtual int32_t CountShapeRepresentations() const;
    virtual bool GetShapeRepresentation(int32_t n, IfcRepresentation_Hnd* out) const;
    virtual bool FindBodyRepresentation(IfcRepresentation_Hnd* out) const;
    virtual int32_t CountRepresentationItems() const;
    virtual bool GetRepresentationItem(int32_t n, IfcRepresentationItem_Hnd* out) const;
    virtual bool FindBodyItem(IfcRepresentationItem_Hnd* out) const;
    // Places record i of the table at the upright part of the product's transform; a product without placement
    // is reported and left unplaced. Always true.
    // offset, turn: a move of the element in the product's upright frame and a turn about its vertical
    // (CXShapeRep::placementOffset, placementTurn).
    bool PlaceInHost(ElemTable& table, RecordIndex i, bool keepRotation, const Vec3& offset = Vec3{0, 0, 0},
                     double turn = 0) const;

    const IfcProduct_Hnd product;
};

// The bounding box written as a product's "BoundingBox" representation on export.
class CXBBox : public CXAnyHandle {
public:
    CXBBox() = default;
    ~CXBBox() override = default;

    // A new IfcBoundingBox at corner with the size (host units, multiplied by the length factor) in a new
    // "BoundingBox" shape representation; an empty handle, nothing created, when a size is below 0.00001.
    IfcShapeRepresentation_Hnd& WriteIfcBoundingBox(IfcShapeRepresentation_Hnd& out, CXIfcExporter& exporter,
                                                    const Vec3& corner, const Vec3& size);

    IfcBoundingBox_Hnd box;
};

} // namespace geo
