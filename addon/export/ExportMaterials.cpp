// Material export.
#include "export/ExportMaterials.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcNewGlobalId.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcRelAssociatesMaterial.h"
#include "export/ExportConstants.h"
#include "export/ExportOwnerHistory.h"
#include "foundation/Guid.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"

#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace exportrun {

namespace {

std::unique_ptr<CXPagedArray<CXMaterialName>> gCache;

// The layer-set usages of the run, by what they were made from: elements of one material, thickness, offset and
// direction share one usage (and its layer set), as they share one IfcMaterial; thickness and offset count on
// the grid kUsageKeyGrid, so that a wall of 0.2 and one measured as 0.1999999999999993 share. Lives with gCache.
using UsageKey = std::tuple<int16_t, double, double, int32_t, bool, double>;

double OnUsageGrid(double length) { return std::round(length / kUsageKeyGrid) + 0.0; }
struct MadeUsage {
    IfcMaterialLayerSetUsage_Hnd usage;
    int32_t kind = 0;
};
std::map<UsageKey, MadeUsage> gUsages;

// The layer sets of the run, by material, thickness (on kUsageKeyGrid) and scale: usages that differ only in
// offset, direction or sense stack the same layers, so they refer to one set. Lives with gCache.
using LayerSetKey = std::tuple<int16_t, double, double>;
std::map<LayerSetKey, IfcMaterialLayerSet_Hnd> gLayerSets;

// The material lists of the run, by their materials in order: elements whose materials are the same list them
// through one IfcMaterialList, as they share each IfcMaterial. Lives with gCache.
std::map<std::vector<SdaiInstance>, IfcMaterialList_Hnd> gLists;

// The run's list of these materials, made on first use; outside a run every call makes its own list.
IfcMaterialList_Hnd SharedMaterialList(CXIfcExporter& context, const IfcTypedAggregate<IfcMaterial_Hnd>& materials) {
    if (!gCache)
        return CreateIfcMaterialList(context.Factory(), materials);
    std::vector<SdaiInstance> key;
    for (int32_t k = 0; k < materials.GetMemberCount(); ++k)
        key.push_back(materials.GetAt(k).GetInstanceId());
    if (const auto made = gLists.find(key); made != gLists.end())
        return made->second;
    IfcMaterialList_Hnd list = CreateIfcMaterialList(context.Factory(), materials);
    if (list.IsValid())
        gLists.emplace(std::move(key), list);
    return list;
}

constexpr int32_t kNameSize = kAttributeNameSize;

bool IsReserved(const char* name) {
    CXString text(name ? name : "");
    return text.IsEqualExact(kReservedNoMaterial) || text.IsEqualExact(kReservedInvalid);
}

bool FindCachedMaterial(int16_t fillIndex, IfcMaterial_Hnd* out) {
    if (!gCache)
        return false;
    for (int32_t k = 0; k < gCache->GetCount(); ++k)
        if (gCache->At(k).fillIndex == fillIndex) {
            *out = gCache->At(k).material;
            return out->IsValid();
        }
    return false;
}

void AddCachedMaterial(int16_t fillIndex, const IfcMaterial_Hnd& material) {
    if (!gCache)
        return;
    CXMaterialName entry;
    entry.fillIndex = fillIndex;
    entry.material = material;
    gCache->Push(entry);
}

template <class E>
E EnumOf(const char* text) {
    E value;
    value.SetFromText(text);
    return value;
}

IfcMaterialLayerSet_Hnd FillLayerSet(CXIfcExporter& context, int16_t fillIndex, double thickness, double scale) {
    CXString name;
    if (fillIndex <= 0 || !GetFillNameOrMissing(fillIndex, &name))
        return IfcMaterialLayerSet_Hnd();
    // A reserved fill stands for a material the imported element lacked: a layer without material under the
    // reserved name would come back as a composite of that name with a made-up fill, so the element gets none.
    if (IsReserved(name.GetText()))
        return IfcMaterialLayerSet_Hnd();
    IfcMaterial_Hnd material = ExportIfcMaterialForFill(context, fillIndex, name.GetText());
    if (thickness < kThicknessTolerance)
        return IfcMaterialLayerSet_Hnd();
    IfcTypedAggregate<IfcMaterialLayer_Hnd> layers;
    layers.AddHandle(context.CreateMaterialLayer(material, thickness * scale));
    return context.CreateMaterialLayerSet(name.GetText(), layers);
}

IfcMaterialLayerSet_Hnd CompositeLayerSet(CXIfcExporter& context, int16_t compositeIndex, double thickness,
                                          double scale) {
    if (compositeIndex >= 0)
        return IfcMaterialLayerSet_Hnd();
    char name[kNameSize] = {};
    GetFillOrCompositeName(compositeIndex, name);
    char scratch[kNameSize] = {};
    int32_t skins = 0;
    double total = 0.0;
    if (!GetCompositeInfo(-compositeIndex, scratch, &skins, &total) || skins < 1 ||
        std::fabs(total - thickness) >= kThicknessTolerance)
        return IfcMaterialLayerSet_Hnd();
    // The layers are written only once the set is known to be written: a layer outside a set breaks the file.
    std::vector<std::pair<IfcMaterial_Hnd, double>> skinLayers;
    double sum = 0.0;
    for (int32_t s = 0; s < skins; ++s) {
        int32_t fill = 0;
        char fillName[kNameSize] = {};
        double skinThickness = 0.0;
        char compositeName[kNameSize] = {};
        if (!GetCompositeSkin(-compositeIndex, compositeName, s, &fill, fillName, &skinThickness))
            return IfcMaterialLayerSet_Hnd();
        IfcMaterial_Hnd material = ExportIfcMaterialForFill(context, int16_t(fill), fillName);
        if (material.IsValid() && skinThickness > kThicknessTolerance) {
            skinLayers.emplace_back(material, skinThickness);
            sum += skinThickness;
        }
    }
    if (std::fabs(sum - thickness) >= kThicknessTolerance)
        return IfcMaterialLayerSet_Hnd();
    IfcTypedAggregate<IfcMaterialLayer_Hnd> layers;
    for (const auto& [material, skinThickness] : skinLayers)
        layers.AddHandle(context.CreateMaterialLayer(material, skinThickness * scale));
    return context.CreateMaterialLayerSet(name, layers);
}

} // namespace

