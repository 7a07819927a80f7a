// The attribute handler of the model tree: layer and class operations between attribute sets and IFC instances.
#include "tree/CXAttributeHandler.h"

#include "binding/IfcAnyHandle.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcCovering.h"
#include "binding/generated/entities/IfcDoor.h"
#include "binding/generated/entities/IfcElement.h"
#include "binding/generated/entities/IfcFooting.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcPile.h"
#include "binding/generated/entities/IfcProject.h"
#include "binding/generated/entities/IfcRailing.h"
#include "binding/generated/entities/IfcRamp.h"
#include "binding/generated/entities/IfcRoof.h"
#include "binding/generated/entities/IfcRoot.h"
#include "binding/generated/entities/IfcSlab.h"
#include "binding/generated/entities/IfcSpace.h"
#include "binding/generated/entities/IfcSpatialStructureElement.h"
#include "binding/generated/entities/IfcStair.h"
#include "binding/generated/entities/IfcStairFlight.h"
#include "binding/generated/entities/IfcTransportElement.h"
#include "binding/generated/entities/IfcWindow.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "psets/CXAttribute.h"
#include "shell/CXIfcOptions.h"
#include "tree/TreeConstants.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Written when not optional or set.
bool Writable(const CXAttribute& attribute) { return !attribute.isOptional || attribute.isSet; }

// A missing text is given as an empty one, so strtod and the IFC value constructors below never
// receive a null pointer.
const char* TextOf(const CXAttribute& attribute) { return attribute.value.GetText() ? attribute.value.GetText() : ""; }

// The leading numeric part of a text; 0 without one.
int32_t NumberOf(const CXAttribute& attribute) { return IntegerOfText(TextOf(attribute)); }
// Like strtod, this takes the leading number and gives 0 when there is none. It also accepts texts
// such as "nan" and "inf", and a text beyond the range of a double becomes infinite, so callers
// pass the result through FiniteOrReported before writing it.
double RealOf(const CXAttribute& attribute) { return std::strtod(TextOf(attribute), nullptr); }

// Takes over an optional IFC text. The unset case clears both the flag and the text: otherwise the
// text of an earlier read would stay in the node, and the flag would make Writable let it out at
// the next write.
void ReadText(CXAttribute& attribute, const IfcString& value) {
    if (value.IsSet()) {
        attribute.SetTextC(value.GetText());
    } else {
        attribute.isSet = 0;
        attribute.value.Assign("");
    }
}

// A number that is no measure (a NaN kept in a project stored before, or a value of the file that the
// project's units make infinite) is reported with the instance, its GlobalId and the attribute, and `done`. An
// instance being exported is named without its number: the written file numbers its instances anew.
enum class NamedBy { FileNumber, GlobalIdAlone };

// Returns true without a message for a finite value. Otherwise it logs one error and returns
// false, so a caller can use it directly as the condition of a set call. The default naming suits
// the write side; the read side passes FileNumber, because there the instance number is the one in
// the file being read.
bool FiniteOrReported(double value, const IfcAnyHandle& instance, const char* attributeName, const char* done,
                      NamedBy namedBy = NamedBy::GlobalIdAlone) {
    if (std::isfinite(value))
        return true;
    CXString entity;
    instance.GetEntityName(entity);
    // During a write this is normally the GlobalId that goes into the file, since Write runs the
    // root layer before the class attributes that are checked here.
    const IfcGloballyUniqueId id = AsIfcRoot(AsIfcObject(instance)).GetGlobalId();
    const char* entityName = entity.GetText() ? entity.GetText() : "";
    const char* globalId = id.IsSet() && id.GetText() ? id.GetText() : "";
    if (namedBy == NamedBy::FileNumber)
        gMessageLog.AppendFormat("Error:   #%d (%s '%s'): its %s is not a finite number (NaN, infinite or too large "
                                 "in the project's units); %s\n",
                                 int(instance.GetStepId()), entityName, globalId, attributeName, done);
    else
        gMessageLog.AppendFormat("Error:   %s '%s': its %s is not a finite number (NaN, infinite or too large in the "
                                 "project's units); %s\n",
                                 entityName, globalId, attributeName, done);
    return false;
}

