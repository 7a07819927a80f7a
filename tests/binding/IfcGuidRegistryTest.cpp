// The GlobalId registry: tables per host element type, lookups both ways, growth, the rebuild from an existing
// model and its elements, and instance user data.
#include "edm/EdmFixture.h"

#include "binding/BindingStartup.h"
#include "binding/IfcGuidRegistry.h"
#include "edm/EdmSession.h"
#include "edmkit/sdai.h"
#include "foundation/Globals.h"
#include "shell/ElemTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

GUID MakeGuid(uint32_t n) {
    GUID g{};
    g.data1 = n;
    g.data4[7] = uint8_t(n);
    return g;
}

// Host elements as the registry sees them: record 0 is the one FetchElem fills.
struct FakeElement {
    int32_t typeId;
    GUID guid;
    bool hasHeader = false;
    std::string globalId = {};
    int32_t stepNumber = 0;
    bool passes = true;
};

class FakeElements : public IfcGuidElements {
public:
    std::vector<FakeElement> records;
    std::map<int32_t, std::vector<FakeElement>> project; // by host type, index 1..n

    int32_t GetTypeId(RecordIndex record) const override { return records.at(size_t(RecordNumber(record))).typeId; }
    GUID GetGuid(RecordIndex record) const override { return records.at(size_t(RecordNumber(record))).guid; }
    bool UpdateUserDataHeader(RecordIndex record, const char* globalId, int32_t stepNumber) override {
        FakeElement& e = records.at(size_t(RecordNumber(record)));
        e.hasHeader = true;
        e.globalId = globalId;
        e.stepNumber = stepNumber;
        return true;
    }
    bool ReadUserDataHeader(RecordIndex record, char* globalId, int32_t* stepNumber) const override {
        const FakeElement& e = records.at(size_t(RecordNumber(record)));
        if (!e.hasHeader)
            return false;
        StrCopyBounded(globalId, e.globalId.c_str(), kGuidEntryTextSize);
        *stepNumber = e.stepNumber;
        return true;
    }
    int32_t GetElemCountOfType(int32_t typeId) const override {
        auto it = project.find(typeId);
        return it == project.end() ? 0 : int32_t(it->second.size());
    }
    bool ElementPassesFilter(int32_t typeId, int32_t index, int32_t filterBits) const override {
        return filterBits == kElementFilterBits && project.at(typeId).at(size_t(index - 1)).passes;
    }
    bool FetchElem(int32_t typeId, int32_t index) override {
        if (records.empty())
            records.resize(1);
        records[0] = project.at(typeId).at(size_t(index - 1));
        return true;
    }
};

class IfcGuidRegistryTest : public EdmFixture {
protected:
    void SetUp() override {
        EdmFixture::SetUp();
        record_ = DefaultRecord();
        ASSERT_TRUE(session_.OpenOrCreateDatabase(record_, kEdmSchemaFileName, kIfcSchemaName, false));
        TakeLog();
    }
    void TearDown() override {
        registry_.ClearAll();
        session_.Close();
        EdmFixture::TearDown();
    }

    // An instance of an IfcRoot entity with a GlobalId; the roots list gets it too.
    SdaiInstance Root(const char* entity, const char* globalId) {
        SdaiEntity e = EdmGetEntityDefinition(entity);
        SdaiInstance i = EdmCreateInstance(e);
        EXPECT_TRUE(EdmPutAttr(i, EdmGetAttrDefinition(e, "GlobalId"), sdaiSTRING, globalId));
        roots_.AddHandle(Handle(i));
        return i;
    }

    static IfcAnyHandle Handle(SdaiInstance i) {
        return IfcAnyHandle(new IfcAnyHandle_Imp(EdmGetInstanceType(i), i));
    }

    // A relation with one instance attribute and either a set attribute (members) or a second instance.
    SdaiInstance Relation(const char* entity, const char* global, const char* first, SdaiInstance one,
                          const char* second, std::vector<SdaiInstance> many, bool secondIsSet = true) {
        SdaiInstance r = Root(entity, global);
        SdaiEntity e = EdmGetEntityDefinition(entity);
        EXPECT_TRUE(EdmPutAttrWord(r, EdmGetAttrDefinition(e, first), sdaiINSTANCE, int32_t(one)));
        if (secondIsSet) {
            SdaiAggr aggregate = EdmCreateAggr(r, EdmGetAttrDefinition(e, second));
            for (SdaiInstance m : many)
                EXPECT_TRUE(EdmAddInstance(aggregate, m));
        } else {
            EXPECT_TRUE(EdmPutAttrWord(r, EdmGetAttrDefinition(e, second), sdaiINSTANCE, int32_t(many.at(0))));
        }
        return r;
    }

