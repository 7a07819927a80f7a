// Shape representations made into library parts on import: the representation is classified by its items,
// read into a kernel extrusion, brep or wire body (mapped items followed to their source), and handed with the
// element's size and transform parameters to the library-part makers.
//
// The makers live in the library-part layer above; the element commands service answers them
// (services::ElementCommands::ImportLibPartMakers). Without them the set is the recording one, which makes
// nothing and keeps what it was given.
#pragma once

#include "geometry/CXBrep.h"
#include "geometry/CXExtruded.h"
#include "geometry/ifc/CXMappedItem.h"
#include "geometry/ifc/RepresentationReuse.h"

#include <cstdint>
#include <string>
#include <vector>

class ElemTable;
enum class RecordIndex : int32_t;

namespace geo {

// What a maker is asked to make a part of.
struct LibPartRequest {
    ElemTable* table = nullptr;
    RecordIndex index{};         // the element record the part is attached to
    int32_t kind = 0;            // the library-part kind of the record's element type
    const char* typeName = "";   // the product's IFC type, e.g. "IFCBEAM_ARBITRARY"
    const char* code = "";       // two letters of the part name, e.g. "BE"
    const RootTypeParamsRef* rootType = nullptr;
};

// The makers of generated library parts; each answers true when a part was made or reused and attached.
class LibPartMakers {
public:
    virtual ~LibPartMakers() = default;
    // The brep's part; writes the brep's extent into size (components below 0.00001 as 1).
    virtual bool MakeBrepLibPart(const CXBrep& brep, const LibPartRequest& request, Vec3& size) = 0;
    virtual bool MakeWireLibPart(const CXBrep& brep, const LibPartRequest& request) = 0;
    virtual bool MakeExtrudedLibPart(const CXExtruded& extruded, const LibPartRequest& request) = 0;
    // The same with the transform parameters "T11" to "T34" in its scripts.
    virtual bool MakeExtrudedLibPartXForm(const CXExtruded& extruded, const LibPartRequest& request) = 0;
};

// The set used while the element commands answer none: records each call, makes nothing.
class RecordingLibPartMakers : public LibPartMakers {
public:
    bool MakeBrepLibPart(const CXBrep& brep, const LibPartRequest& request, Vec3& size) override;
    bool MakeWireLibPart(const CXBrep& brep, const LibPartRequest& request) override;
    bool MakeExtrudedLibPart(const CXExtruded& extruded, const LibPartRequest& request) override;
    bool MakeExtrudedLibPartXForm(const CXExtruded& extruded, const LibPartRequest& request) override;

    std::vector<std::string> calls; // maker names in call order
    int32_t lastVertexCount = 0;    // of the last brep handed over
    bool answer = false;            // what every call answers
};

// The element commands' makers, else the recording set.
LibPartMakers& GetLibPartMakers();

bool ReadExtruded(const CXShapeRep& rep, CXExtruded* extruded, const LocalTran& objectTran, bool level);
bool ReadBrep(const CXShapeRep& rep, CXBrep* brep);
bool ReadSurfaceModel(const CXShapeRep& rep, CXBrep* brep);
bool ReadGeometricSet(const CXShapeRep& rep, CXBrep* brep);
// The first mapped item's representation (when it holds a body item), mapping origin and target scale.
bool GetItemTransform(const CXShapeRep& rep, IfcRepresentation_Hnd& mapped, LocalTran& mappingOrigin, Vec3& scale);
// Reads the first mapped item: its transforms and its source body; updates rep's shareable flag and scale.
bool ReadMappedItem(CXShapeRep& rep, CXMappedItem* mapped);

// Makes (or reuses) the library part of the representation for record i; size receives the body's size.
// The body items are tried in the order clipping, extruded, brep, surface model, geometric set, mapped item;
// a bounding box is taken only when nothing else is there, and it makes no part.
bool MakeObjectLibPart(CXShapeRep& rep, ElemTable& table, RecordIndex i, const char* typeName, const char* code,
                       const LocalTran& t, Vec3* size, const RootTypeParamsRef* rootType, bool scaled = false);
// The same for a part that keeps the product's tilt in its extrusions (the tilted object system is levelled
// and the tilt carried by the extrusion system) and that never enlarges an opening's brep.
bool MakeObjectLibPartScaled(CXShapeRep& rep, ElemTable& table, RecordIndex i, const char* typeName, const char* code,
                             const LocalTran& t, Vec3* size, const RootTypeParamsRef* rootType);
// MakeObjectLibPart and, when the part may be shared, its registration in the run's list.
bool ConvertToObject(CXShapeRep& rep, ElemTable& table, RecordIndex i, const char* typeName, const char* code,
                     const LocalTran& t, MappableObjList*& converted, const RootTypeParamsRef* rootType,
                     bool scaled = false);
// ConvertToObject over MakeObjectLibPartScaled.
bool ConvertToObjectScaled(CXShapeRep& rep, ElemTable& table, RecordIndex i, const char* typeName, const char* code,
                           const LocalTran& t, MappableObjList*& converted, const RootTypeParamsRef* rootType);

} // namespace geo