// The value goes into the model tree, which the project stores: a value that is not finite leaves the
// attribute unset, since every later export would carry it.
void SetReal(CXAttribute& attribute, double value, const IfcAnyHandle& from, const char* attributeName) {
    // The test comes before formatting, so no "nan" or "inf" text can get into the tree. Flag and
    // text are cleared together, which makes Writable refuse an optional attribute later.
    if (!FiniteOrReported(value, from, attributeName, "it is left unset", NamedBy::FileNumber)) {
        attribute.isSet = 0;
        attribute.value.Assign("");
        return;
    }
    CXString text;
    // Width 1 and precision 15 give plain fixed notation, never an exponent: 2.5 becomes
    // "2.500000000000000". A magnitude below about 5e-16 is rounded to zero.
    text.Format("%*.*f", 1, 15, value);
    attribute.SetText(text);
}

// Besides counts, this stores the 1-based enumeration positions, which the tree keeps as decimal
// texts too.
void SetInteger(CXAttribute& attribute, int32_t value) {
    CXString text;
    text.AppendInt(value);
    attribute.SetText(text);
}

// A count of the file is a NUMBER: beyond 32 bits it is read as the nearest end of the range, as the writer
// treats such a text, and one that is not finite leaves the attribute unset.
void SetCount(CXAttribute& attribute, double value, const IfcAnyHandle& from, const char* attributeName) {
    if (!FiniteOrReported(value, from, attributeName, "it is left unset", NamedBy::FileNumber)) {
        attribute.isSet = 0;
        attribute.value.Assign("");
        return;
    }
    // The limits are compared as doubles, which hold both exactly, before the cast: converting a
    // double outside the int32_t range is undefined in C++. For example, 3000000000 gives
    // 2147483647, while 12.7 is inside the range and the cast cuts it to 12.
    constexpr double kLowest = double(std::numeric_limits<int32_t>::min());
    constexpr double kHighest = double(std::numeric_limits<int32_t>::max());
    SetInteger(attribute, value <= kLowest ? std::numeric_limits<int32_t>::min()
                          : value >= kHighest ? std::numeric_limits<int32_t>::max()
                                              : int32_t(value));
}

// Position n (1-based) of the key's list as the IFC enumeration value at index n - 1; positions outside
// 1..count give the enumeration's last value (NOTDEFINED).
template <class E>
E EnumOfPosition(const CXAttribute& attribute, int32_t count) {
    // With a count of 5, the text "2" gives index 1, while "0", "9" or an empty text gives the
    // last literal. The position PositionOfEnum returns for the last literal also comes back as
    // that literal, whether or not it lies within count. The count must not exceed the number of
    // literals, or a position could become an index the enumeration does not have.
    const int32_t position = NumberOf(attribute);
    return E(position >= 1 && position <= count ? position - 1 : E::LiteralCount() - 1);
}

// The IFC value's index + 1; an unset value is the enumeration's default (its last value, not defined). Read
// attributes always take it: an enumeration attribute starts at the list's first entry, which an unset value
// would otherwise go out as again.
template <class E>
int32_t PositionOfEnum(const E& value) {
    // The reverse of EnumOfPosition: index 1 becomes position 2. For an enumeration of six
    // literals an unset value becomes 5 + 1 = 6, the position of the last one.
    return (value.IsSet() ? value.GetValue() : E::LiteralCount() - 1) + 1;
}

// Gives null for a plain attribute, which is how the layer walkers tell a nested set from a value.
// The key alone does not prove the type, so each caller tests the result before using it.
CXAttributeSet* NestedSet(CXAttribute* child) { return dynamic_cast<CXAttributeSet*>(child); }

// Window and door sizes are multiplied by this when written and divided by it when read, so both
// directions must keep using the same factor for a size to survive a round trip.
double LengthFactor() { return GetUnitFactors().length; }

} // namespace

// ---- layers -------------------------------------------------------------------------------------------------------

