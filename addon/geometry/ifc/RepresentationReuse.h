// The reuse of converted representations within one import run: the list of representations already made into
// library parts (a MappableObjList that the import context holds, null until the first registration), the key
// representation that tells two representations apart (the mapped representation of a mapped item, else the
// representation itself), and the attachment of an earlier library part with a product's own transform.
//
// The IFC root-type parameters of a library part belong to the library-part layer above: ConvertToLibPart takes
// them as an opaque value with the two operations it needs.
#pragma once

#include "geometry/ifc/MappableObjList.h"
#include "geometry/ifc/ProductIfc.h"

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;

namespace geo {

// The root-type parameters of the element being imported and what the reuse asks of them.
struct RootTypeParamsRef {
    const void* params = nullptr;
    // Whether record i's library part has these parameters' root type.
    bool (*matches)(const void* params, ElemTable& table, RecordIndex i) = nullptr;
    // Writes their values into record i's library part.
    void (*apply)(const void* params, ElemTable& table, RecordIndex i) = nullptr;
};

// The first mapped item of the representation, styled items unwrapped; an empty handle when there is none.
IfcMappedItem_Hnd FirstMappedItem(const IfcRepresentation_Hnd& rep);

// The key representation of a representation; an empty handle for one that is not usable.
IfcRepresentation_Hnd& GetMappedSourceRepresentation(IfcRepresentation_Hnd& out, const IfcRepresentation_Hnd& rep);

// Target origin, axes and scale of the first mapped item (styled items unwrapped) and its mapping origin; false
// when the representation is not usable or has no mapped item.
bool GetMappedItemTransform(const CXShapeRep& rep, Vec3& origin, Vec3& axis1, Vec3& axis2, Vec3& axis3, Vec3& scale,
                            LocalTran& mappingOrigin);
// The entry registered for the representation's key: its element type, library-part index and scale.
bool FindConvertedRepresentation(const CXShapeRep& rep, const MappableObjList* list, int32_t* typeId,
                                 int32_t* libIndex, Vec3* scale);
// Registers the representation's key with its library part, creating the list on the first registration;
// false when it is registered already or its key is not a shape representation. unitBody: the part holds the
// body in a unit box that scale (the body's size) stretches (CXShapeRep::unitBody).
bool RegisterConvertedRepresentation(const CXShapeRep& rep, MappableObjList*& list, int32_t typeId, int32_t libIndex,
                                     const Vec3& scale, bool unitBody = false);
// Attaches the library part made earlier for the same key to record i, with the size parameters 1 and the
// transform parameters of the product transform t and the representation's own mapping; false when there is
// none, or when the part holds its body in the body's own frame (an extrusion's part) rather than a unit box (the
// caller then converts the representation).
bool ConvertToLibPart(CXShapeRep& rep, const MappableObjList* list, ElemTable& table, RecordIndex i,
                      const RootTypeParamsRef* rootType, const LocalTran& t);

// Deletes a list made here; the import context that holds the list calls it at the end of the run.
void DeleteMappableObjList(MappableObjList* list);

} // namespace geo
