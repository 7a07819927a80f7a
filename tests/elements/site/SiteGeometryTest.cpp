// The site's body from host meshes: the site-part names, a mesh's outline and level lines analysed into survey
// points and polylines (coinciding points stored once, a line of one point left as a point), and the three
// forms of the geometry representation with the footprint, written into a site that passes the checker.
#include "elements/site/SiteGeometry.h"

#include "binding/IfcCompoundPlaneAngleMeasure.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcGeometricSet.h"
#include "binding/generated/entities/IfcPostalAddress.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "binding/generated/entities/IfcSite.h"
#include "elements/site/SiteConstants.h"
#include "export/ExportOwnerHistory.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/GeometryIfcSupport.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "host/Host.h"
#include "host/Library.h"
#include "host/ProjectFile.h"
#include "hostkit/Elements.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace site;
using namespace geoifc_test;

namespace {

template <class T>
std::string Bytes(const std::vector<T>& items) {
    return std::string(reinterpret_cast<const char*>(items.data()), items.size() * sizeof(T));
}

class SiteGeometryTest : public ExportModelTest {
protected:
    void SetUp() override {
        ExportModelTest::SetUp();
        std::string error;
        host::Project house;
        ASSERT_TRUE(host::LoadProject(std::filesystem::path(HOST_EXAMPLES_DIR) / "house.json", house, error)) << error;
        addOn_.Host().SetProject(house);
        addOn_.Host().LoadProjectLibraries(error);
        exportrun::CreateOwnerHistory(*exporter_, "T", "Test");
        CXIfcOptions* options = CXIfcOptions::Get();
        ASSERT_NE(options, nullptr);
        savedSite_ = options->GetInt(ifcopt::kOffSiteExport);
        options->SetInt(ifcopt::kOffSiteExport, kSiteMeshes);
    }
    void TearDown() override {
        if (CXIfcOptions* options = CXIfcOptions::Get())
            options->SetInt(ifcopt::kOffSiteExport, savedSite_);
        ExportModelTest::TearDown();
    }
    // The analysis of mesh `index` of the project.
    bool Analyse(int32_t index, CXSiteGeom& geom) {
        ElemTable table(1);
        table.SetTypeId(kFirstRecord, hostkit::kElemMesh);
        table.SetElemIndex(kFirstRecord, index);
        if (!table.FetchElem(kFirstRecord))
            return false;
        geo::TranMat34 transform;
        transform.SetIdentity();
        const bool built = geom.Build(table, kFirstRecord, transform, true);
        table.ReleaseRecord(kFirstRecord);
        return built;
    }
    // A second mesh: a square with level lines given as point lists.
    void AddMesh(const std::vector<std::vector<Vec3>>& lines) {
        host::Element e;
        e.Record() = host::BuiltInDefault(hostkit::kElemMesh);
        e.Record().header.typeId = hostkit::kElemMesh;
        e.Record().header.layer = 1;
        e.Record().header.hasMemo = 1;
        const std::vector<hostkit::HostCoord> coords{{0, 0}, {40, 40}, {50, 40}, {50, 50}, {40, 50}, {40, 40}};
        const std::vector<double> levels{0, 1, 1, 1, 1, 1};
        const std::vector<int32_t> ends{0, 5};
        std::vector<hostkit::HostMeshPoint> points;
        std::vector<int32_t> lineEnds;
        for (const std::vector<Vec3>& line : lines) {
            for (const Vec3& p : line)
                points.push_back(hostkit::HostMeshPoint{p.x, p.y, p.z, 0, 0});
            lineEnds.push_back(int32_t(points.size()));
        }
        e.Record().mesh.poly.points = 5;
        e.Record().mesh.poly.contours = 1;
        e.Record().mesh.levelPoints = int32_t(points.size());
        e.Record().mesh.levelLines = int32_t(lineEnds.size());
        e.memo.slots[hostkit::kMemoCoords] = Bytes(coords);
        e.memo.slots[hostkit::kMemoEnds] = Bytes(ends);
        e.memo.slots[hostkit::kMemoMeshLevels] = Bytes(levels);
        e.memo.slots[hostkit::kMemoMeshPoints] = Bytes(points);
        e.memo.slots[hostkit::kMemoMeshLines] = Bytes(lineEnds);
        addOn_.Host().CurrentProject().AddElement(std::move(e));
    }
    // The representations of the chosen form as the body of a site; the model written, checked and read back.
    SdaiModel ExportSite(int32_t representationType) {
        IfcTypedAggregate<IfcRepresentation_Hnd> representations;
        EXPECT_TRUE(ExportSiteBody(*exporter_, representationType, &representations));
        EXPECT_EQ(representations.GetMemberCount(), 2);
        IfcProductDefinitionShape_Hnd shape = exporter_->CreateProductDefinitionShape(representations, IfcText("Site"));
        IfcElementCompositionEnum composition;
        composition.SetFromText("ELEMENT");
        CreateIfcSite(exporter_->Factory(), IfcGloballyUniqueId("0123456789abcdefABCD_$"), exporter_->GetOwnerHistory(),
                      IfcLabel(), IfcText(), IfcLabel(),
                      exporter_->CreateLocalPlacement(IfcAnyHandle(),
                                                      IfcAxis2Placement(exporter_->GetWorldAxis2Placement3D())),
                      shape, IfcLabel(), composition, IfcCompoundPlaneAngleMeasure(), IfcCompoundPlaneAngleMeasure(),
                      IfcLengthMeasure(), IfcLabel(), IfcPostalAddress_Hnd());
        return WriteCheckAndReadBack("site.ifc");
    }
    // The shape representation of the identifier in the model read back (0 when none).
    SdaiInstance Representation(SdaiModel model, const std::string& identifier) {
        for (SdaiInstance r : Extent(model, "IfcShapeRepresentation")) {
            char* text = nullptr;
            std::string found;
            if (sdaiGetAttrBN(r, "RepresentationIdentifier", sdaiSTRING, &text) && text)
                found = text;
            if (text)
                edmiFree(text);
            if (found == identifier)
                return r;
        }
        return 0;
    }
    int32_t savedSite_ = 4;
};

} // namespace

