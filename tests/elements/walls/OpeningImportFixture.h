// Test fixture of the opening, door and window importers: the hand-written file
// tests/fixtures/openings/wall-openings.ifc read into a model on a hosted add-on that has the example project's
// library, an import context over the model, the program's library-part makers, and a host wall for the
// openings to cut.
#pragma once

#include "binding/IfcAggregate.h"
#include "binding/IfcValueFixture.h"
#include "edm/EdmFiles.h"
#include "elements/objects/ObjectLibPartMakers.h"
#include "elements/walls/CXWallItem.h"
#include "elements/walls/WallConstants.h"
#include "foundation/CXMessageLog.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/ifc/RepresentationReuse.h"
#include "geometry/ifc/ShapeConversion.h"
#include "host/Host.h"
#include "host/ProjectFile.h"
#include "hostkit/Elements.h"
#include "hostkit/HostApi.h"
#include "import/CXIfcImporter.h"
#include "services/LeastServices.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "support/IfcChecker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace openings_test {

using namespace walls;

// The element commands as far as these tests reach them: the program's library-part makers.
class ObjectMakersCommands : public services::LeastElementCommands {
public:
    geo::LibPartMakers* ImportLibPartMakers() override { return &elements::TheObjectLibPartMakers(); }
};


inline const std::filesystem::path kOpeningFixtures =
    std::filesystem::path(IFC2X2_SOURCE_DIR) / "tests" / "fixtures" / "openings";

// Instance numbers of tests/fixtures/openings/wall-openings.ifc.
enum : int32_t {
    kProject = 16, kWall = 31, kRecess = 109, kEmptyOpening = 129, kNoBodyOpening = 141, kBoxOpening = 155, kLimitOpening = 165, kRebatedOpening = 186,
    kDoorOpening = 209, kDoor = 214, kLostDoor = 301, kCyclicDoor = 401, kFreeDoor = 501,
};

// The fixture file read into a model on a hosted add-on with the example library, an import context over it
// and the program's library-part makers.
class OpeningFileTest : public binding_test::IfcModelTest {
protected:
    void SetUp() override {
        IfcModelTest::SetUp();
        savedLength_ = CXAnyHandle::lengthFactor;
        CXAnyHandle::lengthFactor = 1000.0; // the file is in millimetres
        std::string error;
        host::Project house;
        ASSERT_TRUE(host::LoadProject(std::filesystem::path(HOST_EXAMPLES_DIR) / "house.json", house, error)) << error;
        addOn_.Host().SetProject(house);
        addOn_.Host().SetProjectFile(std::filesystem::path(HOST_EXAMPLES_DIR) / "house.json");
        std::filesystem::create_directories(folder_ / "home");
        addOn_.Host().Files().SetRoot(folder_ / "home");
        ASSERT_TRUE(addOn_.Host().LoadProjectLibraries(error)) << error;
        addOn_.Host().ClearReport();
        commands_.emplace(objectMakers_);
        Load("wall-openings.ifc");
        importer_ = std::make_unique<CXIfcImporter>();
        importer_->project = At<IfcProject_Hnd>(kProject);
        wallGuid_ = AddHostWall();
    }
    void TearDown() override {
        importer_.reset();
        commands_.reset();
        CXAnyHandle::lengthFactor = savedLength_;
        EdmReportStepIds = false;
        IfcModelTest::TearDown();
    }

    // The file is read as it stands: its lost door's opening voids no element, which the schema forbids and
    // the importers must survive (OpeningImportTest checks that this is the checker's only objection).
    void Load(const char* name) {
        const std::filesystem::path file = kOpeningFixtures / name;
        SdaiInteger read = 0;
        ASSERT_EQ(EdmReadStepFile(file.c_str(), nullptr, nullptr, "Rep", "F_HDR", "F", "", "", 0, kStepReadOptions,
                                  &read),
                  0)
            << name;
        SdaiRepository repository = 0;
        ASSERT_EQ(EdmOpenRepositoryByName("Rep", true, &repository), 0);
        model_ = EdmOpenModelByName(repository, "F", true);
        ASSERT_NE(model_, 0u);
        EdmCurrentModel = model_;
        EdmReportStepIds = true; // report lines name instances by their STEP numbers
    }
    template <class Handle>
    Handle At(int32_t id) {
        const SdaiInstance instance = edmiGetInstanceByStepId(model_, id);
        EXPECT_NE(instance, 0u) << "#" << id;
        return Handle(instance);
    }

    hostkit::HostGuid AddHostWall() {
        host::Element e;
        e.Record() = host::BuiltInDefault(hostkit::kElemWall);
        e.Record().wall.begin[0] = 0, e.Record().wall.begin[1] = 100;
        e.Record().wall.end[0] = 5, e.Record().wall.end[1] = 100;
        return addOn_.Host().CurrentProject().AddElement(std::move(e)).Record().header.guid;
    }

    host::Project& Project() { return addOn_.Host().CurrentProject(); }
    std::string Report() {
        gMessageLog.Append("\n");
        return addOn_.Host().ReportText();
    }
    int32_t HiddenLayer() {
        for (int32_t k = 1; k <= GetLayerCount(); ++k)
            if (std::string(GetLayerName(k).GetText()) == "IfcOpening2Hide")
                return k;
        return 0;
    }
    // Live objects on the hidden layer, and subtraction links onto the host wall.
    int32_t HiddenObjects() {
        const int32_t layer = HiddenLayer();
        int32_t count = 0;
        for (const host::Element& object : Project().elements[hostkit::kElemObject])
            count += !object.deleted && layer > 0 && object.RecordCopy().header.layer == layer;
        return count;
    }
    int32_t LinksOntoWall() {
        int32_t count = 0;
        for (const host::SolidLink& link : Project().solidLinks)
            count += std::memcmp(&link.target, &wallGuid_, sizeof wallGuid_) == 0;
        return count;
    }
    int32_t LiveObjects() {
        int32_t count = 0;
        for (const host::Element& object : Project().elements[hostkit::kElemObject])
            count += !object.deleted;
        return count;
    }

    // The fixture's wall as the wall reader describes it: along x from 0 to 5, 0.3 thick to its left.
    static void DescribeWall(CXWallItem& wall, const Vec3& start = Vec3(0, 0, 0), const Vec3& end = Vec3(5, 0, 0)) {
        wall.params.kind = kWallStraight;
        wall.params.start = start;
        wall.params.end = end;
        wall.params.thickness = wall.params.thickness2 = 0.3;
        wall.params.flipped = 1;
        wall.isValid = 1;
    }

    SdaiModel model_ = 0;
    double savedLength_ = 1000.0;
    ObjectMakersCommands objectMakers_;
    std::optional<services::ScopedService<services::ElementCommands>> commands_;
    std::unique_ptr<CXIfcImporter> importer_;
    hostkit::HostGuid wallGuid_{};
};

} // namespace openings_test
