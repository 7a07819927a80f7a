// The rooms-in-a-grid projects of the whole-system benchmark (see ScaleProject.h).
#include "ScaleProject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace scale {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Builds a project as JSON with exactly the requested number of elements. The parts' indices are
// first looked up in the library folder, then one writer appends whole rooms, story by story, to a
// single element array, and free-standing columns fill what is left of the count. The writer's
// serial number runs through the whole project, so one writer has to serve all rooms and columns
// for their guids to stay distinct. Layer, material and part numbers in the elements are positions
// in lists, which ties them to the order of those lists.
constexpr double kRoomWidth = 5.0;        // along x, metres
constexpr double kRoomDepth = 4.0;        // along y, metres
constexpr double kStoryHeight = 3.0;      // metres
constexpr double kWallThickness = 0.2;    // metres
// Has to equal the number of elements one Room call appends: two walls, window, door, column,
// beam, slab, chair and zone. Were it smaller, the rooms alone could pass the requested total, and
// the filling loop can only add.
constexpr std::size_t kElementsPerRoom = 9;

// Layer indices of the attribute list below.
enum Layer { kWallLayer = 2, kSlabLayer = 3, kOpeningLayer = 4, kStructureLayer = 5, kZoneLayer = 6, kFurnitureLayer = 7 };
// Material indices of the attribute list below.
enum Material { kBrick = 2, kConcrete = 3, kGlass = 4, kWood = 5 };

// The parts a room uses, by their index in the project's library (docs/host-library-format.md: parts are numbered
// from 1 in the order of their file names).
struct LibraryIndices {
    // Numbering starts at 1, so 0 is not the index of any part.
    int door = 0;
    int window = 0;
    int chair = 0;
    int zoneStamp = 0;
};

// Sorts the folder's part names and takes each part's position plus one. If the folder holds just
// the four parts used here, the door is 1, the window 2, the zone stamp 3 and the chair 4, because
// capitals sort before the small "s". Adding a part to the folder can shift the others, so indices
// are looked up for each project.
LibraryIndices FindParts(const fs::path& library) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(library, ec))
        if (entry.path().extension() == ".libpart")
            names.push_back(entry.path().filename().string());
    // With an error code, a folder that cannot be opened gives an empty range and no exception.
    // Without this check the failure would be reported as a missing door.
    if (ec)
        throw std::runtime_error(library.string() + ": " + ec.message());
    // Directory iteration has no specified order, so the numbering exists only after this sort.
    std::sort(names.begin(), names.end());
    auto indexOf = [&](const std::string& file) {
        auto it = std::find(names.begin(), names.end(), file);
        if (it == names.end())
            throw std::runtime_error(library.string() + ": no part '" + file + "'");
        return int(it - names.begin()) + 1;
    };
    return {indexOf("Door 100.libpart"), indexOf("Window 120.libpart"), indexOf("sample chair.libpart"),
            indexOf("Zone Stamp.libpart")};
}

// Puts the serial in the last group as twelve zero-padded hex digits: 10 ends in "00000000000a".
// The text is then 36 characters, which fits the buffer with its terminator.
std::string Guid(std::size_t serial) {
    char text[40];
    std::snprintf(text, sizeof text, "5CA1E000-0000-4000-8000-%012zx", serial);
    return text;
}

json Point(double x, double y) { return json::array({x, y}); }

// Lists the corners counter-clockwise and repeats the first to close the contour, hence five
// points. The point counts and contour ends given with slabs and zones rely on this.
json Rectangle(double x0, double y0, double x1, double y1) {
    return json::array({Point(x0, y0), Point(x1, y0), Point(x1, y1), Point(x0, y1), Point(x0, y0)});
}

json OpeningParams(double width, double height) {
    return json::array({{{"name", "A"}, {"type", 2}, {"value", width}},
                        {{"name", "B"}, {"type", 2}, {"value", 0.1}},
                        {{"name", "ZZYZX"}, {"type", 2}, {"value", height}}});
}

