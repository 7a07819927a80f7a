// The listing-database exchange of one export run.
#include "psets/listing/ListingExchange.h"

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcRelAggregates.h"
#include "binding/generated/entities/IfcRelContainedInSpatialStructure.h"
#include "hostkit/Listing.h"
#include "shell/CXIfcOptions.h"
#include "shell/ElemTable.h"

#include <memory>

using namespace listing;
using pset::ExportTarget;

namespace {

// Keeps one shared tree of complex properties per export run: databases hold keys, and keys hold
// components, descriptors and properties. LoadFromModel first fills the record lists from a tree
// already in the model; ExportElement then reuses equal records or adds new ones and gathers them
// into property sets for one element. RelateListingSets ties those sets to the object after
// removing its earlier ones. The run-level functions share this single exchange, made on first use
// when the option is on and kept until FreeListingExchange.
std::unique_ptr<CXListingExchange> gExchange;

bool OptionOn() { return CXIfcOptions::GetFlag31(); }

IfcProperty_Hnd Label(const ExportTarget& target, const char* name, const char* text) {
    return pset::NewSingleValue(target, name, IfcValue(IfcLabel(text)));
}

// Walks down from the start object, one first child per step, until it meets a building. From a
// project whose first part is a site whose first part is a building, step 0 sees the project, step
// 1 the site and step 2 returns the building. There is no way back to a sibling branch, and a null
// handle means none was found.
IfcBuilding_Hnd FindBuilding(const IfcAnyHandle& start) {
    IfcObject_Hnd object = AsIfcObject(start);
    // The step limit also ends the walk when objects decompose into each other in a circle.
    for (int32_t step = 0; step < kMaxBuildingSearch && object.IsValid(); ++step) {
        if (IsIfcBuilding(object))
            return AsIfcBuilding(object);
        IfcObject_Hnd next;
        IfcTypedAggregate<IfcRelDecomposes_Hnd> parts = object.GetIsDecomposedBy();
        for (int32_t r = 0; r < parts.GetMemberCount() && !next.IsValid(); ++r) {
            // Decomposition has other kinds, such as nesting, which give an invalid handle here
            // and are passed over.
            IfcRelAggregates_Hnd aggregation = AsIfcRelAggregates(parts.GetAt(r));
            if (!aggregation.IsValid())
                continue;
            IfcTypedAggregate<IfcObject_Hnd> related = aggregation.GetRelatedObjects();
            if (related.GetMemberCount() > 0)
                next = related.GetAt(0);
        }
        IfcSpatialStructureElement_Hnd spatial = AsIfcSpatialStructureElement(object);
        // Contained elements are tried only when aggregation gave no next object, so the spatial
        // breakdown takes precedence.
        if (!next.IsValid() && spatial.IsValid()) {
            IfcTypedAggregate<IfcRelContainedInSpatialStructure_Hnd> contained = spatial.GetContainsElements();
            for (int32_t r = 0; r < contained.GetMemberCount() && !next.IsValid(); ++r) {
                IfcTypedAggregate<IfcProduct_Hnd> elements = contained.GetAt(r).GetRelatedElements();
                if (elements.GetMemberCount() > 0)
                    next = elements.GetAt(0);
            }
        }
        object = next;
    }
    return IfcBuilding_Hnd();
}

// The text of a single value that CreatePropValue reads as text; false for another kind.
bool ReadTextMember(const IfcPropertySingleValue_Hnd& single, char* field, size_t size) {
    // CreatePropValue hands over an object that is owned here and freed on each return.
    std::unique_ptr<CPropValue> value(CreatePropValue(single));
    // On a refusal the field keeps what it held, so callers must count the answer instead of
    // looking at the field.
    if (!value || value->TypeCode() != 3)
        return false;
    CXString text;
    value->ToText(text);
    CopyText(field, size, text.GetText());
    return true;
}

// Linear search using the Equal overload of the record type. The pointer leads into the vector and
// is good only until the vector grows, so callers use it at once or just test it for null.
template <class Record>
const Record* FindEqual(const std::vector<Record>& records, const Record& wanted) {
    for (const Record& record : records)
        if (Equal(record, wanted))
            return &record;
    return nullptr;
}

} // namespace