bool BeginMaterialCache() {
    gCache.reset();
    gUsages.clear();
    gLayerSets.clear();
    gLists.clear();
    gCache.reset(new (std::nothrow) CXPagedArray<CXMaterialName>());
    return gCache != nullptr;
}

void EndMaterialCache() {
    gCache.reset();
    gUsages.clear();
    gLayerSets.clear();
    gLists.clear();
}

bool HasMaterialCache() { return gCache != nullptr; }

IfcMaterial_Hnd ExportIfcMaterialForFill(CXIfcExporter& context, int16_t fillIndex, const char* name) {
    if (IsReserved(name))
        return IfcMaterial_Hnd();
    IfcMaterial_Hnd material;
    if (FindCachedMaterial(fillIndex, &material))
        return material;
    material = CreateIfcMaterial(context.Factory(), IfcLabel(name ? name : ""));
    AddCachedMaterial(fillIndex, material);
    return material;
}

IfcMaterial_Hnd MaterialByFillIndex(CXIfcExporter& context, int16_t fillIndex) {
    if (fillIndex <= 0)
        return IfcMaterial_Hnd();
    char name[kNameSize] = {};
    if (!GetFillOrCompositeName(fillIndex, name))
        name[0] = 0;
    return ExportIfcMaterialForFill(context, fillIndex, name);
}

IfcMaterial_Hnd ExportIfcMaterial(CXIfcExporter& context, ElemTable& table, RecordIndex record) {
    int16_t index = 0;
    if (!table.GetCompositeOrFill(record, &index) || index <= 0)
        return IfcMaterial_Hnd();
    char name[kNameSize] = {};
    GetFillOrCompositeName(index, name);
    return IsReserved(name) ? IfcMaterial_Hnd() : MaterialByFillIndex(context, index);
}

IfcMaterialList_Hnd ExportIfcMaterialListOfIndices(CXIfcExporter& context, const CXPagedArray<int16_t>& fills,
                                                   int32_t* created) {
    IfcTypedAggregate<IfcMaterial_Hnd> materials;
    for (int32_t k = 0; k < fills.GetCount(); ++k) {
        IfcMaterial_Hnd material = MaterialByFillIndex(context, fills.At(k));
        if (material.IsValid())
            materials.AddHandle(material);
    }
    if (materials.GetMemberCount() == 0)
        return IfcMaterialList_Hnd();
    if (created)
        *created = 1;
    return SharedMaterialList(context, materials);
}

