// The owner-history person and organisation on the options dialog's "Person" and "Organization" pages, and
// the three list editors their "Edit" buttons open: "Edit" (32432, names), "Role type" (32430, roles) and
// "Address" (32428, addresses).
//
// The data is the user interface's own copy of the owner-history defaults; the export's store reads and writes
// the defaults' file.
#pragma once

#include "ui/DialogRunner.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ui {

inline constexpr int32_t kRoleCount = 23;      // IfcRoleEnum, "SUPPLIER" (1) to "USERDEFINED" (23)
inline constexpr int32_t kPurposeCount = 5;    // "OFFICE" (1) to "USERDEFINED" (5)
inline constexpr int32_t kAddressTexts = 14;   // description, user-defined purpose, 7 postal, 5 telecom texts

struct ActorRoleEntry {
    int16_t role = 0;               // 1 to 23, 0 none
    std::string userDefinedRole;
    std::string description;
    bool operator==(const ActorRoleEntry&) const = default;
};

struct AddressEntry {
    int16_t purpose = 0;            // 1 to 5, 0 none
    std::array<std::string, kAddressTexts> texts;
    bool operator==(const AddressEntry&) const = default;
};

struct OwnerPerson {
    std::string id, familyName = "Undefined", givenName;
    std::vector<std::string> middleNames, prefixTitles, suffixTitles;
    std::vector<ActorRoleEntry> roles;
    std::vector<AddressEntry> addresses;
};

struct OwnerOrganization {
    std::string id, name = "Undefined", description;
    std::vector<ActorRoleEntry> roles;
    std::vector<AddressEntry> addresses;
};

struct PersonOrgDefaults {
    OwnerPerson person;
    OwnerOrganization organization;
};

// The program's copy shown by the options dialog.
PersonOrgDefaults& CurrentPersonOrgDefaults();

// The pages, by the dialog item of each page item (PageItem of the options dialog).
void FillPersonPage(DialogRef dialog, const PersonOrgDefaults& store);
void FillOrgPage(DialogRef dialog, const PersonOrgDefaults& store);
// Items 2, 4 and 6 of the Person page into Id, FamilyName and GivenName (255 characters), and the three name
// lists from all entries of pop-ups 8, 11 and 14.
void ReadPersonPage(DialogRef dialog, PersonOrgDefaults& store);
void ReadOrgPage(DialogRef dialog, PersonOrgDefaults& store);

// The editor of an "Edit" button (Person page items 9, 12, 15, 18, 21; Organization page items 9, 12) over a
// working copy; on OK the copy replaces the store and both pages are filled again. False for any other button
// (nothing shown) and on Cancel.
bool RunPersonOrgDialog(DialogRef options, PersonOrgDefaults& store, int32_t page, int32_t button);

} // namespace ui
