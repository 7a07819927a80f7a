// Door and window parameter sets: the vocabulary tables both ways, the export reading from host parameters
// (styles, linings, panels) and the import writing into a host door record.
#include "elements/walls/DoorWindowParams.h"

#include "hostkit/Elements.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace walls;
using namespace hostkit;

namespace {

// Runs the door and window parameter code at three points: the lookups between names and codes,
// the reading of a stored door into a parameter set, and the writing of a parameter set back into
// the record. The tests on records first add a wall and a door that names it as owner, then fetch
// that door through an ElemTable, and only then call the read or write under test, because these
// work on the fetched record and its memo. One option byte is shared by the whole process, so the
// fixture that changes it also puts it back.
class DoorWindowTablesTest : public RecordsTest {};

TEST_F(DoorWindowTablesTest, NamesAndCodesBothWays) {
    struct Row {
        // The lookup is a plain function pointer, so one loop can run five different tables.
        int32_t (*code)(const char*);
        const char* name;
        int32_t expected;
    };
    // Letter case does not count: "wood" gives 3 here and "WOOD" gives 3 in the double-door test.
    // A name that is not found gets a code that depends on the table, 12 for a door style and 10
    // for a window style.
    const Row rows[] = {
        {DoorStyleCode, "ifc2x_dbldoorsnglswing", 1}, {DoorStyleCode, "Unknown", 12},
        {WindowStyleCode, "IFC2x_WindowTripleTop", 6}, {WindowStyleCode, "", 10},
        {DoorConstructionCode, "wood", 3},            {DoorConstructionCode, "GLASS", 8},
        {WindowConstructionCode, "OTHER_CONSTRUCTION", 6}, {WindowConstructionCode, "ALUMINIUM_PLASTIC", 7},
        {WindowPanelOperationCode, "TopHung", 4},     {WindowPanelOperationCode, "Swivel", 13},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.code(row.name), row.expected) << row.name;
    EXPECT_STREQ(DoorStyleName(9), "IFC2x_DoorRevolving");
    // Code 13 gives an empty string and not a null pointer, which EXPECT_STREQ would tell apart.
    // The construction table answers an out-of-range code differently, with "NOTDEFINED" for 42.
    EXPECT_STREQ(DoorStyleName(13), "");
    EXPECT_STREQ(DoorConstructionName(42), "NOTDEFINED");
    EXPECT_STREQ(WindowConstructionName(5), "PLASTIC");
    // "NOTDEFINED" is a swinging panel; an unknown name keeps the code.
    EXPECT_EQ(DoorPanelOperationCode("NOTDEFINED", 7), 0);
    // The second argument is the code to keep when the name is unknown. Passing 7 makes a real
    // match (0) differ from a kept value, as "SPINNING" shows on the next line.
    EXPECT_EQ(DoorPanelOperationCode("SWINGING", 7), 0);
    EXPECT_EQ(DoorPanelOperationCode("SPINNING", 7), 7);
    EXPECT_EQ(DoorPanelPositionCode("right", 4), 2);
    // Operation type numbers are not style codes and have to be mapped: 6 becomes style 5, and 0
    // becomes 12, the code an unknown style name also gets.
    EXPECT_EQ(DoorStyleOfOpType(0), 12);
    EXPECT_EQ(DoorStyleOfOpType(6), 5);
    EXPECT_EQ(WindowStyleOfOpType(11), 10);
}

class DoorWindowParamsTest : public RecordsTest {
protected:
    // The option object outlives the test. Resetting byte 47 in the destructor also covers a test
    // that an ASSERT ends early, so the next test starts with the switch off.
    ~DoorWindowParamsTest() override { CXIfcOptions::Get()->SetByte(47, 0); }

