// The owner-history defaults store and its IFC file.
#include "export/CXPersonOrgDefaults.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcActorRole.h"
#include "binding/generated/entities/IfcOrganization.h"
#include "binding/generated/entities/IfcPerson.h"
#include "binding/generated/entities/IfcPostalAddress.h"
#include "binding/generated/entities/IfcTelecomAddress.h"
#include "edm/EdmFolders.h"
#include "export/ExportConstants.h"
#include "export/ExportWriteModel.h"
#include "geometry/ifc/CXIfcExporter.h"

#include <memory>
#include <new>

namespace {

// Turns the owner's person and organisation, kept in memory as plain texts and codes, into IFC
// entities and back. BuildPersonAndOrganization does the outward work for two users: an export,
// which writes into its own model through CreateDefaultPersonAndOrganization, and
// SavePersonOrgDefaults, which writes a separate model out as the defaults file.
// LoadPersonOrgDefaults goes the other way and refills a store from the first
// person-and-organisation in that file. Both directions share the role and purpose tables, so a
// code written and read again keeps its meaning only while they agree.
constexpr const char* kDefaultsFolder = "EDMDB";
constexpr const char* kDefaultsFile = "_edm_person_org_t2x2_.ifc";
constexpr const char* kDefaultsModel = "edm_m_person2x2_t";
constexpr const char* kUndefinedRoleText = "not defined"; // the role text a USERDEFINED role needs when none is given
constexpr int16_t kRoleCount = 23;                        // IfcRoleEnum values, SUPPLIER .. USERDEFINED
constexpr int16_t kPurposeCount = 5;                      // IfcAddressTypeEnum values, OFFICE .. USERDEFINED

// A role code is the position in this table plus one: 1 is SUPPLIER, 5 ARCHITECT, 23 USERDEFINED.
// The names are set as enum text on writing and compared exactly on reading, so they must keep the
// schema's spelling, including the single M of COMISSIONINGENGINEER.
constexpr const char* kRoles[kRoleCount] = {
    "SUPPLIER", "MANUFACTURER", "CONTRACTOR", "SUBCONTRACTOR", "ARCHITECT", "STRUCTURALENGINEER", "COSTENGINEER",
    "CLIENT", "BUILDINGOWNER", "BUILDINGOPERATOR", "MECHANICALENGINEER", "ELECTRICALENGINEER", "PROJECTMANAGER",
    "FACILITIESMANAGER", "CIVILENGINEER", "COMISSIONINGENGINEER", "ENGINEER", "OWNER", "CONSULTANT",
    "CONSTRUCTIONMANAGER", "FIELDCONSTRUCTIONMANAGER", "RESELLER", "USERDEFINED"};
// Same rule as for the roles: code 1 is OFFICE, code 4 DISTRIBUTIONPOINT.
constexpr const char* kPurposes[kPurposeCount] = {"OFFICE", "SITE", "HOME", "DISTRIBUTIONPOINT", "USERDEFINED"};

// Nothing here checks whether the text was accepted, so callers pass only names from the two
// tables or the literal USERDEFINED.
template <class E>
E EnumOf(const char* text) {
    E value;
    value.SetFromText(text);
    return value;
}

// The target is emptied before the loop reads the source, so the two must be different lists: a
// list copied onto itself would end up empty.
template <class T>
void CopyList(CXPagedArray<T>& to, const CXPagedArray<T>& from) {
    to.Clear();
    for (int32_t k = 0; k < from.GetCount(); ++k)
        to.Push(from.At(k));
}

// Non-empty texts of a list as labels; an unset attribute when there are none.
IfcTypedAggregate<IfcLabel> LabelsOf(const CXPagedArray<CXString>& texts) {
    IfcTypedAggregate<IfcLabel> labels;
    // Empty texts are dropped and the rest close up: "A", "", "B" becomes the two labels A and B,
    // so positions can shift between the store and the model.
    for (int32_t k = 0; k < texts.GetCount(); ++k)
        if (!texts.At(k).IsEmpty())
            labels.Aggregate()->AppendString(IfcLabel(texts.At(k).GetText()));
    return labels;
}

// A list of one text when it is not empty; unset otherwise.
template <class V>
IfcTypedAggregate<V> OneOf(const CXString& text) {
    // The store keeps one text where IFC has a list of telephone numbers, address lines and the
    // like, hence a list of at most one member.
    IfcTypedAggregate<V> list;
    if (!text.IsEmpty())
        list.Aggregate()->AppendString(V(text.GetText()));
    return list;
}

// The counterpart of OneOf for single-valued address fields: an empty text gives a
// default-constructed value instead of one made from an empty string.
template <class V>
V IfNotEmpty(const CXString& text) {
    return text.IsEmpty() ? V() : V(text.GetText());
}

// Code 2 picks kPurposes[1], SITE. Code 0 and codes out of range give an enum without a value,
// which IFC allows because the purpose of an address is optional.
IfcAddressTypeEnum PurposeOf(int16_t code) {
    return code >= 1 && code <= kPurposeCount ? EnumOf<IfcAddressTypeEnum>(kPurposes[code - 1]) : IfcAddressTypeEnum();
}

// Unlike a purpose, the role is mandatory in IFC, so a code outside 1..23 becomes USERDEFINED
// instead of staying unset. An entry with code 0 and no text is therefore written as USERDEFINED
// with "not defined", and reading it back gives code 23 with that text, not code 0.
IfcActorRole_Hnd CreateActorRole(IfcFactory& f, const CXActorRoleEntry& entry) {
    bool known = entry.roleCode >= 1 && entry.roleCode <= kRoleCount;
    const char* role = known ? kRoles[entry.roleCode - 1] : "USERDEFINED";
    // Two ways lead to USERDEFINED: an unknown code and the known code 23. Both need the text
    // filled in below; for any other role the entry's text is passed on as it is, even when empty.
    bool userDefined = !known || entry.roleCode == kRoleCount;
    // A USERDEFINED role needs its text: the entry's own when it has one, else the fixed one.
    CXString text = entry.userDefinedRole;
    if (userDefined && text.IsEmpty())
        text = kUndefinedRoleText;
    return CreateIfcActorRole(f, EnumOf<IfcRoleEnum>(role), IfcLabel(text.GetText()),
                              IfcText(entry.description.GetText()));
}

// Purpose, description and user-defined purpose belong to the entry as a whole, so this method and
// CreatePostalAddress both write them when an entry has both kinds of address.
IfcTelecomAddress_Hnd CreateTelecomAddress(IfcFactory& f, const CXAddressEntry& e) {
    return CreateIfcTelecomAddress(f, PurposeOf(e.purposeCode), IfcText(e.description.GetText()),
                                   IfcLabel(e.userDefinedPurpose.GetText()), OneOf<IfcLabel>(e.telephone),
                                   OneOf<IfcLabel>(e.facsimile), IfNotEmpty<IfcLabel>(e.pager),
                                   OneOf<IfcLabel>(e.electronicMail), IfNotEmpty<IfcLabel>(e.homePage));
}

IfcPostalAddress_Hnd CreatePostalAddress(IfcFactory& f, const CXAddressEntry& e) {
    return CreateIfcPostalAddress(f, PurposeOf(e.purposeCode), IfcText(e.description.GetText()),
                                  IfcLabel(e.userDefinedPurpose.GetText()), IfNotEmpty<IfcLabel>(e.internalLocation),
                                  OneOf<IfcLabel>(e.addressLine), IfNotEmpty<IfcLabel>(e.postalBox),
                                  IfNotEmpty<IfcLabel>(e.town), IfNotEmpty<IfcLabel>(e.region),
                                  IfNotEmpty<IfcLabel>(e.postalCode), IfNotEmpty<IfcLabel>(e.country));
}

IfcTypedAggregate<IfcActorRole_Hnd> RolesOf(IfcFactory& f, const CXPagedArray<CXActorRoleEntry>& entries) {
    IfcTypedAggregate<IfcActorRole_Hnd> roles;
    for (int32_t k = 0; k < entries.GetCount(); ++k)
        roles.AddHandle(CreateActorRole(f, entries.At(k)));
    return roles;
}

// Per entry the telecom address, then the postal one. An entry with neither (only a description or a purpose)
// writes nothing: an IFC address must hold at least one field of its kind, so it could not be written valid.
IfcTypedAggregate<IfcAddress_Hnd> AddressesOf(IfcFactory& f, const CXPagedArray<CXAddressEntry>& entries) {
    IfcTypedAggregate<IfcAddress_Hnd> addresses;
    for (int32_t k = 0; k < entries.GetCount(); ++k) {
        const CXAddressEntry& e = entries.At(k);
        // Two separate tests, not alternatives: an entry with a telephone and a town gives two IFC
        // addresses.
        if (e.HasTelecom())
            addresses.AddHandle(CreateTelecomAddress(f, e));
        if (e.HasPostal())
            addresses.AddHandle(CreatePostalAddress(f, e));
    }
    return addresses;
}

// Unset and empty become the same empty text, so the store cannot tell them apart.
CXString TextOf(const IfcString& value) { return value.IsSet() == kIfcTrue ? CXString(value.GetText()) : CXString(); }

// Keeps only the first member, as an entry has room for one text; further telephone numbers or
// address lines in a file are not taken over.
template <class V>
CXString FirstOf(const IfcTypedAggregate<V>& list) {
    return list.GetMemberCount() > 0 ? TextOf(list.GetAt(0)) : CXString();
}

// The reverse of the table lookups: "SITE" stands at index 1 of kPurposes and gives 2. A null or
// unlisted text gives 0, the code for none.
int16_t CodeOf(const char* text, const char* const* table, int16_t count) {
    for (int16_t k = 0; k < count; ++k)
        if (text && CXString(text).IsEqualExact(table[k]))
            return int16_t(k + 1);
    return 0;
}

// Appends to the list without clearing it; LoadPersonOrgDefaults has emptied the store beforehand.
void ReadRoles(const IfcTypedAggregate<IfcActorRole_Hnd>& roles, CXPagedArray<CXActorRoleEntry>& out) {
    IfcTypedIterator<IfcActorRole_Hnd> it(roles);
    // The member count ends the loop while the iterator supplies the handles, so both must advance
    // together.
    for (int32_t k = 0; k < roles.GetMemberCount(); ++k, it.Next()) {
        IfcActorRole_Hnd role = *it;
        CXActorRoleEntry entry;
        IfcRoleEnum value = role.GetRole();
        entry.roleCode = value.IsSet() ? CodeOf(value.ToText(), kRoles, kRoleCount) : 0;
        entry.userDefinedRole = TextOf(role.GetUserDefinedRole());
        entry.description = TextOf(role.GetDescription());
        out.Push(entry);
    }
}

// Makes one entry per IFC address and does not join them again. An entry saved with both a
// telephone and a town comes back as two entries, the telecom one first, each with the same
// purpose and description. Like ReadRoles it appends to the list it is given.
void ReadAddresses(const IfcTypedAggregate<IfcAddress_Hnd>& addresses, CXPagedArray<CXAddressEntry>& out) {
    IfcTypedIterator<IfcAddress_Hnd> it(addresses);
    for (int32_t k = 0; k < addresses.GetMemberCount(); ++k, it.Next()) {
        IfcAddress_Hnd address = *it;
        CXAddressEntry e;
        IfcAddressTypeEnum purpose = address.GetPurpose();
        e.purposeCode = purpose.IsSet() ? CodeOf(purpose.ToText(), kPurposes, kPurposeCount) : 0;
        e.description = TextOf(address.GetDescription());
        e.userDefinedPurpose = TextOf(address.GetUserDefinedPurpose());
        // The aggregate holds the common address type, so the kind is found by trying each
        // conversion and testing the handle. An address that is neither kind still gives an entry,
        // with the common fields only.
        if (IfcPostalAddress_Hnd postal = AsIfcPostalAddress(address); postal.IsValid()) {
            e.internalLocation = TextOf(postal.GetInternalLocation());
            e.addressLine = FirstOf(postal.GetAddressLines());
            e.postalBox = TextOf(postal.GetPostalBox());
            e.town = TextOf(postal.GetTown());
            e.region = TextOf(postal.GetRegion());
            e.postalCode = TextOf(postal.GetPostalCode());
            e.country = TextOf(postal.GetCountry());
        } else if (IfcTelecomAddress_Hnd telecom = AsIfcTelecomAddress(address); telecom.IsValid()) {
            e.telephone = FirstOf(telecom.GetTelephoneNumbers());
            e.facsimile = FirstOf(telecom.GetFacsimileNumbers());
            e.pager = TextOf(telecom.GetPagerNumber());
            e.electronicMail = FirstOf(telecom.GetElectronicMailAddresses());
            e.homePage = TextOf(telecom.GetWWWHomePageURL());
        }
        out.Push(e);
    }
}

// Keeps each label's position: an unset label is pushed as an empty text, whereas LabelsOf drops
// empty ones on writing.
void ReadLabels(const IfcTypedAggregate<IfcLabel>& labels, CXPagedArray<CXString>& out) {
    for (int32_t k = 0; k < labels.GetMemberCount(); ++k)
        out.Push(TextOf(labels.GetAt(k)));
}

} // namespace

