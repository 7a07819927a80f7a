// What grids keep in the host: lines, arcs and grouping elements, and the GUID fields that tie objects, lines
// and arcs to them, survive the project file; the grouping request answers the outermost grouping element,
// and a loop of links gets no answer.
#include "host/Host.h"
#include "host/ProjectFile.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The same number gives the same GUID each time, so the tests can name an element by its number
// without keeping a pointer to it.
hostkit::HostGuid Guid(uint32_t n) {
    hostkit::HostGuid guid{};
    guid.data1 = 0xA5000000u + n;
    guid.data3 = 0x4000;
    return guid;
}

// This compares the raw bytes, so it relies on both values starting out zeroed, as the empty
// braces do here.
bool Same(const hostkit::HostGuid& a, const hostkit::HostGuid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The default record has to come first, since assigning it replaces the whole record, header
// included; the type, GUID and layer are then set on top.
host::Element Make(int32_t type, const hostkit::HostGuid& guid) {
    host::Element e;
    e.Record() = host::BuiltInDefault(type);
    e.Record().header.typeId = type;
    e.Record().header.guid = guid;
    e.Record().header.layer = 1;
    return e;
}

// A grid, an axis held by it, and an axis's tag object, line and arc.
void AddGrid(host::Project& project) {
    // The elements are numbered 1 to 5. The axis (2) points to the grid (1) by its group link,
    // while the tag object (3), line (4) and arc (5) point to the axis by their guidField.
    project.AddElement(Make(hostkit::kElemGroup, Guid(1)));
    host::Element axis = Make(hostkit::kElemGroup, Guid(2));
    axis.Record().group.link = Guid(1);
    project.AddElement(axis);
    host::Element tag = Make(hostkit::kElemObject, Guid(3));
    tag.Record().object.guidField = Guid(2);
    project.AddElement(tag);
    host::Element line = Make(hostkit::kElemLine, Guid(4));
    line.Record().line.begin[0] = 1.5;
    line.Record().line.end[1] = -2.25;
    line.Record().line.guidField = Guid(2);
    project.AddElement(line);
    host::Element arc = Make(hostkit::kElemArc, Guid(5));
    arc.Record().arc.center[0] = 3;
    arc.Record().arc.radius = 2;
    arc.Record().arc.beginAngle = -1;
    arc.Record().arc.endAngle = 1;
    arc.Record().arc.guidField = Guid(2);
    project.AddElement(arc);
}

} // namespace

TEST(GridHost, LinesArcsAndGroupingElementsSurviveTheProjectFile) {
    host::Project project;
    AddGrid(project);
    const std::string text = host::ProjectToJsonText(project);
    for (const char* word : {"\"type\": \"group\"", "\"type\": \"line\"", "\"type\": \"arc\"", "\"guidField\"", "\"link\""})
        EXPECT_NE(text.find(word), std::string::npos) << word;
    host::Project back;
    std::string error;
    ASSERT_TRUE(host::ProjectFromJsonText(text, "grid.json", back, error)) << error;
    const host::Element* axis = back.FindElement(Guid(2));
    const host::Element* tag = back.FindElement(Guid(3));
    const host::Element* line = back.FindElement(Guid(4));
    const host::Element* arc = back.FindElement(Guid(5));
    // The pointers are used below without further checks, so the test stops here if one element
    // was lost.
    ASSERT_TRUE(axis && tag && line && arc);
    EXPECT_TRUE(Same(axis->RecordCopy().group.link, Guid(1)));
    EXPECT_TRUE(Same(tag->RecordCopy().object.guidField, Guid(2)));
    // Values such as 1.5 and -2.25 are exact in binary, so they can be compared without a
    // tolerance.
    EXPECT_EQ(line->RecordCopy().line.begin[0], 1.5);
    EXPECT_EQ(line->RecordCopy().line.end[1], -2.25);
    EXPECT_TRUE(Same(line->RecordCopy().line.guidField, Guid(2)));
    EXPECT_EQ(arc->RecordCopy().arc.radius, 2);
    EXPECT_EQ(arc->RecordCopy().arc.beginAngle, -1);
    EXPECT_EQ(arc->RecordCopy().arc.ratio, 1) << "the built-in default";
    EXPECT_TRUE(Same(arc->RecordCopy().arc.guidField, Guid(2)));
    // Writing the project again must give the same text, which also covers the fields not compared
    // one by one above.
    EXPECT_EQ(host::ProjectToJsonText(back), text);
}

TEST(GridHost, TheGroupingRequestAnswersTheOutermostGroupingElement) {
    HostedAddOn addOn;
    AddGrid(addOn.Host().CurrentProject());
    struct Case {
        uint32_t element;
        // The grid has no link and answers itself; the axis answers the grid that holds it. The
        // tag object is no grouping element, though its guidField names one, and number 9 is not
        // in the project.
        uint32_t answer;   // 0: left as it was
    } cases[] = {{1, 1}, {2, 1}, {3, 0}, {9, 0}};
    for (const Case& c : cases) {
        hostkit::HostGuid element = Guid(c.element), answer{};
        // The request returns kOk even when it finds nothing, so a caller has to start with a
        // zeroed answer and look at whether it changed.
        EXPECT_EQ(HostLibraryTextsRequest(hostkit::MakeCode("GMGR"), &element, &answer), hostkit::kOk);
        EXPECT_TRUE(Same(answer, c.answer ? Guid(c.answer) : hostkit::HostGuid{})) << c.element;
    }
    // Two grouping elements holding each other: no answer, and no endless walk.
    host::Element* top = addOn.Host().CurrentProject().FindElement(Guid(1));
    ASSERT_NE(top, nullptr);
    // The axis already links to the grid, so this closes the loop 2, 1, 2 and leaves no outermost
    // element to answer.
    top->Record().group.link = Guid(2);
    hostkit::HostGuid element = Guid(2), answer{};
    EXPECT_EQ(HostLibraryTextsRequest(hostkit::MakeCode("GMGR"), &element, &answer), hostkit::kOk);
    EXPECT_TRUE(Same(answer, hostkit::HostGuid{}));
}
