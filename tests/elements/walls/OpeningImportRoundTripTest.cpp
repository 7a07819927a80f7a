// The house's walls exported, the file checked and read back: every door's and window's opening, read in the
// terms of its wall, gives back the host door's or window's width, height, place along the wall and sill within
// a millimetre, and the kind of its filling.
#include "elements/walls/CXOpening.h"

#include "binding/IfcGuidRegistry.h"
#include "binding/generated/entities/IfcRelFillsElement.h"
#include "binding/generated/entities/IfcRelVoidsElement.h"
#include "elements/walls/CXWallItem.h"
#include "elements/walls/WallExport.h"
#include "export/ExportMaterials.h"
#include "export/ExportOwnerHistory.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/GeometryIfcSupport.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/PlacementIfc.h"
#include "host/Host.h"
#include "host/ProjectFile.h"
#include "hostkit/Elements.h"
#include "shell/ElemTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace walls;
using namespace geoifc_test;

namespace {

// A host width of 0.9 may thus come back as anything from 0.899 to 0.901.
constexpr double kSameSize = 0.001; // host metres the round trip keeps

// Adds to the base fixture what exporting the house needs: the project with its libraries, a
// material cache, an owner history and an empty GUID registry.
class OpeningRoundTripTest : public ExportModelTest {
protected:
    // The base goes first because addOn_ and exporter_, used below, come from it.
    void SetUp() override {
        ExportModelTest::SetUp();
        std::string error;
        host::Project house;
        ASSERT_TRUE(host::LoadProject(std::filesystem::path(HOST_EXAMPLES_DIR) / "house.json", house, error)) << error;
        addOn_.Host().SetProject(house);
        addOn_.Host().LoadProjectLibraries(error);
        // Opened here and closed in TearDown; the two calls must stay paired.
        exportrun::BeginMaterialCache();
        // The exporter gets a pointer to a member of the fixture, which lives until after
        // TearDown, so the pointer holds for the whole test.
        exporter_->SetMaterialServices(&materials_);
        exportrun::CreateOwnerHistory(*exporter_, "T", "Test");
        // The registry is shared beyond this fixture. Clearing it before and after keeps GUIDs of
        // one test out of the next.
        TheGuidRegistry().ClearAll();
    }
    // Undoes this class's own setup while the base's parts still exist, then lets the base clean
    // up.
    void TearDown() override {
        exportrun::EndMaterialCache();
        TheGuidRegistry().ClearAll();
        ExportModelTest::TearDown();
    }
    exportrun::RunMaterialServices materials_;
};

// The GUID text of a host element as the export writes it into a Tag, compared ignoring letter case.
bool SameGuidText(const std::string& a, const std::string& b) {
    // Equal lengths also make b[k] valid for every k in the loop below.
    if (a.size() != b.size())
        return false;
    // The casts matter: tolower is undefined for the negative values a plain char can have.
    for (size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

// Exports the walls alone; their doors and windows reach the file through them. Then goes from
// each host door or window to its filling in the file, on to the opening and the wall, reads the
// opening with CXOpening and compares it with the host's values.
TEST_F(OpeningRoundTripTest, DoorsAndWindowsComeBackWithTheirOpeningSizes) {
    host::Project& project = addOn_.Host().CurrentProject();
    IfcTypedAggregate<IfcProduct_Hnd> elements(true);
    for (const host::Element& e : project.elements[hostkit::kElemWall]) {
        ElemTable table(1);
        table.SetTypeId(kFirstRecord, hostkit::kElemWall);
        table.SetGuid(kFirstRecord, e.RecordCopy().header.guid);
        ASSERT_TRUE(table.FetchElem(kFirstRecord));
        // The memo is loaded just for walls that say they have one.
        if (table.HasMemoFlag(kFirstRecord)) {
            ASSERT_TRUE(table.LoadMemo(kFirstRecord));
        }
        EXPECT_EQ(ExportIfcWall(*exporter_, table, kFirstRecord, IfcAnyHandle(), &elements), 0);
    }
    const SdaiModel model = WriteCheckAndReadBack("house-openings.ifc");
    ASSERT_NE(model, 0u);
    EdmCurrentModel = model;

    int32_t compared = 0;
    for (int32_t type : {hostkit::kElemDoor, hostkit::kElemWindow}) {
        for (const host::Element& e : project.elements[type]) {
            const hostkit::HostOpening host = e.BodyPart<hostkit::HostOpening>();
            // This table is never fetched; type and GUID are enough to get the GUID as text.
            ElemTable self(1);
            self.SetTypeId(kFirstRecord, type);
            self.SetGuid(kFirstRecord, e.RecordCopy().header.guid);
            const std::string guidText = self.GuidText(kFirstRecord).GetText();
            SCOPED_TRACE(guidText);
            // The filling written for the host element, by its Tag.
            IfcBuildingElement_Hnd filling;
            // The file's instances have numbers of their own, so the Tag is what leads back to the
            // host element. Without a match the handle stays invalid and the check after the loop
            // stops the test.
            for (SdaiInstance instance : Extent(model, type == hostkit::kElemDoor ? "IfcDoor" : "IfcWindow")) {
                const IfcBuildingElement_Hnd candidate(instance);
                const IfcIdentifier tag = candidate.GetTag();
                if (tag.IsSet() == kIfcTrue && SameGuidText(tag.GetText(), guidText))
                    filling = candidate;
            }
            ASSERT_TRUE(filling.IsValid());
            // From the filling through its one fills relation to the opening, and from there
            // through the voids relation to the wall that is cut.
            const IfcTypedAggregate<IfcRelFillsElement_Hnd> fills = filling.GetFillsVoids();
            ASSERT_EQ(fills.GetMemberCount(), 1);
            const IfcOpeningElement_Hnd opening = fills[0].GetRelatingOpeningElement();
            const IfcRelVoidsElement_Hnd voids = opening.GetVoidsElements();
            ASSERT_TRUE(voids.IsValid());
            const IfcElement_Hnd ifcWall = voids.GetRelatingBuildingElement();

            // The wall in the terms the wall reader gives: the host wall's line at the height of the IFC wall.
            ElemTable walls(1);
            walls.SetTypeId(kFirstRecord, hostkit::kElemWall);
            // The door or window names its wall by GUID, which finds the host wall without
            // searching the file.
            walls.SetGuid(kFirstRecord, host.ownerGuid);
            ASSERT_TRUE(walls.FetchElem(kFirstRecord));
            if (walls.HasMemoFlag(kFirstRecord)) {
                ASSERT_TRUE(walls.LoadMemo(kFirstRecord));
            }
            CXWallItem wall;
            ASSERT_TRUE(wall.FromHostElement(walls, kFirstRecord));
            geo::LocalTran wallPlace;
            geo::GetProductLocalTran(wallPlace, ifcWall.GetObjectPlacement(), CXAnyHandle::lengthFactor);
            // The host line gives the place in plan, the IFC wall's placement the height,
            // converted to host units by the length factor.
            wall.params.start.z = wall.params.end.z = wallPlace.origin.z;
            // The height is already in start.z and end.z, so the sill is to be counted from there
            // without a further offset.
            wall.params.baseOffset = 0;

            CXOpening read;
            // No importer and no list for openings that do not fit: such an opening simply fails
            // the assertion.
            ASSERT_TRUE(read.FromIfc(opening, wall, nullptr, nullptr));
            EXPECT_EQ(read.hostType, type);
            EXPECT_NEAR(read.params.width, host.width, kSameSize);
            EXPECT_NEAR(read.params.height, host.height, kSameSize);
            // Both are distances along the wall to the middle of the opening, not to its edge.
            EXPECT_NEAR(read.params.position.x, host.centerPosition, kSameSize);
            EXPECT_NEAR(read.params.position.z, host.sill, kSameSize);
            EXPECT_TRUE(type == hostkit::kElemDoor ? read.filling.IsDoor() : read.filling.IsWindow());
            ++compared;
        }
    }
    // The house has seven doors and windows in all. Without this count the test would also pass if
    // the loops found nothing to compare.
    EXPECT_EQ(compared, 7);
}

} // namespace
