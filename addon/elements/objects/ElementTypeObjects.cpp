/*
 * Gives exported elements their IFC type objects and reads type objects back on import.
 * ExportElementType makes a candidate from the library part's name, or from type data the part
 * carries from an import, then searches the relations of the current run: an equal type object
 * there takes the element in and the candidate is deleted, otherwise a new relation is made. Two
 * tables steer this: ObjectRows says which element entity and part lead to which maker,
 * kTypeClasses how a type entity is made and read. Import and export both ask WrittenFor before a
 * type is carried over.
 */
#include "elements/objects/ElementTypeObjects.h"

#include "binding/IfcAttributeAccess.h"
#include "binding/IfcFactorySession.h"
#include "binding/IfcNewGlobalId.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcActuatorType.h"
#include "binding/generated/entities/IfcAirTerminalBoxType.h"
#include "binding/generated/entities/IfcAirTerminalType.h"
#include "binding/generated/entities/IfcCompressorType.h"
#include "binding/generated/entities/IfcControllerType.h"
#include "binding/generated/entities/IfcCovering.h"
#include "binding/generated/entities/IfcCoveringType.h"
#include "binding/generated/entities/IfcDamperType.h"
#include "binding/generated/entities/IfcDuctSegmentType.h"
#include "binding/generated/entities/IfcFanType.h"
#include "binding/generated/entities/IfcFlowController.h"
#include "binding/generated/entities/IfcFlowFitting.h"
#include "binding/generated/entities/IfcFlowMovingDevice.h"
#include "binding/generated/entities/IfcFlowSegment.h"
#include "binding/generated/entities/IfcFlowTerminal.h"
#include "binding/generated/entities/IfcFlowTreatmentDevice.h"
#include "binding/generated/entities/IfcFurnishingElement.h"
#include "binding/generated/entities/IfcFurnitureType.h"
#include "binding/generated/entities/IfcGasTerminalType.h"
#include "binding/generated/entities/IfcLightFixtureType.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcMember.h"
#include "binding/generated/entities/IfcMemberType.h"
#include "binding/generated/entities/IfcPipeSegmentType.h"
#include "binding/generated/entities/IfcPlate.h"
#include "binding/generated/entities/IfcPlateType.h"
#include "binding/generated/entities/IfcPropertySetDefinition.h"
#include "binding/generated/entities/IfcPumpType.h"
#include "binding/generated/entities/IfcRailing.h"
#include "binding/generated/entities/IfcRailingType.h"
#include "binding/generated/entities/IfcRampFlight.h"
#include "binding/generated/entities/IfcRampFlightType.h"
#include "binding/generated/entities/IfcRelDefinesByType.h"
#include "binding/generated/entities/IfcRepresentationMap.h"
#include "binding/generated/entities/IfcSanitaryTerminalType.h"
#include "binding/generated/entities/IfcSensorType.h"
#include "binding/generated/entities/IfcStairFlight.h"
#include "binding/generated/entities/IfcStairFlightType.h"
#include "binding/generated/entities/IfcTransportElement.h"
#include "binding/generated/entities/IfcTransportElementType.h"
#include "binding/generated/entities/IfcValveType.h"
#include "elements/objects/ObjectClassification.h"
#include "foundation/Guid.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "libparts/TypeObjectParams.h"
#include "shell/ElemTable.h"

#include <cstring>
#include <strings.h>
#include <vector>

