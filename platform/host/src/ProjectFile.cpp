// Host projects as JSON: every part of the project model, written so that loading gives it back unchanged.
#include "host/ProjectFile.h"
#include "host/Host.h"

#include "JsonCodec.h"
#include "host/SafeFiles.h"
#include "hostkit/Listing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <string_view>
#include <system_error>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

namespace host {

using namespace hostkit;
using namespace codec;

namespace {

// ProjectFromJson compares "format" with this text right after it has checked the key names. A
// file without the member reads as an empty text and is refused too, so changing the value shuts
// out the projects saved so far.
constexpr const char* kFormatName = "ifc2x2-host-project";
// Loading accepts exactly this number. A file without "version" reads as 0 and is refused with
// that 0 in the message. Raising the constant turns away files saved with 1 unless ProjectFromJson
// learns to take both.
constexpr int kFormatVersion = 1;
// AttributesFromJson numbers the entries of a list from 1 in an int16_t: 32767 entries end at
// index 32767, and one more would not fit.
constexpr int32_t kMaxAttributes = INT16_MAX; // attributes of one kind (their indices are 16-bit)
constexpr int16_t kMaxStoryId = INT16_MAX - 1; // the highest story id, so that the next id still fits

// The JSON key is the spelling of the member, through #member, so renaming a member of
// HostElemRecord changes the file format. FarCoordinateOf also picks its fields by these names.
// The offset counts from the start of the whole record, header included, and decltype takes the
// member's type without a record being built at run time.
#define ELEM_FIELD(part, member) MakeField<decltype(HostElemRecord{}.part.member)>(#member, offsetof(HostElemRecord, part.member))
// Takes the key apart from the member, for nested members: with ELEM_FIELD, poly.points would get
// the key "poly.points".
#define ELEM_FIELD_AS(name, part, member) \
    MakeField<decltype(HostElemRecord{}.part.member)>(name, offsetof(HostElemRecord, part.member))
// Expands to three entries with commas between them and none at the end, so it stands in an
// initializer list like a single ELEM_FIELD. Walls, slabs, roofs, meshes and zones thereby use the
// same three keys for their polygon.
#define POLY_FIELDS(part)                                                                                      \
    ELEM_FIELD_AS("polyPoints", part, poly.points), ELEM_FIELD_AS("polyContours", part, poly.contours),      \
        ELEM_FIELD_AS("polyArcs", part, poly.arcs)

// The table is built on the first call and lives until the program ends, so FieldsOf can hand out
// references to it. One table serves both directions (WriteFields and ReadFields), the check for
// unknown keys and the number checks NonFiniteField and FarCoordinateOf, so a member added here
// enters them together.
const std::vector<FieldDesc>& WallFields() {
    static const std::vector<FieldDesc> f{
        ELEM_FIELD(wall, form), ELEM_FIELD(wall, refLine), ELEM_FIELD(wall, begin), ELEM_FIELD(wall, end),
        ELEM_FIELD(wall, bottom), ELEM_FIELD(wall, height), ELEM_FIELD(wall, thickness),
        ELEM_FIELD(wall, endThickness), ELEM_FIELD(wall, refOffset), ELEM_FIELD(wall, endOffset),
        ELEM_FIELD(wall, arcAngle), ELEM_FIELD(wall, further), ELEM_FIELD(wall, profileLength),
        ELEM_FIELD(wall, profileMode), ELEM_FIELD(wall, profileValue), ELEM_FIELD(wall, contourPen),
        ELEM_FIELD(wall, fillPen), ELEM_FIELD(wall, fillBackPen), ELEM_FIELD(wall, lineType),
        ELEM_FIELD(wall, fillOrComposite), ELEM_FIELD(wall, sectionPen), ELEM_FIELD(wall, material),
        ELEM_FIELD(wall, flags), POLY_FIELDS(wall), ELEM_FIELD(wall, block), ELEM_FIELD(wall, secondThickness),
        ELEM_FIELD(wall, secondOffset)};
    // hasLinkedA and hasLinkedB are derived from the openings (Project::RebuildOpeningLinks).
    return f;
}

// Of these, "level" and "position" are names whose values FarCoordinateOf limits; sizes and angles
// such as height and slantAngle are not limited there.
const std::vector<FieldDesc>& ColumnFields() {
    static const std::vector<FieldDesc> f{
        ELEM_FIELD(column, level), ELEM_FIELD(column, position), ELEM_FIELD(column, height),
        ELEM_FIELD(column, angle), ELEM_FIELD(column, additionalRotation), ELEM_FIELD(column, coreWidth),
        ELEM_FIELD(column, coreDepth), ELEM_FIELD(column, veneerThickness), ELEM_FIELD(column, slantAngle),
        ELEM_FIELD(column, further), ELEM_FIELD(column, attr), ELEM_FIELD(column, material),
        ELEM_FIELD(column, fill), ELEM_FIELD(column, value), ELEM_FIELD(column, flags), ELEM_FIELD(column, values),
        ELEM_FIELD(column, customSection)};
    return f;
}

// FarCoordinateOf limits "begin", "end" and "level" of a beam. The verticalOffset is not in its
// list of names, so a large one passes that check.
const std::vector<FieldDesc>& BeamFields() {
    static const std::vector<FieldDesc> f{
        ELEM_FIELD(beam, begin), ELEM_FIELD(beam, end), ELEM_FIELD(beam, level), ELEM_FIELD(beam, height),
        ELEM_FIELD(beam, width), ELEM_FIELD(beam, verticalOffset), ELEM_FIELD(beam, angleValue),
        ELEM_FIELD(beam, slantAngle), ELEM_FIELD(beam, further), ELEM_FIELD(beam, attr),
        ELEM_FIELD(beam, material), ELEM_FIELD(beam, fill), ELEM_FIELD(beam, text), ELEM_FIELD(beam, flags),
        ELEM_FIELD(beam, customSection)};
    return f;
}

// FieldsOf sends windows and doors here, and both are read through the window part, so a door's
// body has to lie in the record just as a window's does. The ownerGuid is what ProjectFromJson
// later follows to the wall, once the elements are in the project.
const std::vector<FieldDesc>& OpeningFields() {
    static const std::vector<FieldDesc> f{
        ELEM_FIELD(window, ownerGuid), ELEM_FIELD(window, secondGuid), ELEM_FIELD(window, libIndex),
        ELEM_FIELD(window, width), ELEM_FIELD(window, height), ELEM_FIELD(window, centerPosition),
        ELEM_FIELD(window, sill), ELEM_FIELD(window, frame), ELEM_FIELD(window, further),
        ELEM_FIELD(window, orientation), ELEM_FIELD(window, openingName), ELEM_FIELD(window, flags),
        ELEM_FIELD(window, attr), ELEM_FIELD(window, material), ELEM_FIELD(window, values)};
    return f;
}

// Objects and lamps share this table, and both go through the object part of the record, so the
// two bodies need the same layout.
const std::vector<FieldDesc>& ObjectFields() {
    static const std::vector<FieldDesc> f{
        ELEM_FIELD(object, libIndex), ELEM_FIELD(object, position), ELEM_FIELD(object, level),
        ELEM_FIELD(object, angle), ELEM_FIELD(object, a), ELEM_FIELD(object, b), ELEM_FIELD(object, further),
        ELEM_FIELD(object, attr), ELEM_FIELD(object, value), ELEM_FIELD(object, material),
        ELEM_FIELD(object, mirror), ELEM_FIELD(object, flags), ELEM_FIELD(object, values),
        ELEM_FIELD(object, text), ELEM_FIELD(object, guidField)};
    return f;
}

const std::vector<FieldDesc>& LineFields() {
    static const std::vector<FieldDesc> f{ELEM_FIELD(line, begin), ELEM_FIELD(line, end), ELEM_FIELD(line, pen),
                                          ELEM_FIELD(line, lineType), ELEM_FIELD(line, guidField)};
    return f;
}

// Only "center" falls under the distance limit of FarCoordinateOf; the radius does not, so an arc
// may reach farther out than its centre may lie.
const std::vector<FieldDesc>& ArcFields() {
    static const std::vector<FieldDesc> f{ELEM_FIELD(arc, center),     ELEM_FIELD(arc, radius),
                                          ELEM_FIELD(arc, beginAngle), ELEM_FIELD(arc, endAngle),
                                          ELEM_FIELD(arc, ratio),      ELEM_FIELD(arc, pen),
                                          ELEM_FIELD(arc, lineType),   ELEM_FIELD(arc, guidField)};
    return f;
}

// The record holds just this link. The member lists are in Project::groups and go to the file
// under "groups", apart from the elements.
const std::vector<FieldDesc>& GroupFields() {
    static const std::vector<FieldDesc> f{ELEM_FIELD(group, link)};
    return f;
}

const std::vector<FieldDesc>& SlabFields() {
    static const std::vector<FieldDesc> f{
        ELEM_FIELD(slab, level), ELEM_FIELD(slab, thickness), ELEM_FIELD(slab, attr),
        ELEM_FIELD(slab, fillOrComposite), ELEM_FIELD(slab, material), ELEM_FIELD(slab, flags), POLY_FIELDS(slab),
        ELEM_FIELD(slab, values), ELEM_FIELD(slab, text), ELEM_FIELD(slab, block)};
    return f;
}

// The pivotBegin, pivotEnd and level values are held to the distance limit in FarCoordinateOf, as
// is the outline, which lies in the memo and not in this record.
const std::vector<FieldDesc>& RoofFields() {
    static const std::vector<FieldDesc> f{
        ELEM_FIELD(roof, level), ELEM_FIELD(roof, thickness), ELEM_FIELD(roof, slopeAngle),
        ELEM_FIELD(roof, pivotBegin), ELEM_FIELD(roof, pivotEnd), ELEM_FIELD(roof, roofKind),
        ELEM_FIELD(roof, sideFlag), ELEM_FIELD(roof, flags), ELEM_FIELD(roof, attr),
        ELEM_FIELD(roof, fillOrComposite), ELEM_FIELD(roof, material), POLY_FIELDS(roof), ELEM_FIELD(roof, values),
        ELEM_FIELD(roof, text), ELEM_FIELD(roof, block)};
    return f;
}

// The fields give the level, the skirt and the number fields of the mesh; its points, lines and
// outline heights are in the memo slots, which MemoToJson and WriteMemo write as "meshPoints",
// "meshLines" and "meshLevels".
const std::vector<FieldDesc>& MeshFields() {
    static const std::vector<FieldDesc> f{
        ELEM_FIELD(mesh, level), ELEM_FIELD(mesh, skirtHeight), POLY_FIELDS(mesh), ELEM_FIELD(mesh, levelPoints),
        ELEM_FIELD(mesh, levelLines), ELEM_FIELD(mesh, values), ELEM_FIELD(mesh, attr), ELEM_FIELD(mesh, material),
        ELEM_FIELD(mesh, text)};
    return f;
}

// Both "bottom" and "stampPosition" are limited by FarCoordinateOf. The outline goes through the
// shared polygon keys, its points through the memo.
const std::vector<FieldDesc>& ZoneFields() {
    static const std::vector<FieldDesc> f{
        ELEM_FIELD(zone, libIndex), ELEM_FIELD(zone, category), ELEM_FIELD(zone, name), ELEM_FIELD(zone, number),
        ELEM_FIELD(zone, bottom), ELEM_FIELD(zone, height), ELEM_FIELD(zone, floorThickness),
        ELEM_FIELD(zone, stampPosition), ELEM_FIELD(zone, further), POLY_FIELDS(zone), ELEM_FIELD(zone, attr),
        ELEM_FIELD(zone, flags), ELEM_FIELD(zone, zoneFlag), ELEM_FIELD(zone, values)};
    return f;
}

// A type without a case gets the empty table, which is static so that the returned reference stays
// valid; its record then has no fields saved by name. A new element type needs a case here and a
// row in kTypeNames, or its name cannot be turned back into a type on loading.
const std::vector<FieldDesc>& FieldsOf(int32_t type) {
    static const std::vector<FieldDesc> none;
    switch (type) {
    case kElemWall: return WallFields();
    case kElemColumn: return ColumnFields();
    case kElemBeam: return BeamFields();
    case kElemWindow:
    case kElemDoor: return OpeningFields();
    case kElemObject:
    case kElemLamp: return ObjectFields();
    case kElemSlab: return SlabFields();
    case kElemRoof: return RoofFields();
    case kElemMesh: return MeshFields();
    case kElemZone: return ZoneFields();
    case kElemLine: return LineFields();
    case kElemArc: return ArcFields();
    case kElemGroup: return GroupFields();
    default: return none;
    }
}

// Works like ELEM_FIELD, over HostAttributeRecord: the member's spelling becomes the key in the
// file, and the offset counts from the start of the record.
#define ATTR_FIELD(part, member) \
    MakeField<decltype(HostAttributeRecord{}.part.member)>(#member, offsetof(HostAttributeRecord, part.member))

// One kind of attribute: its number in Project::attributes, the member of "attributes" that holds
// its list, and the fields that are copied one to one.
struct AttrKind {
    int32_t kind;
    const char* key;
    std::vector<FieldDesc> fields;
};

// Attributes are written and read in this order. What needs more than a plain copy is handled by
// hand in AttributesToJson and AttributesFromJson: a layer's "hidden" and "locked", and a
// composite's "skins", "skinCount" and "thickness". For this reason a composite lists only its
// flags here.
const std::vector<AttrKind>& AttrKinds() {
    static const std::vector<AttrKind> kinds{
        {kAttrPen, "pens", {ATTR_FIELD(pen, color), ATTR_FIELD(pen, width)}},
        {kAttrLayer, "layers", {ATTR_FIELD(layer, flags)}},
        {kAttrLineType, "lineTypes", {ATTR_FIELD(lineType, lineKind), ATTR_FIELD(lineType, period)}},
        {kAttrFill, "fills", {ATTR_FIELD(fill, fillKind), ATTR_FIELD(fill, pattern)}},
        {kAttrComposite, "composites", {ATTR_FIELD(composite, flags)}},
        {kAttrMaterial,
         "materials",
         {ATTR_FIELD(material, surface), ATTR_FIELD(material, transparency), ATTR_FIELD(material, texture)}},
        {kAttrZoneCategory,
         "zoneCategories",
         {ATTR_FIELD(zoneCategory, code), ATTR_FIELD(zoneCategory, stampName), ATTR_FIELD(zoneCategory, color)}},
        {kAttrCity, "cities", {ATTR_FIELD(city, latitude), ATTR_FIELD(city, longitude)}},
    };
    return kinds;
}

// Pairs the kind of a listing item with its key in a listing database. ProjectFromJson names the
// same four keys in its OnlyKeys list, so a new kind has to be added in both places.
const std::pair<int32_t, const char*> kListKinds[] = {
    {kListKey, "keys"}, {kListUnit, "units"}, {kListComponent, "components"}, {kListDescriptor, "descriptors"}};

// ElemTypeName compares the decimal text of a type with the first column, and ElemTypeFromName
// turns that column back with std::stoi. The numbers therefore need the form std::to_string gives:
// a "03" would load as 3 but would not be found when saving. Both columns must be free of
// duplicates, as the first match wins.
const char* const kTypeNames[][2] = {{"1", "wall"},   {"2", "column"}, {"3", "beam"}, {"4", "window"},
                                     {"5", "door"},   {"6", "object"}, {"7", "lamp"}, {"8", "slab"},
                                     {"9", "roof"},   {"10", "mesh"},  {"17", "zone"}, {"19", "line"},
                                     {"21", "arc"},   {"28", "group"}};

// Header bytes the file carries by name; the rest of the header is the host's and stays zero.
constexpr size_t kHeaderSize = sizeof(HostElemHeader);

// Memo slots: typed where their layout is known and their implicit entry 0 is empty, raw otherwise.
template <typename T>
std::vector<T> Items(const std::string& bytes) {
    // The division drops a remainder, so 20 bytes of 8-byte items would give two items and lose
    // four bytes; callers test the size first and leave odd sizes to "raw". The bytes are copied
    // because those of a string need not be aligned for T.
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

// Compares bit patterns, not values: an entry that holds -0.0 does not count as zero, so its slot
// goes to "raw", where it keeps its exact bytes. An empty list answers false, so a slot without an
// entry 0 takes that way as well.
template <typename T>
bool FirstIsZero(const std::vector<T>& items) {
    static const T zero{};
    return !items.empty() && std::memcmp(&items[0], &zero, sizeof(T)) == 0;
}

// Picks a form for each slot: readable numbers when they can give the same bytes back, else Base64
// in "raw" under the slot's number. WriteMemo makes the same decisions for text written directly,
// so a change to one belongs in the other. The result is an empty object when there is nothing to
// say, and callers then leave "memo" out.
Json MemoToJson(const Memo& memo, int32_t type) {
    Json j = Json::object();
    Json raw = Json::object();
    for (const auto& [slot, bytes] : memo.slots) {
        // A wall's two linked slots are left out, as hasLinkedA and hasLinkedB are in WallFields;
        // loading ends with RebuildOpeningLinks. For other element types slots with these numbers
        // are kept.
        if (type == kElemWall && (slot == kMemoLinkedA || slot == kMemoLinkedB))
            continue;
        bool typed = false;
        switch (slot) {
        case kMemoCoords:
            if (bytes.size() % sizeof(HostCoord) == 0) {
                auto items = Items<HostCoord>(bytes);
                // Entry 0 is implied in the file: three entries, the first all zero, come out as
                // two pairs, and MemoFromJson starts from one zero entry to reach three again. A
                // slot of no bytes fails this test and goes to "raw", which keeps it apart from an
                // empty "coords" list, meaning entry 0 alone.
                if (FirstIsZero(items)) {
                    Json list = Json::array();
                    for (size_t i = 1; i < items.size(); ++i)
                        list.push_back({items[i].x, items[i].y});
                    j["coords"] = std::move(list);
                    typed = true;
                }
            }
            break;
        case kMemoEnds:
            if (bytes.size() % 4 == 0) {
                auto items = Items<int32_t>(bytes);
                // The same implied entry 0 as for the coordinates. The numbers after it are
                // written as they are, not shifted for the entry left out: 0, 5, 9 becomes [5, 9].
                if (FirstIsZero(items)) {
                    Json list = Json::array();
                    for (size_t i = 1; i < items.size(); ++i)
                        list.push_back(items[i]);
                    j["ends"] = std::move(list);
                    typed = true;
                }
            }
            break;
        case kMemoArcs:
            // Arcs have no implied entry, so an empty slot is written as an empty list and comes
            // back as an empty slot.
            if (bytes.size() % sizeof(HostPolyArc) == 0) {
                Json list = Json::array();
                for (const HostPolyArc& a : Items<HostPolyArc>(bytes))
                    list.push_back({a.begin, a.end, a.angle});
                j["arcs"] = std::move(list);
                typed = true;
            }
            break;
        case kMemoItems:
            if (bytes.size() % sizeof(HostMemoItem) == 0) {
                Json list = Json::array();
                // Turns false at the first item whose reserved bytes are not zero. The typed form
                // has no key for those bytes, so the list built so far is then dropped and the
                // whole slot goes to "raw".
                bool plain = true;
                for (const HostMemoItem& item : Items<HostMemoItem>(bytes)) {
                    static const uint8_t zero[16] = {};
                    plain = plain && std::memcmp(item.reserved, zero, 16) == 0;
                    Json e{{"values", item.value}};
                    // A zero polygon or zero flags is left out, because MemoFromJson takes 0 for
                    // an absent key.
                    if (item.polygon)
                        e["polygon"] = item.polygon;
                    if (item.flags)
                        e["flags"] = item.flags;
                    list.push_back(std::move(e));
                }
                if (plain) {
                    j["items"] = std::move(list);
                    typed = true;
                }
            }
            break;
        case kMemoEdgeAngles:
            if (bytes.size() % sizeof(HostEdgeAngle) == 0) {
                auto items = Items<HostEdgeAngle>(bytes);
                // Two conditions decide here: entry 0 must be zero, as it is implied, and the
                // reserved number of the later entries must be zero, as MemoFromJson puts 0 there.
                bool plain = FirstIsZero(items);
                Json list = Json::array();
                for (size_t i = 1; i < items.size(); ++i) {
                    plain = plain && items[i].reserved == 0;
                    list.push_back({items[i].kind, items[i].angle});
                }
                if (plain) {
                    j["edgeAngles"] = std::move(list);
                    typed = true;
                }
            }
            break;
        case kMemoMeshLevels:
            if (bytes.size() % 8 == 0) {
                j["meshLevels"] = Items<double>(bytes);
                typed = true;
            }
            break;
        case kMemoMeshPoints:
            if (bytes.size() % sizeof(HostMeshPoint) == 0) {
                // The five values are told apart by position alone, so their order is part of the
                // format and must match the order in which MemoFromJson takes t[0] to t[4].
                Json list = Json::array();
                for (const HostMeshPoint& p : Items<HostMeshPoint>(bytes))
                    list.push_back({p.x, p.y, p.z, p.pointIndex, p.flags});
                j["meshPoints"] = std::move(list);
                typed = true;
            }
            break;
        case kMemoMeshLines:
            if (bytes.size() % 4 == 0) {
                j["meshLines"] = Items<int32_t>(bytes);
                typed = true;
            }
            break;
        default:
            break;
        }
        // A slot gets here untyped when its number has no case above, when its size is not a whole
        // number of items, or when a zero test failed. The key is the plain decimal number, the
        // one spelling that MemoFromJson accepts.
        if (!typed)
            raw[std::to_string(slot)] = Base64Encode(bytes);
    }
    // Parameters are held in memo.params and not as bytes in a slot, which is why "raw" refuses
    // the number kMemoParams on loading.
    if (!memo.params.empty()) {
        Json list = Json::array();
        for (const StoredParam& p : memo.params)
            list.push_back(ParamToJson(p));
        j["params"] = std::move(list);
    }
    if (!raw.empty())
        j["raw"] = std::move(raw);
    return j;
}

// The key must be present: indexing a const object with an absent key is undefined in the JSON
// library, so callers test contains() first. What is checked here is that the value is a list.
const Json& ArrayOf(const Json& j, const char* key, const std::string& place) {
    const Json& v = j[key];
    RequireArray(v, place, key);
    return v;
}

// Takes whole numbers too, so a coordinate written as 3 reads as 3.0. The message names the field
// but not the position inside the list; that comes from `place` where the caller puts it there.
double Num(const Json& v, const std::string& place, const char* key) {
    if (!v.is_number())
        Fail(place, std::string("field \"") + key + "\": expected numbers");
    return v.get<double>();
}

// What is wrong with a coordinate (metres) farther than kMaxCoordinate from the origin.
std::string OutOfReach(double v) {
    char range[64];
    std::snprintf(range, sizeof range, "%g is out of range %g to %g metres", v, -kMaxCoordinate, kMaxCoordinate);
    return range;
}

// A coordinate (metres) within kMaxCoordinate of the origin; else the read fails naming the field and the value.
void RequireNear(double v, const std::string& place, const char* key) {
    // The test asks for "within" and not for "beyond": a NaN makes the comparison false and so
    // goes on to the failure.
    if (std::fabs(v) <= kMaxCoordinate)
        return;
    Fail(place, std::string("field \"") + key + "\": " + OutOfReach(v));
}

// A number with a decimal point, such as 1.0, is held as floating point and refused, and so is
// 2147483648, one above the highest 32-bit value.
int32_t Int(const Json& v, const std::string& place, const char* key) {
    if (!v.is_number_integer() || v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX)
        Fail(place, std::string("field \"") + key + "\": expected 32-bit integers");
    return int32_t(v.get<int64_t>());
}

// The length must match exactly. A pair with a third number fails, so extra values are reported
// and not silently dropped.
const Json& Tuple(const Json& v, size_t n, const std::string& place, const char* key) {
    if (!v.is_array() || v.size() != n)
        Fail(place, std::string("field \"") + key + "\": expected lists of " + std::to_string(n) + " values");
    return v;
}

// The reverse of Items: the items' memory as it lies, with its padding and byte order. This works
// for plain structures only, and it is why the vectors above are built from fully initialised
// items.
template <typename T>
std::string Bytes(const std::vector<T>& items) {
    return std::string(reinterpret_cast<const char*>(items.data()), items.size() * sizeof(T));
}

// Rebuilds the slots from what MemoToJson or WriteMemo wrote. A key that is present creates its
// slot even when its list is empty, and an absent key creates none, so the two cases survive a
// round trip. The typed keys are read first and "raw" last.
Memo MemoFromJson(const Json& j, const std::string& place) {
    RequireObject(j, place);
    OnlyKeys(j, place, {"coords", "ends", "arcs", "items", "edgeAngles", "meshLevels", "meshPoints", "meshLines",
                        "params", "raw"});
    Memo memo;
    if (j.contains("coords")) {
        // The one entry made here is zero and stands for the implied entry 0: two listed pairs
        // give three entries in the slot.
        std::vector<HostCoord> items(1);
        const Json& listed = ArrayOf(j, "coords", place);
        items.reserve(items.size() + listed.size());
        for (const Json& p : listed) {
            const Json& t = Tuple(p, 2, place, "coords");
            items.push_back(HostCoord{Num(t[0], place, "coords"), Num(t[1], place, "coords")});
        }
        memo.slots[kMemoCoords] = Bytes(items);
    }
    if (j.contains("ends")) {
        // Entry 0 is put back here as well, so [5, 9] becomes 0, 5, 9 in memory.
        std::vector<int32_t> items(1);
        const Json& listed = ArrayOf(j, "ends", place);
        items.reserve(items.size() + listed.size());
        for (const Json& e : listed)
            items.push_back(Int(e, place, "ends"));
        memo.slots[kMemoEnds] = Bytes(items);
    }
    if (j.contains("arcs")) {
        // Starts empty, unlike the coordinates, since the arcs are written in full without an
        // implied entry.
        std::vector<HostPolyArc> items;
        const Json& listed = ArrayOf(j, "arcs", place);
        items.reserve(items.size() + listed.size());
        for (const Json& a : listed) {
            const Json& t = Tuple(a, 3, place, "arcs");
            items.push_back(HostPolyArc{Int(t[0], place, "arcs"), Int(t[1], place, "arcs"), Num(t[2], place, "arcs")});
        }
        memo.slots[kMemoArcs] = Bytes(items);
    }
    if (j.contains("items")) {
        std::vector<HostMemoItem> items;
        size_t k = 0;
        for (const Json& e : ArrayOf(j, "items", place)) {
            // The text gives the place in the file for messages, such as
            // "elements[3].memo.items[0]", counted from 0.
            std::string at = place + ".items[" + std::to_string(k++) + "]";
            RequireObject(e, at);
            OnlyKeys(e, at, {"values", "polygon", "flags"});
            // Zeroes the reserved bytes too. Left unset, they could make the next save find the
            // item not plain and write the whole slot as Base64.
            HostMemoItem item{};
            // "values" must be there with exactly eight numbers; "polygon" and "flags" may be
            // absent and then read as 0, which matches what the save leaves out.
            const Json& values = Tuple(Need(e, "values", at), 8, at, "values");
            for (int i = 0; i < 8; ++i)
                item.value[i] = Num(values[size_t(i)], at, "values");
            item.polygon = int32_t(IntField(e, "polygon", at, 0, INT32_MIN, INT32_MAX));
            item.flags = int32_t(IntField(e, "flags", at, 0, INT32_MIN, INT32_MAX));
            items.push_back(item);
        }
        memo.slots[kMemoItems] = Bytes(items);
    }
    if (j.contains("edgeAngles")) {
        std::vector<HostEdgeAngle> items(1);
        const Json& listed = ArrayOf(j, "edgeAngles", place);
        items.reserve(items.size() + listed.size());
        for (const Json& e : listed) {
            const Json& t = Tuple(e, 2, place, "edgeAngles");
            // The leading 0 is the reserved member. With it the entry passes the test for zero
            // that the typed form needs on the next save.
            items.push_back(HostEdgeAngle{0, Int(t[0], place, "edgeAngles"), Num(t[1], place, "edgeAngles")});
        }
        memo.slots[kMemoEdgeAngles] = Bytes(items);
    }
    if (j.contains("meshLevels")) {
        std::vector<double> items;
        const Json& listed = ArrayOf(j, "meshLevels", place);
        items.reserve(items.size() + listed.size());
        for (const Json& e : listed)
            items.push_back(Num(e, place, "meshLevels"));
        memo.slots[kMemoMeshLevels] = Bytes(items);
    }
    if (j.contains("meshPoints")) {
        std::vector<HostMeshPoint> items;
        const Json& listed = ArrayOf(j, "meshPoints", place);
        items.reserve(items.size() + listed.size());
        for (const Json& e : listed) {
            const Json& t = Tuple(e, 5, place, "meshPoints");
            items.push_back(HostMeshPoint{Num(t[0], place, "meshPoints"), Num(t[1], place, "meshPoints"),
                                          Num(t[2], place, "meshPoints"), Int(t[3], place, "meshPoints"),
                                          Int(t[4], place, "meshPoints")});
        }
        memo.slots[kMemoMeshPoints] = Bytes(items);
    }
    if (j.contains("meshLines")) {
        std::vector<int32_t> items;
        const Json& listed = ArrayOf(j, "meshLines", place);
        items.reserve(items.size() + listed.size());
        for (const Json& e : listed)
            items.push_back(Int(e, place, "meshLines"));
        memo.slots[kMemoMeshLines] = Bytes(items);
    }
    if (j.contains("params")) {
        size_t k = 0;
        for (const Json& p : ArrayOf(j, "params", place))
            memo.params.push_back(ParamFromJson(p, place + ".params[" + std::to_string(k++) + "]"));
    }
    if (j.contains("raw")) {
        const Json& raw = j["raw"];
        RequireObject(raw, place + ".raw");
        for (auto it = raw.begin(); it != raw.end(); ++it) {
            // Slot 0 does not exist, so it serves as the mark for a key that is no number or is
            // too large for an int; the range test below then refuses it.
            int slot = 0;
            try {
                slot = std::stoi(it.key());
            } catch (...) {
                slot = 0;
            }
            // std::stoi also takes "07", "+7" and "7x" as 7. Turning the number back into text and
            // comparing it with the key refuses these, so that two different keys cannot mean the
            // same slot.
            if (slot < 1 || slot > kMemoSlots || slot == kMemoParams || std::to_string(slot) != it.key())
                Fail(place + ".raw", "field \"" + it.key() + "\": expected a memo slot number from 1 to 45 (not 5)");
            // When a file gives a slot both by its typed key and here, these bytes replace the
            // typed ones, because "raw" is read last.
            memo.slots[slot] = BytesField(raw, it.key().c_str(), place + ".raw");
        }
    }
    return memo;
}

// The built-in default of the type is what the record is compared with. ReadRecord and
// ElementFromJson start from the same default, so writer and reader must keep using the same one:
// what the file leaves unsaid is taken from it. kHeaderSize keeps the header out of the
// comparison, as callers write its parts by name.
Json RecordToJson(const HostElemRecord& record, int32_t type) {
    Json j = Json::object();
    HostElemRecord reference = BuiltInDefault(type);
    WriteFields(j, FieldsOf(type), &record, &reference, sizeof record, kHeaderSize);
    return j;
}

// Fills the record from the built-in default and then from the file, and returns the key names
// that ReadFields put into `taken`. DefaultFromJson starts its list of allowed keys with them.
std::vector<std::string> ReadRecord(const Json& j, HostElemRecord& record, int32_t type, const std::string& place) {
    record = BuiltInDefault(type);
    std::vector<std::string> taken;
    ReadFields(j, FieldsOf(type), &record, sizeof record, kHeaderSize, place, taken);
    return taken;
}

// The type comes before the other members, because it decides which default and which field table
// the rest is read with. ElemTypeFromName answers 0 for an unknown name, so 0 cannot stand for a
// real type.
int32_t TypeField(const Json& j, const std::string& place) {
    Need(j, "type", place);
    std::string name = TextField(j, "type", place, "");
    int32_t type = ElemTypeFromName(name);
    if (!type)
        Fail(place, "field \"type\": unknown element type \"" + name + "\"");
    return type;
}

// "database" is written even when it is 0, while an empty code and a zero item or refKind are left
// out. EntriesFromJson fills in the same values for absent keys, so the entry comes back
// unchanged.
Json EntriesToJson(const std::vector<ListEntry>& entries) {
    Json list = Json::array();
    for (const ListEntry& l : entries) {
        Json e = Json::object();
        if (!l.code.empty())
            e["code"] = l.code;
        e["database"] = l.databaseId;
        if (l.index)
            e["item"] = l.index;
        if (l.refKind)
            e["refKind"] = l.refKind;
        list.push_back(e);
    }
    return list;
}

// A list without entries gets no key, so an element without listings gives an empty object and
// ElementToJson leaves "listing" out.
Json ListingToJson(const Element& e) {
    Json j = Json::object();
    const Listing& listing = e.Listings();
    if (!listing.components.empty())
        j["components"] = EntriesToJson(listing.components);
    if (!listing.descriptors.empty())
        j["descriptors"] = EntriesToJson(listing.descriptors);
    if (!listing.properties.empty())
        j["properties"] = EntriesToJson(listing.properties);
    return j;
}

// An absent key means an empty list and is no error. Negative "database" and "item" numbers are
// refused, while refKind may take the full 32-bit range.
std::vector<ListEntry> EntriesFromJson(const Json& j, const char* key, const std::string& place) {
    std::vector<ListEntry> out;
    if (!j.contains(key))
        return out;
    size_t k = 0;
    for (const Json& e : ArrayOf(j, key, place)) {
        std::string at = place + "." + key + "[" + std::to_string(k++) + "]";
        RequireObject(e, at);
        OnlyKeys(e, at, {"code", "database", "item", "refKind"});
        ListEntry l;
        l.code = TextField(e, "code", at, "");
        // A code of 31 bytes passes and one of 32 is refused. The count is in bytes, so a text
        // with multi-byte characters reaches it sooner. ProjectFromJson sets the same limit for
        // the codes of listing items.
        if (l.code.size() >= 32)
            Fail(at, "field \"code\": longer than 31 bytes");
        l.databaseId = int32_t(IntField(e, "database", at, 0, 0, INT32_MAX));
        l.index = int32_t(IntField(e, "item", at, 0, 0, INT32_MAX));
        l.refKind = int32_t(IntField(e, "refKind", at, 0, INT32_MIN, INT32_MAX));
        out.push_back(std::move(l));
    }
    return out;
}

// The element as the file holds it, with `record` in place of its own (a save may renumber it).
Json ElementToJson(const Element& e, const HostElemRecord& record) {
    // The header is taken from the record passed in, not from the element, and so are the fields
    // below, so that the values written come from one source.
    const HostElemHeader& h = record.header;
    Json j;
    j["type"] = ElemTypeName(h.typeId);
    j["guid"] = GuidText(h.guid);
    if (h.variation)
        j["variation"] = CodeToText(h.variation);
    j["story"] = h.story;
    j["layer"] = h.layer;
    j["modStamp"] = h.modStamp;
    // The fields become members of the element's own object, next to "type" and "guid", and not an
    // object of their own. Hence a field in a table must not carry one of the names used here.
    Json fields = RecordToJson(record, h.typeId);
    for (auto& [k, v] : fields.items())
        j[k] = std::move(v);
    Json memo = MemoToJson(e.memo, h.typeId);
    if (!memo.empty())
        j["memo"] = std::move(memo);
    Json listing = ListingToJson(e);
    if (!listing.empty())
        j["listing"] = std::move(listing);
    // Presence is a flag of its own: user data without bytes is still written, with an empty
    // "data", and so stays apart from an element that has none.
    if (e.userData.present) {
        j["userData"] = {{"version", e.userData.version},
                         {"platformSign", e.userData.platformSign},
                         {"flags", e.userData.flags},
                         {"data", Base64Encode(e.userData.bytes)}};
    }
    return j;
}

// The memo as MemoToJson makes it, written as the member "memo" of the open object when it has anything.
void WriteMemo(PrettyText& out, const Memo& memo, int32_t type) {
    // The rule by which MemoToJson skips a wall's linked slots. It stands in a function because it
    // is needed twice, for the question whether there is anything to write and in the loop.
    auto kept = [type](int slot) { return !(type == kElemWall && (slot == kMemoLinkedA || slot == kMemoLinkedB)); };
    // The answer is needed before "memo" is opened, since text that has been written cannot be
    // taken back. A wall whose memo holds just the linked slots gets no "memo" at all.
    bool any = !memo.params.empty();
    for (const auto& slot : memo.slots)
        any = any || kept(slot.first);
    if (!any)
        return;
    out.Key("memo");
    out.BeginObject();
    // Collects the slots for "raw" until the typed keys and the parameters are out, as "raw" is an
    // object that must be written in one go. The pointers refer to bytes of the memo, which does
    // not change during the call.
    std::vector<std::pair<int, const std::string*>> raw;
    for (const auto& [slot, bytes] : memo.slots) {
        if (!kept(slot))
            continue;
        bool typed = false;
        switch (slot) {
        case kMemoCoords:
            if (bytes.size() % sizeof(HostCoord) == 0) {
                auto items = Items<HostCoord>(bytes);
                // Tested before the key goes out: after out.Key the slot could no longer change
                // over to "raw".
                if (FirstIsZero(items)) {
                    out.Key("coords");
                    out.BeginList();
                    for (size_t i = 1; i < items.size(); ++i) {
                        out.BeginLine();
                        out.Number(items[i].x);
                        out.Number(items[i].y);
                        out.EndLine();
                    }
                    out.EndList();
                    typed = true;
                }
            }
            break;
        case kMemoEnds:
            if (bytes.size() % 4 == 0) {
                auto items = Items<int32_t>(bytes);
                if (FirstIsZero(items)) {
                    out.Key("ends");
                    out.BeginLine();
                    for (size_t i = 1; i < items.size(); ++i)
                        out.Integer(items[i]);
                    out.EndLine();
                    typed = true;
                }
            }
            break;
        case kMemoArcs:
            if (bytes.size() % sizeof(HostPolyArc) == 0) {
                out.Key("arcs");
                out.BeginList();
                for (const HostPolyArc& a : Items<HostPolyArc>(bytes)) {
                    out.BeginLine();
                    out.Value(a.begin);
                    out.Value(a.end);
                    out.Value(a.angle);
                    out.EndLine();
                }
                out.EndList();
                typed = true;
            }
            break;
        case kMemoItems:
            if (bytes.size() % sizeof(HostMemoItem) == 0) {
                auto items = Items<HostMemoItem>(bytes);
                // The items are walked twice, once to test the reserved bytes and once to write.
                // MemoToJson can do both in one pass, as it can drop its list, but here nothing
                // may be written before the answer is known.
                bool plain = true;
                for (const HostMemoItem& item : items) {
                    static const uint8_t zero[16] = {};
                    plain = plain && std::memcmp(item.reserved, zero, 16) == 0;
                }
                if (plain) {
                    out.Key("items");
                    out.BeginList();
                    for (const HostMemoItem& item : items) {
                        out.BeginObject();
                        out.Key("values");
                        out.BeginLine();
                        for (double v : item.value)
                            out.Number(v);
                        out.EndLine();
                        if (item.polygon) {
                            out.Key("polygon");
                            out.Value(item.polygon);
                        }
                        if (item.flags) {
                            out.Key("flags");
                            out.Value(item.flags);
                        }
                        out.EndObject();
                    }
                    out.EndList();
                    typed = true;
                }
            }
            break;
        case kMemoEdgeAngles:
            if (bytes.size() % sizeof(HostEdgeAngle) == 0) {
                auto items = Items<HostEdgeAngle>(bytes);
                // As with the items, the test for entry 0 and for the reserved numbers is finished
                // before the first character is written.
                bool plain = FirstIsZero(items);
                for (size_t i = 1; i < items.size(); ++i)
                    plain = plain && items[i].reserved == 0;
                if (plain) {
                    out.Key("edgeAngles");
                    out.BeginList();
                    for (size_t i = 1; i < items.size(); ++i) {
                        out.BeginLine();
                        out.Value(items[i].kind);
                        out.Value(items[i].angle);
                        out.EndLine();
                    }
                    out.EndList();
                    typed = true;
                }
            }
            break;
        case kMemoMeshLevels:
            if (bytes.size() % 8 == 0) {
                out.Key("meshLevels");
                out.BeginLine();
                for (double v : Items<double>(bytes))
                    out.Number(v);
                out.EndLine();
                typed = true;
            }
            break;
        case kMemoMeshPoints:
            if (bytes.size() % sizeof(HostMeshPoint) == 0) {
                out.Key("meshPoints");
                out.BeginList();
                for (const HostMeshPoint& p : Items<HostMeshPoint>(bytes)) {
                    // The same order of five values as in MemoToJson, which MemoFromJson reads by
                    // position.
                    out.BeginLine();
                    out.Value(p.x);
                    out.Value(p.y);
                    out.Value(p.z);
                    out.Value(p.pointIndex);
                    out.Value(p.flags);
                    out.EndLine();
                }
                out.EndList();
                typed = true;
            }
            break;
        case kMemoMeshLines:
            if (bytes.size() % 4 == 0) {
                out.Key("meshLines");
                out.BeginLine();
                for (int32_t v : Items<int32_t>(bytes))
                    out.Integer(v);
                out.EndLine();
                typed = true;
            }
            break;
        default:
            break;
        }
        if (!typed)
            raw.emplace_back(slot, &bytes);
    }
    if (!memo.params.empty()) {
        out.Key("params");
        out.BeginList();
        for (const StoredParam& p : memo.params)
            WriteParam(out, p);
        out.EndList();
    }
    if (!raw.empty()) {
        out.Key("raw");
        out.BeginObject();
        for (const auto& [slot, bytes] : raw) {
            out.Key(std::to_string(slot));
            out.PlainText(Base64Encode(*bytes));
        }
        out.EndObject();
    }
    out.EndObject();
}

// Gives the text that EntriesToJson would give, with the same members left out. An empty list
// writes not even its key, so the caller need not test for it.
void WriteEntries(PrettyText& out, const char* key, const std::vector<ListEntry>& entries) {
    if (entries.empty())
        return;
    out.Key(key);
    out.BeginList();
    for (const ListEntry& l : entries) {
        out.BeginObject();
        if (!l.code.empty()) {
            out.Key("code");
            out.Text(l.code);
        }
        out.Key("database");
        out.Integer(l.databaseId);
        if (l.index) {
            out.Key("item");
            out.Integer(l.index);
        }
        if (l.refKind) {
            out.Key("refKind");
            out.Integer(l.refKind);
        }
        out.EndObject();
    }
    out.EndList();
}

// The element as ElementToJson makes it, written as the next value of `out`.
void WriteElement(PrettyText& out, const Element& e, const HostElemRecord& record) {
    // Follows ElementToJson step by step in the order of the members; a member added to one has to
    // be added to the other at the same place, or ProjectToJsonText and
    // ProjectToJsonTextByDocument give different texts.
    const HostElemHeader& h = record.header;
    out.BeginObject();
    out.Key("type");
    out.Text(ElemTypeName(h.typeId));
    out.Key("guid");
    WriteGuid(out, h.guid);
    if (h.variation) {
        out.Key("variation");
        out.Text(CodeToText(h.variation));
    }
    out.Key("story");
    out.Value(h.story);
    out.Key("layer");
    out.Value(h.layer);
    out.Key("modStamp");
    out.Value(h.modStamp);
    // The same default that RecordToJson compares with. The fields go straight into the element's
    // open object, between "modStamp" and "memo".
    HostElemRecord reference = BuiltInDefault(h.typeId);
    WriteFields(out, FieldsOf(h.typeId), &record, &reference, sizeof record, kHeaderSize);
    WriteMemo(out, e.memo, h.typeId);
    // The test comes first because an open "listing" object could not be withdrawn; WriteEntries
    // then skips the lists that are empty.
    if (const Listing& listing = e.Listings(); !listing.Empty()) {
        out.Key("listing");
        out.BeginObject();
        WriteEntries(out, "components", listing.components);
        WriteEntries(out, "descriptors", listing.descriptors);
        WriteEntries(out, "properties", listing.properties);
        out.EndObject();
    }
    if (e.userData.present) {
        out.Key("userData");
        out.BeginObject();
        out.Key("version");
        out.Value(e.userData.version);
        out.Key("platformSign");
        out.Value(e.userData.platformSign);
        out.Key("flags");
        out.Value(e.userData.flags);
        out.Key("data");
        out.PlainText(Base64Encode(e.userData.bytes));
        out.EndObject();
    }
    out.EndObject();
}

// Reads one element by itself: type, fields, header, memo, user data and listing. What depends on
// other parts of the project, such as whether the story, the layer and the owner wall exist and
// whether the GUID is new, is left to ProjectFromJson. A failure leaves as an exception that names
// the place.
Element ElementFromJson(const Json& j, const std::string& place) {
    RequireObject(j, place);
    Element e;
    int32_t type = TypeField(j, place);
    HostElemRecord record = BuiltInDefault(type);
    ReadFields(j, FieldsOf(type), &record, sizeof record, kHeaderSize, place);
    HostElemHeader& h = record.header;
    h.typeId = type;
    h.guid = GuidField(j, "guid", place);
    // Links, groups and the selection name elements by GUID, so an element with the null GUID is
    // refused here, before it can enter the project.
    if (IsNullGuid(h.guid))
        Fail(place, "field \"guid\": the null GUID names no element");
    std::string variation = TextField(j, "variation", place, "");
    // Without "variation" the value is 0, which matches the save leaving out a zero variation.
    h.variation = variation.empty() ? 0 : CodeFromText(variation, place, "variation");
    h.story = int16_t(IntField(j, "story", place, 0, INT16_MIN, INT16_MAX));
    // Layers are numbered from 1, and a missing "layer" means the first one. Whether that layer
    // exists is checked when the element is put into the project.
    h.layer = int16_t(IntField(j, "layer", place, 1, 1, INT16_MAX));
    h.modStamp = uint64_t(IntField(j, "modStamp", place, 0, 0, INT64_MAX));
    // The header parts above are written into the local record through `h`, so they must be set
    // before the record is handed over here.
    e.SetRecord(record);
    if (j.contains("memo"))
        e.memo = MemoFromJson(j["memo"], place + ".memo");
    // Waits until the memo is read, because the check covers the polygon and mesh points in the
    // memo along with the record's own points and levels.
    if (const std::string far = FarCoordinateOf(record, e.memo); !far.empty())
        Fail(place, far);
    if (j.contains("userData")) {
        const Json& u = j["userData"];
        std::string at = place + ".userData";
        RequireObject(u, at);
        OnlyKeys(u, at, {"version", "platformSign", "flags", "data"});
        // Follows from the key alone, so an empty "userData" object gives present data with
        // default values and no bytes.
        e.userData.present = true;
        e.userData.version = int16_t(IntField(u, "version", at, 0, INT16_MIN, INT16_MAX));
        e.userData.platformSign = uint16_t(IntField(u, "platformSign", at, kPlatformSignWin, 0, UINT16_MAX));
        e.userData.flags = int32_t(IntField(u, "flags", at, 0, INT32_MIN, INT32_MAX));
        e.userData.bytes = BytesField(u, "data", at);
    }
    if (j.contains("listing")) {
        const Json& l = j["listing"];
        std::string at = place + ".listing";
        RequireObject(l, at);
        OnlyKeys(l, at, {"components", "descriptors", "properties"});
        Listing listing;
        listing.components = EntriesFromJson(l, "components", at);
        listing.descriptors = EntriesFromJson(l, "descriptors", at);
        listing.properties = EntriesFromJson(l, "properties", at);
        e.SetListings(std::move(listing));
    }
    // Checks the keys against the fixed names and the field names of this type, so a wall field in
    // a column is reported as unknown. As it comes last, a wrong value in a known key is reported
    // before an unknown key.
    OnlyKeys(j, place,
             {"type", "guid", "variation", "story", "layer", "modStamp", "memo", "userData", "listing", "raw"},
             FieldsOf(type));
    return e;
}

// A module id is a pair; `first` goes to "developerId" and `second` to "localId". Callers add
// their own members to the same object.
Json ModuleIdJson(const ModuleId& id) { return {{"developerId", id.first}, {"localId", id.second}}; }

// Does not check for unknown keys, since the id shares its object with other members; callers run
// OnlyKeys with their full list. An absent number reads as 0.
ModuleId ModuleIdFromJson(const Json& j, const std::string& place) {
    return {int32_t(IntField(j, "developerId", place, 0, INT32_MIN, INT32_MAX)),
            int32_t(IntField(j, "localId", place, 0, INT32_MIN, INT32_MAX))};
}

// Writes a default like an element without a place in the building: no GUID, story or modification
// stamp. The type is not a member either, as it is the key under "defaults".
Json DefaultToJson(const ElemDefault& d, int32_t type) {
    Json j = RecordToJson(d.record, type);
    if (d.record.header.variation)
        j["variation"] = CodeToText(d.record.header.variation);
    // Layer 1 is what DefaultFromJson assumes, so only another layer is written.
    if (d.record.header.layer != 1)
        j["layer"] = d.record.header.layer;
    Json memo = MemoToJson(d.memo, type);
    if (!memo.empty())
        j["memo"] = memo;
    if (!d.addOnData.empty()) {
        Json list = Json::array();
        for (const DefaultAddOnData& a : d.addOnData) {
            Json e = ModuleIdJson(a.owner);
            e["platformSign"] = a.platformSign;
            e["version"] = a.version;
            e["flags"] = a.flags;
            e["data"] = Base64Encode(a.bytes);
            list.push_back(e);
        }
        j["addOnData"] = list;
    }
    return j;
}

// The counterpart of DefaultToJson. The type comes from the key under "defaults" and is set here
// in the header, and the keys are checked at the end against the field names plus the fixed ones.
ElemDefault DefaultFromJson(const Json& j, int32_t type, const std::string& place) {
    RequireObject(j, place);
    ElemDefault d;
    std::vector<std::string> allowed = ReadRecord(j, d.record, type, place);
    d.record.header.typeId = type;
    std::string variation = TextField(j, "variation", place, "");
    d.record.header.variation = variation.empty() ? 0 : CodeFromText(variation, place, "variation");
    d.record.header.layer = int16_t(IntField(j, "layer", place, 1, 1, INT16_MAX));
    if (j.contains("memo"))
        d.memo = MemoFromJson(j["memo"], place + ".memo");
    if (j.contains("addOnData")) {
        size_t k = 0;
        for (const Json& a : ArrayOf(j, "addOnData", place)) {
            std::string at = place + ".addOnData[" + std::to_string(k++) + "]";
            RequireObject(a, at);
            OnlyKeys(a, at, {"developerId", "localId", "platformSign", "version", "flags", "data"});
            DefaultAddOnData data;
            // Reads "developerId" and "localId" from the same object as the bytes; OnlyKeys above
            // lists them for that reason.
            data.owner = ModuleIdFromJson(a, at);
            data.platformSign = uint16_t(IntField(a, "platformSign", at, kPlatformSignWin, 0, UINT16_MAX));
            data.version = int16_t(IntField(a, "version", at, 0, INT16_MIN, INT16_MAX));
            data.flags = int32_t(IntField(a, "flags", at, 0, INT32_MIN, INT32_MAX));
            data.bytes = BytesField(a, "data", at);
            d.addOnData.push_back(std::move(data));
        }
    }
    for (const FieldDesc& f : FieldsOf(type))
        allowed.push_back(f.name);
    allowed.insert(allowed.end(), {"raw", "variation", "layer", "memo", "addOnData"});
    OnlyKeys(j, place, allowed);
    return d;
}

// A project as the constructor makes it, built once. ProjectFromParts starts loading from such a
// project, so this one shows what a file would get for a member it does not mention.
const Project& FreshProject() {
    static const Project fresh;
    return fresh;
}

// Writes a list for each kind in AttrKinds. The index of an attribute is not written: loading
// numbers the entries again by their position, the first being 1.
Json AttributesToJson(const Project& project) {
    Json j = Json::object();
    for (const AttrKind& kind : AttrKinds()) {
        auto it = project.attributes.find(kind.kind);
        if (it == project.attributes.end() || it->second.empty()) {
            // A fresh project holds a pen, a layer, a line type, a fill and a material of its own: a project
            // that has none of one of them says so, or it would load again with the fresh one's.
            if (FreshProject().attributes.count(kind.kind) != 0)
                j[kind.key] = Json::array();
            continue;
        }
        Json list = Json::array();
        for (const Attribute& a : it->second) {
            Json e;
            // The length is limited by strnlen, so a name that fills its array without a
            // terminator is not read past the end.
            e["name"] = std::string(a.record.name, strnlen(a.record.name, sizeof a.record.name));
            // Starts as zeros and takes over the kind, index and name, so that what differs from
            // it is what the fields below have to say.
            HostAttributeRecord reference{};
            reference.kind = a.record.kind;
            reference.index = a.record.index;
            std::memcpy(reference.name, a.record.name, sizeof reference.name);
            if (kind.kind == kAttrLayer) {
                // Layers read better as two flags; the rest of the word goes through "flags".
                e["hidden"] = (a.record.layer.flags & kLayerHidden) != 0;
                e["locked"] = (a.record.layer.flags & kLayerLocked) != 0;
                // The two bits written by name are copied into the reference. A word with just the
                // hidden bit then equals it, and "flags" is needed only when other bits are set
                // too.
                reference.layer.flags = a.record.layer.flags & (kLayerHidden | kLayerLocked);
            }
            // Count and thickness have no entry in the field table. Making the reference equal to
            // the record in both keeps WriteFields from seeing a difference there; they are
            // handled below.
            if (kind.kind == kAttrComposite) {
                reference.composite.skinCount = a.record.composite.skinCount;
                reference.composite.thickness = a.record.composite.thickness;
            }
            WriteFields(e, kind.fields, &a.record, &reference, sizeof a.record, offsetof(HostAttributeRecord, pen));
            if (kind.kind == kAttrComposite) {
                Json skins = Json::array();
                for (const HostCompositeSkin& s : a.skins) {
                    Json sj{{"fill", s.fill}, {"contourPen", s.contourPen}, {"secondPen", s.secondPen},
                            {"thirdPen", s.thirdPen}, {"thickness", s.thickness}};
                    // Zero flags are left out, since loading reads an absent "flags" of a skin as
                    // 0.
                    if (s.flags)
                        sj["flags"] = s.flags;
                    skins.push_back(sj);
                }
                e["skins"] = skins;
                // Only a count or thickness that disagrees with the skins needs saying.
                double total = 0.0;
                // Adds up in the order of the list, as AttributesFromJson does. Floating-point
                // sums depend on the order, and the exact comparison below counts on both sides
                // getting the same one.
                for (const HostCompositeSkin& s : a.skins)
                    total += s.thickness;
                if (a.record.composite.skinCount != int32_t(a.skins.size()))
                    e["skinCount"] = a.record.composite.skinCount;
                // An exact comparison on purpose of the round trip: even a difference in the last
                // bit is written, as loading would otherwise put the sum in place of the stored
                // value.
                if (a.record.composite.thickness != total)
                    e["thickness"] = a.record.composite.thickness;
            }
            list.push_back(e);
        }
        j[kind.key] = list;
    }
    return j;
}

// Replaces the lists of the kinds the file names and leaves the others as the fresh project has
// them, so an empty list is not the same as an absent key. The layers must be in place before the
// elements are added, because each element's layer is looked up then.
void AttributesFromJson(const Json& j, Project& project, const std::string& place) {
    RequireObject(j, place);
    std::vector<std::string> keys;
    for (const AttrKind& kind : AttrKinds())
        keys.push_back(kind.key);
    OnlyKeys(j, place, keys);
    for (const AttrKind& kind : AttrKinds()) {
        if (!j.contains(kind.key))
            continue;
        // Clears the fresh project's own attributes of this kind, so that the file's list stands
        // alone and its numbering starts at 1.
        std::vector<Attribute>& list = project.attributes[kind.kind];
        list.clear();
        const Json& entries = ArrayOf(j, kind.key, place);
        // Indices are 16-bit: a longer list is refused before any of it is read.
        if (entries.size() > size_t(kMaxAttributes))
            Fail(place, std::string("field \"") + kind.key + "\": more than " + std::to_string(kMaxAttributes) +
                            " attributes");
        list.reserve(entries.size());
        // Holds the names met so far in this kind. The same name may be used in another kind, as
        // the set is made anew for each.
        std::unordered_set<std::string> names;
        size_t k = 0;
        for (const Json& e : entries) {
            std::string at = place + "." + kind.key + "[" + std::to_string(k++) + "]";
            RequireObject(e, at);
            Attribute a;
            a.record.kind = kind.kind;
            // The index is the position counted from 1 and holds because the attribute is pushed
            // onto the list at the end of this round. The size limit above keeps it within 16
            // bits.
            a.record.index = int16_t(list.size() + 1);
            std::string name = TextField(e, "name", at, "");
            // The name must leave room for its terminator, so the longest one allowed is a byte
            // shorter than the array; the copy below takes size() + 1 bytes.
            if (name.empty() || name.size() >= sizeof a.record.name)
                Fail(at, "field \"name\": expected a text of 1 to 255 bytes");
            // The record holds the name up to its terminator: a NUL inside would cut it.
            if (name.find('\0') != std::string::npos)
                Fail(at, "field \"name\": contains a NUL character");
            std::memcpy(a.record.name, name.c_str(), name.size() + 1);
            if (!names.insert(name).second)
                Fail(at, "field \"name\": \"" + name + "\" is used twice");
            // Gathers the keys this entry may have while it is read; the list differs by kind, so
            // the check for unknown keys comes after the special cases below.
            std::vector<std::string> allowed{"name"};
            ReadFields(e, kind.fields, &a.record, sizeof a.record, offsetof(HostAttributeRecord, pen), at, allowed);
            for (const FieldDesc& f : kind.fields)
                allowed.push_back(f.name);
            allowed.push_back("raw");
            // Comes after ReadFields, which may set the whole word from "flags". The bits are only
            // added: a "hidden" of false does not clear a hidden bit that "flags" has set.
            if (kind.kind == kAttrLayer) {
                allowed.insert(allowed.end(), {"hidden", "locked"});
                if (BoolField(e, "hidden", at, false))
                    a.record.layer.flags |= kLayerHidden;
                if (BoolField(e, "locked", at, false))
                    a.record.layer.flags |= kLayerLocked;
            }
            if (kind.kind == kAttrComposite) {
                allowed.insert(allowed.end(), {"skins", "skinCount", "thickness"});
                size_t s = 0;
                double total = 0.0;
                if (e.contains("skins"))
                    for (const Json& sj : ArrayOf(e, "skins", at)) {
                        std::string sat = at + ".skins[" + std::to_string(s++) + "]";
                        RequireObject(sj, sat);
                        OnlyKeys(sj, sat, {"fill", "contourPen", "secondPen", "thirdPen", "flags", "thickness"});
                        HostCompositeSkin skin{};
                        skin.fill = int16_t(IntField(sj, "fill", sat, 0, INT16_MIN, INT16_MAX));
                        skin.contourPen = int16_t(IntField(sj, "contourPen", sat, 0, INT16_MIN, INT16_MAX));
                        skin.secondPen = int16_t(IntField(sj, "secondPen", sat, 0, INT16_MIN, INT16_MAX));
                        skin.thirdPen = int16_t(IntField(sj, "thirdPen", sat, 0, INT16_MIN, INT16_MAX));
                        skin.flags = int32_t(IntField(sj, "flags", sat, 0, INT32_MIN, INT32_MAX));
                        skin.thickness = NumberField(sj, "thickness", sat, 0.0);
                        total += skin.thickness;
                        a.skins.push_back(skin);
                    }
                // Without "skinCount" and "thickness" the values follow from the skins: two skins
                // of 0.1 and 0.2 give a count of 2 and their sum. Values given in the file take
                // precedence, even when they disagree with the skins.
                a.record.composite.skinCount =
                    int32_t(IntField(e, "skinCount", at, int64_t(a.skins.size()), 0, INT32_MAX));
                a.record.composite.thickness = NumberField(e, "thickness", at, total);
            }
            OnlyKeys(e, at, allowed);
            list.push_back(std::move(a));
        }
    }
}

// The record with the library-part index a save gives it.
HostElemRecord SavedRecord(const HostElemRecord& record, int32_t type, const SaveChanges* changes) {
    // Works on a copy, so the project in memory keeps its own library-part indices while the file
    // gets the new ones. Without `changes` the record passes through as it is.
    HostElemRecord saved = record;
    if (changes)
        changes->Renumber(type, saved);
    return saved;
}

// Bytes of the project as a document's binary value: a reference to them, which the project writer writes as
// their base64 text (the project must outlive the document); or, with `kept`, an empty value that stands for the
// bytes where they lie (its subtype is their place in `kept`, from which the project writer reads them, and whose
// sizes the save counts for its progress).
Json BinaryOf(const char* bytes, size_t size, std::vector<std::string_view>* kept = nullptr) {
    if (kept) {
        // The view goes in first, so its place is size() - 1: the first block gets subtype 0, the
        // second 1. The writer finds the bytes by this number, so the list must not be reordered
        // afterwards.
        kept->emplace_back(bytes, size);
        return Json::binary(Json::binary_t::container_type{}, std::uint64_t(kept->size() - 1));
    }
    return BorrowedBytes(bytes, size);
}

// The project as the file holds it, except for its elements: the member "elements" is there, in its place,
// without a value (SaveProjectText writes the elements one by one). With `kept`, the bytes of module and
// project data stay where they are (BinaryOf).
Json ProjectToJsonWithoutElements(const Project& p, const SaveChanges* changes,
                                  std::vector<std::string_view>* kept = nullptr) {
    // The members are filled in the order they are meant to stand in. Optional ones are left out
    // when empty, and ProjectFromJson then keeps what a fresh project has or takes a default.
    Json j;
    j["format"] = kFormatName;
    j["version"] = kFormatVersion;
    j["project"] = {{"name", p.info.name}, {"shared", p.info.shared}, {"userId", p.info.userId}};
    if (!p.info.sharedLocation.empty())
        j["project"]["sharedLocation"] = p.info.sharedLocation;
    j["application"] = {{"kind", p.app.kind}, {"version", p.app.versionIndex}, {"release", p.app.release}};
    j["view"] = {{"database", p.currentDatabase}, {"areaUnit", p.areaUnit}, {"scale", p.drawingScale}};
    {
        Json shown = Json::array();
        for (int32_t type : p.view3D.shownTypes)
            shown.push_back(ElemTypeName(type));
        j["view3D"] = {{"shows", shown},
                       {"allStories", p.view3D.allStories},
                       {"firstStory", p.view3D.firstStory},
                       {"lastStory", p.view3D.lastStory},
                       {"cutting", p.view3D.cutting},
                       {"cutPlanes", p.view3D.cutPlanes}};
    }
    j["place"] = {{"north", p.place.north},
                  {"latitude", p.place.latitude},
                  {"longitude", p.place.longitude},
                  {"altitude", p.place.altitude},
                  {"city", p.place.city}};
    // Written when either part is set, then as a pair, since loading expects exactly two numbers.
    if (p.offsetX != 0.0 || p.offsetY != 0.0)
        j["offset"] = {p.offsetX, p.offsetY};
    Json stories = Json::array();
    for (const Story& s : p.stories)
        stories.push_back({{"index", s.index}, {"id", s.id}, {"name", s.name}, {"level", s.level}, {"height", s.height}});
    j["stories"] = stories;
    j["currentStory"] = p.currentStory;
    j["nextStoryId"] = p.nextStoryId;
    j["attributes"] = AttributesToJson(p);
    // A save that renumbers library parts also brings its own list of libraries; the indices given
    // by Renumber belong to that list, so both have to come from the same `changes`.
    const std::vector<std::string>& libraries = changes ? changes->libraries : p.libraries;
    if (!libraries.empty())
        j["libraries"] = libraries;
    if (!p.notes.empty())
        j["notes"] = p.notes;
    // Keeps the place of "elements" among the members. The streaming writers are told this key and
    // put the elements there.
    j["elements"] = nullptr;
    Json defaults = Json::object();
    for (const auto& [type, original] : p.defaults) {
        // The defaults hold library-part indices like elements do. They are copied before the
        // renumbering, because the project is const and keeps its own numbers.
        std::vector<ElemDefault> renumbered;
        if (changes) {
            renumbered = original;
            for (ElemDefault& d : renumbered)
                changes->Renumber(type, d.record);
        }
        const std::vector<ElemDefault>& list = changes ? renumbered : original;
        HostElemRecord builtIn = BuiltInDefault(type);
        // Skipping needs exactly one default that matches the built-in one byte for byte and has
        // no memo and no add-on data. The comparison uses the list after renumbering, which is
        // what would be written.
        bool plain = list.size() == 1 && list[0].memo.Empty() && list[0].addOnData.empty() &&
                     std::memcmp(&list[0].record, &builtIn, sizeof builtIn) == 0;
        if (plain)
            continue; // a default made on demand and never changed
        Json entries = Json::array();
        for (const ElemDefault& d : list)
            entries.push_back(DefaultToJson(d, type));
        defaults[ElemTypeName(type)] = entries;
    }
    if (!defaults.empty())
        j["defaults"] = defaults;
    Json current = Json::object();
    // Indices of the current defaults count from 1, as the loader requires, and it checks them
    // against the defaults read before.
    for (const auto& [type, index] : p.currentDefault)
        current[ElemTypeName(type)] = index;
    if (!current.empty())
        j["currentDefaults"] = current;
    if (!p.selection.empty()) {
        Json sel = Json::array();
        for (const HostGuid& g : p.selection)
            sel.push_back(GuidText(g));
        j["selection"] = sel;
    }
    if (!p.links.empty()) {
        Json links = Json::array();
        for (const Link& l : p.links)
            links.push_back({{"a", GuidText(l.a)}, {"b", GuidText(l.b)}, {"flags", l.flags}});
        j["links"] = links;
    }
    if (!p.solidLinks.empty()) {
        Json links = Json::array();
        for (const SolidLink& l : p.solidLinks)
            links.push_back({{"target", GuidText(l.target)}, {"operator", GuidText(l.op)}, {"kind", l.kind},
                             {"flags", l.flags}});
        j["solidLinks"] = links;
    }
    if (!p.listDatabases.empty()) {
        Json list = Json::array();
        for (const ListDatabase& db : p.listDatabases) {
            Json d;
            d["name"] = db.name;
            for (const auto& [kind, key] : kListKinds) {
                auto it = db.items.find(kind);
                // A kind without items gets no key. The loader skips absent keys, so an empty list
                // and no list come back alike.
                if (it == db.items.end() || it->second.empty())
                    continue;
                Json items = Json::array();
                for (const ListItem& item : it->second) {
                    Json e{{"code", item.code}};
                    if (!item.name.empty())
                        e["name"] = item.name;
                    if (!item.keyCode.empty())
                        e["keyCode"] = item.keyCode;
                    if (!item.unitCode.empty())
                        e["unitCode"] = item.unitCode;
                    if (item.quantity != 0.0)
                        e["quantity"] = item.quantity;
                    if (item.unitRef)
                        e["unitRef"] = item.unitRef;
                    if (!item.longText.empty())
                        e["text"] = item.longText;
                    items.push_back(e);
                }
                d[key] = items;
            }
            list.push_back(d);
        }
        j["listingDatabases"] = list;
    }
    if (!p.groups.empty()) {
        Json list = Json::array();
        for (const Group& g : p.groups) {
            Json members = Json::array();
            for (const HostGuid& m : g.members)
                members.push_back(GuidText(m));
            list.push_back({{"guid", GuidText(g.guid)}, {"members", members}});
        }
        j["groups"] = list;
    }
    if (!p.moduleData.empty()) {
        Json list = Json::array();
        for (const auto& [id, block] : p.moduleData) {
            Json e = ModuleIdJson(id);
            e["version"] = block.version;
            e["platformSign"] = block.platformSign;
            // Bytes, which the project writer writes as base64 text a piece at a time from where the project
            // holds them: a block may be the model tree of a large project, not held a second time.
            e["data"] = BinaryOf(block.bytes.data(), block.bytes.size(), kept);
            list.push_back(std::move(e));
        }
        j["moduleData"] = std::move(list);
    }
    if (!p.projectData.empty()) {
        Json list = Json::array();
        for (const auto& [id, bytes] : p.projectData) {
            Json e = ModuleIdJson(id);
            e["data"] = BinaryOf(bytes.data(), bytes.size(), kept);
            list.push_back(std::move(e));
        }
        j["projectData"] = std::move(list);
    }
    j["modStamp"] = p.modStamp;
    return j;
}

// For GUIDs that stand directly in a list, as in "selection" and "members"; a GUID that is a named
// member goes through GuidField. Here `key` serves only for the message.
HostGuid GuidValue(const Json& v, const std::string& place, const char* key) {
    HostGuid g{};
    if (!v.is_string() || !ParseGuid(v.get<std::string>(), g))
        Fail(place, std::string("field \"") + key + "\": expected a GUID text");
    return g;
}

// The elements of a project file, each converted as soon as its text is read (ParseJsonStreamed), in the file's
// order. Converting stops at the first element that fails; its failure is kept with its index, so that the checks
// that follow the reading meet it where the file has it.
struct ReadElements final : StreamedItems {
    // A deque, because ProjectFromJson takes elements off the front one by one and the memory can
    // go back along the way.
    std::deque<Element> elements;
    // Holds the first exception as it was thrown, of whatever type, so that ProjectFromParts can
    // still tell a format error from running out of memory after it is thrown again.
    std::exception_ptr failure;

    // Drops what an earlier list may have left, both the elements and the failure, so that the two
    // stay in step with the list now being read.
    void Begin() override {
        elements.clear();
        failure = nullptr;
    }
    void Item(Json& value, size_t index) override {
        // After a failure nothing is added, so elements.size() equals the index of the element
        // that failed.
        if (failure)
            return;
        try {
            elements.push_back(ElementFromJson(value, "elements[" + std::to_string(index) + "]"));
        } catch (...) {
            failure = std::current_exception();
        }
    }
};

// Fills `p`, a fresh project, from the document and the elements already converted. The order
// matters: stories and attributes come before the elements, which are checked against them, and
// the elements before the selection, links, solid links and groups, which name them. The first
// thing wrong throws and leaves `p` half filled, so callers pass a project they can throw away.
void ProjectFromJson(const Json& j, ReadElements& read, Project& p) {
    const std::string top = "(top)";
    RequireObject(j, top);
    OnlyKeys(j, top, {"format", "version", "project", "application", "view", "view3D", "place", "offset", "stories", "currentStory",
                      "nextStoryId", "attributes", "libraries", "notes", "elements", "defaults", "currentDefaults",
                      "selection", "links", "solidLinks", "groups", "listingDatabases", "moduleData", "projectData", "modStamp"});
    if (TextField(j, "format", top, "") != kFormatName)
        Fail(top, std::string("field \"format\": expected \"") + kFormatName + "\"");
    // The whole 32-bit range is read first and compared afterwards, so that a file of another
    // version gets the message with both numbers and not one about the range.
    int64_t version = IntField(j, "version", top, 0, 0, INT32_MAX);
    if (version != kFormatVersion)
        Fail(top, "field \"version\": this host reads version " + std::to_string(kFormatVersion) + ", the file has " +
                      std::to_string(version));
    if (j.contains("project")) {
        const Json& o = j["project"];
        RequireObject(o, "project");
        OnlyKeys(o, "project", {"name", "shared", "userId", "sharedLocation"});
        p.info.name = TextField(o, "name", "project", p.info.name);
        p.info.shared = BoolField(o, "shared", "project", false);
        p.info.userId = int16_t(IntField(o, "userId", "project", 0, INT16_MIN, INT16_MAX));
        p.info.sharedLocation = TextField(o, "sharedLocation", "project", "");
    }
    if (j.contains("application")) {
        const Json& o = j["application"];
        RequireObject(o, "application");
        OnlyKeys(o, "application", {"kind", "version", "release"});
        p.app.kind = int32_t(IntField(o, "kind", "application", 0, 0, 100));
        // An absent "version" of the application reads as 12 and an absent "release" as 1; the
        // save writes both.
        p.app.versionIndex = int16_t(IntField(o, "version", "application", 12, 0, INT16_MAX));
        p.app.release = int16_t(IntField(o, "release", "application", 1, 0, INT16_MAX));
    }
    if (j.contains("view")) {
        const Json& o = j["view"];
        RequireObject(o, "view");
        OnlyKeys(o, "view", {"database", "areaUnit", "scale"});
        p.currentDatabase = int32_t(IntField(o, "database", "view", kDatabaseFloorPlan, 1, 5));
        p.areaUnit = int32_t(IntField(o, "areaUnit", "view", 0, 0, 7));
        p.drawingScale = NumberField(o, "scale", "view", 100.0);
        // A scale of 0 or less is refused; an absent one counts as 100.
        if (p.drawingScale <= 0.0)
            Fail("view", "field \"scale\": must be positive");
    }
    if (j.contains("view3D")) {
        const Json& o = j["view3D"];
        RequireObject(o, "view3D");
        OnlyKeys(o, "view3D", {"shows", "allStories", "firstStory", "lastStory", "cutting", "cutPlanes"});
        // Without "shows" the fresh project's list of types stays. With it the list is replaced,
        // so an empty one shows no types.
        if (o.contains("shows")) {
            p.view3D.shownTypes.clear();
            for (const Json& t : ArrayOf(o, "shows", "view3D")) {
                int32_t type = t.is_string() ? ElemTypeFromName(t.get<std::string>()) : 0;
                if (!type)
                    Fail("view3D", "field \"shows\": expected element type names");
                p.view3D.shownTypes.push_back(type);
            }
        }
        p.view3D.allStories = BoolField(o, "allStories", "view3D", true);
        p.view3D.firstStory = int16_t(IntField(o, "firstStory", "view3D", 0, INT16_MIN, INT16_MAX));
        p.view3D.lastStory = int16_t(IntField(o, "lastStory", "view3D", 0, INT16_MIN, INT16_MAX));
        p.view3D.cutting = BoolField(o, "cutting", "view3D", false);
        p.view3D.cutPlanes = int32_t(IntField(o, "cutPlanes", "view3D", 0, INT32_MIN, INT32_MAX));
    }
    if (j.contains("place")) {
        const Json& o = j["place"];
        RequireObject(o, "place");
        OnlyKeys(o, "place", {"north", "latitude", "longitude", "altitude", "city"});
        p.place.north = NumberField(o, "north", "place", 0.0);
        p.place.latitude = NumberField(o, "latitude", "place", 0.0);
        p.place.longitude = NumberField(o, "longitude", "place", 0.0);
        p.place.altitude = NumberField(o, "altitude", "place", 0.0);
        p.place.city = int32_t(IntField(o, "city", "place", 0, 0, INT16_MAX));
    }
    if (j.contains("stories")) {
        // The file's stories take the place of those in the fresh project. When "stories" is
        // absent, that project's stories and its next story id stay in force.
        p.stories.clear();
        size_t k = 0;
        int16_t highestId = 0;
        std::unordered_set<int16_t> ids;
        for (const Json& s : ArrayOf(j, "stories", top)) {
            std::string at = "stories[" + std::to_string(k++) + "]";
            RequireObject(s, at);
            OnlyKeys(s, at, {"index", "id", "name", "level", "height"});
            Story story;
            story.index = int16_t(IntField(s, "index", at, 0, INT16_MIN, INT16_MAX));
            Need(s, "id", at);
            story.id = int16_t(IntField(s, "id", at, 0, 1, kMaxStoryId));
            story.name = TextField(s, "name", at, "");
            if (story.name.size() > size_t(kStoryNameMax))
                Fail(at, "field \"name\": longer than 32 bytes");
            story.level = NumberField(s, "level", at, 0.0);
            RequireNear(story.level, at, "level");
            story.height = NumberField(s, "height", at, 3.0);
            if (story.height <= 0.0)
                Fail(at, "field \"height\": must be positive");
            // The first story may have any index and each later one must be one higher: -1, 0, 1
            // is accepted and 0, 2 is not. The range test in storyExists relies on this.
            if (!p.stories.empty() && story.index != p.stories.back().index + 1)
                Fail(at, "field \"index\": stories must be listed with consecutive indices");
            if (!ids.insert(story.id).second)
                Fail(at, "field \"id\": " + std::to_string(story.id) + " is used twice");
            // Ids need not rise with the index, so the highest is tracked apart from the order:
            // the ids 4, 9, 2 lead to 10 as the next.
            highestId = std::max(highestId, story.id);
            p.stories.push_back(story);
        }
        if (p.stories.empty())
            Fail(top, "field \"stories\": a project has at least one story");
        p.nextStoryId = int16_t(highestId + 1);
    }
    // The value computed above is both the default and the lower bound. With 9 as the highest id
    // the file may say 10 or more, and a smaller number is refused, since a new story could then
    // get an id already in use.
    p.nextStoryId = int16_t(IntField(j, "nextStoryId", top, p.nextStoryId, p.nextStoryId, INT16_MAX));
    // A file without "currentStory" opens on the story with index 0 when there is one, else on
    // what FirstStory gives.
    int16_t groundFloor = p.FindStory(0) ? int16_t(0) : p.FirstStory();
    p.currentStory = int16_t(IntField(j, "currentStory", top, groundFloor, INT16_MIN, INT16_MAX));
    if (!p.FindStory(p.currentStory))
        Fail(top, "field \"currentStory\": no story has index " + std::to_string(p.currentStory));
    if (j.contains("attributes"))
        AttributesFromJson(j["attributes"], p, "attributes");
    // Story indices are consecutive: a range test finds a story without walking the list per element.
    auto storyExists = [&](int16_t index) {
        return !p.stories.empty() && index >= p.stories.front().index && index <= p.stories.back().index;
    };
    if (j.contains("libraries")) {
        p.libraries.clear();
        for (const Json& l : ArrayOf(j, "libraries", top)) {
            if (!l.is_string())
                Fail(top, "field \"libraries\": expected folder texts");
            p.libraries.push_back(l.get<std::string>());
        }
    }
    if (j.contains("offset")) {
        const Json& o = Tuple(j["offset"], 2, top, "offset");
        p.offsetX = Num(o[0], top, "offset");
        p.offsetY = Num(o[1], top, "offset");
        // The offset moves every coordinate an export writes.
        for (double v : {p.offsetX, p.offsetY})
            RequireNear(v, top, "offset");
    }
    p.notes = TextField(j, "notes", top, "");
    if (j.contains("elements")) {
        // Called for its check that the member is a list. The items themselves were handed to
        // `read` while the text was parsed.
        ArrayOf(j, "elements", top);
        auto place = [](size_t k) { return "elements[" + std::to_string(k) + "]"; };
        // Openings are noted with their position in the file, so that the check after the loop can
        // name the right element in its message.
        std::vector<std::pair<size_t, HostGuid>> openings;
        // Each element moves from the queue into the project, so the whole model is not held
        // twice. `h` refers to the element at the front and must not be used after the move below;
        // `k` counts along to give the element's place in the file.
        for (size_t k = 0; !read.elements.empty(); ++k) {
            const HostElemHeader& h = read.elements.front().Header();
            // Looks among the elements added so far, so of two elements with the same GUID the
            // later one is reported.
            if (p.FindElement(h.guid))
                Fail(place(k), "field \"guid\": " + GuidText(h.guid) + " is used twice");
            if (!storyExists(h.story))
                Fail(place(k), "field \"story\": no story has index " + std::to_string(h.story));
            if (!p.FindAttribute(kAttrLayer, h.layer))
                Fail(place(k), "field \"layer\": no layer has index " + std::to_string(h.layer));
            if (h.typeId == kElemWindow || h.typeId == kElemDoor)
                openings.emplace_back(k, h.guid);
            p.AddElement(std::move(read.elements.front()));
            read.elements.pop_front();
        }
        // The elements before the failed one have now been checked, so an error in one of them is
        // reported first, as the file has it first. The exception kept by ReadElements is thrown
        // again from here.
        if (read.failure)
            std::rethrow_exception(read.failure);
        // Openings name their walls; a wall may come after its openings in the file.
        for (const auto& [k, guid] : openings) {
            Element* opening = p.FindElement(guid);
            // The owner must be a wall: a GUID that names no element and one that names, say, a
            // slab end in the same failure.
            Element* wall = opening ? p.FindElement(opening->BodyPart<HostOpening>().ownerGuid) : nullptr;
            if (!wall || wall->Header().typeId != kElemWall)
                Fail(place(k), "field \"ownerGuid\": names no wall of the project");
        }
    }
    if (j.contains("defaults")) {
        const Json& o = j["defaults"];
        RequireObject(o, "defaults");
        // The key gives the type by name, so there is one list per type, and the list read
        // replaces the one the project had.
        for (auto it = o.begin(); it != o.end(); ++it) {
            int32_t type = ElemTypeFromName(it.key());
            if (!type)
                Fail("defaults", "unknown element type \"" + it.key() + "\"");
            std::string at = "defaults." + it.key();
            RequireArray(it.value(), "defaults", it.key().c_str());
            if (it.value().empty())
                Fail(at, "expected at least one default");
            std::vector<ElemDefault> list;
            size_t k = 0;
            for (const Json& d : it.value())
                list.push_back(DefaultFromJson(d, type, at + "[" + std::to_string(k++) + "]"));
            p.defaults[type] = std::move(list);
        }
    }
    if (j.contains("currentDefaults")) {
        const Json& o = j["currentDefaults"];
        RequireObject(o, "currentDefaults");
        for (auto it = o.begin(); it != o.end(); ++it) {
            int32_t type = ElemTypeFromName(it.key());
            if (!type)
                Fail("currentDefaults", "unknown element type \"" + it.key() + "\"");
            // The index counts from 1. It is tested against the defaults of the project, so this
            // part has to follow the reading of "defaults".
            int64_t index = IntField(o, it.key().c_str(), "currentDefaults", 1, 1, INT32_MAX);
            if (!p.HasDefault(type, int32_t(index)))
                Fail("currentDefaults", "field \"" + it.key() + "\": no default " + std::to_string(index));
            p.currentDefault[type] = int32_t(index);
        }
    }
    // Looks the GUID up in the project, so it can be used only after the elements have been added.
    auto requireElement = [&](const HostGuid& g, const std::string& at, const char* key) {
        if (!p.FindElement(g))
            Fail(at, std::string("field \"") + key + "\": " + GuidText(g) + " names no element");
    };
    if (j.contains("selection")) {
        size_t k = 0;
        for (const Json& g : ArrayOf(j, "selection", top)) {
            std::string at = "selection[" + std::to_string(k++) + "]";
            HostGuid guid = GuidValue(g, at, "selection");
            requireElement(guid, at, "selection");
            p.selection.push_back(guid);
        }
    }
    if (j.contains("links")) {
        size_t k = 0;
        for (const Json& l : ArrayOf(j, "links", top)) {
            std::string at = "links[" + std::to_string(k++) + "]";
            RequireObject(l, at);
            OnlyKeys(l, at, {"a", "b", "flags"});
            Link link{GuidField(l, "a", at), GuidField(l, "b", at),
                      int32_t(IntField(l, "flags", at, 0, INT32_MIN, INT32_MAX))};
            requireElement(link.a, at, "a");
            requireElement(link.b, at, "b");
            p.links.push_back(link);
        }
    }
    if (j.contains("solidLinks")) {
        size_t k = 0;
        for (const Json& l : ArrayOf(j, "solidLinks", top)) {
            std::string at = "solidLinks[" + std::to_string(k++) + "]";
            RequireObject(l, at);
            OnlyKeys(l, at, {"target", "operator", "kind", "flags"});
            SolidLink link{GuidField(l, "target", at), GuidField(l, "operator", at),
                           int32_t(IntField(l, "kind", at, 0, INT32_MIN, INT32_MAX)),
                           int32_t(IntField(l, "flags", at, 0, INT32_MIN, INT32_MAX))};
            requireElement(link.target, at, "target");
            requireElement(link.op, at, "operator");
            p.solidLinks.push_back(link);
        }
    }
    if (j.contains("listingDatabases")) {
        size_t k = 0;
        for (const Json& d : ArrayOf(j, "listingDatabases", top)) {
            std::string at = "listingDatabases[" + std::to_string(k++) + "]";
            RequireObject(d, at);
            OnlyKeys(d, at, {"name", "keys", "units", "components", "descriptors"});
            ListDatabase db;
            db.name = TextField(d, "name", at, "");
            if (db.name.size() >= 128)
                Fail(at, "field \"name\": longer than 127 bytes");
            // The same pairs of kind and key as in the save. Keys that are absent leave the kind
            // without items.
            for (const auto& [kind, key] : kListKinds) {
                if (!d.contains(key))
                    continue;
                size_t n = 0;
                for (const Json& e : ArrayOf(d, key, at)) {
                    std::string iat = at + "." + key + "[" + std::to_string(n++) + "]";
                    RequireObject(e, iat);
                    OnlyKeys(e, iat, {"code", "name", "keyCode", "unitCode", "quantity", "unitRef", "text"});
                    ListItem item;
                    item.code = TextField(e, "code", iat, "");
                    item.name = TextField(e, "name", iat, "");
                    item.keyCode = TextField(e, "keyCode", iat, "");
                    item.unitCode = TextField(e, "unitCode", iat, "");
                    // Each row gives the key, the text and the size the text must stay below, so
                    // 32 allows 31 bytes. The four tuples must have the same types, as the loop
                    // goes over a list made of them. The long text under "text" has no limit here.
                    for (const auto& [field, text, limit] :
                         {std::tuple{"code", &item.code, 32}, std::tuple{"name", &item.name, 128},
                          std::tuple{"keyCode", &item.keyCode, 32}, std::tuple{"unitCode", &item.unitCode, 32}})
                        if (text->size() >= size_t(limit))
                            Fail(iat, std::string("field \"") + field + "\": longer than " +
                                          std::to_string(limit - 1) + " bytes");
                    item.quantity = NumberField(e, "quantity", iat, 0.0);
                    item.unitRef = int16_t(IntField(e, "unitRef", iat, 0, INT16_MIN, INT16_MAX));
                    item.longText = TextField(e, "text", iat, "");
                    db.items[kind].push_back(std::move(item));
                }
            }
            p.listDatabases.push_back(std::move(db));
        }
    }
    if (j.contains("groups")) {
        size_t k = 0;
        for (const Json& g : ArrayOf(j, "groups", top)) {
            std::string at = "groups[" + std::to_string(k++) + "]";
            RequireObject(g, at);
            OnlyKeys(g, at, {"guid", "members"});
            Group group;
            group.guid = GuidField(g, "guid", at);
            if (g.contains("members")) {
                for (const Json& m : ArrayOf(g, "members", at)) {
                    HostGuid member = GuidValue(m, at, "members");
                    requireElement(member, at, "members");
                    group.members.push_back(member);
                }
            }
            p.groups.push_back(std::move(group));
        }
    }
    if (j.contains("moduleData")) {
        size_t k = 0;
        for (const Json& m : ArrayOf(j, "moduleData", top)) {
            std::string at = "moduleData[" + std::to_string(k++) + "]";
            RequireObject(m, at);
            OnlyKeys(m, at, {"developerId", "localId", "version", "platformSign", "data"});
            DataBlock block;
            block.version = int32_t(IntField(m, "version", at, 0, INT32_MIN, INT32_MAX));
            block.platformSign = uint16_t(IntField(m, "platformSign", at, kPlatformSignWin, 0, UINT16_MAX));
            block.bytes = BytesField(m, "data", at);
            // emplace leaves an existing entry alone and says so in `second`; a repeated id is
            // thus an error and does not overwrite the first block. Two blocks that leave out both
            // numbers have the same id, 0 and 0.
            if (!p.moduleData.emplace(ModuleIdFromJson(m, at), block).second)
                Fail(at, "field \"localId\": a second module data block of the same add-on");
        }
    }
    if (j.contains("projectData")) {
        size_t k = 0;
        for (const Json& m : ArrayOf(j, "projectData", top)) {
            std::string at = "projectData[" + std::to_string(k++) + "]";
            RequireObject(m, at);
            OnlyKeys(m, at, {"developerId", "localId", "data"});
            if (!p.projectData.emplace(ModuleIdFromJson(m, at), BytesField(m, "data", at)).second)
                Fail(at, "field \"localId\": a second data block of the same add-on");
        }
    }
    // The stamp is only ever raised: a file with a smaller or no "modStamp" leaves the value the
    // project already has.
    p.modStamp = std::max<uint64_t>(p.modStamp, uint64_t(IntField(j, "modStamp", top, 0, 0, INT64_MAX)));
    // Comes last, when walls and openings are both in place. It derives the links that the save
    // left out: the flags hasLinkedA and hasLinkedB are not in WallFields.
    p.RebuildOpeningLinks();
}

} // namespace

namespace {

// Whether every double of the bytes, read in steps of `stride` from `offset` on, `count` doubles a step, is finite.
bool FiniteDoubles(std::string_view bytes, size_t stride, size_t offset, size_t count) {
    // Goes by whole steps, so bytes left over at the end are not looked at. With a stride of 24
    // and 60 bytes two items are tested. The stride must be above 0, or the loop would not
    // advance.
    for (size_t at = 0; at + stride <= bytes.size(); at += stride)
        for (size_t k = 0; k < count; ++k) {
            double v;
            // Copied out with memcpy because the bytes come from a string and need not be aligned
            // for a double.
            std::memcpy(&v, bytes.data() + at + offset + 8 * k, 8);
            if (!std::isfinite(v))
                return false;
        }
    return true;
}

// The memo slots that hold numbers the file writes as numbers, with the layout of their items.
struct NumberSlot {
    int slot;
    const char* name;
    // The stride is the size of one item, the offset the place of its first double, and the count
    // how many doubles follow one another from there.
    size_t stride, offset, count;
};
// For arcs and edge angles only the angle is a double, so the offset steps over the integers
// before it; a mesh point has three doubles and then two integers. The slots for "ends" and
// "meshLines" hold integers and need no row.
constexpr NumberSlot kNumberSlots[] = {
    {kMemoCoords, "coords", sizeof(HostCoord), 0, 2},
    {kMemoArcs, "arcs", sizeof(HostPolyArc), offsetof(HostPolyArc, angle), 1},
    {kMemoItems, "items", sizeof(HostMemoItem), 0, 8},
    {kMemoEdgeAngles, "edgeAngles", sizeof(HostEdgeAngle), offsetof(HostEdgeAngle, angle), 1},
    {kMemoMeshLevels, "meshLevels", sizeof(double), 0, 1},
    {kMemoMeshPoints, "meshPoints", sizeof(HostMeshPoint), 0, 3},
};

} // namespace

// Returns a description of the first parameter that holds a NaN or an infinity, or an empty text
// when there is none. Text parameters are passed over. An array is tested through its bytes as a
// row of doubles, a single value through Number().
std::string NonFiniteParameterOf(const std::vector<StoredParam>& params) {
    for (const StoredParam& p : params) {
        if (p.Type() == kParamText)
            continue;
        const bool finite = p.ArrayFlag() == 0 ? std::isfinite(p.Number())
                                                  : FiniteDoubles(p.arrayBytes.view(), sizeof(double), 0, 1);
        if (!finite)
            return "parameter \"" + std::string(p.Name()) + "\"";
    }
    return {};
}

namespace {

// The first of the record's number fields that is not finite, as "field \"NAME\""; empty when there is none.
std::string NonFiniteField(const std::vector<FieldDesc>& fields, const void* record) {
    const auto* bytes = static_cast<const unsigned char*>(record);
    for (const FieldDesc& f : fields) {
        // Integer and text fields cannot hold a NaN, so they are passed over. A field may be an
        // array, such as a point, and then f.count of its doubles are tested one after another.
        if (f.kind != FieldKind::F64)
            continue;
        for (size_t i = 0; i < f.count; ++i) {
            double v;
            std::memcpy(&v, bytes + f.offset + 8 * i, 8);
            if (!std::isfinite(v))
                return std::string("field \"") + f.name + "\"";
        }
    }
    return {};
}

} // namespace

// Finds the field table by the record's kind and tests its fields, then the thickness of the
// skins. A kind that is not in AttrKinds has no fields to test. The empty text means that nothing
// was found.
std::string NonFiniteNumberOf(const HostAttributeRecord& record, const std::vector<HostCompositeSkin>& skins) {
    for (const AttrKind& kind : AttrKinds())
        if (kind.kind == record.kind) {
            std::string field = NonFiniteField(kind.fields, &record);
            if (!field.empty())
                return field;
        }
    for (const HostCompositeSkin& skin : skins)
        if (!std::isfinite(skin.thickness))
            return "field \"thickness\" of a skin";
    return {};
}

// Returns the field and the value of the first coordinate beyond kMaxCoordinate, or an empty text.
// ElementFromJson refuses the element with this text. The record's fields are tested before the
// memo, so with both at fault the record's is named.
std::string FarCoordinateOf(const HostElemRecord& record, const Memo& memo) {
    auto far = [](const std::string& field, double v) { return field + ": " + OutOfReach(v); };
    // The record's plan points and levels: the fields of these names.
    static constexpr std::string_view kCoordinates[] = {"begin",    "end",           "position", "center", "pivotBegin",
                                                        "pivotEnd", "stampPosition", "level",    "bottom"};
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (const FieldDesc& f : FieldsOf(record.header.typeId)) {
        // The names are compared as text with the keys of the field tables, so renaming a member
        // there takes it out of this check unless the list above follows.
        if (f.kind != FieldKind::F64 ||
            std::find(std::begin(kCoordinates), std::end(kCoordinates), f.name) == std::end(kCoordinates))
            continue;
        for (size_t i = 0; i < f.count; ++i) {
            double v;
            std::memcpy(&v, bytes + f.offset + 8 * i, 8);
            // A NaN compares false and therefore counts as too far, where a test with > would let
            // it pass.
            if (!(std::fabs(v) <= kMaxCoordinate))
                return far(std::string("field \"") + f.name + "\"", v);
        }
    }
    // The polygon's and the mesh's points, and the heights of the mesh's outline.
    for (const NumberSlot& n : kNumberSlots) {
        // The other rows hold angles and item values, which are not places in the plan;
        // NonFiniteNumberOf tests those for being finite.
        if (n.slot != kMemoCoords && n.slot != kMemoMeshPoints && n.slot != kMemoMeshLevels)
            continue;
        auto slot = memo.slots.find(n.slot);
        // An element without this slot has nothing to test there, which is no error.
        if (slot == memo.slots.end())
            continue;
        const std::string& held = slot->second;
        for (size_t at = 0; at + n.stride <= held.size(); at += n.stride)
            for (size_t k = 0; k < n.count; ++k) {
                double v;
                std::memcpy(&v, held.data() + at + n.offset + 8 * k, 8);
                if (!(std::fabs(v) <= kMaxCoordinate))
                    return far(std::string("memo: field \"") + n.name + "\"", v);
            }
    }
    return {};
}

// Tests in the order record, memo slots, parameters, and names the first that holds a NaN or an
// infinity; an empty text means none was found. The prefix "memo: " tells a slot's field from one
// of the record.
std::string NonFiniteNumberOf(const HostElemRecord& record, const Memo& memo) {
    std::string field = NonFiniteField(FieldsOf(record.header.typeId), &record);
    if (!field.empty())
        return field;
    for (const NumberSlot& n : kNumberSlots) {
        auto slot = memo.slots.find(n.slot);
        if (slot != memo.slots.end() && !FiniteDoubles(slot->second, n.stride, n.offset, n.count))
            return std::string("memo: field \"") + n.name + "\"";
    }
    return NonFiniteParameterOf(memo.params);
}

// Returns text with static lifetime, so callers may keep the pointer. A type that is not in
// kTypeNames gives "unknown", which is no name that ElemTypeFromName knows.
const char* ElemTypeName(int32_t type) {
    std::string key = std::to_string(type);
    for (const auto& pair : kTypeNames)
        if (key == pair[0])
            return pair[1];
    return "unknown";
}

// Returns 0 for a name that is not in the table, which callers treat as a failure. The comparison
// is exact, so "Wall" is not "wall".
int32_t ElemTypeFromName(const std::string& name) {
    for (const auto& pair : kTypeNames)
        if (name == pair[1])
            return std::stoi(pair[0]);
    return 0;
}

namespace {

// Reads a project's text: the document of everything but the elements, and the elements as they were read.
bool ParseProjectText(const std::string& text, const std::string& fileName, Json& document, ReadElements& read,
                      std::string& error) {
    // The key "elements" tells the parser which member's items go to `read` one at a time instead
    // of into the document.
    return ParseJsonStreamed(text, fileName, "elements", read, document, error);
}

// Builds the project from the two parts and turns exceptions into an error text. It uses up
// `read`, whose elements move into the project, so it can be called once per parse.
bool ProjectFromParts(const Json& document, ReadElements& read, const std::string& fileName, Project& project,
                      std::string& error) {
    // Loading goes into a project of its own, so the caller's project is untouched when anything
    // fails.
    Project loaded;
    try {
        ProjectFromJson(document, read, loaded);
    } catch (const FormatError& e) {
        // The message runs file, place, cause, and OneLine is applied because place and message
        // can contain text taken from the file.
        error = fileName + ": " + OneLine(e.place + ": " + e.message);
        return false;
    } catch (const std::bad_alloc&) {
        error = fileName + ": too large to load (out of memory)";
        return false;
    } catch (const std::exception& e) {
        error = fileName + ": " + OneLine(e.what());
        return false;
    }
    // Reached only after the whole file has passed the checks; the caller's old project is
    // replaced in one step.
    project = std::move(loaded);
    return true;
}

} // namespace

// Loads from a text already in memory. The && keeps the second step from running on a document
// that did not parse, so `error` keeps the parser's message.
bool ProjectFromJsonText(const std::string& text, const std::string& fileName, Project& project, std::string& error) {
    Json document;
    ReadElements read;
    return ParseProjectText(text, fileName, document, read, error) &&
           ProjectFromParts(document, read, fileName, project, error);
}

// Reads the file with a limit on its size, parses it and builds the project. On false `error` says
// why and `project` is as it was before the call.
bool LoadProject(const std::filesystem::path& file, Project& project, std::string& error) {
    const std::string fileName = file.string();
    Json document;
    ReadElements read;
    {
        // The text is let go as soon as it is read: the elements hold what it said.
        std::string text;
        if (!ReadRegularFile(file, kMaxProjectFileBytes, text, error))
            return false;
        if (!ParseProjectText(text, fileName, document, read, error))
            return false;
    }
    return ProjectFromParts(document, read, fileName, project, error);
}

// Changes the library-part index of a record to the one the file will have. With a table of 0, 2,
// 1 an index of 1 becomes 2 and 2 becomes 1. An index of 0 or less and one beyond the table stay
// as they are, as does a record for which LibIndexOf gives no pointer.
void SaveChanges::Renumber(int32_t type, HostElemRecord& record) const {
    int32_t* index = LibIndexOf(type, record);
    if (index && *index > 0 && *index < int32_t(libIndex.size()))
        *index = libIndex[size_t(*index)];
}

namespace {

// How many elements a save writes between two calls of its progress.
constexpr size_t kSaveProgressElements = 4096;
// Bytes of module and project data that count as one element in a save's progress: their base64 text is
// written after the elements, and a model tree's block makes seconds of it in a large project.
constexpr size_t kSaveProgressDataBytes = 2048;

// Writes the project's text in pieces to `flush`: the document without its elements, and each element written
// straight into the text, so that a large project is never held as a document or a text.
void SaveProjectText(const Project& project, const SaveChanges* changes,
                     const std::function<void(const std::string&)>& flush, const SaveProgress& progress = {}) {
    // Views of the module and project data where the project holds them. The document refers to
    // them by position, so the list must live until the writing below is done, and the project
    // must not change meanwhile.
    std::vector<std::string_view> kept;
    const Json document = ProjectToJsonWithoutElements(project, changes, &kept);
    // The place in the elements is kept outside `next`, which is called again for each element and
    // goes on from here.
    auto type = project.elements.begin();
    size_t index = 0;
    size_t elements = 0;
    // Counts deleted elements too, and so does `passed` below, which keeps the progress in step
    // with the total even though deleted ones are not written.
    for (const auto& kind : project.elements)
        elements += kind.second.size();
    size_t keptBytes = 0;
    for (std::string_view bytes : kept)
        keptBytes += bytes.size();
    // The elements, then the text after them (the data blocks' base64 text, four bytes for three) counted by the
    // pieces handed to the file.
    const size_t total = elements + keptBytes / kSaveProgressDataBytes;
    bool elementsWritten = false;
    size_t textAfterElements = 0;
    auto handOn = [&](const std::string& piece) {
        flush(piece);
        if (!progress || !elementsWritten)
            return;
        // Turns text back into bytes: 8192 characters are 6144 bytes, which count as 3 elements of
        // 2048. The text also holds keys and other members, so the sum can pass the total and is
        // cut off by std::min.
        textAfterElements += piece.size();
        progress(std::min(total, elements + textAfterElements / 4 * 3 / kSaveProgressDataBytes), total);
    };
    size_t passed = 0;
    auto next = [&](PrettyText& out) {
        // Goes through the elements type by type, so the file lists them grouped by type. The
        // index goes back to 0 with each new type.
        for (; type != project.elements.end(); ++type, index = 0) {
            while (index < type->second.size()) {
                // Called before the element is written, at 0, 4096, 8192 and so on. The test of
                // `progress` allows for a save without one.
                if (progress && passed % kSaveProgressElements == 0)
                    progress(passed, total);
                ++passed;
                const Element& e = type->second[index++];
                if (e.deleted)
                    continue;
                // Copied only when the save renumbers it.
                // Built where it is written (the project keeps its records compact); renumbered when the save
                // asks for it.
                WriteElement(out, e, SavedRecord(e.RecordCopy(), type->first, changes));
                return true;
            }
        }
        // From here on handOn counts the text it passes. The flag is set once no elements are
        // left, and false tells the writer to go on with the members after "elements".
        elementsWritten = true;
        if (progress)
            progress(elements, total);
        return false;
    };
    PrettyStreamedText(document, "elements", next, handOn, &kept);
    // Brings the progress to its end, since the estimate by text length need not come out at
    // exactly the total.
    if (progress)
        progress(total, total);
}

// The same text through a document per element, the way the project was written before the direct writer.
void SaveProjectTextByDocument(const Project& project, const std::function<void(const std::string&)>& flush) {
    // Passed without `kept`, so the data blocks are references into the project, which must
    // outlive this document. There is no renumbering here either.
    const Json document = ProjectToJsonWithoutElements(project, nullptr);
    auto type = project.elements.begin();
    size_t index = 0;
    auto next = [&](Json& element) {
        for (; type != project.elements.end(); ++type, index = 0) {
            while (index < type->second.size()) {
                const Element& e = type->second[index++];
                if (e.deleted)
                    continue;
                // Builds a document for one element at a time in the variable the writer passes
                // in, so just one element is held as a document.
                element = ElementToJson(e, e.RecordCopy());
                return true;
            }
        }
        return false;
    };
    PrettyStreamed(document, "elements", next, flush);
}

} // namespace

// Collects the pieces into one string, so the whole text is in memory at the end; SaveProject
// hands the same pieces to a file instead.
std::string ProjectToJsonText(const Project& project, const SaveChanges* changes) {
    std::string text;
    SaveProjectText(project, changes, [&text](const std::string& piece) { text += piece; });
    return text;
}

// Gives the text by way of ElementToJson, where ProjectToJsonText uses WriteElement. Both should
// agree for the same project without changes, which makes it possible to compare the two ways of
// writing.
std::string ProjectToJsonTextByDocument(const Project& project) {
    std::string text;
    SaveProjectTextByDocument(project, [&text](const std::string& piece) { text += piece; });
    return text;
}

// Passes the pieces of text on to the file's sink as they are made, so a large project is not
// gathered into one string first. The result and the error text are those of ReplaceFileStreamed.
bool SaveProject(const std::filesystem::path& file, const Project& project, std::string& error,
                 const SaveChanges* changes, const SaveProgress& progress) {
    return ReplaceFileStreamed(
        file, [&](const FileSink& sink) { SaveProjectText(project, changes, sink, progress); }, error);
}

} // namespace host
