// Shape representations made into library parts.
#include "geometry/ifc/ShapeConversion.h"

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcSelects.h"
#include "foundation/CXString.h"
#include "geometry/ifc/BrepImport.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "geometry/ifc/PlacementIfc.h"
#include "geometry/ifc/ProductTransform.h"
#include "services/Services.h"
#include "shell/ElemTable.h"

#include <strings.h>

namespace geo {

namespace {

// Turns a product's shape representation into a library part attached to an element record.
// MakeObjectLibPart picks a branch by the kind of items, a reader fills a kernel body, a maker
// from GetLibPartMakers builds the part from it, and the size parameters, in some branches the
// transform parameters too, are written afterwards. ConvertToObject wraps this and registers a
// shareable result under its representation, where ConvertToLibPart can find it for a later
// product. The CXShapeRep carries state between these steps: scale, shareable and unitBody are
// updated on the way and read at registration or reuse.
constexpr double kOpeningInflation = 0.001; // opening bodies grow by 0.1 % so that they cut cleanly

// One instance serves every call, so calls keeps growing and answer stays as last set.
RecordingLibPartMakers& RecordingMakers() {
    static RecordingLibPartMakers makers;
    return makers;
}

// The root type's values are written last, so they win wherever both steps touch the same
// parameter. A null rootType, or one without apply, leaves just the sizes.
void ApplySizes(ElemTable& table, RecordIndex i, const Vec3& size, const RootTypeParamsRef* rootType) {
    SetObjectSizeParams(table, i, &size);
    if (rootType && rootType->apply)
        rootType->apply(rootType->params, table, i);
}

} // namespace

// Measures the brep although it makes no part, so callers still get a usable size. A flat
// direction becomes 1, because size later serves as a scale and zero would collapse the body: an
// extent of 4 by 3 by 0 gives 4, 3, 1. Without a bounding box all three stay 1.
bool RecordingLibPartMakers::MakeBrepLibPart(const CXBrep& brep, const LibPartRequest&, Vec3& size) {
    calls.push_back("brep");
    lastVertexCount = brep.vertices.GetCount();
    Vec3 minimum, maximum;
    size = Vec3{1, 1, 1};
    if (brep.GetBoundingBox(minimum, maximum)) {
        const Vec3 extent = maximum - minimum;
        size = Vec3{extent.x < kGeomEps ? 1 : extent.x, extent.y < kGeomEps ? 1 : extent.y,
                    extent.z < kGeomEps ? 1 : extent.z};
    }
    return answer;
}
bool RecordingLibPartMakers::MakeWireLibPart(const CXBrep& brep, const LibPartRequest&) {
    calls.push_back("wire");
    lastVertexCount = brep.vertices.GetCount();
    return answer;
}
bool RecordingLibPartMakers::MakeExtrudedLibPart(const CXExtruded&, const LibPartRequest&) {
    calls.push_back("extruded");
    return answer;
}
bool RecordingLibPartMakers::MakeExtrudedLibPartXForm(const CXExtruded&, const LibPartRequest&) {
    calls.push_back("extruded-xform");
    return answer;
}

LibPartMakers& GetLibPartMakers() {
    LibPartMakers* installed = services::Elements().ImportLibPartMakers();
    return installed ? *installed : RecordingMakers();
}

// The object transform goes into the reading itself, unlike the brep readers, whose bodies are
// placed afterwards through parameters or moved vertices.
bool ReadExtruded(const CXShapeRep& rep, CXExtruded* extruded, const LocalTran& objectTran, bool level) {
    if (!extruded || !rep.representation.IsValid())
        return false;
    return ReadIfc(*extruded, rep.representation, objectTran, level);
}

bool ReadBrep(const CXShapeRep& rep, CXBrep* brep) {
    if (!brep || !rep.representation.IsValid())
        return false;
    return ReadIfc(*brep, rep.representation);
}

bool ReadSurfaceModel(const CXShapeRep& rep, CXBrep* brep) {
    if (!brep || !rep.representation.IsValid())
        return false;
    // A shell the file wrote as one stays one body (its last faces are not parted from it): parted, a closed
    // shell would close in neither piece and go out again as open shells holding no volume, and an open one
    // would go out as two surfaces with the points of their seam written twice.
    return ReadIfc(*brep, rep.representation);
}

bool ReadGeometricSet(const CXShapeRep& rep, CXBrep* brep) {
    if (!brep || !rep.HasGeometricSetItems())
        return false;
    return ReadIfc(*brep, rep.representation);
}

bool GetItemTransform(const CXShapeRep& rep, IfcRepresentation_Hnd& mapped, LocalTran& mappingOrigin, Vec3& scale) {
    if (!rep.IsUsable())
        return false;
    return CXMappedItem(FirstMappedItem(rep.representation)).GetMappedRepresentation(mapped, mappingOrigin, scale);
}

// The shareable flag is both input and output: its old value steers the reading of the source
// brep, then it is replaced by whether the reading succeeded with scaleFlag set. The scale in rep
// changes only in that case and otherwise keeps its earlier value.
bool ReadMappedItem(CXShapeRep& rep, CXMappedItem* mapped) {
    if (!mapped || !rep.IsUsable())
        return false;
    const IfcMappedItem_Hnd item = FirstMappedItem(rep.representation);
    if (!item.IsValid())
        return false;
    mapped->item = item;
    const bool ok = mapped->ReadSourceBrep(rep.shareable);
    rep.shareable = ok && mapped->scaleFlag;
    if (rep.shareable)
        rep.scale = mapped->scale;
    return ok;
}

// The first branch that matches decides the outcome; a failed reading returns false without trying
// the next kind. Once a maker has been called, the parameters are written whatever it answers, so
// a false result can leave a changed record behind. A non-null size holds 1, 1, 1 until a brep
// maker fills it.
bool MakeObjectLibPart(CXShapeRep& rep, ElemTable& table, RecordIndex i, const char* typeName, const char* code,
                       const LocalTran& t, Vec3* size, const RootTypeParamsRef* rootType, bool scaled) {
    if (!size)
        return false;
    *size = Vec3{1, 1, 1};
    LocalTran residual;
    SplitPlacementTransform(t, &residual);
    // Only a residual that moves the Z axis counts as a tilt; a turn about Z alone leaves it
    // false.
    const bool tilted = IsDifferent(residual.TransformVector(kZAxis), kZAxis);
    const bool opening = !scaled && typeName && code && strcasecmp(typeName, "IFCOPENING") == 0 && strcasecmp(code, "OP") == 0;
    LibPartRequest request;
    request.table = &table;
    request.index = i;
    request.typeName = typeName;
    request.code = code;
    request.rootType = rootType;
    if (!LibPartKindOfElemType(table.GetTypeId(i), &request.kind))
        return false;
    LibPartMakers& makers = GetLibPartMakers();
    const Vec3 unit{1, 1, 1};
    const bool levelOwn = scaled && tilted;

    // Clipping is asked first and picks the maker: a clipped body goes to MakeExtrudedLibPart with
    // rep.scale as its sizes, another extrusion to the transform variant with sizes of 1. This
    // branch does not set unitBody, which ConvertToLibPart requires before it attaches a part to
    // another product.
    if (rep.HasClippingItems() || rep.HasExtrudedItems()) {
        const bool clipped = rep.HasClippingItems();
        CXExtruded extruded;
        if (!ReadExtruded(rep, &extruded, t, levelOwn))
            return false;
        const bool made = clipped ? makers.MakeExtrudedLibPart(extruded, request)
                                  : makers.MakeExtrudedLibPartXForm(extruded, request);
        ApplySizes(table, i, clipped ? rep.scale : unit, rootType);
        return made;
    }
    // A product written with its bounding box only (an object exported without its body) comes back as a box
    // of that size and place rather than not at all.
    const bool boxOnly = rep.HasBoundingBoxItems() && !rep.HasGeometricSetItems() && !rep.HasMappedItems();
    if (rep.HasBrepItems() || rep.HasSurfaceModelItems() || boxOnly) {
        CXBrep brep;
        const bool read = rep.HasBrepItems()          ? ReadBrep(rep, &brep)
                          : rep.HasSurfaceModelItems() ? ReadSurfaceModel(rep, &brep)
                                                       : ReadIfcBoundingBox(brep, rep.representation);
        if (!read)
            return false;
        // This has to come before the maker, which measures the brep, so that size includes the
        // growth.
        if (opening && rep.HasBrepItems())
            brep.InflateAboutCentroid(kOpeningInflation);
        const bool made = makers.MakeBrepLibPart(brep, request, *size);
        ApplySizes(table, i, unit, rootType);
        // The size parameters stay 1 and the extent travels as the scale of the transform: a body
        // of 4 by 3 by 0.2 gets sizes 1, 1, 1 and scale 4, 3, 0.2. The maker fills size, so this
        // cannot move above its call.
        SetTransformParams(table, i, residual, kOrigin, kXAxis, kYAxis, kZAxis, *size);
        rep.unitBody = true;
        return made;
    }
    if (rep.HasGeometricSetItems()) {
        CXBrep brep;
        if (!ReadGeometricSet(rep, &brep))
            return false;
        // No transform parameters are written for a wire part, so a tilt has to go into the
        // vertices themselves.
        if (tilted)
            brep.TransformVertices(residual);
        const bool made = makers.MakeWireLibPart(brep, request);
        ApplySizes(table, i, *size, rootType);
        // The vertices may now hold this product's own tilt, so the part is kept out of the reuse
        // list.
        rep.shareable = false;
        return made;
    }
    if (rep.HasMappedItems()) {
        IfcRepresentation_Hnd mappedRep;
        LocalTran mappingOrigin;
        Vec3 scale{0, 0, 0};
        GetItemTransform(rep, mappedRep, mappingOrigin, scale);
        const CXShapeRep inner(mappedRep);
        // An extrusion whose target only moves and turns it stays an extrusion, placed by the product, the target
        // and the mapping origin in turn; one that a target scales or mirrors goes out as faces, the target in
        // the part's transform.
        LocalTran target;
        if ((inner.HasClippingItems() || inner.HasExtrudedItems()) &&
            RigidMappingTarget(FirstMappedItem(rep.representation), target)) {
            CXExtruded extruded;
            LocalTran mapping, placed;
            // Built from the inside out: the mapping origin is joined with the target, then the
            // product's transform is put on top. The extrusion is read with the whole chain, which
            // is why no transform parameters follow in this branch.
            target.Multiply(mapping, mappingOrigin);
            t.Multiply(placed, mapping);
            if (!ReadExtruded(inner, &extruded, placed, tilted))
                return false;
            const bool made = makers.MakeExtrudedLibPartXForm(extruded, request);
            ApplySizes(table, i, unit, rootType);
            return made;
        }
        CXMappedItem mapped;
        if (!ReadMappedItem(rep, &mapped))
            return false;
        const bool made = makers.MakeBrepLibPart(*mapped.sourceBrep, request, *size);
        ApplySizes(table, i, unit, rootType);
        // The part holds a unit box, so the target's scale has to be multiplied by the body's
        // extent: a target scale of 2 on a body 3 long gives 6. ConvertToLibPart forms the same
        // product from the registered size, so a reused part is stretched by the same rule as the
        // first.
        const Vec3 s{mapped.scale.x * size->x, mapped.scale.y * size->y, mapped.scale.z * size->z};
        rep.TakeTargetPlacement(residual, mapped.origin, mapped.axis1, mapped.axis2, mapped.axis3);
        SetTransformParams(table, i, residual, mapped.origin, mapped.axis1, mapped.axis2, mapped.axis3, s);
        rep.shareable = true;
        rep.unitBody = true;
        return made;
    }
    // Items of no kind: no part.
    return false;
}

bool MakeObjectLibPartScaled(CXShapeRep& rep, ElemTable& table, RecordIndex i, const char* typeName, const char* code,
                             const LocalTran& t, Vec3* size, const RootTypeParamsRef* rootType) {
    return MakeObjectLibPart(rep, table, i, typeName, code, t, size, rootType, true);
}

bool ConvertToObject(CXShapeRep& rep, ElemTable& table, RecordIndex i, const char* typeName, const char* code,
                     const LocalTran& t, MappableObjList*& converted, const RootTypeParamsRef* rootType,
                     bool scaled) {
    Vec3 size{1, 1, 1};
    const bool ok = MakeObjectLibPart(rep, table, i, typeName, code, t, &size, rootType, scaled);
    // The library index is read only now, after the maker has attached the part. The size is
    // stored with it, since a later product needs it to stretch the unit box. Registration answers
    // false for a key already in the list; that does not make the conversion fail, so its result
    // is ignored.
    if (ok && rep.shareable)
        RegisterConvertedRepresentation(rep, converted, table.GetTypeId(i), table.GetLibIndex(i), size,
                                        rep.unitBody);
    return ok;
}

bool ConvertToObjectScaled(CXShapeRep& rep, ElemTable& table, RecordIndex i, const char* typeName, const char* code,
                           const LocalTran& t, MappableObjList*& converted, const RootTypeParamsRef* rootType) {
    return ConvertToObject(rep, table, i, typeName, code, t, converted, rootType, true);
}

} // namespace geo