namespace elements {

namespace standardparts {
// MakeTypeObject matches these ids against a record's own part id with CheckLibPartSubtype, where
// a result of 0 counts as a match. A new part needs an id here and a choice in ObjectRows; without
// the choice the id has no effect.
const char* const kTable = "{F0000101-5A11-4C0D-9E00-000000005101}-{00000000-0000-0000-0000-000000000000}";
const char* const kChair = "{F0000102-5A11-4C0D-9E00-000000005102}-{00000000-0000-0000-0000-000000000000}";
const char* const kCupboard = "{F0000103-5A11-4C0D-9E00-000000005103}-{00000000-0000-0000-0000-000000000000}";
const char* const kBed = "{F0000104-5A11-4C0D-9E00-000000005104}-{00000000-0000-0000-0000-000000000000}";
const char* const kActuator = "{F0000105-5A11-4C0D-9E00-000000005105}-{00000000-0000-0000-0000-000000000000}";
const char* const kAirTerminalBox = "{F0000106-5A11-4C0D-9E00-000000005106}-{00000000-0000-0000-0000-000000000000}";
const char* const kController = "{F0000107-5A11-4C0D-9E00-000000005107}-{00000000-0000-0000-0000-000000000000}";
const char* const kDamper = "{F0000108-5A11-4C0D-9E00-000000005108}-{00000000-0000-0000-0000-000000000000}";
const char* const kSensor = "{F0000109-5A11-4C0D-9E00-000000005109}-{00000000-0000-0000-0000-000000000000}";
const char* const kValve = "{F000010A-5A11-4C0D-9E00-00000000510A}-{00000000-0000-0000-0000-000000000000}";
const char* const kCompressor = "{F000010B-5A11-4C0D-9E00-00000000510B}-{00000000-0000-0000-0000-000000000000}";
const char* const kFan = "{F000010C-5A11-4C0D-9E00-00000000510C}-{00000000-0000-0000-0000-000000000000}";
const char* const kPump = "{F000010D-5A11-4C0D-9E00-00000000510D}-{00000000-0000-0000-0000-000000000000}";
const char* const kDuctSegment = "{F000010E-5A11-4C0D-9E00-00000000510E}-{00000000-0000-0000-0000-000000000000}";
const char* const kPipeSegment = "{F000010F-5A11-4C0D-9E00-00000000510F}-{00000000-0000-0000-0000-000000000000}";
const char* const kAirTerminal = "{F0000110-5A11-4C0D-9E00-000000005110}-{00000000-0000-0000-0000-000000000000}";
const char* const kGasTerminal = "{F0000111-5A11-4C0D-9E00-000000005111}-{00000000-0000-0000-0000-000000000000}";
const char* const kSanitaryTerminal =
    "{F0000112-5A11-4C0D-9E00-000000005112}-{00000000-0000-0000-0000-000000000000}";
const char* const kUrinal = "{F0000113-5A11-4C0D-9E00-000000005113}-{00000000-0000-0000-0000-000000000000}";
const char* const kBidet = "{F0000114-5A11-4C0D-9E00-000000005114}-{00000000-0000-0000-0000-000000000000}";
const char* const kBath = "{F0000115-5A11-4C0D-9E00-000000005115}-{00000000-0000-0000-0000-000000000000}";
const char* const kToilet = "{F0000116-5A11-4C0D-9E00-000000005116}-{00000000-0000-0000-0000-000000000000}";
const char* const kSink = "{F0000117-5A11-4C0D-9E00-000000005117}-{00000000-0000-0000-0000-000000000000}";
const char* const kShower = "{F0000118-5A11-4C0D-9E00-000000005118}-{00000000-0000-0000-0000-000000000000}";
const char* const kBasin = "{F0000119-5A11-4C0D-9E00-000000005119}-{00000000-0000-0000-0000-000000000000}";
} // namespace standardparts

namespace {

// Records of these two host types can get a type object; for other host types MakeTypeObject
// answers an empty handle.
constexpr int32_t kElemObject = 6;
constexpr int32_t kElemLamp = 7;
constexpr int32_t kLibPartNameSize = 512;     // a library-part name is read up to 511 characters
constexpr const char* kUnnamedType = "NoName"; // a type object always has a name

// The values every type object is written with; Name and ElementType are set for a readable part name.
struct TypeValues {
    // Made anew for each call of ExportElementType, so a candidate that is deleted as a duplicate
    // takes its id with it.
    IfcGloballyUniqueId globalId;
    IfcOwnerHistory_Hnd ownerHistory;
    // Starts as the library part's name or "NoName"; a carried name or a choice's fixed name
    // replaces it before the maker runs.
    IfcLabel name;
    // Stays unset when the part has no readable name and no carried text fills it, and a type
    // object without it is not shared between elements.
    IfcLabel elementType;
};

using TypeMaker = IfcAnyHandle (*)(IfcFactory& factory, const TypeValues& values, int32_t predefined);

// The index of a literal in an enumeration (ignoring letter case); NOTDEFINED, the last one, for an empty or
// unknown literal.
int32_t LiteralIndex(const char* const* literals, int32_t count, const char* literal) {
    // A null or empty literal ends the loop before the first comparison. With the literals SITE,
    // FACTORY and NOTDEFINED, "factory" gives 1 and an empty text gives 2, the same number that
    // ObjectRows passes for furniture.
    for (int32_t k = 0; literal && *literal && k < count; ++k)
        if (strcasecmp(literals[k], literal) == 0)
            return k;
    return count - 1;
}

// Per type-object entity: its maker, the test of an instance (these entities have no subtypes), the literal
// of an instance's predefined type and the index of a literal.
#define ELEMENTS_TYPE_MAKER(Entity, Enum, Attribute)                                                            \
    IfcAnyHandle Make##Entity(IfcFactory& factory, const TypeValues& v, int32_t predefined) {                \
        return Create##Entity(factory, v.globalId, v.ownerHistory, v.name, IfcText(), IfcLabel(),               \
                              IfcTypedAggregate<IfcPropertySetDefinition_Hnd>(),                                \
                              IfcTypedAggregate<IfcRepresentationMap_Hnd>(), IfcLabel(), v.elementType,         \
                              Enum(predefined));                                                                \
    }                                                                                                           \
    bool Is##Entity##Instance(const IfcAnyHandle& type) {                                                       \
        return type.IsKindOf(Lookup##Entity##Definitions());                                                 \
    }                                                                                                           \
    CXString Predefined##Entity(const IfcAnyHandle& type) {                                                     \
        const Enum value = Entity##_Hnd(type.GetInstanceId()).Get##Attribute();                                \
        const char* text = value.ToText();                                                                      \
        return text ? CXString(text) : CXString();                                                              \
    }                                                                                                           \
    int32_t PredefinedIndex##Entity(const char* literal) {                                                      \
        return LiteralIndex(Enum::Literals(), Enum::LiteralCount(), literal);                                   \
    }

