// Property creators and the property-set definitions read from the add-on's XML resource.
#include "psets/CXPropertySetFactory.h"

#include "foundation/CXMLTag.h"
#include "foundation/CX_Expat_XMLParser.h"
#include "foundation/IFCXString.h"
#include "hostlayer/HostDialogs.h"
#include "psets/CXEnumRegistry.h"
#include "psets/CXProperty.h"
#include "psets/CXPropertySet.h"
#include "psets/PsetConstants.h"

#include <new>

namespace {

// Level of the set names in the tag tree: PropertySetDefs 1, PropertySetDef 2, its Name 3.
constexpr int32_t kSetNameLevel = 3;

// A null tag counts as not named, so callers can pass lookup results unchecked. Letter case
// matters.
bool IsNamed(const CXMLTag* tag, const char* name) { return tag && tag->name.IsEqualExact(name); }

// The children of a tag in order: the parent's first child, then the sibling ring until it closes or breaks.
template <class Visit>
void ForEachChild(const CXMLParser& parser, const CXMLTag* parent, Visit visit) {
    if (!parent)
        return;
    const CXMLTag* first = parser.GetTag(parent->down);
    for (const CXMLTag* child = first; child;) {
        visit(child);
        child = parser.GetTag(child->next);
        // The last child links back to the first, so without this test the walk would not end.
        // Children A, B, C are visited once each, then A comes up again and stops the loop; an
        // only child that links to itself is visited once.
        if (child == first)
            break;
    }
}

const CXMLTag* FirstChildNamed(const CXMLParser& parser, const CXMLTag* parent, const char* name) {
    const CXMLTag* found = nullptr;
    ForEachChild(parser, parent, [&](const CXMLTag* child) {
        // ForEachChild cannot be stopped early, so the remaining children are still visited;
        // testing found first keeps the earliest match.
        if (!found && IsNamed(child, name))
            found = child;
    });
    return found;
}

// The value of the tag's first attribute, trimmed; empty without attributes.
CXString FirstAttributeValue(const CXMLTag* tag) {
    CXString value;
    if (tag && tag->values.GetCount() > 0)
        value = tag->values.At(0);
    value.Trim();
    return value;
}

// What a PropertyType names: a class code (0 for none) and the data type or enumeration name.
struct PropertyTypeInfo {
    int32_t code = 0;
    CXString typeName;
    CXString unit; // read, not used
};

// Takes the enumeration's name for the property and enters its items in CXEnumRegistry, where they
// are kept apart from the property.
void ReadEnumeration(const CXMLParser& parser, const CXMLTag* typeTag, PropertyTypeInfo& info) {
    ForEachChild(parser, typeTag, [&](const CXMLTag* child) {
        if (!IsNamed(child, "EnumList"))
            return;
        // Set before registration, so the property gets its enumeration name even when the
        // registry already knows it. When two definitions use the same enumeration, the second one
        // still refers to it but adds no items.
        info.typeName = FirstAttributeValue(child);
        int32_t index = -1;
        // A name already known keeps the items it was registered with.
        if (!CXEnumRegistry::Register(info.typeName.GetText(), index))
            return;
        ForEachChild(parser, child, [&](const CXMLTag* item) {
            if (IsNamed(item, "EnumItem"))
                CXEnumRegistry::AddItem(index, item->text.GetText());
        });
    });
}

// Turns the type element below a PropertyType into a class code and a type name. An element with
// none of the six names changes nothing, so the code stays 0 and CreateFromPropertyDef makes no
// property. If several known elements are present, the last one decides the code.
PropertyTypeInfo ReadPropertyType(const CXMLParser& parser, const CXMLTag* propertyType) {
    PropertyTypeInfo info;
    ForEachChild(parser, propertyType, [&](const CXMLTag* typeTag) {
        if (IsNamed(typeTag, "TypePropertySingleValue")) {
            info.code = psets::kCodeSingleValue;
            ForEachChild(parser, typeTag, [&](const CXMLTag* child) {
                if (IsNamed(child, "DataType"))
                    info.typeName = FirstAttributeValue(child);
                else if (IsNamed(child, "UnitType"))
                    info.unit = FirstAttributeValue(child);
            });
        } else if (IsNamed(typeTag, "TypePropertyEnumeratedValue")) {
            info.code = psets::kCodeEnumValue;
            ReadEnumeration(parser, typeTag, info);
        } else if (IsNamed(typeTag, "TypePropertyBoundedValue")) {
            info.code = psets::kCodeBoundedValue;
            ForEachChild(parser, typeTag, [&](const CXMLTag* child) {
                if (IsNamed(child, "DataType")) {
                    CXString type;
                    // The data type is looked up by attribute name here, while a single value
                    // takes the first attribute of its DataType.
                    child->GetAttribute("type", type);
                    type.Trim();
                    info.typeName = type;
                }
            });
        } else if (IsNamed(typeTag, "TypePropertyReferenceValue")) {
            // Reference, table and list values get a code only; their type name stays empty and
            // the creators ignore it.
            info.code = psets::kCodeReferenceValue;
        } else if (IsNamed(typeTag, "TypePropertyTableValue")) {
            info.code = psets::kCodeTableValue;
        } else if (IsNamed(typeTag, "TypePropertyListValue")) {
            info.code = psets::kCodeListValue;
        }
    });
    return info;
}

// Passes null through, so a creator can hand over the result of a nothrow new directly and return
// null when memory is short. As a template it returns the concrete class, whose own members the
// creators then set.
template <class P>
P* Named(P* property, const char* name, bool readOnly, bool switchable) {
    if (property) {
        property->SetName(name);
        property->readOnly = readOnly;
        property->switchable = switchable;
    }
    return property;
}

} // namespace