// The order of the names is what the Layer and Material values refer to, counted from 1: "Walls"
// is second, as kWallLayer = 2. Inserting a name means renumbering the enums. Zones use the single
// category as number 1.
json Attributes() {
    auto named = [](std::initializer_list<const char*> names) {
        json list = json::array();
        for (const char* name : names)
            list.push_back({{"name", name}});
        return list;
    };
    return {{"layers", named({"Default Layer", "Walls", "Slabs", "Openings", "Structure", "Zones", "Furniture"})},
            {"materials", named({"General", "Brick", "Concrete", "Glass", "Wood"})},
            {"zoneCategories",
             json::array({{{"name", "Office"}, {"code", "OFF"}, {"stampName", "Zone Stamp"},
                           {"color", json::array({0.5, 0.7, 1.0})}}})}};
}

// Keeps references to the indices and the element array, so both must outlive the writer.
class RoomWriter {
public:
    RoomWriter(const LibraryIndices& parts, json& elements) : parts_(parts), elements_(elements) {}

    // One room with its south-west corner at (x0, y0): the walls on its south and west sides with a window and a
    // door in them, a column, a beam, a floor slab with a shaft, a chair and the room's zone.
    void Room(int story, int column, int row) {
        const double x0 = column * kRoomWidth, y0 = row * kRoomDepth;
        // Both wall guids are drawn before anything is added, because the window and door below
        // name their wall by guid.
        const std::string southWall = Next(), westWall = Next();
        Add({{"type", "wall"}, {"guid", southWall}, {"story", story}, {"layer", kWallLayer},
             {"begin", Point(x0, y0)}, {"end", Point(x0 + kRoomWidth, y0)}, {"thickness", kWallThickness},
             {"material", {kBrick, kBrick, kBrick}}});
        // Runs from north to south and so ends where the south wall begins. The door's centre,
        // half the depth along, is the same from either end.
        Add({{"type", "wall"}, {"guid", westWall}, {"story", story}, {"layer", kWallLayer},
             {"begin", Point(x0, y0 + kRoomDepth)}, {"end", Point(x0, y0)}, {"thickness", kWallThickness},
             {"material", {kBrick, kBrick, kBrick}}});
        Add({{"type", "window"}, {"guid", Next()}, {"story", story}, {"layer", kOpeningLayer},
             {"ownerGuid", southWall}, {"libIndex", parts_.window}, {"height", 1.4},
             {"centerPosition", kRoomWidth / 2}, {"material", kGlass},
             {"memo", {{"params", OpeningParams(1.2, 1.4)}}}});
        Add({{"type", "door"}, {"guid", Next()}, {"story", story}, {"layer", kOpeningLayer},
             {"ownerGuid", westWall}, {"libIndex", parts_.door}, {"centerPosition", kRoomDepth / 2},
             {"material", kWood}, {"memo", {{"params", OpeningParams(0.9, 2.1)}}}});
        Column(story, x0 + 0.5, y0 + 0.5);
        Add({{"type", "beam"}, {"guid", Next()}, {"story", story}, {"layer", kStructureLayer},
             {"begin", Point(x0 + 0.5, y0 + kRoomDepth / 2)}, {"end", Point(x0 + kRoomWidth - 0.5, y0 + kRoomDepth / 2)},
             {"material", {kConcrete, kConcrete, kConcrete, kConcrete, kConcrete}}});
        // The hole's five points follow the outline's five in one list. The ends 5 and 10 are
        // running totals that close each contour, so polyPoints, polyContours and ends must change
        // together with the coordinates.
        json outline = Rectangle(x0, y0, x0 + kRoomWidth, y0 + kRoomDepth);
        for (const json& point : Rectangle(x0 + 3.5, y0 + 2.5, x0 + 4.5, y0 + 3.5))
            outline.push_back(point);
        Add({{"type", "slab"}, {"guid", Next()}, {"story", story}, {"layer", kSlabLayer},
             {"material", {kConcrete, kConcrete, kConcrete}}, {"polyPoints", 10}, {"polyContours", 2},
             {"memo", {{"coords", outline}, {"ends", {5, 10}}}}});
        Add({{"type", "object"}, {"guid", Next()}, {"story", story}, {"layer", kFurnitureLayer},
             {"libIndex", parts_.chair}, {"position", Point(x0 + 1.5, y0 + 1.5)}});
        const std::string number = std::to_string(story) + "." + std::to_string(row) + "." + std::to_string(column);
        // The zone's outline lies 0.1 m inside the room's grid rectangle: for the room at the
        // origin it runs from (0.1, 0.1) to (4.9, 3.9).
        const double inset = kWallThickness / 2;
        Add({{"type", "zone"}, {"guid", Next()}, {"story", story}, {"layer", kZoneLayer},
             {"libIndex", parts_.zoneStamp}, {"category", 1}, {"name", "Office " + number}, {"number", number},
             {"height", kStoryHeight - 0.25},
             {"stampPosition", Point(x0 + kRoomWidth / 2, y0 + kRoomDepth / 2)}, {"polyPoints", 5},
             {"polyContours", 1},
             {"memo", {{"coords", Rectangle(x0 + inset, y0 + inset, x0 + kRoomWidth - inset, y0 + kRoomDepth - inset)},
                       {"ends", {5}}}}});
    }