void CXAttributeHandler_Brisel::WriteRootLayer(CXAttributeSet& set) {
    // The layer operations are public and can be called without going through Write or Read, so
    // each repeats the test before dereferencing the instance.
    if (!current)
        return;
    IfcRoot_Hnd root = AsIfcRoot(AsIfcObject(*current));
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        CXAttribute* attribute = set.GetAt(i);
        switch (attribute->key) {
        case tree::kKeyGlobalId: {
            // The GlobalId is written without asking Writable or isReadOnly: the factory marks it
            // read-only, which must not keep it out of the file. With keepGlobalIds other than 1 a
            // fresh id goes to the instance only; the text in the node stays as it was, so the two
            // then differ.
            const CXString text = keepGlobalIds == 1 ? attribute->value.ToString() : NewGlobalIdString();
            root.SetGlobalId(IfcGloballyUniqueId(text.GetText() ? text.GetText() : ""));
            break;
        }
        // Name and Description also respect the read-only flag. The factory sets it on the name of
        // a property-set node, so that name is not written from here.
        case tree::kKeyName:
            if (Writable(*attribute) && !attribute->isReadOnly)
                root.SetName(IfcLabel(TextOf(*attribute)));
            break;
        case tree::kKeyDescription:
            if (Writable(*attribute) && !attribute->isReadOnly)
                root.SetDescription(IfcText(TextOf(*attribute)));
            break;
        default: break; // the owner history is written by the export
        }
    }
}

// Fills the root layer from the instance. Unlike the write side it ignores isReadOnly, since the
// flag must not stop values of the file from reaching the tree.
void CXAttributeHandler_Brisel::ReadRootLayer(CXAttributeSet& set) {
    if (!current)
        return;
    IfcRoot_Hnd root = AsIfcRoot(AsIfcObject(*current));
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        CXAttribute* attribute = set.GetAt(i);
        switch (attribute->key) {
        case tree::kKeyGlobalId: {
            const IfcGloballyUniqueId id = root.GetGlobalId();
            // An unset id is stored as an empty text, so the id the node held before does not
            // remain.
            attribute->SetTextC(id.IsSet() ? id.GetText() : "");
            break;
        }
        case tree::kKeyName: ReadText(*attribute, root.GetName()); break;
        case tree::kKeyDescription: ReadText(*attribute, root.GetDescription()); break;
        default: break;
        }
    }
}

// Writes the object type and passes the nested root set on to WriteRootLayer. Both layers act on
// the same instance in `current`; only the view of it changes from IfcObject to IfcRoot.
void CXAttributeHandler_Brisel::WriteObjectLayer(CXAttributeSet& set) {
    if (!current)
        return;
    IfcObject_Hnd object = AsIfcObject(*current);
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        CXAttribute* attribute = set.GetAt(i);
        // Only direct children are looked at. The root set is expected inside the object set,
        // where AddObjectAttributes of the factory puts it, and a child with that key that is no
        // set is passed over.
        if (attribute->key == tree::kKeyRootSet) {
            if (CXAttributeSet* root = NestedSet(attribute))
                WriteRootLayer(*root);
        } else if (attribute->key == tree::kKeyObjectType && Writable(*attribute)) {
            object.SetObjectType(IfcLabel(TextOf(*attribute)));
        }
    }
}

// The counterpart of WriteObjectLayer, with the same nesting. It does not ask Writable: an unset
// optional attribute must still be able to receive a value from the instance.
void CXAttributeHandler_Brisel::ReadObjectLayer(CXAttributeSet& set) {
    if (!current)
        return;
    IfcObject_Hnd object = AsIfcObject(*current);
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        CXAttribute* attribute = set.GetAt(i);
        if (attribute->key == tree::kKeyRootSet) {
            if (CXAttributeSet* root = NestedSet(attribute))
                ReadRootLayer(*root);
        } else if (attribute->key == tree::kKeyObjectType) {
            ReadText(*attribute, object.GetObjectType());
        }
    }
}

// The outermost layer. It writes the tag and hands the object set inside it to WriteObjectLayer,
// which in turn hands on the root set, so one call covers element, object and root. The instance
// must be an IfcElement, so nodes such as projects, storeys and spaces carry no element set.
void CXAttributeHandler_Brisel::WriteElementLayer(CXAttributeSet& set) {
    if (!current)
        return;
    IfcElement_Hnd element = AsIfcElement(*current);
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        CXAttribute* attribute = set.GetAt(i);
        if (attribute->key == tree::kKeyObjectSet) {
            if (CXAttributeSet* object = NestedSet(attribute))
                WriteObjectLayer(*object);
        } else if (attribute->key == tree::kKeyTag && Writable(*attribute)) {
            element.SetTag(IfcIdentifier(TextOf(*attribute)));
        }
    }
}