// ---- Creators ------------------------------------------------------------------------------------------

CXPropertySingleValue* CXPropertySetFactory::CreateSingleValue(const char* name, const char* dataType,
                                                               bool readOnly, bool switchable,
                                                               const char* defaultText) {
    auto* property = Named(new (std::nothrow) CXPropertySingleValue(), name, readOnly, switchable);
    if (property) {
        property->value.SetDataType(dataType);
        // A null or empty default leaves the new property's value alone. Properties made from the
        // XML definitions take this path, as CreateFromPropertyDef passes an empty text.
        if (defaultText && *defaultText)
            property->SetValueText(defaultText);
    }
    return property;
}

CXPropertyEnumValue* CXPropertySetFactory::CreateEnumValue(const char* name, const char* enumerationName,
                                                           bool readOnly, bool switchable) {
    auto* property = Named(new (std::nothrow) CXPropertyEnumValue(), name, readOnly, switchable);
    if (property)
        property->enumerationName.Assign(enumerationName);
    return property;
}

CXPropertyBoundedValue* CXPropertySetFactory::CreateBoundedValue(const char* name, const char* dataType,
                                                                 bool readOnly, bool switchable) {
    auto* property = Named(new (std::nothrow) CXPropertyBoundedValue(), name, readOnly, switchable);
    if (property)
        property->SetDataType(dataType);
    return property;
}

// The unnamed parameter is the type name. It is accepted, as in the table and list creators, so
// that all of them are called alike, but it is not used.
CXProperty* CXPropertySetFactory::CreateReferenceValue(const char* name, const char*, bool readOnly,
                                                       bool switchable) {
    return Named(new (std::nothrow) CXPropertyReferenceValue(), name, readOnly, switchable);
}

CXProperty* CXPropertySetFactory::CreateTableValue(const char* name, const char*, bool readOnly, bool switchable) {
    return Named(new (std::nothrow) CXPropertyTableValue(), name, readOnly, switchable);
}

