// Breps written to IFC and read back: every body of the example project as a faceted brep that encloses the
// body's volume, loops through a vertex twice kept as simple loops, open bodies as surface models, shared
// geometry as mapped items with their scale, equal closed bodies as one brep, and the element placement.
#include "GeometryIfcSupport.h"
#include "GeometryTestSupport.h"

#include "binding/generated/entities/IfcCartesianTransformationOperator.h"
#include "binding/generated/entities/IfcMappedItem.h"
#include "foundation/CXMessageLog.h"
#include "geometry/CXBrep.h"
#include "geometry/ifc/MappableObjList.h"
#include "host/ProjectFile.h"
#include "hostkit/Elements.h"
#include "shell/ElemTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

using namespace geo;
using namespace geoifc_test;

namespace {


class BrepIfcTest : public ExportModelTest {
protected:
    bool Fetch(ElemTable& table, const hostkit::HostGuid& guid) {
        table.ClearRecord(kFirstRecord);
        table.SetGuid(kFirstRecord, guid);
        return table.FetchElem(kFirstRecord);
    }
    // The description of a unit "Block" of a host beam added to the project, its sizes read: every description
    // made from it is of one element, whose parameters equal themselves.
    CXMappableObj BlockOfABeam() {
        host::Element beam;
        beam.Record() = host::BuiltInDefault(hostkit::kElemBeam);
        beam.Record().header.typeId = hostkit::kElemBeam;
        beam.Record().header.layer = 1;
        beam.Record().header.hasMemo = 1;
        hostkit::HostLibPartParam skin{};
        skin.type = 2;
        std::strncpy(skin.name, "Skin", sizeof skin.name - 1);
        skin.number = 0.2;
        beam.memo.params.emplace_back(skin);
        CXMappableObj block;
        block.guid = addOn_.Host().CurrentProject().AddElement(std::move(beam)).Record().header.guid;
        block.typeId = hostkit::kElemBeam;
        block.libPartName = CXString("Block");
        block.size = Vec3{1, 1, 1};
        block.sizeValid = true;
        return block;
    }
};

} // namespace

TEST_F(BrepIfcTest, EveryHostBodyIsWrittenAsAFacetedBrepThatEnclosesItsVolume) {
    host::Project house;
    std::string error;
    ASSERT_TRUE(host::LoadProject(IFC2X2_SOURCE_DIR "/examples/house.json", house, error)) << error;
    addOn_.Host().SetProject(house);
    std::vector<double> expected;
    double factor = 0;
    for (const auto& [type, elements] : addOn_.Host().CurrentProject().elements)
        for (const host::Element& element : elements) {
            ElemTable table(1);
            ASSERT_TRUE(Fetch(table, element.RecordCopy().header.guid));
            CXBrep brep;
            TranMat34 identity;
            identity.SetIdentity();
            if (!brep.FromElement(table, kFirstRecord, identity, false))
                continue; // doors and windows: no body of their own in the host's model
            SCOPED_TRACE(host::ElemTypeName(type));
            ASSERT_TRUE(brep.closed);
            double volume = 0;
            ASSERT_TRUE(brep.GetVolumeAllBodies(volume));
            factor = CXAnyHandle::lengthFactor;
            IfcShapeRepresentation_Hnd representation;
            ASSERT_TRUE(brep.WriteIfcMapped(*exporter_, representation, false, "Body"));
            ASSERT_TRUE(representation.IsValid());
            EXPECT_STREQ(representation.GetRepresentationType().GetText(), "Brep");
            expected.push_back(volume);
        }
    ASSERT_GE(expected.size(), 15u);
    SdaiModel model = WriteCheckAndReadBack("house-breps.ifc");
    ASSERT_NE(model, 0u);
    std::vector<double> read;
    for (SdaiInstance representation : Extent(model, "IfcShapeRepresentation")) {
        double volume = 0;
        for (SdaiInstance item : InstanceList(representation, "Items")) {
            ASSERT_TRUE(IsA(item, "IfcFacetedBrep"));
            volume += FacetedBrepVolume(item);
        }
        read.push_back(volume / (factor * factor * factor));
    }
    ASSERT_EQ(read.size(), expected.size());
    std::sort(read.begin(), read.end());
    std::sort(expected.begin(), expected.end());
    for (size_t k = 0; k < read.size(); ++k)
        EXPECT_NEAR(read[k], expected[k], 1e-6 * expected[k]) << k;
}

