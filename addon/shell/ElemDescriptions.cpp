// Element descriptions by type: filled from the host element record, and written back into it.
#include "shell/ElemTable.h"

#include "hostlayer/HostLayer.h"
#include "shell/ElementFootprint.h"
#include "shell/RecordEnvironment.h"
#include "shell/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

using namespace hostkit;
using namespace elemrec;

namespace {

// Each element type has two directions over one ElemRecord: a Prepare method copies the host
// record into the description, and a second method writes the description back into the host
// record. Values are converted on the way, such as opening centre to start edge, column core to
// outer size, and a roof's vertical thickness to the perpendicular one. Each method leaves the
// record unchanged when the header's type does not match. The write-backs take the story from the
// record environment's cache, not from the description, so that cache has to be current before
// they run. PrepareRoofLevel, despite its prefix, belongs to the write-backs.
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Copies a full kElemTextSize bytes whatever the text's length, so the source must be at least
// that large. The last byte is then forced to zero, which ends a text that fills the field.
void CopyText16(char* target, const char* source) {
    std::memcpy(target, source, kElemTextSize);
    target[kElemTextSize - 1] = 0;
}

// A null text clears the field, so a reused description does not keep the text of an earlier
// element; walls and columns are filled this way.
void FillIdentity(ElemIdentity& id, const HostElemHeader& header, const char* text) {
    id.elemIndex = header.index;
    id.guid = header.guid;
    id.story = header.story;
    id.layer = header.layer;
    recenv::GetLayerName(header.layer, id.layerName);
    if (text)
        CopyText16(id.elemText, text);
    else
        std::memset(id.elemText, 0, sizeof id.elemText);
}

// The story that write-backs place an element on, and its level.
int16_t CachedStory(double* level) {
    // Index 0 and level 0.0 stand if the cache sets nothing. Callers that do not need the level
    // pass null.
    int16_t index = 0;
    double storyLevel = 0.0;
    recenv::GetStoryCache(&index, &storyLevel);
    if (level)
        *level = storyLevel;
    return index;
}

// Zero and negative values also come out as kMinThickness.
double AtLeastThin(double value) { return value < shell::kMinThickness ? shell::kMinThickness : value; }

// The caller provides one row of kNameSize characters for each of the n materials.
void MaterialNames(const int16_t* materials, int n, char (*names)[kNameSize]) {
    for (int k = 0; k < n; ++k)
        recenv::GetMaterialName(materials[k], names[k]);
}

// Brings an angle above pi + slack back by one turn, below -pi - slack forward by one.
double WrapOnce(double angle) {
    // With 4.0 the result is 4.0 - 6.283 = -2.283. A single turn is enough only for angles within
    // three pi either way: 10.0 becomes 3.717, still above pi. The slack keeps an angle of about
    // pi from jumping to -pi through rounding.
    if (angle < -kPi - shell::kAngleSlack)
        return angle + kTwoPi;
    if (angle > kPi + shell::kAngleSlack)
        return angle - kTwoPi;
    return angle;
}

} // namespace

