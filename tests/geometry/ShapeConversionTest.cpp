// Shape representations handed to the library-part makers: which maker each body kind reaches, the bounding
// box taken only when nothing else is there, mapped items followed to their source, and registration for reuse.
#include "geometry/ifc/ShapeConversion.h"

#include "GeometryIfcFixture.h"
#include "geometry/ifc/CXMappedItem.h"
#include "geometry/ifc/ExtrudedImport.h"
#include "services/LeastServices.h"
#include "shell/ElemTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace geo;
using geometry_test::GeometryIfcTest;

namespace {

constexpr int32_t kObjectType = 6;

// Keeps the extent of the last brep and the object system of the last extrusion handed over.
class CapturingMakers : public RecordingLibPartMakers {
public:
    bool MakeBrepLibPart(const CXBrep& brep, const LibPartRequest& request, Vec3& size) override {
        brep.GetBoundingBox(minimum, maximum);
        return RecordingLibPartMakers::MakeBrepLibPart(brep, request, size);
    }
    bool MakeExtrudedLibPartXForm(const CXExtruded& extruded, const LibPartRequest& request) override {
        objectOrigin = extruded.objectTran.origin;
        return RecordingLibPartMakers::MakeExtrudedLibPartXForm(extruded, request);
    }
    Vec3 minimum, maximum, objectOrigin;
};

// The element commands answering the capturing makers.
class MakersCommands : public services::LeastElementCommands {
public:
    explicit MakersCommands(LibPartMakers& makers) : makers_(makers) {}
    LibPartMakers* ImportLibPartMakers() override { return &makers_; }

private:
    LibPartMakers& makers_;
};

class ShapeConversionTest : public GeometryIfcTest {
protected:
    void SetUp() override {
        GeometryIfcTest::SetUp();
        commands_.emplace(withMakers_);
    }
    void TearDown() override {
        commands_.reset();
        GeometryIfcTest::TearDown();
    }
    IfcRepresentation_Hnd Rep(int32_t product, int32_t n) {
        IfcRepresentation_Hnd rep;
        CXProduct(At<IfcProduct_Hnd>(product)).GetShapeRepresentation(n, &rep);
        return rep;
    }

    CapturingMakers makers_;
    MakersCommands withMakers_{makers_};
    std::optional<services::ScopedService<services::ElementCommands>> commands_;
};

TEST_F(ShapeConversionTest, EachBodyKindReachesItsMaker) {
    Load("products.ifc");
    ElemTable table(1);
    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, kObjectType);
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
        {"a bounding box alone: a box of its size", Rep(20, 2), "brep", 8, true},
        {"a polyline", Rep(26, 0), nullptr, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makers_.calls.clear();
        makers_.lastVertexCount = 0;
        CXShapeRep rep(c.rep);
        Vec3 size;
        EXPECT_FALSE(MakeObjectLibPart(rep, table, kFirstRecord, "IFCBUILDINGELEMENTPROXY", "PX", LocalTran(), &size, nullptr));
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
    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, kObjectType);
    makers_.answer = true;
    MappableObjList* converted = nullptr;
    CXShapeRep mapped(At<IfcRepresentation_Hnd>(40));
    ASSERT_TRUE(ConvertToObject(mapped, table, kFirstRecord, "IFCBUILDINGELEMENTPROXY", "PX", LocalTran(), converted, nullptr));
    ASSERT_NE(converted, nullptr);
    // The second mapped item of the same map finds the first one's entry.
    EXPECT_TRUE(FindConvertedRepresentation(CXShapeRep(At<IfcRepresentation_Hnd>(41)), converted, nullptr, nullptr,
                                            nullptr));
    // A geometric set is never shared.
    CXShapeRep wire(Rep(24, 0));
    ASSERT_TRUE(ConvertToObject(wire, table, kFirstRecord, "IFCBUILDINGELEMENTPROXY", "PX", LocalTran(), converted, nullptr));
    EXPECT_EQ(converted->GetCount(), 1);
    DeleteMappableObjList(converted);
}