// Furniture is the exception in this list: its enumeration is the AssemblyPlace attribute.
// Wherever the code below speaks of a predefined type, for a furniture type it means the assembly
// place.
ELEMENTS_TYPE_MAKER(IfcFurnitureType, IfcAssemblyPlaceEnum, AssemblyPlace)
ELEMENTS_TYPE_MAKER(IfcActuatorType, IfcActuatorTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcAirTerminalBoxType, IfcAirTerminalBoxTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcControllerType, IfcControllerTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcDamperType, IfcDamperTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcSensorType, IfcSensorTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcValveType, IfcValveTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcCompressorType, IfcCompressorTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcFanType, IfcFanTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcPumpType, IfcPumpTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcDuctSegmentType, IfcDuctSegmentTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcPipeSegmentType, IfcPipeSegmentTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcAirTerminalType, IfcAirTerminalTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcGasTerminalType, IfcGasTerminalTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcSanitaryTerminalType, IfcSanitaryTerminalTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcTransportElementType, IfcTransportElementTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcCoveringType, IfcCoveringTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcMemberType, IfcMemberTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcRailingType, IfcRailingTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcRampFlightType, IfcRampFlightTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcStairFlightType, IfcStairFlightTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcPlateType, IfcPlateTypeEnum, PredefinedType)
ELEMENTS_TYPE_MAKER(IfcLightFixtureType, IfcLightFixtureTypeEnum, PredefinedType)
#undef ELEMENTS_TYPE_MAKER