// Fills the wall description, or returns null for another type or a form outside 0 to 2. The index
// must name an existing record, since the pointer is used at once.
ElemRecord* ElemTable::PrepareWall(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    const HostWall& w = r->elem.wall;
    if (r->elem.header.typeId != kElemWall || w.form < 0 || w.form > 2)
        return nullptr;
    WallDesc& d = r->desc.wall;
    FillIdentity(d.id, r->elem.header, nullptr);
    // Form 1 becomes kind 4 and form 2 kind 5; form 0 splits into 1 for a straight wall and 2 for
    // a curved one. ApplyWallLine folds 1 and 2 back into form 0, where the arc angle alone tells
    // them apart.
    d.kind = w.form == 1 ? 4 : w.form == 2 ? 5 : (std::fabs(w.arcAngle) < shell::kArcZero ? 1 : 2);
    d.bottom = w.bottom;
    d.height = w.height;
    // The raised thickness is also the one used for the face offsets below, so both agree for a
    // very thin wall.
    d.thickness = AtLeastThin(w.thickness);
    std::copy_n(w.begin, 2, d.begin);
    std::copy_n(w.end, 2, d.end);
    d.refOffset = w.refOffset;
    d.arcAngle = w.arcAngle;
    // Code 3 shares the face offsets of code 1 but not its side: refSide is 1 for codes 1 and 2,
    // and 0 for codes 0 and 3.
    const int32_t c = w.refLine;
    const int32_t folded = c == 3 ? 1 : c;
    d.refSide = (folded != 0 && c != 3) ? 1 : 0;
    const double t = d.thickness, o = w.refOffset;
    // faceOffset[0] is the first (right-hand) face across the line where the host builds the body; the walls,
    // the space boundaries and the write-back read it so.
    d.faceOffset[0] = WallFacesAtBegin(w, t).right;
    // With thickness 0.3 and offset 0.1, codes 1 and 3 give -0.15 twice, code 0 gives 0.1 and
    // -0.1, and code 2 gives -0.1 and -0.2.
    if (folded == 1) {
        d.faceOffset[1] = d.faceOffset[2] = -t / 2;
    } else if (folded == 0) {
        d.faceOffset[1] = o;
        d.faceOffset[2] = -o;
    } else {
        d.faceOffset[1] = -o;
        d.faceOffset[2] = o - t;
    }
    d.endThickness = t;
    d.endOffset = o;
    // Only form 1 has its own values at the end; for the others the end repeats the start.
    if (w.form == 1) {
        d.endThickness = AtLeastThin(w.endThickness);
        d.endOffset = w.endOffset;
    }
    // Cleared for every form, so a wall without a polygon does not show the counts of an earlier
    // one.
    std::fill_n(d.poly, 9, 0);
    if (w.form == 2) {
        d.poly[0] = w.poly.points;
        d.poly[1] = w.poly.contours;
        d.poly[2] = w.poly.arcs;
    }
    // ApplyWallLine reads this array by position, with the fill or composite at 4 and the section
    // pen at 5, so the order must change in both places together.
    const int16_t attrs[6] = {w.contourPen, w.fillPen, w.fillBackPen, w.lineType, w.fillOrComposite, w.sectionPen};
    std::copy_n(attrs, 6, d.attr);
    std::copy_n(w.flags, 2, d.flags);
    std::copy_n(w.material, 3, d.material);
    MaterialNames(w.material, 3, d.materialName);
    // This is the memo's own handle, not a copy of its contents, so it must not outlive the
    // record's memo.
    d.itemHandle = r->memo[kMemoItems];
    d.itemCount = GetMemoItemCount(i);
    std::memcpy(d.block, w.block, sizeof d.block);
    d.profileValue[0] = int16_t(w.profileMode);
    d.profileValue[1] = int16_t(w.profileValue);
    std::copy_n(w.profileLength, 2, d.profileLength);
    // The unfolded code is kept because refSide and the face offsets cannot give it back;
    // refLineKnown tells ApplyWallLine to use it.
    d.refLineCode = w.refLine;
    d.refLineKnown = 1;
    return r;
}