    EdmParameters record_{};
    EdmSession session_;
    IfcGuidRegistry registry_;
    IfcRootList roots_{true};
};

TEST_F(IfcGuidRegistryTest, FindsInstancesByGuidAndGuidsByInstancePerType) {
    SdaiInstance wall = Root("IFCWALL", "0WallGlobalId000000001");
    SdaiInstance slab = Root("IFCSLAB", "0SlabGlobalId000000001");
    GUID shared = MakeGuid(7);
    registry_.AddToTable(shared, 8, Handle(slab));
    registry_.AddToTable(shared, 1, Handle(wall));
    registry_.AddToTable(MakeGuid(9), 60, Handle(wall)); // no table: nothing happens

    // The lower type id wins across tables; per type each finds its own.
    EXPECT_EQ(registry_.FindRoot(shared).GetInstanceId(), wall);
    EXPECT_EQ(registry_.FindRootInTable(8, shared).GetInstanceId(), slab);
    EXPECT_EQ(registry_.FindRootInTable(60, shared).GetInstanceId(), 0u);
    EXPECT_FALSE(registry_.FindRoot(MakeGuid(9)).IsValid());
    EXPECT_EQ(registry_.FindObject(1, shared).GetInstanceId(), wall);

    const IfcGuidEntry& entry = registry_.GetTable(1)->GetEntry(0);
    EXPECT_STREQ(entry.globalId, "0WallGlobalId000000001");
    EXPECT_EQ(entry.stepNumber, int32_t(wall));
    int32_t type = -1;
    GUID found{};
    ASSERT_TRUE(registry_.FindGuid(Handle(slab), type, found));
    EXPECT_EQ(type, 8);
    EXPECT_EQ(std::memcmp(&found, &shared, sizeof(GUID)), 0);
    EXPECT_EQ(registry_.GetTable(8)->FindByGlobalId("0SlabGlobalId000000001").GetInstanceId(), slab);

    registry_.ClearAll();
    EXPECT_FALSE(registry_.FindRoot(shared).IsValid());
    EXPECT_EQ(registry_.GetTable(1)->GetCapacity(), 0);
}

