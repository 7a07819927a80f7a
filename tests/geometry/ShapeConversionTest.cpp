// Shape representations handed to the library-part makers: which maker each body kind reaches, the bounding
// box taken only when nothing else is there, mapped items followed to their source, and registration for reuse.
#include "geometry/ifc/ShapeConversion.h"

#include "GeometryIfcFixture.h"
#include "shell/ElemTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace geo;
using geometry_test::GeometryIfcTest;

namespace {

constexpr int32_t kObjectType = 6;

class ShapeConversionTest : public GeometryIfcTest {
protected:
    void SetUp() override {
        GeometryIfcTest::SetUp();
        previous_ = SetLibPartMakers(&makers_);
    }
    void TearDown() override {
        SetLibPartMakers(previous_);
        GeometryIfcTest::TearDown();
    }
    IfcRepresentation_Hnd Rep(int32_t product, int32_t n) {
        IfcRepresentation_Hnd rep;
        CXProduct(At<IfcProduct_Hnd>(product)).GetShapeRepresentation(n, &rep);
        return rep;
    }

    RecordingLibPartMakers makers_;
    LibPartMakers* previous_ = nullptr;
};

TEST_F(ShapeConversionTest, EachBodyKindReachesItsMaker) {
    Load("products.ifc");
    ElemTable table(1);
    table.ClearRecord(0);
    table.SetTypeId(0, kObjectType);
    struct Case {
        const char* what;
        IfcRepresentation_Hnd rep;
        const char* maker; // null: no maker called
        int32_t vertices;
        bool shareable;
    };
    const Case cases[] = {
        {"an extruded solid", Rep(20, 1), "extruded-xform", 0, true},
        {"a clipped solid", Rep(21, 1), "extruded", 0, true},
        {"a faceted brep", Rep(22, 0), "brep", 8, true},
        {"a brep beside a bounding box", Rep(31, 0), "brep", 8, true},
        {"a geometric set", Rep(24, 0), "wire", 2, false},
        {"a mapped brep", At<IfcRepresentation_Hnd>(40), "brep", 8, true},
        {"a bounding box alone", Rep(20, 2), nullptr, 0, true},
        {"a polyline", Rep(26, 0), nullptr, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makers_.calls.clear();
        makers_.lastVertexCount = 0;
        CXShapeRep rep(c.rep);
        Vec3 size;
        EXPECT_FALSE(MakeObjectLibPart(rep, table, 0, "IFCBUILDINGELEMENTPROXY", "PX", LocalTran(), &size, nullptr));
        if (c.maker) {
            ASSERT_EQ(makers_.calls.size(), 1u);
            EXPECT_EQ(makers_.calls[0], c.maker);
        } else {
            EXPECT_TRUE(makers_.calls.empty());
        }
        if (c.vertices) {
            EXPECT_EQ(makers_.lastVertexCount, c.vertices);
        }
        EXPECT_EQ(rep.shareable, c.shareable);
    }
}

TEST_F(ShapeConversionTest, MadePartsAreRegisteredForReuse) {
    Load("products.ifc");
    ElemTable table(1);
    table.ClearRecord(0);
    table.SetTypeId(0, kObjectType);
    makers_.answer = true;
    MappableObjList* converted = nullptr;
    CXShapeRep mapped(At<IfcRepresentation_Hnd>(40));
    ASSERT_TRUE(ConvertToObject(mapped, table, 0, "IFCBUILDINGELEMENTPROXY", "PX", LocalTran(), converted, nullptr));
    ASSERT_NE(converted, nullptr);
    // The second mapped item of the same map finds the first one's entry.
    EXPECT_TRUE(FindConvertedRepresentation(CXShapeRep(At<IfcRepresentation_Hnd>(41)), converted, nullptr, nullptr,
                                            nullptr));
    // A geometric set is never shared.
    CXShapeRep wire(Rep(24, 0));
    ASSERT_TRUE(ConvertToObject(wire, table, 0, "IFCBUILDINGELEMENTPROXY", "PX", LocalTran(), converted, nullptr));
    EXPECT_EQ(converted->GetCount(), 1);
    DeleteMappableObjList(converted);
}

} // namespace
