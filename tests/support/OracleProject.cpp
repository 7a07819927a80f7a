// The seeded host projects of the round-trip oracle (see OracleProject.h).
#include "OracleProject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <numbers>
#include <stdexcept>

namespace oracle {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr double kCellSize = 16.0;     // metres between the origins of two items' cells
constexpr int kCellsPerRow = 8;
constexpr int kMinItems = 3;
constexpr int kMaxItems = 14;
constexpr double kPi = std::numbers::pi;
constexpr double kLowestWall = 2.4;    // metres: every wall is at least this high, so its fillings fit
// Salt of the seeds of the selection and of the current story, apart from the items' seeds.
constexpr uint64_t kSelectionSalt = 0x5E1EC7;
// Salt of the seeds of what an item adds to its kind's variant (a mirrored or raised object, a composite slab, a
// curved edge, another door or window part, a column on a grid crossing) and of the project's place (its offset
// and true north): drawn apart from the item's own numbers, so that an item keeps the elements it drew before.
constexpr uint64_t kAlsoSalt = 0xA150;
constexpr uint64_t kPlaceSalt = 0x9ACE;

// Layer indices of the attribute list below.
enum Layer { kWallLayer = 2, kSlabLayer = 3, kOpeningLayer = 4, kStructureLayer = 5, kZoneLayer = 6 };
// Material indices of the attribute list below.
enum Material { kGeneral = 1, kBrick = 2, kConcrete = 3, kGlass = 4, kWood = 5, kTiles = 6 };
// Fill indices: 1 solid, 2 brick, 3 insulation; composite 1 is brick and insulation of kCompositeSkins.
constexpr double kCompositeSkins[2] = {0.18, 0.12};

// A deterministic generator (splitmix64): the same numbers from a seed on every platform and standard library.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Int(int lo, int hi) { return lo + int(Next() % uint64_t(hi - lo + 1)); }   // lo..hi
    bool Chance(int percent) { return Int(1, 100) <= percent; }
    // A length in lo..hi, whole centimetres (so that units convert without long fractions).
    double Cm(double lo, double hi) { return Int(int(std::lround(lo * 100)), int(std::lround(hi * 100))) / 100.0; }
    template <class T> const T& Pick(const std::vector<T>& from) { return from[Next() % from.size()]; }

private:
    uint64_t state_;
};

uint64_t Mix(uint64_t seed, uint64_t salt) { return Random(seed * 0x100000001B3ull ^ (salt + 0x51ED27)).Next(); }

// Library parts the items place, by their file names (docs/host-library-format.md: numbered from 1 in name order).
struct Parts {
    std::map<std::string, int> index;
    int operator[](const std::string& name) const {
        auto it = index.find(name);
        if (it == index.end())
            throw std::runtime_error("the library holds no part '" + name + "'");
        return it->second;
    }
};

Parts FindParts(const fs::path& library) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(library, ec))
        if (entry.path().extension() == ".libpart")
            names.push_back(entry.path().stem().string());
    if (ec)
        throw std::runtime_error(library.string() + ": " + ec.message());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a + ".libpart" < b + ".libpart";
    });
    Parts parts;
    for (size_t i = 0; i < names.size(); ++i)
        parts.index[names[i]] = int(i) + 1;
    return parts;
}

json Point(double x, double y) { return json::array({x, y}); }

json Polygon(const std::vector<std::pair<double, double>>& outline,
             const std::vector<std::vector<std::pair<double, double>>>& holes, json& element) {
    json coords = json::array(), ends = json::array();
    auto contour = [&](const std::vector<std::pair<double, double>>& points) {
        for (const auto& [x, y] : points)
            coords.push_back(Point(x, y));
        coords.push_back(Point(points.front().first, points.front().second));
        ends.push_back(coords.size());
    };
    contour(outline);
    for (const auto& hole : holes)
        contour(hole);
    element["polyPoints"] = coords.size();
    element["polyContours"] = ends.size();
    return {{"coords", coords}, {"ends", ends}};
}

std::vector<std::pair<double, double>> Rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