// Writes the description into the host wall. Fields not set here, such as the wall's flags and its
// block, keep what the record already holds.
bool ElemTable::ApplyWallLine(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemWall)
        return false;
    const WallDesc& d = r->desc.wall;
    HostWall& w = r->elem.wall;
    double storyLevel = 0.0;
    r->elem.header.story = CachedStory(&storyLevel);
    std::copy_n(d.begin, 2, w.begin);
    std::copy_n(d.end, 2, w.end);
    w.height = d.height;
    w.thickness = d.thickness;
    w.arcAngle = d.arcAngle;
    w.endThickness = d.endThickness;
    // The description's bottom is taken to include the story level: 3.2 on a story at 3.0 is
    // stored as 0.2.
    w.bottom = d.bottom - storyLevel;
    w.form = d.kind == 4 ? 1 : d.kind == 5 ? 2 : 0;
    // Only PrepareWall sets this flag in the code here. A description without it has no host code,
    // and its line is derived from the face offset.
    if (d.refLineKnown) {
        // A wall read from the host goes back on its own reference line; folding the code would move it.
        w.refLine = d.refLineCode;
        w.refOffset = d.refOffset;
        if (d.kind == 4)
            w.endOffset = d.endOffset;
        w.fillOrComposite = d.attr[4];
    } else {
        // The first face lies at faceOffset[0] across the line, as PrepareWall and the host's body put it; the
        // host's code 0 puts the faces at offset - thickness and offset, so the face comes back where it was
        // (the negated face offset mirrored every wall not centred on its line).
        w.refLine = 0;
        // With the first face at -0.1 and thickness 0.3 the offset becomes 0.2, and code 0 then
        // puts the faces at 0.2 - 0.3 = -0.1 and at 0.2.
        w.refOffset = d.faceOffset[0] + d.thickness;
        w.endOffset = w.refOffset;
        // A non-zero fill or composite replaces the placement just computed: the offsets come
        // straight from the description, and refSide picks code 2 or 0.
        if (d.attr[4] != 0) {
            w.fillOrComposite = d.attr[4];
            w.refOffset = d.refOffset;
            w.endOffset = d.endOffset;
            w.refLine = d.refSide ? 2 : 0;
        }
    }
    w.contourPen = d.attr[0];
    w.fillPen = d.attr[1];
    w.fillBackPen = d.attr[2];
    w.lineType = d.attr[3];
    w.sectionPen = d.attr[5];
    std::copy_n(d.material, 3, w.material);
    // Modes 3 and 5 are odd as well, so they pass this test too and get their profile value here;
    // the next test then replaces mode 1 with the real one. Values 3 and 12 end as mode 3 with
    // profile value 12. The order of the two tests matters, and an even mode leaves the host's
    // profile fields alone.
    if ((d.profileValue[0] & 1) && d.profileValue[1] > 0) {
        w.profileMode = 1;
        w.profileValue = d.profileValue[1];
    }
    if (d.profileValue[0] == 3 || d.profileValue[0] == 5) {
        w.profileMode = d.profileValue[0];
        std::copy_n(d.profileLength, 2, w.profileLength);
    }
    return true;
}

ElemRecord* ElemTable::PrepareColumn(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemColumn)
        return nullptr;
    const HostColumn& c = r->elem.column;
    ColumnDesc& d = r->desc.column;
    FillIdentity(d.id, r->elem.header, nullptr);
    std::copy_n(c.value, 2, d.value);
    d.veneer = c.veneerThickness;
    // The veneer lies on both sides, so width and depth are outer sizes: a core of 0.30 with a
    // veneer of 0.02 gives 0.34.
    d.width = c.coreWidth + 2 * c.veneerThickness;
    d.depth = c.coreDepth + 2 * c.veneerThickness;
    d.height = c.height;
    d.level = c.level;
    std::copy_n(c.position, 2, d.position);
    // The two host angles are joined into one: 2.5 + 2.0 = 4.5, brought back by a turn to -1.783.
    d.angle = c.angle + c.additionalRotation;
    if (d.angle > kPi + shell::kAngleSlack)
        d.angle -= kTwoPi;
    std::copy_n(c.attr, 10, d.attr);
    std::copy_n(c.flags, 4, d.flags);
    std::copy_n(c.values, 4, d.hostValues);
    d.slantAngle = c.slantAngle;
    d.additionalRotation = c.additionalRotation;
    d.material = c.material;
    d.fill = c.fill;
    // Marks the description as filled from the host, so later steps can tell it from an empty one.
    d.prepared = 1;
    return r;
}

// Writes placement, size and flags back. Pens and other attributes, material and fill stay as the
// host record has them.
bool ElemTable::ApplyColumnPlacement(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemColumn)
        return false;
    const ColumnDesc& d = r->desc.column;
    HostColumn& c = r->elem.column;
    double storyLevel = 0.0;
    r->elem.header.story = CachedStory(&storyLevel);
    c.level = d.level;
    std::copy_n(d.position, 2, c.position);
    // The description's angle already holds the additional rotation.
    c.additionalRotation = WrapOnce(d.additionalRotation);
    // Undoes the sum made by PrepareColumn: -1.783 - 2.0 = -3.783, which one turn brings back to
    // the host's 2.5.
    c.angle = WrapOnce(d.angle - d.additionalRotation);
    // The description's sizes already contain the veneer, so they go back as core with the veneer
    // at zero. Keeping the veneer would make the column grow by twice its thickness.
    c.coreWidth = d.width;
    c.coreDepth = d.depth;
    c.veneerThickness = 0.0;
    c.height = d.height;
    c.slantAngle = d.slantAngle;
    std::copy_n(d.flags, 4, c.flags);
    std::copy_n(d.value, 2, c.value);
    return true;
}