TEST_F(ShapeConversionTest, ProfilesWithoutOutlineMakeNoElement) {
    // Arbitrary profiles bounded by a curve that cannot be read: bare, in a composite profile and clipped.
    Load("products.ifc");
    ElemTable table(1);
    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, kObjectType);
    for (int32_t id : {46, 47, 48}) {
        SCOPED_TRACE(id);
        addOn_.Host().ClearReport();
        makers_.calls.clear();
        CXExtruded extruded;
        EXPECT_FALSE(ReadIfc(extruded, At<IfcRepresentation_Hnd>(id), LocalTran(), false));
        EXPECT_FALSE(extruded.valid);
        EXPECT_NE(Report().find("An extruded profile gives no outline, InstNum:#"), std::string::npos);
        CXShapeRep rep(At<IfcRepresentation_Hnd>(id));
        Vec3 size;
        EXPECT_FALSE(MakeObjectLibPart(rep, table, kFirstRecord, "IFCBEAM_ARBITRARY", "BE", LocalTran(), &size, nullptr));
        EXPECT_TRUE(makers_.calls.empty());
    }
    // A profile that reads keeps its extrusion.
    CXExtruded extruded;
    EXPECT_TRUE(ReadIfc(extruded, Rep(20, 1), LocalTran(), false));
}

TEST_F(ShapeConversionTest, MappedItemsReadTheirSourceAndTarget) {
    Load("products.ifc");
    struct Case {
        const char* what;
        int32_t item;
        bool read;
        Vec3 origin, axis1, axis2, scale; // of the target, in model units
    };
    const Case cases[] = {
        {"uniform scale", 213, true, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 2}},
        {"turned, moved and scaled per axis", 214, true, {0.5, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 2, 3}},
        {"a source of polylines only", 242, false, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXMappedItem mapped(At<IfcMappedItem_Hnd>(c.item));
        ASSERT_EQ(mapped.ReadSourceBrep(false), c.read);
        EXPECT_FALSE(mapped.scaleFlag);
        if (!c.read)
            continue;
        ASSERT_NE(mapped.sourceBrep, nullptr);
        EXPECT_EQ(mapped.sourceBrep->vertices.GetCount(), 8);
        EXPECT_NEAR(mapped.transform.origin.x, 0.1, 1e-12); // the mapping origin, 100 mm
        EXPECT_LT(Distance(mapped.origin, c.origin), 1e-12);
        EXPECT_LT(Distance(mapped.axis1, c.axis1), 1e-12);
        EXPECT_LT(Distance(mapped.axis2, c.axis2), 1e-12);
        EXPECT_LT(Distance(mapped.scale, c.scale), 1e-12);
    }
    CXMappedItem empty;
    EXPECT_FALSE(empty.ReadSourceBrep(true));
    EXPECT_EQ(empty.sourceBrep, nullptr);

    // Through a representation: the shareable flag goes in and the target's scale comes out.
    CXShapeRep rep(At<IfcRepresentation_Hnd>(41));
    CXMappedItem viaRep;
    ASSERT_TRUE(ReadMappedItem(rep, &viaRep));
    EXPECT_TRUE(rep.shareable);
    EXPECT_LT(Distance(rep.scale, Vec3{1, 2, 3}), 1e-12);
    CXShapeRep polylines(At<IfcRepresentation_Hnd>(49));
    CXMappedItem none;
    EXPECT_FALSE(ReadMappedItem(polylines, &none));
    EXPECT_FALSE(polylines.shareable);
}

// A map of an extrusion that its target scales (by 2) goes out as faces, the scale left to the part's transform:
// the faces handed over are the map's (1 x 0.5 x 1 m) moved by its mapping origin (100 mm) in model units.
TEST_F(ShapeConversionTest, ScaledMappedExtrusionIsFacesPlacedByItsMappingOriginInModelUnits) {
    Load("products.ifc");
    ElemTable table(1);
    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, kObjectType);
    CXShapeRep rep(At<IfcRepresentation_Hnd>(50));
    Vec3 size;
    MakeObjectLibPart(rep, table, kFirstRecord, "IFCBUILDINGELEMENTPROXY", "PX", LocalTran(), &size, nullptr);
    ASSERT_EQ(makers_.calls, std::vector<std::string>{"brep"});
    EXPECT_LT(Distance(makers_.minimum, Vec3{-0.4, -0.25, 0}), 1e-12);
    EXPECT_LT(Distance(makers_.maximum, Vec3{0.6, 0.25, 1}), 1e-12);
}

