// Host projects as JSON: lossless round trips and errors that name the file, the place and the field.
#include "HostFixture.h"

#include "host/Library.h"
#include "host/ProjectFile.h"
#include "hostkit/Elements.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

using namespace hostkit;

namespace {

// The fixture adds nothing of its own; `root`, the folder the tests write into, is reached through
// HostTest.
class ProjectFileTest : public HostTest {};

// Binary mode keeps the line ends as they stand on disk, so a saved file can be compared byte for
// byte with the text in memory. A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The item is zeroed first, so bytes that are not set here are the same in every run and the tests
// can compare whole items with memcmp. strcpy checks no length: the name and its terminator must
// fit `item.name`.
host::StoredParam Param(const char* name, int32_t type, double number) {
    HostLibPartParam item{};
    std::strcpy(item.name, name);
    item.type = type;
    item.number = number;
    return host::StoredParam(item);
}

// A project with something in every part of the model.
host::Project Everything() {
    host::Project p;
    p.info.name = "Everything";
    p.place.north = 0.25;
    // The elements below stand on this story 1. The loader refuses an element whose story the
    // project does not have, so the two have to change together.
    p.stories.push_back(host::Story{1, p.nextStoryId++, "First", 3.0, 2.8});
    host::Attribute comp;
    comp.record.kind = kAttrComposite;
    comp.record.index = 1;
    std::strcpy(comp.record.name, "Brick");
    comp.skins = {HostCompositeSkin{1, 1, 1, 2, 0, 0, 0.2}, HostCompositeSkin{1, 1, 1, 2, 4, 0, 0.05}};
    // The counts repeat what the skins say and are set by hand: two skins, 0.2 + 0.05 = 0.25
    // thick.
    comp.record.composite.skinCount = 2;
    comp.record.composite.thickness = 0.25;
    p.attributes[kAttrComposite] = {comp};
    host::Attribute city;
    city.record.kind = kAttrCity;
    city.record.index = 1;
    std::strcpy(city.record.name, "Lindau");
    city.record.city.latitude = 2853;
    p.attributes[kAttrCity] = {city};
    host::Attribute hidden;
    hidden.record.kind = kAttrLayer;
    hidden.record.index = 2;
    std::strcpy(hidden.record.name, "Hidden");
    // Two bits are set, so a reader or writer that knew only the hidden flag would change the
    // value; the round trip test compares the whole record.
    hidden.record.layer.flags = kLayerHidden | 0x40;
    // Appended, not assigned as the composites and cities are: the layer a fresh project brings
    // stays at position 0 and this one, with index 2, stands at position 1, where the round trip
    // test reads it.
    p.attributes[kAttrLayer].push_back(hidden);

    // The GUIDs stand in the order of the type list below and are used by position: guids[0] is
    // the wall (type 1), [2] the beam (3), [3] the object (6), [5] the slab (8) and [8] the zone
    // (17). A type put in the middle of that list would shift the later ones.
    std::vector<HostGuid> guids;
    for (int32_t type : {1, 2, 3, 6, 7, 8, 9, 10, 17}) {
        host::Element e;
        e.Record() = host::BuiltInDefault(type);
        e.Record().header.story = 1;
        // Layer 2 is the hidden layer added above. An element on a layer index that no layer has
        // would not load back.
        e.Record().header.layer = 2;
        if (type == kElemObject)
            e.Record().header.variation = MakeCode("SYST");
        // The GUID is read from the stored element that AddElement hands back, not from the local
        // `e`, and the elements are looked up again by it once all of them are added.
        guids.push_back(p.AddElement(e).Record().header.guid);
    }
    // This pointer is used again for the listings near the end. Add no further wall in between, as
    // the list that holds it could move.
    host::Element* wall = p.FindElement(guids[0]);
    wall->Record().wall.end[0] = 5.0;
    wall->Record().wall.arcAngle = 0.7;
    wall->Record().wall.reserved0 = 5; // a byte no field names: kept through "raw"
    // One whole zeroed item, so the length of the slot is a multiple of the item size.
    wall->memo.slots[kMemoItems] = std::string(sizeof(HostMemoItem), '\0');
    // The length is given because the first byte is zero: without it the string would be empty.
    wall->memo.slots[kMemoExtraIn] = std::string("\x00\x01\x02", 3);
    wall->userData.present = true;
    wall->userData.version = 100;
    wall->userData.platformSign = kPlatformSignWin;
    wall->userData.bytes = std::string(60, '\x07');
    // A zone name in another code page is no UTF-8: it still comes back byte for byte.
    std::strcpy(p.FindElement(guids[8])->Record().zone.name, "B\xfcro");
    // 0xC0 0xAF is an overlong form, which UTF-8 forbids although each byte looks like part of a
    // sequence. A check that only looked at lead and continuation bytes would take this text as
    // valid.
    std::strcpy(p.FindElement(guids[2])->Record().beam.text, "\xc0\xaf overlong");
    // The literal is split before the "e" because e is a hexadecimal digit: written in one piece,
    // \x9fe would be read as a single escape.
    std::strcpy(p.FindElement(guids[5])->Record().slab.text, "Gr\xc3\xbc\xc3\x9f" "e");
    host::Element* slab = p.FindElement(guids[5]);
    // Entry 0 of both arrays is a filler that belongs to no outline. The outline is entries 1 to
    // 4, a triangle (0,0), (4,0), (4,3) closed by repeating its first point, and ends[1] = 4 names
    // its last entry. The counts set below say the same: 4 coordinates, 1 outline, 0 arcs.
    HostCoord coords[] = {{0, 0}, {0, 0}, {4, 0}, {4, 3}, {0, 0}};
    int32_t ends[] = {0, 4};
    slab->memo.slots[kMemoCoords] = std::string(reinterpret_cast<char*>(coords), sizeof coords);
    slab->memo.slots[kMemoEnds] = std::string(reinterpret_cast<char*>(ends), sizeof ends);
    slab->Record().slab.poly = HostPolyCounts{4, 1, 0};
    host::Element* object = p.FindElement(guids[3]);
    object->memo.params.push_back(Param("A", 2, 1.25));
    // The title rows that generated library parts carry (types 14 and 15).
    object->memo.params.push_back(Param("Tans", 15, 0));
    HostLibPartParam text{};
    std::strcpy(text.name, "label");
    text.type = kParamText;
    std::u16string t = u"Grüße";
    // No terminator is copied: the zeroed item already has one behind the last character.
    std::copy(t.begin(), t.end(), text.text);
    object->memo.params.emplace_back(text);
    HostLibPartParam grid{};
    std::strcpy(grid.name, "names");
    grid.type = kParamText;
    grid.arrayFlag = 2;
    grid.rows = 2;
    grid.columns = 1;
    // The table is 2 rows by 1 column of 16-bit texts, each closed by a zero unit, low byte first:
    // "x" takes 4 bytes and "yz" takes 6, together 10. The length has to be passed, as the literal
    // holds zero bytes and would otherwise end after the "x".
    object->memo.params.emplace_back(grid, std::string("x\0\0\0y\0z\0\0\0", 10));

    // The window is made apart from the loop because it needs the GUID of the wall that holds it;
    // the loader refuses an opening whose ownerGuid names no wall.
    host::Element window;
    window.Record() = host::BuiltInDefault(kElemWindow);
    window.Record().header.story = 1;
    window.Record().window.ownerGuid = guids[0];
    std::strcpy(window.Record().window.openingName, "WiHo1");
    p.AddElement(window);

    host::ElemDefault zone;
    zone.record = host::BuiltInDefault(kElemZone);
    std::strcpy(zone.record.zone.name, "Office");
    zone.addOnData.push_back(host::DefaultAddOnData{{7, 99}, uint16_t(kPlatformSignWin), 1, 8, "tag"});
    p.defaults[kElemZone] = {zone, zone};
    p.currentDefault[kElemZone] = 2;
    // From here on elements are named by GUID. Each GUID has to belong to an element of the
    // project, since a selection that names no element is refused on loading.
    p.selection = {guids[1]};
    p.links.push_back(host::Link{guids[1], guids[2], 3});
    p.solidLinks.push_back(host::SolidLink{guids[6], guids[3], 1, 0});
    p.groups.push_back(host::Group{host::NewGuidValue(), {guids[1], guids[2]}});
    p.moduleData[{7, 99}] = host::DataBlock{1, uint16_t(kPlatformSignWin), std::string("\x01\x02", 2)};
    p.projectData[{7, 99}] = "image";
    p.libraries = {"lib"};
    p.notes = "Notes\nof two lines";
    p.offsetX = 120.5;
    p.offsetY = -30.25;
    host::ListDatabase db;
    db.name = "Materials";
    // The three lists fill different fields between them: the one under 3 has the number 12.5 and
    // a reference to "K1", the one under 4 the long text, so a field that got lost shows in the
    // saved text.
    db.items[1] = {host::ListItem{"K1", "Walls", "", "", 0.0, 0, ""}};
    db.items[3] = {host::ListItem{"C1", "Brick", "K1", "M2", 12.5, 3, ""}};
    db.items[4] = {host::ListItem{"D1", "", "K1", "", 0.0, 0, "Long text"}};
    p.listDatabases.push_back(db);
    wall->MutableListings().components = {host::ListEntry{"", 1, 1, 0}, host::ListEntry{"C1", 1, 0, 2}};
    wall->MutableListings().properties = {host::ListEntry{"P", 1, 3, 0}};
    // This comes after the last change to a memo. Set earlier, the flag would describe the memos
    // as they were before they were filled.
    for (auto& [type, list] : p.elements)
        for (host::Element& e : list)
            e.Record().header.hasMemo = e.memo.Empty() ? 0 : 1;
    p.RebuildOpeningLinks();
    return p;
}

// The texts are compared first, then the models. Equal texts alone would not show a value that the
// writer leaves out, because the second text would lack it as well; the comparison with the
// original project finds that.
TEST_F(ProjectFileTest, EveryPartOfTheModelRoundTripsByteForByte) {
    host::Project original = Everything();
    std::string text = host::ProjectToJsonText(original);
    host::Project loaded;
    std::string error;
    ASSERT_TRUE(host::ProjectFromJsonText(text, "everything.json", loaded, error)) << error;
    EXPECT_EQ(host::ProjectToJsonText(loaded), text);

    for (const auto& [type, list] : original.elements) {
        // The sizes are asserted, not just expected, because the loop below indexes the loaded
        // list with the positions of the original.
        ASSERT_EQ(loaded.elements[type].size(), list.size()) << type;
        for (size_t i = 0; i < list.size(); ++i) {
            const host::Element& a = list[i];
            const host::Element& b = loaded.elements[type][i];
            // memcmp needs objects with an address, hence the local copies. It covers the whole
            // record, so bytes outside the named fields count too, such as the wall's reserved0 =
            // 5.
            const HostElemRecord ra = a.RecordCopy(), rb = b.RecordCopy();
            EXPECT_EQ(std::memcmp(&ra, &rb, sizeof ra), 0) << "type " << type;
            EXPECT_EQ(a.memo.slots, b.memo.slots) << "type " << type;
            ASSERT_EQ(a.memo.params.size(), b.memo.params.size());
            for (size_t k = 0; k < a.memo.params.size(); ++k) {
                // Item() gives the full item back from its stored form, and the array bytes are
                // compared apart because they are not part of the item.
                const HostLibPartParam itemA = a.memo.params[k].Item(), itemB = b.memo.params[k].Item();
                EXPECT_EQ(std::memcmp(&itemA, &itemB, sizeof itemA), 0);
                EXPECT_EQ(a.memo.params[k].arrayBytes, b.memo.params[k].arrayBytes);
            }
            EXPECT_EQ(a.userData.bytes, b.userData.bytes);
            // Only the numbers of entries are compared here; what the entries hold is covered by
            // the comparison of the two texts above.
            EXPECT_EQ(a.Listings().components.size(), b.Listings().components.size());
            EXPECT_EQ(a.Listings().properties.size(), b.Listings().properties.size());
        }
    }
    // The reserved byte of the wall and the two texts that are no UTF-8 have no other place in the
    // file, so the key has to be there.
    EXPECT_NE(text.find("\"raw\""), std::string::npos);
    EXPECT_NE(text.find("\"text\": \"Gr\xc3\xbc\xc3\x9f" "e\""), std::string::npos) << "UTF-8 texts stay readable";
    // Position 1 is the layer with the two flag bits; position 0 is the one a fresh project starts
    // with.
    EXPECT_EQ(std::memcmp(&original.attributes[kAttrLayer][1].record, &loaded.attributes[kAttrLayer][1].record,
                          sizeof(HostAttributeRecord)),
              0);
    // Exact comparison is right here: 120.5 and -30.25 have an exact binary form, and the file has
    // to give back the same double in any case.
    EXPECT_EQ(loaded.offsetX, 120.5);
    EXPECT_EQ(loaded.offsetY, -30.25);
    EXPECT_EQ(loaded.Default(kElemZone).addOnData.at(0).bytes, "tag");
    EXPECT_EQ(loaded.moduleData.at({7, 99}).bytes, std::string("\x01\x02", 2));
    ASSERT_EQ(loaded.listDatabases.size(), 1u);
    EXPECT_EQ(loaded.listDatabases[0].items[4].at(0).longText, "Long text");
}

// A project that holds none of an attribute kind a fresh project starts with (an empty list in its file) saves
// that list empty, so it loads again without the fresh project's entry and saves to the same text.
TEST_F(ProjectFileTest, AnEmptyAttributeListStaysEmpty) {
    for (const char* key : {"pens", "layers", "lineTypes", "fills", "materials", "composites", "cities"}) {
        SCOPED_TRACE(key);
        // For "pens" this makes {"format": ..., "version": 1, "attributes": {"pens": []}}: one
        // list is given as empty and the other kinds are not mentioned at all.
        const std::string text = std::string(R"({"format": "ifc2x2-host-project", "version": 1, "attributes": {")") + key +
                                 R"(": []}})";
        host::Project loaded;
        std::string error;
        ASSERT_TRUE(host::ProjectFromJsonText(text, "empty.json", loaded, error)) << error;
        // The first saved text is the reference, not the text loaded, because a save also writes
        // the parts that the short input leaves out.
        const std::string saved = host::ProjectToJsonText(loaded);
        host::Project again;
        ASSERT_TRUE(host::ProjectFromJsonText(saved, "empty.json", again, error)) << error;
        EXPECT_EQ(host::ProjectToJsonText(again), saved);
        // The second writer has to write the empty list as well.
        EXPECT_EQ(host::ProjectToJsonTextByDocument(again), saved);
        // operator[] makes an empty list for a kind that `loaded` does not have, so a missing kind
        // counts as size 0 instead of failing the lookup.
        for (const auto& [kind, list] : again.attributes)
            EXPECT_EQ(list.size(), loaded.attributes[kind].size()) << "kind " << kind;
    }
}