// ---- export ---------------------------------------------------------------------------------------------------

const char* CXListingExchange::GetOrCreateDatabase(const ExportTarget& target, int32_t databaseId) {
    // An id the host cannot load ends in null, which callers treat like an empty name: nothing is
    // exported for that record.
    CXQVDBase database;
    if (!database.LoadFromHost(databaseId))
        return nullptr;
    // The returned text lies inside an element of databases_, so it must be used or copied before
    // another database is added. The export methods copy it into their record straight away.
    for (const CXQVDBase& known : databases_)
        if (Equal(known, database))
            return known.name;
    database.complex = pset::NewComplex(target, kDatabaseName, "Quorvane DataBase",
                                        {Label(target, "Name", database.name)});
    databases_.push_back(database);
    // Only a database not yet known gets this far. The first such one makes the list set, and
    // later ones are appended to the same set.
    if (!databaseSet_.IsValid()) {
        databaseSet_ = pset::NewComplex(target, kDatabaseSetName, "Quorvane Property List", {});
        // The tree hangs on the building through a property set with a fixed relation name and
        // description, the pair LoadFromModel looks for. Without a building the records are still
        // made, but not related to anything.
        if (building_.IsValid() && databaseSet_.IsValid()) {
            IfcPropertySet_Hnd set = pset::NewPropertySet(target, nullptr, kBuildingSetName, nullptr, {databaseSet_});
            pset::RelateSet(target, building_, set, kRelationName, kRelationDescription);
        }
    }
    // The handle is taken from the stored copy, which received it before the push.
    pset::AppendMember(databaseSet_, databases_.back().complex);
    return databases_.back().name;
}

// Gives the key's index in keys_, or -1 when its database is missing or has no name. An index
// stays right when keys_ grows, where a pointer would not, and nothing here removes or reorders
// keys.
int32_t CXListingExchange::GetOrCreateKey(const ExportTarget& target, const CXListElemKey& key) {
    const char* databaseName = GetOrCreateDatabase(target, key.databaseId);
    if (!databaseName || !*databaseName)
        return -1;
    for (size_t k = 0; k < keys_.size(); ++k)
        if (Equal(keys_[k], key))
            return int32_t(k);
    CXQVKey record;
    // Copies just the base part, the identifying fields; the complex property handle belongs to
    // the derived record and is set next.
    static_cast<CXListElemKey&>(record) = key;
    record.complex = pset::NewComplex(target, kKeyName, "Quorvane Keys",
                                      {Label(target, "SetName", key.setName), Label(target, "Code", key.code),
                                       Label(target, "Name", key.name)});
    keys_.push_back(record);
    // A new key must be hung under its database or it would not be found again when the tree is
    // read. The database is certain to be in the list, because GetOrCreateDatabase has just
    // returned its name.
    for (const CXQVDBase& database : databases_)
        if (SameText(database.name, databaseName)) {
            pset::AppendMember(database.complex, record.complex);
            break;
        }
    return int32_t(keys_.size() - 1);
}