IfcMaterialList_Hnd ExportIfcMaterialList(CXIfcExporter& context, int16_t compositeIndex, int32_t* created) {
    char scratch[kNameSize] = {};
    int32_t skins = 0;
    double total = 0.0;
    if (compositeIndex >= 0 || !GetCompositeInfo(-compositeIndex, scratch, &skins, &total) || skins < 1)
        return IfcMaterialList_Hnd();
    IfcTypedAggregate<IfcMaterial_Hnd> materials;
    std::set<int32_t> seen;
    for (int32_t s = 0; s < skins; ++s) {
        int32_t fill = 0;
        char fillName[kNameSize] = {};
        char compositeName[kNameSize] = {};
        double thickness = 0.0;
        if (!GetCompositeSkin(-compositeIndex, compositeName, s, &fill, fillName, &thickness))
            return IfcMaterialList_Hnd();
        // Only a skin that put its fill in the list keeps a later skin of that fill out: a first skin without
        // thickness must not cost the list the fill.
        if (seen.count(fill))
            continue;
        IfcMaterial_Hnd material = ExportIfcMaterialForFill(context, int16_t(fill), fillName);
        if (material.IsValid() && thickness > kThicknessTolerance) {
            materials.AddHandle(material);
            seen.insert(fill);
        }
    }
    if (materials.GetMemberCount() == 0)
        return IfcMaterialList_Hnd();
    if (created)
        *created = 1;
    return SharedMaterialList(context, materials);
}

IfcMaterialList_Hnd ExportIfcMaterialListOfElement(CXIfcExporter& context, ElemTable& table, RecordIndex record) {
    int16_t index = 0;
    if (!table.GetCompositeOrFill(record, &index) || index >= 0)
        return IfcMaterialList_Hnd();
    return ExportIfcMaterialList(context, index, nullptr);
}

IfcMaterialLayerSetUsage_Hnd LayerSetUsage(CXIfcExporter& context, int16_t materialIndex, double thickness,
                                           double offset, int32_t direction, uint8_t positiveSense,
                                           double lengthScale, int32_t* kind) {
    int32_t scratch = 0;
    int32_t& result = kind ? *kind : scratch;
    result = 0;
    if (!gCache || materialIndex == 0)
        return IfcMaterialLayerSetUsage_Hnd();
    const UsageKey key{materialIndex, OnUsageGrid(thickness), OnUsageGrid(offset), direction, positiveSense != 0,
                       lengthScale};
    if (const auto made = gUsages.find(key); made != gUsages.end()) {
        result = made->second.kind;
        return made->second.usage;
    }
    const LayerSetKey setKey{materialIndex, OnUsageGrid(thickness), lengthScale};
    IfcMaterialLayerSet_Hnd set;
    if (const auto made = gLayerSets.find(setKey); made != gLayerSets.end())
        set = made->second;
    else if (materialIndex < 0)
        set = CompositeLayerSet(context, materialIndex, thickness, lengthScale);
    else
        set = FillLayerSet(context, materialIndex, thickness, lengthScale);
    if (!set.IsValid())
        return IfcMaterialLayerSetUsage_Hnd();
    gLayerSets.emplace(setKey, set);
    result = materialIndex < 0 ? 2 : 1;
    const char* axis = direction == 2 ? "AXIS2" : direction == 3 ? "AXIS3" : "AXIS1";
    IfcMaterialLayerSetUsage_Hnd usage =
        CreateIfcMaterialLayerSetUsage(context.Factory(), set, EnumOf<IfcLayerSetDirectionEnum>(axis),
                                       EnumOf<IfcDirectionSenseEnum>(positiveSense ? "POSITIVE" : "NEGATIVE"),
                                       IfcLengthMeasure(exportctx::WrittenLength(offset * lengthScale)));
    if (usage.IsValid())
        gUsages[key] = MadeUsage{usage, result};
    return usage;
}

bool ExportMaterialAssociation(CXIfcExporter& context, const IfcAnyHandle& element, const IfcMaterialSelect& material) {
    bool usable = (material.IsIfcMaterial() && material.AsIfcMaterial().IsValid()) ||
                  (material.IsIfcMaterialLayerSetUsage() && material.AsIfcMaterialLayerSetUsage().IsValid()) ||
                  (material.IsIfcMaterialList() && material.AsIfcMaterialList().IsValid());
    if (!usable || !element.IsValid())
        return false;
    IfcTypedAggregate<IfcRoot_Hnd> related;
    related.AddHandle(element);
    CreateIfcRelAssociatesMaterial(context.Factory(), NewIfcGlobalId(),
                                   context.GetOwnerHistory(), IfcLabel(), IfcText(), related, material);
    return true;
}

} // namespace exportrun
