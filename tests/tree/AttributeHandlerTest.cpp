// The attribute handler against instances of a fresh data-manager model: layers, enumerations, measures with
// the length factor, GlobalIds kept or renewed, and the writable rule.
#include "TreeFixture.h"

#include "binding/IfcAnyHandle.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcBuildingStorey.h"
#include "binding/generated/entities/IfcCovering.h"
#include "binding/generated/entities/IfcFooting.h"
#include "binding/generated/entities/IfcGroup.h"
#include "binding/generated/entities/IfcPile.h"
#include "binding/generated/entities/IfcRailing.h"
#include "binding/generated/entities/IfcSlab.h"
#include "binding/generated/entities/IfcSpace.h"
#include "binding/generated/entities/IfcStairFlight.h"
#include "binding/generated/entities/IfcTransportElement.h"
#include "binding/generated/entities/IfcWall.h"
#include "binding/generated/entities/IfcWindow.h"
#include "edm/EdmState.h"
#include "edm/EdmWrappers.h"
#include "shell/CXIfcOptions.h"
#include "tree/CXAttributeHandler.h"
#include "tree/IFCTreeNodeFactory.h"
#include "tree/IFCTreeNodes.h"
#include "tree/TreeConstants.h"

#include <unistd.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>

namespace {

// Checks how tree node attributes travel to and from instances in a real data-manager model. The
// fixture builds a new database for each test, compiles the schema into it and opens a model,
// which must happen in that order before an instance can be made. A test then builds a node, makes
// an instance by entity name and passes both to Write (node to instance) or Read (instance to
// node), sharing one handler. Results are checked on the opposite side, often through a second
// node or instance so that a value left over from the first cannot pass. The password must be the
// same for create, open and close.
constexpr const char* kPassword = "pw";

class AttributeHandlerTest : public TreeFixture {
protected:
    // The ASSERT macros leave SetUp at the first failure, and GoogleTest then skips the test body
    // but still runs TearDown, so TearDown has to cope with a database that is only partly set up.
    void SetUp() override {
        EdmInstallErrorHandler();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep test processes that run at the same time out of each
        // other's database. The folder is also cleared first, since an aborted run may have left
        // one whose process id is now in use again.
        folder_ = std::filesystem::temp_directory_path() /
                  ("ifc_tree_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        const std::string path = (folder_ / "db").string();
        ASSERT_EQ(EdmCreateDatabase(path.c_str(), "db", kPassword), 0);
        ASSERT_EQ(EdmOpenDatabase(path.c_str(), "db", kPassword), 0);
        SdaiInteger errors = 0, warnings = 0;
        // Instance() looks entities up by name, so the schema has to be compiled before the model
        // that names it is created.
        ASSERT_EQ(EdmCompileFile(IFC2X2_SCHEMA_EXP, 0, &errors, &warnings), 0);
        ASSERT_EQ(errors, 0);
        SdaiRepository repository = 0;
        ASSERT_EQ(EdmCreateRepository("Rep", &repository), 0);
        SdaiModel model = EdmCreateModel(repository, "M", "IFC2X2_FINAL");
        ASSERT_NE(model, 0u);
        ASSERT_EQ(EdmOpenModel(model, true), model);
        // Instance() passes no model when it creates an instance, so this global has to point at
        // the open model before a test body starts.
        EdmCurrentModel = model;
        // With 1000 a scaled length differs clearly from an unscaled one: 0.9 in the tree is 900
        // in the model.
        GetUnitFactors().length = 1000.0;
    }
    // The global is cleared before its database closes, so that it does not keep naming a closed
    // model, and the files are deleted only once the database has let go of them.
    void TearDown() override {
        EdmCurrentModel = 0;
        EdmCloseDatabase(kPassword);
        std::filesystem::remove_all(folder_);
    }

    // Gives the caller ownership of a new node. The result is null when the factory returns
    // nothing or a node that is not an IFCRealObjectNode, because the cast then fails.
    std::unique_ptr<IFCRealObjectNode> Node(int32_t code) {
        return std::unique_ptr<IFCRealObjectNode>(
            dynamic_cast<IFCRealObjectNode*>(IFCTreeNodeFactory::Instance().Create(code, tree::kNamingNone, true, nullptr)));
    }
    IfcAnyHandle Instance(const char* entity) {
        return IfcAnyHandle(EdmCreateInstance(EdmGetEntityDefinition(entity)));
    }
    // Sends the node's attributes to the instance. The handler keeps only a pointer to the
    // caller's handle, so it is set just for this call and reset afterwards; otherwise it would
    // dangle once a temporary handle is gone.
    void Write(IFCRealObjectNode& node, const IfcAnyHandle& handle) {
        handler.current = &handle;
        node.AcceptAttributeWriter(handler);
        handler.current = nullptr;
    }
    // The opposite direction of Write, with the same short-lived pointer: the node takes its
    // values from the instance.
    void Read(IFCRealObjectNode& node, const IfcAnyHandle& handle) {
        handler.current = &handle;
        node.AcceptAttributeReader(handler);
        handler.current = nullptr;
    }
    // A null text becomes an empty string, so this cannot tell an unset attribute from one set to
    // "". Tests that care look at isSet as well.
    static std::string Text(const IFCRealObjectNode& node, int32_t key) {
        CXString text;
        node.GetAttributeText(key, &text);
        return text.GetText() ? text.GetText() : "";
    }

    // GoogleTest builds a new fixture object for each test, so a changed setting such as
    // keepGlobalIds does not reach the next test.
    CXAttributeHandler_Brisel handler;
    std::filesystem::path folder_;
};

TEST_F(AttributeHandlerTest, StoreyAndSpaceEnumerations) {
    auto storey = Node(tree::kNodeStorey);
    // An enumeration attribute holds a position in its list as text, not the IFC name: "7" is
    // written as ELEMENT, and PARTIAL is read back as "3".
    storey->SetAttributeText(tree::kKeyCompositionType, "7");
    IfcAnyHandle storeyInstance = Instance("IfcBuildingStorey");
    Write(*storey, storeyInstance);
    EXPECT_STREQ(AsIfcBuildingStorey(storeyInstance).GetCompositionType().ToText(), "ELEMENT");
    // Changing the instance directly means the following Read has to replace the "7" still held by
    // the node.
    AsIfcBuildingStorey(storeyInstance).SetCompositionType(IfcElementCompositionEnum(IfcElementCompositionEnum::PARTIAL));
    Read(*storey, storeyInstance);
    EXPECT_EQ(Text(*storey, tree::kKeyCompositionType), "3");

    auto space = Node(tree::kNodeSpace);
    IfcAnyHandle spaceInstance = Instance("IfcSpace");
    AsIfcSpace(spaceInstance).SetInteriorOrExteriorSpace(IfcInternalOrExternalEnum(IfcInternalOrExternalEnum::EXTERNAL));
    // Unlike the window sizes below, this elevation is not divided by the length factor: 0.25 is
    // read as 0.25 although the factor is 1000.
    AsIfcSpace(spaceInstance).SetElevationWithFlooring(IfcLengthMeasure(0.25));
    Read(*space, spaceInstance);
    EXPECT_EQ(Text(*space, tree::kKeyInteriorExterior), "2");
    EXPECT_EQ(Text(*space, tree::kKeyElevationWithFlooring), "0.250000000000000");
    IfcAnyHandle again = Instance("IfcSpace");
    Write(*space, again);
    EXPECT_STREQ(AsIfcSpace(again).GetInteriorOrExteriorSpace().ToText(), "EXTERNAL");
}

TEST_F(AttributeHandlerTest, WindowSizesUseTheLengthFactor) {
    auto window = Node(tree::kNodeWindow);
    window->SetAttributeText(tree::kKeyOverallHeight, "0.9");
    IfcAnyHandle instance = Instance("IfcWindow");
    Write(*window, instance);
    // 0.9 times the length factor of 1000 gives 900.
    EXPECT_DOUBLE_EQ(AsIfcWindow(instance).GetOverallHeight().GetReal(), 900.0);
    EXPECT_FALSE(AsIfcWindow(instance).GetOverallWidth().IsSet()); // optional and unset
    // A fresh node has no 0.9 of its own, so the text can only come from the instance: 900 / 1000,
    // shown with fifteen decimals.
    auto back = Node(tree::kNodeWindow);
    Read(*back, instance);
    EXPECT_EQ(Text(*back, tree::kKeyOverallHeight), "0.900000000000000");
}

TEST_F(AttributeHandlerTest, GlobalIdsAreKeptOrRenewed) {
    auto wall = Node(tree::kNodeWall);
    IfcObjectRef reference;
    reference.globalId = "2O2Fr$t4X7Zf8NOew3FLOH";
    wall->SetIfcReference(reference);
    IfcAnyHandle a = Instance("IfcWall"), b = Instance("IfcWall");
    Write(*wall, a);
    Write(*wall, b);
    EXPECT_STREQ(AsIfcWall(a).GetGlobalId().GetText(), "2O2Fr$t4X7Zf8NOew3FLOH");
    EXPECT_STREQ(AsIfcWall(b).GetGlobalId().GetText(), "2O2Fr$t4X7Zf8NOew3FLOH");
    // With 0 the id in the node's reference is no longer used, and a new one is made for each
    // write rather than once per node, so two writes of the same wall differ.
    handler.keepGlobalIds = 0;
    Write(*wall, a);
    Write(*wall, b);
    EXPECT_STRNE(AsIfcWall(a).GetGlobalId().GetText(), AsIfcWall(b).GetGlobalId().GetText());
    EXPECT_STRNE(AsIfcWall(a).GetGlobalId().GetText(), "2O2Fr$t4X7Zf8NOew3FLOH");
}

TEST_F(AttributeHandlerTest, NamesAreWrittenOnlyWhenWritable) {
    auto wall = Node(tree::kNodeWall);
    IfcAnyHandle unset = Instance("IfcWall");
    Write(*wall, unset);
    EXPECT_FALSE(AsIfcWall(unset).GetName().IsSet());
    // Setting an empty text still marks the attribute as set, so the instance gets an empty name
    // instead of none.
    wall->SetAttributeText(tree::kKeyName, "");
    IfcAnyHandle empty = Instance("IfcWall");
    Write(*wall, empty);
    EXPECT_TRUE(AsIfcWall(empty).GetName().IsSet());
    EXPECT_STREQ(AsIfcWall(empty).GetName().GetText(), "");

    auto psetNode = Node(tree::kNodeGroup);
    psetNode->SetAttributeText(tree::kKeyName, "group");
    // The name is set, yet the read-only flag alone is enough to keep it out of the instance.
    psetNode->Attributes().FindByKey(tree::kKeyName)->isReadOnly = 1;
    IfcAnyHandle group = Instance("IfcGroup");
    Write(*psetNode, group);
    EXPECT_FALSE(AsIfcGroup(group).GetName().IsSet());

    // Reading takes the set state: an unset name empties the attribute.
    auto back = Node(tree::kNodeWall);
    back->SetAttributeText(tree::kKeyName, "old");
    Read(*back, unset);
    EXPECT_EQ(back->Attributes().FindByKey(tree::kKeyName)->isSet, 0);
    EXPECT_EQ(Text(*back, tree::kKeyName), "");
}

TEST_F(AttributeHandlerTest, TransportCapacitiesAndCoveringTypes) {
    auto transport = Node(tree::kNodeTransportElement);
    IfcAnyHandle none = Instance("IfcTransportElement");
    Write(*transport, none);
    EXPECT_FALSE(AsIfcTransportElement(none).GetCapacityByNumber().IsSet());
    transport->SetAttributeText(tree::kKeyCapacityByNumber, "12");
    IfcAnyHandle twelve = Instance("IfcTransportElement");
    Write(*transport, twelve);
    EXPECT_DOUBLE_EQ(AsIfcTransportElement(twelve).GetCapacityByNumber().GetReal(), 12.0);

    // Each row pairs an enumeration value with its list position as text. Both directions are
    // checked: CEILING is read as "1", and writing "1" to a second covering must give CEILING
    // again.
    struct Case {
        int32_t ifcValue;
        const char* position;
    } cases[] = {{IfcCoveringTypeEnum::CEILING, "1"}, {IfcCoveringTypeEnum::ROOFING, "4"},
                 {IfcCoveringTypeEnum::USERDEFINED, "5"}, {IfcCoveringTypeEnum::NOTDEFINED, "6"}};
    for (const Case& c : cases) {
        IfcAnyHandle covering = Instance("IfcCovering");
        AsIfcCovering(covering).SetPredefinedType(IfcCoveringTypeEnum(c.ifcValue));
        auto node = Node(tree::kNodeCovering);
        Read(*node, covering);
        EXPECT_EQ(Text(*node, tree::kKeyCoveringType), c.position);
        IfcAnyHandle written = Instance("IfcCovering");
        Write(*node, written);
        EXPECT_EQ(AsIfcCovering(written).GetPredefinedType().GetValue(), c.ifcValue);
    }
}

// An enumeration the file leaves unset is read as not defined and goes out so again: the attribute's own
// start value is the list's first entry (HANDRAIL, FLOOR, ...), which the element never had.
TEST_F(AttributeHandlerTest, AnUnsetTypeGoesOutAsNotDefined) {
    // Each entity has its own getter and enumeration type, so a row carries a captureless lambda
    // that reduces the result to text. IfcPile has two rows because it holds two enumerations.
    struct Case {
        int32_t node;
        const char* entity;
        int32_t key;
        const char* (*written)(const IfcAnyHandle&);
    } cases[] = {
        {tree::kNodeRailing, "IfcRailing", tree::kKeyRailingType,
         [](const IfcAnyHandle& h) { return AsIfcRailing(h).GetPredefinedType().ToText(); }},
        {tree::kNodeSlab, "IfcSlab", tree::kKeySlabType,
         [](const IfcAnyHandle& h) { return AsIfcSlab(h).GetPredefinedType().ToText(); }},
        {tree::kNodePile, "IfcPile", tree::kKeyPileConstruction,
         [](const IfcAnyHandle& h) { return AsIfcPile(h).GetConstructionType().ToText(); }},
        {tree::kNodePile, "IfcPile", tree::kKeyPileType,
         [](const IfcAnyHandle& h) { return AsIfcPile(h).GetPredefinedType().ToText(); }},
        {tree::kNodeFooting, "IfcFooting", tree::kKeyFootingType,
         [](const IfcAnyHandle& h) { return AsIfcFooting(h).GetPredefinedType().ToText(); }},
        {tree::kNodeTransportElement, "IfcTransportElement", tree::kKeyTransportType,
         [](const IfcAnyHandle& h) { return AsIfcTransportElement(h).GetOperationType().ToText(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entity);
        auto node = Node(c.node);
        ASSERT_NE(node, nullptr);
        // This Read from an untouched instance is what puts "not defined" into the node; without
        // it the write below would send the attribute's start value.
        Read(*node, Instance(c.entity));
        IfcAnyHandle written = Instance(c.entity);
        Write(*node, written);
        const char* text = c.written(written);
        // The text may be null when nothing was written; the substitute makes such a failure
        // readable.
        EXPECT_STREQ(text ? text : "(unset)", "NOTDEFINED");
    }
}

// A count whose text holds a number beyond 32 bits is written as the nearest end of the range, not wrapped.
TEST_F(AttributeHandlerTest, ACountBeyondThirtyTwoBitsIsWrittenAsTheNearestEnd) {
    auto flight = Node(tree::kNodeStairFlight);
    // The node accepts the oversized text, so the limiting happens on writing: 99999999999 becomes
    // 2147483647, while the 12 beside it passes unchanged.
    ASSERT_TRUE(flight->SetAttributeText(tree::kKeyNumberOfRiser, "99999999999"));
    ASSERT_TRUE(flight->SetAttributeText(tree::kKeyNumberOfTreads, "12"));
    IfcAnyHandle written = Instance("IfcStairFlight");
    Write(*flight, written);
    EXPECT_EQ(AsIfcStairFlight(written).GetNumberOfRiser().GetInt(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(AsIfcStairFlight(written).GetNumberOfTreads().GetInt(), 12);
}

// A file's CapacityByNumber is a NUMBER of any size: read into the tree it ends at the 32-bit range, as the
// writer treats such a text, and one that is not finite leaves the attribute unset.
TEST_F(AttributeHandlerTest, ACountBeyondThirtyTwoBitsIsReadAsTheNearestEnd) {
    // The finite values beyond the range end at its upper or lower limit, but infinity has no
    // nearest count and is treated as no value.
    struct Case {
        double capacity;
        const char* text;
        bool set;
    } cases[] = {
        {12.0, "12", true},
        {1e12, "2147483647", true},
        {-1e12, "-2147483648", true},
        {std::numeric_limits<double>::infinity(), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        IfcAnyHandle transport = Instance("IfcTransportElement");
        AsIfcTransportElement(transport).SetCapacityByNumber(IfcCountMeasure(c.capacity));
        auto node = Node(tree::kNodeTransportElement);
        Read(*node, transport);
        EXPECT_EQ(Text(*node, tree::kKeyCapacityByNumber), c.text);
        CXAttribute* count = node->Attributes().FindByKey(tree::kKeyCapacityByNumber);
        ASSERT_NE(count, nullptr);
        // The text alone does not prove the infinity case, since an attribute set to "" would look
        // the same; the flag has to be 0 as well.
        EXPECT_EQ(count->isSet != 0, c.set);
    }
}

// Pairs a node with an instance of an unrelated entity: both directions must run through without
// failing, and the stair type ends at its "not defined" position.
TEST_F(AttributeHandlerTest, AnInstanceOfAnotherTypeChangesNothing) {
    auto stair = Node(tree::kNodeStair);
    IfcAnyHandle wall = Instance("IfcWall");
    Write(*stair, wall); // the stair view of a wall is empty; the layers still reach the wall's root
    Read(*stair, wall);
    EXPECT_EQ(Text(*stair, tree::kKeyStairType), "16"); // an empty view reads NOTDEFINED
}

} // namespace
