// The element field tables: rows, kinds and sizes per type word as the exchange format fixes them, places
// inside the host element record, and the lookups both ways.
#include "hostkit/Elements.h"
#include "psets/ElemFieldTables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// The expected kinds are bare numbers, so they stay put if the header's kind constants are
// renumbered, and the comparison then fails. The size is in use for rows of kind 5 alone; each
// other row expects a plain zero there.
struct ExpectedRow {
    const char* name;
    int kind;
    unsigned size;
};
// The order of the rows is part of the expectation, because the tests compare them with the table
// by index and not by name.
struct ExpectedTable {
    int32_t type;
    const char* word;
    std::vector<ExpectedRow> rows;
};

// Types 6 and 7 share this one list, and the lookup test further down also demands that both words
// answer the very same table pointer.
const std::vector<ExpectedRow> kObjectRows = {
    {"LAYERNAME", 5, 256}, {"INFO", 5, 16},       {"PEN", 6, 0},          {"REFLECTED", 1, 0},
    {"MAT", 8, 0},         {"LTYPEIND", 7, 0},    {"SECTFILL", 9, 0},     {"SECTFILLPEN", 6, 0},
    {"SECTBGPEN", 6, 0},   {"SECTCONTPEN", 6, 0}, {"USEOBJPENS", 1, 0},   {"USEOBJLTYPES", 1, 0},
    {"USEOBJMATERIALS", 1, 0}, {"ANGLE", 4, 0},   {"LEVEL", 4, 0},        {"POSX", 4, 0},
    {"POSY", 4, 0},        {"OFFSETX", 4, 0},     {"OFFSETY", 4, 0},      {"XRATIO", 4, 0},
    {"YRATIO", 4, 0},      {"USEXYFIXSIZE", 1, 0}, {"SHOWALWAYS", 1, 0},  {"SHOWABOVE", 1, 0},
    {"SHOWBELOW", 1, 0},
};

