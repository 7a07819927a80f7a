// The owner-history defaults between the options dialog and the export's store.
#include "ui/PersonOrgStore.h"

#include "export/CXPersonOrgDefaults.h"

namespace ui {

namespace {

// Converts the owner-history person and organisation between the export's store and the options
// dialog's copy. When the dialog opens, the file is loaded into the store and the store is copied
// to the dialog; on saving, the dialog's copy overwrites the store, which is then written. The
// list helpers come in pairs, one per direction, and clear their target first, so a list is
// replaced and not merged. Both address directions go through the one table below, which keeps the
// text positions the same each way.
CXString* AddressText(CXAddressEntry& e, int32_t i) {
    // The order is the meaning of AddressEntry::texts: 0 is the description, 1 the user-defined
    // purpose, 2 to 8 the postal texts and 9 to 13 the telecom texts. Moving a row here shifts
    // what the dialog shows under each position. The index is not checked, so callers must stay
    // within 0 to kAddressTexts - 1.
    CXString* fields[kAddressTexts] = {&e.description,  &e.userDefinedPurpose, &e.internalLocation, &e.addressLine,
                                       &e.postalBox,    &e.town,               &e.region,           &e.postalCode,
                                       &e.country,      &e.telephone,          &e.facsimile,        &e.pager,
                                       &e.electronicMail, &e.homePage};
    return fields[i];
}

void ToStrings(const CXPagedArray<CXString>& from, std::vector<std::string>& to) {
    to.clear();
    for (int32_t i = 0; i < from.GetCount(); ++i)
        to.emplace_back(from.At(i).GetText());
}

void ToTexts(const std::vector<std::string>& from, CXPagedArray<CXString>& to) {
    to.Clear();
    // The order of the texts is kept, so middle names and titles come back in the sequence in
    // which they were entered.
    for (const std::string& text : from)
        to.Push(CXString(text.c_str()));
}

void ToRoles(const CXPagedArray<CXActorRoleEntry>& from, std::vector<ActorRoleEntry>& to) {
    to.clear();
    for (int32_t i = 0; i < from.GetCount(); ++i) {
        const CXActorRoleEntry& r = from.At(i);
        // The role code is copied as a plain number; 0 (none) passes through like the codes 1 to
        // 23.
        to.push_back({r.roleCode, r.userDefinedRole.GetText(), r.description.GetText()});
    }
}

void ToRoleEntries(const std::vector<ActorRoleEntry>& from, CXPagedArray<CXActorRoleEntry>& to) {
    to.Clear();
    for (const ActorRoleEntry& r : from) {
        CXActorRoleEntry entry;
        entry.roleCode = r.role;
        entry.userDefinedRole = r.userDefinedRole.c_str();
        entry.description = r.description.c_str();
        to.Push(entry);
    }
}

void ToAddresses(const CXPagedArray<CXAddressEntry>& from, std::vector<AddressEntry>& to) {
    to.clear();
    for (int32_t i = 0; i < from.GetCount(); ++i) {
        // Works on a copy of the entry because AddressText hands out pointers to non-const fields,
        // while the list is const here.
        CXAddressEntry source = from.At(i);
        AddressEntry entry;
        entry.purpose = source.purposeCode;
        for (int32_t t = 0; t < kAddressTexts; ++t)
            entry.texts[size_t(t)] = AddressText(source, t)->GetText();
        // Moving is fine because the entry is built anew on each turn of the loop.
        to.push_back(std::move(entry));
    }
}

void ToAddressEntries(const std::vector<AddressEntry>& from, CXPagedArray<CXAddressEntry>& to) {
    to.Clear();
    for (const AddressEntry& a : from) {
        CXAddressEntry entry;
        entry.purposeCode = a.purpose;
        for (int32_t t = 0; t < kAddressTexts; ++t)
            *AddressText(entry, t) = a.texts[size_t(t)].c_str();
        to.Push(entry);
    }
}

} // namespace

// Each field and list of the dialog's copy is overwritten, so nothing typed in an earlier session
// of the dialog survives the call.
void CopyStoreToDialog(const CXPersonOrgDefaults& store, PersonOrgDefaults& copy) {
    const CXPersonOrgDefaults::Person& p = store.person;
    copy.person.id = p.id.GetText();
    copy.person.familyName = p.familyName.GetText();
    copy.person.givenName = p.givenName.GetText();
    ToStrings(p.middleNames, copy.person.middleNames);
    ToStrings(p.prefixTitles, copy.person.prefixTitles);
    ToStrings(p.suffixTitles, copy.person.suffixTitles);
    ToRoles(p.roles, copy.person.roles);
    ToAddresses(p.addresses, copy.person.addresses);
    const CXPersonOrgDefaults::Organization& o = store.organization;
    copy.organization.id = o.id.GetText();
    copy.organization.name = o.name.GetText();
    copy.organization.description = o.description.GetText();
    ToRoles(o.roles, copy.organization.roles);
    ToAddresses(o.addresses, copy.organization.addresses);
}

// The mirror of CopyStoreToDialog: a field added to one must be added to the other, or it is lost
// on the way to the file or back.
void CopyDialogToStore(const PersonOrgDefaults& copy, CXPersonOrgDefaults& store) {
    CXPersonOrgDefaults::Person& p = store.person;
    p.id = copy.person.id.c_str();
    p.familyName = copy.person.familyName.c_str();
    p.givenName = copy.person.givenName.c_str();
    ToTexts(copy.person.middleNames, p.middleNames);
    ToTexts(copy.person.prefixTitles, p.prefixTitles);
    ToTexts(copy.person.suffixTitles, p.suffixTitles);
    ToRoleEntries(copy.person.roles, p.roles);
    ToAddressEntries(copy.person.addresses, p.addresses);
    CXPersonOrgDefaults::Organization& o = store.organization;
    o.id = copy.organization.id.c_str();
    o.name = copy.organization.name.c_str();
    o.description = copy.organization.description.c_str();
    ToRoleEntries(copy.organization.roles, o.roles);
    ToAddressEntries(copy.organization.addresses, o.addresses);
}

void LoadPersonOrgForDialog() {
    CXPersonOrgDefaults& store = ThePersonOrgDefaults();
    // A missing file leaves the store as it was: the defaults until the first OK writes one.
    if (std::error_code ec; std::filesystem::is_regular_file(PersonOrgDefaultsPath(), ec))
        LoadPersonOrgDefaults(store);
    // Runs whether or not a file was found, so edits left in the dialog's copy by an earlier
    // Cancel are replaced by the store's values.
    CopyStoreToDialog(store, CurrentPersonOrgDefaults());
}

bool SavePersonOrgFromDialog(bool* written) {
    CXPersonOrgDefaults& store = ThePersonOrgDefaults();
    // The store takes the dialog's values before the file is written, so a failed write does not
    // undo the edit in memory.
    CopyDialogToStore(CurrentPersonOrgDefaults(), store);
    return SavePersonOrgDefaults(store, written);
}

} // namespace ui
