// CXPropertySetFactory, the maker of property sets and properties, and CXPropertySetFactoryXML, which fills
// sets from the property-set definitions of the add-on's resource DATA 1002 ("PropertySetDefs").
//
// The resource holds one PropertySetDef per set: its Name and its PropertyDefs, each PropertyDef with a Name
// and a PropertyType holding one of TypePropertySingleValue (DataType type="..."), TypePropertyEnumerated-
// Value (EnumList name="..." with EnumItem texts), TypePropertyBoundedValue (DataType type="..."),
// TypePropertyReferenceValue, TypePropertyTableValue or TypePropertyListValue. Simple and complex property
// types give no property. docs/property-set-definitions.md describes the format.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class CXMLParser;
class CXMLTag;
class CXProperty;
class CXPropertyBoundedValue;
class CXPropertyComplex;
class CXPropertyEnumValue;
class CXPropertySet;
class CXPropertySingleValue;

class CXPropertySetFactory {
public:
    virtual ~CXPropertySetFactory() = default;

    // Fills set (or, when set is null, a new set of that name that the caller then owns) with the
    // properties of the definition of that name. Null when the factory has no definitions.
    virtual CXPropertySet* CreatePropertySet(const CXString& name, CXPropertySet* set) = 0;
    // Fills pop-up item `popup` of the open dialog `dialog` (the host's dialog handle) with the defined set
    // names, each entry carrying the node type of a property-set node; false when there are no definitions.
    virtual bool FillSetPopup(int32_t dialog, int32_t popup) const { (void)dialog, (void)popup; return false; }

    // The creators set the name and the two flags; each answers null when memory runs out.
    static CXPropertySingleValue* CreateSingleValue(const char* name, const char* dataType, bool readOnly,
                                                    bool switchable, const char* defaultText);
    static CXPropertyEnumValue* CreateEnumValue(const char* name, const char* enumerationName, bool readOnly,
                                                bool switchable);
    static CXPropertyBoundedValue* CreateBoundedValue(const char* name, const char* dataType, bool readOnly,
                                                      bool switchable);
    static CXProperty* CreateReferenceValue(const char* name, const char* dataType, bool readOnly, bool switchable);
    static CXProperty* CreateTableValue(const char* name, const char* dataType, bool readOnly, bool switchable);
    static CXProperty* CreateListValue(const char* name, const char* dataType, bool readOnly, bool switchable);
    // Complex properties are never switchable.
    static CXPropertyComplex* CreateComplex(const char* name, bool readOnly);
};

class CXPropertySetFactoryXML : public CXPropertySetFactory {
public:
    // Reads a definitions document (the resource's text); without a readable document the factory has none.
    explicit CXPropertySetFactoryXML(const CXString& document);
    ~CXPropertySetFactoryXML() override;

    // The program's factory over DATA 1002, made on the first call (the host must be running then).
    static CXPropertySetFactoryXML* Instance();
    // As Instance, null where it cannot be made (never throws).
    static CXPropertySetFactoryXML* InstanceOrNull() noexcept;

    CXPropertySet* CreatePropertySet(const CXString& name, CXPropertySet* set) override;
    // Every entry of the pop-up is removed first; a name defined twice is listed twice.
    bool FillSetPopup(int32_t dialog, int32_t popup) const override;
    // The Name of every definition in document order (a name defined twice is listed twice); false without
    // definitions. The set-name pop-ups list these.
    bool CollectSetNames(CXPagedArray<CXString>& names) const;
    bool HasDefinitions() const { return parser_ != nullptr; }

private:
    // The definition's Name element for a set name (letter case counts), or null.
    const CXMLTag* FindDefinitionName(const CXString& name) const;
    void FillFromPropertyDefs(const CXMLTag* propertyDefs, CXPropertySet& set) const;
    CXProperty* CreateFromPropertyDef(const CXMLTag* propertyDef) const;

    std::unique_ptr<CXMLParser> parser_;
    // The first definition Name tag of each set name, for the lookups of every imported set.
    std::unordered_map<std::string, int32_t> nameTags_;
};