// The beam's text goes into the description twice, in the identity and in its own text field.
ElemRecord* ElemTable::PrepareBeam(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemBeam)
        return nullptr;
    const HostBeam& b = r->elem.beam;
    BeamDesc& d = r->desc.beam;
    FillIdentity(d.id, r->elem.header, b.text);
    std::copy_n(b.attr, 6, d.attr);
    d.level = b.level;
    std::copy_n(b.begin, 2, d.begin);
    std::copy_n(b.end, 2, d.end);
    d.height = b.height;
    d.width = b.width;
    d.verticalOffset = b.verticalOffset;
    d.angleValue = b.angleValue;
    d.slantAngle = b.slantAngle;
    std::copy_n(b.further, 4, d.further);
    std::copy_n(b.material, 5, d.material);
    d.fill = b.fill;
    // Names are looked up here along with the indices, so a reader of the description needs no
    // further call to the record environment.
    MaterialNames(b.material, 5, d.materialName);
    recenv::GetFillOrCompositeName(b.fill, d.fillName);
    CopyText16(d.text, b.text);
    std::copy_n(b.flags, 4, d.hostFlags);
    d.prepared = 1;
    return r;
}

// The level goes back as it stands, without the story level being taken off as for walls and
// slabs. Materials, fill and text are not written.
bool ElemTable::ApplyBeamPlacement(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemBeam)
        return false;
    const BeamDesc& d = r->desc.beam;
    HostBeam& b = r->elem.beam;
    r->elem.header.story = CachedStory(nullptr);
    std::copy_n(d.begin, 2, b.begin);
    std::copy_n(d.end, 2, b.end);
    b.level = d.level;
    b.height = d.height;
    b.width = d.width;
    b.verticalOffset = d.verticalOffset;
    b.angleValue = d.angleValue;
    b.slantAngle = d.slantAngle;
    std::copy_n(d.further, 4, b.further);
    std::copy_n(d.attr, 6, b.attr);
    std::copy_n(d.hostFlags, 4, b.flags);
    return true;
}

namespace {

// Shared by windows and doors, which use the same host structure; the orientation bytes differ in
// meaning and are left to the callers.
void PrepareOpening(OpeningDesc& d, const HostOpening& o) {
    d.width = o.width;
    d.height = o.height;
    // The host measures to the opening's centre, the description to its start edge: centre 2.0 and
    // width 0.9 give 1.55.
    d.start = o.centerPosition - o.width / 2;
    d.zero = 0.0;
    d.sill = o.sill;
    std::copy_n(o.frame, 4, d.frame);
    std::copy_n(o.further, 4, d.further);
    d.libIndex = o.libIndex;
    std::copy_n(o.values, 4, d.hostValues);
    std::copy_n(o.attr, 4, d.attr);
    d.material = o.material;
}

// Library index, host values, attributes and material are not written back, so the opening keeps
// its own.
void ApplyOpening(const OpeningDesc& d, HostOpening& o) {
    o.width = d.width;
    o.height = d.height;
    // The start edge is the fixed point: if the width was changed in the description, the centre
    // moves. A start of 1.55 and width 0.9 give 2.0 again, while width 1.1 gives 2.1.
    o.centerPosition = d.start + d.width / 2;
    o.sill = d.sill;
    std::copy_n(d.frame, 4, o.frame);
    std::copy_n(d.further, 4, o.further);
}

} // namespace

ElemRecord* ElemTable::PrepareWindow(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemWindow)
        return nullptr;
    const HostOpening& o = r->elem.window;
    OpeningDesc& d = r->desc.window;
    PrepareOpening(d, o);
    const uint8_t* b = o.orientation;
    WindowFlags& f = d.flags.window;
    // This flag is the inverse of its byte: zero means the left face. The other three follow their
    // bytes directly, and any non-zero value counts as set.
    f.opensToLeftFace = b[1] == 0;
    f.flipByte = b[2] != 0;
    f.mirrorByte = b[0] != 0;
    f.lastByte = b[3] != 0;
    // The window description holds its GUID directly, as FillIdentity is not used for openings.
    d.guid = r->elem.header.guid;
    CopyText16(d.openingName, o.openingName);
    return r;
}