// Entries come in blocks made as the table fills; the indexes grow under them. Across block ends and index
// growth every GUID and GlobalId still finds its first entry, a GUID or GlobalId given again keeps the first,
// texts equal in their first 22 characters count as one, and a cleared table holds nothing and fills again.
TEST_F(IfcGuidRegistryTest, EntriesGrowInBlocksAndTheFirstOfEachKeyIsFound) {
    constexpr uint32_t kCount = 3 * kGuidEntryBlock + 7;
    std::vector<SdaiInstance> beams;
    for (uint32_t i = 0; i < kCount; ++i) {
        char globalId[32];
        std::snprintf(globalId, sizeof globalId, "1Beam%017u", i);
        beams.push_back(Root("IFCBEAM", globalId));
    }
    SdaiInstance wall = Root("IFCWALL", "0WallGlobalId000000001");
    SdaiInstance twin = Root("IFCSLAB", "0WallGlobalId000000001 beyond the compared part");
    auto same = [](const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; };
    IfcGuidTable& table = *registry_.GetTable(1);
    EXPECT_EQ(table.GetHeldBytes(), 0u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        table.Add(MakeGuid(100000), IfcAnyHandle()); // no instance, an empty GlobalId
        for (uint32_t i = 0; i < kCount; ++i)
            table.Add(MakeGuid(i + 1), Handle(beams[i]));
        EXPECT_EQ(table.GetCapacity(), 4 * kGuidEntryBlock);
        table.Add(MakeGuid(kGuidEntryBlock), Handle(wall));    // a GUID given again: the first entry stays
        table.Add(MakeGuid(200000), Handle(beams[5]));         // a GlobalId given again: the first stays
        table.Add(MakeGuid(200001), Handle(wall));
        table.Add(MakeGuid(200002), Handle(twin));             // the wall's GlobalId in its first 22
        table.Add(MakeGuid(200003), IfcAnyHandle());
        ASSERT_EQ(table.GetCount(), int32_t(kCount) + 6);
        EXPECT_EQ(table.GetEntry(kGuidEntryBlock).instanceId, int32_t(beams[kGuidEntryBlock - 1]));
        EXPECT_EQ(table.GetEntry(kGuidEntryBlock).stepNumber, int32_t(beams[kGuidEntryBlock - 1]));
        EXPECT_STREQ(table.GetEntry(kGuidEntryBlock).globalId, "1Beam00000000000000511");

        bool allFound = true;
        for (uint32_t i = 0; i < kCount; ++i) {
            GUID guid{};
            allFound = allFound && table.FindByGuid(MakeGuid(i + 1)).GetInstanceId() == beams[i] &&
                       table.FindGuidOfHandle(Handle(beams[i]), guid) && same(guid, MakeGuid(i + 1));
        }
        EXPECT_TRUE(allFound);
        EXPECT_EQ(table.FindByGuid(MakeGuid(kGuidEntryBlock)).GetInstanceId(), beams[kGuidEntryBlock - 1]);
        EXPECT_EQ(table.FindByGuid(MakeGuid(200000)).GetInstanceId(), beams[5]);
        EXPECT_EQ(table.FindByGuid(MakeGuid(200001)).GetInstanceId(), wall);
        EXPECT_FALSE(table.FindByGuid(MakeGuid(100000)).IsValid());
        EXPECT_FALSE(table.FindByGuid(MakeGuid(300000)).IsValid());

        GUID guid{};
        ASSERT_TRUE(table.FindGuidOfHandle(Handle(beams[5]), guid));
        EXPECT_TRUE(same(guid, MakeGuid(6)));
        ASSERT_TRUE(table.FindGuidOfHandle(Handle(twin), guid)); // the wall's first entry
        EXPECT_TRUE(same(guid, MakeGuid(kGuidEntryBlock)));
        // The entries without instance share the empty GlobalId: the first of them answers for it.
        ASSERT_TRUE(table.FindGuidOfHandle(IfcAnyHandle(), guid));
        EXPECT_TRUE(same(guid, MakeGuid(100000)));
        EXPECT_EQ(table.FindByGlobalId("0WallGlobalId000000001").GetInstanceId(), wall);

        // Held: the blocks and two indexes of four bytes a slot, at least one in four slots free.
        EXPECT_LE(table.GetHeldBytes(), size_t(table.GetCapacity()) * sizeof(IfcGuidEntry) + 2 * 8 * 4 * kCount);
        table.Clear();
        EXPECT_EQ(table.GetCount(), 0);
        EXPECT_EQ(table.GetHeldBytes(), 0u);
        EXPECT_FALSE(table.FindByGuid(MakeGuid(1)).IsValid());
        EXPECT_FALSE(table.FindGuidOfHandle(Handle(wall), guid));
    }
    // One entry takes one block, not room for thousands.
    table.Add(MakeGuid(1), Handle(wall));
    EXPECT_LE(table.GetHeldBytes(), kGuidEntryBlock * sizeof(IfcGuidEntry) + 256);
}

TEST_F(IfcGuidRegistryTest, StoredGlobalIdsAreFoundInTheRootList) {
    SdaiInstance wall = Root("IFCWALL", "0WallGlobalId000000001");
    IfcGuidTable& table = *registry_.GetTable(1);
    table.AddFromModel(roots_, MakeGuid(1), 42, "0WallGlobalId000000001 and more text beyond 27");
    table.AddFromModel(roots_, MakeGuid(2), 43, "0NoSuchGlobalId0000000");
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetEntry(0).instanceId, int32_t(wall));
    EXPECT_EQ(std::strlen(table.GetEntry(0).globalId), 27u);
    EXPECT_EQ(table.GetEntry(1).instanceId, 0);
    EXPECT_EQ(table.FindByGlobalId("0WallGlobalId000000001").GetInstanceId(), wall);
    EXPECT_FALSE(table.FindByGlobalId("0NoSuchGlobalId0000000").IsValid());
}

TEST_F(IfcGuidRegistryTest, ElementRegistrationWritesTheElementsHeader) {
    SdaiInstance wall = Root("IFCWALL", "0WallGlobalId000000001");
    FakeElements elements;
    elements.records = {{1, MakeGuid(5)}, {60, MakeGuid(6)}};
    IfcGuidRegistry& registry = TheGuidRegistry();
    EXPECT_EQ(gGuidRegistry.Get(), &registry);
    RegisterElementHandle(elements, kFirstRecord, Handle(wall));
    RegisterElementHandle(elements, RecordAt(1), Handle(wall));
    EXPECT_TRUE(elements.records[0].hasHeader);
    EXPECT_EQ(elements.records[0].globalId, "0WallGlobalId000000001");
    EXPECT_EQ(elements.records[0].stepNumber, int32_t(wall));
    EXPECT_FALSE(elements.records[1].hasHeader);
    EXPECT_EQ(registry.FindRoot(MakeGuid(5)).GetInstanceId(), wall);

    IfcGuidRegistry rebuilt;
    EXPECT_TRUE(rebuilt.AddElementFromModel(roots_, elements, kFirstRecord));
    EXPECT_FALSE(rebuilt.AddElementFromModel(roots_, elements, RecordAt(1)));
    EXPECT_EQ(rebuilt.FindRootInTable(1, MakeGuid(5)).GetInstanceId(), wall);
    registry.ClearAll();
}

