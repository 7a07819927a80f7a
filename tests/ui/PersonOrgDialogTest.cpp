// The owner-history person and organisation pages of the options dialog and their list editors.
#include "UiFixture.h"

#include "ui/OptionsDialog.h"
#include "export/CXPersonOrgDefaults.h"
#include "ui/PersonOrgDialog.h"
#include "ui/PersonOrgStore.h"
#include "ui/UiConstants.h"

using ui::PageItem;

namespace {

// Drives the owner-history pages of the options dialog with scripted user actions, then checks the
// shared defaults and the dialogs that ran. A test scripts the list editor first and calls
// RunOptions second: the button click in the options script opens the editor, so the editor's
// script must already be in place. The dialogs that ran are read afterwards through Runs, indexed
// in the order they ran. A separate test needs no dialog and copies defaults from the export's
// store to the dialog's structure and back.
class PersonOrgDialogTest : public UiTest {
protected:
    // CurrentPersonOrgDefaults refers to an object that outlives the fixture, so entries left over
    // from another test would change the sizes compared below.
    PersonOrgDialogTest() { ui::CurrentPersonOrgDefaults() = ui::PersonOrgDefaults{}; }
    ~PersonOrgDialogTest() override { ui::CurrentPersonOrgDefaults() = ui::PersonOrgDefaults{}; }
    ui::PersonOrgDefaults& Store() { return ui::CurrentPersonOrgDefaults(); }
    static host::DialogAction Cancel() { return {host::DialogAction::Kind::Cancel, 0, {}, 0, 0}; }
    // The options dialog with the given actions, then Cancel.
    void RunOptions(std::vector<host::DialogAction> actions) {
        // This Cancel ends the options dialog only: what an editor stored on its own OK is still
        // in the defaults afterwards, and the tests rely on that.
        actions.push_back(Cancel());
        Script(ui::kOptionsDialog, actions);
        ui::RunOptionsDialogFromMenu(false);
    }
};

TEST_F(PersonOrgDialogTest, AnAddedAddressTakesTheHiddenTelecomFieldsAndCancelDropsIt) {
    // The postal group is shown; the hidden telecom field 29 still goes into the entry.
    Script(ui::kAddressDialog, {Select(8, 1), Text(15, "Room 4"), Cancel()});
    RunOptions({Click(PageItem(ui::kPersonPage, 21))});
    // The script clicked neither Add (item 4) nor OK (item 1), so the typed text must not have
    // become an entry.
    EXPECT_TRUE(Store().person.addresses.empty());
    const host::Dialog* editor = Runs(ui::kAddressDialog)[0];
    EXPECT_EQ(editor->Title(), "Addresses of Person");
    EXPECT_TRUE(editor->Item(15).visible);
    EXPECT_FALSE(editor->Item(29).visible);

    // Select(13, 2) switches to the telecom group to type into item 29, and Select(13, 1) hides
    // that group again before Add is clicked.
    Script(ui::kAddressDialog, {Select(8, 1), Text(15, "Room 4"), Select(13, 2), Text(29, "+1 555"), Select(13, 1),
                                Click(4), Click(1)});
    RunOptions({Click(PageItem(ui::kPersonPage, 21))});
    ASSERT_EQ(Store().person.addresses.size(), 1u);
    const ui::AddressEntry& added = Store().person.addresses[0];
    EXPECT_EQ(added.purpose, 1);
    // Item 15 lands in texts[2] and item 29 in texts[9], so the two groups have different offsets
    // between item and index (13 and 20).
    EXPECT_EQ(added.texts[2], "Room 4");
    EXPECT_EQ(added.texts[9], "+1 555");
    // Index 1, because the cancelled run at the start of this test is index 0.
    const host::Dialog* second = Runs(ui::kAddressDialog)[1];
    EXPECT_EQ(second->GetText(15), "");   // Add empties the fields
    EXPECT_EQ(second->Entry(6, 1), "OFFICE");
    // The page shows the purpose.
    EXPECT_EQ(Runs(ui::kOptionsDialog)[1]->Entry(PageItem(ui::kPersonPage, 20), 1), "OFFICE");
}

TEST_F(PersonOrgDialogTest, RolesNeedARoleToBeAddedAndKeepTheirTexts) {
    // The first click on Add comes before a role is selected and must add nothing; the second
    // follows Select(8, 5). A list of one entry, not two, shows that the first was refused.
    Script(ui::kRoleDialog, {Text(10, "Checker"), Click(4), Select(8, 5), Click(4), Click(1)});
    RunOptions({Click(PageItem(ui::kOrganizationPage, 9))});
    ASSERT_EQ(Store().organization.roles.size(), 1u);
    EXPECT_EQ(Store().organization.roles[0].role, 5);
    EXPECT_EQ(Store().organization.roles[0].userDefinedRole, "Checker");
    const host::Dialog* editor = Runs(ui::kRoleDialog)[0];
    EXPECT_EQ(editor->Title(), "Roles of Organization");
    EXPECT_EQ(editor->GetText(10), "Checker");  // Add keeps the texts
    const host::Dialog& options = *Runs(ui::kOptionsDialog)[0];
    EXPECT_EQ(options.Entry(PageItem(ui::kOrganizationPage, 8), 1), "ARCHITECT");
    // The row carries the role's code as its value beside the name it shows.
    EXPECT_EQ(options.EntryValue(PageItem(ui::kOrganizationPage, 8), 1), 5);
}

TEST_F(PersonOrgDialogTest, DeletingTheOnlyNameLeavesNoRowAndTheFamilyNameStays) {
    Store().person.middleNames = {"Maria"};
    Script(ui::kNameListDialog, {Select(6, 1), Click(3), Click(1)});
    // The family name is typed before the editor opens, so refilling the page after the editor
    // closes must not lose text that was only just entered.
    RunOptions({Text(PageItem(ui::kPersonPage, 4), "Lindqvist"), Click(PageItem(ui::kPersonPage, 9))});
    EXPECT_TRUE(Store().person.middleNames.empty());
    EXPECT_EQ(Store().person.familyName, "Lindqvist");
    const host::Dialog* editor = Runs(ui::kNameListDialog)[0];
    EXPECT_EQ(editor->Title(), "Middle names of Person");
    EXPECT_EQ(editor->GetText(7), "Middle name:");
    EXPECT_EQ(editor->EntryCount(6), 0);
    // Selection 0 means no row; a leftover 1 would point at the deleted entry.
    EXPECT_EQ(editor->Selected(6), 0);
    EXPECT_EQ(Runs(ui::kOptionsDialog)[0]->GetText(PageItem(ui::kPersonPage, 4)), "Lindqvist");
}

TEST_F(PersonOrgDialogTest, OtherButtonsOpenNothing) {
    ui::PersonOrgDefaults store;
    EXPECT_FALSE(ui::RunPersonOrgDialog(ui::DialogRef(), store, ui::kPersonPage, 10));
    // The page counts as well as the item: item 9 opens an editor on the person and organization
    // pages, but not on the units page.
    EXPECT_FALSE(ui::RunPersonOrgDialog(ui::DialogRef(), store, ui::kUnitsPage, 9));
    EXPECT_TRUE(kit().History().empty());
}

} // namespace