CXProperty* CXPropertySetFactory::CreateListValue(const char* name, const char*, bool readOnly, bool switchable) {
    return Named(new (std::nothrow) CXPropertyListValue(), name, readOnly, switchable);
}

// A complex property has no switchable argument and is created with that flag off.
CXPropertyComplex* CXPropertySetFactory::CreateComplex(const char* name, bool readOnly) {
    return Named(new (std::nothrow) CXPropertyComplex(), name, readOnly, false);
}

// ---- The XML definitions -------------------------------------------------------------------------------

CXPropertySetFactoryXML::CXPropertySetFactoryXML(const CXString& document) {
    // Held locally until the parse has succeeded. A null parser_ is how the other methods
    // recognise that there are no definitions.
    std::unique_ptr<CX_Expat_XMLParser> parser(new (std::nothrow) CX_Expat_XMLParser());
    if (!parser)
        return;
    bool parsed = false;
    try {
        parsed = parser->Parse(psets::kDefinitionsTitle, document);
    } catch (const std::bad_alloc&) {
        // Needs its own handler ahead of the general one, which would otherwise treat running out
        // of memory as a document that failed to parse.
        throw; // out of memory ends the run, whose handler says so
    } catch (...) {
        parsed = false;
    }
    if (!parsed)
        return;
    parser_ = std::move(parser);
    for (int32_t i = 0; i < parser_->tags.GetSize(); ++i) {
        const CXMLTag* tag = parser_->GetTag(i);
        // The level test matters because properties have a Name tag too, deeper in the tree; only
        // the names of sets may enter the lookup. CollectSetNames uses the same test, so the two
        // must change together.
        if (tag && tag->level == kSetNameLevel && IsNamed(tag, "Name"))
            nameTags_.emplace(tag->text.GetText(), i);
    }
}

CXPropertySetFactoryXML::~CXPropertySetFactoryXML() = default;

// The resource is loaded and parsed on the first call, and later calls return the same object. If
// construction throws, the static remains uninitialised and the next call tries again.
CXPropertySetFactoryXML* CXPropertySetFactoryXML::Instance() {
    // Kept until the process ends and never destroyed: its parser holds an XML reader, which must not be
    // deleted after the host has shut the XML platform down.
    static CXPropertySetFactoryXML* factory =
        new CXPropertySetFactoryXML(IFCXString().AppendDataResource(psets::kDefinitionsResource));
    return factory;
}

// Returns the Name tag inside the definition, not the definition's own tag; CreatePropertySet
// reaches the rest through its siblings. Null means either no parsed document or no set of that
// name.
const CXMLTag* CXPropertySetFactoryXML::FindDefinitionName(const CXString& name) const {
    if (!parser_)
        return nullptr;
    auto found = nameTags_.find(name.GetText());
    return found == nameTags_.end() ? nullptr : parser_->GetTag(found->second);
}

// For callers that must not see an exception. It also catches the bad_alloc that the constructor
// passes on; the null result is what CXPropertySet::Read accepts as having no definitions.
CXPropertySetFactoryXML* CXPropertySetFactoryXML::InstanceOrNull() noexcept {
    try {
        return Instance();
    } catch (...) {
        return nullptr;
    }
}

// Fills the given set in place, or a new one that the caller then owns. Null is returned without
// definitions or without memory. A name that has no definition is not a failure: the set comes
// back with no properties added and its filter flag unchanged.
CXPropertySet* CXPropertySetFactoryXML::CreatePropertySet(const CXString& name, CXPropertySet* set) {
    if (!parser_)
        return nullptr;
    if (!set) {
        set = new (std::nothrow) CXPropertySet(name.GetText());
        if (!set)
            return nullptr;
    }
    const CXMLTag* nameTag = FindDefinitionName(name);
    if (!nameTag)
        return set;
    // Set only once a definition is found. Write then leaves out the properties without a value.
    set->filter = true;
    // Starts after the Name tag and goes round the sibling ring until it is back there, so
    // PropertyDefs is found whether it stands before or after Name. In a ring of PropertyDefs and
    // Name, the first step from Name wraps round to PropertyDefs.
    for (const CXMLTag* sibling = parser_->GetTag(nameTag->next); sibling && sibling != nameTag;
         sibling = parser_->GetTag(sibling->next)) {
        if (IsNamed(sibling, "PropertyDefs")) {
            FillFromPropertyDefs(sibling, *set);
            break;
        }
    }
    return set;
}

