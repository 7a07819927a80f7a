// ElemParamList: typed parameter access with its result codes, array cells checked against the real counts,
// text setting and the pseudo parameters.
#include "shell/ElemParamList.h"

#include "hostkit/Elements.h"
#include "libparts/ElementOutline.h"
#include "shell/ElemTable.h"
#include "shell/RecordUtilities.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace libparts;
using namespace hostkit;

namespace {

// Fixture with one sample object whose parameters cover the cases of typed access: a length, an
// integer, an array and a text. Tests refer to them by name or by their position, Len being 0 and
// Label 3.
class ElemParamListTest : public RecordsTest {
protected:
    // An object with a length, an integer, a 2 x 3 array of reals and a text parameter.
    HostGuid AddObject() {
        const host::Element& e = AddElement(kElemObject, [](host::Element& el) {
            // The parameters are kept in the element's memo and not in its record, and the header
            // has to say that there is one. The size a, in contrast, is a field of the record.
            el.Record().header.hasMemo = 1;
            el.Record().object.a = 1.25;
            el.memo.params.push_back(Param("Len", 2, 2.5));
            el.memo.params.push_back(Param("Count", 1, 7));
            host::StoredParam array = Param("Grid", 4, 0);
            // The flag and both dimensions go together: they turn the single value into an array
            // and set the limits against which cells are checked.
            array.Edit([&](hostkit::HostLibPartParam& item) {
                item.arrayFlag = 2;
                item.rows = 2;
                item.columns = 3;
            });
            // The cells lie row after row, so cell (r, c) is at r * 3 + c: (0, 2) holds 3 and (1,
            // 0) holds 4. They are stored as the raw bytes of the doubles, 48 in all, which must
            // agree with 2 rows of 3.
            double cells[6] = {1, 2, 3, 4, 5, 6};
            array.arrayBytes.assign(reinterpret_cast<const char*>(cells), sizeof cells);
            el.memo.params.push_back(array);
            el.memo.params.push_back(Param("Label", 12, 0, u"door"));
        });
        return e.RecordCopy().header.guid;
    }
};

} // namespace

TEST_F(ElemParamListTest, TypedGetsAndCells) {
    ElemParamList list(kElemObject, AddObject());
    double real = 0;
    // Before loading, the answer is a code of its own, so a caller can tell a list that is not
    // loaded from a name that is missing.
    EXPECT_EQ(list.GetParamReal("len", -1, -1, &real), kParamNotLoaded);
    ASSERT_TRUE(list.LoadElement());
    ASSERT_TRUE(list.LoadMemo());
    // Names are matched without regard to letter case here. The pair -1, -1 stands for a parameter
    // that is not an array.
    EXPECT_EQ(list.GetParamReal("len", -1, -1, &real), kParamDone);
    EXPECT_DOUBLE_EQ(real, 2.5);
    // The type has to fit exactly: an integer is not converted to a real on reading.
    EXPECT_EQ(list.GetParamReal("Count", -1, -1, &real), kParamBadType);
    int32_t count = 0;
    EXPECT_EQ(list.GetParamInt("Count", -1, -1, &count), kParamDone);
    EXPECT_EQ(count, 7);
    // An array needs a cell. Asking for it as a single value is refused instead of giving its
    // first cell.
    EXPECT_EQ(list.GetParamReal("Grid", -1, -1, &real), kParamBadCell);
    EXPECT_EQ(list.GetParamReal("Grid", 0, 2, &real), kParamDone);
    EXPECT_DOUBLE_EQ(real, 3);
    EXPECT_EQ(list.GetParamReal("Grid", 1, 0, &real), kParamDone);
    EXPECT_DOUBLE_EQ(real, 4);
    // Row 0 and column 0 are checked like every other index.
    EXPECT_EQ(list.GetParamReal("Grid", 0, 3, &real), kParamBadCell);
    // Each index is checked against its own dimension. Checking only the flat position would catch
    // row 2 here (position 6 of 6 cells) but would let column 3 of row 0 through as position 3,
    // which is the cell (1, 0).
    EXPECT_EQ(list.GetParamReal("Grid", 2, 0, &real), kParamBadCell);
    // The reverse of the array case: a single value has no cells, not even (0, 0).
    EXPECT_EQ(list.GetParamReal("Len", 0, 0, &real), kParamBadCell);
    EXPECT_EQ(list.GetParamReal("Missing", -1, -1, &real), kParamNoName);
    CXString text;
    EXPECT_EQ(list.GetParamString("LABEL", -1, -1, &text), kParamDone);
    EXPECT_STREQ(text.GetText(), "door");
}