TEST_F(ShapeConversionTest, ASurfaceModelsShellStaysOneBody) {
    Load("breps.ifc");
    struct Case {
        const char* what;
        int32_t representation;
        int32_t bodies; // after the read
        bool closed;    // every edge met both ways
    };
    const Case cases[] = {
        {"the cube's closed shell", 14, 1, true},
        {"the cube's shell with two faces turned", 13, 1, true},
        {"a closed shell missing a face, parted face by face", 11, 5, false},
        {"an open shell of five faces", 15, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXBrep brep;
        ASSERT_TRUE(ReadSurfaceModel(CXShapeRep(At<IfcRepresentation_Hnd>(c.representation)), &brep));
        EXPECT_EQ(brep.GetBodyCount(), c.bodies);
        EXPECT_EQ(CountEdgeUses(brep.loops) == 3, c.closed);
        if (c.closed) {
            double volume = 0;
            ASSERT_TRUE(brep.GetVolume(volume));
            EXPECT_NEAR(volume, 1.0, 1e-9);
        }
    }
}

TEST_F(ShapeConversionTest, OnlyTheUnscaledConversionEnlargesOpenings) {
    Load("products.ifc");
    ElemTable table(1);
    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, kObjectType);
    makers_.answer = true;
    struct Case {
        const char* typeName;
        const char* code;
        bool scaled;
        double extent; // of the cube of 1 m handed to the maker
    };
    const Case cases[] = {
        {"IFCOPENING", "OP", false, 1.001},
        {"IfcOpening", "op", false, 1.001},
        {"IFCOPENING", "OP", true, 1.0},
        {"IFCBUILDINGELEMENTPROXY", "PX", false, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typeName) + (c.scaled ? " scaled" : ""));
        CXShapeRep rep(Rep(22, 0));
        MappableObjList* converted = nullptr;
        const bool made =
            c.scaled ? ConvertToObjectScaled(rep, table, kFirstRecord, c.typeName, c.code, LocalTran(), converted, nullptr)
                     : ConvertToObject(rep, table, kFirstRecord, c.typeName, c.code, LocalTran(), converted, nullptr);
        EXPECT_TRUE(made);
        EXPECT_NEAR(makers_.maximum.x - makers_.minimum.x, c.extent, 1e-9);
        EXPECT_NEAR(makers_.maximum.z - makers_.minimum.z, c.extent, 1e-9);
        ASSERT_NE(converted, nullptr); // a brep part is registered for reuse either way
        DeleteMappableObjList(converted);
    }
}

} // namespace

#include "geometry/ifc/RepresentationReuse.h"
#include "host/Host.h"
#include "host/Library.h"

#include <cstring>

