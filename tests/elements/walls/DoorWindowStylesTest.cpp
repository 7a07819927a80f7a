// Door and window styles written to IFC: operation and construction enumerations, lining lengths raised to
// their least value, panel ratios clamped, RepresentationMaps left unset; read back after the checker.
#include "elements/walls/DoorWindowParams.h"

#include "binding/generated/entities/IfcDoor.h"
#include "binding/generated/entities/IfcWindow.h"
#include "export/ExportOwnerHistory.h"
#include "foundation/Guid.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/GeometryIfcSupport.h"
#include "shell/CXIfcOptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace walls;
using namespace geoifc_test;

namespace {

// Writes door and window styles into an IFC model, saves and checks the file, and compares what is
// read back with the parameters that went in. Each test fills a parameter set, passes it to
// WriteIfcStyle, and then calls WriteCheckAndReadBack, whose model handle serves the later
// queries; whatever is to be tested must therefore be written before that call. The owner history
// made during set-up is used by the doors the fixture creates.
class DoorWindowStylesTest : public ExportModelTest {
protected:
    void SetUp() override {
        // The base set-up goes first, because the owner history is created through exporter_.
        ExportModelTest::SetUp();
        exportrun::CreateOwnerHistory(*exporter_, "T", "Test");
    }
    // Makes a door with only an identity, an owner history and a placement. A new global id on
    // each call lets several doors stand in one model.
    IfcDoor_Hnd Door() {
        IfcLocalPlacement_Hnd placement =
            exporter_->CreateLocalPlacement(IfcAnyHandle(), IfcAxis2Placement(exporter_->GetWorldAxis2Placement3D()));
        return CreateIfcDoor(*factory_, IfcGloballyUniqueId(NewGlobalIdString().GetText()),
                             exporter_->GetOwnerHistory(), IfcLabel(), IfcText(), IfcLabel(), placement,
                             IfcProductRepresentation_Hnd(), IfcIdentifier(), IfcPositiveLengthMeasure(),
                             IfcPositiveLengthMeasure());
    }
    // Returns the enumeration's text, or an empty string when the attribute is unset or cannot be
    // read, so a missing value shows up as a failed comparison and not as a crash.
    static std::string EnumAttr(SdaiInstance instance, const char* name) {
        char* value = nullptr;
        std::string out;
        if (sdaiGetAttrBN(instance, name, sdaiENUMERATION, &value) && value)
            out = value;
        // The text belongs to the database library and is released here, after it has been copied
        // into out.
        if (value)
            edmiFree(value);
        return out;
    }
};

TEST_F(DoorWindowStylesTest, ADoorStyleWithItsLiningAndPanels) {
    CXDoorParameters door;
    door.operation = 0;
    door.construction = 3;
    door.parametric = 1;
    // Only flagged slots count as present. That is why the 0 in slot 0 is still written, while the
    // other slots are left out.
    door.liningSet[0] = door.liningSet[1] = 1;
    door.lining[0] = 0;      // a present depth of 0 is written as the least length
    door.lining[1] = 0.05;
    // Operation 0 and position 1, read back below as SWINGING and MIDDLE.
    CXDoorPanel panel(0, 1);
    panel.widthSet = panel.depthSet = 1;
    panel.width = 1.3;       // a ratio above 1 is written as 1
    panel.depth = 0.04;
    door.panels.Push(panel);
    ASSERT_TRUE(door.WriteIfcStyle(*exporter_, Door(), CXString("IFC2x_SnglDoorSnglSwing"), false, false));
    SdaiModel model = WriteCheckAndReadBack("door-style.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> styles = Extent(model, "IfcDoorStyle");
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(EnumAttr(styles[0], "OperationType"), "SINGLE_SWING_RIGHT");
    EXPECT_EQ(EnumAttr(styles[0], "ConstructionType"), "WOOD");
    // One set for the lining and one for the single panel.
    EXPECT_EQ(InstanceList(styles[0], "HasPropertySets").size(), 2u);
    // RepresentationMaps, an optional list of at least one map, stays unset.
    std::ifstream in(folder_ / "door-style.ifc");
    // The raw text is searched as well, since it shows an unset attribute directly as a dollar
    // sign.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t style = text.find("IFCDOORSTYLE(");
    ASSERT_NE(style, std::string::npos);
    const std::string line = text.substr(style, text.find('\n', style) - style);
    // After the name come the unset description and applicable occurrence, then the list of
    // property sets. The next check finds RepresentationMaps and Tag, both unset, between that
    // list and the operation.
    EXPECT_NE(line.find("'IFC2x_SnglDoorSnglSwing',$,$,(#"), std::string::npos) << line;
    EXPECT_NE(line.find("),$,$,.SINGLE_SWING_RIGHT."), std::string::npos) << line;
    std::vector<SdaiInstance> linings = Extent(model, "IfcDoorLiningProperties");
    ASSERT_EQ(linings.size(), 1u);
    EXPECT_DOUBLE_EQ(RealAttr(linings[0], "LiningDepth"), 1e-5);
    // Lengths are scaled by lengthFactor on the way out, so the expected value is scaled too. The
    // depth above is compared with the least length, 1e-5, as it stands.
    EXPECT_NEAR(RealAttr(linings[0], "LiningThickness"), 0.05 * CXAnyHandle::lengthFactor, 1e-9);
    std::vector<SdaiInstance> panels = Extent(model, "IfcDoorPanelProperties");
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_DOUBLE_EQ(RealAttr(panels[0], "PanelWidth"), 1.0);
    EXPECT_EQ(EnumAttr(panels[0], "PanelPosition"), "MIDDLE");
    EXPECT_EQ(EnumAttr(panels[0], "PanelOperation"), "SWINGING");
    // A single relation ties the door to its style.
    EXPECT_EQ(Extent(model, "IfcRelDefinesByType").size(), 1u);
}

TEST_F(DoorWindowStylesTest, OperationsByCodeAndOpeningSide) {
    struct Case {
        int32_t code;
        bool left;
        const char* expected;
    };
    // The opening side selects the LEFT or RIGHT form of a swinging operation; ROLLINGUP and
    // NOTDEFINED have no such form.
    const Case cases[] = {{0, true, "SINGLE_SWING_LEFT"},
                          {4, false, "DOUBLE_DOOR_SINGLE_SWING_OPPOSITE_RIGHT"},
                          {10, true, "ROLLINGUP"},
                          {12, true, "NOTDEFINED"}};
    // All four doors use the style name "D", yet four styles are expected below: styles are not
    // shared by name.
    for (const Case& c : cases) {
        CXDoorParameters door;
        door.operation = c.code;
        door.WriteIfcStyle(*exporter_, Door(), CXString("D"), c.left, false);
    }
    CXWindowParameters window;
    window.operation = 5;
    // The window handle is empty, and the style must still be written without an element to attach
    // it to.
    window.WriteIfcStyle(*exporter_, IfcWindow_Hnd(), CXString("W"), false);
    SdaiModel model = WriteCheckAndReadBack("door-operations.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> styles = Extent(model, "IfcDoorStyle");
    ASSERT_EQ(styles.size(), 4u);
    // Styles are matched to cases by position, which relies on the extent listing them in the
    // order they were written. The ASSERT on the count keeps the index within cases.
    for (size_t k = 0; k < styles.size(); ++k)
        EXPECT_EQ(EnumAttr(styles[k], "OperationType"), cases[k].expected);
    std::vector<SdaiInstance> windows = Extent(model, "IfcWindowStyle");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(EnumAttr(windows[0], "OperationType"), "TRIPLE_PANEL_BOTTOM");
}

} // namespace