std::string Base64(const std::string& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t chunk = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            chunk |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            chunk |= uint32_t(uint8_t(bytes[i + 2]));
        text += kDigits[(chunk >> 18) & 63];
        text += kDigits[(chunk >> 12) & 63];
        text += i + 1 < bytes.size() ? kDigits[(chunk >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kDigits[chunk & 63] : '=';
    }
    return text;
}

// A vector image (docs/vector-image-format.md) of one filled polygon with one contour, the outline given
// without its closing point; little-endian, as the format is on every machine this runs on.
std::string SectionImage(const std::vector<std::pair<double, double>>& outline) {
    constexpr size_t kImageHeader = 128, kRecordHeader = 88;
    const int32_t n = int32_t(outline.size()) + 1;  // the contour repeats its first point
    const size_t coordsAt = kRecordHeader, endsAt = coordsAt + size_t(n + 1) * 16, arcsAt = endsAt + 8;
    std::string record(arcsAt, '\0');
    auto put = [&record](size_t at, const auto& value) { std::memcpy(&record[at], &value, sizeof value); };
    put(0, int32_t(arcsAt));
    record[4] = 6;  // a filled polygon
    record[5] = 3;  // with a 2 x 2 hatch matrix
    put(12, int16_t(1));
    put(14, int16_t(1));
    put(16, 1.0);
    put(40, 1.0);
    put(48, n);
    put(52, int32_t(1));
    put(64, int64_t(coordsAt));
    put(72, int64_t(endsAt));
    put(80, int64_t(arcsAt));
    for (int32_t k = 1; k <= n; ++k) {
        const auto& [x, y] = outline[size_t(k - 1) % outline.size()];
        put(coordsAt + size_t(k) * 16, x);
        put(coordsAt + size_t(k) * 16 + 8, y);
    }
    put(endsAt + 4, n);
    std::string image(kImageHeader, '\0');
    image.replace(0, 4, "VIMG");
    const int32_t version = 1, used = int32_t(kImageHeader + record.size());
    std::memcpy(&image[4], &version, sizeof version);
    std::memcpy(&image[64], &used, sizeof used);
    return image + record;
}

json Params(double a, double b, double height) {
    return json::array({{{"name", "A"}, {"type", 2}, {"value", a}},
                        {{"name", "B"}, {"type", 2}, {"value", b}},
                        {{"name", "ZZYZX"}, {"type", 2}, {"value", height}}});
}

json Attributes() {
    auto named = [](std::initializer_list<const char*> names) {
        json list = json::array();
        for (const char* name : names)
            list.push_back({{"name", name}});
        return list;
    };
    json fills = json::array({{{"name", "Solid Fill"}},
                              {{"name", "Brick"}, {"fillKind", 7}, {"pattern", {134, 128, 188, 160, 182, 40, 40, 8}}},
                              {{"name", "Insulation"}, {"fillKind", 7}, {"pattern", {0, 36, 66, 129, 129, 66, 36, 0}}}});
    json skins = json::array();
    for (int i = 0; i < 2; ++i)
        skins.push_back({{"fill", 2 + i}, {"contourPen", 1}, {"secondPen", 1}, {"thirdPen", 2},
                         {"thickness", kCompositeSkins[i]}});
    return {{"layers", named({"Default Layer", "Walls", "Slabs", "Openings", "Structure", "Zones"})},
            {"fills", fills},
            {"composites", json::array({{{"name", "Outer Wall"}, {"skins", skins}}})},
            {"materials", named({"General", "Brick", "Concrete", "Glass", "Wood", "Roof Tiles"})},
            {"zoneCategories",
             json::array({{{"name", "Living"}, {"code", "LIV"}, {"stampName", "Zone Stamp"},
                           {"color", json::array({1.0, 0.5, 0.0})}},
                          {{"name", "Office"}, {"code", "OFF"}, {"stampName", "Zone Stamp"},
                           {"color", json::array({0.5, 0.7, 1.0})}}})}};
}

// What one item draws: its elements, in drawing order, in its own cell.
class ItemWriter {
public:
    ItemWriter(const Parts& parts, int number, int stories, uint64_t seed, json& elements, json& solidLinks,
               json& groups)
        : parts_(parts), number_(number), random_(seed), elements_(elements), solidLinks_(solidLinks), groups_(groups),
          x0_((number % kCellsPerRow) * kCellSize), y0_((number / kCellsPerRow) * kCellSize),
          story_(random_.Int(0, stories - 1)), also_(Mix(seed, kAlsoSalt)) {}

    Random& random() { return random_; }
    // What the item's elements add to its variant, as words ("mirrored", "composite", ...): drawn from a seed of
    // their own (also()), they follow the variant's words.
    Random& also() { return also_; }
    const std::string& AlsoWords() const { return alsoWords_; }
    void Also(const std::string& word) {
        if (alsoWords_.find(" " + word) == std::string::npos)
            alsoWords_ += " " + word;
    }
    double X(double x) const { return x0_ + x; }
    double Y(double y) const { return y0_ + y; }

    std::string Add(json element) {
        char guid[40];
        std::snprintf(guid, sizeof guid, "0AC1E%03X-0000-4000-8000-%012X", number_, ++serial_);
        element["guid"] = guid;
        if (!element.contains("story"))
            element["story"] = story_;
        elements_.push_back(std::move(element));
        return guid;
    }

    // A wall from (x0, y0) to (x1, y1) in cell coordinates, of the form the variant names.
    std::string Wall(double x0, double y0, double x1, double y1, const std::string& form, json extra = {}) {
        json wall = {{"type", "wall"}, {"layer", kWallLayer}, {"begin", Point(X(x0), Y(y0))},
                     {"end", Point(X(x1), Y(y1))}, {"height", random_.Cm(kLowestWall, 3.6)},
                     {"material", {kBrick, kBrick, kBrick}}};
        double thickness = random_.Cm(0.12, 0.4);
        if (form == "curved") {
            turnsRight_ = random_.Chance(50);
            wall["arcAngle"] = (turnsRight_ ? -1 : 1) * kPi / random_.Pick(std::vector<double>{2, 3, 4, 6});
        }
        if (form == "trapezoid") {
            wall["form"] = 1;
            wall["endThickness"] = random_.Cm(0.1, 0.5);
        }
        if (form == "slanted") {
            wall["profileMode"] = 2;
            const double angle = kPi / 2 - random_.Cm(0.05, 0.25);
            wall["profileLength"] = {angle, angle};
        }
        if (form == "composite") {
            wall["fillOrComposite"] = -1;
            thickness = kCompositeSkins[0] + kCompositeSkins[1];
        }
        if (form == "fill")
            wall["fillOrComposite"] = random_.Int(2, 3);
        if (form == "polygonal") {
            // A footprint of its own: the reference line's length, a thickness, and a bulge on the far side. The
            // line is the wall's right-hand face (reference line code 2, no offset), as the footprint has it, so
            // that its doors and windows stand in the footprint.
            const double bulge = random_.Cm(0.05, 0.4);
            wall["form"] = 2;
            wall["refLine"] = 2;
            wall["memo"] = Polygon({{X(x0), Y(y0)}, {X(x1), Y(y1)}, {X(x1), Y(y1 + thickness)},
                                    {X((x0 + x1) / 2), Y((y0 + y1) / 2 + thickness + bulge)}, {X(x0), Y(y0 + thickness)}},
                                   {}, wall);
        }
        if (form == "gable") {
            // A straight wall whose top corner at the end is cut off by a plane that falls towards the end: it
            // runs from `run` metres before the end on the top to `drop` metres below the top at the end, and
            // stays above the lowest wall's height, so the fillings keep clear of it. The host keeps the plane
            // in the wall's chord system (origin at the begin on the bottom, x towards the end), its normal
            // pointing into the part cut off.
            const double height = random_.Cm(3.0, 3.6), length = std::hypot(x1 - x0, y1 - y0);
            const double run = random_.Cm(0.5, length / 2), drop = random_.Cm(0.1, height - kLowestWall);
            const double norm = std::hypot(run, drop);
            const double nx = drop / norm, nz = run / norm;
            wall["height"] = height;
            wall["memo"] = {{"items", json::array({{{"values", {nx, 0.0, nz, nx * (length - run) + nz * height,
                                                                0.0, 0.0, 0.0, 0.0}}}})}};
        }
        if (form == "profiled") {
            // A wall drawn from its own section: across the wall its thickness, up its height, the top
            // chamfered on the right from `shoulder` up; the host sweeps the section along the wall.
            const double height = wall["height"].get<double>();
            const double shoulder = random_.Cm(kLowestWall - 0.4, height - 0.1);
            const double top = random_.Cm(0.05, thickness - 0.05);
            const std::string image =
                Base64(SectionImage({{0, 0}, {thickness, 0}, {thickness, shoulder}, {top, height}, {0, height}}));
            wall["profileMode"] = 1;
            wall["profileValue"] = 0;
            wall["memo"] = {{"raw", {{"21", image}, {"22", image}}}};
        }
        wall["thickness"] = thickness;
        // A profiled wall's record keeps its reference line too: the host draws its section right of the line
        // whatever the record's faces, and places its doors and windows between those faces.
        if (form != "curved" && form != "polygonal")
            wall["refLine"] = random_.Int(0, 3);
        for (auto& [key, value] : extra.items())
            wall[key] = value;
        return Add(wall);
    }

    // A door or window in a wall at `along` metres from its begin, turned, mirrored and revealed as the variant
    // says; answers the variant's words.
    std::string Filling(const std::string& wallGuid, double along, double wallHeight, bool door) {
        const bool opensRight = random_.Chance(50), mirrored = random_.Chance(30), revealed = random_.Chance(40);
        const double width = random_.Cm(0.7, 1.2);
        const double height = door ? random_.Cm(1.9, std::min(2.3, wallHeight - 0.1))
                                   : random_.Cm(0.6, std::min(1.5, wallHeight - 1.0));
        // Beside the example's own door and window parts, the standard parts of a double door and a double window.
        const bool otherPart = also_.Chance(30);
        const char* part = door ? (otherPart ? "IFC2x_DblDoorSnglSwing" : "Door 100")
                                : (otherPart ? "IFC2x_WindowDoubleVert" : "Window 120");
        json filling = {{"type", door ? "door" : "window"}, {"layer", kOpeningLayer}, {"ownerGuid", wallGuid},
                        {"libIndex", parts_[part]}, {"width", width},
                        {"height", height}, {"centerPosition", along},
                        {"material", door ? kWood : kGlass}, {"memo", {{"params", Params(width, 0.1, height)}}}};
        if (!door)
            filling["sill"] = random_.Cm(0.5, std::max(0.5, wallHeight - height - 0.3));
        filling["orientation"] = {mirrored != opensRight ? 1 : 0, opensRight ? 1 : 0, 0, 0};
        if (revealed)
            filling["frame"] = {random_.Cm(0.02, 0.1), 0, 0, 0};
        Add(filling);
        std::string words = door ? "door" : "window";
        words += opensRight ? " right" : " left";
        if (mirrored)
            words += " mirrored";
        if (revealed)
            words += " revealed";
        if (otherPart)
            words += " double";
        return words;
    }

    // A corner window (the host's corner-window tool: its own part and variation) in a wall, `along` metres from
    // its begin.
    void CornerWindow(const std::string& wallGuid, double along) {
        const double width = random_.Cm(0.6, 1.0), height = random_.Cm(0.8, 1.4);
        Add({{"type", "window"}, {"variation", "CRWD"}, {"layer", kOpeningLayer}, {"ownerGuid", wallGuid},
             {"libIndex", parts_["Corner Window 90"]}, {"width", width}, {"height", height},
             {"centerPosition", along - width / 2}, {"sill", random_.Cm(0.5, 0.9)}, {"material", kGlass},
             {"memo", {{"params", Params(width, 0.1, height)}}}});
    }

    std::string Slab(const std::string& variant) {
        json slab = {{"type", "slab"}, {"layer", kSlabLayer}, {"level", random_.Cm(-0.3, 0.5)},
                     {"thickness", random_.Cm(0.15, 0.4)}, {"material", {kConcrete, kConcrete, kConcrete}}};
        const double w = random_.Cm(4, 10), d = random_.Cm(3, 8);
        std::vector<std::vector<std::pair<double, double>>> holes;
        std::vector<std::pair<double, double>> outline = Rect(X(0), Y(0), X(w), Y(d));
        if (variant == "L-shaped")
            outline = {{X(0), Y(0)}, {X(w), Y(0)}, {X(w), Y(d / 2)}, {X(w / 2), Y(d / 2)}, {X(w / 2), Y(d)}, {X(0), Y(d)}};
        if (variant == "hole") {
            // Drawn one after the other: the order of a call's arguments is the compiler's own.
            const double depth = random_.Cm(0.5, d - 2), width = random_.Cm(0.5, w - 2);
            holes.push_back(Rect(X(1), Y(1), X(1 + width), Y(1 + depth)));
        }
        if (also_.Chance(25)) {
            slab["fillOrComposite"] = -1;
            slab["thickness"] = kCompositeSkins[0] + kCompositeSkins[1];
            Also("composite");
        }
        slab["memo"] = Polygon(outline, holes, slab);
        if (variant == "rectangle" && also_.Chance(30)) {
            // The edge from (w, 0) to (w, d) bulges out as an arc (its points are the second and third).
            slab["memo"]["arcs"] = json::array({json::array({2, 3, also_.Pick(std::vector<double>{kPi / 2, kPi / 3})})});
            slab["polyArcs"] = 1;
            Also("curved");
        }
        return Add(slab);
    }

    // The roof's words: its variant, and "shallow" for a hole through a roof whose slope is within the import's
    // tolerance of upright openings (a sweep less than 0.1 off the vertical becomes the roof's own hole again).
    std::string Roof(const std::string& variant) {
        const double w = random_.Cm(4, 10), d = random_.Cm(3, 6);
        const double level = random_.Cm(2.5, 3.5), thickness = random_.Cm(0.15, 0.3), slope = random_.Cm(0.1, 0.8);
        json roof = {{"type", "roof"}, {"layer", kSlabLayer}, {"level", level},
                     {"thickness", thickness}, {"slopeAngle", slope},
                     {"pivotBegin", Point(X(0), Y(0))}, {"pivotEnd", Point(X(w), Y(0))},
                     {"material", {kTiles, kTiles, kTiles}}};
        std::vector<std::vector<std::pair<double, double>>> holes;
        if (variant == "hole")
            holes.push_back(Rect(X(1), Y(1), X(2), Y(2)));
        if (variant == "flat")
            roof["slopeAngle"] = 0.0;
        if (also_.Chance(25)) {
            roof["fillOrComposite"] = -1;
            roof["thickness"] = kCompositeSkins[0] + kCompositeSkins[1];
            Also("composite");
        }
        roof["memo"] = Polygon(Rect(X(0), Y(0), X(w), Y(d)), holes, roof);
        Add(roof);
        return variant == "hole" && std::sin(slope) <= 0.1 ? "hole shallow" : variant;
    }

    std::string Zone(const std::vector<std::pair<double, double>>& outline, const std::string& name) {
        json zone = {{"type", "zone"}, {"layer", kZoneLayer}, {"libIndex", parts_["Zone Stamp"]},
                     {"category", random_.Int(1, 2)}, {"name", name}, {"number", std::to_string(number_) + name.substr(0, 1)},
                     {"height", random_.Cm(2.4, 3.2)}, {"stampPosition", Point(outline[0].first + 0.5, outline[0].second + 0.5)}};
        zone["memo"] = Polygon(outline, {}, zone);
        return Add(zone);
    }

    std::string Object(const std::string& part, double x, double y, bool scaled) {
        json object = {{"type", "object"}, {"libIndex", parts_[part]}, {"position", Point(X(x), Y(y))},
                       {"angle", random_.Pick(std::vector<double>{0.0, kPi / 2, 0.25, -1.0})}};
        if (scaled) {
            object["a"] = random_.Cm(0.5, 3);
            object["b"] = random_.Cm(0.3, 2.5);
        }
        if (also_.Chance(25)) {
            object["mirror"] = 1;
            Also("mirrored");
        }
        if (also_.Chance(25)) {
            object["level"] = also_.Cm(0.3, 1.5);
            Also("raised");
        }
        return Add(object);
    }

    std::string Column(double x, double y, bool turned) {
        json column = {{"type", "column"}, {"layer", kStructureLayer}, {"position", Point(X(x), Y(y))},
                       {"height", random_.Cm(2.5, 4)}, {"coreWidth", random_.Cm(0.2, 0.6)},
                       {"coreDepth", random_.Cm(0.2, 0.6)}, {"material", kConcrete}};
        if (turned)
            column["angle"] = random_.Cm(0.1, 1.5);
        return Add(column);
    }

    int Part(const std::string& name) const { return parts_[name]; }
    // Whether the last curved wall drawn turns to the right (a negative arc angle).
    bool TurnsRight() const { return turnsRight_; }

    // `tool` subtracts from `target` (the host's solid operation 'SSUB').
    void Subtract(const std::string& target, const std::string& tool) {
        constexpr int64_t kSubtraction = ('S' << 24) | ('S' << 16) | ('U' << 8) | 'B';
        solidLinks_.push_back({{"target", target}, {"operator", tool}, {"kind", kSubtraction}, {"flags", 0}});
    }

    // A grouping element of the host (held by `outer` when given) whose members are `members`; answers its GUID.
    std::string Group(const std::vector<std::string>& members, const std::string& outer = {}) {
        json group = {{"type", "group"}};
        if (!outer.empty())
            group["link"] = outer;
        const std::string guid = Add(group);
        if (!members.empty())
            groups_.push_back({{"guid", guid}, {"members", members}});
        return guid;
    }

    // The marker of one grid axis (not yet added: a grid may draw its markers in any order).
    json GridMarker(const std::string& group, const std::string& tag, double x, double y, double angle,
                    double length) {
        auto text = [](const char* name, const char* description, const std::string& value) {
            return json{{"name", name}, {"type", 12}, {"description", description}, {"value", value}};
        };
        auto number = [](const char* name, int type, const char* description, double value) {
            return json{{"name", name}, {"type", type}, {"description", description}, {"value", value}};
        };
        json params = json::array({text("QV_MarkerText_1", "Axis tag", tag), text("QV_Type", "Line or Arc", "Line"),
                                   number("QV_Length", 2, "Length", length), number("QV_Radius", 2, "Radius", 0.0),
                                   number("QV_Angle", 3, "Arc angle", 0.0), number("QV_Extension", 2, "Extension", 1.0)});
        return {{"type", "object"}, {"variation", "GREL"}, {"libIndex", parts_["Grid Marker"]},
                {"position", Point(X(x), Y(y))}, {"angle", angle}, {"guidField", group}, {"memo", {{"params", params}}}};
    }

private:
    const Parts& parts_;
    int number_;
    Random random_;
    json& elements_;
    json& solidLinks_;
    json& groups_;
    double x0_, y0_;
    int story_;
    int serial_ = 0;
    bool turnsRight_ = false;
    Random also_;
    std::string alsoWords_;
};

using MakeItem = std::function<std::string(ItemWriter&, const std::string& variant)>;

struct Kind {
    std::string name;
    std::vector<std::string> variants;
    MakeItem make;
};

// Openings in a wall of length `length` and height `height`: none, one or two, doors or windows.
std::string Fillings(ItemWriter& w, const std::string& wallGuid, double length, double height) {
    std::string words;
    const int count = length > 3.0 ? w.random().Int(0, 2) : 0;
    for (int i = 0; i < count; ++i)
        words += " + " + w.Filling(wallGuid, length * (i + 1) / (count + 1), height, w.random().Chance(50));
    return words;
}

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"wall", {"straight", "curved", "trapezoid", "slanted", "composite", "fill", "polygonal", "gable", "profiled"},
         [](ItemWriter& w, const std::string& variant) {
             const double length = w.random().Cm(2, 9);
             const std::string guid = w.Wall(0, 0, length, 0, variant);
             // A curved wall's arc is longer than its chord: fillings placed along the chord's length still fit.
             const std::string turn = variant == "curved" && w.TurnsRight() ? " turning right" : "";
             return variant + turn + Fillings(w, guid, length, kLowestWall);
         }},
        {"junction", {"L", "T", "X", "L with a corner window"},
         [](ItemWriter& w, const std::string& variant) {
             const double a = w.random().Cm(3, 7), b = w.random().Cm(3, 7);
             const std::string first = w.Wall(0, 0, a, 0, "straight");
             const bool corner = variant == "L with a corner window";
             if (variant == "L" || corner)
                 w.Wall(a, 0, a, b, "straight");
             else if (variant == "T")
                 w.Wall(a / 2, 0, a / 2, b, "straight");
             else
                 w.Wall(a / 2, -b / 2, a / 2, b / 2, "straight");
             // A corner window ends at the corner, where the first wall meets the second; the other fillings
             // keep to the first wall's first half.
             if (corner)
                 w.CornerWindow(first, a);
             return variant + Fillings(w, first, a / 2, kLowestWall);
         }},
        {"solid operation", {"box from wall"}, [](ItemWriter& w, const std::string& variant) {
             // A box standing in a wall, subtracted from it.
             const double length = w.random().Cm(3, 7);
             const std::string wall = w.Wall(0, 0, length, 0, "straight");
             const std::string box = w.Object("sample box", length / 2, 0, true);
             w.Subtract(wall, box);
             return variant;
         }},
        {"slab", {"rectangle", "hole", "L-shaped"}, [](ItemWriter& w, const std::string& variant) {
             w.Slab(variant);
             return variant;
         }},
        {"roof", {"sloped", "flat", "hole"}, [](ItemWriter& w, const std::string& variant) {
             return w.Roof(variant);
         }},
        {"column", {"upright", "turned"}, [](ItemWriter& w, const std::string& variant) {
             w.Column(1, 1, variant == "turned");
             return variant;
         }},
        {"beam", {"level", "slanted"}, [](ItemWriter& w, const std::string& variant) {
             // Drawn one after the other: the order of a call's arguments is the compiler's own.
             const double rise = w.random().Cm(1, 4), run = w.random().Cm(2, 8);
             json beam = {{"type", "beam"}, {"layer", kStructureLayer}, {"begin", Point(w.X(0), w.Y(1))},
                          {"end", Point(w.X(run), w.Y(rise))},
                          {"level", w.random().Cm(2.2, 3)}, {"height", w.random().Cm(0.2, 0.5)},
                          {"width", w.random().Cm(0.1, 0.3)},
                          {"material", {kConcrete, kConcrete, kConcrete, kConcrete, kConcrete}}};
             if (variant == "slanted")
                 beam["slantAngle"] = w.random().Cm(0.05, 0.4);
             w.Add(beam);
             return variant;
         }},
        {"object", {"chair", "box", "toilet", "railing", "stair", "covering", "curtain wall", "roof part"},
         [](ItemWriter& w, const std::string& variant) {
             static const std::map<std::string, std::string> parts = {
                 {"chair", "sample chair"},     {"box", "sample box"},           {"toilet", "sample toilet"},
                 {"railing", "sample railing"}, {"stair", "simple stair"},       {"covering", "simple covering"},
                 {"curtain wall", "simple curtain wall"}, {"roof part", "simple roof"}};
             const bool scaled = w.random().Chance(40), shared = w.random().Chance(40);
             w.Object(parts.at(variant), 1, 1, scaled);
             if (shared)
                 w.Object(parts.at(variant), 6, 5, scaled);
             return variant + (scaled ? " scaled" : "") + (shared ? " shared" : "");
         }},
        {"lamp", {"ceiling"}, [](ItemWriter& w, const std::string& variant) {
             w.Add({{"type", "lamp"}, {"libIndex", w.Part("sample lamp")}, {"position", Point(w.X(2), w.Y(2))},
                    {"level", w.random().Cm(2, 2.8)}});
             return variant;
         }},
        {"zone", {"rectangle", "L-shaped", "touching", "nested"}, [](ItemWriter& w, const std::string& variant) {
             const double a = w.random().Cm(3, 7), b = w.random().Cm(3, 6);
             if (variant == "L-shaped")
                 w.Zone({{0 + w.X(0), w.Y(0)}, {w.X(a), w.Y(0)}, {w.X(a), w.Y(b / 2)}, {w.X(a / 2), w.Y(b / 2)},
                         {w.X(a / 2), w.Y(b)}, {w.X(0), w.Y(b)}},
                        "Hall");
             else
                 w.Zone(Rect(w.X(0), w.Y(0), w.X(a), w.Y(b)), "Room");
             if (variant == "touching")
                 w.Zone(Rect(w.X(a), w.Y(0), w.X(a + 3), w.Y(b)), "Store");
             if (variant == "nested")
                 w.Zone(Rect(w.X(1), w.Y(1), w.X(a - 1), w.Y(b - 1)), "Closet");
             return variant;
         }},
        {"grid", {"in order", "markers shuffled"}, [](ItemWriter& w, const std::string& variant) {
             // A structural grid: its grouping element and one marker per axis, lettered along x and numbered
             // along y, every marker tied to the group by its GUID field.
             const int columns = w.random().Int(2, 4), rows = w.random().Int(2, 3);
             const double spanX = w.random().Cm(2, 4), spanY = w.random().Cm(2, 4);
             const double lengthX = rows * spanY, lengthY = columns * spanX;
             const std::string group = w.Add({{"type", "group"}});
             std::vector<json> markers;
             for (int i = 0; i < columns; ++i)
                 markers.push_back(w.GridMarker(group, std::string(1, char('A' + i)), i * spanX, -1, kPi / 2, lengthX));
             for (int j = 0; j < rows; ++j)
                 markers.push_back(w.GridMarker(group, std::to_string(j + 1), -1, j * spanY, 0.0, lengthY));
             if (variant == "markers shuffled")
                 for (size_t i = markers.size(); i > 1; --i)
                     std::swap(markers[i - 1], markers[w.random().Next() % i]);
             for (json& marker : markers)
                 w.Add(std::move(marker));
             // A column standing on one of the grid's crossings, which the export places by the grid.
             if (w.also().Chance(50)) {
                 const int i = w.also().Int(0, columns - 1), j = w.also().Int(0, rows - 1);
                 w.Column(i * spanX, j * spanY, false);
                 w.Also("column");
             }
             return variant;
         }},
        {"group", {"flat", "nested"}, [](ItemWriter& w, const std::string& variant) {
             // Elements tied by the host's grouping elements: a column and a chair in one group, or, nested, the
             // chair in an outer group that holds the column's group through its link.
             const std::string column = w.Column(1, 1, w.random().Chance(50));
             const std::string chair = w.Object("sample chair", 4, 2, w.random().Chance(40));
             if (variant == "flat") {
                 w.Group({column, chair});
             } else {
                 const std::string outer = w.Group({chair});
                 w.Group({column}, outer);
             }
             return variant;
         }},
        {"mesh", {"terrain"}, [](ItemWriter& w, const std::string& variant) {
             json mesh = {{"type", "mesh"}, {"skirtHeight", w.random().Cm(0.2, 1)}};
             const double a = w.random().Cm(6, 12), b = w.random().Cm(5, 10);
             json memo = Polygon(Rect(w.X(0), w.Y(0), w.X(a), w.Y(b)), {}, mesh);
             memo["meshLevels"] = json::array();
             for (int i = 0; i < 5; ++i)
                 memo["meshLevels"].push_back(w.random().Cm(-0.5, 0.5));
             memo["meshPoints"] = {{w.X(a / 2), w.Y(b / 2), w.random().Cm(-0.3, 0.6), 0, 0}};
             mesh["levelPoints"] = 1;
             mesh["memo"] = memo;
             w.Add(mesh);
             return variant;
         }},
    };
    return kinds;
}

}  // namespace