// Adding a row in the middle of an entry shifts the fixed positions used in the place test: row 5
// of WALL must stay "WALL CONTPEN" and row 9 of SPACE must stay "SPACE ROOMNAME". The type numbers
// jump from 10 to 17, and the last test checks that numbers in that gap have no table.
const std::vector<ExpectedTable> kExpected = {
    {1, "WALL", {{"LAYERNAME", 5, 256}, {"INFO", 5, 16}, {"REFMATNAME", 5, 256}, {"SIDEMATNAME", 5, 256},
                 {"OPPMATNAME", 5, 256}, {"WALL CONTPEN", 6, 0}, {"WALL CONTLTYPE", 7, 0}, {"WALL CONTPEN3D", 6, 0},
                 {"WALL FILLPEN", 6, 0}, {"WALL FILLBGPEN", 6, 0}, {"WALL USECOMPPENS", 1, 0},
                 {"WALL USECOMPBGPEN", 1, 0}}},
    {2, "COLUMN", {{"LAYERNAME", 5, 256}, {"INFO", 5, 16}, {"COLUMN VENTHICK", 4, 0}, {"COLUMN CORETYPE", 2, 0},
                   {"COLUMN COREANCHOR", 2, 0}, {"COLUMN COREPEN", 6, 0}, {"COLUMN COREFILL", 9, 0},
                   {"COLUMN COREFILLPEN", 6, 0}, {"COLUMN COREBGPEN", 6, 0}, {"COLUMN VENPEN", 6, 0},
                   {"COLUMN VENFILL", 9, 0}, {"COLUMN VENBGPEN", 6, 0}, {"COLUMN CONT3DPEN", 6, 0},
                   {"COLUMN CONTLTYPE", 7, 0}, {"COLUMN MATER", 8, 0}, {"COLUMN WRAPPING", 2, 0}}},
    {3, "BEAM", {{"LAYERNAME", 5, 256}, {"INFO", 5, 16}, {"BEAM BEAMSTRUCTTYP", 3, 0}, {"BEAM HOLETYPE", 3, 0},
                 {"BEAM HOLECONTUREON", 1, 0}, {"BEAM PEN", 6, 0}, {"BEAM LTYPEIND", 7, 0}, {"BEAM REFPEN", 6, 0},
                 {"BEAM REFLTYPE", 7, 0}, {"BEAM SECTPEN", 6, 0}, {"BEAM SECTFILLPEN", 6, 0},
                 {"BEAM SECTBKGPEN", 6, 0}, {"BEAM HOLEWIDTH", 4, 0}, {"BEAM HOLEHEIGHT", 4, 0},
                 {"BEAM HOLELEVEL", 4, 0}, {"BEAM FILLNAME", 5, 256}, {"REFMATNAME", 5, 256},
                 {"SIDEMATNAME", 5, 256}, {"OPPMATNAME", 5, 256}, {"LEFTMATNAME", 5, 256},
                 {"RIGHTMATNAME", 5, 256}, {"SHOWALWAYS", 1, 0}, {"SHOWABOVE", 1, 0}, {"SHOWBELOW", 1, 0}}},
    {4, "WINDOW", {{"INFO", 5, 16}, {"REVEAL", 1, 0}, {"HEAD DEPTH", 4, 0}, {"SILL DEPTH", 4, 0},
                   {"JAMB DEPTH", 4, 0}, {"JAMB DEPTH 2", 4, 0}, {"REFLECTED", 1, 0}, {"SWING TO INTERIOR", 1, 0},
                   {"REFSIDE", 1, 0}}},
    {5, "DOOR", {{"INFO", 5, 16}, {"REVEAL", 1, 0}, {"HEAD DEPTH", 4, 0}, {"SILL DEPTH", 4, 0},
                 {"JAMB DEPTH", 4, 0}, {"JAMB DEPTH 2", 4, 0}, {"HINGE AT START", 1, 0}, {"SWING TO INTERIOR", 1, 0},
                 {"REFSIDE", 1, 0}}},
    {6, "OBJECT", kObjectRows},
    {7, "LAMP", kObjectRows},
    {8, "SLAB", {{"LAYERNAME", 5, 256}, {"INFO", 5, 16}, {"SECTPEN", 6, 0}, {"SECTFILLPEN", 6, 0},
                 {"SECTBKGPEN", 6, 0}, {"SECTCONTPEN", 6, 0}, {"USECOMPPENS", 1, 0}, {"USEBKGPEN", 1, 0},
                 {"REFMATNAME", 5, 256}, {"SIDEMATNAME", 5, 256}, {"OPPMATNAME", 5, 256}, {"SHOWALWAYS", 1, 0},
                 {"SHOWABOVE", 1, 0}, {"SHOWBELOW", 1, 0}}},
    {9, "ROOF", {{"LAYERNAME", 5, 256}, {"INFO", 5, 16}, {"SIDETYPE", 3, 0}, {"SECTPEN", 6, 0},
                 {"SECTFILLPEN", 6, 0}, {"SECTBKGPEN", 6, 0}, {"SECTCONTPEN", 6, 0}, {"USECOMPPENS", 1, 0},
                 {"USEBKGPEN", 1, 0}, {"REFMATNAME", 5, 256}, {"SIDEMATNAME", 5, 256}, {"OPPMATNAME", 5, 256},
                 {"SHOWALWAYS", 1, 0}, {"SHOWABOVE", 1, 0}, {"SHOWBELOW", 1, 0}}},
    {10, "MESH", {{"LAYERNAME", 5, 256}, {"INFO", 5, 16}, {"CONTPEN", 6, 0}, {"LEVELPEN", 6, 0},
                  {"LTYPEIND", 7, 0}, {"SECTFILL", 9, 0}, {"SECTFILLPEN", 6, 0}, {"SECTBGPEN", 6, 0},
                  {"SECTCONTPEN", 6, 0}, {"TOPMAT", 8, 0}, {"SIDEMAT", 8, 0}, {"BOTMAT", 8, 0},
                  {"SHOWALWAYS", 1, 0}, {"SHOWABOVE", 1, 0}, {"SMOOTHRIDGES", 1, 0}}},
    {17, "SPACE", {{"LAYERNAME", 5, 256}, {"INFO", 5, 16}, {"SPACE LIBIND", 3, 0}, {"SPACE LIBTYPE", 3, 0},
                   {"SPACE LIBNAME", 5, 256}, {"SPACE CATIND", 2, 0}, {"SPACE USESTAMPPENS", 1, 0},
                   {"SPACE MANUAL", 1, 0}, {"SPACE REFLINEFLAG", 1, 0}, {"SPACE ROOMNAME", 5, 256},
                   {"SPACE ROOMNOSTR", 5, 32}, {"ROOM NAME", 5, 256}, {"ROOM NUMBER", 5, 32}, {"ROOM LSIZE", 4, 0},
                   {"ROOM AREA", 4, 0}, {"ROOM PERIM", 4, 0}, {"ROOM HOLES_PERIM", 4, 0},
                   {"ROOM WALLS_PERIM", 4, 0}, {"ROOM CORNERS", 4, 0}, {"ROOM CONCAVES", 4, 0},
                   {"ROOM WALLS_SURF", 4, 0}, {"ROOM DOORS_WIDTH", 4, 0}, {"ROOM DOORS_SURF", 4, 0},
                   {"ROOM WINDS_WIDTH", 4, 0}, {"ROOM WINDS_SURF", 4, 0}, {"ROOM BASELEVEL", 4, 0},
                   {"ROOM FL_THICK", 4, 0}, {"ROOM HEIGHT", 4, 0}}},
};

