// Test fixture of the property-set exchanges: the conversion configuration's hosted add-on and model (a small
// building with one wall, made through the binding), with host elements that carry listing-database
// assignments, the export option "Extended Properties", and counters of the model's property instances.
#pragma once

#include "../ConfigFixture.h"

#include "binding/IfcBinding.h"
#include "edm/EdmWrappers.h"
#include "foundation/Guid.h"
#include "hostkit/Listing.h"
#include "psets/PsetIfc.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"

#include <string>
#include <vector>

class PsetExchangeTest : public ConfigModelTest {
protected:
    static constexpr int32_t kExtendedOption = 31; // the option byte of "Extended Properties"

    void SetUp() override {
        ConfigModelTest::SetUp();
        target_.factory = file_.get();
        target_.ownerHistory = building_.project.GetOwnerHistory();
    }
    void TearDown() override {
        SetExtendedOption(false);
        ConfigModelTest::TearDown();
    }

    static void SetExtendedOption(bool on) {
        if (CXIfcOptions* options = CXIfcOptions::Get())
            options->SetByte(kExtendedOption, on ? 1 : 0);
    }

    // Database 1 "Costs": key K1 "Walls", unit M2 "square metre", components C1 and C2 of K1, descriptor D1.
    void AddListingDatabase() {
        host::ListDatabase db;
        db.name = "Costs";
        db.items[hostkit::kListKey] = {{"K1", "Walls", "", "", 0, 0, ""}};
        db.items[hostkit::kListUnit] = {{"M2", "square metre", "", "", 0, 0, ""}};
        db.items[hostkit::kListComponent] = {{"C1", "Plaster", "K1", "M2", 12.5, 2, ""},
                                             {"C2", "Paint", "K1", "M2", 3.0, 1, ""}};
        db.items[hostkit::kListDescriptor] = {{"D1", "", "K1", "", 0, 0, "Load-bearing wall"}};
        project().listDatabases.push_back(db);
    }

    // A wall with the given assignments (reference kind 0: database 1 and item number).
    hostkit::HostGuid AddWall(std::vector<host::ListEntry> components, std::vector<host::ListEntry> descriptors) {
        host::Element& e = AddElement(hostkit::kElemWall, [&](host::Element& el) {
            el.MutableListings().components = std::move(components);
            el.MutableListings().descriptors = std::move(descriptors);
        });
        return e.Record().header.guid;
    }
    static host::ListEntry ByIndex(int32_t item) { return host::ListEntry{"", 1, item, hostkit::kListRefByIndex}; }

    // A one-record table of the element, fetched.
    void Load(ElemTable& table, int32_t type, const hostkit::HostGuid& guid) {
        table.SetTypeId(kFirstRecord, type);
        table.SetGuid(kFirstRecord, guid);
        ASSERT_TRUE(table.FetchElem(kFirstRecord));
    }

    static int32_t CountOf(const char* entity) {
        SdaiAggr extent = EdmGetEntityExtent(EdmGetEntityDefinition(entity));
        return extent ? int32_t(EdmGetMemberCount(extent)) : 0;
    }

    // A new wall object in the model (no placement or shape: the property tests need only its relations).
    IfcWallStandardCase_Hnd NewWall() {
        return CreateIfcWallStandardCase(
            *file_, IfcGloballyUniqueId(NewGlobalIdString().GetText()), target_.ownerHistory, IfcLabel("W"),
            IfcText(), IfcLabel(), IfcObjectPlacement_Hnd(), IfcProductRepresentation_Hnd(), IfcIdentifier());
    }

    // The sets related to the object, by name, in relation order.
    static std::vector<IfcPropertySet_Hnd> SetsNamed(const IfcAnyHandle& object, const char* name) {
        std::vector<IfcPropertySet_Hnd> out;
        for (const IfcRelDefinesByProperties_Hnd& relation : pset::PropertyRelationsOf(object)) {
            IfcPropertySet_Hnd set = AsIfcPropertySet(relation.GetRelatingPropertyDefinition());
            if (set.IsValid() && pset::TextOf(set.GetName()).IsEqualExact(name))
                out.push_back(set);
        }
        return out;
    }
    static std::vector<std::string> MemberNames(const std::vector<IfcProperty_Hnd>& members) {
        std::vector<std::string> out;
        for (const IfcProperty_Hnd& member : members)
            out.push_back(pset::TextOf(member.GetName()).GetText());
        return out;
    }

    // Writes the model and has the checker judge it; its report becomes the failure message.
    void ExpectValidFile(const char* name) {
        const std::filesystem::path path = root_ / name;
        file_->Close();
        StepHeaderInfo header{};
        header.author = "pset exchange test";
        ASSERT_TRUE(file_->WriteStepFile(record_, path.c_str(), &header));
        EXPECT_TRUE(test_support::PassesIfcChecker(path));
    }

    pset::ExportTarget target_;
};
