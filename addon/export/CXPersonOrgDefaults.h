// The owner-history defaults: the person and organisation that the user describes once and that every export
// writes as the owning user, kept in an IFC file of their own ("_edm_person_org_t2x2_.ifc" in "EDMDB").
#pragma once

#include "binding/generated/entities/IfcPersonAndOrganization.h"
#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"

#include <cstdint>
#include <filesystem>

class CXIfcExporter;

struct CXActorRoleEntry {
    int16_t roleCode = 0;          // 1..23: the IfcRoleEnum value at code - 1 (23 USERDEFINED); 0 none
    CXString userDefinedRole;
    CXString description;
};

// One address entry: a postal and a telecom address at once. Purpose 1 OFFICE .. 5 USERDEFINED, 0 none.
struct CXAddressEntry {
    int16_t purposeCode = 0;
    CXString description, userDefinedPurpose;
    CXString internalLocation, addressLine, postalBox, town, region, postalCode, country;
    CXString telephone, facsimile, pager, electronicMail, homePage;

    bool HasTelecom() const;
    bool HasPostal() const;
};

class CXPersonOrgDefaults {
public:
    CXPersonOrgDefaults();
    virtual ~CXPersonOrgDefaults() = default;

    // Empties every text and list of both parts.
    void Clear();
    void CopyPersonFrom(const CXPersonOrgDefaults& other);
    void CopyOrgFrom(const CXPersonOrgDefaults& other);

    struct Person {
        CXString id, familyName, givenName;
        CXPagedArray<CXString> middleNames, prefixTitles, suffixTitles;
        CXPagedArray<CXActorRoleEntry> roles;
        CXPagedArray<CXAddressEntry> addresses;
    } person;
    struct Organization {
        CXString id, name, description;
        CXPagedArray<CXActorRoleEntry> roles;
        CXPagedArray<CXAddressEntry> addresses;
    } organization;
};

// The process-wide store, made on first use with the defaults ("Undefined" as family and organisation name).
CXPersonOrgDefaults& ThePersonOrgDefaults();

// Writes the store's instances into the context's write model; false when anything threw on the way.
bool BuildPersonAndOrganization(const CXPersonOrgDefaults& store, CXIfcExporter& context,
                                IfcPersonAndOrganization_Hnd* result);
// The process-wide store written into the context's model; an empty handle when that fails.
IfcPersonAndOrganization_Hnd CreateDefaultPersonAndOrganization(CXIfcExporter& context);

// The store's file: "_edm_person_org_t2x2_.ifc" in "EDMDB" of the add-on data folder.
std::filesystem::path PersonOrgDefaultsPath();
// Writes the store's file; false only when no write model could be made (the database's own failure is told where
// a run needs it). `written`, when given, says whether the file was written.
bool SavePersonOrgDefaults(const CXPersonOrgDefaults& store, bool* written = nullptr);
// Empties the store and fills it from the file (a missing file leaves it empty); false only when the local
// database cannot be prepared.
bool LoadPersonOrgDefaults(CXPersonOrgDefaults& store);