// Byte blocks are written as base64 with the padding of each tail length, and load back unchanged.
TEST_F(ProjectFileTest, ByteBlocksAreBase64WithTheirPadding) {
    // Lengths 0 to 6 meet each tail twice or more: one byte over gives "==", two over give "=",
    // none gives no padding. The last case holds a zero byte, hence its length of 3, and gives
    // "//4A", which shows that the slash is written without a JSON escape.
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {{"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        host::Project p;
        host::Element wall;
        wall.Record() = host::BuiltInDefault(kElemWall);
        // The flag is set for the empty block too: user data that is present but has no bytes is
        // written as "data": "".
        wall.userData.present = true;
        wall.userData.bytes = c.bytes;
        p.AddElement(wall);
        const std::string text = host::ProjectToJsonText(p);
        // Both quotes are part of the piece searched for. Without the closing one, "Zm9v" would
        // also be found in the longer "Zm9vYg==".
        EXPECT_NE(text.find(std::string("\"data\": \"") + c.text + "\""), std::string::npos);
        host::Project loaded;
        std::string error;
        ASSERT_TRUE(host::ProjectFromJsonText(text, "blocks.json", loaded, error)) << error;
        EXPECT_EQ(loaded.elements[kElemWall].at(0).userData.bytes, wall.userData.bytes);
    }
}

// Module data and project data are written from the project's own bytes, a piece of base64 text at a time:
// blocks longer than a piece, and of any tail length, load back unchanged and are written again the same.
TEST_F(ProjectFileTest, ModuleAndProjectDataLoadBackUnchanged) {
    // 786432 bytes are 262144 groups of three, exactly 1048576 characters of base64 without
    // padding. One byte more leaves a tail of one, and 2097152 bytes leave a tail of two.
    for (size_t size : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(786432), size_t(786433),
                        size_t(2) << 20}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        // The pattern repeats after 1792 bytes, and 786432 is no multiple of that, so two blocks
        // of this length in the wrong order would not look alike.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char((i * 131 + i / 7) & 0xFF);
        host::Project p;
        p.moduleData[{7, 99}] = host::DataBlock{1, uint16_t(kPlatformSignWin), bytes};
        p.projectData[{7, 99}] = bytes;
        const std::string text = host::ProjectToJsonText(p);
        host::Project loaded;
        std::string error;
        ASSERT_TRUE(host::ProjectFromJsonText(text, "data.json", loaded, error)) << error;
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of bytes and
        // text.
        EXPECT_TRUE(loaded.moduleData.at({7, 99}).bytes == bytes);
        EXPECT_TRUE(loaded.projectData.at({7, 99}) == bytes);
        EXPECT_TRUE(host::ProjectToJsonText(loaded) == text);
    }
}