// Must cover each telecom field that CreateTelecomAddress writes. A field left out here would be
// lost whenever it is the only one filled, because AddressesOf would then skip the address.
bool CXAddressEntry::HasTelecom() const {
    return !telephone.IsEmpty() || !facsimile.IsEmpty() || !pager.IsEmpty() || !electronicMail.IsEmpty() ||
           !homePage.IsEmpty();
}

// Keeps step with CreatePostalAddress in the same way. The two tests share no field, so an entry
// can pass both, one or neither.
bool CXAddressEntry::HasPostal() const {
    return !internalLocation.IsEmpty() || !addressLine.IsEmpty() || !postalBox.IsEmpty() || !town.IsEmpty() ||
           !region.IsEmpty() || !postalCode.IsEmpty() || !country.IsEmpty();
}

CXPersonOrgDefaults::CXPersonOrgDefaults() {
    person.familyName = exportrun::kDefaultFamilyName;
    organization.name = exportrun::kDefaultFamilyName;
}

// Assigns fresh parts, which does not bring back the constructor's default names: afterwards the
// family name and the organisation name are empty.
void CXPersonOrgDefaults::Clear() {
    person = Person();
    organization = Organization();
}

// Copies field by field and leaves the organisation alone, so a new field of Person must be added
// here too. The other store must not be this one, since CopyList would then empty the lists.
void CXPersonOrgDefaults::CopyPersonFrom(const CXPersonOrgDefaults& other) {
    person.id = other.person.id;
    person.familyName = other.person.familyName;
    person.givenName = other.person.givenName;
    CopyList(person.middleNames, other.person.middleNames);
    CopyList(person.prefixTitles, other.person.prefixTitles);
    CopyList(person.suffixTitles, other.person.suffixTitles);
    CopyList(person.roles, other.person.roles);
    CopyList(person.addresses, other.person.addresses);
}

