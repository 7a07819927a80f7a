// The merge cache of a merged IFC file.
#include "ui/MergeCache.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcSimpleValues.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcBuilding.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcProject.h"
#include "binding/generated/entities/IfcRelAggregates.h"
#include "binding/generated/entities/IfcRelContainedInSpatialStructure.h"
#include "binding/generated/entities/IfcRelDecomposes.h"
#include "binding/generated/entities/IfcRoot.h"
#include "binding/generated/entities/IfcSite.h"
#include "binding/generated/entities/IfcSpatialStructureElement.h"
#include "binding/generated/entities/IfcUnitAssignment.h"
#include "import/CXIfcImporter.h"
#include "import/SpatialImport.h"
#include "services/Services.h"
#include "shell/ModulData.h"
#include "ui/UiConstants.h"

#include <cstring>
#include <string>

namespace ui {

namespace {

// Lends the project's older records to the cache while they are read; every other call goes to the tree.
class RecordCatcher final : public services::ModelTree {
public:
    // Both references are kept as they are, so the inner tree and the record list must outlive the
    // catcher.
    RecordCatcher(services::ModelTree& inner, CXStringRecordList& records) : inner_(inner), records_(records) {}
    services::ModelTreeNodes& Nodes() override { return inner_.Nodes(); }
    double FilterStoryLevel(double level) override { return inner_.FilterStoryLevel(level); }
    int32_t ZoneNamesOfElement(const GUID& guid, CXPagedArray<CXString>& names) override {
        return inner_.ZoneNamesOfElement(guid, names);
    }
    // Ends here and is not passed to the inner tree: the records read for a merge land in the
    // cache's list and leave the installed tree unchanged.
    void AppendMergeEntry(const CXString& name, int32_t key, const GUID& guid, uint32_t low,
                          uint32_t high) override {
        records_.nodes.push_back({name, key, guid, low, high});
    }
    void AppendMergePropertyEntry(const CXString& name, int32_t key) override {
        records_.properties.push_back({name, key});
    }

private:
    services::ModelTree& inner_;
    CXStringRecordList& records_;
};

// An unset id and a null text both become an empty string, so callers can always copy the result.
std::string GlobalIdText(const IfcRoot_Hnd& root) {
    IfcGloballyUniqueId id = root.GetGlobalId();
    return id.IsSet() == kIfcTrue && id.GetText() ? id.GetText() : "";
}

} // namespace

// Folds the 24 bytes into one key by XOR of six 32-bit words, each put together low byte first, so
// the key does not depend on the machine's byte order. "ABCD" followed by zeros gives 0x44434241.
// Different ids can share a key, since XOR ignores the order of the words, so a hit still needs a
// comparison of the full field.
uint32_t GlobalIdKey(const char (&field)[24]) {
    uint32_t key = 0;
    for (int32_t i = 0; i < 6; ++i) {
        const auto* b = reinterpret_cast<const uint8_t*>(field) + 4 * i;
        key ^= uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    return key;
}

// Zeroes the whole field first, because the key and the memcmp in the lookup both read all 24
// bytes, including those after the text. At most 23 characters are copied, which leaves a
// terminator; a null text leaves the field all zero.
void SetGlobalIdField(char (&field)[24], const char* text) {
    std::memset(field, 0, sizeof field);
    if (text)
        std::strncpy(field, text, sizeof field - 1);
}

CXCashDataTable::CXCashDataTable() = default;

int32_t CXCashDataTable::Append(const CXCashDataItem& item) {
    const int32_t index = GetCount();
    items_.push_back(item);
    // Row 0 is stored but never indexed, which frees index 0 to mean "not found" in the lookups.
    if (index >= 1) {
        byKey_.Insert(item.key, index);
        if (item.instance != 0)
            byInstance_.Insert(uint32_t(item.instance), index);
    }
    return index;
}

// On a null pointer or an index out of range it returns false and leaves the output untouched.
// Index 0 is accepted and gives the placeholder row.
bool CXCashDataTable::GetItem(int32_t index, CXCashDataItem* out) const {
    if (!out || index < 0 || index >= GetCount())
        return false;
    *out = items_[size_t(index)];
    return true;
}

int32_t CXCashDataTable::FindByGlobalId(const char* globalId) const {
    char field[24];
    SetGlobalIdField(field, globalId);
    const int32_t index = byKey_.Find(GlobalIdKey(field));
    // The comparison of the full field rejects a different id that folds to the same key.
    return index > 0 && index < GetCount() && std::memcmp(items_[size_t(index)].globalId, field, sizeof field) == 0
               ? index
               : 0;
}

int32_t CXCashDataTable::FindByInstance(int32_t instance) const {
    const int32_t index = instance != 0 ? byInstance_.Find(uint32_t(instance)) : 0;
    return index > 0 && index < GetCount() ? index : 0;
}

// Doubles as the "first time here?" test of the tree walks: true only if the instance is in the
// table and had none of the bits. One bit already set is enough to refuse, and then nothing is
// added: flags 1 with bits 3 returns false and stays 1.
bool CXCashDataTable::MarkByInstance(int32_t instance, uint32_t bits) {
    const int32_t index = FindByInstance(instance);
    if (index <= 0)
        return false;
    CXCashDataItem& item = items_[size_t(index)];
    if (item.flags & bits)
        return false;
    item.flags |= bits;
    return true;
}

namespace {

// Calls visit for every valid part that the object's aggregations relate, in the file's order.
template <class Visit>
void ForEachAggregatedPart(const IfcObject_Hnd& object, Visit&& visit) {
    IfcTypedAggregate<IfcRelDecomposes_Hnd> relations = object.GetIsDecomposedBy();
    for (int32_t r = 0; r < relations.GetMemberCount(); ++r) {
        // Decompositions that are not aggregations give an invalid handle here and are skipped.
        IfcRelAggregates_Hnd aggregation = AsIfcRelAggregates(relations.GetAt(r));
        if (!aggregation.IsValid())
            continue;
        IfcTypedAggregate<IfcObject_Hnd> related = aggregation.GetRelatedObjects();
        for (int32_t p = 0; p < related.GetMemberCount(); ++p) {
            IfcObject_Hnd part = related.GetAt(p);
            if (part.IsValid())
                visit(part);
        }
    }
}

} // namespace

// Descends through sites only, so a building nested in another building is not collected. The
// result tells whether the vector holds anything, including what it held before the call.
bool CXMergeCache::CollectBuildings(const IfcObject_Hnd& object, std::vector<IfcBuilding_Hnd>& buildings) {
    ForEachAggregatedPart(object, [&](const IfcObject_Hnd& part) {
        // Uses its own bit, so this search does not stop MarkObjectTree from visiting the same
        // objects later. It also ends the recursion if sites refer back to each other.
        if (!table_->MarkByInstance(int32_t(part.GetInstanceId()), kCashCollected))
            return;
        if (IsIfcSite(part))
            CollectBuildings(AsIfcSite(part), buildings);
        else if (IsIfcBuilding(part))
            buildings.push_back(AsIfcBuilding(part));
    });
    return !buildings.empty();
}

// Marks what lies below the object, not the object itself, which the caller must have marked. An
// object at depth kMaxMergeDepth is still expanded; one level deeper is marked but not followed.
void CXMergeCache::MarkObjectTree(const IfcObject_Hnd& object, int32_t depth) {
    if (depth > kMaxMergeDepth)
        return;
    ForEachAggregatedPart(object, [&](const IfcObject_Hnd& part) {
        if (table_->MarkByInstance(int32_t(part.GetInstanceId()), kCashVisited))
            MarkObjectTree(part, depth + 1);
    });
    // Only spatial structure elements carry contained products, so for other objects the
    // aggregated parts above are all there is.
    IfcSpatialStructureElement_Hnd spatial = AsIfcSpatialStructureElement(object);
    if (!spatial.IsValid())
        return;
    IfcTypedAggregate<IfcRelContainedInSpatialStructure_Hnd> contained = spatial.GetContainsElements();
    for (int32_t r = 0; r < contained.GetMemberCount(); ++r) {
        IfcTypedAggregate<IfcProduct_Hnd> elements = contained.GetAt(r).GetRelatedElements();
        for (int32_t p = 0; p < elements.GetMemberCount(); ++p) {
            IfcProduct_Hnd element = elements.GetAt(p);
            // The recursion into a contained element reaches the parts it is aggregated from.
            if (element.IsValid() && table_->MarkByInstance(int32_t(element.GetInstanceId()), kCashVisited))
                MarkObjectTree(element, depth + 1);
        }
    }
}

bool CXMergeCache::ReadRecords() {
    records_.Clear();
    // The shell reads the stored records and hands each up to the model tree's slot: the catcher stands in that
    // slot for the read and passes everything else to the tree installed there.
    RecordCatcher catcher(services::Tree(), records_);
    // The catcher took the installed tree before this swap; taken afterwards, it would forward
    // calls to itself. Declared last, the scope is destroyed before the catcher it refers to.
    services::ScopedService<services::ModelTree> scope(catcher);
    return ReadIfcModulData();
}

// Indexes every root of the file, reads its units, marks the chosen building's tree and finally
// reads the project's records. An invalid project returns false before anything is changed, while
// a failed record read returns false with the table already filled.
bool CXMergeCache::Build(IfcFactory& model, CXIfcImporter& context, const IfcProject_Hnd& project,
                         const IfcSite_Hnd& site, const IfcBuilding_Hnd& building) {
    if (!project.IsValid())
        return false;
    IfcTypedAggregate<IfcRoot_Hnd> roots;
    GetAllIfcRoot(model, roots);
    // A fresh build forgets what an earlier one indexed and marked.
    table_ = std::make_unique<CXCashDataTable>();
    table_->Reserve(roots.GetMemberCount() + 1);
    // The placeholder must go in first: with three roots the table has four rows, and the roots
    // sit at 1 to 3.
    table_->Append(CXCashDataItem{});
    for (int32_t i = 0; i < roots.GetMemberCount(); ++i) {
        IfcRoot_Hnd root = roots.GetAt(i);
        CXCashDataItem item{};
        SetGlobalIdField(item.globalId, GlobalIdText(root).c_str());
        // The key comes from the padded field, not the raw text, to match what FindByGlobalId
        // computes.
        item.key = GlobalIdKey(item.globalId);
        item.instance = int32_t(root.GetInstanceId());
        table_->Append(item);
    }

    fileUnits_ = IfcUnitFactors{};
    if (project.GetUnitsInContext().IsValid()) {
        // ReadProjectUnits writes its factors into the importer's context, so the current ones are
        // saved here and put back once the file's have been copied.
        const double kept[4] = {context.lengthFactor, context.areaFactor, context.volumeFactor, context.angleFactor};
        import::ReadProjectUnits(context, project);
        fileUnits_.length = context.lengthFactor;
        fileUnits_.area = context.areaFactor;
        fileUnits_.volume = context.volumeFactor;
        fileUnits_.angle = context.angleFactor;
        context.lengthFactor = kept[0];
        context.areaFactor = kept[1];
        context.volumeFactor = kept[2];
        context.angleFactor = kept[3];
    }

    IfcBuilding_Hnd chosen = building;
    markedBuilding_ = 0;
    if (!chosen.IsValid()) {
        std::vector<IfcBuilding_Hnd> buildings;
        // Without a given building the first one found is taken, under the site if there is one,
        // else under the project. If none is found, markedBuilding_ stays 0 and nothing is marked
        // as visited.
        if (site.IsValid() ? CollectBuildings(site, buildings) : CollectBuildings(project, buildings))
            chosen = buildings.front();
    }
    if (chosen.IsValid()) {
        markedBuilding_ = int32_t(chosen.GetInstanceId());
        // Marked before the walk, since MarkObjectTree marks only what is below; this also stops a
        // relation leading back to the building from walking it again.
        table_->MarkByInstance(markedBuilding_, kCashVisited);
        MarkObjectTree(chosen, 0);
    }
    return ReadRecords();
}

// Leaves no table behind, and the marking methods dereference it unchecked, so they may run only
// after Build has made a new one.
void CXMergeCache::Clear() {
    table_.reset();
    records_.Clear();
    markedBuilding_ = 0;
}

} // namespace ui