ElemRecord* ElemTable::PrepareDoor(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemDoor)
        return nullptr;
    const HostOpening& o = r->elem.door;
    OpeningDesc& d = r->desc.door;
    PrepareOpening(d, o);
    const uint8_t* b = o.orientation;
    DoorFlags& f = d.flags.door;
    // A door records whether the first two bytes agree, not the first byte itself. Bytes 1 and 0
    // give unmirrored false and opensToLeftFace true.
    f.unmirrored = b[1] == b[0];
    f.opensToLeftFace = b[1] == 0;
    f.flipByte = b[2] != 0;
    f.lastByte = b[3] != 0;
    return r;
}

// Reverses PrepareWindow. Flags come back as exactly 0 or 1, whatever non-zero value the host had.
bool ElemTable::ApplyWindowPlacement(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemWindow)
        return false;
    const OpeningDesc& d = r->desc.window;
    HostOpening& o = r->elem.window;
    r->elem.header.story = CachedStory(nullptr);
    ApplyOpening(d, o);
    // A full field is copied and then closed with a zero, as CopyText16 does.
    std::memcpy(o.openingName, d.openingName, kElemTextSize);
    o.openingName[kElemTextSize - 1] = 0;
    uint8_t* b = o.orientation;
    const WindowFlags& f = d.flags.window;
    b[1] = f.opensToLeftFace ? 0 : 1;
    b[2] = f.flipByte ? 1 : 0;
    b[0] = f.mirrorByte ? 1 : 0;
    b[3] = f.lastByte ? 1 : 0;
    return true;
}

bool ElemTable::ApplyDoorPlacement(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemDoor)
        return false;
    const OpeningDesc& d = r->desc.door;
    HostOpening& o = r->elem.door;
    r->elem.header.story = CachedStory(nullptr);
    // A door description carries no opening name: the door keeps its own.
    ApplyOpening(d, o);
    uint8_t* b = o.orientation;
    const DoorFlags& f = d.flags.door;
    // This byte has to be set before the next line, which derives byte 0 from it: left face and
    // not unmirrored give byte 1 = 0 and byte 0 = 1.
    b[1] = f.opensToLeftFace ? 0 : 1;
    b[0] = f.unmirrored ? b[1] : uint8_t(!b[1]);
    b[2] = f.flipByte ? 1 : 0;
    b[3] = f.lastByte ? 1 : 0;
    return true;
}

// Objects and lamps are both read through the object member of the record and share one
// description.
ElemRecord* ElemTable::PrepareObject(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemObject && r->elem.header.typeId != kElemLamp)
        return nullptr;
    const HostObject& o = r->elem.object;
    ObjectDesc& d = r->desc.object;
    FillIdentity(d.id, r->elem.header, o.text);
    std::copy_n(o.attr, 7, d.attr);
    d.mirror = o.mirror;
    d.value = o.value;
    d.material = o.material;
    d.angle = o.angle;
    d.level = o.level;
    std::copy_n(o.position, 2, d.position);
    std::copy_n(o.further, 2, d.further);
    d.sizeA = o.a;
    d.sizeB = o.b;
    d.libIndex = o.libIndex;
    std::copy_n(o.values, 4, d.hostValues);
    std::copy_n(o.flags, 4, d.flags);
    d.prepared = 1;
    return r;
}

// Writes parameters, sizes and flags back but no placement: position, angle and level remain the
// host's.
bool ElemTable::SyncObjectParams(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemObject && r->elem.header.typeId != kElemLamp)
        return false;
    const ObjectDesc& d = r->desc.object;
    // Without a preceding fill, the copies below would overwrite the host's parameters with empty
    // values.
    if (!d.prepared)
        return false;
    HostObject& o = r->elem.object;
    r->elem.header.story = CachedStory(nullptr);
    std::copy_n(d.attr, 7, o.attr);
    std::copy_n(d.further, 2, o.further);
    o.a = d.sizeA;
    o.b = d.sizeB;
    std::copy_n(d.hostValues, 4, o.values);
    std::copy_n(d.flags, 4, o.flags);
    // The mirror state is written only when the description vouches for it; otherwise the host's
    // stays.
    if (d.mirrorValid)
        o.mirror = d.mirror;
    return true;
}

