// The example library: every part loads, its sections pass the host's interpreter, the door and window parts
// named by the style names carry the parameters the door and window conversion reads, and the identifier
// tables name the library's own parts.
#include "libparts/LibraryIdentifiers.h"

#include "foundation/CXString.h"
#include "host/Library.h"
#include "host/Script.h"
#include "hostkit/Elements.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Loads the example library into the fixture's host, then walks its parts by index, runs their
// scripts and looks up their parameters by name. The constructor keeps the outcome in loaded, and
// each test of the fixture asserts it first, since a constructor cannot use an ASSERT macro to
// stop the test. Part indexes run from 1 to Count(), and a lookup is accepted only with an index
// above 0. The identifier tables are checked for form, counts and order without a host, and at the
// end against the loaded parts.
class ExampleLibraryTest : public RecordsTest {
protected:
    ExampleLibraryTest() {
        std::string error;
        loaded = host().Library().LoadFolder(HOST_EXAMPLES_DIR "/library", error);
        EXPECT_TRUE(loaded) << error;
    }

    // Gives the first parameter of that name, or null when the part has none. The pointer goes
    // into part.params, so it lasts only while that list is unchanged.
    const host::StoredParam* Param(const host::LibPart& part, const char* name) {
        for (const host::StoredParam& p : part.params)
            if (p.Name() == name)
                return &p;
        return nullptr;
    }

    // Cuts each UTF-16 unit down to one char, which keeps ASCII text such as the style names
    // intact; other characters would be mangled.
    static std::string Text(const host::StoredParam& p) {
        std::string s;
        for (char16_t c : p.Text())
            s.push_back(char(c));
        return s;
    }

    bool loaded = false;
};

TEST_F(ExampleLibraryTest, EveryPartsSectionsPassTheInterpreter) {
    ASSERT_TRUE(loaded);
    ASSERT_GT(host().Library().Count(), 0);
    for (int32_t index = 1; index <= host().Library().Count(); ++index) {
        const host::LibPart& part = *host().Library().Find(index);
        SCOPED_TRACE(part.name);
        host::script::Variables variables = host::script::VariablesOf(part.params, part.a, part.b);
        const host::LibSection* body = part.Section(hostkit::MakeCode("3DSC"), 0);
        // A part without a body script ends the whole test here, because the next line reads
        // through the pointer.
        ASSERT_NE(body, nullptr);
        host::script::ScriptResult result = host::script::RunScript(host::script::Section::Body3D, body->bytes, variables);
        EXPECT_TRUE(result.ok) << result.error.line << ": " << result.error.text;
        // A script has to take back each transformation it adds; one left over would show here as
        // a count above 0.
        EXPECT_EQ(result.transformsLeft, 0);
        // Zone stamps draw the zone's own texts, which only a placed zone gives them.
        const host::LibSection* plan = part.kind != 6 ? part.Section(hostkit::MakeCode("2DSC"), 0) : nullptr;
        // The plan section is optional: a missing one and a part of kind 6 both leave plan null
        // and skip the run.
        if (plan) {
            host::script::ScriptResult drawn =
                host::script::RunScript(host::script::Section::Drawing2D, plan->bytes, variables);
            EXPECT_TRUE(drawn.ok) << drawn.error.line << ": " << drawn.error.text;
        }
    }
}

TEST_F(ExampleLibraryTest, DoorAndWindowStylePartsCarryTheirStyleAndLining) {
    ASSERT_TRUE(loaded);
    // The name serves twice: it finds the part, and it is the text that the part's ifc2x_optype
    // has to hold.
    struct Style {
        const char* name;
        int32_t elemType;
        std::vector<const char*> params;
    } styles[] = {
        {"IFC2x_SnglDoorSnglSwing", hostkit::kElemDoor, {"yk_frame_thk", "yk_tres_thk", "yk_leaf_wdt", "yk_leaf_thk"}},
        {"IFC2x_DblDoorSnglSwing", hostkit::kElemDoor, {"yk_leaf_wdt1", "yk_leaf_wdt2", "yk_leaf_thk2"}},
        {"IFC2x_DoorGeneric", hostkit::kElemDoor, {"yk_trim_wdt", "yk_trans_offset"}},
        {"IFC2x_WindowSingle", hostkit::kElemWindow, {"yk_frame_width", "yk_sash_openum", "yk_sash_thk"}},
        {"IFC2x_WindowTripleVert", hostkit::kElemWindow, {"yk_Lsash_openum", "yk_Msash_openum", "yk_sashR_width"}},
        {"IFC2x_WindowDoubleHoriz", hostkit::kElemWindow, {"yk_Usash_openum", "yk_sashB_thk", "yk_transom1_off"}},
    };
    for (const Style& s : styles) {
        SCOPED_TRACE(s.name);
        int32_t index = FindLibPartForElemType(s.elemType, s.name);
        ASSERT_GT(index, 0);
        const host::LibPart& part = *host().Library().Find(index);
        const host::StoredParam* optype = Param(part, "ifc2x_optype");
        ASSERT_NE(optype, nullptr);
        EXPECT_EQ(optype->Type(), 12);
        EXPECT_EQ(Text(*optype), s.name);
        ASSERT_NE(Param(part, "ifc2x_constenum"), nullptr);
        for (const char* name : s.params)
            EXPECT_NE(Param(part, name), nullptr) << name;
    }
    // Thirteen door styles and eleven window styles.
    int32_t doors = 0, windows = 0;
    for (int32_t index = 1; index <= host().Library().Count(); ++index) {
        const host::LibPart& part = *host().Library().Find(index);
        // rfind with position 0 can match only at the start, so this is a prefix test. Whatever
        // passes it counts as a door with kind 3 and as a window with any other kind.
        if (part.name.rfind("IFC2x_", 0) != 0)
            continue;
        (part.kind == 3 ? doors : windows) += 1;
    }
    EXPECT_EQ(doors, 13);
    EXPECT_EQ(windows, 11);
}

} // namespace