namespace {

// A part of the host's library with the size and transform numbers a converted body's part declares.
int32_t AddConvertedPart(host::Host& host) {
    host::LibPart part;
    int32_t kind = 0;
    EXPECT_TRUE(LibPartKindOfElemType(kObjectType, &kind));
    part.kind = kind;
    part.name = "IFC2X converted body";
    part.unId = "{11111111-2222-4333-8444-555555555555}-{00000000-0000-0000-0000-000000000000}";
    for (const char* name : {"A", "B", "ZZYZX", "T11", "T12", "T13", "T14", "T21", "T22", "T23", "T24", "T31", "T32",
                             "T33", "T34"}) {
        hostkit::HostLibPartParam p{};
        p.type = 1;
        std::strncpy(p.name, name, sizeof p.name - 1);
        p.number = -7;
        part.params.emplace_back(p);
    }
    return host.Library().Add(part);
}

TEST_F(ShapeConversionTest, ALaterProductOfAConvertedGeometryGetsItsPartPlacedByItsOwnTarget) {
    Load("products.ifc");
    const int32_t part = AddConvertedPart(addOn_.Host());
    ASSERT_GT(part, 0);
    ElemTable table(1);
    table.ClearRecord(kFirstRecord);
    table.SetTypeId(kFirstRecord, kObjectType);
    CXShapeRep later(At<IfcRepresentation_Hnd>(41)); // the map of #40, turned, moved and scaled (1, 2, 3)
    EXPECT_FALSE(ConvertToLibPart(later, nullptr, table, kFirstRecord, nullptr, LocalTran())) << "nothing converted yet";

    // The first product's brep part, made for a body of size (0.5, 0.5, 0.5).
    MappableObjList* converted = nullptr;
    ASSERT_TRUE(RegisterConvertedRepresentation(CXShapeRep(At<IfcRepresentation_Hnd>(40)), converted, kObjectType,
                                                part, Vec3{0.5, 0.5, 0.5}, true));
    ASSERT_TRUE(ConvertToLibPart(later, converted, table, kFirstRecord, nullptr, LocalTran()));
    EXPECT_EQ(table.GetLibIndex(kFirstRecord), part);
    double t[3][4] = {};
    const char* names[3][4] = {{"T11", "T12", "T13", "T14"}, {"T21", "T22", "T23", "T24"}, {"T31", "T32", "T33", "T34"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, names[r][c], 0, &t[r][c])) << names[r][c];
    // The unit body stretched to its size, scaled by the target, turned by its axes and moved to its origin.
    const Vec3 origin{0.5, 0, 0}, a1{0, 1, 0}, a2{-1, 0, 0}, a3{0, 0, 1}, s{0.5 * 1, 0.5 * 2, 0.5 * 3};
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
        const Vec3 expected = origin + a1 * (s.x * p.x) + a2 * (s.y * p.y) + a3 * (s.z * p.z);
        for (int r = 0; r < 3; ++r) {
            const double placed = t[r][0] * p.x + t[r][1] * p.y + t[r][2] * p.z + t[r][3];
            EXPECT_NEAR(placed, r == 0 ? expected.x : r == 1 ? expected.y : expected.z, 1e-12) << r;
        }
    }
    double a = 0;
    ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, "ZZYZX", 0, &a));
    EXPECT_EQ(a, 1.0);
    // An element that its caller places itself takes the target's origin, and its turn about the vertical when
    // the product stands upright, into its placement instead: its parameters then read like those of the elements
    // showing the map where they stand. A tilted product keeps the turn in its parameters.
    struct Placed {
        const char* what;
        LocalTran product;
        Vec3 offset; // in the product's upright frame
        double turn;
        double t[3][4];
    };
    const double quarter = std::atan2(1.0, 0.0);
    const Placed cases[] = {
        {"upright", LocalTran(), origin, quarter, {{0.5, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.5, 0}}},
        {"lying", TranFromPlacement(Vec3{0, 0, 0}, kXAxis, Vec3{0, 0, -1}), Vec3{0, 0, -0.5}, 0,
         {{0, 0, 1.5, 0}, {0.5, 0, 0, 0}, {0, 1, 0, 0}}},
    };
    for (const Placed& c : cases) {
        SCOPED_TRACE(c.what);
        CXShapeRep placed(At<IfcRepresentation_Hnd>(41));
        placed.offsetToPlacement = true;
        ASSERT_TRUE(ConvertToLibPart(placed, converted, table, kFirstRecord, nullptr, c.product));
        EXPECT_LT(Distance(placed.placementOffset, c.offset), 1e-12);
        EXPECT_NEAR(placed.placementTurn, c.turn, 1e-12);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) {
                double value = 9;
                ASSERT_TRUE(table.GetLibPartParamNumber(kFirstRecord, names[r][k], 0, &value));
                EXPECT_NEAR(value, c.t[r][k], 1e-12) << names[r][k];
            }
    }
    DeleteMappableObjList(converted);

    // A part that carries its body's own frame (an extrusion) is not moved by another product's mapped item.
    MappableObjList* framed = nullptr;
    ASSERT_TRUE(RegisterConvertedRepresentation(CXShapeRep(At<IfcRepresentation_Hnd>(40)), framed, kObjectType, part,
                                                Vec3{1, 1, 1}, false));
    EXPECT_FALSE(ConvertToLibPart(later, framed, table, kFirstRecord, nullptr, LocalTran()));
    DeleteMappableObjList(framed);
    // Nor does it fit another product that shows the very same extrusion: the part's defaults hold the frame and
    // sizes of whichever product made it, and not this product's tilt, so this product is converted again.
    MappableObjList* extruded = nullptr;
    CXShapeRep swept(At<IfcRepresentation_Hnd>(46));
    ASSERT_TRUE(RegisterConvertedRepresentation(swept, extruded, kObjectType, part, Vec3{1, 1, 1}, false));
    const LocalTran lying = TranFromPlacement(Vec3{0, 0, 0}, kXAxis, Vec3{0, 0, -1});
    EXPECT_FALSE(ConvertToLibPart(swept, extruded, table, kFirstRecord, nullptr, lying));
    DeleteMappableObjList(extruded);
}

} // namespace