// Makes sure the database and key exist, then adds either the known equal record or a new one to
// out. The component comes by value because its set name and handle are filled in here. For a new
// record the answer tells whether its key has a valid complex property; out has received the
// handle by then.
bool CXListingExchange::ExportComponent(const ExportTarget& target, CXQVComp component,
                                        std::vector<IfcProperty_Hnd>& out) {
    const char* databaseName = GetOrCreateDatabase(target, component.databaseId);
    if (!databaseName || !*databaseName)
        return false;
    // The set name becomes the database's name before any comparison, so that the key, the search
    // and the stored record all carry the same text.
    CopyText(component.setName, sizeof component.setName, databaseName);
    CXListElemKey key;
    key.databaseId = component.databaseId;
    CopyText(key.setName, sizeof key.setName, component.setName);
    CopyText(key.code, sizeof key.code, component.keyCode);
    CopyText(key.name, sizeof key.name, component.name);
    const int32_t keyIndex = GetOrCreateKey(target, key);
    if (keyIndex < 0)
        return false;
    // One component used by many elements is stored once; each element's set refers to the same
    // complex property.
    if (const CXQVComp* known = FindEqual(components_, component)) {
        out.push_back(known->complex);
        return true;
    }
    // The component carries only the unit's code, so the unit name is looked up in the host, which
    // needs the database id and code set first.
    CXListElemUnit unit;
    unit.databaseId = component.databaseId;
    CopyText(unit.code, sizeof unit.code, component.unitCode);
    unit.LookUpName(hostkit::kListUnit);
    // ReadComponent finds these members by name, so a renamed member would no longer load.
    // Quantity and UnitRef go out as real and integer because reading accepts them only with type
    // codes 2 and 1.
    component.complex = pset::NewComplex(
        target, kComponentName, "Quorvane Components",
        {Label(target, "SetName", component.setName), Label(target, "KeyCode", component.keyCode),
         Label(target, "Code", component.code), Label(target, "Name", component.name),
         Label(target, "UnitCode", component.unitCode), Label(target, "UnitName", unit.name),
         pset::NewSingleValue(target, "Quantity", IfcValue(IfcReal(component.quantity))),
         pset::NewSingleValue(target, "UnitRef", IfcValue(IfcInteger(component.unitRef)))});
    out.push_back(component.complex);
    components_.push_back(component);
    // The key is fetched by index only now, after the calls that may have enlarged keys_.
    const IfcComplexProperty_Hnd& keyComplex = keys_[size_t(keyIndex)].complex;
    pset::AppendMember(keyComplex, component.complex);
    return keyComplex.IsValid();
}

// Follows the same steps as ExportComponent: database, key, search for an equal record, and only
// then a new complex property appended to the key.
bool CXListingExchange::ExportDescriptor(const ExportTarget& target, CXQVDesc descriptor,
                                         std::vector<IfcProperty_Hnd>& out) {
    const char* databaseName = GetOrCreateDatabase(target, descriptor.databaseId);
    if (!databaseName || !*databaseName)
        return false;
    CopyText(descriptor.setName, sizeof descriptor.setName, databaseName);
    CXListElemKey key;
    key.databaseId = descriptor.databaseId;
    CopyText(key.setName, sizeof key.setName, descriptor.setName);
    CopyText(key.code, sizeof key.code, descriptor.keyCode);
    // A descriptor holds only its key's code, so the key name comes from the host. It has to be
    // there before GetOrCreateKey, which compares and writes it.
    key.LookUpName(hostkit::kListKey);
    const int32_t keyIndex = GetOrCreateKey(target, key);
    if (keyIndex < 0)
        return false;
    if (const CXQVDesc* known = FindEqual(descriptors_, descriptor)) {
        out.push_back(known->complex);
        return true;
    }
    // Name carries the long text, which ReadDescriptor puts back through SetLongText instead of
    // copying it into a fixed field.
    descriptor.complex = pset::NewComplex(
        target, kDescriptorName, "Quorvane Descriptorss",
        {Label(target, "SetName", descriptor.setName), Label(target, "KeyCode", descriptor.keyCode),
         Label(target, "Code", descriptor.code), Label(target, "Name", descriptor.LongText())});
    out.push_back(descriptor.complex);
    descriptors_.push_back(descriptor);
    const IfcComplexProperty_Hnd& keyComplex = keys_[size_t(keyIndex)].complex;
    pset::AppendMember(keyComplex, descriptor.complex);
    return keyComplex.IsValid();
}

// Reuses a property record loaded from the model and never makes one; an unknown property gives
// false and adds nothing to out. The database and key are still created when they are missing.
bool CXListingExchange::ExportProperty(const ExportTarget& target, CXQVProp property,
                                       std::vector<IfcProperty_Hnd>& out) {
    const char* databaseName = GetOrCreateDatabase(target, property.databaseId);
    if (!databaseName || !*databaseName)
        return false;
    CopyText(property.setName, sizeof property.setName, databaseName);
    CXListElemKey key;
    key.databaseId = property.databaseId;
    CopyText(key.setName, sizeof key.setName, property.setName);
    CopyText(key.code, sizeof key.code, property.keyCode);
    key.LookUpName(hostkit::kListKey);
    if (GetOrCreateKey(target, key) < 0)
        return false;
    // Property records reach the exchange only by reading the model.
    for (const CXQVProp& known : properties_)
        if (Equal(known, property)) {
            out.push_back(known.complex);
            return true;
        }
    return false;
}