// Reads through the same chain of element, object and root. A tag that is unset in the instance
// clears the attribute through ReadText.
void CXAttributeHandler_Brisel::ReadElementLayer(CXAttributeSet& set) {
    if (!current)
        return;
    IfcElement_Hnd element = AsIfcElement(*current);
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        CXAttribute* attribute = set.GetAt(i);
        if (attribute->key == tree::kKeyObjectSet) {
            if (CXAttributeSet* object = NestedSet(attribute))
                ReadObjectLayer(*object);
        } else if (attribute->key == tree::kKeyTag) {
            ReadText(*attribute, element.GetTag());
        }
    }
}

// Starts the layer chain at whichever layer lies directly in the node's set: the element set for
// building elements, the object set for projects, storeys and spaces, the root set for
// property-set nodes. The inner layers are reached from the outer ones, so adding calls for them
// here would write them twice.
void CXAttributeHandler_Brisel::WriteLayers(IFCRealObjectNode& node) {
    CXAttributeSet& set = node.Attributes();
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        CXAttribute* child = set.GetAt(i);
        // Plain attributes at this level belong to the class and are left to WriteClassAttributes.
        CXAttributeSet* nested = NestedSet(child);
        if (!nested)
            continue;
        if (child->key == tree::kKeyElementSet)
            WriteElementLayer(*nested);
        else if (child->key == tree::kKeyObjectSet)
            WriteObjectLayer(*nested);
        else if (child->key == tree::kKeyRootSet)
            WriteRootLayer(*nested);
    }
}

// Picks the starting layer in the same way as WriteLayers. A new layer key has to be added to
// both, or its values would move in one direction only.
void CXAttributeHandler_Brisel::ReadLayers(IFCRealObjectNode& node) {
    CXAttributeSet& set = node.Attributes();
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        CXAttribute* child = set.GetAt(i);
        CXAttributeSet* nested = NestedSet(child);
        if (!nested)
            continue;
        if (child->key == tree::kKeyElementSet)
            ReadElementLayer(*nested);
        else if (child->key == tree::kKeyObjectSet)
            ReadObjectLayer(*nested);
        else if (child->key == tree::kKeyRootSet)
            ReadRootLayer(*nested);
    }
}

// ---- class operations ----------------------------------------------------------------------------------------------

void CXAttributeHandler_Brisel::Write(AttrClass cls, IFCRealObjectNode& node) {
    // None marks a node class without attributes to exchange. This test also protects
    // WriteClassAttributes, which dereferences `current` without looking.
    if (!current || cls == AttrClass::None)
        return;
    // The layers go first, so that the instance already has its GlobalId when a class attribute is
    // reported as not finite.
    WriteLayers(node);
    WriteClassAttributes(cls, node);
}

void CXAttributeHandler_Brisel::Read(AttrClass cls, IFCRealObjectNode& node) {
    if (!current || cls == AttrClass::None)
        return;
    // Both steps fill attributes that already exist in the node and add none, so the node's set
    // must have been built for this class beforehand. On an empty set a read does nothing.
    ReadLayers(node);
    ReadClassAttributes(cls, node);
}