// An entity of type object that the export writes, for carrying an imported one over to the next export.
struct TypeClass {
    // The macro turns the entity's name into this text. It is what an import stores as the carried
    // entity, and TypeClassNamed finds the class by it again.
    const char* entity;
    // Doubles as the identity of the type entity: WrittenFor compares this pointer with the makers
    // in ObjectRows, so both tables have to name the same function.
    TypeMaker maker;
    bool (*isInstance)(const IfcAnyHandle& type);
    // Takes an instance of this entity only, since it opens the instance id as that entity's
    // handle. A value without text gives an empty string.
    CXString (*predefinedOf)(const IfcAnyHandle& type);
    // The way back from predefinedOf: the text read on import becomes the index that the maker
    // casts to the enumeration, and an empty text becomes NOTDEFINED.
    int32_t (*predefinedIndex)(const char* literal);
};

// Builds a row from the entity's name alone, so the four functions that ELEMENTS_TYPE_MAKER
// generates for that entity have to exist before the table.
#define ELEMENTS_TYPE_CLASS(Entity)                                                                             \
    { #Entity, Make##Entity, Is##Entity##Instance, Predefined##Entity, PredefinedIndex##Entity }

// An entity that ObjectRows can make also needs a row here. Without one an import would pass its
// type objects over, and SamePredefined would take any two of them as equal because it could not
// read their values.
const TypeClass kTypeClasses[] = {
    ELEMENTS_TYPE_CLASS(IfcFurnitureType),      ELEMENTS_TYPE_CLASS(IfcActuatorType),
    ELEMENTS_TYPE_CLASS(IfcAirTerminalBoxType), ELEMENTS_TYPE_CLASS(IfcControllerType),
    ELEMENTS_TYPE_CLASS(IfcDamperType),         ELEMENTS_TYPE_CLASS(IfcSensorType),
    ELEMENTS_TYPE_CLASS(IfcValveType),          ELEMENTS_TYPE_CLASS(IfcCompressorType),
    ELEMENTS_TYPE_CLASS(IfcFanType),            ELEMENTS_TYPE_CLASS(IfcPumpType),
    ELEMENTS_TYPE_CLASS(IfcDuctSegmentType),    ELEMENTS_TYPE_CLASS(IfcPipeSegmentType),
    ELEMENTS_TYPE_CLASS(IfcAirTerminalType),    ELEMENTS_TYPE_CLASS(IfcGasTerminalType),
    ELEMENTS_TYPE_CLASS(IfcSanitaryTerminalType), ELEMENTS_TYPE_CLASS(IfcTransportElementType),
    ELEMENTS_TYPE_CLASS(IfcCoveringType),       ELEMENTS_TYPE_CLASS(IfcMemberType),
    ELEMENTS_TYPE_CLASS(IfcRailingType),        ELEMENTS_TYPE_CLASS(IfcRampFlightType),
    ELEMENTS_TYPE_CLASS(IfcStairFlightType),    ELEMENTS_TYPE_CLASS(IfcPlateType),
    ELEMENTS_TYPE_CLASS(IfcLightFixtureType),
};
#undef ELEMENTS_TYPE_CLASS

// A standard part that makes a type object: the part (null: any part), the maker, its NOTDEFINED value and
// the fixed name (null: the library-part name).
struct TypeChoice {
    // The address of one of the standardparts constants, so it is dereferenced once before the
    // comparison. A null matches whatever part the record has, which is why such a choice has to
    // stand last in its row.
    const char* const* part;
    TypeMaker maker;
    // The index passed to the maker when nothing was carried from an import. It depends on the
    // length of that entity's enumeration, for instance 2 where there are three literals, so it
    // has to be changed together with the enumeration.
    int32_t notDefined;
    // Replaces the Name only; the ElementType still holds the library part's name.
    const char* fixedName;
};

// Ties an element entity to the type objects it may get. The first row whose test accepts the
// element decides alone, and a row without choices means that such an element gets no type object
// at all.
struct ElementRow {
    bool (*isEntity)(const IfcAnyHandle&);
    std::vector<TypeChoice> choices; // tested in order; the first part that matches makes the type object
};

// Both the export and WrittenFor walk these rows, so one change here alters what is written and
// also which imported types are carried over.
const std::vector<ElementRow>& ObjectRows() {
    using namespace standardparts;
    // Built once, on the first call. The order inside a row matters: kSanitaryTerminal follows the
    // seven named sanitary parts, so that a part matching both a named one and the general one
    // still gets its fixed name, such as "SINK".
    static const std::vector<ElementRow> rows = {
        {IsIfcFurnishingElement,
         {{&kTable, MakeIfcFurnitureType, 2, "Table"},
          {&kChair, MakeIfcFurnitureType, 2, "Chair"},
          {&kCupboard, MakeIfcFurnitureType, 2, "Cupboard"},
          {&kBed, MakeIfcFurnitureType, 2, "Bad"},
          {nullptr, MakeIfcFurnitureType, 2, nullptr}}},
        {IsIfcFlowController,
         {{&kActuator, MakeIfcActuatorType, 6, nullptr},
          {&kAirTerminalBox, MakeIfcAirTerminalBoxType, 4, nullptr},
          {&kController, MakeIfcControllerType, 7, nullptr},
          {&kDamper, MakeIfcDamperType, 12, nullptr},
          {&kSensor, MakeIfcSensorType, 14, nullptr},
          {&kValve, MakeIfcValveType, 22, nullptr}}},
        {IsIfcFlowFitting, {}},
        {IsIfcFlowMovingDevice,
         {{&kCompressor, MakeIfcCompressorType, 16, nullptr},
          {&kFan, MakeIfcFanType, 8, nullptr},
          {&kPump, MakeIfcPumpType, 6, nullptr}}},
        {IsIfcFlowSegment,
         {{&kDuctSegment, MakeIfcDuctSegmentType, 3, nullptr},
          {&kPipeSegment, MakeIfcPipeSegmentType, 5, nullptr}}},
        {IsIfcFlowTerminal,
         {{&kAirTerminal, MakeIfcAirTerminalType, 8, nullptr},
          {&kGasTerminal, MakeIfcGasTerminalType, 4, nullptr},
          {&kUrinal, MakeIfcSanitaryTerminalType, 11, "URINAL"},
          {&kBidet, MakeIfcSanitaryTerminalType, 11, "BIDET"},
          {&kBath, MakeIfcSanitaryTerminalType, 11, "BATH"},
          {&kToilet, MakeIfcSanitaryTerminalType, 11, "TOILET"},
          {&kSink, MakeIfcSanitaryTerminalType, 11, "SINK"},
          {&kShower, MakeIfcSanitaryTerminalType, 11, "SHOWER"},
          {&kBasin, MakeIfcSanitaryTerminalType, 11, "BASIN"},
          {&kSanitaryTerminal, MakeIfcSanitaryTerminalType, 11, nullptr}}},
        {IsIfcFlowTreatmentDevice, {}},
        {IsIfcTransportElement, {{nullptr, MakeIfcTransportElementType, 4, nullptr}}},
        {IsIfcCovering, {{nullptr, MakeIfcCoveringType, 9, nullptr}}},
        {IsIfcMember, {{nullptr, MakeIfcMemberType, 12, nullptr}}},
        {IsIfcRailing, {{nullptr, MakeIfcRailingType, 4, nullptr}}},
        {IsIfcRampFlight, {{nullptr, MakeIfcRampFlightType, 3, nullptr}}},
        {IsIfcStairFlight, {{nullptr, MakeIfcStairFlightType, 6, nullptr}}},
        {IsIfcPlate, {{nullptr, MakeIfcPlateType, 1, nullptr}}},
    };
    return rows;
}

// Lamps are chosen by their host type and have no row in ObjectRows, so their NOTDEFINED index is
// kept here.
constexpr int32_t kLightFixtureNotDefined = 3;

// The relations written in the current run. A run is told by its owner history: instance ids are never
// reused within a process, so a new run (or a new context) never meets the relations of an earlier one.
struct RunRelations {
    SdaiInstance ownerHistory = 0;
    // Holds one relation per distinct type object made in this run, in the order of creation;
    // ExportElementType searches it from the front.
    std::vector<IfcRelDefinesByType_Hnd> relations;
};

// Answers the one list shared by all calls, emptied when the exporter's owner history differs from
// the last one seen. With history 12 the list grows from element to element; the first call with
// history 57 starts it again from nothing, and a return to 12 would start empty too.
RunRelations& Relations(const CXIfcExporter& exporter) {
    static RunRelations run;
    const SdaiInstance history = exporter.GetOwnerHistory().GetInstanceId();
    if (run.ownerHistory != history) {
        run.ownerHistory = history;
        run.relations.clear();
    }
    return run;
}

// An unset label and one without text both become an empty string, which MakeCarriedTypeObject
// later reads as "keep the default".
CXString TextIfSet(const IfcLabel& label) {
    return label.IsSet() == kIfcTrue && label.GetText() ? CXString(label.GetText()) : CXString();
}

// Two unset labels are equal, but an unset one differs from a set one, even if that is empty. The
// comparison heeds letter case, so "Chair" and "chair" remain two type objects.
bool SameLabel(const IfcLabel& a, const IfcLabel& b) {
    const bool aSet = a.IsSet() == kIfcTrue, bSet = b.IsSet() == kIfcTrue;
    if (aSet != bSet)
        return false;
    return !aSet || std::strcmp(a.GetText(), b.GetText()) == 0;
}

// Whether the export writes type objects of the maker's entity for the element (a lamp: light fixture types).
bool WrittenFor(const IfcAnyHandle& element, bool lamp, TypeMaker maker) {
    // The element's entity is not looked at for a lamp: the light fixture type is the only one it
    // can have.
    if (lamp)
        return maker == MakeIfcLightFixtureType;
    for (const ElementRow& row : ObjectRows()) {
        if (!row.isEntity(element))
            continue;
        for (const TypeChoice& choice : row.choices)
            if (choice.maker == maker)
                return true;
        // The search ends with the first matching row, as it does in MakeTypeObject. A furnishing
        // element thus accepts a furniture type but not a plate type, even if a later row has one.
        return false;
    }
    return false;
}

// Whether two type objects of one entity have the same predefined type: a carried type object keeps its own.
bool SamePredefined(const IfcAnyHandle& a, const IfcAnyHandle& b) {
    // Expects both handles to be of the same entity, because b is read through the class found for
    // a. The caller compares the entity definitions first.
    for (const TypeClass& c : kTypeClasses)
        if (c.isInstance(a))
            return std::strcmp(c.predefinedOf(a).GetText(), c.predefinedOf(b).GetText()) == 0;
    return true;
}

// Ignores letter case and answers null for a null or unknown name, which makes
// MakeCarriedTypeObject give up the carried type.
const TypeClass* TypeClassNamed(const char* entity) {
    for (const TypeClass& c : kTypeClasses)
        if (entity && strcasecmp(c.entity, entity) == 0)
            return &c;
    return nullptr;
}

// The type object that the record's library part carries from an import, when the export writes that entity
// for the element: made with the carried names (where they are set) and predefined type. An empty handle
// otherwise.
IfcAnyHandle MakeCarriedTypeObject(IfcFactory& factory, const IfcAnyHandle& element, bool lamp, ElemTable& table,
                                   RecordIndex record, TypeValues& values) {
    libparts::CarriedTypeObject carried;
    if (!libparts::ReadTypeObjectParams(table, record, carried))
        return IfcAnyHandle();
    const TypeClass* typeClass = TypeClassNamed(carried.entity.GetText());
    // The element may have another entity now than at its import, so the carried type is checked
    // against the present one. Both refusals come before values is touched, and the caller can go
    // on with the defaults.
    if (!typeClass || !WrittenFor(element, lamp, typeClass->maker))
        return IfcAnyHandle();
    // An empty carried text leaves the library part's name in place, here and for the element type
    // below.
    if (!carried.name.IsEmpty())
        values.name = IfcLabel(carried.name.GetText());
    if (!carried.elementType.IsEmpty())
        values.elementType = IfcLabel(carried.elementType.GetText());
    return typeClass->maker(factory, values, typeClass->predefinedIndex(carried.predefined.GetText()));
}

// The type object made for the element, or an empty handle.
IfcAnyHandle MakeTypeObject(IfcFactory& factory, const IfcAnyHandle& element, ElemTable& table, RecordIndex record,
                            TypeValues& values) {
    // The order of the steps sets the priority: host type and part id are checked first, then a
    // carried type object is tried, and only then the standard choice for a lamp or an object.
    const int32_t hostType = table.GetTypeId(record);
    if (hostType != kElemLamp && hostType != kElemObject)
        return IfcAnyHandle();
    CXString own, parent;
    // An object without a part id of its own gets no type object, not even a carried one. A lamp
    // skips this test, as its choice does not depend on the id.
    if (hostType == kElemObject &&
        (!table.GetLibPartUnIDs(record, own, parent) || std::strcmp(own.GetText(), kNullLibPartUnId) == 0))
        return IfcAnyHandle();
    // A carried type comes before the tables, so an imported element keeps its entity and
    // predefined type on the next export instead of falling back to NOTDEFINED.
    IfcAnyHandle carried = MakeCarriedTypeObject(factory, element, hostType == kElemLamp, table, record, values);
    if (carried.IsValid())
        return carried;
    if (hostType == kElemLamp)
        return MakeIfcLightFixtureType(factory, values, kLightFixtureNotDefined);
    for (const ElementRow& row : ObjectRows()) {
        if (!row.isEntity(element))
            continue;
        for (const TypeChoice& choice : row.choices) {
            // A choice with a part is passed over unless the record's id matches it. When no
            // choice is left the element gets no type object: a flow controller whose part is none
            // of the six listed ends with an empty handle.
            if (choice.part && CheckLibPartSubtype(own.GetText(), *choice.part) != 0)
                continue;
            // A part named "Armchair 01" that matches kChair gives a type object with the Name
            // "Chair" and the ElementType "Armchair 01".
            if (choice.fixedName)
                values.name = IfcLabel(choice.fixedName);
            return choice.maker(factory, values, choice.notDefined);
        }
        return IfcAnyHandle();
    }
    return IfcAnyHandle();
}

} // namespace