ElemRecord* ElemTable::PrepareSlab(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemSlab)
        return nullptr;
    const HostSlab& s = r->elem.slab;
    SlabDesc& d = r->desc.slab;
    FillIdentity(d.id, r->elem.header, s.text);
    std::memcpy(d.block, s.block, sizeof d.block);
    d.level = s.level;
    // The minimum is applied when reading and again in ApplySlabPlacement, so a value changed in
    // between is covered too.
    d.thickness = AtLeastThin(s.thickness);
    std::copy_n(s.attr, 5, d.attr);
    std::copy_n(s.flags, 2, d.flags);
    d.fill = s.fillOrComposite;
    std::copy_n(s.material, 3, d.material);
    MaterialNames(s.material, 3, d.materialName);
    std::copy_n(s.values, 4, d.hostValues);
    d.poly[0] = s.poly.points;
    d.poly[1] = s.poly.contours;
    d.poly[2] = s.poly.arcs;
    d.prepared = 1;
    return r;
}

// Only story, level and thickness are written; outline, materials and attributes stay with the
// host record.
bool ElemTable::ApplySlabPlacement(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemSlab)
        return false;
    double storyLevel = 0.0;
    r->elem.header.story = CachedStory(&storyLevel);
    // A slab at 6.0 on a story whose level is 5.7 is stored at 0.3.
    r->elem.slab.level = r->desc.slab.level - storyLevel;
    r->elem.slab.thickness = AtLeastThin(r->desc.slab.thickness);
    return true;
}

ElemRecord* ElemTable::PrepareRoof(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemRoof)
        return nullptr;
    const HostRoof& f = r->elem.roof;
    RoofDesc& d = r->desc.roof;
    FillIdentity(d.id, r->elem.header, f.text);
    std::memcpy(d.block, f.block, sizeof d.block);
    d.level = f.level;
    // A vertical thickness of 0.2 on a slope of 60 degrees is 0.2 * 0.5 = 0.1 across the plane.
    d.thickness = AtLeastThin(f.thickness * std::cos(f.slopeAngle));
    // The side flag becomes the sign of the slope, and PrepareRoofLevel turns that sign into the
    // direction of the pivot line.
    d.slope = f.sideFlag ? f.slopeAngle : -f.slopeAngle;
    std::copy_n(f.pivotBegin, 2, d.pivotBegin);
    std::copy_n(f.pivotEnd, 2, d.pivotEnd);
    std::copy_n(f.values, 4, d.hostValues);
    std::copy_n(f.attr, 5, d.attr);
    std::copy_n(f.flags, 2, d.flags);
    d.fill = f.fillOrComposite;
    std::copy_n(f.material, 3, d.material);
    MaterialNames(f.material, 3, d.materialName);
    d.roofKind = f.roofKind;
    d.poly[0] = f.poly.points;
    d.poly[1] = f.poly.contours;
    d.poly[2] = f.poly.arcs;
    d.prepared = 1;
    return r;
}

// The counterpart of PrepareRoof: it writes level, thickness, slope, pivot line, kind and fill
// into the host record.
bool ElemTable::PrepareRoofLevel(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemRoof)
        return false;
    const RoofDesc& d = r->desc.roof;
    HostRoof& f = r->elem.roof;
    double storyLevel = 0.0;
    r->elem.header.story = CachedStory(&storyLevel);
    f.level = d.level - storyLevel;
    // The host keeps the vertical thickness; the description the one perpendicular to the plane. A negative
    // slope stands for a roof rising the other way: the pivot line is reversed so the side flag can be set.
    double slope = std::fabs(d.slope);
    double cosine = std::cos(slope);
    // For a roof close to vertical the cosine approaches zero and the division would blow up, so
    // the thickness is then taken as it is. Otherwise 0.1 at 60 degrees gives 0.2 again.
    f.thickness = AtLeastThin(cosine > shell::kZeroLength ? d.thickness / cosine : d.thickness);
    f.slopeAngle = slope;
    if (d.slope < 0) {
        std::copy_n(d.pivotEnd, 2, f.pivotBegin);
        std::copy_n(d.pivotBegin, 2, f.pivotEnd);
    } else {
        std::copy_n(d.pivotBegin, 2, f.pivotBegin);
        std::copy_n(d.pivotEnd, 2, f.pivotEnd);
    }
    // The flag is the same for both directions because the slope is now positive: -0.5 along a
    // pivot from P to Q has become 0.5 from Q to P.
    f.sideFlag = 1;
    // Kinds 2 and 3 are both written as 3, so a kind 2 read from the host does not come back as 2.
    f.roofKind = d.roofKind == 2 || d.roofKind == 3 ? 3 : d.roofKind;
    f.fillOrComposite = d.fill;
    return true;
}