// Goes through the node's direct attributes and, for each, compares its key with those the class
// knows; an attribute with another key has no effect. The handle is narrowed to the IFC type that
// belongs to cls, so cls must match the instance. Private, and reached only through Write, which
// has checked `current`.
void CXAttributeHandler_Brisel::WriteClassAttributes(AttrClass cls, IFCRealObjectNode& node) {
    const IfcAnyHandle& handle = *current;
    CXAttributeSet& set = node.Attributes();
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        const CXAttribute& a = *set.GetAt(i);
        const int32_t key = a.key;
        switch (cls) {
        case AttrClass::Project:
            if (key == tree::kKeyLongName && Writable(a))
                AsIfcProject(handle).SetLongName(IfcLabel(TextOf(a)));
            else if (key == tree::kKeyPhase && Writable(a))
                AsIfcProject(handle).SetPhase(IfcLabel(TextOf(a)));
            break;
        case AttrClass::BuildingStorey:
        // Storeys and spaces share the spatial attributes. The keys that exist on a space only are
        // tested together with cls, because AsIfcSpace would not fit a storey's instance.
        case AttrClass::Space: {
            IfcSpatialStructureElement_Hnd spatial = AsIfcSpatialStructureElement(handle);
            if (key == tree::kKeyLongName && Writable(a)) {
                spatial.SetLongName(IfcLabel(TextOf(a)));
            } else if (key == tree::kKeyCompositionType) {
                // The position is mapped by hand so that an odd text falls back to ELEMENT: "1" is
                // COMPLEX, "3" is PARTIAL, and "2", "0" or an empty text is ELEMENT.
                // EnumOfPosition would give the last literal instead. Writable is not asked, since
                // the factory builds this attribute as not optional.
                const int32_t n = NumberOf(a);
                spatial.SetCompositionType(IfcElementCompositionEnum(
                    n == 1 ? IfcElementCompositionEnum::COMPLEX
                           : (n == 3 ? IfcElementCompositionEnum::PARTIAL : IfcElementCompositionEnum::ELEMENT)));
            } else if (cls == AttrClass::Space && key == tree::kKeyInteriorExterior) {
                // Here the fallback is INTERNAL: "2" is EXTERNAL, "3" is NOTDEFINED, and anything
                // else, an empty text included, is INTERNAL.
                const int32_t n = NumberOf(a);
                AsIfcSpace(handle).SetInteriorOrExteriorSpace(IfcInternalOrExternalEnum(
                    n == 2 ? IfcInternalOrExternalEnum::EXTERNAL
                           : (n == 3 ? IfcInternalOrExternalEnum::NOTDEFINED : IfcInternalOrExternalEnum::INTERNAL)));
            } else if (cls == AttrClass::Space && key == tree::kKeyElevationWithFlooring && Writable(a)) {
                // When the value is not finite the setter is not called at all, so the instance
                // keeps what it had for this attribute and only the log tells of it.
                if (FiniteOrReported(RealOf(a), handle, "ElevationWithFlooring", "it is not written"))
                    AsIfcSpace(handle).SetElevationWithFlooring(IfcLengthMeasure(RealOf(a)));
            }
            break;
        }
        case AttrClass::Stair:
            // The number passed to EnumOfPosition is the length of this key's list, not that of
            // the IFC enumeration. "1" gives the first stair type and "17" the last literal. If
            // the list changes, this number must change with it.
            if (key == tree::kKeyStairType && Writable(a))
                AsIfcStair(handle).SetShapeType(EnumOfPosition<IfcStairTypeEnum>(a, 16));
            break;
        case AttrClass::StairFlight: {
            IfcStairFlight_Hnd flight = AsIfcStairFlight(handle);
            // One test serves all four attributes of a flight. They are built as optional, so
            // those nobody has filled in are not sent to the instance as zeros.
            if (!Writable(a))
                break;
            // In the two measure branches the key is compared before FiniteOrReported runs, so an
            // attribute is reported only under its own name. After a failed check the remaining
            // branches compare other keys, and nothing is written.
            if (key == tree::kKeyNumberOfRiser)
                flight.SetNumberOfRiser(IfcInt(NumberOf(a)));
            else if (key == tree::kKeyNumberOfTreads)
                flight.SetNumberOfTreads(IfcInt(NumberOf(a)));
            else if (key == tree::kKeyRiserHeight &&
                     FiniteOrReported(RealOf(a), handle, "RiserHeight", "it is not written"))
                flight.SetRiserHeight(IfcPositiveLengthMeasure(RealOf(a)));
            else if (key == tree::kKeyTreadLength &&
                     FiniteOrReported(RealOf(a), handle, "TreadLength", "it is not written"))
                flight.SetTreadLength(IfcPositiveLengthMeasure(RealOf(a)));
            break;
        }
        case AttrClass::Slab:
            // The factory builds the slab type as not optional, so it is written even when it was
            // never marked as set.
            if (key == tree::kKeySlabType && Writable(a))
                AsIfcSlab(handle).SetPredefinedType(EnumOfPosition<IfcSlabTypeEnum>(a, 5));
            break;
        case AttrClass::Ramp:
            if (key == tree::kKeyRampType && Writable(a))
                AsIfcRamp(handle).SetShapeType(EnumOfPosition<IfcRampTypeEnum>(a, 8));
            break;
        case AttrClass::Roof:
            if (key == tree::kKeyRoofType && Writable(a))
                AsIfcRoof(handle).SetShapeType(EnumOfPosition<IfcRoofTypeEnum>(a, 14));
            break;
        case AttrClass::Window:
        case AttrClass::Door: {
            // Settles both keys at once, so from here on a key that is not the height must be the
            // width. A key added to this case has to be handled before that shortcut.
            if (!Writable(a) || (key != tree::kKeyOverallHeight && key != tree::kKeyOverallWidth))
                break;
            const char* name = key == tree::kKeyOverallHeight ? "OverallHeight" : "OverallWidth";
            // The converted product is tested, not the text, because a finite size can still
            // overflow when multiplied. With a factor of 1000 a height of 2.1 is written as 2100.
            if (!FiniteOrReported(RealOf(a) * LengthFactor(), handle, name, "it is not written"))
                break;
            const IfcPositiveLengthMeasure size(RealOf(a) * LengthFactor());
            if (cls == AttrClass::Window) {
                IfcWindow_Hnd window = AsIfcWindow(handle);
                key == tree::kKeyOverallHeight ? window.SetOverallHeight(size) : window.SetOverallWidth(size);
            } else {
                IfcDoor_Hnd door = AsIfcDoor(handle);
                key == tree::kKeyOverallHeight ? door.SetOverallHeight(size) : door.SetOverallWidth(size);
            }
            break;
        }
        case AttrClass::Covering:
            if (key == tree::kKeyCoveringType && Writable(a)) {
                // The key's list leaves out INSULATION, MEMBRANE, SLEEVING and WRAPPING.
                const int32_t n = NumberOf(a);
                // Positions 1 to 4 map to indexes 0 to 3, so "3" gives 2. Position 5 jumps to
                // USERDEFINED, and 6 or any other number keeps NOTDEFINED. EnumOfPosition cannot
                // be used here, as it would turn 5 into index 4, one of the types the list lacks.
                int32_t value = IfcCoveringTypeEnum::NOTDEFINED;
                if (n >= 1 && n <= 4)
                    value = n - 1;
                else if (n == 5)
                    value = IfcCoveringTypeEnum::USERDEFINED;
                AsIfcCovering(handle).SetPredefinedType(IfcCoveringTypeEnum(value));
            }
            break;
        case AttrClass::Railing:
            if (key == tree::kKeyRailingType && Writable(a))
                AsIfcRailing(handle).SetPredefinedType(EnumOfPosition<IfcRailingTypeEnum>(a, 5));
            break;
        case AttrClass::Footing:
            if (key == tree::kKeyFootingType && Writable(a))
                AsIfcFooting(handle).SetPredefinedType(EnumOfPosition<IfcFootingTypeEnum>(a, 6));
            break;
        case AttrClass::Pile:
            // A pile has two independent enumerations, each with its own list length: 5 for the
            // type and 6 for the construction.
            if (key == tree::kKeyPileType && Writable(a))
                AsIfcPile(handle).SetPredefinedType(EnumOfPosition<IfcPileTypeEnum>(a, 5));
            else if (key == tree::kKeyPileConstruction && Writable(a))
                AsIfcPile(handle).SetConstructionType(EnumOfPosition<IfcPileConstructionEnum>(a, 6));
            break;
        case AttrClass::TransportElement: {
            IfcTransportElement_Hnd transport = AsIfcTransportElement(handle);
            // The operation type follows the usual rule, but the two capacities are written only
            // when they have a text. An empty text would otherwise be parsed as 0 and state a
            // capacity of zero. The number is parsed as an integer and widened to the double that
            // IfcCountMeasure takes.
            if (key == tree::kKeyTransportType && Writable(a))
                transport.SetOperationType(EnumOfPosition<IfcTransportElementTypeEnum>(a, 5));
            else if (key == tree::kKeyCapacityByWeight && !a.value.IsEmpty() &&
                     FiniteOrReported(RealOf(a), handle, "CapacityByWeight", "it is not written"))
                transport.SetCapacityByWeight(IfcMassMeasure(RealOf(a)));
            else if (key == tree::kKeyCapacityByNumber && !a.value.IsEmpty())
                transport.SetCapacityByNumber(IfcCountMeasure(double(NumberOf(a))));
            break;
        }
        default: break; // the other classes carry their layers only
        }
    }
}