TEST_F(ProjectFileTest, TheExampleHouseRoundTripsUnchanged) {
    std::filesystem::path example = std::filesystem::path(HOST_EXAMPLES_DIR) / "house.json";
    host::Project house;
    std::string error;
    ASSERT_TRUE(host::LoadProject(example, house, error)) << error;
    // The example has to be kept in exactly the layout the writer produces: an edit by hand that
    // changes the spacing or the order of the members fails here, even if the project means the
    // same.
    EXPECT_EQ(host::ProjectToJsonText(house), ReadText(example));
    EXPECT_EQ(house.stories.size(), 3u);
    for (int32_t type : {kElemWall, kElemSlab, kElemRoof, kElemDoor, kElemWindow, kElemColumn, kElemBeam, kElemZone})
        EXPECT_GT(house.ElementCount(type), 0) << type;
    // The example must keep at least one wall with an arc angle other than zero; one is enough.
    bool curved = false;
    for (const host::Element& w : house.elements[kElemWall])
        curved = curved || w.RecordCopy().wall.arcAngle != 0.0;
    EXPECT_TRUE(curved);

    // Each entry of the folder is read as a library part, so a file of another kind put there
    // fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(example.parent_path() / "library")) {
        host::LibPart part;
        std::string text = ReadText(entry.path());
        ASSERT_TRUE(host::LibPartFromJson(text, entry.path().string(), part, error)) << error;
        EXPECT_EQ(host::LibPartToJson(part), text) << entry.path();
    }

    // Saving to a file must add nothing to the text checked above and translate no line ends.
    std::filesystem::path copy = root / "house.json";
    ASSERT_TRUE(host::SaveProject(copy, house, error)) << error;
    EXPECT_EQ(ReadText(copy), ReadText(example));
}