// The same for the organisation half, with the same condition on the other store.
void CXPersonOrgDefaults::CopyOrgFrom(const CXPersonOrgDefaults& other) {
    organization.id = other.organization.id;
    organization.name = other.organization.name;
    organization.description = other.organization.description;
    CopyList(organization.roles, other.organization.roles);
    CopyList(organization.addresses, other.organization.addresses);
}

// Each call returns the same object, so a change made through the reference is what
// CreateDefaultPersonAndOrganization writes next.
CXPersonOrgDefaults& ThePersonOrgDefaults() {
    static CXPersonOrgDefaults store;
    return store;
}

// Creates the person and the organisation first because the joining entity refers to both handles.
// The result may be null and is set only on success. On false, entities made before the failure
// are not taken back here.
bool BuildPersonAndOrganization(const CXPersonOrgDefaults& store, CXIfcExporter& context,
                                IfcPersonAndOrganization_Hnd* result) {
    try {
        IfcFactory& f = context.Factory();
        const CXPersonOrgDefaults::Person& p = store.person;
        IfcPerson_Hnd person = CreateIfcPerson(
            f, IfcIdentifier(p.id.GetText()), IfcLabel(p.familyName.GetText()), IfcLabel(p.givenName.GetText()),
            LabelsOf(p.middleNames), LabelsOf(p.prefixTitles), LabelsOf(p.suffixTitles), RolesOf(f, p.roles),
            AddressesOf(f, p.addresses));
        const CXPersonOrgDefaults::Organization& o = store.organization;
        IfcOrganization_Hnd organization =
            CreateIfcOrganization(f, IfcIdentifier(o.id.GetText()), IfcLabel(o.name.GetText()),
                                  IfcText(o.description.GetText()), RolesOf(f, o.roles), AddressesOf(f, o.addresses));
        // The roles hang on the person and the organisation themselves, so the joining entity gets
        // an empty list.
        IfcPersonAndOrganization_Hnd both =
            CreateIfcPersonAndOrganization(f, person, organization, IfcTypedAggregate<IfcActorRole_Hnd>());
        // A creation can fail by giving an invalid handle as well as by throwing; both end in
        // false.
        if (!person.IsValid() || !organization.IsValid() || !both.IsValid())
            return false;
        if (result)
            *result = both;
        return true;
    } catch (const std::bad_alloc&) {
        throw; // out of memory ends the run, whose handler says so
    } catch (...) {
        return false;
    }
}