TEST_F(ElemParamListTest, SettingFromText) {
    ElemParamList list(kElemObject, AddObject());
    ASSERT_TRUE(list.LoadElement());
    ASSERT_TRUE(list.LoadMemo());
    double real = -1;
    // The first argument is the parameter's position, or -1 to search by name. Text is checked as
    // a number before anything is stored.
    EXPECT_EQ(list.SetParamFromText(-1, "Len", -1, -1, "abc"), kParamNotNumber);
    EXPECT_EQ(list.GetParamReal("Len", -1, -1, &real), kParamDone);
    EXPECT_DOUBLE_EQ(real, 2.5); // a text that is no number changes nothing
    std::string longText(300, 'x');
    // A text that is too long is still stored, cut to 255 characters, and the code tells the
    // caller so. It is therefore not a failure that leaves the old value in place.
    EXPECT_EQ(list.SetParamFromText(-1, "Label", -1, -1, longText.c_str()), kParamTextCut);
    CXString text;
    list.GetParamString("Label", -1, -1, &text);
    EXPECT_EQ(text.GetLength(), 255);
    EXPECT_EQ(list.SetParamFromText(0, "len", -1, -1, "1"), kParamNoName);   // by index the name is exact
    EXPECT_EQ(list.SetParamFromText(-1, "len", -1, -1, "1.5"), kParamDone);  // by name it is not
    // A position alone is not enough: the name must be given too and must fit the parameter found
    // there.
    EXPECT_EQ(list.SetParamFromText(0, nullptr, -1, -1, "1"), kParamNoName);
    EXPECT_EQ(list.SetParamFromText(-1, "Grid", 1, 2, "9"), kParamDone);
    list.GetParamReal("Grid", 1, 2, &real);
    EXPECT_DOUBLE_EQ(real, 9);
    // Setting a cell outside the array answers kParamBadType, while reading one answers
    // kParamBadCell, so callers cannot treat the two alike.
    EXPECT_EQ(list.SetParamFromText(-1, "Grid", 0, 3, "9"), kParamBadType);
    CXString type, value;
    // Numbers come back as text with six decimals, and a length reports the type Real like any
    // other real number. The last argument may be null when the wide text is not wanted.
    EXPECT_EQ(list.GetParamTypeAndValue(-1, "Len", -1, -1, &type, &value, nullptr), kParamDone);
    EXPECT_STREQ(type.GetText(), "Real");
    EXPECT_STREQ(value.GetText(), "1.500000");
    const char16_t* wide = nullptr;
    EXPECT_EQ(list.GetParamTypeAndValue(3, "Label", -1, -1, &type, &value, &wide), kParamDone);
    EXPECT_STREQ(type.GetText(), "String");
    // For a text parameter the wide characters are handed out as well, next to the converted
    // value.
    ASSERT_NE(wide, nullptr);
}

TEST_F(ElemParamListTest, PseudoParametersAndLoading) {
    HostGuid guid = AddObject();
    ElemParamList list(kElemObject, guid);
    CXString type, value;
    // The pseudo parameters come from the element's record, so they need LoadElement but not
    // LoadMemo, which this test does not call.
    EXPECT_EQ(list.GetParamText("@_A", &type, &value), kParamNotLoaded);
    EXPECT_TRUE(list.LoadElement());
    // A list that is already loaded refuses to load again; Clear has to come first.
    EXPECT_FALSE(list.LoadElement());
    list.Clear();
    EXPECT_TRUE(list.LoadElement());
    EXPECT_EQ(list.GetParamText("@_A", &type, &value), kParamDone);
    EXPECT_STREQ(value.GetText(), "1.250000");
    EXPECT_EQ(list.GetParamText("@_UID", &type, &value), kParamDone);
    // The type is written in small letters here, whereas GetParamTypeAndValue answers "String".
    // Code that compares type names has to know which of the two it called.
    EXPECT_STREQ(type.GetText(), "string");
    char expected[40];
    FormatGuidPlain(guid, expected);
    EXPECT_STREQ(value.GetText(), expected);
    // Pseudo names must match in letter case, unlike the ordinary parameter names.
    EXPECT_EQ(list.GetParamText("@_uid", &type, &value), kParamNoName);
    EXPECT_EQ(list.SetSizeFromText("@_B", "x"), kParamNotNumber);
    EXPECT_EQ(list.SetSizeFromText("@_B", "0.75"), kParamDone);
    EXPECT_EQ(list.GetParamText("@_B", &type, &value), kParamDone);
    EXPECT_STREQ(value.GetText(), "0.750000");

    // A wall has no size a, so the name is unknown for it even though the element is loaded.
    const host::Element& wall = AddElement(kElemWall, [](host::Element&) {});
    ElemParamList wallList(kElemWall, wall.RecordCopy().header.guid);
    ASSERT_TRUE(wallList.LoadElement());
    EXPECT_EQ(wallList.GetParamText("@_A", &type, &value), kParamNoName);
}