    // A door in a wall, its part named as given, with the given parameters.
    int32_t AddDoor(const std::string& part, const std::vector<host::StoredParam>& params, uint8_t side0 = 0,
                    uint8_t side1 = 0) {
        int32_t lib = AddLibPart(kLibDoor, part);
        const host::Element& wall = AddElement(kElemWall, [](host::Element& e) {
            e.Record().wall.end[0] = 5.0;
        });
        // The door points at its wall by this guid. It is a local copy because the lambda below
        // captures it by reference.
        HostGuid owner = wall.RecordCopy().header.guid;
        const host::Element& door = AddElement(kElemDoor, [&](host::Element& e) {
            e.Record().door.ownerGuid = owner;
            e.Record().door.libIndex = lib;
            e.Record().door.width = 0.9;
            e.Record().door.height = 2.1;
            e.Record().door.centerPosition = 2.0;
            e.Record().door.orientation[0] = side0;
            e.Record().door.orientation[1] = side1;
            // The flag has to agree with the parameter list, since Load reads the memo only when
            // the flag is set. A door without parameters is therefore read with no memo at all.
            e.Record().header.hasMemo = params.empty() ? 0 : 1;
            e.memo.params = params;
        });
        return GetElemIndexByGuid(door.RecordCopy().header.guid);
    }
    // Type and index must be set before FetchElem, which uses them to find the record. The memo is
    // loaded last, and only for a record that says it has one; a failed fetch returns false
    // without trying the memo.
    bool Load(ElemTable& table, int32_t index) {
        table.SetTypeId(kFirstRecord, kElemDoor);
        table.SetElemIndex(kFirstRecord, index);
        return table.FetchElem(kFirstRecord) && (!table.HasMemoFlag(kFirstRecord) || table.LoadMemo(kFirstRecord));
    }
};

TEST_F(DoorWindowParamsTest, ADoubleDoorReadsEachLeafFromItsOwnParameters) {
    // The part is called "Door 2", which names no style, so operation 1 has to come from the text
    // of ifc2x_optype, and construction 3 from the text of ifc2x_constenum.
    int32_t index = AddDoor("Door 2", {Param("ifc2x_optype", 12, 0, u"IFC2x_DblDoorSnglSwing"),
                                       Param("ifc2x_constenum", 12, 0, u"WOOD"),
                                       Param("yk_leaf_wdt2", 4, 0.4), Param("yk_leaf_thk2", 2, 0.05),
                                       Param("yk_leaf_wdt1", 4, 0.6), Param("yk_leaf_thk", 2, 0.06),
                                       Param("yk_frame_thk", 2, 0.12), Param("yk_frame_width", 2, 0.07)});
    ElemTable table(1);
    ASSERT_TRUE(Load(table, index));
    CXDoorParameters door;
    ASSERT_TRUE(door.ReadFromElement(table, kFirstRecord, true));
    EXPECT_EQ(door.operation, 1);
    EXPECT_EQ(door.construction, 3);
    EXPECT_EQ(door.parametric, 1);
    // This is an ASSERT because the checks below index both panels.
    ASSERT_EQ(door.panels.GetCount(), 2);
    // The first panel, at position 0, takes the parameters ending in 2 (0.4 and 0.05). The second,
    // at position 2, takes yk_leaf_wdt1 and yk_leaf_thk, which has no number (0.6 and 0.06).
    EXPECT_EQ(door.panels.At(0).position, 0);
    EXPECT_DOUBLE_EQ(door.panels.At(0).width, 0.4);
    EXPECT_DOUBLE_EQ(door.panels.At(0).depth, 0.05);
    EXPECT_EQ(door.panels.At(1).position, 2);
    EXPECT_DOUBLE_EQ(door.panels.At(1).width, 0.6);
    EXPECT_DOUBLE_EQ(door.panels.At(1).depth, 0.06);
    EXPECT_TRUE(door.liningSet[0] && door.liningSet[1]);
    EXPECT_DOUBLE_EQ(door.lining[0], 0.12);
}

TEST_F(DoorWindowParamsTest, TheStyleComesFromThePartNameOrItsOperationType) {
    struct Case {
        const char* part;
        std::vector<host::StoredParam> params;
        bool styleSwitch;
        int32_t style;
        int32_t firstPanelOperation;
    };
    // With no parameters the part name alone gives the style. With "Door 100" the number in
    // IFC_OPTYPE decides: 3 maps to style 2, and 0 maps to 12. Turning the switch on changes the
    // result for 0 from 12 to 0, and the first panel's operation from 7 to 0.
    const Case cases[] = {
        {"IFC_DoorSliding", {}, false, 5, 2},
        {"IFC2x_DoorRevolving", {}, false, 9, 4},
        {"Door 100", {Param("IFC_OPTYPE", 1, 0)}, false, 12, 7},
        {"Door 100", {Param("IFC_OPTYPE", 1, 0)}, true, 0, 0},
        {"Door 100", {Param("IFC_OPTYPE", 1, 3)}, false, 2, 1},
    };
    for (const Case& c : cases) {
        // The byte is written on every pass, so the one case that sets it cannot affect the case
        // after it.
        CXIfcOptions::Get()->SetByte(47, c.styleSwitch ? 1 : 0);
        ElemTable table(1);
        SCOPED_TRACE(std::string(c.part) + " " + std::to_string(c.style));
        // Each pass adds a further wall and door to the same records; the index AddDoor returns
        // makes sure the new door is the one loaded.
        ASSERT_TRUE(Load(table, AddDoor(c.part, c.params)));
        CXDoorParameters door;
        ASSERT_TRUE(door.ReadFromElement(table, kFirstRecord, true));
        EXPECT_EQ(door.operation, c.style) << c.part;
        ASSERT_GE(door.panels.GetCount(), 1);
        EXPECT_EQ(door.panels.At(0).operation, c.firstPanelOperation) << c.part;
    }
}

TEST_F(DoorWindowParamsTest, LiningValuesFollowTheirTypesAndSwitches) {
    // A real is not a lining length; the host name wins over the IFC-side name; the frame switch drops all.
    ElemTable table(1);
    // IFC_LIND has type 4 and is skipped, while IFC_LINT has type 2 and fills slot 1 with 0.04.
    // Slot 3 is offered 0.1 by IFC_THRD and 0.2 by yk_tres_wdt, and ends up with 0.2.
    ASSERT_TRUE(Load(table, AddDoor("IFC2x_SnglDoorSnglSwing",
                                    {Param("IFC_LIND", 4, 0.3), Param("IFC_LINT", 2, 0.04), Param("IFC_THRD", 2, 0.1),
                                     Param("yk_tres_wdt", 2, 0.2)})));
    CXDoorParameters door;
    ASSERT_TRUE(door.ReadFromElement(table, kFirstRecord, true));
    // An unset flag means the value is absent, which is different from a lining of length 0.
    EXPECT_FALSE(door.liningSet[0]);
    EXPECT_TRUE(door.liningSet[1]);
    EXPECT_DOUBLE_EQ(door.lining[1], 0.04);
    EXPECT_DOUBLE_EQ(door.lining[3], 0.2);

    ElemTable framed(1);
    // The same two frame parameters set slots 0 and 1 in the double-door test; here ifc_door_frame
    // with value 0 leaves them unset.
    ASSERT_TRUE(Load(framed, AddDoor("IFC2x_SnglDoorSnglSwing", {Param("yk_frame_thk", 2, 0.1),
                                                                  Param("yk_frame_width", 2, 0.05),
                                                                  Param("ifc_door_frame", 13, 0)})));
    CXDoorParameters dropped;
    ASSERT_TRUE(dropped.ReadFromElement(framed, kFirstRecord, true));
    EXPECT_FALSE(dropped.liningSet[0] || dropped.liningSet[1] || dropped.liningSet[2]);
}

TEST_F(DoorWindowParamsTest, ImportWritesTheTransomOnlyWithBothValues) {
    ElemTable table(1);
    // The parameters to be written already exist in the record with value 0, so a changed value
    // can only come from the import.
    ASSERT_TRUE(Load(table, AddDoor("IFC2x_SnglDoorSnglSwing",
                                    {Param("ifc2x_optype", 12, 0), Param("ifc2x_constenum", 12, 0),
                                     Param("yk_transom", 13, 1), Param("yk_trans_thk", 2, 0),
                                     Param("yk_trans_offset", 2, 0)})));
    CXDWParam filling;
    filling.kind = kFillDoor;
    filling.door.operation = 5;
    // Slot 6 ends up in yk_trans_thk. Slot 7 is the other value the transom needs, and it stays
    // unset for the first write.
    filling.door.liningSet[6] = 1;
    filling.door.lining[6] = 0.08;
    EXPECT_TRUE(filling.WriteToRecord(table, kFirstRecord));
    // Starting at -1 keeps a value that was never filled in from passing as the expected 0.
    double transom = -1, thickness = -1;
    CXString style;
    ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "yk_transom", -1, &transom));
    ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "yk_trans_thk", -1, &thickness));
    ASSERT_TRUE(table.GetLibPartParamText(kFirstRecord, "ifc2x_optype", style));
    // The thickness 0.08 is written even though the transom itself stays off, because only one of
    // its two values is present.
    EXPECT_EQ(transom, 0);
    EXPECT_DOUBLE_EQ(thickness, 0.08);
    // The style text follows operation 5 of the filling and not the part's own name, which is that
    // of a swinging door.
    EXPECT_STREQ(style.GetText(), "IFC2x_SnglDoorSliding");

    filling.door.liningSet[7] = 1;
    filling.door.lining[7] = 0.02;
    // The second write goes to the same record with slot 6 still set, so both values are now
    // present and yk_transom turns to 1.
    filling.WriteToRecord(table, kFirstRecord);
    ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "yk_transom", -1, &transom));
    EXPECT_EQ(transom, 1);
    // A window kind on a door record writes the window set; kind 0 is refused.
    filling.kind = kFillNone;
    EXPECT_FALSE(filling.WriteToRecord(table, kFirstRecord));
}

