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
    // Each call appends one entry to all three vectors, so the same index in each describes the
    // same call. Returning true reports the object as imported without creating anything.
    bool ImportObject(services::ImporterKind kind, const IfcAnyHandle& object, CXIfcImporter& importer) override {
        kinds.push_back(kind);
        instances.push_back(object.GetInstanceId());
        contexts.push_back(&importer);
        return true;
    }
    std::vector<services::ImporterKind> kinds;
    std::vector<SdaiInstance> instances;
    // Addresses rather than copies, because the test asks whether the very same context arrives.
    // They are only compared, never followed.
    std::vector<const CXIfcImporter*> contexts;
};

// Replaces the element importers with the recorder, visits two walls through handles of different
// supertypes, then compares kinds, instances and contexts in call order.
TEST_F(IfcModelTest, AVisitHandsTheObjectAndTheCallersContextToItsImporter) {
    addOn_.Host().Files().SetRoot(folder_ / "host");
    RecordingImporters importers;
    // Declared after the recorder and so destroyed before it, which means the registration ends
    // while the recorder still exists.
    services::ScopedService<services::ElementCommands> scoped(importers);
    IfcWall_Hnd wall(New("IfcWall"));
    // A second wall instead of the first one again, so the recorded instances also show which
    // visit produced which entry.
    IfcWall_Hnd otherWall(New("IfcWall"));
    CXIfcImporter importer;
    // Seen through its supertypes' handles, a wall still goes to the wall importer.
    IfcProduct_Hnd product(wall);
    import::ImportVisit(product, importer);
    // IfcObject lies further up than IfcProduct, so this handle's class says even less about the
    // wall. The kind has to come from the instance itself.
    IfcObject_Hnd object(otherWall);
    import::ImportVisit(object, importer);
    EXPECT_EQ(importers.kinds, (std::vector<services::ImporterKind>{services::ImporterKind::Wall,
                                                                     services::ImporterKind::Wall}));
    // The ids are read from the original wall handles, which shows that going through a supertype
    // handle keeps the identity of the instance.
    EXPECT_EQ(importers.instances, (std::vector<SdaiInstance>{wall.GetInstanceId(), otherWall.GetInstanceId()}));
    // Both entries must be the address of the one local importer; a copy made on the way would
    // fail here even with equal content.
    EXPECT_EQ(importers.contexts, (std::vector<const CXIfcImporter*>{&importer, &importer}));
}

// The first kind test an object passes decides: a subtype goes where its own row sends it even when a row of its
// supertype comes later, and a supertype's row takes the subtypes that have none.
TEST_F(IfcModelTest, TheDispatchOrderChoosesOneImporterPerKind) {
    using import::DispatchVerdict;
    using services::ImporterKind;
    // The kind counts only when the verdict is Importer. Rows with another verdict still have to
    // fill the field and all use DistributionElement, which expects nothing about the result.
    struct Case {
        const char* entity;
        DispatchVerdict verdict;
        ImporterKind kind;
    };
    // IfcWallStandardCase shows the supertype rule: it is a subtype of IfcWall and is expected to
    // give ImporterKind::Wall. Several entities may share a kind, as IfcDoor and IfcWindow do with
    // DoorWindow. The two Unhandled rows, IfcAnnotation and IfcZone, are subtypes of IfcObject,
    // while the two Ignored ones, IfcPropertySet and IfcCartesianPoint, are not. Each row is
    // checked on an instance of its own, so the order of this table has no bearing on the dispatch
    // order being tested.
    const Case cases[] = {
        {"IfcFlowTerminal", DispatchVerdict::Importer, ImporterKind::DistributionElement},
        {"IfcFurnishingElement", DispatchVerdict::Importer, ImporterKind::Furniture},
        {"IfcRailing", DispatchVerdict::Importer, ImporterKind::Railing},
        {"IfcCurtainWall", DispatchVerdict::Importer, ImporterKind::CurtainWall},
        {"IfcWallStandardCase", DispatchVerdict::Importer, ImporterKind::Wall},
        {"IfcStairFlight", DispatchVerdict::Importer, ImporterKind::StairFlight},
        {"IfcStair", DispatchVerdict::Importer, ImporterKind::Stair},
        {"IfcSlab", DispatchVerdict::Importer, ImporterKind::Slab},
        {"IfcRampFlight", DispatchVerdict::Importer, ImporterKind::RampFlight},
        {"IfcRamp", DispatchVerdict::Importer, ImporterKind::Ramp},
        {"IfcRoof", DispatchVerdict::Importer, ImporterKind::Roof},
        {"IfcSpace", DispatchVerdict::Importer, ImporterKind::Space},
        {"IfcCovering", DispatchVerdict::Importer, ImporterKind::Covering},
        {"IfcColumn", DispatchVerdict::Importer, ImporterKind::Column},
        {"IfcBuildingElementProxy", DispatchVerdict::Importer, ImporterKind::BuildingElementProxy},
        {"IfcBeam", DispatchVerdict::Importer, ImporterKind::Beam},
        {"IfcProxy", DispatchVerdict::Importer, ImporterKind::Proxy},
        {"IfcDoor", DispatchVerdict::Importer, ImporterKind::DoorWindow},
        {"IfcWindow", DispatchVerdict::Importer, ImporterKind::DoorWindow},
        {"IfcElementAssembly", DispatchVerdict::Decomposition, ImporterKind::DistributionElement},
        {"IfcGrid", DispatchVerdict::Importer, ImporterKind::Grid},
        {"IfcOpeningElement", DispatchVerdict::Opening, ImporterKind::DistributionElement},
        {"IfcTransportElement", DispatchVerdict::Importer, ImporterKind::StructuralElement},
        {"IfcFooting", DispatchVerdict::Importer, ImporterKind::StructuralElement},
        {"IfcMember", DispatchVerdict::Importer, ImporterKind::StructuralElement},
        {"IfcPile", DispatchVerdict::Importer, ImporterKind::StructuralElement},
        {"IfcPlate", DispatchVerdict::Importer, ImporterKind::StructuralElement},
        {"IfcReinforcingBar", DispatchVerdict::Importer, ImporterKind::StructuralElement},
        {"IfcFastener", DispatchVerdict::Importer, ImporterKind::StructuralElement},
        {"IfcAnnotation", DispatchVerdict::Unhandled, ImporterKind::DistributionElement},
        {"IfcZone", DispatchVerdict::Unhandled, ImporterKind::DistributionElement},
        {"IfcPropertySet", DispatchVerdict::Ignored, ImporterKind::DistributionElement},
        {"IfcCartesianPoint", DispatchVerdict::Ignored, ImporterKind::DistributionElement},
    };
    // The checks are non-fatal, so one wrong row does not hide the rows after it.
    for (const Case& c : cases) {
        // All rows share the same assertions, so without the entity name a failure would not tell
        // which row it belongs to.
        SCOPED_TRACE(c.entity);
        // The general handle gives no hint of the entity in its C++ type. Only the classification
        // is asked for here, so no importer service has to be registered as in the visit test.
        const import::DispatchResult result = import::ClassifyForImport(IfcAnyHandle(New(c.entity)));
        EXPECT_EQ(result.verdict, c.verdict);
        // For IfcOpeningElement, for example, the verdict Opening is compared and the kind is left
        // unchecked.
        if (c.verdict == DispatchVerdict::Importer)
            EXPECT_EQ(result.kind, c.kind);
    }
}

} // namespace
