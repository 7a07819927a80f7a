// Material import into host fills and composites.
#include "import/MaterialImport.h"

#include "binding/IfcSimpleValues.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcMaterial.h"
#include "binding/generated/entities/IfcMaterialLayer.h"
#include "binding/generated/entities/IfcMaterialLayerSet.h"
#include "binding/generated/entities/IfcMaterialLayerSetUsage.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcRelAssociates.h"
#include "binding/generated/entities/IfcRelAssociatesMaterial.h"
#include "binding/generated/entities/IfcRelDefines.h"
#include "binding/generated/entities/IfcRelDefinesByType.h"
#include "binding/generated/entities/IfcTypeObject.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "hostkit/Attributes.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "import/ImportConstants.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/RecordUtilities.h"

#include <algorithm>
#include <cmath>

namespace import {

namespace {

// The most skins a host composite has.
constexpr size_t kMaxSkins = 8;
// The last suffix tried for a composite name (name_1 ... name_1023).
constexpr int32_t kMaxNameSuffix = 1023;

// Never gives null: unset or missing text comes back as "", so callers can dereference the result
// at once, as ReadLayerSet does to test for an unnamed material.
const char* TextOf(const IfcString& text) {
    return text.IsSet() == kIfcTrue && text.GetText() ? text.GetText() : "";
}

// The reserved name comes from the text table by its entry number, and the fill goes through the
// ordinary lookup, so it is made the first time an element needs it.
int16_t ReservedFill(int32_t entry) {
    IFCXString name;
    name.AppendText134(entry);
    return FindOrCreateFillIndex(name.GetText());
}

template <class... Args>
void WarnFormat(int32_t entry, Args... args) {
    IFCXString text;
    text.AppendWarning(entry);
    gMessageLog.AppendFormatText(text, args...);
}

// Whether a composite of the usage flags can serve the element types wanted: one made for them (among others,
// or for no type in particular, as composites drawn by hand often are) serves, so that an equal composite is
// reused rather than copied under a new name.
bool ServesElementTypes(int32_t compositeFlags, int32_t wanted) {
    // With walls and slabs offered (1 | 2 = 3), wanted slabs (2) gives 3 & 2 = 2 and serves, while
    // wanted roofs (4) gives 0 and does not. Bits other than the three usages play no part.
    const int32_t offered = compositeFlags & (kUsageWalls | kUsageSlabs | kUsageRoofs);
    return offered == 0 || (offered & wanted) == wanted;
}

// Offers the composite for the element types wanted as well: one layer set that a wall and a roof share comes
// back as one composite, not as a copy under a new name for the element type imported second.
bool OfferForElementTypes(int32_t composite, int32_t wanted) {
    hostkit::HostAttributeRecord attribute{};
    attribute.kind = hostkit::kAttrComposite;
    attribute.index = int16_t(composite);
    if (HostGetAttribute(&attribute) != hostkit::kOk)
        return false;
    // Nothing is written to the host when the composite already serves, including one without
    // usage flags.
    if (ServesElementTypes(attribute.composite.flags, wanted))
        return true;
    // Usages are only added, so elements that already use the composite keep it: a wall composite
    // (1) wanted for roofs (4) becomes 5.
    attribute.composite.flags |= wanted & (kUsageWalls | kUsageSlabs | kUsageRoofs);
    return HostChangeAttribute(&attribute, nullptr) == hostkit::kOk;
}

// The thickness skin i of a composite takes: layer i's, and for the eighth skin of a longer set the sum of the
// eighth and all later layers.
double SkinThickness(const std::vector<CXMaterialLayerEntry>& layers, size_t i) {
    // For ten layers of 0.1 m, skins 0 to 6 take 0.1 each and skin 7 takes layers 7, 8 and 9,
    // together 0.3. The skins therefore still add up to the set's total of 1.0.
    if (i + 1 < kMaxSkins || layers.size() <= kMaxSkins)
        return layers[i].thickness;
    double sum = 0.0;
    for (size_t k = i; k < layers.size(); ++k)
        sum += layers[k].thickness;
    return sum;
}

} // namespace

int32_t ClassifyMaterialTarget(int32_t elemType) {
    switch (elemType) {
    case kHostWall:
    case kHostSlab:
    case kHostRoof: return 2;
    case kHostColumn:
    case kHostBeam:
    case kHostObject:
    case kHostMesh: return 1;
    default: return 0;
    }
}

int16_t FindOrCreateFillIndex(const char* name) {
    const char* text = name && *name ? name : "1";
    if (int32_t fill = FindFillByName(text))
        return int16_t(fill);
    return int16_t(FindOrCreateFill(text));
}

// ---- layer sets -----------------------------------------------------------------------------------------------------

void CXMaterialLayerSetRec::AddLayer(const CXMaterialLayerEntry& entry) {
    // The total must stay the sum of the layers, since Flip and FindMatchingComposite rely on it;
    // layers are added here and not pushed onto the vector directly.
    layers.push_back(entry);
    totalThickness += entry.thickness;
}

// The record is emptied before the handle is tested, so a failed read leaves no layers of an
// earlier set behind. Sense, offset and direction are not touched here; they belong to the usage.
bool CXMaterialLayerSetRec::ReadLayerSet(const IfcMaterialLayerSet_Hnd& layerSet, double lengthScale) {
    totalThickness = 0.0;
    layers.clear();
    name = CXString();
    if (!layerSet.IsValid())
        return false;
    IfcLabel setName = layerSet.GetLayerSetName();
    name = TextOf(setName);
    stepId = layerSet.GetStepId();
    // Written as a negation so that a NaN scale is replaced by 1 too, as are zero and negative
    // ones, before anything is divided by it.
    if (!(lengthScale > 0.0))
        lengthScale = 1.0;
    int32_t undefined = 0;
    IfcTypedAggregate<IfcMaterialLayer_Hnd> materialLayers = layerSet.GetMaterialLayers();
    for (int32_t i = 0; i < materialLayers.GetMemberCount(); ++i) {
        IfcMaterialLayer_Hnd layer = materialLayers[i];
        CXMaterialLayerEntry entry;
        IfcMaterial_Hnd material = layer.GetMaterial();
        IfcLabel materialName = material.IsValid() ? material.GetName() : IfcLabel();
        // The counter advances for unnamed layers only: "Brick" followed by two unnamed layers
        // gives "Brick", "Undefined 1", "Undefined 2". These names later become the names of the
        // skins' fills.
        if (*TextOf(materialName)) {
            entry.name = TextOf(materialName);
        } else {
            entry.name = "Undefined ";
            entry.name.AppendInt(++undefined);
        }
        // In a file in millimetres the scale is 1000, so a layer of 240 is held as 0.24.
        entry.thickness = layer.GetLayerThickness().GetReal() / lengthScale;
        AddLayer(entry);
    }
    return true;
}

bool CXMaterialLayerSetRec::ReadLayerSetUsage(const IfcMaterialLayerSetUsage_Hnd& usage, double lengthScale) {
    if (!(lengthScale > 0.0))
        lengthScale = 1.0;
    IfcDirectionSenseEnum sense = usage.GetDirectionSense();
    // Only a direction sense explicitly set to NEGATIVE gives 0; an unset one counts as positive.
    positiveSense = sense.IsSet() && sense.GetValue() == IfcDirectionSenseEnum::NEGATIVE ? 0 : 1;
    offset = usage.GetOffsetFromReferenceLine().GetReal() / lengthScale;
    IfcLayerSetDirectionEnum axis = usage.GetLayerSetDirection();
    // The enumerator is shifted by one so that 0 can stand for "not given"; a value that falls
    // outside 1 to 3 is treated the same way.
    direction = axis.IsSet() ? axis.GetValue() + 1 : 0;
    if (direction < 1 || direction > 3)
        direction = 0;
    // The layers come last, and the result is theirs alone: for a usage without a valid layer set,
    // sense and offset are already overwritten when false is returned.
    return ReadLayerSet(usage.GetForLayerSet(), lengthScale);
}

// The body keeps its place while its description turns round. Layers from offset 0 in the positive
// sense with a total of 0.3 become the reversed layers from offset 0.3 in the negative sense. A
// second flip restores the first state.
void CXMaterialLayerSetRec::Flip() {
    std::reverse(layers.begin(), layers.end());
    if (positiveSense) {
        positiveSense = 0;
        offset += totalThickness;
    } else {
        positiveSense = 1;
        offset -= totalThickness;
    }
}

void CXMaterialLayerSetRec::Scale(double factor) {
    for (CXMaterialLayerEntry& layer : layers)
        layer.thickness *= factor;
    totalThickness *= factor;
    offset *= factor;
}

// Tries the wanted name, then the suffixed ones, until a name is free, belongs to a fill or
// belongs to an equal composite. The sign of the result tells the kind: negative for a composite,
// positive for a fill, 0 when nothing was found to reuse.
int16_t CXMaterialLayerSetRec::FindMatchingComposite(const CXString& wanted, int32_t usageFlags,
                                                     CXString& usedName) const {
    CXString candidate;
    MakeAttributeName(candidate, wanted.GetText(), nullptr);
    const int32_t skinCount = int32_t(std::min(layers.size(), kMaxSkins));
    for (int32_t n = 1;; ++n) {
        // Set before the name is tested, so that on a return of 0 for a free name the caller knows
        // which name to create the composite under.
        usedName = candidate;
        const int32_t found = FindFillOrCompositeIndex(candidate.GetText());
        if (found >= 0)
            return int16_t(found); // free (0), or a fill that bears the name
        const int32_t composite = -found;
        char compositeName[kAttributeNameSize] = {};
        int32_t skins = 0;
        double thickness = 0.0;
        // Skin count and total thickness are compared first; the skins are read one by one only
        // when both agree.
        bool matches = GetCompositeInfo(composite, compositeName, &skins, &thickness) && skins == skinCount &&
                       std::fabs(thickness - totalThickness) <= kThicknessTolerance;
        for (int32_t i = 0; matches && i < skinCount; ++i) {
            int32_t fill = 0;
            char fillName[kAttributeNameSize] = {};
            double skinThickness = 0.0;
            if (!GetCompositeSkin(composite, nullptr, i, &fill, fillName, &skinThickness))
                continue;
            // Compared against SkinThickness, not the bare layer, so that a set of more than eight
            // layers finds the composite made from it earlier, whose last skin holds the summed
            // rest.
            matches = layers[size_t(i)].name.IsEqualExact(fillName) &&
                      std::fabs(skinThickness - SkinThickness(layers, size_t(i))) <= kThicknessTolerance;
        }
        // Usage flags of 0 accept the match without changing the composite. If the host refuses
        // the added usage, the search goes on with the next name.
        if (matches && (usageFlags == 0 || OfferForElementTypes(composite, usageFlags)))
            return int16_t(found);
        // n runs one ahead of the suffix under test: n = 1 tests the plain name, n = 2 tests
        // name_1, and n = 1024 tests name_1023, after which the search ends.
        if (n > kMaxNameSuffix)
            return 0;
        CXString suffix("_");
        suffix.AppendInt(n);
        MakeAttributeName(candidate, wanted.GetText(), suffix.GetText());
    }
}

// Looks for something to reuse first, and only then makes the missing fills and the composite from
// them. The result keeps the sign convention of FindMatchingComposite, so callers must expect a
// positive fill index as well as a negative composite index.
int16_t CXMaterialLayerSetRec::CreateHostComposite(int32_t usageFlags) const {
    CXString wanted = name;
    bool generated = false;
    // A set without a name is named after its step number, for example "IFC#57" for step 57.
    if (wanted.IsEmpty()) {
        wanted = "IFC#";
        wanted.AppendInt(stepId);
        generated = true;
        WarnFormat(kWarnLayerSetWithoutName, int(stepId));
    }
    CXString usedName;
    int16_t result = FindMatchingComposite(wanted, usageFlags, usedName);
    if (result != 0)
        return result;
    // A generated name has had its own warning already, so only a name from the file is reported
    // as changed.
    if (!usedName.IsEqualExact(wanted.GetText()) && !generated)
        WarnFormat(kWarnLayerSetRenamed, wanted.GetText(), usedName.GetText());
    const size_t skinCount = std::min(layers.size(), kMaxSkins);
    std::vector<int16_t> fills;
    std::vector<double> thicknesses;
    // A set without layers builds nothing and falls through to the fallbacks below.
    bool built = skinCount > 0;
    for (size_t i = 0; i < skinCount && built; ++i) {
        int32_t fill = FindFillByName(layers[i].name.GetText());
        // After a fill is made it is looked up again by name, and that lookup decides whether the
        // skin can be used. One skin without a fill abandons the whole composite.
        if (fill == 0) {
            FindOrCreateFill(layers[i].name.GetText());
            fill = FindFillByName(layers[i].name.GetText());
        }
        if (fill <= 0) {
            built = false;
            break;
        }
        fills.push_back(int16_t(fill));
        thicknesses.push_back(SkinThickness(layers, i));
        if (i + 1 == kMaxSkins && layers.size() > kMaxSkins)
            WarnFormat(kWarnLayerSetTooManyLayers, int(stepId));
    }
    if (built && CreateCompositeAttribute(usedName.GetText(), int32_t(skinCount), fills.data(), thicknesses.data(),
                                          usageFlags & (kUsageWalls | kUsageSlabs | kUsageRoofs))) {
        // The new composite's index is read back by name; only a negative answer is a composite,
        // and anything else leaves the result at 0 for the steps below.
        const int32_t index = FindFillOrCompositeIndex(usedName.GetText());
        if (index < 0)
            result = int16_t(index);
    }
    if (result == 0) {
        // The host names fills and composites from one list: a set named after its only layer's material made
        // that fill among its skins, and the fill now bears the name the composite was to take. The set is that
        // fill, as it is when the set is imported again.
        const int32_t bearer = FindFillOrCompositeIndex(usedName.GetText());
        if (bearer > 0)
            result = int16_t(bearer);
    }
    if (result == 0) {
        IFCXString reserved;
        reserved.AppendText134(kNameNoMaterial);
        result = FindOrCreateFillIndex(reserved.GetText());
    }
    return result;
}

// ---- elements -------------------------------------------------------------------------------------------------------

bool CXMaterialReader::ReadElementMaterial(const IfcAnyHandle& handle, double lengthScale) {
    // The kind stays None until everything has been read, so after any false return ApplyToElement
    // assigns the no-material fill and ignores what layerSet may hold.
    kind = None;
    names.clear();
    IfcObject_Hnd object = AsIfcObject(handle);
    if (!object.IsValid())
        return false;
    IfcTypedAggregate<IfcRelAssociates_Hnd> relations = object.GetHasAssociations();
    // The type is consulted only when the object has no associations of any sort. With several
    // type relations, the last one with a valid type supplies the associations.
    if (relations.GetMemberCount() == 0) {
        IfcTypedAggregate<IfcRelDefines_Hnd> definitions = object.GetIsDefinedBy();
        for (int32_t i = 0; i < definitions.GetMemberCount(); ++i) {
            IfcRelDefinesByType_Hnd byType = AsIfcRelDefinesByType(definitions[i]);
            if (byType.IsValid() && byType.GetRelatingType().IsValid())
                relations = byType.GetRelatingType().GetHasAssociations();
        }
    }
    int32_t found = None;
    IfcMaterialSelect taken;
    int32_t takenRelation = 0;
    for (int32_t i = 0; i < relations.GetMemberCount(); ++i) {
        IfcRelAssociatesMaterial_Hnd relation = AsIfcRelAssociatesMaterial(relations[i]);
        if (!relation.IsValid())
            continue;
        // The first relation with a usable material wins. Relations whose material is of another
        // kind are passed over, and a further material relation after the winner brings one
        // warning and ends the search.
        if (found != None) {
            WarnFormat(kWarnTwoMaterialRelations, int(object.GetStepId()), int(takenRelation));
            break;
        }
        IfcMaterialSelect material = relation.GetRelatingMaterial();
        if (material.IsIfcMaterial())
            found = Single;
        else if (material.IsIfcMaterialLayerSetUsage())
            found = LayerSetUsage;
        else if (material.IsIfcMaterialList())
            found = List;
        if (found != None) {
            taken = material;
            takenRelation = relation.GetStepId();
        }
    }
    switch (found) {
    case Single: {
        IfcLabel name = taken.AsIfcMaterial().GetName();
        // An unnamed material still adds an entry, an empty one, which FindOrCreateFillIndex turns
        // into the fill "1".
        names.emplace_back(TextOf(name));
        break;
    }
    case LayerSetUsage:
        if (!layerSet.ReadLayerSetUsage(taken.AsIfcMaterialLayerSetUsage(), lengthScale))
            return false;
        break;
    case List: {
        IfcTypedAggregate<IfcMaterial_Hnd> materials = taken.AsIfcMaterialList().GetMaterials();
        for (int32_t i = 0; i < materials.GetMemberCount(); ++i) {
            IfcLabel name = materials[i].GetName();
            names.emplace_back(TextOf(name));
        }
        break;
    }
    default:
        return false;
    }
    kind = found;
    return true;
}

void CXMaterialReader::ApplyToElement(ElemTable& table, RecordIndex record) const {
    const int32_t type = table.GetHostElem(record)->header.typeId;
    const int32_t target = ClassifyMaterialTarget(type);
    int16_t index = 0;
    switch (kind) {
    case Single:
        // Walls, slabs and roofs take a single fill as well, so any target but 0 is accepted here.
        index = target >= 1 && !names.empty() ? FindOrCreateFillIndex(names.front().GetText())
                                              : ReservedFill(kNameInvalidMaterial);
        break;
    case LayerSetUsage:
        if (target == 2) {
            // Flip changes the record, and this method must leave the reader as it was read, so it
            // works on a copy.
            CXMaterialLayerSetRec copy = layerSet;
            int32_t flags = kUsageWalls;
            if (type == kHostSlab || type == kHostRoof) {
                flags = type == kHostSlab ? kUsageSlabs : kUsageRoofs;
                // Slabs and roofs take their skins in the order of the negative sense, walls in
                // the order read. A positive set "Ext" of layers A, B thus gives a wall the skins
                // A, B and a slab B, A; if the wall came first, the slab's composite gets the name
                // "Ext_1".
                if (copy.positiveSense)
                    copy.Flip();
            }
            index = copy.CreateHostComposite(flags);
        } else {
            index = ReservedFill(kNameInvalidMaterial);
        }
        break;
    case List:
        index = ReservedFill(kNameInvalidMaterial);
        break;
    default:
        index = ReservedFill(kNameNoMaterial);
        break;
    }
    // One setter takes both kinds of index, told apart by sign.
    table.SetCompositeOrFill(record, index);
}

int16_t CXMaterialReader::GetFillIndex() const {
    if (kind != Single || names.empty())
        return -1;
    return FindOrCreateFillIndex(names.front().GetText());
}

int16_t CXMaterialReader::GetCompositeIndex() const {
    if (kind != LayerSetUsage)
        return -1;
    // Always asks for wall usage and keeps the layers in the order read, without the flip
    // ApplyToElement makes for slabs and roofs.
    return layerSet.CreateHostComposite(kUsageWalls);
}

bool ImportMaterialSelect(const IfcMaterialLayerSet_Hnd& layerSet, int16_t* composite, double lengthScale,
                          int16_t* pen, int32_t usageFlags) {
    if (!layerSet.IsValid())
        return false;
    // A fresh record has offset 0 and positive sense, and the layers are used in the order of the
    // set.
    CXMaterialLayerSetRec record;
    record.ReadLayerSet(layerSet, lengthScale);
    // Without a place for the result, no composite is looked for or made in the host.
    if (composite)
        *composite = record.CreateHostComposite(usageFlags);
    if (pen)
        *pen = 0;
    return true;
}

} // namespace import