void CXPropertySetFactoryXML::FillFromPropertyDefs(const CXMLTag* propertyDefs, CXPropertySet& set) const {
    ForEachChild(*parser_, propertyDefs, [&](const CXMLTag* child) {
        // A definition that yields no property gives null, which AddProperty ignores, so one
        // unusable entry does not stop the others. The properties are appended in the order of
        // their tags.
        if (IsNamed(child, "PropertyDef"))
            set.AddProperty(CreateFromPropertyDef(child));
    });
}

CXProperty* CXPropertySetFactoryXML::CreateFromPropertyDef(const CXMLTag* propertyDef) const {
    const CXMLTag* nameTag = FirstChildNamed(*parser_, propertyDef, "Name");
    const CXString name = nameTag ? nameTag->text : CXString();
    PropertyTypeInfo info;
    if (const CXMLTag* propertyType = FirstChildNamed(*parser_, propertyDef, "PropertyType"))
        info = ReadPropertyType(*parser_, propertyType);
    // Both parts are required: the name is what stored properties are matched by, and the code
    // selects the class to create.
    if (name.IsEmpty() || info.code == 0)
        return nullptr;
    // Points into info, which therefore has to stay alive until the creator has returned.
    const char* type = info.typeName.GetText();
    switch (info.code) {
    // Every property from a definition is created editable and switchable.
    case psets::kCodeSingleValue: return CreateSingleValue(name.GetText(), type, false, true, "");
    case psets::kCodeEnumValue: return CreateEnumValue(name.GetText(), type, false, true);
    case psets::kCodeBoundedValue: return CreateBoundedValue(name.GetText(), type, false, true);
    case psets::kCodeReferenceValue: return CreateReferenceValue(name.GetText(), type, false, true);
    case psets::kCodeTableValue: return CreateTableValue(name.GetText(), type, false, true);
    case psets::kCodeListValue: return CreateListValue(name.GetText(), type, false, true);
    default: return nullptr;
    }
}

bool CXPropertySetFactoryXML::FillSetPopup(int32_t dialog, int32_t popup) const {
    CXPagedArray<CXString> names;
    // The names are collected before the popup is cleared, so without definitions its entries stay
    // as they were.
    if (!CollectSetNames(names))
        return false;
    hostdlg::DialogRef target(dialog);
    target.ClearEntries(popup);
    for (int32_t i = 0; i < names.GetCount(); ++i) {
        const char* name = names.At(i).GetText();
        int32_t entry = target.AppendEntry(popup, name ? name : "");
        // A result that is not positive gives no entry to attach a value to. All entries carry the
        // same node type, so the text is what tells one set from another.
        if (entry > 0)
            target.SetEntryValue(popup, entry, psets::kPropertySetNodeType);
    }
    return true;
}

// Walks the parser's tag list instead of the lookup table, so the names come in tag order. Without
// definitions it returns false and leaves names untouched; otherwise the earlier contents are
// dropped.
bool CXPropertySetFactoryXML::CollectSetNames(CXPagedArray<CXString>& names) const {
    if (!parser_)
        return false;
    names.Clear();
    for (int32_t i = 0; i < parser_->tags.GetSize(); ++i) {
        const CXMLTag* tag = parser_->GetTag(i);
        if (tag && tag->level == kSetNameLevel && IsNamed(tag, "Name"))
            names.Push(tag->text);
    }
    return true;
}
