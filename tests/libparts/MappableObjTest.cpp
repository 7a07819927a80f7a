// Shareable geometry: the description of an element's geometry read from the element, and which descriptions
// name the same geometry (same part, flags and parameter values).
#include "geometry/CXMappableObj.h"

#include "hostkit/Elements.h"
#include "shell/ElemTable.h"
#include "shell/RecordsFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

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
            el.record.header.hasMemo = 1;
            el.record.object.libIndex = spec.libIndex;
            el.record.object.a = spec.a;
            el.record.object.b = spec.b;
            el.record.object.mirror = spec.mirror ? 1 : 0;
            el.memo.params.push_back(Param("Finish", 12, 0, spec.label));
            el.memo.params.push_back(Param("Depth", 2, spec.depth));
        });
        return e.record.header.guid;
    }

    // A wall with one parameter (walls have no library-part sizes).
    HostGuid AddWall() {
        return AddElement(kElemWall, [](host::Element& el) {
                   el.record.header.hasMemo = 1;
                   el.memo.params.push_back(Param("Skin", 2, 0.2));
               }).record.header.guid;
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
        table.SetTypeId(0, type);
        table.SetGuid(0, guid);
        CXMappableObj obj;
        EXPECT_TRUE(table.FetchElem(0));
        obj.FromElement(table, 0);
        table.ReleaseRecord(0);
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
    table.SetTypeId(0, kElemWall);
    table.SetGuid(0, AddWall());
    ASSERT_TRUE(table.FetchElem(0));
    CXMappableObj wall;
    EXPECT_FALSE(wall.FromElement(table, 0)); // walls have no library part
    EXPECT_FALSE(wall.sizeValid);
    Vec3 size;
    EXPECT_FALSE(wall.GetSize(&size));
    table.ReleaseRecord(0);
}

} // namespace