// The reverse of WriteClassAttributes, with the same keys per class, so a change in one usually
// needs its match in the other. Enumerations are stored even when unset in the instance, as the
// position of their last literal. Read has checked `current` before coming here.
void CXAttributeHandler_Brisel::ReadClassAttributes(AttrClass cls, IFCRealObjectNode& node) {
    const IfcAnyHandle& handle = *current;
    CXAttributeSet& set = node.Attributes();
    for (int32_t i = 0; i < set.GetCount(); ++i) {
        CXAttribute& a = *set.GetAt(i);
        const int32_t key = a.key;
        switch (cls) {
        case AttrClass::Project:
            if (key == tree::kKeyLongName)
                ReadText(a, AsIfcProject(handle).GetLongName());
            else if (key == tree::kKeyPhase)
                ReadText(a, AsIfcProject(handle).GetPhase());
            break;
        case AttrClass::BuildingStorey:
        case AttrClass::Space: {
            IfcSpatialStructureElement_Hnd spatial = AsIfcSpatialStructureElement(handle);
            if (key == tree::kKeyLongName) {
                ReadText(a, spatial.GetLongName());
            } else if (key == tree::kKeyCompositionType) {
                // The general mapping agrees with the one written by hand on the write side:
                // COMPLEX, ELEMENT and PARTIAL become 1, 2 and 3.
                SetInteger(a, PositionOfEnum(spatial.GetCompositionType()));
            } else if (cls == AttrClass::Space && key == tree::kKeyInteriorExterior) {
                // INTERNAL, EXTERNAL and NOTDEFINED become 1, 2 and 3, which the write side turns
                // back into the same values.
                SetInteger(a, PositionOfEnum(AsIfcSpace(handle).GetInteriorOrExteriorSpace()));
            } else if (cls == AttrClass::Space && key == tree::kKeyElevationWithFlooring) {
                const IfcLengthMeasure elevation = AsIfcSpace(handle).GetElevationWithFlooring();
                if (elevation.IsSet())
                    SetReal(a, elevation.GetReal(), handle, "ElevationWithFlooring");
            }
            break;
        }
        case AttrClass::Stair:
            if (key == tree::kKeyStairType)
                SetInteger(a, PositionOfEnum(AsIfcStair(handle).GetShapeType()));
            break;
        case AttrClass::StairFlight: {
            IfcStairFlight_Hnd flight = AsIfcStairFlight(handle);
            if (key == tree::kKeyNumberOfRiser || key == tree::kKeyNumberOfTreads) {
                const IfcInt count = key == tree::kKeyNumberOfRiser ? flight.GetNumberOfRiser() : flight.GetNumberOfTreads();
                // An unset count must not be asked for its number, so the attribute is touched
                // only when there is one.
                if (count.IsSet())
                    SetInteger(a, count.GetInt());
            } else if (key == tree::kKeyRiserHeight || key == tree::kKeyTreadLength) {
                const IfcPositiveLengthMeasure length =
                    key == tree::kKeyRiserHeight ? flight.GetRiserHeight() : flight.GetTreadLength();
                if (length.IsSet())
                    SetReal(a, length.GetReal(), handle, key == tree::kKeyRiserHeight ? "RiserHeight" : "TreadLength");
            }
            break;
        }
        case AttrClass::Slab:
            if (key == tree::kKeySlabType) {
                SetInteger(a, PositionOfEnum(AsIfcSlab(handle).GetPredefinedType()));
            }
            break;
        case AttrClass::Ramp:
            if (key == tree::kKeyRampType)
                SetInteger(a, PositionOfEnum(AsIfcRamp(handle).GetShapeType()));
            break;
        case AttrClass::Roof:
            if (key == tree::kKeyRoofType)
                SetInteger(a, PositionOfEnum(AsIfcRoof(handle).GetShapeType()));
            break;
        case AttrClass::Window:
        case AttrClass::Door: {
            if (key != tree::kKeyOverallHeight && key != tree::kKeyOverallWidth)
                break;
            // Windows and doors have separate getters but share the measure type, so the unit
            // conversion below is written once for both.
            IfcPositiveLengthMeasure size;
            if (cls == AttrClass::Window) {
                IfcWindow_Hnd window = AsIfcWindow(handle);
                size = key == tree::kKeyOverallHeight ? window.GetOverallHeight() : window.GetOverallWidth();
            } else {
                IfcDoor_Hnd door = AsIfcDoor(handle);
                size = key == tree::kKeyOverallHeight ? door.GetOverallHeight() : door.GetOverallWidth();
            }
            // Dividing undoes the factor of the write: with 1000, a height of 2100 in the file
            // becomes 2.1 in the tree. SetReal tests the quotient, so a size that only the
            // division makes infinite is reported as well.
            if (size.IsSet())
                SetReal(a, size.GetReal() / LengthFactor(), handle,
                        key == tree::kKeyOverallHeight ? "OverallHeight" : "OverallWidth");
            break;
        }
        case AttrClass::Covering:
            if (key == tree::kKeyCoveringType) {
                const IfcCoveringTypeEnum type = AsIfcCovering(handle).GetPredefinedType();
                // The unset case is settled first, because the comparisons below need a real
                // index.
                const int32_t value = type.IsSet() ? type.GetValue() : IfcCoveringTypeEnum::NOTDEFINED;
                int32_t position = 6; // NOTDEFINED
                // The four types up to ROOFING have the same order in the list and in the
                // enumeration, so index 2 becomes position 3. The types the list lacks share
                // position 5 with USERDEFINED, and a covering read that way is written back as
                // USERDEFINED.
                if (value <= IfcCoveringTypeEnum::ROOFING)
                    position = value + 1;
                else if (value != IfcCoveringTypeEnum::NOTDEFINED)
                    position = 5; // USERDEFINED, and the four types the list lacks
                SetInteger(a, position);
            }
            break;
        case AttrClass::Railing:
            if (key == tree::kKeyRailingType) {
                SetInteger(a, PositionOfEnum(AsIfcRailing(handle).GetPredefinedType()));
            }
            break;
        case AttrClass::Footing:
            if (key == tree::kKeyFootingType) {
                SetInteger(a, PositionOfEnum(AsIfcFooting(handle).GetPredefinedType()));
            }
            break;
        case AttrClass::Pile:
            if (key == tree::kKeyPileType) {
                // Type and construction are read separately, so one may be unset in the instance
                // while the other has a value.
                SetInteger(a, PositionOfEnum(AsIfcPile(handle).GetPredefinedType()));
            } else if (key == tree::kKeyPileConstruction) {
                SetInteger(a, PositionOfEnum(AsIfcPile(handle).GetConstructionType()));
            }
            break;
        case AttrClass::TransportElement: {
            IfcTransportElement_Hnd transport = AsIfcTransportElement(handle);
            if (key == tree::kKeyTransportType) {
                SetInteger(a, PositionOfEnum(transport.GetOperationType()));
            } else if (key == tree::kKeyCapacityByWeight) {
                const IfcMassMeasure weight = transport.GetCapacityByWeight();
                if (weight.IsSet())
                    SetReal(a, weight.GetReal(), handle, "CapacityByWeight");
            } else if (key == tree::kKeyCapacityByNumber) {
                // IfcCountMeasure holds a double, so the number goes through SetCount, which
                // limits it to 32 bits, while the weight keeps its fraction through SetReal.
                const IfcCountMeasure number = transport.GetCapacityByNumber();
                if (number.IsSet())
                    SetCount(a, number.GetReal(), handle, "CapacityByNumber");
            }
            break;
        }
        default: break;
        }
    }
}