TEST_F(BrepIfcTest, ALoopThroughAVertexTwiceKeepsItsFace) {
    // A cube whose top face is one loop that runs round the square, over a bridge to the corner of a
    // square hole, round the hole the other way and back: the loop passes both bridge ends twice.
    CXBrep cube = geotest::Box(Vec3{0, 0, 0}, Vec3{4, 4, 1});
    // Replace the top face (4 5 6 7) by the bridged loop; the hole's walls make the body a ring.
    IndexList loops;
    const int32_t hole[4] = {8, 9, 10, 11};
    for (const Vec3& p : {Vec3{1, 1, 1}, Vec3{1, 3, 1}, Vec3{3, 3, 1}, Vec3{3, 1, 1}, Vec3{1, 1, 0}, Vec3{1, 3, 0},
                          Vec3{3, 3, 0}, Vec3{3, 1, 0}})
        cube.vertices.Push(p);
    auto face = [&loops](std::initializer_list<int32_t> v) {
        for (int32_t i : v)
            loops.Push(i);
        loops.Push(kLoopFace);
    };
    face({0, 3, 2, 1, kLoopHole, 12, 15, 14, 13}); // bottom with the hole
    face({4, 5, 6, 7, 4, hole[0], hole[1], hole[2], hole[3], hole[0]}); // top: bridged outline
    face({0, 1, 5, 4});
    face({1, 2, 6, 5});
    face({2, 3, 7, 6});
    face({3, 0, 4, 7});
    // The hole's walls face inwards to the hole.
    face({12, 13, 9, 8});
    face({13, 14, 10, 9});
    face({14, 15, 11, 10});
    face({15, 12, 8, 11});
    loops.Push(kLoopBody);
    cube.loops = loops;
    cube.closed = true;
    const double expected = 16 - 4;
    ASSERT_NEAR(BodyVolume(cube.vertices, cube.loops), expected, 1e-9);

    IfcShapeRepresentation_Hnd representation;
    ASSERT_TRUE(cube.WriteIfcMapped(*exporter_, representation, false, "Body"));
    SdaiModel model = WriteCheckAndReadBack("bridged.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> breps = Extent(model, "IfcFacetedBrep");
    ASSERT_EQ(breps.size(), 1u);
    const double f = CXAnyHandle::lengthFactor;
    EXPECT_NEAR(FacetedBrepVolume(breps[0]) / (f * f * f), expected, 1e-9 * expected);
    EXPECT_EQ(InstanceList(InstanceAttr(breps[0], "Outer"), "CfsFaces").size(), 10u);
}

TEST_F(BrepIfcTest, OpenBodiesBecomeASurfaceModelAndBadLoopsAreLeftOut) {
    CXBrep two = geotest::Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
    CXBrep second = geotest::Box(Vec3{0, 0, 0.5}, Vec3{1, 1, 1});
    const int32_t offset = two.vertices.GetCount();
    for (int32_t i = 0; i < second.vertices.GetCount(); ++i)
        two.vertices.Push(second.vertices.At(i));
    for (int32_t i = 0; i < second.loops.GetCount(); ++i) {
        const int32_t v = second.loops.At(i);
        two.loops.Push(v >= 0 ? v + offset : v);
    }
    // A face 0 1 0 2 and a face 0 1 1 write nothing; a loop 0 1 2 3 0 loses its repeated end.
    for (int32_t v : {0, 1, 0, 2, kLoopFace, 0, 1, 1, kLoopFace, 0, 1, 2, 3, 0, kLoopFace, kLoopBody})
        two.loops.Push(v);
    two.closed = false;
    IfcShapeRepresentation_Hnd representation;
    ASSERT_TRUE(two.WriteIfcMapped(*exporter_, representation, false, nullptr));
    EXPECT_STREQ(representation.GetRepresentationType().GetText(), "SurfaceModel");
    SdaiModel model = WriteCheckAndReadBack("surface.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> models = Extent(model, "IfcShellBasedSurfaceModel");
    ASSERT_EQ(models.size(), 1u);
    std::vector<SdaiInstance> shells = InstanceList(models[0], "SbsmBoundary");
    ASSERT_EQ(shells.size(), 3u);
    EXPECT_EQ(InstanceList(shells[2], "CfsFaces").size(), 1u);
    SdaiInstance onlyFace = InstanceList(shells[2], "CfsFaces")[0];
    SdaiInstance loop = InstanceAttr(InstanceList(onlyFace, "Bounds")[0], "Bound");
    EXPECT_EQ(InstanceList(loop, "Polygon").size(), 4u);
}

TEST_F(BrepIfcTest, SharedGeometryIsMappedWithItsScale) {
    CXMappableObj first = BlockOfABeam();
    CXMappableObj longer = first;
    longer.size = Vec3{2, 1, 1};
    CXBrep a = geotest::Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
    CXBrep b = geotest::Box(Vec3{0, 0, 0}, Vec3{2, 1, 1});
    CXBrep c = geotest::Box(Vec3{0, 0, 0}, Vec3{2, 1, 1});
    a.attached = new CXMappableObj(first); // a brep owns its description
    b.attached = new CXMappableObj(longer);
    c.attached = new CXMappableObj(longer);
    IfcShapeRepresentation_Hnd ra, rb, rc;
    ASSERT_TRUE(a.WriteIfcMapped(*exporter_, ra, true, "Body"));
    ASSERT_TRUE(b.WriteIfcMapped(*exporter_, rb, true, "Body"));
    ASSERT_TRUE(c.WriteIfcMapped(*exporter_, rc, true, "Body"));
    EXPECT_STREQ(ra.GetRepresentationType().GetText(), "Brep");
    EXPECT_STREQ(rb.GetRepresentationType().GetText(), "MappedRepresentation");
    ASSERT_NE(exporter_->GetMappableObjList(), nullptr);
    EXPECT_EQ(exporter_->GetMappableObjList()->GetCount(), 1);
    SdaiModel model = WriteCheckAndReadBack("mapped.ifc");
    ASSERT_NE(model, 0u);
    EXPECT_EQ(Extent(model, "IfcRepresentationMap").size(), 1u);
    // The two longer bodies stretch the map alike: one operator and one mapped item serve both.
    EXPECT_EQ(rb.GetItems().GetMemberCount(), 1);
    EXPECT_EQ(rc.GetItems().GetMemberCount(), 1);
    const auto firstItem = [](const IfcShapeRepresentation_Hnd& representation) {
        IfcTypedAggregate<IfcRepresentationItem_Hnd> items = representation.GetItems();
        return IfcTypedIterator<IfcRepresentationItem_Hnd>(items).Current().GetInstanceId();
    };
    EXPECT_EQ(firstItem(rb), firstItem(rc));
    EXPECT_EQ(Extent(model, "IfcMappedItem").size(), 1u);
    std::vector<SdaiInstance> operators = Extent(model, "IfcCartesianTransformationOperator3DnonUniform");
    ASSERT_EQ(operators.size(), 1u);
    EXPECT_EQ(RealAttr(operators[0], "Scale"), 2.0);
    EXPECT_EQ(RealAttr(operators[0], "Scale2"), 1.0);
    EXPECT_EQ(RealAttr(operators[0], "Scale3"), 1.0);

    // Writing into a valid representation keeps its earlier items after the new ones.
    CXBrep d = geotest::Box(Vec3{5, 5, 5}, Vec3{6, 6, 6});
    const int32_t before = ra.GetItems().GetMemberCount();
    ASSERT_TRUE(d.WriteIfcMapped(*exporter_, ra, false, "Body"));
    EXPECT_EQ(ra.GetItems().GetMemberCount(), before + 1);
}

// The description a brep carries decides sharing with its flags: a door opening to the other side or a mirrored
// element keeps its own body, and an element whose sizes were not read shares unscaled.
TEST_F(BrepIfcTest, DoorSideMirroringAndUnreadSizesDecideSharing) {
    CXMappableObj base = BlockOfABeam();
    struct Case {
        const char* what;
        void (*change)(CXMappableObj&);
        bool mapped;
        double scale; // of the mapping operator, when mapped
    } cases[] = {
        {"the same description", [](CXMappableObj&) {}, true, 1.0},
        {"the door's other side", [](CXMappableObj& o) { o.doorFlag = true; }, false, 0},
        {"mirrored", [](CXMappableObj& o) { o.mirrored = true; }, false, 0},
        {"sizes not read", [](CXMappableObj& o) { o.size = Vec3{2, 2, 2}; o.sizeValid = false; }, true, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exporter_->AdoptMappableObjList(nullptr, nullptr); // every case starts from a fresh list
        CXBrep first = geotest::Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
        CXBrep second = geotest::Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
        first.attached = new CXMappableObj(base);
        CXMappableObj changed = base;
        c.change(changed);
        second.attached = new CXMappableObj(changed);
        IfcShapeRepresentation_Hnd a, b;
        ASSERT_TRUE(first.WriteIfcMapped(*exporter_, a, true, "Body"));
        ASSERT_TRUE(second.WriteIfcMapped(*exporter_, b, true, "Body"));
        const bool mapped = std::strcmp(b.GetRepresentationType().GetText(), "MappedRepresentation") == 0;
        EXPECT_EQ(mapped, c.mapped);
        if (!mapped || !c.mapped)
            continue;
        IfcTypedAggregate<IfcRepresentationItem_Hnd> items = b.GetItems();
        const IfcMappedItem_Hnd item(IfcTypedIterator<IfcRepresentationItem_Hnd>(items).Current().GetInstanceId());
        EXPECT_EQ(item.GetMappingTarget().GetScale().GetReal(), c.scale);
    }
}

TEST_F(BrepIfcTest, EqualClosedBodiesWrittenUnmappedAreOneBrep) {
    // Two windows of one part in walls of their own: bodies not mapped, alike in their own systems.
    CXBrep first = geotest::Box(Vec3{0.5, 0, 0}, Vec3{1.7, 0.1, 1.4});
    CXBrep second = geotest::Box(Vec3{0.5, 0, 0}, Vec3{1.7, 0.1, 1.4});
    CXBrep other = geotest::Box(Vec3{0.5, 0, 0}, Vec3{1.4, 0.1, 2.1});
    // A brep of two coincident bodies, and the body written again into a representation that shows it.
    CXBrep twice = geotest::Box(Vec3{0.5, 0, 0}, Vec3{1.7, 0.1, 1.4});
    const int32_t ends = twice.loops.GetCount();
    for (int32_t k = 0; k < ends; ++k)
        twice.loops.Push(twice.loops.At(k));
    IfcShapeRepresentation_Hnd a, b, c, d;
    ASSERT_TRUE(first.WriteIfcMapped(*exporter_, a, false, "Body"));
    ASSERT_TRUE(second.WriteIfcMapped(*exporter_, b, false, "Body"));
    ASSERT_TRUE(other.WriteIfcMapped(*exporter_, c, false, "Body"));
    ASSERT_TRUE(twice.WriteIfcMapped(*exporter_, d, false, "Body"));
    const auto items = [](const IfcShapeRepresentation_Hnd& representation) {
        std::vector<SdaiInstance> ids;
        IfcTypedAggregate<IfcRepresentationItem_Hnd> list = representation.GetItems();
        IfcTypedIterator<IfcRepresentationItem_Hnd> it(list);
        for (int32_t k = 0; k < list.GetMemberCount(); ++k, it.Next())
            ids.push_back((*it).GetInstanceId());
        return ids;
    };
    EXPECT_EQ(items(a), items(b));
    EXPECT_NE(items(c), items(a));
    ASSERT_EQ(items(d).size(), 2u);
    EXPECT_NE(items(d)[0], items(d)[1]);
    ASSERT_TRUE(second.WriteIfcMapped(*exporter_, a, false, "Body"));
    EXPECT_EQ(items(a).size(), 1u);
    SdaiModel model = WriteCheckAndReadBack("equal-bodies.ifc");
    ASSERT_NE(model, 0u);
    EXPECT_EQ(Extent(model, "IfcFacetedBrep").size(), 3u);
    EXPECT_EQ(Extent(model, "IfcClosedShell").size(), 3u);
    EXPECT_EQ(Extent(model, "IfcFace").size(), 18u);
}

TEST_F(BrepIfcTest, PlacementOfABrep) {
    CXBrep brep = geotest::Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
    brep.placement = TranFromPlacement(Vec3{1, 2, 3}, Vec3{0, 0, 1}, Vec3{0, 1, 0});
    IfcLocalPlacement_Hnd placement = brep.WritePlacement(IfcObjectPlacement_Hnd(), *exporter_);
    ASSERT_TRUE(placement.IsValid());
    SdaiModel model = WriteCheckAndReadBack("placement.ifc");
    ASSERT_NE(model, 0u);
    std::vector<SdaiInstance> placements = Extent(model, "IfcLocalPlacement");
    ASSERT_EQ(placements.size(), 1u);
    SdaiInstance relative = InstanceAttr(placements[0], "RelativePlacement");
    const Vec3 location = PointOf(InstanceAttr(relative, "Location"));
    const double f = CXAnyHandle::lengthFactor;
    EXPECT_NEAR(location.x, 1 * f, 1e-9);
    EXPECT_NEAR(location.z, 3 * f, 1e-9);
    EXPECT_NEAR(DirectionOf(InstanceAttr(relative, "RefDirection")).y, 1, 1e-12);
}

TEST_F(BrepIfcTest, ABrepWithoutAWritableFaceWritesNoRepresentation) {
    // Every loop runs through fewer than three distinct corners: nothing can be written.
    CXBrep flat;
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}})
        flat.vertices.Push(p);
    for (int32_t v : {0, 1, 1, kLoopFace, 2, 2, kLoopFace, kLoopBody})
        flat.loops.Push(v);
    flat.closed = true;
    addOn_.Host().ClearReport();
    IfcShapeRepresentation_Hnd representation;
    EXPECT_FALSE(flat.WriteIfcMapped(*exporter_, representation, false, "Body"));
    EXPECT_FALSE(representation.IsValid());
    gMessageLog.Append("\n"); // completes a pending line
    EXPECT_NE(addOn_.Host().ReportText().find("ERROR: No Geom Rep Item"), std::string::npos);
    SdaiModel model = WriteCheckAndReadBack("nothing.ifc");
    ASSERT_NE(model, 0u);
    EXPECT_TRUE(Extent(model, "IfcShapeRepresentation").empty());
}
