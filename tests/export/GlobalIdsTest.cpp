// One GlobalId per object before a model is written: copies of one property set with the same content become
// one set related to all their objects; a copy whose content differs, a set that a type object holds and any
// other object that repeats a GlobalId keep their content under a new GlobalId; the written model passes the
// checker.
#include "export/ExportGlobalIds.h"
#include "export/ExportOwnerHistory.h"
#include "foundation/Guid.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "psets/PsetIfc.h"

#include "ExportTestSupport.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcBuildingElementProxy.h"
#include "binding/generated/entities/IfcFurnitureType.h"
#include "binding/generated/entities/IfcRepresentationMap.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace exportrun;

namespace {

constexpr const char* kSharedId = "3Gi0000000000000000001";

// A GlobalId of its own for case k.
std::string CaseId(size_t k) { return "3Gi00000000000000000" + std::to_string(10 + k); }

class GlobalIdsTest : public export_test::WriteModelTest {
protected:
    void SetUp() override {
        WriteModelTest::SetUp();
        context_ = std::make_unique<CXIfcExporter>(factory_.get(), nullptr, nullptr, nullptr);
        CreateOwnerHistory(*context_, nullptr, nullptr);
        target_ = pset::ExportTarget{factory_.get(), context_->GetOwnerHistory()};
    }
    void TearDown() override {
        context_.reset();
        WriteModelTest::TearDown();
    }
    IfcBuildingElementProxy_Hnd Proxy(const char* globalId = nullptr) {
        return CreateIfcBuildingElementProxy(
            *factory_,
            globalId ? IfcGloballyUniqueId(globalId) : IfcGloballyUniqueId(NewGlobalIdString().GetText()),
            context_->GetOwnerHistory(), IfcLabel(), IfcText(), IfcLabel(), IfcLocalPlacement_Hnd(),
            IfcProductRepresentation_Hnd(), IfcIdentifier(), IfcElementCompositionEnum());
    }
    // A set of one single value written onto the object under the given GlobalId, as the tree writes a copy.
    IfcPropertySet_Hnd SetOn(const IfcAnyHandle& object, const char* value, const char* globalId = kSharedId) {
        IfcPropertySingleValue_Hnd single = pset::NewSingleValue(target_, "FireRating", IfcValue(IfcLabel(value)));
        IfcPropertySet_Hnd set = pset::NewPropertySet(target_, globalId, "Pset_Common", nullptr, {single});
        pset::RelateSet(target_, object, set, nullptr, nullptr);
        return set;
    }
    // The GlobalIds of every IfcRoot of the model, and whether one of them came twice.
    bool AllGlobalIdsUnique() {
        IfcTypedAggregate<IfcRoot_Hnd> roots;
        GetAllIfcRoot(*factory_, roots);
        std::set<std::string> seen;
        for (int32_t i = 0; i < roots.GetMemberCount(); ++i)
            if (!seen.insert(pset::TextOf(roots.GetAt(i).GetGlobalId()).GetText()).second)
                return false;
        return true;
    }
    static std::vector<IfcPropertySet_Hnd> SetsOf(const IfcAnyHandle& object) {
        std::vector<IfcPropertySet_Hnd> sets;
        for (const IfcRelDefinesByProperties_Hnd& relation : pset::PropertyRelationsOf(object))
            sets.push_back(AsIfcPropertySet(relation.GetRelatingPropertyDefinition()));
        return sets;
    }
    std::unique_ptr<CXIfcExporter> context_;
    pset::ExportTarget target_;
};

} // namespace