IfcPersonAndOrganization_Hnd CreateDefaultPersonAndOrganization(CXIfcExporter& context) {
    IfcPersonAndOrganization_Hnd result;
    if (!BuildPersonAndOrganization(ThePersonOrgDefaults(), context, &result))
        return IfcPersonAndOrganization_Hnd();
    return result;
}

std::filesystem::path PersonOrgDefaultsPath() { return EdmAddOnDataFolder() / kDefaultsFolder / kDefaultsFile; }

bool SavePersonOrgDefaults(const CXPersonOrgDefaults& store, bool* written) {
    if (written)
        *written = false;
    // A write model of the defaults' own name: the model of the record is the home's model of the last export
    // or import, which later commands read and which the options dialog must leave as it is.
    ExportWriteModel model;
    if (!model.Open(kDefaultsModel))
        return false;
    // Declared outside the block because it decides, after the context is gone, whether the file
    // is written at all.
    bool built = false;
    {
        // The context works on the model's factory, so it lives in a block of its own and ends
        // before the model is written out.
        CXIfcExporter context(&model.Factory(), nullptr, nullptr, nullptr);
        built = BuildPersonAndOrganization(store, context, nullptr);
    }
    // What cannot be made or written leaves the file of the defaults saved before as it is.
    const bool done = built && model.WriteStep(PersonOrgDefaultsPath(), nullptr);
    if (written)
        *written = done;
    // True even when nothing was built or written: a caller that needs to know about the file must
    // pass written.
    return true;
}