// Turns the element's components, descriptors and properties into up to three property sets
// appended to the caller's list. They are not related to the element here; that is left to
// RelateListingSets. The answer is true even when no set was made.
bool CXListingExchange::ExportElement(const ElemTable& table, RecordIndex record, const ExportTarget& target,
                                      std::vector<IfcPropertySet_Hnd>& sets) {
    auto addSet = [&](const char* name, const std::vector<IfcProperty_Hnd>& members) {
        // IFC requires a property set to hold at least one property, so an empty list makes no
        // set.
        if (!members.empty())
            sets.push_back(pset::NewPropertySet(target, nullptr, name, nullptr, members));
    };
    {
        CXAPI_ElementComponents fetched(table, record);
        std::vector<CXQVComp> taken;
        std::vector<IfcProperty_Hnd> members;
        for (int32_t i = 0; i < fetched.Count(); ++i) {
            CXQVComp component;
            if (!fetched.GetComponent(i, &component))
                continue;
            bool seen = false;
            // Code, name and key code decide what counts as a repeat within the element; quantity
            // does not. Of two entries equal in these three with quantities 2 and 5, the one with
            // 2 is kept because it came first.
            for (const CXQVComp& other : taken)
                seen = seen || (SameText(other.code, component.code) && SameText(other.name, component.name) &&
                                SameText(other.keyCode, component.keyCode));
            if (seen)
                continue;
            taken.push_back(component);
            // The answer can be ignored, because what matters is whether a handle was added to
            // members.
            ExportComponent(target, component, members);
        }
        addSet(kComponentsSetName, members);
    }
    {
        CXAPI_ElementDescriptors fetched(table, record);
        std::vector<CXQVDesc> taken;
        std::vector<IfcProperty_Hnd> members;
        for (int32_t i = 0; i < fetched.Count(); ++i) {
            CXQVDesc descriptor;
            if (!fetched.GetDescriptor(i, &descriptor))
                continue;
            bool seen = false;
            // Descriptors are told apart by code and key code alone, so a differing long text does
            // not make a second entry.
            for (const CXQVDesc& other : taken)
                seen = seen || (SameText(other.code, descriptor.code) && SameText(other.keyCode, descriptor.keyCode));
            if (seen)
                continue;
            taken.push_back(descriptor);
            ExportDescriptor(target, descriptor, members);
        }
        addSet(kDescriptorsSetName, members);
    }
    {
        CXAPI_ElementProperties fetched(table, record);
        std::vector<IfcProperty_Hnd> members;
        for (int32_t i = 0; i < fetched.Count(); ++i) {
            CXQVProp property;
            if (fetched.GetProperty(i, &property))
                ExportProperty(target, property, members);
        }
        addSet(kPropertiesSetName, members);
    }
    return true;
}

// ---- reading the model's tree -----------------------------------------------------------------------------------

bool CXListingExchange::LoadFromModel(const IfcAnyHandle& object) {
    // The model is searched once per exchange. Later calls answer true whatever the first one
    // found, and the building of the first call stays in use even if another object is passed.
    if (loaded_)
        return true;
    // Set before the search, so a model without a building is not walked again for each object.
    loaded_ = true;
    building_ = FindBuilding(object);
    if (!building_.IsValid())
        return false;
    for (const IfcRelDefinesByProperties_Hnd& relation : pset::PropertyRelationsOf(building_)) {
        // Both texts must match the pair GetOrCreateDatabase writes, which keeps foreign property
        // sets of the building out of the lists.
        if (pset::CompareText(relation.GetDescription(), kRelationDescription) != pset::kTextsEqual ||
            pset::CompareText(relation.GetName(), kRelationName) != pset::kTextsEqual)
            continue;
        IfcPropertySet_Hnd set = AsIfcPropertySet(relation.GetRelatingPropertyDefinition());
        for (const IfcProperty_Hnd& member : pset::MembersOf(set)) {
            IfcComplexProperty_Hnd complex = AsIfcComplexProperty(member);
            if (complex.IsValid())
                ReadDatabaseSet(complex);
        }
    }
    return true;
}

