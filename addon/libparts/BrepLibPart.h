// Library parts of boundary representations and wire models: the body blocks, the wall hole of a door or
// window, the general brep part and the wire-model part.
//
// The brep's flat index list (geometry/CXBrep.h): -1 starts a hole, -2 ends a face, -3 ends a body. For a
// wire model every negative entry ends a polyline. Objects and lamps are written into the unit box and
// stretched back by "mul a, b, zzyzx"; doors and windows get unit width and height and their real depth.
#pragma once

#include "geometry/CXBrep.h"
#include "geometry/ifc/CXMappedItem.h"
#include "libparts/LibPartScript.h"

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;

namespace libparts {

class IfcRootTypeParams;

// The body blocks of every body of the brep; true when at least one was written.
bool WriteBodyScripts(const geo::CXBrep& brep, int32_t kind, ScriptChunkList& script2D, ScriptChunkList& script3D,
                      const Vec3* scale, bool transform, const CXPagedArray<CXString>* separators);

// The WALLHOLE block of a door or window outline; true when one was written.
bool WriteWallHole(const geo::PointList& vertices, const geo::IndexList* indices, const Vec3& scale,
                   ScriptChunkList& script3D, bool transform);

// The general brep part for record i: created, or an equal indexed part reused. sizeOut receives the size
// of the brep's box (components below the tolerance become 1).
bool MakeBrepLibPart(const geo::CXBrep& brep, ElemTable& table, RecordIndex i, int32_t kind, const char* docName,
                     const char* nameSuffix, const geo::PointList* holeVertices, const geo::IndexList* holeIndices,
                     Vec3* sizeOut, const IfcRootTypeParams* rootParams, const Vec3* givenSize, const char* fixedName,
                     const LibPartDescriptor* extraParams);

// The brep part of an imported mapped item's source brep (no fixed name, given size or extra parameters);
// false, making no part, when the item has no source brep.
bool MakeMappedItemLibPart(const geo::CXMappedItem& item, ElemTable& table, RecordIndex i, int32_t kind,
                           const char* docName, const char* nameSuffix, const geo::PointList* holeVertices,
                           const geo::IndexList* holeIndices, Vec3* sizeOut, const IfcRootTypeParams* rootParams);

// The wire-model part for record i: one LIN_ and one HOTSPOT per polyline segment.
bool MakeWireLibPart(const geo::CXBrep& brep, ElemTable& table, RecordIndex i, int32_t kind, const char* docName,
                     const char* nameSuffix, const IfcRootTypeParams* rootParams);

// The script headers of generated parts.
void AppendScriptHeader(ScriptChunkList& script, bool is3D, const char* docName);

} // namespace libparts