// The store is emptied before anything can fail, so each early return leaves it empty instead of
// with its former contents.
bool LoadPersonOrgDefaults(CXPersonOrgDefaults& store) {
    store.Clear();
    ExportWriteModel model;
    if (!model.Open(kDefaultsModel)) // the database made sure of, the home's model left as it is
        return false;
    // The first opening only makes sure of the database. The model is closed and its parameters
    // are prepared again under the same name before the file is read.
    model.Close();
    if (!model.PrepareParameters(kDefaultsModel))
        return false;
    // With the error code the file test reports trouble instead of throwing. A file that is
    // missing or cannot be read counts as no defaults, which is success with an empty store.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(PersonOrgDefaultsPath(), ec) || !model.ReadStep(PersonOrgDefaultsPath()))
        return true;
    IfcTypedAggregate<IfcPersonAndOrganization_Hnd> all;
    GetAllIfcPersonAndOrganization(model.Factory(), all);
    // Saving writes one person-and-organisation per file; if a file holds more, only the first is
    // used.
    if (all.GetMemberCount() > 0) {
        IfcPersonAndOrganization_Hnd first = all.GetAt(0);
        IfcPerson_Hnd person = first.GetThePerson();
        // The two halves are read independently: an invalid person leaves only the person empty,
        // and the organisation is still read.
        if (person.IsValid()) {
            store.person.id = TextOf(person.GetId());
            store.person.familyName = TextOf(person.GetFamilyName());
            store.person.givenName = TextOf(person.GetGivenName());
            ReadLabels(person.GetMiddleNames(), store.person.middleNames);
            ReadLabels(person.GetPrefixTitles(), store.person.prefixTitles);
            ReadLabels(person.GetSuffixTitles(), store.person.suffixTitles);
            ReadRoles(person.GetRoles(), store.person.roles);
            ReadAddresses(person.GetAddresses(), store.person.addresses);
        }
        IfcOrganization_Hnd organization = first.GetTheOrganization();
        if (organization.IsValid()) {
            store.organization.id = TextOf(organization.GetId());
            store.organization.name = TextOf(organization.GetName());
            store.organization.description = TextOf(organization.GetDescription());
            ReadRoles(organization.GetRoles(), store.organization.roles);
            ReadAddresses(organization.GetAddresses(), store.organization.addresses);
        }
    }
    // The store now holds its own texts and codes, so no handle is read after the model closes.
    model.Close();
    return true;
}