// The candidate is created in the model before the search for an equal one, because the comparison
// reads the finished attributes, including those that a carried type or a fixed name has changed.
// False when the element is invalid, when no type object fits it, or when it could not be added to
// an existing relation.
bool ExportElementType(CXIfcExporter& exporter, const IfcAnyHandle& element, ElemTable& table, RecordIndex record) {
    if (!element.IsValid())
        return false;
    TypeValues values;
    values.globalId = NewIfcGlobalId();
    values.ownerHistory = exporter.GetOwnerHistory();
    char partName[kLibPartNameSize] = {};
    // Both a failed read and an empty name lead to "NoName", and the ElementType is then left
    // unset.
    if (table.GetLibPartName(record, partName, kLibPartNameSize) && partName[0]) {
        values.name = IfcLabel(partName);
        values.elementType = IfcLabel(partName);
    } else {
        values.name = IfcLabel(kUnnamedType);
    }
    IfcAnyHandle typeObject = MakeTypeObject(exporter.Factory(), element, table, record, values);
    IfcElementType_Hnd made = AsIfcElementType(typeObject);
    if (!made.IsValid())
        return false;

    // Fetched by reference, so a relation added at the end is there for the next element of the
    // run.
    RunRelations& run = Relations(exporter);
    const IfcLabel madeType = made.GetElementType();
    for (IfcRelDefinesByType_Hnd& relation : run.relations) {
        IfcElementType_Hnd existing = AsIfcElementType(relation.GetRelatingType());
        // This test has to come before SamePredefined, which reads both objects through one class.
        if (!existing.IsValid() || existing.GetEntityDefinition() != made.GetEntityDefinition())
            continue;
        const IfcLabel existingType = existing.GetElementType();
        // Equal means the same entity, element type, name and predefined type. Both element types
        // have to be set: two type objects without one stay apart even when both are called
        // "NoName".
        if (existingType.IsSet() != kIfcTrue || madeType.IsSet() != kIfcTrue ||
            std::strcmp(existingType.GetText(), madeType.GetText()) != 0 ||
            !SameLabel(existing.GetName(), made.GetName()) || !SamePredefined(existing, made))
            continue;
        // The candidate has no relation yet, so it can be deleted without leaving a reference
        // behind in the set of relations. It must not be used after this line; the element joins
        // the type object that exists.
        made.DeleteInstance();
        return IfcAddToInstanceSet(relation, "RelatedObjects", element);
    }

    IfcTypedAggregate<IfcObject_Hnd> related(true);
    related.AddHandleToSet(element);
    IfcRelDefinesByType_Hnd relation =
        CreateIfcRelDefinesByType(exporter.Factory(), NewIfcGlobalId(),
                                  exporter.GetOwnerHistory(), IfcLabel(), IfcText(), related, made);
    // Remembering the relation lets equal elements share it. Of three equal chairs the first makes
    // the type object and the relation, while the second and third delete their candidates and are
    // added to RelatedObjects.
    if (relation.IsValid())
        run.relations.push_back(relation);
    return true;
}

