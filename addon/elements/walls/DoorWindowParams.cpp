/*
 * Converts door and window parameters between host records and their IFC meaning. Fixed tables tie
 * style, construction and panel words to small codes and to the host's parameter names. Reading
 * walks the parameters of a record's library part, settles a style, lets that style decide which
 * panels to look for and fills them one by one; writing and the style parameter list go back
 * through the same tables. CXDWParam describes one filling, and its kind decides which half the
 * lining depth comes from, so the kind has to be set before that depth is asked for.
 */
#include "elements/walls/DoorWindowParams.h"

#include "elements/objects/ObjectClassification.h"
#include "elements/walls/WallConstants.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "hostkit/Elements.h"
#include "libparts/LibPartScript.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"
#include "shell/RecordUtilities.h"

#include <cmath>
#include <cstring>

namespace walls {

// Takes a copy of the run's four factors, so a later change of the run's units reaches this object
// only through another call.
void ConvertUnit::ResetUnits() {
    lengthFactor = areaFactor = volumeFactor = angleFactor = 1.0;
    const UnitFactors& run = GetUnitFactors();
    lengthFactor = run.length;
    areaFactor = run.area;
    volumeFactor = run.volume;
    angleFactor = run.angle;
}

namespace {

// One row of a word table. CodeOf goes from name to code and NameOf from code to name, so a table
// used in both directions needs each code once; with a repeated code NameOf answers with the first
// row.
struct NamedCode {
    const char* name;
    int32_t code;
};

// DoorStylePanels switches on these codes and DoorStyleOfOpType produces them by subtracting one,
// so the numbering has to stay in step with both. Code 5, for example, must remain the single
// sliding door in all three places.
const NamedCode kDoorStyles[] = {
    {"IFC2x_SnglDoorSnglSwing", 0}, {"IFC2x_DblDoorSnglSwing", 1},    {"IFC2x_SnglDoorDblSwing", 2},
    {"IFC2x_DblDoorDblSwing", 3},   {"IFC2x_DblDoorSnglSwingOpp", 4}, {"IFC2x_SnglDoorSliding", 5},
    {"IFC2x_DblDoorSliding", 6},    {"IFC2x_SnglDoorFolding", 7},     {"IFC2x_DblDoorFolding", 8},
    {"IFC2x_DoorRevolving", 9},     {"IFC2x_DoorRollingUp", 10},      {"IFC2x_UserDefined", 11},
    {"IFC2x_DoorGeneric", 12}};
// WindowStylePositions uses these codes as row indexes, so renumbering a style means moving its
// row there as well.
const NamedCode kWindowStyles[] = {
    {"IFC2x_WindowSingle", 0},      {"IFC2x_WindowDoubleVert", 1},  {"IFC2x_WindowDoubleHoriz", 2},
    {"IFC2x_WindowTripleVert", 3},  {"IFC2x_WindowTripleHoriz", 4}, {"IFC2x_WindowTripleBot", 5},
    {"IFC2x_WindowTripleTop", 6},   {"IFC2x_WindowTripleLeft", 7},  {"IFC2x_WindowTripleRight", 8},
    {"IFC2x_WindowUserdef", 9},     {"IFC2x_WindowGeneric", 10}};
const NamedCode kDoorConstructions[] = {
    {"ALUMINIUM", 0},         {"HIGH_GRADE_STEEL", 1}, {"STEEL", 2},       {"WOOD", 3},      {"ALUMINIUM_WOOD", 4},
    {"ALUMINIUM_PLASTIC", 5}, {"PLASTIC", 6},          {"USERDEFINED", 7}, {"NOTDEFINED", 8}};
// Not interchangeable with the door codes: PLASTIC is 5 here and 6 for doors, and from 5 upwards
// the two tables differ.
const NamedCode kWindowConstructions[] = {{"ALUMINIUM", 0},      {"HIGH_GRADE_STEEL", 1},   {"STEEL", 2},
                                          {"WOOD", 3},           {"ALUMINIUM_WOOD", 4},     {"PLASTIC", 5},
                                          {"OTHER_CONSTRUCTION", 6}, {"NOTDEFINED", 7}};
// NOTDEFINED and SWINGING share code 0, so a part that says NOTDEFINED is read as a swinging leaf.
const NamedCode kDoorPanelOperations[] = {{"NOTDEFINED", 0}, {"SWINGING", 0},  {"DOUBLE_ACTING", 1},
                                          {"SLIDING", 2},    {"FOLDING", 3},   {"REVOLVING", 4},
                                          {"ROLLINGUP", 5},  {"USERDEFINED", 6}};
const NamedCode kDoorPanelPositions[] = {{"NOTDEFINED", 4}, {"LEFT", 0}, {"MIDDLE", 1}, {"RIGHT", 2}};
const NamedCode kWindowPanelOperations[] = {
    {"SideHungRightHand", 0}, {"SideHungLeftHand", 1},  {"TiltAndTurnRightHand", 2}, {"TiltAndTurnLeftHand", 3},
    {"TopHung", 4},           {"BottomHung", 5},        {"PivotHorizontal", 6},      {"PivotVertical", 7},
    {"SlidingHorizontal", 8}, {"SlidingVertical", 9},   {"RemovableCasement", 10},   {"FixedCasement", 11},
    {"OtherOperation", 12},   {"NotDefined", 13}};

// Searches in table order, ignoring case. A null name or an unlisted word gives the fallback, so a
// caller can pass either a fixed default or the present value it wants to keep.
template <size_t N>
int32_t CodeOf(const NamedCode (&table)[N], const char* name, int32_t fallback) {
    if (!name)
        return fallback;
    for (const NamedCode& row : table)
        if (CompareTextsNoCase(row.name, name) == 0)
            return row.code;
    return fallback;
}

template <size_t N>
const char* NameOf(const NamedCode (&table)[N], int32_t code, const char* fallback) {
    for (const NamedCode& row : table)
        if (row.code == code)
            return row.name;
    return fallback;
}

// Door lining: the IFC-side parameter of a host part and the host parameter written on import.
struct DoorLiningRow {
    const char* ifcName;
    // A second accepted name for the same value, or null where the row has just one.
    const char* ifcName2;
    const char* hostName;
};
// The row number is the slot in lining and liningSet, and the switch handling addresses groups by
// it: 0 to 2 frame, 3 to 5 threshold, 6 and 7 transom, 8 and 9 trim. A row can't be moved or
// inserted without changing those ranges.
const DoorLiningRow kDoorLining[kDoorLiningCount] = {
    {"IFC_LIND", nullptr, "yk_frame_thk"},     {"IFC_LINT", nullptr, "yk_frame_width"},
    {"IFC_LINO", nullptr, "NotUsed"},          {"IFC_THRD", nullptr, "yk_tres_wdt"},
    {"IFC_THRT", "IFC_THRH", "yk_tres_thk"},   {"IFC_THRO", nullptr, "yk_tres_offset"},
    {"IFC_TRNT", nullptr, "yk_trans_thk"},     {"IFC_TRNO", nullptr, "yk_trans_offset"},
    {"IFC_CAST", nullptr, "yk_trim_wdt"},      {"IFC_CASD", nullptr, "yk_trim_thk"}};

struct TypedName {
    const char* name;
    int32_t type;
};
// Slots follow the row number here too, with 0 and 1 forming the frame pair. The type is part of
// the match on reading, so yk_transom1_off given as a length instead of a real is passed over.
const TypedName kWindowLining[kWindowLiningCount] = {
    {"yk_frame_thk", kParamLength},     {"yk_frame_width", kParamLength}, {"yk_transom1_width", kParamLength},
    {"yk_transom1_off", kParamReal},    {"yk_transom2_off", kParamReal},  {"yk_mullion1_width", kParamLength},
    {"yk_mullion1_off", kParamReal},    {"yk_mullion2_off", kParamReal}};

// Door leaves by panel position: width (a real) and depth (a length).
bool DoorLeaf(int32_t position, const char** widthName, const char** depthName) {
    // The two leaves of a double door (0 and 2) have width names of their own, while a lone leaf
    // uses the plain one. For depth, position 2 shares yk_leaf_thk with the lone leaf. An unlisted
    // position leaves both outputs untouched, so callers have to test the answer.
    switch (position) {
    case 0:
        *widthName = "yk_leaf_wdt2", *depthName = "yk_leaf_thk2";
        return true;
    case 2:
        *widthName = "yk_leaf_wdt1", *depthName = "yk_leaf_thk";
        return true;
    case 1:
    case 3:
    case 4:
        *widthName = "yk_leaf_wdt", *depthName = "yk_leaf_thk";
        return true;
    default:
        return false;
    }
}

struct SashRow {
    const char* operation;
    const char* depth;
    const char* thickness;
};
// Ordered by sash position, because Sash indexes straight into it.
const SashRow kSashes[] = {{"yk_Lsash_openum", "yk_sashL_thk", "yk_sashL_width"},
                           {"yk_Msash_openum", "yk_sashM_thk", "yk_sashM_width"},
                           {"yk_Rsash_openum", "yk_sashR_thk", "yk_sashR_width"},
                           {"yk_Bsash_openum", "yk_sashB_thk", "yk_sashB_width"},
                           {"yk_Usash_openum", "yk_sashU_thk", "yk_sashU_width"},
                           {"yk_sash_openum", "yk_sash_thk", "yk_sash_width"}};
const SashRow* Sash(int32_t position) {
    if (position < 0 || position > 6)
        return nullptr;
    // Positions 0 to 4 have their own rows; 5 and 6 both take the last one. Position 6 therefore
    // yields yk_sash_openum instead of running past the end of the table.
    return &kSashes[position >= 5 ? 5 : position];
}

// One host parameter of a part, as read.
struct HostParam {
    char name[64] = {};
    int32_t kind = 0; // 1 number, 2 text
    int32_t type = 0;
    double number = 0;
    char text[512] = {};
};

// Calls visit(param) for each readable parameter of the record's part (at most kMaxParams).
template <typename Visit>
void ForEachParam(ElemTable& table, RecordIndex record, Visit visit) {
    int32_t count = table.GetLibPartParamCount(record);
    if (count > kMaxParams)
        count = kMaxParams;
    HostParam p;
    for (int32_t k = 0; k < count; ++k) {
        // Starting each turn from a blank value keeps the text or number of the previous parameter
        // from showing through in this one.
        p = HostParam();
        if (table.GetLibPartParam(record, k, p.name, &p.kind, &p.number, p.text, &p.type))
            visit(p);
    }
}

// The null test serves the lining table, whose second IFC name is null in rows that have only one.
bool NameIs(const HostParam& p, const char* name) { return name && CompareTextsNoCase(p.name, name) == 0; }

bool IsFillingType(int32_t type) { return type == kTypeDoor || type == kTypeWindow || type == kTypeObject; }

// The 1 here and the 2 in SetText are the same number and text kinds that HostParam carries on
// reading.
bool SetNumber(ElemTable& table, RecordIndex record, const char* name, double value) {
    return table.SetLibPartParam(record, name, 1, value, nullptr);
}
bool SetText(ElemTable& table, RecordIndex record, const char* name, const char* text) {
    return table.SetLibPartParam(record, name, 2, 0, text ? text : "");
}

// The part's name of a record (empty when it has none).
CXString PartName(ElemTable& table, RecordIndex record) {
    // Zeroed first, so a part without a name yields an empty string, which then matches no style.
    char name[256] = {};
    table.GetLibPartName(record, name, int32_t(sizeof name));
    return CXString(name);
}

// The door's two opening-side fields of the host record.
void DoorSides(ElemTable& table, RecordIndex record, uint8_t* first, uint8_t* second) {
    // Reads the door data of the record, so PrepareDoor must have succeeded for it beforehand.
    const hostkit::HostOpening& o = table.GetHostElem(record)->door;
    *first = o.orientation[0];
    *second = o.orientation[1];
}

} // namespace

int32_t DoorStyleCode(const char* name) { return CodeOf(kDoorStyles, name, kDoorStyleGeneric); }
const char* DoorStyleName(int32_t code) { return NameOf(kDoorStyles, code, ""); }
int32_t WindowStyleCode(const char* name) { return CodeOf(kWindowStyles, name, kWindowStyleGeneric); }
const char* WindowStyleName(int32_t code) { return NameOf(kWindowStyles, code, ""); }
int32_t DoorConstructionCode(const char* name) {
    return CodeOf(kDoorConstructions, name, kDoorConstructionNotDefined);
}
const char* DoorConstructionName(int32_t code) { return NameOf(kDoorConstructions, code, "NOTDEFINED"); }
int32_t WindowConstructionCode(const char* name) {
    return CodeOf(kWindowConstructions, name, kWindowConstructionNotDefined);
}
const char* WindowConstructionName(int32_t code) { return NameOf(kWindowConstructions, code, "NOTDEFINED"); }
// An unknown word keeps the operation the panel already has, unlike the style lookups above, which
// drop to the generic code.
int32_t DoorPanelOperationCode(const char* name, int32_t current) {
    return CodeOf(kDoorPanelOperations, name, current);
}
int32_t DoorPanelPositionCode(const char* name, int32_t current) { return CodeOf(kDoorPanelPositions, name, current); }
int32_t WindowPanelOperationCode(const char* name) {
    return CodeOf(kWindowPanelOperations, name, kWindowPanelOperationNotDefined);
}
const char* WindowPanelOperationName(int32_t code) { return NameOf(kWindowPanelOperations, code, ""); }
// The incoming value counts from 1 and the style codes from 0: 6 becomes 5, the single sliding
// door, while 0 or 13 gives the generic style.
int32_t DoorStyleOfOpType(int32_t value) {
    return value >= 1 && value <= 12 ? value - 1 : kDoorStyleGeneric;
}
// Same shift as for doors but with a shorter range: 10 becomes 9, the user-defined window, and 11
// is already generic.
int32_t WindowStyleOfOpType(int32_t value) {
    return value >= 1 && value <= 10 ? value - 1 : kWindowStyleGeneric;
}

// ---- door panels ------------------------------------------------------------------------------------------

bool CXDoorPanel::ReadFromElement(ElemTable& table, RecordIndex record) {
    // The host's own leaf parameters are read first; for a real door record the IFC_ parameters
    // then fill in what is open. The method answers true once record type and position fit, even
    // if no width or depth turned up, so the caller keeps a panel that its style calls for.
    const int32_t type = table.GetTypeId(record);
    if (type != kTypeDoor && type != kTypeObject)
        return false;
    const char* widthName = nullptr;
    const char* depthName = nullptr;
    if (!DoorLeaf(position, &widthName, &depthName))
        return false;
    // Width has to be a real and depth a length. A parameter with the right name but the other
    // type is ignored.
    ForEachParam(table, record, [&](const HostParam& p) {
        if (p.kind == 1 && p.type == kParamReal && NameIs(p, widthName))
            width = p.number, widthSet = 1;
        else if (p.kind == 1 && p.type == kParamLength && NameIs(p, depthName))
            depth = p.number, depthSet = 1;
    });
    if (type != kTypeDoor)
        return true;
    ForEachParam(table, record, [&](const HostParam& p) {
        // IFC_PANDEP counts only while no depth is known, but IFC_LTH replaces a known one: with
        // yk_leaf_thk at 0.04 and IFC_LTH at 0.05, the depth ends as 0.05. Operation and position
        // are taken over only while they are still undefined.
        if (p.kind == 1 && p.type == kParamLength && ((NameIs(p, "IFC_PANDEP") && !depthSet) || NameIs(p, "IFC_LTH")))
            depth = p.number, depthSet = 1;
        else if (p.kind == 1 && p.type == kParamReal && NameIs(p, "IFC_PANWDT") && !widthSet)
            width = p.number, widthSet = 1;
        else if (p.kind == 2 && NameIs(p, "IFC_PANOP") && operation == kDoorPanelOperationNotDefined)
            operation = DoorPanelOperationCode(p.text, operation);
        else if (p.kind == 2 && NameIs(p, "IFC_PANPOS") && position == kDoorPanelPositionNotDefined)
            position = DoorPanelPositionCode(p.text, position);
    });
    return true;
}

bool CXDoorPanel::WriteToRecord(ElemTable& table, RecordIndex record) const {
    const char* widthName = nullptr;
    const char* depthName = nullptr;
    if (!DoorLeaf(position, &widthName, &depthName))
        return false;
    // Each write stands to the left of &&, so it still runs after an earlier one has failed; the
    // result merely gathers the failures.
    bool all = true;
    if (widthSet)
        all = SetNumber(table, record, widthName, width) && all;
    if (depthSet)
        all = SetNumber(table, record, depthName, depth) && all;
    all = SetNumber(table, record, "yk_leaf_fit", 0) && all;
    return all;
}

// ---- window panels ----------------------------------------------------------------------------------------

bool CXWindowPanel::ReadFromElement(ElemTable& table, RecordIndex record) {
    const int32_t type = table.GetTypeId(record);
    if (type != kTypeWindow && type != kTypeObject)
        return false;
    const SashRow* row = Sash(position);
    if (!row)
        return false;
    // All three names come from the one row chosen by the position, so a sash never picks up
    // values that belong to another row. An operation word that isn't in the table becomes the
    // not-defined code.
    ForEachParam(table, record, [&](const HostParam& p) {
        if (p.kind == 2 && NameIs(p, row->operation))
            operation = WindowPanelOperationCode(p.text);
        else if (p.kind == 1 && p.type == kParamLength && NameIs(p, row->depth))
            frameDepth = p.number, frameDepthSet = 1;
        else if (p.kind == 1 && p.type == kParamLength && NameIs(p, row->thickness))
            frameThickness = p.number, frameThicknessSet = 1;
    });
    return true;
}

bool CXWindowPanel::WriteToRecord(ElemTable& table, RecordIndex record) const {
    const SashRow* row = Sash(position);
    if (!row)
        return false;
    bool all = true;
    if (frameDepthSet)
        all = SetNumber(table, record, row->depth, frameDepth) && all;
    if (frameThicknessSet)
        all = SetNumber(table, record, row->thickness, frameThickness) && all;
    // A code without a row gives an empty name; the part's operation parameter is then left as it
    // is instead of being blanked.
    const char* operationName = WindowPanelOperationName(operation);
    if (operationName[0])
        all = SetText(table, record, row->operation, operationName) && all;
    return all;
}

// ---- door parameters --------------------------------------------------------------------------------------

namespace {

// The panels a door style is made of: (operation, position) pairs.
void DoorStylePanels(int32_t style, bool mirrored, CXPagedArray<CXDoorPanel>& out) {
    struct Pair {
        int32_t operation, position;
    };
    auto add = [&](Pair p) { out.Push(CXDoorPanel(p.operation, p.position)); };
    // Position 1 is a lone leaf, 0 and 2 are a pair. Style 6 thus gives two leaves with operation
    // 2 (sliding), whose widths DoorLeaf finds under yk_leaf_wdt2 and yk_leaf_wdt1.
    switch (style) {
    case 0: add({0, 1}); break;
    case 1: add({0, 0}); add({0, 2}); break;
    case 2: add({1, 1}); break;
    case 3: add({1, 0}); add({1, 2}); break;
    case 4:
        // Mirroring changes only the order in which the two leaves are listed, and it matters for
        // this style alone.
        if (mirrored) {
            add({7, 2});
            add({7, 0});
        } else {
            add({7, 0});
            add({7, 2});
        }
        break;
    case 5: add({2, 1}); break;
    case 6: add({2, 0}); add({2, 2}); break;
    case 7: add({3, 1}); break;
    case 8: add({3, 0}); add({3, 2}); break;
    case 9: add({4, 1}); break;
    case 10: add({5, 1}); break;
    // User-defined, generic and unknown styles all get a single panel at position 4, the code of
    // NOTDEFINED in the position table.
    default: add({7, 4}); break;
    }
}

void WindowStylePositions(int32_t style, CXPagedArray<int32_t>& out) {
    // Up to three sash positions per style, with -1 as filler. Row 1 gives 0 and 2, so that window
    // reads the yk_Lsash and yk_Rsash names; row 7 gives left, upper and bottom sash in that
    // order.
    static const int32_t kPositions[11][3] = {{5, -1, -1}, {0, 2, -1}, {4, 3, -1}, {0, 1, 2},
                                              {4, 1, 3},   {0, 2, 3},  {4, 0, 2},  {0, 4, 3},
                                              {4, 3, 2},   {6, -1, -1}, {6, -1, -1}};
    // A code outside the table is treated like the generic style, which has one sash at position
    // 6.
    const int32_t row = style >= 0 && style <= 10 ? style : 10;
    for (int32_t position : kPositions[row])
        if (position >= 0)
            out.Push(position);
}

} // namespace

// The style is settled in steps, each tried only while the result is still generic: the
// ifc2x_optype text, the part name as a style word, some fixed part names, IFC_OPTYPE, and finally
// an import option. Panels come last because the style selects them. They are appended, and values
// the part lacks stay as they were, so a reused object would keep its old data.
bool CXDoorParameters::ReadFromElement(ElemTable& table, RecordIndex record, bool parametricFlag, bool mirrorFlag) {
    const int32_t type = table.GetTypeId(record);
    if (!IsFillingType(type))
        return false;
    parametric = parametricFlag ? 1 : 0;
    // First pass: style, construction and the lining values given under their host names.
    ForEachParam(table, record, [&](const HostParam& p) {
        if (p.kind == 2 && NameIs(p, "ifc2x_constenum")) {
            construction = DoorConstructionCode(p.text);
        } else if (p.kind == 2 && NameIs(p, "ifc2x_optype")) {
            operation = DoorStyleCode(p.text);
        } else if (p.kind == 1 && p.type == kParamLength) {
            for (int32_t k = 0; k < kDoorLiningCount; ++k)
                if (NameIs(p, kDoorLining[k].hostName)) {
                    lining[k] = p.number;
                    liningSet[k] = 1;
                }
        }
    });
    // Second pass: switches that drop groups of lining values.
    ForEachParam(table, record, [&](const HostParam& p) {
        // Only a switch that is present with value 0 acts; a missing one leaves its group alone.
        // This needs a pass of its own, since a switch may stand ahead of its values in the list
        // and they would set the marks again. The marks are cleared, but the numbers stay in
        // lining.
        if (p.kind != 1 || p.number != 0)
            return;
        auto clear = [&](int32_t from, int32_t to) {
            for (int32_t k = from; k <= to; ++k)
                liningSet[k] = 0;
        };
        if (NameIs(p, "ifc_door_frame"))
            clear(0, 2);
        else if (NameIs(p, "yk_treshold"))
            clear(3, 5);
        else if (NameIs(p, "yk_transom"))
            clear(6, 7);
        else if (NameIs(p, "yk_trim"))
            clear(8, 9);
    });
    if (operation == kDoorStyleGeneric) {
        CXString part = PartName(table, record);
        operation = DoorStyleCode(part.GetText());
        if (operation == kDoorStyleGeneric) {
            const char* n = part.GetText();
            if (CompareTextsNoCase(n, "IFC_SimpleDoor") == 0 || CompareTextsNoCase(n, "IFC_DoorSglSwing") == 0)
                operation = 0;
            else if (CompareTextsNoCase(n, "IFC_DoorRevolving") == 0)
                operation = 9;
            else if (CompareTextsNoCase(n, "IFC_DoorRollUp") == 0)
                operation = 10;
            else if (CompareTextsNoCase(n, "IFC_DoorSliding") == 0)
                operation = 5;
            else {
                ForEachParam(table, record, [&](const HostParam& p) {
                    if (p.kind == 1 && NameIs(p, "IFC_OPTYPE")) {
                        // A value of 10 becomes 9, the revolving door. A style found this way
                        // marks the door as not parametric, whatever the caller passed.
                        operation = DoorStyleOfOpType(int32_t(p.number));
                        parametric = 0;
                    }
                });
            }
        }
        // With this option an unresolved door becomes style 0, one leaf with single swing. Since
        // this comes before the test below, such a door can stay parametric when the caller asked
        // for it.
        if (operation == kDoorStyleGeneric && CXIfcOptions::GetFlag47())
            operation = 0;
    }
    if (operation == kDoorStyleUserDefined || operation == kDoorStyleGeneric)
        parametric = 0;
    ReadIfcLining(table, record);
    bool mirrored = mirrorFlag;
    if (type == kTypeDoor) {
        uint8_t first = 0, second = 0;
        // For a door record the caller's mirrorFlag is set aside and the two orientation bytes
        // decide: unequal means mirrored. If PrepareDoor fails, the door counts as not mirrored.
        // Other records rely on the flag.
        mirrored = false;
        if (table.PrepareDoor(record)) {
            DoorSides(table, record, &first, &second);
            mirrored = first != second;
        }
    }
    CXPagedArray<CXDoorPanel> styled;
    DoorStylePanels(operation, mirrored, styled);
    for (int32_t k = 0; k < styled.GetCount(); ++k) {
        CXDoorPanel panel = styled.At(k);
        // The panel is kept only if it accepts the record. A window record passes the type test at
        // the top but is refused here, so it ends up without door panels.
        if (panel.ReadFromElement(table, record))
            panels.Push(panel);
    }
    return true;
}

// Fills lining slots that are still open after the host names and the switches, so a host value
// takes precedence over an IFC_ one. Slot 4 answers to both IFC_THRT and IFC_THRH: whichever comes
// first in the list fills it and closes it to the other.
bool CXDoorParameters::ReadIfcLining(ElemTable& table, RecordIndex record) {
    if (table.GetTypeId(record) != kTypeDoor)
        return false;
    ForEachParam(table, record, [&](const HostParam& p) {
        if (p.kind != 1 || p.type != kParamLength)
            return;
        for (int32_t k = 0; k < kDoorLiningCount; ++k)
            if (!liningSet[k] && (NameIs(p, kDoorLining[k].ifcName) || NameIs(p, kDoorLining[k].ifcName2))) {
                lining[k] = p.number;
                liningSet[k] = 1;
            }
    });
    return true;
}

// The answers of the individual writes are not collected, so one that fails doesn't keep the
// others from being made.
void CXDoorParameters::WriteToRecord(ElemTable& table, RecordIndex record) const {
    SetText(table, record, "ifc2x_optype", DoorStyleName(operation));
    SetText(table, record, "ifc2x_constenum", DoorConstructionName(construction));
    for (int32_t k = 0; k < kDoorLiningCount; ++k)
        if (liningSet[k])
            SetNumber(table, record, kDoorLining[k].hostName, lining[k]);
    // A group is switched on only if both of its main values are set. With a frame thickness but
    // no width, ifc_door_frame is written as 0, and the second pass of ReadFromElement would then
    // clear slots 0 to 2 on reading back.
    auto both = [&](int32_t a, int32_t b) { return liningSet[a] && liningSet[b] ? 1.0 : 0.0; };
    SetNumber(table, record, "ifc_door_frame", both(0, 1));
    SetNumber(table, record, "yk_treshold", both(3, 4));
    SetNumber(table, record, "yk_transom", both(6, 7));
    SetNumber(table, record, "yk_trim", both(8, 9));
    SetNumber(table, record, "yk_frame_fit", 0);
    SetNumber(table, record, "yk_tres_fit", 0);
    for (int32_t k = 0; k < panels.GetCount(); ++k)
        panels.At(k).WriteToRecord(table, record);
}

// ---- window parameters ------------------------------------------------------------------------------------

bool CXWindowParameters::ReadFromElement(ElemTable& table, RecordIndex record, bool parametricFlag) {
    // Takes the same route as the door, without the list of fixed part names: style text, part
    // name, IFC_OPTYPE, import option, then the sashes that the style calls for.
    const int32_t type = table.GetTypeId(record);
    if (!IsFillingType(type))
        return false;
    parametric = parametricFlag ? 1 : 0;
    ForEachParam(table, record, [&](const HostParam& p) {
        if (p.kind == 2 && NameIs(p, "ifc2x_optype")) {
            operation = WindowStyleCode(p.text);
        } else if (p.kind == 2 && NameIs(p, "ifc2x_constenum")) {
            construction = WindowConstructionCode(p.text);
        } else if (p.kind == 1) {
            // The type test comes with the name test because the table mixes lengths (widths) with
            // reals (offsets).
            for (int32_t k = 0; k < kWindowLiningCount; ++k)
                if (p.type == kWindowLining[k].type && NameIs(p, kWindowLining[k].name)) {
                    lining[k] = p.number;
                    liningSet[k] = 1;
                }
        }
    });
    // A separate pass, so that the marks are cleared after all values have been seen. Only slots 0
    // and 1 depend on this switch; transom and mullion values survive it.
    ForEachParam(table, record, [&](const HostParam& p) {
        if (p.kind == 1 && p.number == 0 && NameIs(p, "ifc_window_frame"))
            liningSet[0] = liningSet[1] = 0;
    });
    if (operation == kWindowStyleGeneric) {
        operation = WindowStyleCode(PartName(table, record).GetText());
        if (operation == kWindowStyleGeneric)
            ForEachParam(table, record, [&](const HostParam& p) {
                if (p.kind == 1 && NameIs(p, "IFC_OPTYPE")) {
                    operation = WindowStyleOfOpType(int32_t(p.number));
                    parametric = 0;
                }
            });
        if (operation == kWindowStyleGeneric && CXIfcOptions::GetFlag47())
            operation = 0;
    }
    if (operation == kWindowStyleUserDefined || operation == kWindowStyleGeneric)
        parametric = 0;
    CXPagedArray<int32_t> positions;
    WindowStylePositions(operation, positions);
    for (int32_t k = 0; k < positions.GetCount(); ++k) {
        // The style supplies just the position. The sash's operation comes from the part's own
        // text parameter, whereas a door panel gets its operation from the style.
        CXWindowPanel panel(positions.At(k));
        if (panel.ReadFromElement(table, record))
            panels.Push(panel);
    }
    return true;
}

void CXWindowParameters::WriteToRecord(ElemTable& table, RecordIndex record) const {
    SetText(table, record, "ifc2x_optype", WindowStyleName(operation));
    SetText(table, record, "ifc2x_constenum", WindowConstructionName(construction));
    for (int32_t k = 0; k < kWindowLiningCount; ++k)
        if (liningSet[k])
            SetNumber(table, record, kWindowLining[k].name, lining[k]);
    // The frame counts as present only with both thickness and width, matching the pair that
    // ReadFromElement clears when this is 0.
    SetNumber(table, record, "ifc_window_frame", liningSet[0] && liningSet[1] ? 1.0 : 0.0);
    for (int32_t k = 0; k < panels.GetCount(); ++k)
        panels.At(k).WriteToRecord(table, record);
}

// ---- the filling description ------------------------------------------------------------------------------

double CXDWParam::GetDoorLiningDepth() const {
    // Slot 0 is the value under yk_frame_thk. Any other kind, or a slot that isn't set, gives 0,
    // so the caller can add or subtract the result without a test of its own.
    return (kind == kFillDoor || kind == kFillDoorOther) && door.liningSet[0] ? door.lining[0] : 0.0;
}

double CXDWParam::GetWindowLiningDepth() const {
    return IsWindow() && window.liningSet[0] ? window.lining[0] : 0.0;
}

// A record of an unsuitable type is refused before anything is written. Past that test the
// attribute texts are written whatever the kind, so false at the end means only that no door or
// window values followed them.
bool CXDWParam::WriteToRecord(ElemTable& table, RecordIndex record) const {
    if (!IsFillingType(table.GetTypeId(record)))
        return false;
    WriteIfcAttributes(table, record);
    if (IsDoor()) {
        door.WriteToRecord(table, record);
        return true;
    }
    if (IsWindow()) {
        window.WriteToRecord(table, record);
        return true;
    }
    return false;
}

// ReadIfcAttributes looks for exactly these four names; a change in one place has to be made in
// the other. Empty attributes are written too and replace what the part held.
void CXDWParam::WriteIfcAttributes(ElemTable& table, RecordIndex record) const {
    SetText(table, record, "Ifc2xAName", name.GetText());
    SetText(table, record, "Ifc2xADescription", description.GetText());
    SetText(table, record, "Ifc2xAObjectType", objectType.GetText());
    SetText(table, record, "Ifc2xATag", tag.GetText());
}

// Only the two plain kinds are looked up. The kinds read from object records, and codes that have
// no name, end with 0 before any search.
int32_t CXDWParam::FindHostLibPart() const {
    const char* styleName = kind == kFillDoor ? DoorStyleName(door.operation)
                            : kind == kFillWindow ? WindowStyleName(window.operation)
                                                  : "";
    if (!styleName[0])
        return 0;
    return FindLibPartForElemType(kind == kFillDoor ? kTypeDoor : kTypeWindow, styleName);
}

// Gives the values that WriteToRecord would write, but as typed entries of a part description. The
// on/off switches such as ifc_door_frame and the fit parameters are not included.
void CXDWParam::AppendStyleParams(libparts::LibPartDescriptor& params) const {
    auto add = [&](const char* name, int32_t type, const CXString& value) {
        params.Add(libparts::CXParam(name, name, value, type, false, false));
    };
    auto real = [](double value) {
        CXString text;
        text.AppendReal(value);
        return text;
    };
    if (IsDoor()) {
        add("ifc2x_optype", kParamText, CXString(DoorStyleName(door.operation)));
        add("ifc2x_constenum", kParamText, CXString(DoorConstructionName(door.construction)));
        // NotUsed is merely the filler name of slot 2, so a value set there must not turn into a
        // parameter called that.
        for (int32_t k = 0; k < kDoorLiningCount; ++k)
            if (door.liningSet[k] && std::strcmp(kDoorLining[k].hostName, "NotUsed") != 0)
                add(kDoorLining[k].hostName, kParamLength, real(door.lining[k]));
        for (int32_t k = 0; k < door.panels.GetCount(); ++k) {
            const CXDoorPanel& panel = door.panels.At(k);
            const char* widthName = nullptr;
            const char* depthName = nullptr;
            if (!DoorLeaf(panel.position, &widthName, &depthName))
                continue;
            if (panel.widthSet)
                add(widthName, kParamReal, real(panel.width));
            if (panel.depthSet)
                add(depthName, kParamLength, real(panel.depth));
        }
    } else if (IsWindow()) {
        add("ifc2x_optype", kParamText, CXString(WindowStyleName(window.operation)));
        add("ifc2x_constenum", kParamText, CXString(WindowConstructionName(window.construction)));
        for (int32_t k = 0; k < kWindowLiningCount; ++k)
            if (window.liningSet[k])
                add(kWindowLining[k].name, kWindowLining[k].type, real(window.lining[k]));
        for (int32_t k = 0; k < window.panels.GetCount(); ++k) {
            const CXWindowPanel& panel = window.panels.At(k);
            const SashRow* row = Sash(panel.position);
            if (!row)
                continue;
            // Same rule as in WriteToRecord: an operation code without a name produces no entry.
            if (WindowPanelOperationName(panel.operation)[0])
                add(row->operation, kParamText, CXString(WindowPanelOperationName(panel.operation)));
            if (panel.frameDepthSet)
                add(row->depth, kParamLength, real(panel.frameDepth));
            if (panel.frameThicknessSet)
                add(row->thickness, kParamLength, real(panel.frameThickness));
        }
    }
}

// An inset counts only when it exceeds the tolerance; with an inset of 0 the answer is
// revealDepth.
double CXDWParam::RecordRevealDepth() const { return insetDepth > kGeomTolerance ? insetDepth : revealDepth; }

// Attributes that the part doesn't carry keep the text they had, and true says only that the
// record type was suitable.
bool CXDWParam::ReadIfcAttributes(ElemTable& table, RecordIndex record) {
    if (!IsFillingType(table.GetTypeId(record)))
        return false;
    ForEachParam(table, record, [&](const HostParam& p) {
        if (p.kind != 2)
            return;
        if (NameIs(p, "Ifc2xAName"))
            name = p.text;
        else if (NameIs(p, "Ifc2xADescription"))
            description = p.text;
        else if (NameIs(p, "Ifc2xAObjectType"))
            objectType = p.text;
        else if (NameIs(p, "Ifc2xATag"))
            tag = p.text;
    });
    return true;
}

// True only if style_type was met. A style_type of 0 ends the evaluation: mirror flags later in
// the list are skipped, while those seen before it keep the values just read.
bool CXDWParam::ReadStyleFlags(ElemTable& table, RecordIndex record) {
    bool found = false, stop = false;
    ForEachParam(table, record, [&](const HostParam& p) {
        if (stop || p.kind != 1 || p.type != kParamBoolean)
            return;
        const uint8_t value = p.number != 0 ? 1 : 0;
        if (NameIs(p, "style_type")) {
            hasStylePart = value;
            found = true;
            stop = value == 0;
        } else if (NameIs(p, "style_mirror_X")) {
            styleMirrorX = value;
        } else if (NameIs(p, "style_mirror_Y")) {
            styleMirrorY = value;
        } else if (NameIs(p, "style_mirror_Z")) {
            styleMirrorZ = value;
        }
    });
    return found;
}

// The answer says whether the question could be decided, and *empty carries the decision. With a
// null pointer, another record type or a failed prepare call, it returns false and *empty is not
// written.
bool IsEmptyOrWallHoleFilling(ElemTable& table, RecordIndex record, bool* empty) {
    const int32_t type = table.GetTypeId(record);
    if (!empty || (type != kTypeDoor && type != kTypeWindow))
        return false;
    if (!(type == kTypeDoor ? table.PrepareDoor(record) : table.PrepareWindow(record)))
        return false;
    *empty = false;
    const int32_t libIndex = table.GetLibIndex(record);
    // A filling without a library part is a bare opening, so the part tests below don't apply.
    if (libIndex <= 0) {
        *empty = true;
        return true;
    }
    const elements::ObjectKind kind = elements::StandardPartKindOfRecord(table, record);
    if (kind == elements::kind::kDoorEmptyHole || kind == elements::kind::kWindowEmptyHole) {
        *empty = true;
        return true;
    }
    // The last test looks at the part's IFC section text. Only its beginning is compared, so a
    // section that goes on after IFCDOOR_WALLHOLE still counts as a hole.
    char section[kIfcSectionChars + 1] = {};
    table.ReadLibPartIfcSection(record, type, section, int32_t(sizeof section));
    const char* prefix = type == kTypeDoor ? "IFCDOOR_WALLHOLE" : "IFCWINDOW_WALLHOLE";
    *empty = std::strncmp(section, prefix, std::strlen(prefix)) == 0;
    return true;
}

bool CXDWParam::ReadFromHostDoor(ElemTable& table, RecordIndex record, const geo::LocalTran* wallTran,
                                 double revealDepth) {
    return ReadFromHostFilling(table, record, kTypeDoor, wallTran, revealDepth);
}

bool CXDWParam::ReadFromHostWindow(ElemTable& table, RecordIndex record, const geo::LocalTran* wallTran,
                                   double revealDepth) {
    return ReadFromHostFilling(table, record, kTypeWindow, wallTran, revealDepth);
}

// Handles two sources. A record of the asked type gives orientation, reveal and size directly; an
// object record, accepted only with a wallTran, gives its placement through part parameters. In
// the object case revealDepth is not used, and partName, openingSide and revealOffset stay as they
// were.
bool CXDWParam::ReadFromHostFilling(ElemTable& table, RecordIndex record, int32_t hostType,
                                    const geo::LocalTran* wallTran, double revealDepth) {
    const int32_t type = table.GetTypeId(record);
    if (type == hostType) {
        bool empty = false;
        // Besides answering, this call prepares the door or window data of the record. The
        // orientation and descriptor reads below depend on that, so it has to come first.
        if (!IsEmptyOrWallHoleFilling(table, record, &empty)) {
            const hostkit::HostGuid* guid = table.GetGuid(record);
            // The log identifies the record by the first bytes of its GUID, or by 0 when it has
            // none.
            uint32_t word = 0;
            if (guid)
                std::memcpy(&word, guid, sizeof word);
            IFCXString error;
            error.AppendError(kErrDoorWindowParams);
            gMessageLog.AppendFormatText(error, word).Append("\n");
            return false;
        }
        const bool isDoor = hostType == kTypeDoor;
        // The kind is set before the lining depth is asked for, because the depth getters look at
        // it. An empty hole still gets a side and a transform below, but no parameters are read
        // for it.
        if (empty)
            kind = kFillNone;
        else if (isDoor)
            kind = kFillDoor, door.ReadFromElement(table, record, true);
        else
            kind = kFillWindow, window.ReadFromElement(table, record, true);
        partName = PartName(table, record);
        const hostkit::HostOpening& o = isDoor ? table.GetHostElem(record)->door : table.GetHostElem(record)->window;
        // Two different facts come from the same bytes: whether they differ gives the mirroring,
        // and the second alone gives the side. Bytes 1 and 1 therefore mean not mirrored, with
        // openingSide set.
        mirrored = o.orientation[0] != o.orientation[1] ? 1 : 0;
        openingSide = o.orientation[1] != 0 ? 1 : 0;
        const double lining = isDoor ? GetDoorLiningDepth() : GetWindowLiningDepth();
        // The filling's reference plane stands the lining depth nearer to the face it opens to than the
        // host's reveal, whichever face that is: a filling and its mirror image across the wall keep their
        // linings mirrored in the file. (The swing flags that could turn the side, flipSide, come only from
        // an import's extended properties; a host record has none.)
        revealOffset = openingSide ? revealDepth - lining : revealDepth + lining;
        // As an example of the offset above, a reveal of 0.10 with a lining of 0.06 gives 0.04
        // when openingSide is set and 0.16 when it isn't.
        const OpeningDesc& d = isDoor ? table.GetDesc(record)->door : table.GetDesc(record)->window;
        // The origin goes to one jamb and the x axis points towards the other. For a width of 0.9
        // with openingSide set, it starts at x = 0.45 and runs towards -0.45; otherwise it starts
        // at -0.45 and runs the other way. Either way it covers the same opening.
        const double half = d.width / 2;
        transform = geo::TranFromPlacement(Vec3(openingSide ? half : -half, revealOffset, 0), Vec3(0, 0, 1),
                                           Vec3(openingSide ? -1 : 1, 0, 0));
        transformSet = true;
        return true;
    }
    if (type == kTypeObject && wallTran) {
        // Starts at 1, so a part without ifc2x_left counts as not mirrored. Any value that differs
        // from 1 by more than the tolerance means mirrored.
        double left = 1.0;
        ForEachParam(table, record, [&](const HostParam& p) {
            if (p.kind == 1 && NameIs(p, "ifc2x_left"))
                left = p.number;
        });
        mirrored = std::fabs(left - 1.0) > kGeomTolerance ? 1 : 0;
        // The axes start as the unit axes, and each parameter found replaces one component: xfzx,
        // for instance, is the x component of the z axis. Components that the part lacks keep
        // their unit value.
        Vec3 axes[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
        static const char* const kAxisNames[3][3] = {
            {"xfxx", "xfxy", "xfxz"}, {"xfyx", "xfyy", "xfyz"}, {"xfzx", "xfzy", "xfzz"}};
        ForEachParam(table, record, [&](const HostParam& p) {
            if (p.kind != 1)
                return;
            for (int a = 0; a < 3; ++a)
                for (int c = 0; c < 3; ++c)
                    if (NameIs(p, kAxisNames[a][c]))
                        (c == 0 ? axes[a].x : c == 1 ? axes[a].y : axes[a].z) = p.number;
        });
        Vec3 origin, zAxis(0, 0, 1), xAxis(1, 0, 0);
        bool mirror = false;
        table.GetPlacementAxes(record, &origin, &zAxis, &xAxis, &mirror);
        geo::LocalTran object = geo::TranFromPlacement(origin, zAxis, xAxis);
        // The part's axes go through the object's own placement first and then through wallTran;
        // swapping the two would give another position. Directions use TransformVector, so that
        // the translation affects only the origin.
        const Vec3 z = wallTran->TransformVector(object.TransformVector(axes[2]));
        const Vec3 x = wallTran->TransformVector(object.TransformVector(axes[0]));
        const Vec3 o = wallTran->TransformPoint(object.TransformPoint(Vec3(0, 0, 0)));
        transform = geo::TranFromPlacement(o, z, x);
        transformSet = true;
        // An object record doesn't say here whether it is a door or a window, so the asked type
        // decides. It is read as not parametric, and the door gets the mirroring found above
        // because its own reader takes that from the flag for objects.
        if (hostType == kTypeDoor) {
            kind = kFillDoorOther;
            door.ReadFromElement(table, record, false, mirrored != 0);
        } else {
            kind = kFillWindowOther;
            window.ReadFromElement(table, record, false);
        }
        return true;
    }
    // Also reached by an object record without a wallTran and by a door record asked for as a
    // window; neither writes a message to the log.
    return false;
}

} // namespace walls