namespace {

// Adds a library part to the fixture, for tests in which an element takes its defaults from the
// part.
class ElemParamListPartsTest : public ElemParamListTest {
protected:
    // Puts a part with two sizes and two parameters into the library and returns its index, which
    // an element must hold in libIndex to refer to it.
    int32_t AddPartWithDefaults() {
        host::LibPart part;
        part.kind = 4;
        part.name = "Desk";
        // The identifier is two braced GUIDs joined by a hyphen. Fresh values keep parts added by
        // this function apart from each other.
        part.unId = "{";
        part.unId += host::GuidText(host::NewGuidValue());
        part.unId += "}-{";
        part.unId += host::GuidText(host::NewGuidValue());
        part.unId += "}";
        part.a = 1.6;
        part.b = 0.8;
        part.params.push_back(Param("Height", 2, 0.75));
        part.params.push_back(Param("Finish", 12, 0, u"beech"));
        return host().Library().Add(part);
    }
};

} // namespace

TEST_F(ElemParamListPartsTest, LibraryPartDefaultsAndAddedParameters) {
    int32_t desk = AddPartWithDefaults();
    const host::Element& e = AddElement(kElemObject, [&](host::Element& el) {
        // The link to the part and the mirror flag are both read from the element's record, which
        // is why the element has to be loaded before the part.
        el.Record().object.libIndex = desk;
        el.Record().object.mirror = 1;
    });
    ElemParamList list(kElemObject, e.RecordCopy().header.guid);
    EXPECT_FALSE(list.LoadLibPart()); // the element comes first
    ASSERT_TRUE(list.LoadElement());
    ASSERT_TRUE(list.LoadLibPart());
    EXPECT_TRUE(list.IsMirrored());
    EXPECT_EQ(list.GetLibPartIndex(), desk);
    CXString name;
    ASSERT_TRUE(list.GetLibPartName(name));
    EXPECT_STREQ(name.GetText(), "Desk");
    char fileText[128];
    ASSERT_TRUE(list.GetLibPartFileText(fileText));
    EXPECT_STREQ(fileText, "Desk");

    double a = 0, b = 0;
    // Asks for two free slots beyond the part's own parameters, which gives 2 + 2 = 4 in the count
    // check below; slots 2 and 3 are the ones that AddParam can fill.
    ASSERT_TRUE(list.LoadDefaultParams(2, &a, &b));
    EXPECT_DOUBLE_EQ(a, 1.6);
    EXPECT_DOUBLE_EQ(b, 0.8);
    ASSERT_EQ(list.GetParamCount(), 4);
    char text[256];
    EXPECT_TRUE(list.GetParamStringByName("Finish", text));
    EXPECT_STREQ(text, "beech");
    EXPECT_FALSE(list.GetParamStringByName("finish", text)); // exact names only
    EXPECT_FALSE(list.GetParamStringByName("Height", text)); // not a text

    // The cases share one list and run in order, so later ones meet what earlier ones stored. A
    // slot from 0 up fills that place, and -1 looks for an existing parameter by its exact name,
    // whose type must then fit. Slot 4 is refused because the four places end at 3.
    struct Case {
        const char* what;
        int32_t slot;
        const char* name;
        int32_t kind;
        double number;
        const char* text;
        bool child;
        bool expected;
    } cases[] = {
        {"new length in a free slot", 2, "Depth", ElemParamList::kAddLength, 0.6, nullptr, true, true},
        {"new title", 3, "Title", ElemParamList::kAddTitle, 0, "Sizes", false, true},
        {"slot beyond the parameters", 4, "Extra", ElemParamList::kAddInt, 1, nullptr, false, false},
        {"existing text by name", -1, "Finish", ElemParamList::kAddText, 0, "oak", false, true},
        {"existing by name, other type", -1, "Height", ElemParamList::kAddInt, 1, nullptr, false, false},
        {"existing as child", -1, "Height", ElemParamList::kAddLength, 1, nullptr, true, false},
        {"name that differs in letter case", -1, "height", ElemParamList::kAddLength, 1, nullptr, false, false},
        {"unknown kind", 2, "Depth", 7, 0, nullptr, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.AddParam(c.slot, c.name, "", c.kind, c.number, c.text, c.child), c.expected) << c.what;
    double depth = 0;
    // The last case aimed an unknown kind at the slot that holds Depth. Reading 0.6 shows that the
    // refused call did not overwrite it.
    EXPECT_EQ(list.GetParamReal("Depth", -1, -1, &depth), kParamDone);
    EXPECT_DOUBLE_EQ(depth, 0.6);
    EXPECT_TRUE(list.GetParamStringByName("Finish", text));
    EXPECT_STREQ(text, "oak");

    CXString own, parent;
    // For an unknown index the answer is false, yet the name is filled with two empty GUIDs, so
    // the caller gets text of the usual form and no leftover from an earlier call.
    EXPECT_FALSE(list.GetLibPartNames(9999, own, parent));
    EXPECT_STREQ(own.GetText(), "{00000000-0000-0000-0000-000000000000}-{00000000-0000-0000-0000-000000000000}");
    EXPECT_TRUE(list.GetLibPartNames(desk, own, parent));
}

TEST_F(ElemParamListTest, OutlinesOfWallsColumnsAndPolygons) {
    // A straight wall along x, 4 long and 0.3 thick, with the reference line in its middle, so its
    // faces lie at y = 0.15 and y = -0.15.
    const host::Element& wall = AddElement(kElemWall, [](host::Element& el) {
        el.Record().wall.end[0] = 4;
        el.Record().wall.thickness = 0.3;
        el.Record().wall.refLine = 1;
        el.Record().wall.height = 3;
    });
    CXPagedArray<Vec3> points;
    CXPagedArray<int32_t> ends, first, last;
    CXPagedArray<double> angles;
    ElemParamList wallList(kElemWall, wall.RecordCopy().header.guid);
    ASSERT_TRUE(wallList.LoadElement());
    ASSERT_TRUE(ElementOutlinePolygon(wallList, &points, &ends, &angles, &first, &last));
    // The first point is a placeholder and the corners start at index 1. A wall has four of them
    // and the first is not repeated at the end, unlike the column further down.
    const Vec3 expected[] = {{0, 0, 0}, {0, 0.15, 0}, {4, 0.15, 0}, {4, -0.15, 0}, {0, -0.15, 0}};
    ASSERT_EQ(points.GetCount(), 5);
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(points.At(k).x, expected[k].x, 1e-12) << k;
        EXPECT_NEAR(points.At(k).y, expected[k].y, 1e-12) << k;
    }
    EXPECT_EQ(angles.GetCount(), 0);
    Vec3 start, end;
    int32_t kind = 0;
    double offset = 0;
    bool flipped = true;
    ASSERT_TRUE(wallList.GetWallGeometry(&start, &end, &flipped, &offset, nullptr, nullptr, nullptr, &kind));
    EXPECT_EQ(kind, 1);
    // The offset is the distance from the reference line to a face, half of the thickness 0.3.
    EXPECT_DOUBLE_EQ(offset, 0.15);
    EXPECT_TRUE(flipped);
    // The wall's height comes back in the z of the end point.
    EXPECT_DOUBLE_EQ(end.z, 3);

    const host::Element& column = AddElement(kElemColumn, [](host::Element& el) {
        // A value[0] of 1 makes the column round, and coreWidth is then its diameter: radius 0.25
        // about (1, 1).
        el.Record().column.position[0] = 1;
        el.Record().column.position[1] = 1;
        el.Record().column.coreWidth = 0.5;
        el.Record().column.value[0] = 1;
    });
    ElemParamList columnList(kElemColumn, column.RecordCopy().header.guid);
    ASSERT_TRUE(columnList.LoadElement());
    ASSERT_TRUE(ElementOutlinePolygon(columnList, &points, &ends, &angles, &first, &last));
    // The placeholder, four points on the circle and the first of them again give 6, with four
    // arcs of a quarter turn between them. The arrays still held the wall's five points, so they
    // are refilled, not added to.
    EXPECT_EQ(points.GetCount(), 6);
    ASSERT_EQ(angles.GetCount(), 4);
    EXPECT_DOUBLE_EQ(angles.At(0), 1.5707963267948966);
    // The second point on the circle is its top one: 1 + 0.25 = 1.25.
    EXPECT_NEAR(points.At(2).y, 1.25, 1e-12);
    // An end is the index of a contour's last point, not a count: 5 for six points.
    EXPECT_EQ(ends.At(1), 5);
    // An output array that is null makes the call answer false.
    EXPECT_FALSE(ElementOutlinePolygon(columnList, &points, nullptr, &angles, &first, &last));

    // A slab takes a polygon and gives it back.
    const host::Element& slab = AddElement(kElemSlab, [](host::Element&) {});
    ElemParamList slabList(kElemSlab, slab.RecordCopy().header.guid);
    ASSERT_TRUE(slabList.LoadElement());
    CXPagedArray<Vec3> square;
    // The form SetPolygon takes is the one the outline gives back: a placeholder, the corners,
    // then the first corner again. The ends 0 and 4 are the last indices of the placeholder and of
    // the contour.
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{0, 0, 0.4}, Vec3{2, 0, 0.4}, Vec3{2, 2, 0.4}, Vec3{0, 0, 0.4}})
        square.Push(p);
    CXPagedArray<int32_t> squareEnds, noArcs;
    squareEnds.Push(0);
    squareEnds.Push(4);
    CXPagedArray<double> noAngles;
    ASSERT_TRUE(slabList.SetPolygon(square, squareEnds, noAngles, noArcs, noArcs));
    // The slab's level is taken from the height of the corners; the placeholder, which lies at 0,
    // does not count.
    EXPECT_DOUBLE_EQ(slabList.Table()->GetHostElem(kFirstRecord)->slab.level, 0.4);
    ASSERT_TRUE(ElementOutlinePolygon(slabList, &points, &ends, &angles, &first, &last));
    EXPECT_EQ(points.GetCount(), 5);
    EXPECT_EQ(ends.GetCount(), 2);
    EXPECT_DOUBLE_EQ(points.At(3).y, 2);
}

