// The import walk's visit: an object reaches its importer with the caller's import context, whatever handle
// class the walk sees it through.
#include "binding/IfcValueFixture.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcWall.h"
#include "import/CXIfcImporter.h"
#include "import/ImportDispatch.h"
#include "services/LeastServices.h"

#include <vector>

namespace {

using binding_test::IfcModelTest;

// The element importers as a recorder: the kind, the instance and the context of every object sent.
struct RecordingImporters : services::LeastElementCommands {
    bool ImportObject(services::ImporterKind kind, const IfcAnyHandle& object, CXIfcImporter& importer) override {
        kinds.push_back(kind);
        instances.push_back(object.GetInstanceId());
        contexts.push_back(&importer);
        return true;
    }
    std::vector<services::ImporterKind> kinds;
    std::vector<SdaiInstance> instances;
    std::vector<const CXIfcImporter*> contexts;
};

TEST_F(IfcModelTest, AVisitHandsTheObjectAndTheCallersContextToItsImporter) {
    addOn_.Host().Files().SetRoot(folder_ / "host");
    RecordingImporters importers;
    services::ScopedService<services::ElementCommands> scoped(importers);
    IfcWall_Hnd wall(New("IfcWall"));
    IfcWall_Hnd otherWall(New("IfcWall"));
    CXIfcImporter importer;
    // Seen through its supertypes' handles, a wall still goes to the wall importer.
    IfcProduct_Hnd product(wall);
    import::ImportVisit(product, importer);
    IfcObject_Hnd object(otherWall);
    import::ImportVisit(object, importer);
    EXPECT_EQ(importers.kinds, (std::vector<services::ImporterKind>{services::ImporterKind::Wall,
                                                                     services::ImporterKind::Wall}));
    EXPECT_EQ(importers.instances, (std::vector<SdaiInstance>{wall.GetInstanceId(), otherWall.GetInstanceId()}));
    EXPECT_EQ(importers.contexts, (std::vector<const CXIfcImporter*>{&importer, &importer}));
}

} // namespace