ElemRecord* ElemTable::PrepareMesh(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemMesh)
        return nullptr;
    const HostMesh& m = r->elem.mesh;
    MeshDesc& d = r->desc.mesh;
    FillIdentity(d.id, r->elem.header, m.text);
    std::copy_n(m.attr, 11, d.attr);
    d.material = m.material;
    d.level = m.level;
    d.skirtHeight = m.skirtHeight;
    d.poly[0] = m.poly.points;
    d.poly[1] = m.poly.contours;
    d.poly[2] = m.poly.arcs;
    d.levelPoints = m.levelPoints;
    d.levelLines = m.levelLines;
    std::copy_n(m.values, 4, d.hostValues);
    d.prepared = 1;
    return r;
}

// The counts and the skirt height come from the caller and override those in the description. The
// point and line counts should match the geometry that the caller supplies for the mesh.
bool ElemTable::SetMeshFromDescription(RecordIndex i, int32_t points, int32_t levelPoints, int32_t levelLines,
                                       double skirtHeight) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemMesh)
        return false;
    const MeshDesc& d = r->desc.mesh;
    HostMesh& m = r->elem.mesh;
    r->elem.header.story = CachedStory(nullptr);
    // The layer is taken from the description here, while the other write-backs keep the record's
    // layer.
    r->elem.header.layer = d.id.layer;
    m.level = d.level;
    std::copy_n(d.attr, 11, m.attr);
    CopyText16(m.text, d.id.elemText);
    m.poly.points = points;
    // The outline is written as one contour without arcs, so the points must describe a single
    // ring of straight edges.
    m.poly.contours = 1;
    m.poly.arcs = 0;
    m.levelPoints = levelPoints;
    m.levelLines = levelLines;
    m.skirtHeight = skirtHeight;
    return true;
}

namespace {

// One row ties a library part parameter to a field of ZoneRoomValues, which lets PrepareZone fill
// the fields in one loop.
struct RoomRow {
    int32_t kind;            // 4 text, 2 and 3 numbers
    int32_t textLength;
    const char* name;
    size_t offset;           // in ZoneRoomValues
};

// The loop ends at the row of kind 0, which must stay last. Kinds 2 and 3 are read alike as a
// double, so a numeric field must be a double too; for a text row the length must fit the target
// field.
const RoomRow kRoomRows[] = {
    {4, 256, "ROOM_NAME", offsetof(ZoneRoomValues, name)},
    {4, 32, "ROOM_NUMBER", offsetof(ZoneRoomValues, number)},
    {3, 0, "ROOM_LSIZE", offsetof(ZoneRoomValues, lsize)},
    {3, 0, "ROOM_AREA", offsetof(ZoneRoomValues, area)},
    {2, 0, "ROOM_PERIM", offsetof(ZoneRoomValues, perim)},
    {2, 0, "ROOM_HOLES_PRM", offsetof(ZoneRoomValues, holesPrm)},
    {2, 0, "ROOM_WALLS_PRM", offsetof(ZoneRoomValues, wallsPrm)},
    {3, 0, "ROOM_CORNERS", offsetof(ZoneRoomValues, corners)},
    {3, 0, "ROOM_CONCAVES", offsetof(ZoneRoomValues, concaves)},
    {3, 0, "ROOM_WALLS_SURF", offsetof(ZoneRoomValues, wallsSurf)},
    {2, 0, "ROOM_DOORS_WID", offsetof(ZoneRoomValues, doorsWid)},
    {3, 0, "ROOM_DOORS_SURF", offsetof(ZoneRoomValues, doorsSurf)},
    {2, 0, "ROOM_WINDS_WID", offsetof(ZoneRoomValues, windsWid)},
    {3, 0, "ROOM_WINDS_SURF", offsetof(ZoneRoomValues, windsSurf)},
    {2, 0, "ROOM_BASELEV", offsetof(ZoneRoomValues, baseLev)},
    {2, 0, "ROOM_FL_THICK", offsetof(ZoneRoomValues, flThick)},
    {2, 0, "ROOM_HEIGHT", offsetof(ZoneRoomValues, height)},
    {0, 0, nullptr, 0},
};

} // namespace