// Gives the bytes a row covers in the record, for the overlap check. The row itself holds a size
// for text only, so the widths of the other kinds have to be written out here.
int32_t FieldWidth(const ElemFieldRow& row) {
    switch (row.kind) {
    case kFieldByte: return 1;
    case kFieldInt: return 4;
    case kFieldReal: return 8;
    case kFieldText: return int32_t(row.size);
    // The kinds not named above are all taken as two bytes wide. The end row would land here too,
    // so callers must stop before it.
    default: return 2;
    }
}

TEST(ElemFieldTables, EveryTypeHasItsRowsKindsAndSizesInOrder) {
    for (const ExpectedTable& expected : kExpected) {
        SCOPED_TRACE(expected.word);
        const ElemFieldRow* table = nullptr;
        const char* word = nullptr;
        // Stops the test on a failed lookup, since the lines below read through the table pointer,
        // which would still be null.
        ASSERT_TRUE(ElemFieldTable(expected.type, &table, &word));
        EXPECT_STREQ(word, expected.word);
        // An equal count is required before going on: it keeps both the index loop and the read of
        // the end row inside the table.
        ASSERT_EQ(ElemFieldRowCount(table), int32_t(expected.rows.size()));
        for (size_t i = 0; i < expected.rows.size(); ++i) {
            EXPECT_STREQ(table[i].name, expected.rows[i].name);
            EXPECT_EQ(table[i].kind, expected.rows[i].kind) << expected.rows[i].name;
            EXPECT_EQ(table[i].size, expected.rows[i].size) << expected.rows[i].name;
        }
        // The end row sits directly behind the last real one. WALL has 12 rows, so its end row is
        // table[12]. Loops over a table rely on its kind to stop.
        const ElemFieldRow& end = table[expected.rows.size()];
        EXPECT_EQ(end.kind, kFieldEnd);
        EXPECT_EQ(end.name, nullptr);
        EXPECT_EQ(end.place, 0);
    }
}