namespace {

bool IsLibraryIdentifier(const std::string& text) {
    // Built once, on the first call. regex_match needs the whole text to fit, so a lower-case hex
    // digit, a missing second group or a trailing blank is refused.
    static const std::regex form(
        R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}-\{00000000-0000-0000-0000-000000000000\})");
    return std::regex_match(text, form);
}

} // namespace

TEST(LibraryIdentifiers, StandardPartTableHasItsGroupsInOrder) {
    std::map<int32_t, int32_t> counts;
    std::set<std::string> identifiers;
    for (const libparts::StandardPartEntry& e : libparts::kStandardParts) {
        EXPECT_TRUE(IsLibraryIdentifier(e.unId)) << e.unId;
        ++counts[e.kind];
        identifiers.insert(e.unId);
    }
    EXPECT_EQ(counts[75], 14); // thirteen interleaved with the columns, one more later
    EXPECT_EQ(counts[76], 16);
    EXPECT_EQ(counts[6], 2);
    EXPECT_EQ(counts[13], 3);
    EXPECT_EQ(counts[49], 3);
    // The set has dropped the repeats. Row 100 is read below, so the table has at least 101 rows
    // for 99 identifiers: at least two rows repeat an earlier one.
    EXPECT_EQ(identifiers.size(), 99u); // two beam profile parts come back as plain beams
    EXPECT_EQ(libparts::kStandardParts[0].kind, 75);
    EXPECT_EQ(libparts::kStandardParts[1].kind, 76);
    EXPECT_EQ(libparts::kStandardParts[100].kind, 69);
    // A part listed twice matches with its first kind.
    for (const libparts::StandardPartEntry& e : libparts::kStandardParts)
        if (e.kind == 6) {
            // The scan starts at the top, like a first-match lookup. As e itself has kind 6,
            // finding kind 75 proves that an earlier row has the same identifier.
            for (const libparts::StandardPartEntry& first : libparts::kStandardParts)
                if (std::string(first.unId) == e.unId) {
                    EXPECT_EQ(first.kind, 75);
                    break;
                }
        }
}

TEST_F(ExampleLibraryTest, GridAndCornerWindowPartsDeriveFromTheirTypes) {
    ASSERT_TRUE(loaded);
    for (const char* id : {libparts::kGridMarkerPartUnId, libparts::kGridMarkerTypeUnId,
                           libparts::kStructuralGridPartUnId, libparts::kStructuralGridTypeUnId,
                           libparts::kCornerWindowSubtypes[0], libparts::kCornerWindowSubtypes[1]})
        EXPECT_TRUE(IsLibraryIdentifier(id)) << id;
    struct Case {
        const char* part;
        int32_t kind;
        const char* ancestor;
        bool derives;
    } cases[] = {
        {libparts::kGridMarkerPartName, 4, libparts::kGridMarkerTypeUnId, true},
        {libparts::kStructuralGridPartName, 4, libparts::kStructuralGridTypeUnId, true},
        {libparts::kGridMarkerPartName, 4, libparts::kStructuralGridTypeUnId, false},
        {"Corner Window 90", 2, libparts::kCornerWindowSubtypes[0], true},
        {"Corner Window 90", 2, libparts::kCornerWindowSubtypes[1], false},
        {"IFC2x_WindowSingle", 2, libparts::kCornerWindowSubtypes[0], false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        int32_t index = host().Library().FindByName(c.kind, c.part);
        ASSERT_GT(index, 0);
        CXString own, parent;
        ASSERT_TRUE(GetLibPartUnIDs(index, own, parent));
        // CheckLibPartSubtype answers 0 for a match, so the comparison turns it into a yes or no.
        // The rows with false keep a check that says yes to everything from passing.
        EXPECT_EQ(CheckLibPartSubtype(own.GetText(), c.ancestor) == 0, c.derives) << c.ancestor;
    }
    EXPECT_EQ(SearchLibPartByUnID(4, libparts::kGridMarkerPartUnId), host().Library().FindByName(4, "Grid Marker"));
}