TEST_F(GlobalIdsTest, CopiesOfOneSetBecomeOneSetOfAllTheirObjects) {
    const IfcBuildingElementProxy_Hnd a = Proxy(), b = Proxy(), c = Proxy();
    const IfcPropertySet_Hnd kept = SetOn(a, "REI 90");
    SetOn(b, "REI 90");
    SetOn(c, "REI 90");
    const GlobalIdRepairs repairs = MakeGlobalIdsUnique(*factory_);
    EXPECT_EQ(repairs.mergedSets, 2);
    EXPECT_EQ(repairs.renewed, 0);
    for (const IfcAnyHandle& object : {IfcAnyHandle(a), IfcAnyHandle(b), IfcAnyHandle(c)}) {
        const std::vector<IfcPropertySet_Hnd> sets = SetsOf(object);
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0].GetInstanceId(), kept.GetInstanceId());
    }
    // One relationship holds the three objects.
    ASSERT_EQ(kept.GetPropertyDefinitionOf().GetMemberCount(), 1);
    EXPECT_EQ(kept.GetPropertyDefinitionOf().GetAt(0).GetRelatedObjects().GetMemberCount(), 3);
    EXPECT_TRUE(AllGlobalIdsUnique());
    EXPECT_EQ(WriteAndCheck("shared.ifc"), "");
}

TEST_F(GlobalIdsTest, WhatDiffersKeepsItsContentUnderANewGlobalId) {
    struct Case {
        const char* what;
        bool otherValue;     // the second copy says something else
        bool heldByType;     // the second copy is also a type object's set
        bool sameElementIds; // two elements with one GlobalId, no set
    } cases[] = {
        {"a copy whose value differs", true, false, false},
        {"a copy that a type object holds", false, true, false},
        {"two elements of one GlobalId", false, false, true},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        const std::string id = CaseId(k);
        const IfcBuildingElementProxy_Hnd a = Proxy(c.sameElementIds ? id.c_str() : nullptr);
        const IfcBuildingElementProxy_Hnd b = Proxy(c.sameElementIds ? id.c_str() : nullptr);
        if (!c.sameElementIds) {
            SetOn(a, "REI 90", id.c_str());
            const IfcPropertySet_Hnd second = SetOn(b, c.otherValue ? "REI 30" : "REI 90", id.c_str());
            if (c.heldByType) {
                IfcTypedAggregate<IfcPropertySetDefinition_Hnd> held(true);
                held.AddHandle(second);
                CreateIfcFurnitureType(*factory_, IfcGloballyUniqueId(NewGlobalIdString().GetText()),
                                       context_->GetOwnerHistory(), IfcLabel("Type"), IfcText(), IfcLabel(),
                                       held, IfcTypedAggregate<IfcRepresentationMap_Hnd>(), IfcLabel(),
                                       IfcLabel(), IfcAssemblyPlaceEnum(IfcAssemblyPlaceEnum::NOTDEFINED));
            }
        }
        const GlobalIdRepairs repairs = MakeGlobalIdsUnique(*factory_);
        EXPECT_EQ(repairs.mergedSets, 0);
        EXPECT_EQ(repairs.renewed, 1);
        EXPECT_TRUE(AllGlobalIdsUnique());
        if (!c.sameElementIds) {
            // Each object keeps a set of its own with its own value.
            ASSERT_EQ(SetsOf(a).size(), 1u);
            ASSERT_EQ(SetsOf(b).size(), 1u);
            EXPECT_NE(SetsOf(a)[0].GetInstanceId(), SetsOf(b)[0].GetInstanceId());
        }
        // The next case starts from a model without repeated GlobalIds.
        EXPECT_EQ(MakeGlobalIdsUnique(*factory_).renewed, 0);
    }
    EXPECT_EQ(WriteAndCheck("renewed.ifc"), "");
}

// A GlobalId of another length than the usual 22 characters (one a file brought in) is found repeated as well;
// the model is not written, its remaining GlobalId being of that length.
TEST_F(GlobalIdsTest, ARepeatedGlobalIdOfAnotherLengthIsRenewed) {
    const IfcBuildingElementProxy_Hnd a = Proxy("0123456789abcdefghijklmn");
    const IfcBuildingElementProxy_Hnd b = Proxy("0123456789abcdefghijklmn");
    EXPECT_EQ(MakeGlobalIdsUnique(*factory_).renewed, 1);
    EXPECT_TRUE(AllGlobalIdsUnique());
    EXPECT_STRNE(pset::TextOf(a.GetGlobalId()).GetText(), pset::TextOf(b.GetGlobalId()).GetText());
}