TEST(ElemFieldTables, PlacesLieInTheTypePartAndNeverOverlap) {
    for (const ExpectedTable& expected : kExpected) {
        SCOPED_TRACE(expected.word);
        const ElemFieldRow* table = nullptr;
        // The word is not needed here, and a null pointer for it is accepted.
        ASSERT_TRUE(ElemFieldTable(expected.type, &table, nullptr));
        // Holds the byte ranges of the rows already visited. Comparing each new row with all of
        // them tests every pair of a table once.
        std::vector<std::pair<int32_t, int32_t>> spans;
        for (int32_t i = 0; table[i].kind != kFieldEnd; ++i) {
            // The range is half open: a real at place 200 covers 200 up to but not including 208,
            // so a neighbour starting at 208 does not count as overlapping.
            const int32_t begin = table[i].place, end = begin + FieldWidth(table[i]);
            // Places count from the start of the whole record, so a place smaller than the
            // header's size would make the field read or write header data.
            EXPECT_GE(begin, int32_t(sizeof(hostkit::HostElemHeader))) << table[i].name;
            // The end may equal the record size, because it is the first byte after the field.
            EXPECT_LE(end, int32_t(sizeof(hostkit::HostElemRecord))) << table[i].name;
            for (const auto& other : spans)
                EXPECT_TRUE(end <= other.first || begin >= other.second) << table[i].name;
            spans.emplace_back(begin, end);
        }
    }
    // A few places of the exchange format, as docs/host-element-fields.md lists them.
    const ElemFieldRow* wall = nullptr;
    ElemFieldTable(hostkit::kElemWall, &wall, nullptr);
    // offsetof counts from the start of HostWall, while the place counts from the start of the
    // record, hence the added 104. Row 5 is "WALL CONTPEN".
    EXPECT_EQ(wall[5].place, 104 + int32_t(offsetof(hostkit::HostWall, contourPen)));
    const ElemFieldRow* zone = nullptr;
    ElemFieldTable(hostkit::kElemZone, &zone, nullptr);
    // Row 9 is "SPACE ROOMNAME"; the exchange word is SPACE although the host's structure is
    // called a zone.
    EXPECT_EQ(zone[9].place, 104 + int32_t(offsetof(hostkit::HostZone, name)));
}

TEST(ElemFieldTables, LookupByWordIsWholeAndIgnoresCase) {
    // For a word that is not found the expected type is 0, so a failed lookup has to overwrite the
    // caller's variable.
    struct Case {
        const char* word;
        bool found;
        int32_t type;
    };
    // "LAMPS" and "LAM" catch a comparison that stops at the shorter of the two words. "ZONE" is
    // the host's name for the type, not the exchange word, and must fail. The empty and the null
    // word are valid input that simply finds nothing.
    const Case cases[] = {{"LAMP", true, 7},   {"lamp", true, 7},   {"LaMp", true, 7},     {"OBJECT", true, 6},
                          {"space", true, 17}, {"LAMPS", false, 0}, {"LAM", false, 0},     {"ZONE", false, 0},
                          {"", false, 0},      {nullptr, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word ? c.word : "<null>");
        int32_t type = -1;
        // Any address other than null will do as a start value: it is only compared, never read
        // through. It shows that a failed lookup sets the table pointer to null and does not leave
        // it as it was.
        const ElemFieldRow* table = reinterpret_cast<const ElemFieldRow*>(&type);
        EXPECT_EQ(ElemFieldTableByName(c.word, &type, &table), c.found);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(table != nullptr, c.found);
    }
    const ElemFieldRow *objectRows = nullptr, *lampRows = nullptr;
    int32_t type = 0;
    ElemFieldTableByName("OBJECT", &type, &objectRows);
    ElemFieldTableByName("LAMP", &type, &lampRows);
    // Compares addresses, not contents: OBJECT and LAMP must share one table, so a change to its
    // rows reaches both types.
    EXPECT_EQ(objectRows, lampRows);
}

TEST(ElemFieldTables, OtherElementTypesHaveNoTable) {
    // The numbers lie on both sides of the known ranges: 0 before the first type, 11, 12 and 16 in
    // the gap, 18 just after SPACE, and a negative one.
    for (int32_t type : {0, 11, 12, 16, 18, 51, -1}) {
        // Both outputs start with usable values, so the null checks below prove that a refused
        // type clears them and leaves no old table with the caller.
        static const ElemFieldRow stale = {kFieldByte, "stale", 0, 0};
        const ElemFieldRow* table = &stale;
        const char* word = "x";
        EXPECT_FALSE(ElemFieldTable(type, &table, &word)) << type;
        EXPECT_EQ(table, nullptr);
        EXPECT_EQ(word, nullptr);
    }
}

} // namespace