namespace {

// Checks validity before asking for the name, so callers can pass the result of a failed
// conversion directly.
bool NamedComplex(const IfcComplexProperty_Hnd& complex, const char* name) {
    return complex.IsValid() && pset::CompareText(complex.GetName(), name) == pset::kTextsEqual;
}

// Calls read(name, single) for every single value of the complex property.
template <class Read>
void ForEachSingle(const IfcComplexProperty_Hnd& complex, Read read) {
    // Nested complex properties are skipped here; the readers go through them in a loop of their
    // own.
    for (const IfcProperty_Hnd& member : pset::MembersOf(complex)) {
        IfcPropertySingleValue_Hnd single = AsIfcPropertySingleValue(member);
        if (single.IsValid())
            read(pset::TextOf(single.GetName()), single);
    }
}

} // namespace

// Top of the descent from database set to database, key and record. Each reader stores the model's
// own complex property with its record, so a later export appends to the existing tree. The answer
// reflects only the name of this level, not what was found below.
bool CXListingExchange::ReadDatabaseSet(const IfcComplexProperty_Hnd& complex) {
    if (!NamedComplex(complex, kDatabaseSetName))
        return false;
    for (const IfcProperty_Hnd& member : pset::MembersOf(complex))
        ReadDatabase(AsIfcComplexProperty(member));
    return true;
}

bool CXListingExchange::ReadDatabase(const IfcComplexProperty_Hnd& complex) {
    if (!NamedComplex(complex, kDatabaseName))
        return false;
    CXQVDBase database;
    bool named = false;
    // Once a name has been read, a later unreadable one does not undo it.
    ForEachSingle(complex, [&](const CXString& name, const IfcPropertySingleValue_Hnd& single) {
        if (name.IsEqual("Name"))
            named = ReadTextMember(single, database.name, sizeof database.name) || named;
    });
    // The keys are read before the name is checked, so they are loaded whether or not the database
    // itself gets recorded.
    for (const IfcProperty_Hnd& member : pset::MembersOf(complex)) {
        IfcComplexProperty_Hnd key = AsIfcComplexProperty(member);
        if (NamedComplex(key, kKeyName))
            ReadKey(key);
    }
    if (!named)
        return false;
    // With two equal databases the first keeps its place and receives new keys, while the keys of
    // both have been read.
    if (!FindEqual(databases_, database)) {
        database.complex = complex;
        databases_.push_back(database);
    }
    return true;
}

bool CXListingExchange::ReadKey(const IfcComplexProperty_Hnd& complex) {
    if (!NamedComplex(complex, kKeyName))
        return false;
    CXQVKey key;
    int32_t found = 0;
    ForEachSingle(complex, [&](const CXString& name, const IfcPropertySingleValue_Hnd& single) {
        if (name.IsEqual("SetName"))
            found += ReadTextMember(single, key.setName, sizeof key.setName) ? 1 : 0;
        else if (name.IsEqual("Code"))
            found += ReadTextMember(single, key.code, sizeof key.code) ? 1 : 0;
        else if (name.IsEqual("Name"))
            found += ReadTextMember(single, key.name, sizeof key.name) ? 1 : 0;
    });
    // The inner records are read first and do not depend on the key being complete. Properties
    // have the same members as descriptors, so the flag only tells ReadDescriptor which list to
    // fill.
    for (const IfcProperty_Hnd& member : pset::MembersOf(complex)) {
        IfcComplexProperty_Hnd inner = AsIfcComplexProperty(member);
        if (NamedComplex(inner, kComponentName))
            ReadComponent(inner);
        else if (NamedComplex(inner, kDescriptorName))
            ReadDescriptor(inner, false);
        else if (NamedComplex(inner, kPropertyName))
            ReadDescriptor(inner, true);
    }
    // Set name, code and name must all have been read as text; with only two of them the key is
    // not recorded.
    if (found < 3)
        return false;
    if (!FindEqual(keys_, key)) {
        key.complex = complex;
        keys_.push_back(key);
    }
    return true;
}

