// The material each kind of element is associated with, through the command line's export of a small project:
// walls of every form (straight, trapezoid, polygonal, slanted, profiled by a section drawing) made of a
// composite or of a fill, and slabs, roofs, columns and beams beside them. The file passes the checker and each
// element's IfcRelAssociatesMaterial names the layer-set usage, material list or material its kind gets.
#include "support/AppFolderTest.h"
#include "elements/walls/EmptyHouseProject.h"
#include "support/CommandLine.h"
#include "support/IfcChecker.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::ReadText;

// The example house's fills: 1 "Solid Fill", 2 "Brick", 3 "Insulation" (the last); its one composite, "Outer
// Wall", is Brick 0.18 and Insulation 0.12, and elements name it negated.
constexpr int kLastFill = 3;
constexpr int kComposite = -1;

// Encodes three bytes at a time as four digits of six bits each. The bytes of "VIM" (56 49 4D in
// hex) split into 21, 36, 37 and 13, giving "VklN". Empty input gives empty output.
std::string Base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += 3) {
        // The cast to uint8_t comes first, because a char above 127 may be negative and would
        // spread its sign bits over the whole group.
        uint32_t group = uint32_t(uint8_t(bytes[at])) << 16;
        if (at + 1 < bytes.size())
            group |= uint32_t(uint8_t(bytes[at + 1])) << 8;
        if (at + 2 < bytes.size())
            group |= uint32_t(uint8_t(bytes[at + 2]));
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        // Missing bytes are shown as padding: a last group of one byte ends in "==", one of two
        // bytes in "=".
        out += at + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
        out += at + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return out;
}

