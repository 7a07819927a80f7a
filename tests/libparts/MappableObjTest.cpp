// Shareable geometry: the description of an element's geometry read from the element, and which descriptions
// name the same geometry (same part, flags and parameter values).
#include "geometry/CXMappableObj.h"
#include "geometry/ifc/MappableObjList.h"

#include "hostkit/Elements.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace hostkit;

namespace {

class MappableObjTest : public RecordsTest {
protected:
    struct ObjectSpec {
        int32_t libIndex = 0;
        double a = 1, b = 2;
        bool mirror = false;
        const char16_t* label = u"oak";
        double depth = 0.5;
    };

    // An object of a library part with a text and a length parameter; answers its GUID.
    HostGuid AddObject(const ObjectSpec& spec) {
        const host::Element& e = AddElement(kElemObject, [&](host::Element& el) {
            el.Record().header.hasMemo = 1;
            el.Record().object.libIndex = spec.libIndex;
            el.Record().object.a = spec.a;
            el.Record().object.b = spec.b;
            el.Record().object.mirror = spec.mirror ? 1 : 0;
            el.memo.params.push_back(Param("Finish", 12, 0, spec.label));
            el.memo.params.push_back(Param("Depth", 2, spec.depth));
        });
        return e.RecordCopy().header.guid;
    }

    // A wall with one parameter (walls have no library-part sizes).
    HostGuid AddWall() {
        return AddElement(kElemWall, [](host::Element& el) {
                   el.Record().header.hasMemo = 1;
                   el.memo.params.push_back(Param("Skin", 2, 0.2));
               }).Record().header.guid;
    }

    // An object part of the host's library: answers its index.
    int32_t AddPart(const std::string& name) {
        host::LibPart part;
        part.kind = 4;
        part.name = name;
        const std::string main = host::GuidText(host::NewGuidValue()), revision = host::GuidText(host::NewGuidValue());
        part.unId.append(1, '{').append(main).append("}-{").append(revision).append(1, '}');
        return host().Library().Add(part);
    }