bool CXListingExchange::ReadComponent(const IfcComplexProperty_Hnd& complex) {
    CXQVComp component;
    int32_t found = 0;
    ForEachSingle(complex, [&](const CXString& name, const IfcPropertySingleValue_Hnd& single) {
        // Pairs each member name with its target field; the size travels along because a plain
        // pointer no longer knows the length of its array.
        struct TextField {
            const char* name;
            char* field;
            size_t size;
        } texts[] = {{"SetName", component.setName, sizeof component.setName},
                     {"Code", component.code, sizeof component.code},
                     {"Name", component.name, sizeof component.name},
                     {"KeyCode", component.keyCode, sizeof component.keyCode},
                     {"UnitCode", component.unitCode, sizeof component.unitCode}};
        for (const TextField& text : texts)
            if (name.IsEqual(text.name))
                found += ReadTextMember(single, text.field, text.size) ? 1 : 0;
        std::unique_ptr<CPropValue> value;
        if (name.IsEqual("Quantity")) {
            value.reset(CreatePropValue(single));
            found += value && value->GetValue(&component.quantity, sizeof component.quantity) &&
                             value->TypeCode() == 2
                         ? 1
                         : 0;
        } else if (name.IsEqual("UnitRef")) {
            // The value is read into 32 bits and counted only when it is an integer, then narrowed
            // to the record's 16-bit field.
            value.reset(CreatePropValue(single));
            int32_t unitRef = 0;
            if (value && value->TypeCode() == 1 && value->GetValue(&unitRef, sizeof unitRef)) {
                component.unitRef = int16_t(unitRef);
                ++found;
            }
        }
    });
    // Five texts plus Quantity and UnitRef make seven. The exporter writes an eighth member,
    // UnitName, which is not needed here because export looks it up again. False stands for an
    // incomplete record as well as for one already known.
    if (found < 7 || FindEqual(components_, component))
        return false;
    component.complex = complex;
    components_.push_back(component);
    return true;
}

// Reads the four texts shared by descriptors and properties, then files the record under
// properties_ or descriptors_ according to the flag. As with components, a known record also
// answers false.
bool CXListingExchange::ReadDescriptor(const IfcComplexProperty_Hnd& complex, bool property) {
    CXQVDesc descriptor;
    int32_t found = 0;
    ForEachSingle(complex, [&](const CXString& name, const IfcPropertySingleValue_Hnd& single) {
        if (name.IsEqual("SetName"))
            found += ReadTextMember(single, descriptor.setName, sizeof descriptor.setName) ? 1 : 0;
        else if (name.IsEqual("Code"))
            found += ReadTextMember(single, descriptor.code, sizeof descriptor.code) ? 1 : 0;
        else if (name.IsEqual("KeyCode"))
            found += ReadTextMember(single, descriptor.keyCode, sizeof descriptor.keyCode) ? 1 : 0;
        else if (name.IsEqual("Name")) {
            std::unique_ptr<CPropValue> value(CreatePropValue(single));
            CXString text;
            if (value && value->TypeCode() == 3 && value->ToText(text)) {
                descriptor.SetLongText(text.GetText());
                ++found;
            }
        }
    });
    if (found < 4)
        return false;
    if (property) {
        CXQVProp record;
        // Both record types share the descriptor base, so its fields are copied over and the
        // handle is set separately once the record proves new.
        static_cast<CXListElemDescriptor&>(record) = descriptor;
        for (const CXQVProp& known : properties_)
            if (Equal(known, record))
                return false;
        record.complex = complex;
        properties_.push_back(record);
        return true;
    }
    if (FindEqual(descriptors_, descriptor))
        return false;
    descriptor.complex = complex;
    descriptors_.push_back(descriptor);
    return true;
}

// ---- run-level entries --------------------------------------------------------------------------------------

CXListingExchange* CurrentListingExchange() { return gExchange.get(); }