TEST_F(IfcGuidRegistryTest, RebuildRegistersElementsThenUnclaimedBuildingContents) {
    SdaiInstance building = Root("IFCBUILDING", "0Building0000000000001");
    SdaiInstance storey = Root("IFCBUILDINGSTOREY", "0Storey000000000000001");
    SdaiInstance wall = Root("IFCWALLSTANDARDCASE", "0Wall00000000000000001");
    SdaiInstance other = Root("IFCWALL", "0Wall00000000000000002");
    SdaiInstance beam = Root("IFCBEAM", "0Beam00000000000000001");
    SdaiInstance proxy = Root("IFCFURNISHINGELEMENT", "0Furniture000000000001");
    SdaiInstance opening = Root("IFCOPENINGELEMENT", "0Opening00000000000001");
    SdaiInstance door = Root("IFCDOOR", "0Door00000000000000001");
    Relation("IFCRELAGGREGATES", "0Rel000000000000000001", "RelatingObject", building, "RelatedObjects",
             {storey});
    Relation("IFCRELCONTAINEDINSPATIALSTRUCTURE", "0Rel000000000000000002", "RelatingStructure", storey,
             "RelatedElements", {wall, other, beam, proxy});
    Relation("IFCRELVOIDSELEMENT", "0Rel000000000000000003", "RelatingBuildingElement", wall,
             "RelatedOpeningElement", {opening}, false);
    Relation("IFCRELFILLSELEMENT", "0Rel000000000000000004", "RelatingOpeningElement", opening,
             "RelatedBuildingElement", {door}, false);
    EXPECT_EQ(TakeLog(), "");

    // The second wall was exported for a host element before: its stored GlobalId claims it.
    FakeElements elements;
    FakeElement stored{1, MakeGuid(77), true, "0Wall00000000000000002", 123};
    FakeElement filtered{1, MakeGuid(78), true, "0Wall00000000000000001", 124, false};
    elements.project[1] = {stored, filtered};
    ASSERT_TRUE(registry_.Build(roots_, Handle(building), elements));

    EXPECT_EQ(registry_.FindRootInTable(1, MakeGuid(77)).GetInstanceId(), other);
    EXPECT_FALSE(registry_.FindRoot(MakeGuid(78)).IsValid()); // filtered out
    const IfcGuidTable& objects = *registry_.GetTable(kObjectTypeTable);
    std::vector<std::string> registered;
    for (int32_t i = 0; i < objects.GetCount(); ++i)
        registered.push_back(objects.GetEntry(i).globalId);
    std::sort(registered.begin(), registered.end());
    // The wall (a subtype) and its door; not the opening with a filling, not the claimed wall, not furniture.
    EXPECT_EQ(registered, (std::vector<std::string>{"0Beam00000000000000001", "0Door00000000000000001",
                                                    "0Wall00000000000000001"}));
    int32_t type = -1;
    GUID guid = MakeGuid(1);
    ASSERT_TRUE(registry_.FindGuid(Handle(door), type, guid));
    EXPECT_EQ(type, kObjectTypeTable);
    const GUID null{};
    EXPECT_EQ(std::memcmp(&guid, &null, sizeof(GUID)), 0);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(IfcGuidRegistryTest, UserDataWarnsOnceForAHandleWithoutInstance) {
    IfcAnyHandle empty;
    EXPECT_EQ(UserData::Attach(&empty, 3, nullptr), 0);
    EXPECT_EQ(TakeLog(), "Warning: Try to add UserData to an undefined IFC Handle!\n");
    EXPECT_EQ(UserData::Attach(nullptr, 3, nullptr), 0);
    SdaiInstance wall = Root("IFCWALL", "0WallGlobalId000000001");
    IfcAnyHandle valid = Handle(wall);
    EXPECT_EQ(UserData::Attach(&valid, 3, &wall), 0);
    EXPECT_EQ(TakeLog(), "");
}

// The registry exists from load on, so the first export finds its tables empty rather than absent.
TEST(IfcBindingStartup, BuildsTheGuidRegistryAtLoad) {
    gGuidRegistry.Release();
    InstallBindingServices();
    ASSERT_NE(gGuidRegistry.Get(), nullptr);
    EXPECT_EQ(&TheGuidRegistry(), gGuidRegistry.Get());
}

} // namespace