std::vector<OracleItem> OracleVariants() {
    std::vector<OracleItem> all;
    for (const Kind& kind : Kinds())
        for (const std::string& variant : kind.variants)
            all.push_back({0, kind.name, variant});
    return all;
}

OracleProject MakeOracleProject(const OracleSpec& spec) {
    const Parts parts = FindParts(spec.library);
    Random random(spec.seed);

    // Stories at any elevation: the lowest may lie below the ground, the heights differ.
    const int stories = random.Int(1, 3);
    json storyList = json::array();
    double level = random.Cm(-1.0, 1.0);
    for (int story = 0; story < stories; ++story) {
        const double height = random.Cm(2.6, 4.0);
        storyList.push_back({{"index", story}, {"id", story + 1}, {"name", "Level " + std::to_string(story)},
                             {"level", level}, {"height", height}});
        level += height;
    }

    OracleProject made;
    json elements = json::array(), solidLinks = json::array(), groups = json::array(), selection = json::array();
    const int count = random.Int(kMinItems, kMaxItems);
    for (int number = 0; number < count; ++number) {
        const Kind& kind = Kinds()[random.Next() % Kinds().size()];
        const std::string& variant = kind.variants[random.Next() % kind.variants.size()];
        const uint64_t itemSeed = Mix(spec.seed, uint64_t(number));
        json drawn = json::array();
        json links = json::array(), itemGroups = json::array();
        ItemWriter writer(parts, number, stories, itemSeed, drawn, links, itemGroups);
        std::string words = kind.make(writer, variant) + writer.AlsoWords();
        made.items.push_back({number, kind.name, words});
        if (spec.keep && !spec.keep->count(number))
            continue;
        // The selection (what the export filter of the selection saves) holds each item whole or not at all.
        const bool selected = Random(Mix(spec.seed, kSelectionSalt + uint64_t(number))).Chance(50);
        for (json& element : drawn) {
            if (selected)
                selection.push_back(element["guid"]);
            elements.push_back(std::move(element));
        }
        for (json& link : links)
            solidLinks.push_back(std::move(link));
        for (json& group : itemGroups)
            groups.push_back(std::move(group));
    }
    if (spec.orderSeed != 0) {
        Random order(spec.orderSeed);
        for (size_t i = elements.size(); i > 1; --i)
            std::swap(elements[i - 1], elements[order.Next() % i]);
    }

    made.project = {{"format", "ifc2x2-host-project"},
                    {"version", 1},
                    {"project", {{"name", "Generated project " + std::to_string(spec.seed)}}},
                    {"stories", storyList},
                    {"attributes", Attributes()},
                    {"libraries", json::array({fs::absolute(spec.library).lexically_normal().string()})},
                    {"elements", elements}};
    // The project's place: now and then a true north other than the y axis and an offset of the project's origin.
    Random place(Mix(spec.seed, kPlaceSalt));
    if (place.Chance(30))
        made.project["place"] = {{"north", place.Cm(0.1, 6.2)}};
    if (place.Chance(30))
        made.project["offset"] = json::array({place.Cm(-500, 500), place.Cm(-500, 500)});
    if (!solidLinks.empty())
        made.project["solidLinks"] = solidLinks;
    if (!groups.empty())
        made.project["groups"] = groups;
    // The current story (what the export filters of the current story save) and the selection.
    made.project["currentStory"] = Random(Mix(spec.seed, kSelectionSalt - 1)).Int(0, stories - 1);
    if (!selection.empty())
        made.project["selection"] = selection;
    return made;
}

}  // namespace oracle
