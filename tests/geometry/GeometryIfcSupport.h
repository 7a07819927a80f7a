// Shared pieces of the tests of geometry written to IFC: a write model with an export context over it, the
// independent checker, and the written file read back into a second model of the data manager, with small
// readers of its instances through the toolkit's own calls.
#pragma once

#include "binding/IfcFactorySession.h"
#include "binding/IfcValueFixture.h"
#include "edmkit/sdai.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "math/Vec3.h"
#include "math/VecMath.h"
#include "support/IfcChecker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace geoifc_test {

// The checker's verdict on a STEP file: empty when it passed, else its report.
inline std::string CheckStepFile(const std::filesystem::path& file) { return test_support::IfcCheckerReport(file); }

// Instances and values of a model read back, through the toolkit's calls.
inline SdaiInstance InstanceAttr(SdaiInstance instance, const char* name) {
    SdaiInstance value = 0;
    return sdaiGetAttrBN(instance, name, sdaiINSTANCE, &value) ? value : 0;
}
inline double RealAttr(SdaiInstance instance, const char* name) {
    double value = 0;
    return sdaiGetAttrBN(instance, name, sdaiREAL, &value) ? value : 0.0;
}
inline std::vector<SdaiInstance> InstanceList(SdaiInstance instance, const char* name) {
    std::vector<SdaiInstance> out;
    SdaiAggr aggregate = 0;
    if (!sdaiGetAttrBN(instance, name, sdaiAGGR, &aggregate) || !aggregate)
        return out;
    for (SdaiInteger i = 0; i < sdaiGetMemberCount(aggregate); ++i) {
        SdaiInstance member = 0;
        sdaiGetAggrByIndex(aggregate, i, sdaiINSTANCE, &member);
        out.push_back(member);
    }
    return out;
}
inline std::vector<double> RealList(SdaiInstance instance, const char* name) {
    std::vector<double> out;
    SdaiAggr aggregate = 0;
    if (!sdaiGetAttrBN(instance, name, sdaiAGGR, &aggregate) || !aggregate)
        return out;
    for (SdaiInteger i = 0; i < sdaiGetMemberCount(aggregate); ++i) {
        double v = 0;
        sdaiGetAggrByIndex(aggregate, i, sdaiREAL, &v);
        out.push_back(v);
    }
    return out;
}
inline Vec3 PointOf(SdaiInstance point) {
    std::vector<double> c = RealList(point, "Coordinates");
    return Vec3(c.size() > 0 ? c[0] : 0, c.size() > 1 ? c[1] : 0, c.size() > 2 ? c[2] : 0);
}
inline Vec3 DirectionOf(SdaiInstance direction) {
    std::vector<double> c = RealList(direction, "DirectionRatios");
    return Vec3(c.size() > 0 ? c[0] : 0, c.size() > 1 ? c[1] : 0, c.size() > 2 ? c[2] : 0);
}
inline bool IsA(SdaiInstance instance, const char* entity) {
    return instance && EdmIsKindOf(instance, EdmGetEntityDefinition(entity));
}

// The volume enclosed by the faces of a faceted brep read back: per bound, the fan volumes of its loop.
inline double FacetedBrepVolume(SdaiInstance brep) {
    double sixTimes = 0;
    for (SdaiInstance face : InstanceList(InstanceAttr(brep, "Outer"), "CfsFaces"))
        for (SdaiInstance bound : InstanceList(face, "Bounds")) {
            SdaiBoolean orientation = sdaiTRUE;
            sdaiGetAttrBN(bound, "Orientation", sdaiBOOLEAN, &orientation);
            std::vector<Vec3> p;
            for (SdaiInstance point : InstanceList(InstanceAttr(bound, "Bound"), "Polygon"))
                p.push_back(PointOf(point));
            double loop = 0;
            for (size_t k = 1; k + 1 < p.size(); ++k)
                loop += math::Dot(p[0], math::Cross(p[k], p[k + 1]));
            sixTimes += orientation == sdaiTRUE ? loop : -loop;
        }
    return sixTimes / 6.0;
}

// A fresh write model with an export context over it.
class ExportModelTest : public binding_test::IfcModelTest {
protected:
    void SetUp() override {
        IfcModelTest::SetUp();
        SdaiModel model = EdmCurrentModel;
        factory_ = std::make_unique<IfcFactory>(); // a new session leaves no model current
        EdmCurrentModel = model;
        exporter_ = std::make_unique<CXIfcExporter>(factory_.get(), nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        exporter_.reset();
        factory_.reset();
        IfcModelTest::TearDown();
    }
    // Writes the model, has the checker judge it and reads it back into a second model; answers that model
    // (0 when any step failed, with the reason recorded as a test failure).
    SdaiModel WriteCheckAndReadBack(const char* name) {
        std::filesystem::path file = folder_ / name;
        SdaiInteger written = 0, errors = 0;
        if (EdmWriteStepFile("Rep", nullptr, "M", file.c_str(), nullptr, nullptr, 0, 0, &written, &errors, nullptr) !=
            0) {
            ADD_FAILURE() << "the model could not be written";
            return 0;
        }
        std::string verdict = CheckStepFile(file);
        if (!verdict.empty()) {
            ADD_FAILURE() << verdict;
            return 0;
        }
        std::string readName = std::string("R") + std::to_string(++readCount_);
        SdaiInteger read = 0;
        if (EdmReadStepFile(file.c_str(), nullptr, nullptr, "Rep", (readName + "_HDR").c_str(), readName.c_str(), "",
                            "", 0, 0x2040040, &read) != 0) {
            ADD_FAILURE() << "the written file could not be read back";
            return 0;
        }
        SdaiRepository repository = 0;
        EdmOpenRepositoryByName("Rep", false, &repository);
        SdaiModel model = EdmOpenModelByName(repository, readName.c_str(), false);
        if (!model)
            ADD_FAILURE() << "the model read back cannot be opened";
        return model;
    }
    std::vector<SdaiInstance> Extent(SdaiModel model, const char* entity) {
        std::vector<SdaiInstance> out;
        SdaiAggr extent = sdaiGetEntityExtentBN(model, entity);
        for (SdaiInteger i = 0; extent && i < sdaiGetMemberCount(extent); ++i) {
            SdaiInstance member = 0;
            sdaiGetAggrByIndex(extent, i, sdaiINSTANCE, &member);
            out.push_back(member);
        }
        return out;
    }

    std::unique_ptr<IfcFactory> factory_;
    std::unique_ptr<CXIfcExporter> exporter_;
    int readCount_ = 0;
};

} // namespace geoifc_test
