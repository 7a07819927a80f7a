// The element field tables: constant rows over the host element record layout.
#include "psets/ElemFieldTables.h"

#include "hostkit/Elements.h"

#include <cstddef>
#include <strings.h>

namespace {

using hostkit::HostElemRecord;

// A row of a field at a member of the record's type part.
#define FIELD(kind, name, member) {kind, name, int32_t(offsetof(HostElemRecord, member)), 0}
// The capacity is taken from the member itself, so it follows the record if the host changes a
// text length. The member has to be a real char array, because sizeof a pointer would give the
// pointer's width. For an indexed member such as wall.materialName[0] it is the size of one name,
// not of the whole array.
#define TEXT(name, member) \
    {kFieldText, name, int32_t(offsetof(HostElemRecord, member)), uint32_t(sizeof(HostElemRecord::member))}
// Readers walk a table until they meet kind kFieldEnd and have no row count to stop them. A table
// without this closing row would let the walk run on past the end of the array.
constexpr ElemFieldRow kEnd = {kFieldEnd, nullptr, 0, 0};

// Import looks a row up by its name, so renaming a row leaves that field unread in files that
// carry the earlier name. Row order matters less: it sets the order of the exported members. The
// kind has to be matched to the member's width by hand, since FIELD records just the offset:
// kFieldPen moves two bytes and kFieldByte one.
const ElemFieldRow kWallFields[] = {
    TEXT("LAYERNAME", wall.layerName),
    TEXT("INFO", wall.info),
    TEXT("REFMATNAME", wall.materialName[0]),
    TEXT("SIDEMATNAME", wall.materialName[1]),
    TEXT("OPPMATNAME", wall.materialName[2]),
    FIELD(kFieldPen, "WALL CONTPEN", wall.contourPen),
    FIELD(kFieldLineType, "WALL CONTLTYPE", wall.lineType),
    FIELD(kFieldPen, "WALL CONTPEN3D", wall.contourPen3D),
    FIELD(kFieldPen, "WALL FILLPEN", wall.fillPen),
    FIELD(kFieldPen, "WALL FILLBGPEN", wall.fillBackPen),
    FIELD(kFieldByte, "WALL USECOMPPENS", wall.useCompositePens),
    FIELD(kFieldByte, "WALL USECOMPBGPEN", wall.useCompositeBackPen),
    kEnd,
};

// Both fills are index fields of kind kFieldFill, so a zero or negative index in the record stands
// for a composite and the property carries that composite's name. The core type, core anchor and
// wrapping travel as plain numbers, with no name lookup.
const ElemFieldRow kColumnFields[] = {
    TEXT("LAYERNAME", column.layerName),
    TEXT("INFO", column.info),
    FIELD(kFieldReal, "COLUMN VENTHICK", column.veneerThickness),
    FIELD(kFieldShort, "COLUMN CORETYPE", column.coreType),
    FIELD(kFieldShort, "COLUMN COREANCHOR", column.coreAnchor),
    FIELD(kFieldPen, "COLUMN COREPEN", column.corePen),
    FIELD(kFieldFill, "COLUMN COREFILL", column.fill),
    FIELD(kFieldPen, "COLUMN COREFILLPEN", column.coreFillPen),
    FIELD(kFieldPen, "COLUMN COREBGPEN", column.coreBackPen),
    FIELD(kFieldPen, "COLUMN VENPEN", column.veneerPen),
    FIELD(kFieldFill, "COLUMN VENFILL", column.veneerFill),
    FIELD(kFieldPen, "COLUMN VENBGPEN", column.veneerBackPen),
    FIELD(kFieldPen, "COLUMN CONT3DPEN", column.contourPen3D),
    FIELD(kFieldLineType, "COLUMN CONTLTYPE", column.contourLineType),
    FIELD(kFieldMaterial, "COLUMN MATER", column.material),
    FIELD(kFieldShort, "COLUMN WRAPPING", column.wrapping),
    kEnd,
};

// The fill here is a name stored in the record, so it goes through TEXT and is copied as it
// stands, unlike the fill indexes of the column table. The five material names are also texts;
// they share one array, and the position in that array decides which property a name belongs to.
const ElemFieldRow kBeamFields[] = {
    TEXT("LAYERNAME", beam.layerName),
    TEXT("INFO", beam.text),
    FIELD(kFieldInt, "BEAM BEAMSTRUCTTYP", beam.structureType),
    FIELD(kFieldInt, "BEAM HOLETYPE", beam.holeType),
    FIELD(kFieldByte, "BEAM HOLECONTUREON", beam.holeContourOn),
    FIELD(kFieldPen, "BEAM PEN", beam.pen),
    FIELD(kFieldLineType, "BEAM LTYPEIND", beam.lineType),
    FIELD(kFieldPen, "BEAM REFPEN", beam.refPen),
    FIELD(kFieldLineType, "BEAM REFLTYPE", beam.refLineType),
    FIELD(kFieldPen, "BEAM SECTPEN", beam.sectionPen),
    FIELD(kFieldPen, "BEAM SECTFILLPEN", beam.sectionFillPen),
    FIELD(kFieldPen, "BEAM SECTBKGPEN", beam.sectionBackPen),
    FIELD(kFieldReal, "BEAM HOLEWIDTH", beam.holeWidth),
    FIELD(kFieldReal, "BEAM HOLEHEIGHT", beam.holeHeight),
    FIELD(kFieldReal, "BEAM HOLELEVEL", beam.holeLevel),
    TEXT("BEAM FILLNAME", beam.fillName),
    TEXT("REFMATNAME", beam.materialName[0]),
    TEXT("SIDEMATNAME", beam.materialName[1]),
    TEXT("OPPMATNAME", beam.materialName[2]),
    TEXT("LEFTMATNAME", beam.materialName[3]),
    TEXT("RIGHTMATNAME", beam.materialName[4]),
    FIELD(kFieldByte, "SHOWALWAYS", beam.showAlways),
    FIELD(kFieldByte, "SHOWABOVE", beam.showAbove),
    FIELD(kFieldByte, "SHOWBELOW", beam.showBelow),
    kEnd,
};

// Windows and doors have no LAYERNAME row, so their extended properties carry no layer. INFO is
// taken from the opening's name.
const ElemFieldRow kWindowFields[] = {
    TEXT("INFO", window.openingName),
    FIELD(kFieldByte, "REVEAL", window.reveal),
    FIELD(kFieldReal, "HEAD DEPTH", window.headDepth),
    FIELD(kFieldReal, "SILL DEPTH", window.sillDepth),
    FIELD(kFieldReal, "JAMB DEPTH", window.jambDepth),
    FIELD(kFieldReal, "JAMB DEPTH 2", window.jambDepth2),
    FIELD(kFieldByte, "REFLECTED", window.reflected),
    FIELD(kFieldByte, "SWING TO INTERIOR", window.swingToInterior),
    FIELD(kFieldByte, "REFSIDE", window.refSide),
    kEnd,
};

// Shares most names with the window table but needs its own rows, because the offsets point into
// the door part of the record. HINGE AT START stands where the window table has REFLECTED.
const ElemFieldRow kDoorFields[] = {
    TEXT("INFO", door.openingName),
    FIELD(kFieldByte, "REVEAL", door.reveal),
    FIELD(kFieldReal, "HEAD DEPTH", door.headDepth),
    FIELD(kFieldReal, "SILL DEPTH", door.sillDepth),
    FIELD(kFieldReal, "JAMB DEPTH", door.jambDepth),
    FIELD(kFieldReal, "JAMB DEPTH 2", door.jambDepth2),
    FIELD(kFieldByte, "HINGE AT START", door.hingeAtStart),
    FIELD(kFieldByte, "SWING TO INTERIOR", door.swingToInterior),
    FIELD(kFieldByte, "REFSIDE", door.refSide),
    kEnd,
};

// Objects and lamps share one record layout and one table.
const ElemFieldRow kObjectFields[] = {
    TEXT("LAYERNAME", object.layerName),
    TEXT("INFO", object.text),
    FIELD(kFieldPen, "PEN", object.attr[0]),
    FIELD(kFieldByte, "REFLECTED", object.mirror),
    FIELD(kFieldMaterial, "MAT", object.material),
    FIELD(kFieldLineType, "LTYPEIND", object.lineType),
    FIELD(kFieldFill, "SECTFILL", object.attr[6]),
    FIELD(kFieldPen, "SECTFILLPEN", object.sectionFillPen),
    FIELD(kFieldPen, "SECTBGPEN", object.sectionBackPen),
    FIELD(kFieldPen, "SECTCONTPEN", object.sectionContourPen),
    FIELD(kFieldByte, "USEOBJPENS", object.useObjectPens),
    FIELD(kFieldByte, "USEOBJLTYPES", object.useObjectLineTypes),
    FIELD(kFieldByte, "USEOBJMATERIALS", object.useObjectMaterials),
    FIELD(kFieldReal, "ANGLE", object.angle),
    FIELD(kFieldReal, "LEVEL", object.level),
    FIELD(kFieldReal, "POSX", object.position[0]),
    FIELD(kFieldReal, "POSY", object.position[1]),
    FIELD(kFieldReal, "OFFSETX", object.offsetX),
    FIELD(kFieldReal, "OFFSETY", object.offsetY),
    FIELD(kFieldReal, "XRATIO", object.xRatio),
    FIELD(kFieldReal, "YRATIO", object.yRatio),
    FIELD(kFieldByte, "USEXYFIXSIZE", object.useXYFixSize),
    FIELD(kFieldByte, "SHOWALWAYS", object.showAlways),
    FIELD(kFieldByte, "SHOWABOVE", object.showAbove),
    FIELD(kFieldByte, "SHOWBELOW", object.showBelow),
    kEnd,
};

// Names without a type prefix are reused by several tables. That causes no clash, because the rows
// of one element are written inside a complex property named after its type word and are looked up
// only there.
const ElemFieldRow kSlabFields[] = {
    TEXT("LAYERNAME", slab.layerName),
    TEXT("INFO", slab.text),
    FIELD(kFieldPen, "SECTPEN", slab.sectionPen),
    FIELD(kFieldPen, "SECTFILLPEN", slab.sectionFillPen),
    FIELD(kFieldPen, "SECTBKGPEN", slab.sectionBackPen),
    FIELD(kFieldPen, "SECTCONTPEN", slab.sectionContourPen),
    FIELD(kFieldByte, "USECOMPPENS", slab.useCompositePens),
    FIELD(kFieldByte, "USEBKGPEN", slab.useBackPen),
    TEXT("REFMATNAME", slab.materialName[0]),
    TEXT("SIDEMATNAME", slab.materialName[1]),
    TEXT("OPPMATNAME", slab.materialName[2]),
    FIELD(kFieldByte, "SHOWALWAYS", slab.showAlways),
    FIELD(kFieldByte, "SHOWABOVE", slab.showAbove),
    FIELD(kFieldByte, "SHOWBELOW", slab.showBelow),
    kEnd,
};

// Carries the same property names as the slab table plus SIDETYPE, with offsets into the roof
// part. A property added to both kinds of element needs a row in each table.
const ElemFieldRow kRoofFields[] = {
    TEXT("LAYERNAME", roof.layerName),
    TEXT("INFO", roof.text),
    FIELD(kFieldInt, "SIDETYPE", roof.sideType),
    FIELD(kFieldPen, "SECTPEN", roof.sectionPen),
    FIELD(kFieldPen, "SECTFILLPEN", roof.sectionFillPen),
    FIELD(kFieldPen, "SECTBKGPEN", roof.sectionBackPen),
    FIELD(kFieldPen, "SECTCONTPEN", roof.sectionContourPen),
    FIELD(kFieldByte, "USECOMPPENS", roof.useCompositePens),
    FIELD(kFieldByte, "USEBKGPEN", roof.useBackPen),
    TEXT("REFMATNAME", roof.materialName[0]),
    TEXT("SIDEMATNAME", roof.materialName[1]),
    TEXT("OPPMATNAME", roof.materialName[2]),
    FIELD(kFieldByte, "SHOWALWAYS", roof.showAlways),
    FIELD(kFieldByte, "SHOWABOVE", roof.showAbove),
    FIELD(kFieldByte, "SHOWBELOW", roof.showBelow),
    kEnd,
};

// The surfaces are material indexes here, translated to names on export and back on import,
// whereas slabs and roofs store the names themselves. The spelling SECTBGPEN differs from
// SECTBKGPEN in the slab and roof tables; names are matched whole, so the two cannot be
// interchanged.
const ElemFieldRow kMeshFields[] = {
    TEXT("LAYERNAME", mesh.layerName),
    TEXT("INFO", mesh.text),
    FIELD(kFieldPen, "CONTPEN", mesh.contourPen),
    FIELD(kFieldPen, "LEVELPEN", mesh.levelPen),
    FIELD(kFieldLineType, "LTYPEIND", mesh.lineType),
    FIELD(kFieldFill, "SECTFILL", mesh.sectionFill),
    FIELD(kFieldPen, "SECTFILLPEN", mesh.sectionFillPen),
    FIELD(kFieldPen, "SECTBGPEN", mesh.sectionBackPen),
    FIELD(kFieldPen, "SECTCONTPEN", mesh.sectionContourPen),
    FIELD(kFieldMaterial, "TOPMAT", mesh.topMaterial),
    FIELD(kFieldMaterial, "SIDEMAT", mesh.sideMaterial),
    FIELD(kFieldMaterial, "BOTMAT", mesh.bottomMaterial),
    FIELD(kFieldByte, "SHOWALWAYS", mesh.showAlways),
    FIELD(kFieldByte, "SHOWABOVE", mesh.showAbove),
    FIELD(kFieldByte, "SMOOTHRIDGES", mesh.smoothRidges),
    kEnd,
};

// Two pairs look alike but are separate fields: SPACE ROOMNAME and SPACE ROOMNOSTR come from
// zone.name and zone.number, ROOM NAME and ROOM NUMBER from zone.roomName and zone.roomNumber. The
// remaining ROOM rows are reals, and import writes them back into the record like any other field.
const ElemFieldRow kSpaceFields[] = {
    TEXT("LAYERNAME", zone.layerName),
    TEXT("INFO", zone.info),
    FIELD(kFieldInt, "SPACE LIBIND", zone.libIndex),
    FIELD(kFieldInt, "SPACE LIBTYPE", zone.libType),
    TEXT("SPACE LIBNAME", zone.libName),
    FIELD(kFieldShort, "SPACE CATIND", zone.categoryIndex),
    FIELD(kFieldByte, "SPACE USESTAMPPENS", zone.useStampPens),
    FIELD(kFieldByte, "SPACE MANUAL", zone.manual),
    FIELD(kFieldByte, "SPACE REFLINEFLAG", zone.refLineFlag),
    TEXT("SPACE ROOMNAME", zone.name),
    TEXT("SPACE ROOMNOSTR", zone.number),
    TEXT("ROOM NAME", zone.roomName),
    TEXT("ROOM NUMBER", zone.roomNumber),
    FIELD(kFieldReal, "ROOM LSIZE", zone.roomLsize),
    FIELD(kFieldReal, "ROOM AREA", zone.roomArea),
    FIELD(kFieldReal, "ROOM PERIM", zone.roomPerim),
    FIELD(kFieldReal, "ROOM HOLES_PERIM", zone.roomHolesPerim),
    FIELD(kFieldReal, "ROOM WALLS_PERIM", zone.roomWallsPerim),
    FIELD(kFieldReal, "ROOM CORNERS", zone.roomCorners),
    FIELD(kFieldReal, "ROOM CONCAVES", zone.roomConcaves),
    FIELD(kFieldReal, "ROOM WALLS_SURF", zone.roomWallsSurf),
    FIELD(kFieldReal, "ROOM DOORS_WIDTH", zone.roomDoorsWidth),
    FIELD(kFieldReal, "ROOM DOORS_SURF", zone.roomDoorsSurf),
    FIELD(kFieldReal, "ROOM WINDS_WIDTH", zone.roomWindsWidth),
    FIELD(kFieldReal, "ROOM WINDS_SURF", zone.roomWindsSurf),
    FIELD(kFieldReal, "ROOM BASELEVEL", zone.roomBaseLevel),
    FIELD(kFieldReal, "ROOM FL_THICK", zone.roomFloorThickness),
    FIELD(kFieldReal, "ROOM HEIGHT", zone.roomHeight),
    kEnd,
};

#undef FIELD
#undef TEXT

// Ties a host element type to its rows and to the word that identifies it in a file. The lookup
// runs both ways: by type on export, by word on import.
struct TypeTable {
    int32_t elemType;
    // Becomes the name of the exported complex property and the tail of the set's name, so it has
    // to stay unique among the entries and unchanged for files already written.
    const char* word;
    const ElemFieldRow* rows;
};

// Object and lamp point to the same rows but keep different words, so a file still tells them
// apart: LAMP leads back to kElemLamp with kObjectFields. A new element type needs an entry here
// as well as a table, or both lookups answer false for it.
const TypeTable kTypeTables[] = {
    {hostkit::kElemWall, "WALL", kWallFields},       {hostkit::kElemColumn, "COLUMN", kColumnFields},
    {hostkit::kElemBeam, "BEAM", kBeamFields},       {hostkit::kElemWindow, "WINDOW", kWindowFields},
    {hostkit::kElemDoor, "DOOR", kDoorFields},       {hostkit::kElemObject, "OBJECT", kObjectFields},
    {hostkit::kElemLamp, "LAMP", kObjectFields},     {hostkit::kElemSlab, "SLAB", kSlabFields},
    {hostkit::kElemRoof, "ROOF", kRoofFields},       {hostkit::kElemMesh, "MESH", kMeshFields},
    {hostkit::kElemZone, "SPACE", kSpaceFields},
};

} // namespace