// The footprints lie where the host builds the bodies: a wall's faces across its reference line (the left face
// at the line less the offset for line 0, the right face at the line plus the offset for line 2, a trapezoid
// keeping the face on its line's side straight), a column's section with its width along its angle and its
// additional rotation, veneer included. Points after the placeholder: the left face from begin to end, then the
// right face back (walls); the corners counter-clockwise from the front left one (columns).
TEST_F(ElemParamListTest, FootprintsLieWhereTheHostBuildsTheBodies) {
    const struct {
        const char* what;
        int32_t type;
        std::function<void(host::Element&)> make;
        std::vector<Vec3> expected;
    } cases[] = {
        {"wall on line 0 at 0.1", kElemWall,
         [](host::Element& el) {
             // The left face is at 0.1 and the right one a thickness below it, at 0.1 - 0.3 =
             // -0.2.
             el.Record().wall.end[0] = 4;
             el.Record().wall.thickness = 0.3;
             el.Record().wall.refLine = 0;
             el.Record().wall.refOffset = 0.1;
         },
         {{0, 0.1, 0}, {4, 0.1, 0}, {4, -0.2, 0}, {0, -0.2, 0}}},
        {"wall on line 2 at 0.1", kElemWall,
         [](host::Element& el) {
             // Here the right face is the fixed one, at -0.1, and the left one lies a thickness
             // above it: -0.1 + 0.3 = 0.2.
             el.Record().wall.end[0] = 4;
             el.Record().wall.thickness = 0.3;
             el.Record().wall.refLine = 2;
             el.Record().wall.refOffset = 0.1;
         },
         {{0, 0.2, 0}, {4, 0.2, 0}, {4, -0.1, 0}, {0, -0.1, 0}}},
        {"trapezoid on its middle line, 0.1 at its end", kElemWall,
         [](host::Element& el) {
             // The left face stays at 0.15 along the whole wall and the right one takes up the
             // change of thickness: from 0.15 - 0.3 = -0.15 at the beginning to 0.15 - 0.1 = 0.05
             // at the end.
             el.Record().wall.form = 1;
             el.Record().wall.end[0] = 4;
             el.Record().wall.thickness = 0.3;
             el.Record().wall.endThickness = 0.1;
             el.Record().wall.endOffset = 0.05;
             el.Record().wall.refLine = 1;
         },
         {{0, 0.15, 0}, {4, 0.15, 0}, {4, 0.05, 0}, {0, -0.15, 0}}},
        {"column turned a quarter, half by its additional rotation, with veneer", kElemColumn,
         [](host::Element& el) {
             el.Record().column.position[0] = 1;
             el.Record().column.position[1] = 1;
             // The two angles add up to a quarter turn. With veneer on both sides the section is
             // 0.6 + 0.1 = 0.7 by 0.2 + 0.1 = 0.3, and turned it reaches 0.35 along y and 0.15
             // along x from (1, 1). The corner (0.35, 0.15) turns into (-0.15, 0.35) and lands at
             // (0.85, 1.35). Leaving out either angle would tilt the section.
             el.Record().column.angle = 0.5;
             el.Record().column.additionalRotation = 1.5707963267948966 - 0.5;
             el.Record().column.coreWidth = 0.6;
             el.Record().column.coreDepth = 0.2;
             el.Record().column.veneerThickness = 0.05;
             el.Record().column.value[0] = 0;
         },
         {{0.85, 1.35, 0}, {0.85, 0.65, 0}, {1.15, 0.65, 0}, {1.15, 1.35, 0}, {0.85, 1.35, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const host::Element& element = AddElement(c.type, c.make);
        ElemParamList list(c.type, element.RecordCopy().header.guid);
        ASSERT_TRUE(list.LoadElement());
        CXPagedArray<Vec3> points;
        CXPagedArray<int32_t> ends, first, last;
        CXPagedArray<double> angles;
        ASSERT_TRUE(ElementOutlinePolygon(list, &points, &ends, &angles, &first, &last));
        // One more than the listed points, for the placeholder, so the comparison below starts at
        // 1 and reads the expected point at k - 1.
        ASSERT_EQ(points.GetCount(), int32_t(c.expected.size()) + 1);
        for (int32_t k = 1; k < points.GetCount(); ++k) {
            EXPECT_NEAR(points.At(k).x, c.expected[size_t(k - 1)].x, 1e-12) << k;
            EXPECT_NEAR(points.At(k).y, c.expected[size_t(k - 1)].y, 1e-12) << k;
        }
        EXPECT_EQ(angles.GetCount(), 0);
    }
}

TEST_F(ElemParamListTest, PositionsAndZoneFields) {
    const host::Element& object = AddElement(kElemObject, [](host::Element& el) {
        el.Record().object.position[0] = 3;
        el.Record().object.level = 0.5;
    });
    ElemParamList objectList(kElemObject, object.RecordCopy().header.guid);
    Vec3 point, direction;
    EXPECT_FALSE(objectList.GetPosition(&point, &direction)); // not loaded
    ASSERT_TRUE(objectList.LoadElement());
    ASSERT_TRUE(objectList.SetPosition(Vec3{1, 2, 0}, Vec3{0, 1, 0}));
    ASSERT_TRUE(objectList.GetPosition(&point, &direction));
    EXPECT_DOUBLE_EQ(point.y, 2);
    // The z of 0 passed to SetPosition does not replace the level: the height read back is still
    // the 0.5 of the element.
    EXPECT_DOUBLE_EQ(point.z, 0.5);
    EXPECT_NEAR(direction.y, 1, 1e-12);

    const host::Element& zone = AddElement(kElemZone, [](host::Element& el) { el.Record().zone.categoryIndex = 3; });
    ElemParamList zoneList(kElemZone, zone.RecordCopy().header.guid);
    ASSERT_TRUE(zoneList.LoadElement());
    int16_t field = 0;
    // Zero is refused, and the read below shows that the stored 3 is kept.
    EXPECT_FALSE(zoneList.SetZoneShortField(0));
    ASSERT_TRUE(zoneList.GetZoneShortField(&field));
    EXPECT_EQ(field, 3);
    std::string longName(300, 'n');
    // The name of 300 characters and the number of 40 are cut to 255 and 31. The call still
    // answers true, so unlike SetParamFromText it does not tell the caller about the cut.
    ASSERT_TRUE(zoneList.SetZoneNameNumber(longName.c_str(), "0123456789012345678901234567890123456789", 1));
    EXPECT_EQ(std::strlen(zoneList.Table()->GetHostElem(kFirstRecord)->zone.name), 255u);
    EXPECT_EQ(std::strlen(zoneList.Table()->GetHostElem(kFirstRecord)->zone.number), 31u);
    // The list is loaded, but it holds an object, and the zone fields can be set only on a zone.
    EXPECT_FALSE(objectList.SetZoneNameNumber("x", "1", 0));
}