    CXMappableObj Describe(int32_t type, const HostGuid& guid) {
        ElemTable table(1);
        table.SetTypeId(kFirstRecord, type);
        table.SetGuid(kFirstRecord, guid);
        CXMappableObj obj;
        EXPECT_TRUE(table.FetchElem(kFirstRecord));
        obj.FromElement(table, kFirstRecord);
        table.ReleaseRecord(kFirstRecord);
        return obj;
    }
};

TEST_F(MappableObjTest, ObjectsOfOnePartAreTheSameOnlyWithEqualParametersAndMirroring) {
    int32_t chair = AddPart("Chair");
    CXMappableObj first = Describe(kElemObject, AddObject({chair}));
    ASSERT_TRUE(first.sizeValid);
    EXPECT_STREQ(first.libPartName.GetText(), "Chair");
    Vec3 size;
    ASSERT_TRUE(first.GetSize(&size));
    EXPECT_EQ(size.x, 1);
    EXPECT_EQ(size.y, 2);

    struct Case {
        const char* what;
        ObjectSpec spec;
        bool same;
    } cases[] = {
        {"same part and parameters", {chair}, true},
        {"another A (sizes are the list's to compare)", {chair, 1.5}, true},
        {"mirrored", {chair, 1, 2, true}, false},
        {"text differing in letter case", {chair, 1, 2, false, u"Oak"}, false},
        {"another length", {chair, 1, 2, false, u"oak", 0.75}, false},
        {"another part", {AddPart("Chair 2")}, false},
    };
    for (const Case& c : cases) {
        CXMappableObj other = Describe(kElemObject, AddObject(c.spec));
        EXPECT_EQ(other.IsSameObject(first), c.same) << c.what;
    }
    CXMappableObj negative = Describe(kElemObject, AddObject({chair, -1, 2}));
    ASSERT_TRUE(negative.GetSize(&size));
    EXPECT_EQ(size.x, 0); // negative sizes count as zero
}

TEST_F(MappableObjTest, ParametersAreComparedByValueText) {
    HostGuid one = AddWall(), two = AddWall();
    CXMappableObj a, b;
    a.typeId = b.typeId = kElemWall;
    a.guid = one;
    b.guid = two;
    EXPECT_TRUE(CXMappableObj::SameParameters(a, b));
    EXPECT_TRUE(a.IsSameObject(b));
    b.typeId = kElemSlab;
    EXPECT_FALSE(CXMappableObj::SameParameters(a, b));
    // Reals are compared as "%f" texts: a difference below the sixth decimal does not count.
    int32_t chair = AddPart("Stool");
    HostGuid p = AddObject({chair, 1, 2, false, u"oak", 0.5}), q = AddObject({chair, 1, 2, false, u"oak", 0.5000001});
    EXPECT_TRUE(SameLibPartParameters(kElemObject, p, q));
}

TEST_F(MappableObjTest, ElementsThatCannotBeLoadedNeverShare) {
    CXMappableObj imported, again;
    imported.typeId = again.typeId = kElemObject;
    imported.elemIndex = again.elemIndex = 12;
    EXPECT_FALSE(imported.IsSameObject(again)); // null GUIDs: nothing to compare

    ElemTable table(1);
    table.SetTypeId(kFirstRecord, kElemWall);
    table.SetGuid(kFirstRecord, AddWall());
    ASSERT_TRUE(table.FetchElem(kFirstRecord));
    CXMappableObj wall;
    EXPECT_FALSE(wall.FromElement(table, kFirstRecord)); // walls have no library part
    EXPECT_FALSE(wall.sizeValid);
    Vec3 size;
    EXPECT_FALSE(wall.GetSize(&size));
    table.ReleaseRecord(kFirstRecord);
}


// A parameter of the table below: a value, a title (no value) or a row of reals.
struct ParamSpec {
    const char* name;
    int32_t type; // 2 length, 12 text, 20 a title
    double number = 0;
    const char16_t* text = nullptr;
    std::vector<double> row = {};
};

TEST_F(MappableObjTest, FiledEntriesMatchAsComparingWithEveryEntryDoes) {
    const int32_t chair = AddPart("Chair"), stool = AddPart("Stool");
    struct Spec {
        int32_t part;
        std::vector<ParamSpec> params;
        double a = 1;
        bool mirror = false;
        bool memo = true;
    };
    const std::vector<ParamSpec> oak = {{"Finish", 12, 0, u"oak"}, {"Depth", 2, 0.5}};
    const std::vector<ParamSpec> beech = {{"Finish", 12, 0, u"beech"}, {"Depth", 2, 0.5}};
    const std::vector<ParamSpec> deeper = {{"Finish", 12, 0, u"oak"}, {"Depth", 2, 0.75}};
    const std::vector<ParamSpec> titled = {{"Finish", 12, 0, u"oak"}, {"Depth", 20}};
    const std::vector<ParamSpec> renamed = {{"Finish", 12, 0, u"oak"}, {"Width", 2, 0.5}};
    const std::vector<ParamSpec> shortRow = {{"Legs", 2, 0, nullptr, {1, 2}}};
    const std::vector<ParamSpec> longRow = {{"Legs", 2, 0, nullptr, {1, 2, 3}}};
    const std::vector<ParamSpec> otherRow = {{"Legs", 2, 0, nullptr, {1, 5}}};
    // Parts made on import carry their element's entity and attribute values; they never shape the body.
    auto named = [](const char16_t* finish, const char16_t* rootType, const char16_t* name) {
        return std::vector<ParamSpec>{{"Finish", 12, 0, finish},      {"Depth", 2, 0.5},
                                      {"Ifc2xRootType", 12, 0, rootType}, {"IFC2X2AName", 12, 0, name},
                                      {"IFC2X2ATag", 12, 0, name}};
    };
    // In the order of the export; the comments say which entry comparing with every entry finds first (the
    // entries are numbered in the order they were added), or that the element adds an entry.
    const std::vector<Spec> specs = {
        {chair, oak},                  // adds 0
        {chair, beech},                // adds 1
        {chair, oak},                  // 0
        {chair, oak, 2},               // adds 2: another size
        {chair, oak, 1, true},         // adds 3: mirrored
        {chair, deeper},               // adds 4
        {chair, titled},               // 0: a title of this element compares with any value
        {chair, deeper},               // 4
        {chair, renamed},              // adds 5: another name at the same place
        {stool, oak},                  // adds 6: another part
        {chair, {}, 1, false, false},  // adds 7: no parameters stored
        {chair, {}, 1, false, false},  // adds 8: such elements never share
        {chair, longRow},              // adds 9
        {chair, shortRow},             // 9: the long row's first cells are equal
        {chair, otherRow},             // adds 10
        {chair, longRow},              // 9
        {chair, beech},                // 1
        {chair, named(u"oak", u"IfcFlowTerminal", u"Lamp 1")},        // adds 11
        {chair, named(u"oak", u"IfcFlowTerminal", u"Lamp 2")},        // 11: only the name and tag differ
        {chair, named(u"beech", u"IfcFlowTerminal", u"Lamp 3")},      // adds 12: another finish
        {chair, named(u"oak", u"IfcFurnishingElement", u"Desk 1")},   // 11: another entity, the same body
    };
    auto add = [&](const Spec& spec) {
        return AddElement(kElemObject, [&](host::Element& el) {
                   el.Record().header.hasMemo = spec.memo ? 1 : 0;
                   el.Record().object.libIndex = spec.part;
                   el.Record().object.a = spec.a;
                   el.Record().object.b = 2;
                   el.Record().object.mirror = spec.mirror ? 1 : 0;
                   for (const ParamSpec& p : spec.params) {
                       host::StoredParam stored = Param(p.name, p.type, p.number, p.text);
                       if (!p.row.empty()) {
                           stored.Edit([&](hostkit::HostLibPartParam& item) {
                               item.arrayFlag = 2;
                               item.rows = 1;
                               item.columns = int32_t(p.row.size());
                           });
                           stored.arrayBytes.assign(reinterpret_cast<const char*>(p.row.data()),
                                                    p.row.size() * sizeof(double));
                       }
                       el.memo.params.push_back(stored);
                   }
               }).Record().header.guid;
    };
    MappableObjList list;
    std::vector<int32_t> matches;
    for (const Spec& spec : specs) {
        CXMappableEntry description;
        description.object = Describe(kElemObject, add(spec));
        description.mirrored = spec.mirror;
        int32_t expected = -1; // the oracle: every entry in the list's order
        for (int32_t i = 0; i < list.GetCount() && expected < 0; ++i)
            if (MappableObjList::IsSameObject(description, list.At(i)) &&
                description.object.size.x == list.At(i).object.size.x)
                expected = i;
        const int32_t found = list.FindMatch(description, nullptr, nullptr);
        EXPECT_EQ(found, expected) << "element " << matches.size();
        matches.push_back(found);
        EXPECT_EQ(list.FindOrAdd(description), found < 0);
    }
    const std::vector<int32_t> expected = {-1, -1, 0, -1, -1, -1, 0, 4, -1, -1, -1, -1, -1, 9, -1, 9, 1,
                                           -1, 11, -1, 11};
    EXPECT_EQ(matches, expected);
}

} // namespace