// A linear search over the short list. Either output may be null when the caller has no use for
// it.
bool ElemFieldTable(int32_t elemType, const ElemFieldRow** table, const char** typeWord) {
    for (const TypeTable& entry : kTypeTables) {
        if (entry.elemType == elemType) {
            if (table)
                *table = entry.rows;
            if (typeWord)
                *typeWord = entry.word;
            return true;
        }
    }
    // The outputs are cleared on failure, so a caller that ignores the result holds null and not a
    // pointer from an earlier call.
    if (table)
        *table = nullptr;
    if (typeWord)
        *typeWord = nullptr;
    return false;
}

// A null word matches no entry and ends in the failure branch. For example, "lamp" gives kElemLamp
// with the object rows, while "WALLS" gives nothing because the comparison covers the whole word.
bool ElemFieldTableByName(const char* typeWord, int32_t* elemType, const ElemFieldRow** table) {
    for (const TypeTable& entry : kTypeTables) {
        // The words are plain ASCII: a byte-wise comparison ignoring case matches them whole.
        if (typeWord && strcasecmp(typeWord, entry.word) == 0) {
            if (elemType)
                *elemType = entry.elemType;
            if (table)
                *table = entry.rows;
            return true;
        }
    }
    // Type 0 goes with the false result and the null table, so no output keeps a value from an
    // earlier lookup.
    if (elemType)
        *elemType = 0;
    if (table)
        *table = nullptr;
    return false;
}

// A null table counts as empty, so the result of a failed lookup can be passed straight in.
// kWindowFields gives 9, its closing row left out.
int32_t ElemFieldRowCount(const ElemFieldRow* table) {
    int32_t count = 0;
    while (table && table[count].kind != kFieldEnd)
        ++count;
    return count;
}
