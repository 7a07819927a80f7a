// The generic script part: the library part made from the written scripts of a body of extruded solids (bare,
// clipped by half-spaces or placed by mapped items), for bodies that no single extrusion describes.
#pragma once

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;

namespace geo {
class CXShapeRep;
class LocalTran;
struct ClippedExtrusionScripts;
}

namespace libparts {

class IfcRootTypeParams;

// Record i becomes an object (type 6) and, when scripts were written, gets the part created from them: its
// generated parameters, the parameter script with the root-type block (rootParams may be null), the part name
// "IFC2X" + code made unique by the host, docName as its IFC section. False when the part was not created.
bool CreateGenericScriptPart(const geo::ClippedExtrusionScripts& scripts, ElemTable& table, RecordIndex i,
                             const char* docName, const IfcRootTypeParams* rootParams);

// The scripts of the body for a product placed by t (geo::WriteLibPartScripts), then the part as above, and the
// element's root-type values on record i. False, with record i made an object and nothing created, when the
// body holds no extruded solid.
bool WriteGenericScriptPart(const geo::CXShapeRep& body, ElemTable& table, RecordIndex i, const char* docName,
                            const char* code, const geo::LocalTran& t, const IfcRootTypeParams* rootParams);

} // namespace libparts