TEST(SitePartNames, GeneratedSitePartsAndIfcSiteOnly) {
    struct Case {
        const char* name;
        bool site;
    } cases[] = {
        {"IFC2XSI0123abcd", true}, {"IFC2XSI", true},       {"ifc2xSI0123", false}, {"IFC2XSL0123", false},
        {"IFC_SITE", true},        {"ifc_site", true},      {"IFC_SITE2", false},   {"MY IFC_SITE", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSitePartName(c.name), c.site) << c.name;
    EXPECT_FALSE(IsSitePartName(nullptr));
}

TEST_F(SiteGeometryTest, TheHouseTerrainGivesItsOutlineAndLevelLines) {
    CXSiteGeom geom;
    ASSERT_TRUE(Analyse(1, geom));
    ASSERT_EQ(geom.outlineGroupStarts.GetCount(), 1);
    ASSERT_EQ(geom.meshPolylineStarts.GetCount(), 1); // the single level point makes no polyline
    // Five outline points, three of the level line and the single level point.
    EXPECT_EQ(geom.surveyPoints.GetCount(), 9);
    std::vector<int32_t> list;
    for (int32_t k = 0; k < geom.polylines.GetCount(); ++k)
        list.push_back(geom.polylines.At(k));
    ASSERT_EQ(list.size(), 11u);
    EXPECT_EQ(list[5], kGroupEnd);
    EXPECT_EQ(geom.meshPolylineStarts.At(0), 6);
    EXPECT_EQ((std::vector<int32_t>(list.begin() + 6, list.end())), (std::vector<int32_t>{5, 6, 7, kGroupEnd, kListEnd}));
    EXPECT_NEAR(geom.surveyPoints.At(6).x, 6.0, 1e-9);
    EXPECT_NEAR(geom.surveyPoints.At(6).z, -0.35, 1e-9);
}

TEST_F(SiteGeometryTest, CoincidingLevelPointsAreStoredOnce) {
    // A line whose points coincide leaves one survey point; a line through the first outline point reuses it.
    AddMesh({{Vec3(45, 45, 1), Vec3(45, 45, 1)}, {Vec3(44, 44, 1), Vec3(40, 40, 1), Vec3(46, 44, 1)}});
    CXSiteGeom geom;
    ASSERT_TRUE(Analyse(2, geom));
    ASSERT_EQ(geom.outlineGroupStarts.GetCount(), 1);
    // The line of one place holds its index twice; it is a polyline only when two places remain.
    const int32_t outline = 4;
    const int32_t first = geom.FindSurveyPoint(Vec3(40, 40, 1));
    ASSERT_GE(first, 0);
    EXPECT_LT(first, outline);
    EXPECT_GE(geom.FindSurveyPoint(Vec3(45, 45, 1)), outline);
    EXPECT_EQ(geom.surveyPoints.GetCount(), outline + 3);
    ASSERT_GE(geom.meshPolylineStarts.GetCount(), 1);
    const int32_t last = geom.meshPolylineStarts.At(geom.meshPolylineStarts.GetCount() - 1);
    EXPECT_EQ(geom.polylines.At(last + 1), first);
}

TEST_F(SiteGeometryTest, SurveyPointsWithTheLevelLineAndAFootprint) {
    SdaiModel model = ExportSite(exportctx::kRepGeometricSet);
    ASSERT_NE(model, 0u);
    SdaiInstance survey = Representation(model, kSurveyPointsIdentifier);
    ASSERT_NE(survey, 0u);
    const std::vector<SdaiInstance> items = InstanceList(survey, "Items");
    ASSERT_EQ(items.size(), 1u);
    const std::vector<SdaiInstance> elements = InstanceList(items[0], "Elements");
    int points = 0, polylines = 0;
    for (SdaiInstance e : elements) {
        points += IsA(e, "IfcCartesianPoint");
        polylines += IsA(e, "IfcPolyline");
    }
    EXPECT_EQ(points, 9); // every point of the terrain's top once, the level line's among them
    EXPECT_EQ(polylines, 1);
    SdaiInstance footprint = Representation(model, kFootPrintIdentifier);
    ASSERT_NE(footprint, 0u);
    const std::vector<SdaiInstance> curves = InstanceList(InstanceList(footprint, "Items")[0], "Elements");
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_TRUE(IsA(curves[0], "IfcCompositeCurve"));
    ASSERT_EQ(exporter_->SiteElems().elems.GetCount(), 1);
    EXPECT_EQ(exporter_->SiteElems().elems.At(0).typeId, hostkit::kElemMesh);
}

TEST_F(SiteGeometryTest, SurfaceFormWritesOneModelForAllMeshes) {
    AddMesh({});
    SdaiModel model = ExportSite(exportctx::kRepSurfaceModel);
    ASSERT_NE(model, 0u);
    SdaiInstance mesh = Representation(model, kMeshIdentifier);
    ASSERT_NE(mesh, 0u);
    const std::vector<SdaiInstance> items = InstanceList(mesh, "Items");
    ASSERT_EQ(items.size(), 1u);
    ASSERT_TRUE(IsA(items[0], "IfcFaceBasedSurfaceModel"));
    // The house terrain's top: 3 triangles of its outline, two more for each of its 4 level points; the
    // square: 2 triangles.
    EXPECT_EQ(InstanceList(items[0], "FbsmFaces").size(), 13u);
    EXPECT_EQ(exporter_->SiteElems().elems.GetCount(), 2);
    EXPECT_EQ(InstanceList(InstanceList(Representation(model, kFootPrintIdentifier), "Items")[0], "Elements").size(),
              2u);
}

TEST_F(SiteGeometryTest, BrepFormWritesTheBody) {
    SdaiModel model = ExportSite(exportctx::kRepBrep);
    ASSERT_NE(model, 0u);
    SdaiInstance body = Representation(model, kBodyIdentifier);
    ASSERT_NE(body, 0u);
    EXPECT_EQ(Representation(model, kSurveyPointsIdentifier), 0u);
    EXPECT_NE(Representation(model, kFootPrintIdentifier), 0u);
}

TEST_F(SiteGeometryTest, ABodyTooLargeToAnalyseIsWrittenAsItIs) {
    // The only mesh: a square with 250 level points inside, more vertices than the outline analysis takes.
    host::ElementList& meshes = addOn_.Host().CurrentProject().elements[hostkit::kElemMesh];
    meshes.clear();
    std::vector<Vec3> line;
    for (int32_t k = 0; k < 250; ++k)
        line.push_back(Vec3(40.5 + 0.0371 * k, 41.3 + 0.0337 * k + 0.0013 * (k % 7), 1.0 + 0.001 * k));
    AddMesh({line});
    CXSiteGeom geom;
    EXPECT_FALSE(Analyse(1, geom));
    EXPECT_TRUE(geom.valid);
    EXPECT_GT(geom.vertices.GetCount(), 200);

    IfcTypedAggregate<IfcRepresentation_Hnd> representations;
    ASSERT_TRUE(ExportSiteBody(*exporter_, exportctx::kRepGeometricSet, &representations));
    // A mapped body, no survey points, no footprint; the mesh is recorded as written with the site.
    ASSERT_EQ(representations.GetMemberCount(), 1);
    IfcRepresentation_Hnd body = representations[0];
    EXPECT_STREQ(body.GetRepresentationIdentifier().GetText(), kBodyIdentifier);
    EXPECT_EQ(exporter_->SiteElems().elems.GetCount(), 1);
}

TEST_F(SiteGeometryTest, SiteObjectsFollowTheMeshesAndAreRecorded) {
    CXIfcOptions::Get()->SetInt(ifcopt::kOffSiteExport, kSiteMeshesAndObjects);
    // A site part (its name in another letter case) and a part whose name only begins like one.
    auto addPart = [&](const char* name) {
        host::LibPart part;
        part.kind = 4; // an object part
        part.name = name;
        part.unId = std::string("{") + host::GuidText(host::NewGuidValue()) + "}-{" +
                    host::GuidText(host::NewGuidValue()) + "}";
        part.sections.push_back({hostkit::MakeCode("3DSC"), 0, "BLOCK 2, 3, 0.5\n"});
        return addOn_.Host().Library().Add(part);
    };
    auto place = [&](int32_t libIndex, double x) {
        host::Element e;
        e.Record() = host::BuiltInDefault(hostkit::kElemObject);
        e.Record().header.typeId = hostkit::kElemObject;
        e.Record().header.layer = 1;
        e.Record().object.libIndex = libIndex;
        e.Record().object.position[0] = x;
        e.Record().object.position[1] = 30.0;
        return addOn_.Host().CurrentProject().AddElement(std::move(e)).Record().header.index;
    };
    const int32_t site = place(addPart("ifc_site"), 30.0);
    place(addPart("IFC_SITE plan"), 40.0);
    IfcTypedAggregate<IfcRepresentation_Hnd> representations;
    ASSERT_TRUE(ExportSiteBody(*exporter_, exportctx::kRepGeometricSet, &representations));
    const CXElemList& written = exporter_->SiteElems().elems;
    ASSERT_EQ(written.GetCount(), 2);
    EXPECT_EQ(written.At(0).typeId, hostkit::kElemMesh);
    EXPECT_EQ(written.At(1).typeId, hostkit::kElemObject);
    EXPECT_EQ(written.At(1).elemIndex, site);
    // One geometric set per element in the survey points, one set of outlines of both in the footprint.
    IfcShapeRepresentation_Hnd survey = AsIfcShapeRepresentation(representations[0]);
    EXPECT_EQ(survey.GetItems().GetMemberCount(), 2);
    IfcShapeRepresentation_Hnd footprint = AsIfcShapeRepresentation(representations[1]);
    ASSERT_EQ(footprint.GetItems().GetMemberCount(), 1);
    EXPECT_EQ(AsIfcGeometricSet(footprint.GetItems()[0]).GetElements().GetMemberCount(), 2);
}