// Copies the raw bytes of a value into the buffer in the machine's own byte order. The buffer must
// already reach at least sizeof value beyond the offset, since nothing is resized here; memcpy
// also allows offsets that are not aligned for the type.
template <class T>
void Put(std::string& bytes, size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// A section drawing (docs/vector-image-format.md): one filled polygon record of one contour per section.
struct Section {
    // A fill number of the project, 2 for Brick or 3 for Insulation, which decides the material
    // expected for a profiled wall.
    int16_t fill;
    std::vector<std::pair<double, double>> points; // closed: the last repeats the first
};

// Builds the image as a header of 128 bytes followed by one record per section, in the order
// given. Offsets inside a record count from that record's start, so records can simply be appended
// to each other.
std::string SectionDrawing(const std::vector<Section>& sections) {
    constexpr size_t kHeader = 128, kRecordHeader = 88;
    std::string records;
    for (const Section& s : sections) {
        // There is room for one more coordinate pair than there are points. A rectangle has 5
        // points, so the coordinates start at 88, the ends at 88 + 16 * 6 = 184, and the record is
        // 192 bytes long.
        const size_t coords = kRecordHeader, ends = coords + 16 * (s.points.size() + 1), length = ends + 8;
        // Filling with zeros matters: the fields not written below, among them the first
        // coordinate pair and the first contour end, are left at zero.
        std::string record(length, '\0');
        Put<int32_t>(record, 0, int32_t(length));
        record[4] = 6;
        Put<int16_t>(record, 12, s.fill);
        Put<int16_t>(record, 14, 1);
        Put<int32_t>(record, 48, int32_t(s.points.size()));
        Put<int32_t>(record, 52, 1);
        Put<int64_t>(record, 64, int64_t(coords));
        Put<int64_t>(record, 72, int64_t(ends));
        Put<int64_t>(record, 80, int64_t(length));
        for (size_t k = 0; k < s.points.size(); ++k) {
            // Points are stored from index 1, so the first one lands at byte 104 of the record and
            // not at 88.
            Put<double>(record, coords + 16 * (k + 1), s.points[k].first);
            Put<double>(record, coords + 16 * (k + 1) + 8, s.points[k].second);
        }
        // The contour ends also count from 1: this is the second entry, and it holds the index of
        // the contour's last point.
        Put<int32_t>(record, ends + 4, int32_t(s.points.size()));
        records += record;
    }
    std::string image(kHeader, '\0');
    std::memcpy(image.data(), "VIMG", 4);
    Put<int32_t>(image, 4, 1);
    // The total size includes the header. One rectangle gives 128 + 192 = 320.
    Put<int32_t>(image, 64, int32_t(kHeader + records.size()));
    return image + records;
}

// A closed rectangle from (x0, y0) to (x1, y1).
std::vector<std::pair<double, double>> Rectangle(double x0, double y0, double x1, double y1) {
    // The first corner is repeated at the end, since both the section records and the plan
    // polygons expect a closed outline.
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// Adds an outline to any element description and returns the result. The element is taken by
// value, so the caller's object stays as it was, and the counts are derived from the points so
// that they cannot disagree with the coordinates.
json PlanPolygon(json element, const std::vector<std::pair<double, double>>& points) {
    element["polyPoints"] = points.size();
    element["polyContours"] = 1;
    json coords = json::array();
    for (const auto& [x, y] : points)
        coords.push_back({x, y});
    element["memo"]["coords"] = coords;
    // With a single contour there is a single end, the number of points, which is 5 for a
    // rectangle.
    element["memo"]["ends"] = {points.size()};
    return element;
}

// The written instances by number: entity name and the text between its parentheses.
std::map<int, std::pair<std::string, std::string>> Instances(const std::string& step) {
    std::map<int, std::pair<std::string, std::string>> out;
    // The dot does not match a line break, so a match stays within one line and each instance has
    // to be written on a line of its own. The greedy group runs to the last closing bracket, which
    // keeps nested lists whole.
    static const std::regex line("#(\\d+)=([A-Z0-9]+)\\((.*)\\);");
    for (std::sregex_iterator it(step.begin(), step.end(), line), end; it != end; ++it)
        out[std::stoi((*it)[1])] = {(*it)[2], (*it)[3]};
    return out;
}

// Collects the instance numbers in the order they appear, repeats included. MaterialOf depends on
// that order when it takes the first or last one as a particular attribute.
std::vector<int> References(const std::string& text) {
    std::vector<int> out;
    static const std::regex reference("#(\\d+)");
    for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it)
        out.push_back(std::stoi((*it)[1]));
    return out;
}

// Gives the first quoted text, or an empty string if there is none. In a material or a layer set
// this is the name, as their other attributes are references.
std::string FirstText(const std::string& text) {
    std::smatch match;
    static const std::regex quoted("'([^']*)'");
    return std::regex_search(text, match, quoted) ? match[1].str() : std::string();
}

// What an element's material association names: "material NAME", "list NAME,NAME", "usage SET: NAME,NAME"
// (the layer set's name and its layers' materials), "none", or "twice" when the element has two associations.
std::string MaterialOf(const std::map<int, std::pair<std::string, std::string>>& instances, int element) {
    auto materialName = [&](int id) {
        auto found = instances.find(id);
        // A reference to an instance that was not found becomes "?", so the comparison fails with
        // a readable text.
        return found == instances.end() ? std::string("?") : FirstText(found->second.second);
    };
    auto names = [&](const std::vector<int>& ids) {
        std::string out;
        for (int id : ids)
            out += (out.empty() ? "" : ",") + materialName(id);
        return out;
    };
    std::string result = "none";
    // Goes through all instances even after a match, because a second association of the same
    // element has to be noticed.
    for (const auto& [id, instance] : instances) {
        if (instance.first != "IFCRELASSOCIATESMATERIAL")
            continue;
        const std::vector<int> refs = References(instance.second); // owner history, related objects, material
        // Everything between the first and the last reference is a related object. For
        // "#5,$,$,(#40,#41),#60" the references are 5, 40, 41 and 60, so the association covers
        // elements 40 and 41 and its material is 60.
        const std::vector<int> related(refs.begin() + 1, refs.end() - 1);
        if (std::find(related.begin(), related.end(), element) == related.end())
            continue;
        if (result != "none")
            return "twice";
        const auto& [entity, args] = instances.at(refs.back());
        if (entity == "IFCMATERIAL") {
            result = "material " + FirstText(args);
        } else if (entity == "IFCMATERIALLIST") {
            result = "list " + names(References(args));
        } else if (entity == "IFCMATERIALLAYERSETUSAGE") {
            // Follows the chain from the usage to its layer set, from there to each layer, and
            // from each layer to its material. In each step the wanted instance is found by its
            // place among the references, and the layers keep their order.
            const auto& set = instances.at(References(args).front()).second;
            std::vector<int> layerMaterials;
            for (int layer : References(set))
                layerMaterials.push_back(References(instances.at(layer).second).front());
            result = "usage " + FirstText(set) + ": " + names(layerMaterials);
        } else {
            // Another kind of material definition is reported by its entity name, which makes the
            // failed comparison explain itself.
            result = entity;
        }
    }
    return result;
}

// A flat roof has to be found among these as well. IFCROOF is not listed, so the association is
// looked for on the building element that carries the roof's tag.
const std::set<std::string> kElementEntities = {"IFCWALL", "IFCWALLSTANDARDCASE", "IFCSLAB", "IFCCOLUMN", "IFCBEAM"};

class ElementMaterialsThroughApp : public test_support::AppFolderTest {
protected:
    ElementMaterialsThroughApp() : AppFolderTest("ifc2x2-element-materials-") {}
};

// Collects all the cases first, exports them together as one project, and then looks up each
// element in the written file. One run of the export serves every case, so the elements need
// distinct guids and places.
TEST_F(ElementMaterialsThroughApp, EveryFormOfWallAndTheOtherElementsGetTheirMaterial) {
    json project = EmptyHouseProject(false);

    struct Case {
        const char* what;
        json element;
        const char* material;
    };
    std::vector<Case> cases;
    // The lambdas below read this counter by reference, and only add moves it on. An element is
    // built as an argument of add, before the counter changes, so its place and its guid come from
    // the same row.
    int row = 0;
    // Each element stands on a row of its own.
    auto wall = [&](int material, json fields) {
        // Rows are 3 apart and the walls here are at most 0.5 thick, which keeps them clear of
        // each other.
        const double y = 3.0 * row;
        json w = {{"type", "wall"}, {"story", 0}, {"layer", 2}, {"begin", {0, y}}, {"end", {6, y}},
                  {"height", 2.5}, {"thickness", 0.3}, {"fillOrComposite", material}};
        // Plain walls pass empty braces, which make a null value, and update would throw on that.
        // Fields that are given replace the defaults, or add to them.
        if (fields.is_object())
            w.update(fields);
        return w;
    };
    auto polygonal = [&](int material) {
        const double y = 3.0 * row;
        // The outline is 0.2 deep at one end and 0.4 at the other, so the wall has no single
        // thickness.
        return PlanPolygon(wall(material, {{"form", 2}}), {{0, y}, {6, y}, {6, y + 0.4}, {0, y + 0.2}, {0, y}});
    };
    auto profiled = [&](int material, const std::vector<Section>& sections) {
        // The drawing is binary, so it travels as Base64 text in the raw part of the memo.
        return wall(material, {{"profileMode", 1}, {"profileValue", 1},
                               {"memo", {{"raw", {{"22", Base64(SectionDrawing(sections))}}}}}});
    };
    const json slanted = {{"profileMode", 2 | 1}, {"profileLength", {1.3, 1.3}}};
    const json trapezoid = {{"form", 1}, {"endThickness", 0.5}};
    // The two sections lie side by side, Brick from -0.15 to 0 and Insulation from 0 to 0.15, with
    // different heights. The list is expected in the order they are drawn.
    const std::vector<Section> twoSections = {{2, Rectangle(-0.15, 0, 0, 2.5)}, {kLastFill, Rectangle(0, 0, 0.15, 2)}};
    const std::vector<Section> oneSection = {{kLastFill, Rectangle(-0.15, 0, 0.15, 2.5)}};
    auto add = [&](const char* what, json element, const char* material) {
        char guid[40];
        // The row appears in the first and the last group, so row 10 gives
        // 3A7E000A-0000-4000-8000-00000000000A. With its 36 characters and the closing zero it
        // fits the buffer.
        std::snprintf(guid, sizeof guid, "3A7E%04X-0000-4000-8000-%012X", row, row);
        element["guid"] = guid;
        cases.push_back({what, element, material});
        ++row;
    };
    // Walls of constant thickness get a layer-set usage even when they are made of one fill; the
    // set then has one layer and bears the fill's name.
    add("straight wall of a composite", wall(kComposite, {}), "usage Outer Wall: Brick,Insulation");
    add("straight wall of the last fill", wall(kLastFill, {}), "usage Insulation: Insulation");
    // The thickness runs from 0.3 to 0.5 here, and the same composite is now expected as a plain
    // list of its materials. A single fill becomes just a material.
    add("trapezoid wall of a composite", wall(kComposite, trapezoid), "list Brick,Insulation");
    add("trapezoid wall of the last fill", wall(kLastFill, trapezoid), "material Insulation");
    add("polygonal wall of a composite", polygonal(kComposite), "list Brick,Insulation");
    add("polygonal wall of the last fill", polygonal(kLastFill), "material Insulation");
    add("slanted wall of a composite", wall(kComposite, slanted), "usage Outer Wall: Brick,Insulation");
    add("slanted wall of the last fill", wall(kLastFill, slanted), "usage Insulation: Insulation");
    // A drawn section carries its own fill, whatever the wall is made of.
    add("profiled wall of a composite, two sections", profiled(kComposite, twoSections), "list Brick,Insulation");
    // The wall itself is Brick, yet Insulation is expected too, because it comes from the second
    // section.
    add("profiled wall of a fill, two sections", profiled(2, twoSections), "list Brick,Insulation");
    // The composite would give two materials; the one drawn section leaves only its own.
    add("profiled wall of a composite, one section", profiled(kComposite, oneSection), "material Insulation");
    add("profiled wall of a fill, one section", profiled(2, oneSection), "material Insulation");
    // Slabs begin at x = 20, beyond the walls, which end at 6, and their depth of 2 stays within
    // the row spacing of 3.
    auto slab = [&](int material) {
        const double y = 3.0 * row;
        return PlanPolygon({{"type", "slab"}, {"story", 0}, {"layer", 3}, {"level", 0.3}, {"thickness", 0.3},
                            {"fillOrComposite", material}},
                           Rectangle(20, y, 24, y + 2));
    };
    add("slab of a composite", slab(kComposite), "usage Outer Wall: Brick,Insulation");
    add("slab of the last fill", slab(kLastFill), "usage Insulation: Insulation");
    // The slope is 0 and the pivot line runs along the outline's lower edge, so the roof is flat
    // and is expected to get its materials just as a slab does.
    auto roof = [&](int material) {
        const double y = 3.0 * row;
        return PlanPolygon({{"type", "roof"}, {"story", 0}, {"layer", 4}, {"level", 3.0}, {"thickness", 0.3},
                            {"slopeAngle", 0.0}, {"pivotBegin", {20, y}}, {"pivotEnd", {24, y}},
                            {"fillOrComposite", material}},
                           Rectangle(20, y, 24, y + 2));
    };
    add("flat roof of a composite", roof(kComposite), "usage Outer Wall: Brick,Insulation");
    add("flat roof of the last fill", roof(kLastFill), "usage Insulation: Insulation");
    // Columns and beams name their material under "fill" and not "fillOrComposite", so only the
    // case of a fill is tried.
    add("column of the last fill",
        {{"type", "column"}, {"story", 0}, {"layer", 6}, {"position", {30, 3.0 * row}}, {"fill", kLastFill}},
        "material Insulation");
    add("beam of the last fill",
        {{"type", "beam"}, {"story", 0}, {"layer", 6}, {"begin", {30, 3.0 * row}}, {"end", {34, 3.0 * row}},
         {"fill", kLastFill}},
        "material Insulation");
    for (const Case& c : cases)
        project["elements"].push_back(c.element);

    fs::create_directories(folder_ / "project");
    test_support::WriteText(folder_ / "project" / "materials.json", project.dump(1));
    const fs::path out = folder_ / "materials.ifc";
    std::string report;
    // A failed export ends the test here and prints its report, since the file is needed for
    // everything below.
    ASSERT_EQ(Run("export '" + (folder_ / "project" / "materials.json").string() + "' -o '" + out.string() + "'",
                  &report),
              0)
        << report;
    // An empty report means that the checker found nothing to complain about.
    EXPECT_EQ(test_support::IfcCheckerReport(out), "");

    const std::string step = ReadText(out);
    const auto instances = Instances(step);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The element is the building element whose Tag is its host GUID (the rows differ in the first group).
        const std::string tag = "'" + c.element["guid"].get<std::string>().substr(0, 8) + "-";
        // Instance numbers in a STEP file start above 0, so 0 can stand for an element that was
        // not found.
        int element = 0;
        for (const auto& [id, instance] : instances)
            if (kElementEntities.count(instance.first) && instance.second.find(tag) != std::string::npos)
                element = id;
        ASSERT_NE(element, 0) << "not written";
        // This is an EXPECT, so one wrong material does not hide the results of the remaining
        // cases; an element that was not written stops the test above.
        EXPECT_EQ(MaterialOf(instances, element), c.material);
    }
}

} // namespace