// Finds the first type object related to the element that the export would write for it, and fills
// type with its entity, names and predefined type. MakeCarriedTypeObject reads the same structure
// back from the library part on a later export.
bool ReadImportedTypeObject(const IfcAnyHandle& element, bool lamp, libparts::CarriedTypeObject& type) {
    // Cleared first, so that the caller finds no values of an earlier element in it when the
    // answer is false.
    type = libparts::CarriedTypeObject();
    const IfcObject_Hnd object = AsIfcObject(element);
    if (!object.IsValid())
        return false;
    const IfcTypedAggregate<IfcRelDefines_Hnd> relations = object.GetIsDefinedBy();
    IfcTypedIterator<IfcRelDefines_Hnd> it(relations);
    // The counter bounds the loop and the iterator supplies the member; both advance in the loop
    // header, so the continue below cannot let them drift apart.
    for (int32_t k = 0; k < relations.GetMemberCount(); ++k, it.Next()) {
        const IfcRelDefinesByType_Hnd byType = AsIfcRelDefinesByType(*it);
        // The element can also be defined by relations of other kinds, such as those for property
        // sets. They give an empty handle here and are skipped.
        const IfcAnyHandle typeObject = byType.IsValid() ? IfcAnyHandle(byType.GetRelatingType()) : IfcAnyHandle();
        const IfcElementType_Hnd elementType = AsIfcElementType(typeObject);
        if (!elementType.IsValid())
            continue;
        for (const TypeClass& c : kTypeClasses) {
            if (!c.isInstance(typeObject))
                continue;
            // Leaves only the search through the classes: a type that the export would not write
            // for this element is dropped, and the next relation is still tried.
            if (!WrittenFor(element, lamp, c.maker))
                break;
            // The table's spelling of the entity is stored, the one TypeClassNamed looks for when
            // the type is written again.
            type.entity = c.entity;
            type.name = TextIfSet(elementType.GetName());
            type.elementType = TextIfSet(elementType.GetElementType());
            type.predefined = c.predefinedOf(typeObject);
            return true;
        }
    }
    return false;
}

} // namespace elements
