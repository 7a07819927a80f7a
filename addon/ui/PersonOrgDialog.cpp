// The owner-history person and organisation pages and their list editors.
#include "ui/PersonOrgDialog.h"

#include "foundation/IFCXString.h"
#include "ui/OptionsDialog.h"
#include "ui/UiConstants.h"

namespace ui {

namespace {

// Fills and reads the person and organisation pages and runs modal editors for their lists of
// names, roles and addresses. RunPersonOrgDialog copies the store, picks the editor by page and
// button, and lets it change the copy; only OK copies it back and refills both pages. ListEditor
// holds the shared add, delete and update handling, and its subclasses supply the fields through
// Open, Load, Build and RowText. In the role and purpose pop-ups the entry number is the code
// itself, so their fill order must not change.
constexpr int32_t kTextLimit = 255;          // the pages' text fields
constexpr int32_t kEditorTextLimit = 511;    // the editors' text fields
constexpr int32_t kRoleNameBase = 45;        // list 133: role c is entry 45 + c
constexpr int32_t kPurposeNameBase = 68;     // list 133: purpose c is entry 68 + c
// The list editors' shared items.
constexpr int32_t kDeleteItem = 3, kAddItem = 4, kUpdateItem = 5, kListItem = 6;
constexpr int32_t kNameLabel = 7, kNameField = 8;
// Item numbers are local to each editor's dialog, so 8 can be the name field in one and the role
// or purpose pop-up in another.
constexpr int32_t kRolePopup = 8, kUserRoleField = 10, kRoleDescriptionField = 12;
constexpr int32_t kPurposePopup = 8, kGroupPopup = 13;
// The position in this array is the index into AddressEntry::texts, so reordering it would swap
// stored values. Items 10 and 12 lie outside both group ranges and stay visible; 15 to 27 are
// postal and 29 to 37 telecom.
constexpr std::array<int32_t, kAddressTexts> kAddressFields{10, 12, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37};
constexpr int32_t kPostalFirst = 14, kPostalLast = 27, kTelecomFirst = 28, kTelecomLast = 37;
constexpr int32_t kTelecomEntry = 2;
// List 134: titles and labels of the editors.
constexpr int32_t kPersonAddressesTitle = 21, kOrgAddressesTitle = 22, kPersonRolesTitle = 26, kOrgRolesTitle = 27;

// A null text becomes an empty string, since constructing std::string from null is not allowed.
std::string Word(int32_t entry) {
    IFCXString text(MessageKind::Word, entry);
    return text.GetText() ? text.GetText() : "";
}
std::string Name(int32_t entry) {
    IFCXString text(MessageKind::Name, entry);
    return text.GetText() ? text.GetText() : "";
}
// Codes outside 1 to kRoleCount, such as 0 for no choice, give an empty name instead of some
// unrelated entry of the list. Role 3 reads entry 48.
std::string RoleName(int32_t code) { return code >= 1 && code <= kRoleCount ? Word(kRoleNameBase + code) : ""; }
std::string PurposeName(int32_t code) {
    return code >= 1 && code <= kPurposeCount ? Word(kPurposeNameBase + code) : "";
}

// The first name is selected so that the closed pop-up shows something; an empty list selects 0,
// no entry.
void FillNames(DialogRef d, int32_t popup, const std::vector<std::string>& names) {
    d.ClearEntries(popup);
    for (const std::string& n : names)
        d.AppendEntry(popup, n);
    d.Select(popup, names.empty() ? 0 : 1);
}

void FillRoles(DialogRef d, int32_t popup, const std::vector<ActorRoleEntry>& roles) {
    d.ClearEntries(popup);
    // The role code is stored as the entry's value, because on a page the entry number is only the
    // position in the person's or organisation's list.
    for (const ActorRoleEntry& r : roles)
        d.SetEntryValue(popup, d.AppendEntry(popup, RoleName(r.role)), r.role);
    d.Select(popup, roles.empty() ? 0 : 1);
}

void FillAddresses(DialogRef d, int32_t popup, const std::vector<AddressEntry>& addresses) {
    d.ClearEntries(popup);
    for (const AddressEntry& a : addresses)
        d.AppendEntry(popup, PurposeName(a.purpose));
    d.Select(popup, addresses.empty() ? 0 : 1);
}

// The pop-up itself is the source here: its entries are read back in order, counting from 1.
std::vector<std::string> ReadNames(DialogRef d, int32_t popup) {
    std::vector<std::string> names;
    for (int32_t i = 1; i <= d.EntryCount(popup); ++i)
        names.push_back(d.Entry(popup, i, kTextLimit));
    return names;
}

int32_t P(int32_t page, int32_t item) { return PageItem(page, item); }

// ---- the three list editors --------------------------------------------------------------------------------

// The common rows: refill selecting r rebuilds the list, selects row r and loads its entry.
template <typename Entry>
class ListEditor : public DialogHandler {
public:
    // The editor works directly on the caller's vector, which must outlive it. Changes are made at
    // once, so Cancel only has an effect because the caller passes a working copy.
    explicit ListEditor(std::vector<Entry>& entries) : entries_(entries) {}
    // An item number is returned only for a click on OK or Cancel; every other path returns 0.
    int32_t HandleEvent(DialogRef d, int32_t event, int32_t item) override {
        if (event == kEventOpen) {
            // Open runs first because it fills and resets the pop-ups; Refill then loads the first
            // entry, which would otherwise be overwritten by that reset.
            Open(d);
            Refill(d, 1);
            return 0;
        }
        if (event == kEventChange && item == kListItem) {
            Refill(d, d.Selected(kListItem));
            return 0;
        }
        // The subclass sees the event before the shared buttons do, and a click still goes on to
        // the switch below.
        if (event == kEventChange || event == kEventClick)
            Changed(d, item);
        if (event != kEventClick)
            return 0;
        int32_t row = d.Selected(kListItem);
        switch (item) {
        case kOkItem:
        case kCancelItem:
            return item;
        case kDeleteItem:
            if (row >= 1 && row <= int32_t(entries_.size())) {
                entries_.erase(entries_.begin() + (row - 1));
                // The same row number now belongs to the following entry: after deleting row 2 of
                // 3, the former row 3 is loaded as row 2.
                Refill(d, row);
            }
            return 0;
        case kAddItem: {
            // The new entry is built apart from the list, so a refused Add leaves the list and the
            // fields as they were.
            Entry entry;
            if (!Build(d, entry, true))
                return 0;
            entries_.push_back(entry);
            Refill(d, int32_t(entries_.size()));
            // Refill has just loaded the new entry into the fields, so emptying them has to come
            // after it.
            AfterAdd(d);
            return 0;
        }
        case kUpdateItem:
            if (row >= 1 && row <= int32_t(entries_.size())) {
                // The entry is overwritten in place and the result can be ignored, since the Build
                // methods refuse only while adding.
                Build(d, entries_[size_t(row - 1)], false);
                Refill(d, row);
            }
            return 0;
        default:
            return 0;
        }
    }

protected:
    virtual void Open(DialogRef d) = 0;
    virtual std::string RowText(const Entry& entry) const = 0;
    virtual void Load(DialogRef d, const Entry& entry) = 0;
    // Reads the fields into the entry; false when the entry cannot be made (Add without a choice).
    virtual bool Build(DialogRef d, Entry& entry, bool adding) = 0;
    virtual void Changed(DialogRef, int32_t) {}
    // The editors whose fields are emptied by "Add" empty them here, after the list was refilled.
    virtual void AfterAdd(DialogRef) {}

