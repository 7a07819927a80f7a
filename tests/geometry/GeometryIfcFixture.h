// Test fixture for the IFC readers of the geometry: a fresh data-manager database with the IFC 2x2 schema (as
// in the binding tests), hand-written STEP files of tests/fixtures/geometry-ifc read into a model that is made
// current, handles on their instances by STEP number, the report text, and the independent checker on files.
#pragma once

#include "binding/IfcValueFixture.h"
#include "edm/EdmFiles.h"
#include "edm/EdmState.h"
#include "foundation/CXMessageLog.h"
#include "geometry/CXAnyHandle.h"
#include "support/IfcChecker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace geometry_test {

inline const std::filesystem::path kGeometryIfcFixtures =
    std::filesystem::path(IFC2X2_SOURCE_DIR) / "tests" / "fixtures" / "geometry-ifc";

// Runs the independent checker on a STEP file; the checker's output when it fails.
inline ::testing::AssertionResult PassesChecker(const std::filesystem::path& file) {
    return test_support::PassesIfcChecker(file);
}

class GeometryIfcTest : public binding_test::IfcModelTest {
protected:
    void SetUp() override {
        IfcModelTest::SetUp();
        savedLength_ = CXAnyHandle::lengthFactor;
        savedAngle_ = CXAnyHandle::angleFactor;
        CXAnyHandle::lengthFactor = 1000.0;
        CXAnyHandle::angleFactor = 57.29577951308232;
        addOn_.Host().ClearReport();
    }
    void TearDown() override {
        CXAnyHandle::lengthFactor = savedLength_;
        CXAnyHandle::angleFactor = savedAngle_;
        EdmReportStepIds = false;
        IfcModelTest::TearDown();
    }

    // Reads the fixture into model "F" (after checking it with the independent checker) and makes it current.
    void Load(const char* name, bool check = true) {
        const std::filesystem::path file = kGeometryIfcFixtures / name;
        if (check) {
            ASSERT_TRUE(PassesChecker(file)) << name;
        }
        SdaiInteger read = 0;
        ASSERT_EQ(EdmReadStepFile(file.c_str(), nullptr, nullptr, "Rep", "F_HDR", "F", "", "", 0, kStepReadOptions,
                                  &read),
                  0)
            << name << ": " << edmiGetStepErrorText();
        SdaiRepository repository = 0;
        ASSERT_EQ(EdmOpenRepositoryByName("Rep", true, &repository), 0);
        model_ = EdmOpenModelByName(repository, "F", true);
        ASSERT_NE(model_, 0u);
        EdmCurrentModel = model_;
        EdmReportStepIds = true;
    }

    // A typed handle on instance #id of the loaded file.
    template <class Handle>
    Handle At(int32_t id) {
        SdaiInstance instance = edmiGetInstanceByStepId(model_, id);
        EXPECT_NE(instance, 0u) << "#" << id;
        return Handle(instance);
    }

    std::string Report() {
        gMessageLog.Append("\n"); // completes a pending line
        return addOn_.Host().ReportText();
    }

    SdaiModel model_ = 0;
    double savedLength_ = 1000.0;
    double savedAngle_ = 57.29577951308232;
};

} // namespace geometry_test