TEST_F(DoorWindowParamsTest, AHostDoorFillingIsPlacedOnItsOpeningSide) {
    // The reveal is given from the right-hand face (0.3); the lining is 0.1 deep. The filling's reference
    // plane stands the lining depth nearer to the face the door opens to, on either face.
    struct Case {
        // The second byte gives the opening side. The filling is mirrored exactly when the two
        // bytes differ: 0 and 1 or 1 and 0 give 1, equal bytes give 0.
        uint8_t side0, side1;
        uint8_t mirrored, openingSide;
        double revealOffset, originX, xAxis;
    } cases[] = {
        {1, 1, 0, 1, 0.2, 0.45, -1.0},
        {0, 1, 1, 1, 0.2, 0.45, -1.0},
        {0, 0, 0, 0, 0.4, -0.45, 1.0},
        {1, 0, 1, 0, 0.4, -0.45, 1.0},
    };
    // Worked through for a door 0.9 wide: when the second byte is 1 the offset is 0.3 - 0.1 = 0.2,
    // the origin lies at +0.45 and the x axis runs backwards; when it is 0 the offset is 0.3 + 0.1
    // = 0.4, the origin lies at -0.45 and the axis runs forwards. Either way the width is covered
    // from one jamb to the other.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "opening-side bytes " << int(c.side0) << ", " << int(c.side1));
        ElemTable table(1);
        // The lining depth of 0.1 comes from yk_frame_thk, so this parameter moves the expected
        // offsets.
        ASSERT_TRUE(Load(table, AddDoor("IFC2x_SnglDoorSnglSwing",
                                        {Param("yk_frame_thk", 2, 0.1), Param("yk_frame_width", 2, 0.05)},
                                        c.side0, c.side1)));
        CXDWParam filling;
        ASSERT_TRUE(filling.ReadFromHostDoor(table, kFirstRecord, nullptr, 0.3));
        EXPECT_EQ(filling.kind, kFillDoor);
        EXPECT_EQ(filling.mirrored, c.mirrored);
        EXPECT_EQ(filling.openingSide, c.openingSide);
        EXPECT_STREQ(filling.partName.GetText(), "IFC2x_SnglDoorSnglSwing");
        // A tolerance is needed because 0.3 - 0.1 is not exactly 0.2 in binary floating point.
        EXPECT_NEAR(filling.revealOffset, c.revealOffset, 1e-12);
        Vec3 origin = filling.transform.TransformPoint(Vec3(0, 0, 0));
        EXPECT_NEAR(origin.x, c.originX, 1e-12);
        // The offset is kept both as a number and inside the transform, and the two must agree.
        EXPECT_NEAR(origin.y, c.revealOffset, 1e-12);
        // Transforming a vector leaves out the translation, so this shows the direction of the
        // axis alone.
        EXPECT_NEAR(filling.transform.TransformVector(Vec3(1, 0, 0)).x, c.xAxis, 1e-12);
    }
}

} // namespace