    // Rebuilds the rows from the vector after each change. A row outside the list, as when the
    // list is empty, loads nothing and leaves the fields untouched.
    void Refill(DialogRef d, int32_t row) {
        d.ClearEntries(kListItem);
        for (const Entry& e : entries_)
            d.AppendEntry(kListItem, RowText(e));
        d.Select(kListItem, row);
        if (row >= 1 && row <= int32_t(entries_.size()))
            Load(d, entries_[size_t(row - 1)]);
    }

    std::vector<Entry>& entries_;
};

class NameListEditor final : public ListEditor<std::string> {
public:
    NameListEditor(std::vector<std::string>& names, int32_t button) : ListEditor(names), button_(button) {}

private:
    void Open(DialogRef d) override {
        // Buttons 9, 12, 15: middle names, prefix titles, suffix titles (list 134 entries 23-25, 32-34).
        int32_t n = (button_ - 9) / 3;
        d.SetTitle(Name(23 + n));
        d.SetText(kNameLabel, Name(32 + n));
    }
    std::string RowText(const std::string& e) const override { return e; }
    void Load(DialogRef d, const std::string& e) override { d.SetText(kNameField, e); }
    // Takes any text, an empty one included, so Add always appends a row.
    bool Build(DialogRef d, std::string& e, bool) override {
        e = d.GetText(kNameField, kEditorTextLimit);
        return true;
    }
    // The field is emptied for typing the next name, while the added row stays selected in the
    // list.
    void AfterAdd(DialogRef d) override { d.SetText(kNameField, ""); }
    int32_t button_;
};

class RoleListEditor final : public ListEditor<ActorRoleEntry> {
public:
    RoleListEditor(std::vector<ActorRoleEntry>& roles, bool person) : ListEditor(roles), person_(person) {}

private:
    void Open(DialogRef d) override {
        d.SetTitle(Name(person_ ? kPersonRolesTitle : kOrgRolesTitle));
        // The names are appended only if the pop-up is empty, so they are never doubled. Adding
        // them in code order makes entry c stand for role c, which Load and Build depend on.
        if (d.EntryCount(kRolePopup) == 0)
            for (int32_t c = 1; c <= kRoleCount; ++c)
                d.AppendEntry(kRolePopup, RoleName(c));
        // Starts without a choice; with an empty list this stays so, and Add is refused until a
        // role is picked.
        d.Select(kRolePopup, 0);
    }
    std::string RowText(const ActorRoleEntry& e) const override { return RoleName(e.role); }
    void Load(DialogRef d, const ActorRoleEntry& e) override {
        d.Select(kRolePopup, e.role);
        d.SetText(kUserRoleField, e.userDefinedRole);
        d.SetText(kRoleDescriptionField, e.description);
    }
    bool Build(DialogRef d, ActorRoleEntry& e, bool adding) override {
        int32_t role = d.Selected(kRolePopup);
        // The check comes before the first assignment, so a refused entry is not partly filled.
        if (adding && role < 1)
            return false;
        e.role = int16_t(role);
        // The user-defined role is read whatever role is chosen, so its text is kept with the
        // standard roles too.
        e.userDefinedRole = d.GetText(kUserRoleField, kTextLimit);
        e.description = d.GetText(kRoleDescriptionField, kTextLimit);
        return true;
    }
    bool person_;
};

class AddressListEditor final : public ListEditor<AddressEntry> {
public:
    AddressListEditor(std::vector<AddressEntry>& addresses, bool person) : ListEditor(addresses), person_(person) {}

private:
    // The two groups are switched in opposite directions, so exactly one is visible after each
    // call. Hidden fields keep their text.
    static void ShowGroup(DialogRef d, bool telecom) {
        for (int32_t i = kPostalFirst; i <= kPostalLast; ++i)
            d.Show(i, !telecom);
        for (int32_t i = kTelecomFirst; i <= kTelecomLast; ++i)
            d.Show(i, telecom);
    }
    void Open(DialogRef d) override {
        d.SetTitle(Name(person_ ? kPersonAddressesTitle : kOrgAddressesTitle));
        if (d.EntryCount(kPurposePopup) == 0)
            for (int32_t c = 1; c <= kPurposeCount; ++c)
                d.AppendEntry(kPurposePopup, PurposeName(c));
        d.Select(kPurposePopup, 0);
        // The group pop-up is set by code here, so the matching group is shown explicitly instead
        // of waiting for a change event.
        d.Select(kGroupPopup, 1);
        ShowGroup(d, false);
    }
    void Changed(DialogRef d, int32_t item) override {
        if (item == kGroupPopup)
            ShowGroup(d, d.Selected(kGroupPopup) == kTelecomEntry);
    }
    std::string RowText(const AddressEntry& e) const override { return PurposeName(e.purpose); }
    // Fills the fields of both groups, hidden ones included, and leaves the chosen group alone.
    // Moving through the list therefore keeps the postal or telecom view.
    void Load(DialogRef d, const AddressEntry& e) override {
        d.Select(kPurposePopup, e.purpose);
        for (int32_t i = 0; i < kAddressTexts; ++i)
            d.SetText(kAddressFields[size_t(i)], e.texts[size_t(i)]);
    }
    // Every field is read, shown or hidden.
    bool Build(DialogRef d, AddressEntry& e, bool adding) override {
        // The entry number is the purpose code, because Open appended the purposes in code order.
        int32_t purpose = d.Selected(kPurposePopup);
        if (adding && purpose < 1)
            return false;
        e.purpose = int16_t(purpose);
        for (int32_t i = 0; i < kAddressTexts; ++i)
            e.texts[size_t(i)] = d.GetText(kAddressFields[size_t(i)], kEditorTextLimit);
        return true;
    }
    void AfterAdd(DialogRef d) override {
        // Only the texts are emptied; the purpose and the visible group stay as chosen for the
        // next address.
        for (int32_t field : kAddressFields)
            d.SetText(field, "");
    }
    bool person_;
};

} // namespace

PersonOrgDefaults& CurrentPersonOrgDefaults() {
    // Created on the first call and kept until the program ends. All callers share this one
    // object, so a change through the reference is seen by everyone.
    static PersonOrgDefaults store;
    return store;
}

// Each pop-up is followed by the button that edits it, so pop-ups 8, 11, 14, 17 and 20 belong to
// buttons 9, 12, 15, 18 and 21 in RunPersonOrgDialog.
void FillPersonPage(DialogRef d, const PersonOrgDefaults& store) {
    const OwnerPerson& p = store.person;
    d.SetText(P(kPersonPage, 2), p.id);
    d.SetText(P(kPersonPage, 4), p.familyName);
    d.SetText(P(kPersonPage, 6), p.givenName);
    FillNames(d, P(kPersonPage, 8), p.middleNames);
    FillNames(d, P(kPersonPage, 11), p.prefixTitles);
    FillNames(d, P(kPersonPage, 14), p.suffixTitles);
    FillRoles(d, P(kPersonPage, 17), p.roles);
    FillAddresses(d, P(kPersonPage, 20), p.addresses);
}

void FillOrgPage(DialogRef d, const PersonOrgDefaults& store) {
    const OwnerOrganization& o = store.organization;
    d.SetText(P(kOrganizationPage, 2), o.id);
    d.SetText(P(kOrganizationPage, 4), o.name);
    d.SetText(P(kOrganizationPage, 6), o.description);
    FillRoles(d, P(kOrganizationPage, 8), o.roles);
    FillAddresses(d, P(kOrganizationPage, 11), o.addresses);
}

// Roles and addresses are not read back, since their pop-ups show only names and not the full
// entries. They reach the store through RunPersonOrgDialog alone.
void ReadPersonPage(DialogRef d, PersonOrgDefaults& store) {
    OwnerPerson& p = store.person;
    p.id = d.GetText(P(kPersonPage, 2), kTextLimit);
    p.familyName = d.GetText(P(kPersonPage, 4), kTextLimit);
    p.givenName = d.GetText(P(kPersonPage, 6), kTextLimit);
    p.middleNames = ReadNames(d, P(kPersonPage, 8));
    p.prefixTitles = ReadNames(d, P(kPersonPage, 11));
    p.suffixTitles = ReadNames(d, P(kPersonPage, 14));
}

// As on the person page, only the text fields are read; the organisation's roles and addresses in
// the store stay as they are.
void ReadOrgPage(DialogRef d, PersonOrgDefaults& store) {
    OwnerOrganization& o = store.organization;
    o.id = d.GetText(P(kOrganizationPage, 2), kTextLimit);
    o.name = d.GetText(P(kOrganizationPage, 4), kTextLimit);
    o.description = d.GetText(P(kOrganizationPage, 6), kTextLimit);
}

// True means the store was changed and both pages refilled. The refill overwrites text typed on
// the pages but not yet in the store, so the caller has to read the pages first.
bool RunPersonOrgDialog(DialogRef options, PersonOrgDefaults& store, int32_t page, int32_t button) {
    // The editors change this copy as the user works, so leaving without OK needs no undo.
    PersonOrgDefaults working = store;
    int32_t closing = 0;
    // The page is part of each test because buttons 9 and 12 exist on both pages with different
    // lists behind them.
    if (page == kPersonPage && (button == 9 || button == 12 || button == 15)) {
        std::vector<std::string>& names = button == 9    ? working.person.middleNames
                                          : button == 12 ? working.person.prefixTitles
                                                         : working.person.suffixTitles;
        NameListEditor editor(names, button);
        closing = RunModalDialog(kNameListDialog, editor);
    } else if ((page == kPersonPage && button == 18) || (page == kOrganizationPage && button == 9)) {
        bool person = page == kPersonPage;
        RoleListEditor editor(person ? working.person.roles : working.organization.roles, person);
        closing = RunModalDialog(kRoleDialog, editor);
    } else if ((page == kPersonPage && button == 21) || (page == kOrganizationPage && button == 12)) {
        bool person = page == kPersonPage;
        AddressListEditor editor(person ? working.person.addresses : working.organization.addresses, person);
        closing = RunModalDialog(kAddressDialog, editor);
    } else {
        // A button that belongs to no list opens nothing and leaves the store unchanged.
        return false;
    }
    if (closing != kOkItem)
        return false;
    store = working;
    FillPersonPage(options, store);
    FillOrgPage(options, store);
    return true;
}

} // namespace ui