    // Public because the filling columns outside the rooms use it too, drawing from the same
    // serial.
    void Column(int story, double x, double y) {
        Add({{"type", "column"}, {"guid", Next()}, {"story", story}, {"layer", kStructureLayer},
             {"position", Point(x, y)}, {"material", kConcrete}});
    }

private:
    std::string Next() { return Guid(++serial_); }
    void Add(json element) { elements_.push_back(std::move(element)); }

    const LibraryIndices& parts_;
    json& elements_;
    std::size_t serial_ = 0;
};

}  // namespace

json MakeScaleProject(const ScaleProjectSpec& spec) {
    const LibraryIndices parts = FindParts(spec.library);
    // At least one story, which also keeps the division below from dividing by zero.
    const int stories = std::max(1, spec.stories);
    const std::size_t rooms = spec.elements / kElementsPerRoom;
    // Rounds up so that no room is left over. The default 1000 elements give 111 rooms, 28 per
    // story and, from the root 5.29, 6 columns.
    const std::size_t roomsPerStory = (rooms + stories - 1) / stories;
    const int columns = std::max(1, int(std::ceil(std::sqrt(double(roomsPerStory)))));

    json storyList = json::array();
    for (int story = 0; story < stories; ++story)
        storyList.push_back({{"index", story}, {"id", story + 1}, {"name", "Level " + std::to_string(story)},
                             {"level", story * kStoryHeight}, {"height", kStoryHeight}});

    json elements = json::array();
    RoomWriter writer(parts, elements);
    std::size_t written = 0;
    // Lower stories fill first and the last ones take what remains: 28, 28, 28 and 27 rooms by
    // default. With few rooms, upper stories can stay empty. Room 8 in a grid of 6 columns lands
    // in column 2, row 1.
    for (int story = 0; story < stories; ++story)
        for (std::size_t room = 0; room < roomsPerStory && written < rooms; ++room, ++written)
            writer.Room(story, int(room % columns), int(room / columns));
    // The rest of the count as free-standing columns south of the first story's rooms.
    for (std::size_t extra = 0; elements.size() < spec.elements; ++extra)
        writer.Column(0, double(extra) * 1.0, -2.0);

    return {{"format", "ifc2x2-host-project"},
            {"version", 1},
            {"project", {{"name", "Office block of " + std::to_string(spec.elements) + " elements"}}},
            {"stories", storyList},
            {"attributes", Attributes()},
            {"libraries", json::array({fs::absolute(spec.library).lexically_normal().string()})},
            {"elements", elements}};
}

// Accepts any JSON: without an "elements" array the result is empty, and entries lacking a string
// "type" are not counted.
std::map<std::string, std::size_t> CountElementsByType(const json& project) {
    std::map<std::string, std::size_t> counts;
    auto found = project.find("elements");
    if (found == project.end() || !found->is_array())
        return counts;
    for (const json& element : *found)
        if (auto type = element.find("type"); type != element.end() && type->is_string())
            ++counts[type->get<std::string>()];
    return counts;
}

}  // namespace scale