namespace {

// The dialog's copy and the export's store hold the same defaults: every text, name list, role and address
// field survives the way into the dialog and back.
TEST(PersonOrgStoreTest, TheDialogCopyAndTheExportStoreHoldTheSameDefaults) {
    CXPersonOrgDefaults store;
    store.person.id = "P1";
    store.person.familyName = "Larsen";
    store.person.givenName = "Ingrid";
    store.person.middleNames.Push(CXString("Marie"));
    store.person.suffixTitles.Push(CXString("PhD"));
    CXActorRoleEntry role;
    role.roleCode = 23;
    role.userDefinedRole = "Surveyor";
    role.description = "site survey";
    store.person.roles.Push(role);
    CXAddressEntry address;
    address.purposeCode = 1;
    address.description = "head office";
    address.town = "Bergen";
    address.homePage = "http://example.org";
    store.organization.addresses.Push(address);
    store.organization.name = "Fjord Planning";
    store.organization.description = "architects";

    ui::PersonOrgDefaults copy;
    ui::CopyStoreToDialog(store, copy);
    EXPECT_EQ(copy.person.familyName, "Larsen");
    ASSERT_EQ(copy.organization.addresses.size(), 1u);
    EXPECT_EQ(copy.organization.addresses[0].texts[5], "Bergen");       // the town
    EXPECT_EQ(copy.organization.addresses[0].texts[13], "http://example.org");

    CXPersonOrgDefaults back;
    // Emptied first, so that the values found below can only come from the copy.
    back.Clear();
    ui::CopyDialogToStore(copy, back);
    EXPECT_STREQ(back.person.id.GetText(), "P1");
    EXPECT_STREQ(back.person.givenName.GetText(), "Ingrid");
    ASSERT_EQ(back.person.middleNames.GetCount(), 1);
    EXPECT_STREQ(back.person.middleNames.At(0).GetText(), "Marie");
    ASSERT_EQ(back.person.suffixTitles.GetCount(), 1);
    // No prefix title was set, so the list must come back empty and not with a blank entry.
    EXPECT_EQ(back.person.prefixTitles.GetCount(), 0);
    ASSERT_EQ(back.person.roles.GetCount(), 1);
    EXPECT_EQ(back.person.roles.At(0).roleCode, 23);
    EXPECT_STREQ(back.person.roles.At(0).userDefinedRole.GetText(), "Surveyor");
    EXPECT_STREQ(back.person.roles.At(0).description.GetText(), "site survey");
    ASSERT_EQ(back.organization.addresses.GetCount(), 1);
    const CXAddressEntry& a = back.organization.addresses.At(0);
    EXPECT_EQ(a.purposeCode, 1);
    EXPECT_STREQ(a.description.GetText(), "head office");
    EXPECT_STREQ(a.town.GetText(), "Bergen");
    EXPECT_STREQ(a.homePage.GetText(), "http://example.org");
    // The dialog's copy holds address fields by position, so an unset country must return empty
    // and not pick up a neighbouring field's text.
    EXPECT_TRUE(a.country.IsEmpty());
    EXPECT_STREQ(back.organization.name.GetText(), "Fjord Planning");
    EXPECT_STREQ(back.organization.description.GetText(), "architects");
}

} // namespace
