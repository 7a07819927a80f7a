// The IFC root type of an entity with the attributes that its library part carries as parameters: made from
// the root conversion table on import, read back from an element's parameters on export, and the entity's
// share of the part hash.
#pragma once

#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcOwnerHistory.h"
#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"
#include "libparts/CXRootConversion.h"
#include "libparts/LibPartScript.h"
#include "libparts/TypeObjectParams.h"

#include <cstdint>

class ElemTable;
enum class RecordIndex : int32_t;
class IfcFactory;

namespace libparts {

inline constexpr int32_t kMaxRootParamSearch = 1000; // parameters of an element searched for "Ifc2xRootType"
// The real parameter in which a wall made a library-part object keeps the first 32-bit word of its host GUID.
inline constexpr const char* kOwnIdParam = "IFC2x_ownuid";

class IfcRootTypeParams {
public:
    IfcRootTypeParams() = default;
    virtual ~IfcRootTypeParams() = default;

    // The root type of the entity (see RootTypeOfEntity) with its attributes from the holder's table; false
    // when the table cannot be made, the entity has no root type or the table has no entry for it.
    // The attribute values are read from the entity as well (see ReadEntityValues).
    bool LoadForEntity(const IfcAnyHandle& entity, RootConversionHolder& holder);
    // The root type and attributes from a table (the export reads an element's root type this way).
    bool LoadRootType(const char* rootTypeName, CXRootConversion& table);

    int32_t GetAttributeCount() const { return attributes.GetCount(); }
    const ConversionAttribute& GetAttribute(int32_t i) const { return attributes.At(i); }
    // XOR over the attributes of TextHash(IFC name) ^ TextHash(IFC type name); 0 without attributes.
    uint32_t Hash() const;
    // Appends "Title", "Ifc2xRootType" and one parameter per attribute, and the value-list block (all of them
    // only with a root type), then the parameters of the carried type object (only when one is carried), then
    // the own-id parameter (only when asked for).
    bool AddLibPartParams(LibPartDescriptor* params, CXString* valueList) const;
    // The values the entity gives its attributes: Name, Description, ObjectType, Tag and the enumeration of a
    // covering, railing, ramp or stair, as texts (an enumeration by its literal). Attributes the entity leaves
    // unset, and the others, keep the default of the table. Call after the attributes were loaded.
    void ReadEntityValues(const IfcAnyHandle& entity);
    // Sets the parameters above on record i by name as texts, with the entity's values where they were read;
    // only text parameters take them. True.
    bool ApplyToElement(ElemTable& table, RecordIndex i) const;
    // Whether the library part of record i was made for parameters like these: the same root type (when there
    // is one), and the type-object and own-id parameters present exactly when they are asked for.
    bool MatchesElement(ElemTable& table, RecordIndex i) const;

    // Export of beams, columns and slabs: the non-empty Name, Description, ObjectType and Tag parameters of
    // the element's root type are written into the entity. False without "Ifc2xRootType" or a parse.
    static bool WriteForElement(CXRootConversion& table, ElemTable& elements, RecordIndex i, IfcAnyHandle& entity);
    // Export of a library-part element whose root type is IfcCurtainWall, IfcCovering, IfcRailing, IfcRamp,
    // IfcStair, IfcStairFlight or IfcRampFlight: that entity with the given GlobalId and owner history, its
    // texts from the parameters (Tag defaults to the element's GUID text) and, for covering, railing, ramp and
    // stair, the enumeration value of the parameter's literal. False for any other root type.
    static bool WriteForLibPart(CXRootConversion& table, ElemTable& elements, RecordIndex i, IfcFactory& factory,
                                const IfcOwnerHistory_Hnd& ownerHistory, const char* globalId,
                                IfcElement_Hnd& created);

    CXString rootType;
    CXPagedArray<ConversionAttribute> attributes;
    CXPagedArray<CXString> entityValues; // per attribute, the entity's value; empty when none was read
    CarriedTypeObject typeObject;         // the imported element's type object; none by default
    bool ownIdParam = false;              // the part declares kOwnIdParam (a wall made an object)

private:
    void AddRootTypeParams(LibPartDescriptor& params, CXString& valueList) const;
};

// The root type of an IFC entity ("IfcFlowController", "IfcCovering", "IfcSlab_Roof", ...); empty when the
// entity has none.
CXString RootTypeOfEntity(const IfcAnyHandle& entity);

// The parameter type of an IFC type name: enumerations and labels are texts, booleans and integers their
// own, anything else a real.
int32_t ParamTypeOfIfcType(const char* ifcTypeName);

// Whether record i's "Ifc2xRootType" parameter holds the root type (ignoring letter case).
bool IsElementRootType(const CXString& rootType, ElemTable& table, RecordIndex i);
// The value of record i's "Ifc2xRootType" parameter; false without it.
bool FindRootTypeParam(ElemTable& table, RecordIndex i, CXString& value);
// Whether the export takes the Name, Description, ObjectType, Tag (and type) of record i's entity from its part's
// parameters: its root type is one of the seven whose entity WriteForLibPart makes, or a beam's, column's or roof
// slab's, whose texts WriteForElement writes.
bool PartWritesEntity(ElemTable& table, RecordIndex i);

// The value of an enumeration literal in the export tables of covering, railing, ramp and stair attributes
// (literals compared ignoring letter case); the attribute's default for an empty or unknown literal, -1 for
// an attribute without table.
int32_t ExportEnumValue(const char* rootType, const char* literal);

} // namespace libparts