ElemRecord* ElemTable::PrepareZone(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemZone)
        return nullptr;
    const HostZone& z = r->elem.zone;
    ZoneDesc& d = r->desc.zone;
    d.elemIndex = r->elem.header.index;
    d.guid = r->elem.header.guid;
    d.story = r->elem.header.story;
    d.layer = r->elem.header.layer;
    recenv::GetLayerName(d.layer, d.layerName);
    std::copy_n(z.attr, 2, d.attr);
    std::copy_n(z.flags, 3, d.flags);
    std::copy_n(z.values, 4, d.hostValues);
    std::memset(d.name, 0, sizeof d.name);
    // The host's field size decides how much is copied, so the description's field must be at
    // least as large. Clearing it first leaves no old characters behind a shorter name.
    std::memcpy(d.name, z.name, sizeof z.name);
    d.name[sizeof z.name - 1] = 0;
    std::memset(d.number, 0, sizeof d.number);
    std::memcpy(d.number, z.number, sizeof z.number);
    d.number[sizeof z.number - 1] = 0;
    d.bottom = z.bottom;
    d.height = z.height;
    d.floorThickness = z.floorThickness;
    std::copy_n(z.stampPosition, 2, d.stampPosition);
    std::copy_n(z.further, 3, d.further);
    d.poly[0] = z.poly.points;
    d.poly[1] = z.poly.contours;
    d.poly[2] = z.poly.arcs;
    d.stampKind = kLibZoneStamp;
    std::memset(d.stampName, 0, sizeof d.stampName);
    GetLibPartName(i, d.stampName, 256);
    // Values the stamp does not carry stay those of the zone itself.
    std::memset(&d.room, 0, sizeof d.room);
    std::memcpy(d.room.name, z.name, sizeof z.name);
    d.room.name[sizeof z.name - 1] = 0;
    std::memcpy(d.room.number, z.number, sizeof z.number);
    d.room.number[sizeof z.number - 1] = 0;
    d.room.flThick = z.floorThickness;
    d.room.height = z.height;
    d.room.baseLev = z.bottom;
    auto* room = reinterpret_cast<char*>(&d.room);
    for (const RoomRow* row = kRoomRows; row->kind; ++row) {
        if (row->kind == 4) {
            GetLibPartParamTextAt(i, row->name, 0, room + row->offset, row->textLength);
        } else {
            double value = 0.0;
            // A parameter that is not found leaves the field alone: without ROOM_HEIGHT the height
            // stays that of the zone, and without ROOM_AREA the area stays 0.
            if (GetLibPartParamNumber(i, row->name, 0, &value))
                std::memcpy(room + row->offset, &value, sizeof value);
        }
    }
    d.prepared = 1;
    return r;
}

// Writes heights and stamp position back; name, number and outline are not touched. The bottom
// goes back without the story level being taken off.
bool ElemTable::ApplyZonePlacement(RecordIndex i) {
    ElemRecord* r = GetRecord(i);
    if (r->elem.header.typeId != kElemZone)
        return false;
    const ZoneDesc& d = r->desc.zone;
    HostZone& z = r->elem.zone;
    r->elem.header.story = CachedStory(nullptr);
    z.bottom = d.bottom;
    z.height = d.height;
    std::copy_n(d.stampPosition, 2, z.stampPosition);
    // Read from the room values, not from d.floorThickness, so a ROOM_FL_THICK found on the stamp
    // takes precedence over the zone's original thickness.
    z.floorThickness = d.room.flThick;
    z.zoneFlag = 1;
    return true;
}