TEST_F(ProjectFileTest, MalformedFilesNameTheFileThePlaceAndTheField) {
    // This wall is valid by itself in a project that lists no stories or layers, so using it twice
    // fails on the repeated GUID and on nothing else.
    const std::string wall =
        R"({"type": "wall", "guid": "00000001-0000-4000-8000-000000000001", "story": 0, "layer": 1})";
    // `extra` goes behind the elements list, so it has to begin with its own comma, as in `,
    // "stories": [...]`.
    auto project = [](const std::string& elements, const std::string& extra = "") {
        return R"({"format": "ifc2x2-host-project", "version": 1, "elements": [)" + elements + "]" + extra + "}";
    };
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"{\n  \"format\": ", "bad.json: line 2, column 13: not valid JSON"},
        {R"({"format": "other", "version": 1})", "bad.json: (top): field \"format\": expected \"ifc2x2-host-project\""},
        {R"({"format": "ifc2x2-host-project", "version": 2})", "(top): field \"version\""},
        {project(R"({"type": "tower", "guid": "00000001-0000-4000-8000-000000000001"})"),
         "bad.json: elements[0]: field \"type\": unknown element type \"tower\""},
        {project(R"({"type": "wall", "guid": "00000001-0000-4000-8000-000000000001", "thickness": "thick"})"),
         "elements[0]: field \"thickness\": expected a number"},
        {project(R"({"type": "wall", "guid": "00000001-0000-4000-8000-000000000001", "thicknes": 0.3})"),
         "elements[0]: unknown field \"thicknes\""},
        {project(R"({"type": "wall", "guid": "xyz"})"), "elements[0]: field \"guid\": expected a GUID"},
        {project(R"({"type": "wall"})"), "elements[0]: field \"guid\" is missing"},
        {project(wall + "," + wall), "elements[1]: field \"guid\": 00000001-0000-4000-8000-000000000001 is used twice"},
        {project(R"({"type": "wall", "guid": "00000001-0000-4000-8000-000000000001", "layer": 4})"),
         "elements[0]: field \"layer\": no layer has index 4"},
        {project(R"({"type": "door", "guid": "00000001-0000-4000-8000-000000000002"})"),
         "elements[0]: field \"ownerGuid\": names no wall"},
        {project(R"({"type": "slab", "guid": "00000001-0000-4000-8000-000000000003", "memo": {"coords": [[1, 2, 3]]}})"),
         "elements[0].memo: field \"coords\": expected lists of 2 values"},
        {project(R"({"type": "wall", "guid": "00000001-0000-4000-8000-000000000001", "userData": {"data": "%%"}})"),
         "elements[0].userData: field \"data\": not base64"},
        {project(R"({"type": "wall", "guid": "00000001-0000-4000-8000-000000000001", "begin": [1]})"),
         "elements[0]: field \"begin\": expected a list of 2 values"},
        {project("", R"(, "stories": [{"index": 0, "id": 1}, {"index": 2, "id": 2}])"),
         "stories[1]: field \"index\": stories must be listed with consecutive indices"},
        {project("", R"(, "attributes": {"layers": [{"name": "A"}, {"name": "A"}]})"),
         "attributes.layers[1]: field \"name\": \"A\" is used twice"},
        {project("", R"(, "offset": [1, 2, 3])"), "(top): field \"offset\": expected lists of 2 values"},
        {project("", R"(, "offset": [1, "east"])"), "(top): field \"offset\": expected numbers"},
        {project("", R"(, "selection": ["00000001-0000-4000-8000-00000000000F"])"),
         "selection[0]: field \"selection\": 00000001-0000-4000-8000-00000000000F names no element"},
    };
    for (const Case& c : cases) {
        host::Project p;
        // The name is a marker: a load that fails must leave the caller's project as it was, not
        // half filled.
        p.info.name = "untouched";
        std::string error;
        EXPECT_FALSE(host::ProjectFromJsonText(c.text, "bad.json", p, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error;
        // rfind with position 0 matches only at the very start, so this tells that the message
        // begins with the file name.
        EXPECT_EQ(error.rfind("bad.json: ", 0), 0u) << error;
        EXPECT_EQ(p.info.name, "untouched");
    }
    host::Project p;
    std::string error;
    // A missing file fails before there is any text, so its message has no line, place or field
    // and is compared in full.
    EXPECT_FALSE(host::LoadProject(root / "none.json", p, error));
    EXPECT_EQ(error, (root / "none.json").string() + ": no such file");
}

// Elements are read one at a time as the text goes by, yet the file reads as a whole: the list may stand before
// the members it depends on (stories, layers, the format), a fault later in the text still wins over an element's,
// an element's fault is met after the checks of the elements before it, and a later list of the same name is the
// one that counts.
TEST_F(ProjectFileTest, TheElementsListReadsTheSameWhereverItStands) {
    // This wall needs more than a fresh project has: without the stories and layers below it is
    // refused for its story.
    const std::string wall =
        R"({"type": "wall", "guid": "00000001-0000-4000-8000-000000000001", "story": 1, "layer": 2})";
    // The unknown type makes this element a fault wherever it is really checked, so it shows
    // whether a list was used or passed over.
    const std::string tower = R"({"type": "tower", "guid": "00000001-0000-4000-8000-000000000009"})";
    const std::string head = R"("format": "ifc2x2-host-project", "version": 1)";
    const std::string stories = R"("stories": [{"index": 0, "id": 1}, {"index": 1, "id": 2}])";
    const std::string layers = R"("attributes": {"layers": [{"name": "A"}, {"name": "B"}]})";
    struct Case {
        std::string text;
        std::string expected; // empty: the file loads
        size_t walls;
    };
    // In order: the list stands before all it depends on; a wrong format wins over the tower; a
    // text cut off after "notes" wins over it too; the wall at 0 is reported before the tower at
    // 1. Then a good second list replaces a faulty first one, an empty second list leaves no
    // walls, a second list that is a number is refused, and so is an element that is a number.
    const std::vector<Case> cases{
        {"{\"elements\": [" + wall + "], " + stories + ", " + layers + ", " + head + "}", "", 1},
        {"{\"elements\": [" + tower + "], \"format\": \"other\", \"version\": 1}",
         "(top): field \"format\": expected", 0},
        {"{" + head + ", \"elements\": [" + tower + "], \"notes\": ", "not valid JSON", 0},
        {"{" + head + ", \"elements\": [" + wall + ", " + tower + "]}", "elements[0]: field \"story\"", 0},
        {"{" + head + ", \"elements\": [" + tower + "], " + stories + ", " + layers + ", \"elements\": [" + wall +
             "]}",
         "", 1},
        {"{" + head + ", " + stories + ", " + layers + ", \"elements\": [" + wall + "], \"elements\": []}", "", 0},
        {"{" + head + ", \"elements\": [" + wall + "], \"elements\": 3}", "field \"elements\": expected an array",
         0},
        {"{" + head + ", \"elements\": [3]}", "elements[0]: expected an object", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        host::Project p;
        std::string error;
        const bool loaded = host::ProjectFromJsonText(c.text, "order.json", p, error);
        // Success is asserted, since the count below says nothing about a project that did not
        // load.
        if (c.expected.empty()) {
            ASSERT_TRUE(loaded) << error;
            EXPECT_EQ(p.ElementCount(kElemWall), int32_t(c.walls));
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_NE(error.find(c.expected), std::string::npos) << "got: " << error;
        }
    }
}

// The elements are written one at a time, in pieces of the text: none (or only deleted ones) is an empty list,
// and a project larger than a piece saves to the text it loads back from, every element in its order. The save
// tells its progress (the elements passed of all, never backwards, ending at all of them) without changing what
// it writes.
TEST_F(ProjectFileTest, ElementsAreWrittenOneByOneIntoTheSameText) {
    struct Case {
        int count;
        bool deleted;
    };
    // The counts lie on both sides of 4096, the number the progress check below reckons with: 4000
    // stays under it, 9000 passes it twice. Three deleted elements must write the same empty list
    // as none at all.
    for (const Case c : {Case{0, false}, Case{3, true}, Case{1, false}, Case{4000, false}, Case{9000, false}}) {
        SCOPED_TRACE(testing::Message() << c.count << (c.deleted ? " deleted" : ""));
        host::Project p;
        for (int i = 0; i < c.count; ++i) {
            host::Element column;
            column.Record().header.typeId = kElemColumn;
            column.Record().header.layer = 1;
            // Each column has its own height, so one that is lost, doubled or out of order changes
            // the text; the last of 9000 has 2.5 + 8999 = 9001.5.
            column.Record().column.height = 2.5 + i;
            column.deleted = c.deleted;
            p.AddElement(column);
        }
        const std::string text = host::ProjectToJsonText(p);
        const bool none = c.count == 0 || c.deleted;
        // The piece holds the line break and the indent of a member at the top, so another empty
        // list further inside does not match. It must be absent when there are elements.
        EXPECT_EQ(text.find("\n  \"elements\": [],\n") != std::string::npos, none);
        std::filesystem::path file = root / "elements.json";
        std::string error;
        // The calls are only gathered here and checked after the save, when the last one is known.
        std::vector<std::pair<size_t, size_t>> told;
        ASSERT_TRUE(host::SaveProject(file, p, error, nullptr,
                                      [&](size_t written, size_t total) { told.emplace_back(written, total); }))
            << error;
        EXPECT_EQ(ReadText(file), text);
        ASSERT_FALSE(told.empty());
        for (size_t k = 0; k < told.size(); ++k) {
            // The total counts deleted elements as well: three deleted columns are told as 3 of 3,
            // although none of them is written.
            EXPECT_EQ(told[k].second, size_t(c.count));
            EXPECT_LE(told[k].first, told[k].second);
            if (k > 0) {
                EXPECT_GE(told[k].first, told[k - 1].first);
            }
        }
        EXPECT_EQ(told.back().first, size_t(c.count)) << "the end of the save is told";
        // Integer division: 4000 / 4096 + 1 = 1 call at least, 9000 / 4096 + 1 = 3. An empty
        // project still gets one call, with 0 of 0.
        EXPECT_GE(told.size(), size_t(c.count / 4096 + 1)) << "a large save is told on the way";
        host::Project loaded;
        ASSERT_TRUE(host::ProjectFromJsonText(text, "elements.json", loaded, error)) << error;
        EXPECT_EQ(host::ProjectToJsonText(loaded), text);
        // Deleted elements are not in the file, so they do not come back after loading.
        ASSERT_EQ(loaded.ElementCount(kElemColumn), none ? 0 : c.count);
        if (!none) {
            EXPECT_DOUBLE_EQ(loaded.elements[kElemColumn].back().Record().column.height, 2.5 + (c.count - 1));
        }
    }
}

// A project's data blocks are written after its elements, as base64 text of a third more: the model tree of a
// large project makes seconds of it. The save tells its progress through that text too (the blocks' bytes
// counted with the elements), and the text stays the one the document writer writes with copies of the blocks.
TEST_F(ProjectFileTest, TheSaveTellsItsProgressWhileWritingTheDataBlocks) {
    struct Case {
        int elements;
        size_t blockBytes;
    };
    // One case is nearly all block, one has many elements and a smaller block of 3 MiB, and the
    // last has no block, so its total has to be the number of elements alone.
    for (const Case c : {Case{1, 8u << 20}, Case{5000, 3u << 20}, Case{2, 0}}) {
        SCOPED_TRACE(testing::Message() << c.elements << " elements, a block of " << c.blockBytes);
        host::Project p;
        for (int i = 0; i < c.elements; ++i) {
            host::Element column;
            column.Record().header.typeId = kElemColumn;
            column.Record().column.height = 2.5 + i;
            p.AddElement(column);
        }
        std::string bytes(c.blockBytes, '\0');
        for (size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = char((k * 7919) >> 3);
        // With no bytes the block is left out altogether, not stored as an empty one.
        if (!bytes.empty())
            p.moduleData[{7, 99}] = host::DataBlock{3, uint16_t(kPlatformSignWin), bytes};
        std::filesystem::path file = root / "blocks.json";
        std::string error;
        std::vector<std::pair<size_t, size_t>> told;
        ASSERT_TRUE(host::SaveProject(file, p, error, nullptr,
                                      [&](size_t written, size_t total) { told.emplace_back(written, total); }))
            << error;
        // The reference is the document writer: the file was written in pieces, with calls in
        // between, and must not differ from it.
        EXPECT_EQ(ReadText(file), host::ProjectToJsonTextByDocument(p));
        ASSERT_FALSE(told.empty());
        // The total mixes elements and bytes, so the test does not work it out: it takes the total
        // of the first call and asks that each later call gives the same.
        const size_t total = told.front().second;
        size_t afterElements = 0;
        for (size_t k = 0; k < told.size(); ++k) {
            EXPECT_EQ(told[k].second, total);
            EXPECT_LE(told[k].first, total);
            if (k > 0) {
                EXPECT_GE(told[k].first, told[k - 1].first);
            }
            // More progress than there are elements can only come from the bytes of the blocks, so
            // these calls were made while or after their text was written.
            if (told[k].first > size_t(c.elements))
                ++afterElements;
        }
        EXPECT_EQ(told.back().first, total) << "the end of the save is told";
        if (c.blockBytes == 0) {
            EXPECT_EQ(total, size_t(c.elements));
        } else {
            // About a megabyte of text between two calls: eight of them and more for a block of eight megabytes.
            EXPECT_GT(total, size_t(c.elements));
            // For 8 MiB: 8388608 * 4 / 3 = 11184810 characters, 10 whole megabytes, less 2 gives
            // at least 8 calls. For 3 MiB it is 4 - 2 = 2. The arithmetic is unsigned: with a
            // block of 0 the subtraction would wrap to a huge number, so that case has to stay in
            // the other branch.
            EXPECT_GE(afterElements, c.blockBytes * 4 / 3 / (1u << 20) - 2) << "the blocks' text is told on the way";
        }
    }
}

// The saved text is written straight from the elements; the document writer it replaced is the reference it
// must match byte for byte: for every project a host test loads and for the values whose text is tricky.
TEST_F(ProjectFileTest, TheDirectWriterWritesTheDocumentWritersText) {
    std::vector<std::filesystem::path> files{std::filesystem::path(HOST_EXAMPLES_DIR) / "house.json"};
    // Fixtures of other kinds lie in the same tree, so a file counts only if it ends in .json and
    // its text holds the name of the project format.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(HOST_FIXTURES_DIR))
        if (entry.path().extension() == ".json" &&
            ReadText(entry.path()).find("\"ifc2x2-host-project\"") != std::string::npos)
            files.push_back(entry.path());
    // A floor for the number of files: without it a wrong or empty folder would leave little to
    // compare and the test would still pass.
    ASSERT_GE(files.size(), 3u);
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        host::Project p;
        std::string error;
        ASSERT_TRUE(host::LoadProject(file, p, error)) << error;
        EXPECT_EQ(host::ProjectToJsonText(p), host::ProjectToJsonTextByDocument(p));
    }
    const host::Project everything = Everything();
    EXPECT_EQ(host::ProjectToJsonText(everything), host::ProjectToJsonTextByDocument(everything));

    // One column a case, its value where the case puts it; `pinned` is a piece of the text both must hold.
    struct Case {
        // `set` changes an element that starts as the built-in default column, and may turn it
        // into another type.
        const char* name;
        std::function<void(host::Element&)> set;
        std::string pinned;
    };
    // These helpers return the function that sets the value. They capture it by copy, as the
    // function runs long after the helper has returned.
    auto height = [](double v) { return [v](host::Element& e) { e.Record().column.height = v; }; };
    auto number = [](double v) { return [v](host::Element& e) { e.memo.params.push_back(Param("n", 2, v)); }; };
    // The zeroed item supplies the terminator, so the text must be shorter than `item.text`.
    auto text = [](std::u16string v) {
        return [v](host::Element& e) {
            HostLibPartParam item{};
            std::strcpy(item.name, "t");
            item.type = kParamText;
            std::copy(v.begin(), v.end(), item.text);
            e.memo.params.emplace_back(item);
        };
    };
    // The whole record is replaced, so the column becomes a zone. That works because the element
    // is added to the project only after `set` has run.
    auto zoneName = [](const char* v) {
        return [v](host::Element& e) {
            e.Record() = host::BuiltInDefault(kElemZone);
            std::strcpy(e.Record().zone.name, v);
        };
    };
    auto slot = [](int32_t s, std::string bytes) { return [s, bytes](host::Element& e) { e.memo.slots[s] = bytes; }; };
    // The leading 0 is the filler entry again and is not written: the text pinned below has three
    // numbers for these four. `origin` has the filler alone and is written as an empty list.
    const int32_t ends[] = {0, INT32_MIN, INT32_MAX, -1};
    const HostCoord origin[] = {{0, 0}};
    // Fifteen digits are written out, while 1e15 takes an exponent. 9007199254740993 is 2^53 + 1,
    // which no double holds, so the literal is already 9007199254740992 before it is written.
    // Control characters below 0x20 are escaped but 0x7F is written as it is. For the lone
    // surrogate only the text before it is pinned. A zone name that is no UTF-8 has to show up
    // under "raw".
    const Case cases[] = {
        {"a tenth", height(0.1), "\"height\": 0.1"},
        {"small", height(1e-7), "\"height\": 1e-07"},
        {"large", height(1e21), "\"height\": 1e+21"},
        {"integral", height(123456789012345.0), "\"height\": 123456789012345.0"},
        {"beyond 15 digits", height(1e15), "\"height\": 1e+15"},
        {"negative zero", height(-0.0), "\"height\": -0.0"},
        {"smallest", height(5e-324), "\"height\": 5e-324"},
        {"largest", height(1.7976931348623157e308), "\"height\": 1.7976931348623157e+308"},
        {"a third", height(-1.0 / 3.0), "\"height\": -0.3333333333333333"},
        {"large integer as number", number(9007199254740993.0), "\"value\": 9.007199254740992e+15"},
        {"zero as number", number(0.0), "\"value\": 0.0"},
        {"integers", slot(kMemoEnds, std::string(reinterpret_cast<const char*>(ends), sizeof ends)),
         "\"ends\": [-2147483648, 2147483647, -1]"},
        {"stamp", [](host::Element& e) { e.Record().header.modStamp = UINT64_MAX; }, "\"modStamp\": 18446744073709551615"},
        {"quote and backslash", text(u"a\"b\\c/"), R"("value": "a\"b\\c/")"},
        {"backslash", text(u"C:\\dir"), R"("value": "C:\\dir")"},
        {"control characters", text(u"\x01\t\n\r\b\f\x1f\x7f"), R"("value": "\u0001\t\n\r\b\f\u001f)" "\x7f\""},
        {"UTF-8", text(u"Gr\u00fc\u00dfe \u20ac \U0001F600"), "\"value\": \"Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"a lone surrogate", text(u"a\xd800z"), "\"value\": \"a"},
        {"empty text", text(u""), "\"value\": \"\""},
        {"record text escaped", zoneName("R\"1\\\x01\t"), R"("name": "R\"1\\\u0001\t")"},
        {"record text UTF-8", zoneName("B\xc3\xbcro"), "\"name\": \"B\xc3\xbcro\""},
        {"record text no UTF-8", zoneName("B\xfcro"), "\"raw\": \""},
        {"empty outline", slot(kMemoCoords, std::string(reinterpret_cast<const char*>(origin), sizeof origin)),
         "\"coords\": []"},
        {"empty list", slot(kMemoMeshLevels, ""), "\"meshLevels\": []"},
        {"empty raw slot", slot(kMemoExtraIn, ""), "\"raw\": {\n"},
        {"empty user data", [](host::Element& e) { e.userData.present = true; }, "\"data\": \"\""},
        {"empty table", [](host::Element& e) {
             // Rows and columns stay 0 and no array bytes are given, yet the flag makes this a
             // table, so an empty list is written and not a single value.
             HostLibPartParam item{};
             std::strcpy(item.name, "grid");
             item.type = 2;
             item.arrayFlag = 2;
             e.memo.params.emplace_back(item, std::string());
         }, "\"values\": []"},
        {"listing code", [](host::Element& e) { e.MutableListings().components = {host::ListEntry{"C\"1", 1, 0, 0}}; },
         R"("code": "C\"1")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::Project p;
        host::Element column;
        column.Record() = host::BuiltInDefault(kElemColumn);
        // This has to come before AddElement, which must see the final type of the record.
        c.set(column);
        p.AddElement(column);
        const std::string direct = host::ProjectToJsonText(p);
        EXPECT_EQ(direct, host::ProjectToJsonTextByDocument(p));
        // The pinned text guards against a mistake that both writers share, which the comparison
        // above cannot see.
        EXPECT_NE(direct.find(c.pinned), std::string::npos) << direct;
    }
    // Texts are told plain eight bytes at a time: a byte that needs escaping (or is no ASCII) is found wherever
    // it stands in a long text, at the edges of those eight bytes and in the rest behind them.
    const std::string needs[] = {"\"", "\\", "\x1f", "\x01", "\x7f", "\xc3\xbc", "\n", " ~"};
    // The name has 21 letters. Positions 0 and 7 are the ends of the first eight bytes, 8 and 15
    // those of the second, 16 starts the rest and 21 is behind the last letter. Two-byte pieces
    // put in at 7 or 15 lie across an edge. The piece " ~" holds the lowest and highest printable
    // ASCII characters, which need no escape.
    for (const std::string& odd : needs)
        for (size_t at : {size_t(0), size_t(6), size_t(7), size_t(8), size_t(15), size_t(16), size_t(21)}) {
            std::string name = "abcdefghijklmnopqrstu";
            name.insert(at, odd);
            // The byte is shown as a number because it may not be printable, and goes through
            // uint8_t so that 0xC3 reads 195 and not a negative value.
            SCOPED_TRACE(testing::Message() << at << " " << int(uint8_t(odd[0])));
            host::Project p;
            host::Element zone;
            zone.Record() = host::BuiltInDefault(kElemZone);
            std::strcpy(zone.Record().zone.name, name.c_str());
            p.AddElement(zone);
            EXPECT_EQ(host::ProjectToJsonText(p), host::ProjectToJsonTextByDocument(p));
        }
}

// A number that is not finite has no JSON form: the save refuses the project and leaves the old file, rather
// than write a file that no load takes back.
TEST_F(ProjectFileTest, ANumberThatIsNotFiniteIsNeverSaved) {
    std::filesystem::path file = root / "p.json";
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the save begins.
    std::ofstream(file) << "old";
    host::Project project;
    project.place.north = std::numeric_limits<double>::quiet_NaN();
    std::string error;
    EXPECT_FALSE(host::SaveProject(file, project, error));
    // The message has to name the field as well as the file, since there is no text yet in which a
    // place could be given.
    EXPECT_NE(error.find("p.json: cannot be written (field \"north\": not a finite number)"), std::string::npos)
        << error;
    EXPECT_EQ(ReadText(file), "old");
}

TEST_F(ProjectFileTest, AFailedSaveLeavesTheOldFile) {
    std::filesystem::path folder = root / "ro";
    std::filesystem::create_directories(folder);
    std::filesystem::path file = folder / "p.json";
    std::ofstream(file) << "old";
    // The folder can be read and entered but takes no new entries. The old file in it could still
    // be opened for writing, so a save that wrote straight over it would succeed and fail this
    // test.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::string error;
    bool saved = host::SaveProject(file, host::Project{}, error);
    // The permissions are given back before any check or skip can leave the test, so that the
    // folder can be cleaned up.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    // Permissions do not hold root back, so the save succeeds there and the checks below would
    // mean nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    EXPECT_FALSE(saved);
    EXPECT_NE(error.find("p.json: cannot be written"), std::string::npos) << error;
    EXPECT_EQ(ReadText(file), "old");
}


// The project reader takes every form a JSON value can have as the JSON library reads it: texts with escapes and
// with UTF-8 of every length, numbers of every form and size, literals, a byte-order mark and white space. A text
// the library refuses is refused, with the place of the fault.
TEST_F(ProjectFileTest, ValuesOfEveryFormAreReadAsTheJsonLibraryReadsThem) {
    // The fields hold JSON source, not values: the default name has its quotes in it, and "tru" or
    // "01" can stand where a value belongs. The default arguments let a case give only the parts
    // up to the one it is about.
    struct Case {
        Case(std::string n = R"("plain")", std::string no = "0", std::string sh = "true", std::string be = "",
             std::string af = "")
            : name(std::move(n)), north(std::move(no)), shared(std::move(sh)), before(std::move(be)), after(std::move(af)) {}
        std::string name, north, shared, before, after;
    };
    // The numbers sit at the edges: the largest 64-bit integers and one past them, which have to
    // go on as doubles, 1e-400, which is too small for a double, and 1e400, which is too large.
    // "-0" and "-0.0" are both here because an integer zero has no sign while a double has one.
    // "null" for the flag is valid JSON but no boolean, so it is refused too. A whole byte-order
    // mark is passed over; two of its three bytes are a fault.
    const std::vector<Case> cases{
        Case(),
        {R"("q\"b\\s\/\b\f\n\r\t end")"},
        {R"("\u00e9\u4e2d\ud83d\ude00 and \u0041")"},
        {"\"\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80 \xef\xbf\xbf \xf4\x8f\xbf\xbf \xed\x9f\xbf \xe0\xa0\x80\""},
        {"\"\xc0\x80\""},             // an overlong form
        {"\"\xe0\x9f\xbf\""},         // an overlong form of three bytes
        {"\"\xed\xa0\x80\""},         // a surrogate
        {"\"\xf4\x90\x80\x80\""},     // past the last code point
        {"\"\x80\""},                 // a continuation byte alone
        {"\"\xc3\""},                 // a sequence cut short by the quote
        {"\"a\x01z\""},               // a control character
        {R"("a\x")"},                 // no such escape
        {R"("a\u00G0")"},             // no hexadecimal digit
        {R"("unclosed)"},
        {R"("plain")", "-0"},
        {R"("plain")", "-0.0"},
        {R"("plain")", "12"},
        {R"("plain")", "-12"},
        {R"("plain")", "0.1"},
        {R"("plain")", "0.30000000000000004"},
        {R"("plain")", "1e2"},
        {R"("plain")", "1E+2"},
        {R"("plain")", "2.5e-3"},
        {R"("plain")", "1e-400"},
        {R"("plain")", "4.9e-324"},
        {R"("plain")", "1.7976931348623157e308"},
        {R"("plain")", "18446744073709551615"},
        {R"("plain")", "18446744073709551616"},
        {R"("plain")", "-9223372036854775808"},
        {R"("plain")", "-9223372036854775809"},
        {R"("plain")", "123456789012345678901234567890"},
        {R"("plain")", "1e400"},
        {R"("plain")", "01"},
        {R"("plain")", "1."},
        {R"("plain")", ".5"},
        {R"("plain")", "-"},
        {R"("plain")", "1e"},
        {R"("plain")", "+1"},
        {R"("plain")", "0x10"},
        {R"("plain")", "NaN"},
        {R"("plain")", "12", "false"},
        {R"("plain")", "12", "tru"},
        {R"("plain")", "12", "nul"},
        {R"("plain")", "12", "null"},
        {R"("plain")", "12", "true", "\xef\xbb\xbf"},
        {R"("plain")", "12", "true", "\xef\xbb"},
        {R"("plain")", "12", "true", " \t\r\n", " \t\r\n"},
        {R"("plain")", "12", "true", "", "x"},
        {R"("plain")", "12", "true", "", "{}"},
    };
    for (const Case& c : cases) {
        const std::string text = c.before + "{\"format\": \"ifc2x2-host-project\",\"version\":1, \"project\" : {\"name\":" +
                                 c.name + ", \"shared\": " + c.shared + "}, \"place\": {\"north\": " + c.north +
                                 "},\"modStamp\": 77}" + c.after;
        SCOPED_TRACE(text);
        // The last argument turns exceptions off: a text the library refuses comes back as a
        // discarded value.
        const auto library = nlohmann::ordered_json::parse(text, nullptr, false);
        host::Project p;
        std::string error;
        const bool loaded = host::ProjectFromJsonText(text, "v.json", p, error);
        // The lookups run only after the test for a discarded value, as that has no members. Valid
        // JSON is not enough: the three values must also have the types the project needs, and the
        // number must be finite.
        const bool read = !library.is_discarded() && library["project"]["name"].is_string() &&
                          library["project"]["shared"].is_boolean() && library["place"]["north"].is_number() &&
                          std::isfinite(library["place"]["north"].get<double>());
        // Asserted, because the rest reads both results and needs them to agree on whether there
        // is one.
        ASSERT_EQ(loaded, read) << error;
        if (!read) {
            EXPECT_EQ(error.rfind("v.json: ", 0), 0u) << error;
            continue;
        }
        EXPECT_EQ(p.info.name, library["project"]["name"].get<std::string>());
        EXPECT_EQ(p.info.shared, library["project"]["shared"].get<bool>());
        const double north = library["place"]["north"].get<double>();
        // Compared by bytes, since == takes 0.0 and -0.0 as equal, and so that the last bit of a
        // rounded number counts.
        EXPECT_EQ(std::memcmp(&p.place.north, &north, sizeof north), 0) << p.place.north << " " << north;
        // This member stands behind the values under test, so it shows that the reader went on
        // from the right place after them.
        EXPECT_EQ(p.modStamp, 77u);
    }
}

} // namespace