namespace {
// Creates the exchange on first need. CurrentListingExchange does not, and gives null before the
// first use and after the exchange is freed.
CXListingExchange* Exchange() {
    if (!gExchange)
        gExchange = std::make_unique<CXListingExchange>();
    return gExchange.get();
}
} // namespace

// With the option off no exchange is even created. Call it before exporting elements:
// ExportElementListingData does not load by itself and would otherwise write new records beside
// those already in the model.
bool LoadListingDatabaseFromModel(const IfcAnyHandle& building) {
    if (!OptionOn())
        return false;
    return Exchange()->LoadFromModel(building);
}

bool ExportElementListingData(const ElemTable& table, RecordIndex record, const ExportTarget& target,
                              std::vector<IfcPropertySet_Hnd>& sets) {
    if (!OptionOn())
        return false;
    return Exchange()->ExportElement(table, record, target, sets);
}

namespace {

// The object's listing sets of an earlier export into the same model go before the new ones are related: the
// relation and the set itself, never their members, which are the shared records of the building's tree. A
// relation that also relates other objects only lets go of this one. Collected first, deleted after.
void RemoveEarlierListingSets(const IfcAnyHandle& object) {
    std::vector<IfcRelDefinesByProperties_Hnd> earlier;
    for (const IfcRelDefinesByProperties_Hnd& relation : pset::PropertyRelationsOf(object)) {
        // The building's own tree is related under the same name and description, so the name of
        // the set, checked below, is what tells an element's listing sets apart from it.
        if (pset::CompareText(relation.GetName(), kRelationName) != pset::kTextsEqual ||
            pset::CompareText(relation.GetDescription(), kRelationDescription) != pset::kTextsEqual)
            continue;
        IfcPropertySet_Hnd set = AsIfcPropertySet(relation.GetRelatingPropertyDefinition());
        if (!set.IsValid())
            continue;
        for (const char* name : {kComponentsSetName, kDescriptorsSetName, kPropertiesSetName})
            if (pset::CompareText(set.GetName(), name) == pset::kTextsEqual) {
                earlier.push_back(relation);
                // Stopping at the first match lists a relation once, so it cannot be deleted
                // twice.
                break;
            }
    }
    for (IfcRelDefinesByProperties_Hnd& relation : earlier) {
        IfcTypedAggregate<IfcObject_Hnd> related = relation.GetRelatedObjects();
        // For a relation shared by objects A, B and C, removing B writes back A and C and leaves
        // the set in place, since the others still use it.
        if (related.GetMemberCount() > 1) {
            IfcTypedAggregate<IfcObject_Hnd> kept(true);
            // Instance ids are compared because two handles can stand for the same model instance.
            for (int32_t k = 0; k < related.GetMemberCount(); ++k)
                if (related.GetAt(k).GetInstanceId() != object.GetInstanceId())
                    kept.AddHandleToSet(related.GetAt(k));
            relation.SetRelatedObjects(kept);
            continue;
        }
        // The set has to be fetched while the relation still exists, because the relation is the
        // way to reach it.
        IfcPropertySet_Hnd set = AsIfcPropertySet(relation.GetRelatingPropertyDefinition());
        relation.DeleteInstance();
        set.DeleteInstance(); // a set is related by one relation at most
    }
}

} // namespace

bool RelateListingSets(const ExportTarget& target, const std::vector<IfcPropertySet_Hnd>& sets,
                       const IfcAnyHandle& object) {
    if (!OptionOn())
        return false;
    // Must run before the loop: the new relations bear the same names and would be removed along
    // with the old ones. It also runs for an empty list, so an object without listing data loses
    // its earlier sets.
    RemoveEarlierListingSets(object);
    for (const IfcPropertySet_Hnd& set : sets)
        pset::RelateSet(target, object, set, kRelationName, kRelationDescription);
    return true;
}

// Drops all records with their handles into the model, and the loaded mark with them. Call it at
// the end of a run, or the next one would go on using the old building and records. Pointers from
// CurrentListingExchange are invalid afterwards.
void FreeListingExchange() { gExchange.reset(); }
