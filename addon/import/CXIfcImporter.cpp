// The import context, its trace and created-element log, the default layers and the import report.
#include "import/CXIfcImporter.h"

#include "binding/IfcAnyHandle.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcProductRepresentation.h"
#include "binding/generated/entities/IfcOpeningElement.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcRoot.h"
#include "binding/generated/entities/IfcSpatialStructureElement.h"
#include "foundation/CXMessageLog.h"
#include "foundation/CXString.h"
#include "foundation/FreedBlocks.h"
#include "geometry/ifc/MappableObjList.h"
#include "geometry/ifc/RepresentationReuse.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "import/ImportConstants.h"
#include "shell/Progress.h"
#include "import/ImportTrace.h"
#include "shell/ElemTable.h"
#include "shell/RecordUtilities.h"
#include "shell/RecordEnvironment.h"
#include "tree/CXIfcTree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>

using namespace hostkit;

namespace {

CXIfcImporter* gImporter = nullptr;
int32_t gImporterReferences = 0;

} // namespace

// ---- storey levels ----------------------------------------------------------------------------------------------

double CXImportStoreyLevels::MakeUnique(double level) {
    const double original = level;
    constexpr double kReach = kTolerance - 1e-9; // two levels closer than this clash
    passed_.clear();
    // Each step moves the level itself up by the tolerance, whichever registered level it clashed with; there
    // are at most as many steps as registered levels.
    uint32_t steps = 0;
    while (steps < count_ && !std::isnan(level)) {
        auto ended = walkedTo_.find(level);
        if (ended != walkedTo_.end() && ended->second.steps > 0 && steps + ended->second.steps <= count_) {
            passed_.emplace_back(level, steps);
            steps += ended->second.steps;
            level = ended->second.level;
            continue;
        }
        // The levels that can clash lie within the reach; the widened window only keeps rounding out of the way.
        bool clash = false;
        for (auto it = levels_.lower_bound(level - 2 * kReach);
             !clash && it != levels_.end() && it->first <= level + 2 * kReach; ++it)
            clash = std::fabs(it->first - level) < kReach;
        if (!clash)
            break;
        const double next = level + kTolerance;
        if (next == level)
            break; // the tolerance is lost in the level's rounding: every further step would stay here
        passed_.emplace_back(level, steps);
        level = next;
        ++steps;
    }
    if (!std::isnan(level)) {
        for (const auto& [from, before] : passed_)
            walkedTo_[from] = WalkEnd{level, steps - before};
        levels_.emplace(level, count_);
    }
    ++count_;
    if (std::fabs(level - original) > kLevelReportTolerance)
        gMessageLog.Append("Warning: Storey level changed from ")
            .AppendReal(original)
            .Append(" to ")
            .AppendReal(level)
            .Append("\n");
    return level;
}

// ---- the process-wide context ------------------------------------------------------------------------------------

CXIfcImporter::Scope::Scope() {
    if (!gImporter)
        gImporter = new (std::nothrow) CXIfcImporter;
    ++gImporterReferences;
}

CXIfcImporter::Scope::~Scope() {
    if (gImporterReferences < 0)
        return;
    if (gImporterReferences > 0)
        --gImporterReferences;
    if (gImporterReferences == 0) {
        delete gImporter;
        gImporter = nullptr;
    }
}

CXIfcImporter* CXIfcImporter::Get() { return gImporter; }
int32_t CXIfcImporter::ReferenceCount() { return gImporterReferences; }

CXIfcImporter::CXIfcImporter() { tree = CreateBriselTree(&project); }

CXIfcImporter::~CXIfcImporter() {
    geo::DeleteMappableObjList(mappableObjects);
    mappableObjects = nullptr;
    rootConversion.reset();
    delete tree;
    delete storeyLevels;
    delete trace;
    defaultLayers.clear();
}

int64_t CXIfcImporter::TableBlocks() const {
    return (mappableObjects ? mappableObjects->LetGoCount() : 0) + int64_t(reachedFrom_.size());
}

void CXIfcImporter::LetGoTables(const std::function<void(int64_t done)>& told) {
    constexpr int64_t kMergeEvery = 4096; // blocks given back between two merges of the allocator's free blocks
    int64_t done = 0;
    if (mappableObjects) {
        const int64_t listed = mappableObjects->LetGoCount();
        mappableObjects->LetGo([&told](int64_t gone) {
            if (gone % kMergeEvery == 0)
                MergeFreedBlocks();
            told(gone);
        });
        done = listed;
    }
    while (!reachedFrom_.empty()) {
        reachedFrom_.erase(reachedFrom_.begin());
        if (++done % kMergeEvery == 0)
            MergeFreedBlocks();
        told(done);
    }
}

// ---- trace ----------------------------------------------------------------------------------------------------------

namespace {

// "#12 (IfcBuildingStorey)", or "the spatial structure" for a walk's start.
std::string NamedInstance(const IfcAnyHandle& object) {
    if (!object.IsValid())
        return "the spatial structure";
    CXString entity;
    object.GetEntityName(entity);
    return "#" + std::to_string(object.GetStepId()) + " (" + entity.GetText() + ")";
}

} // namespace

bool CXIfcImporter::FirstReach(const IfcAnyHandle& object, const IfcAnyHandle& parent) {
    const SdaiInstance parentInstance = parent.IsValid() ? parent.GetInstanceId() : 0;
    const auto [reached, first] = reachedFrom_.try_emplace(object.GetInstanceId(), parentInstance);
    if (first)
        return true;
    const IfcAnyHandle firstParent =
        reached->second != 0 ? IfcAnyHandle(reached->second) : IfcAnyHandle();
    gMessageLog.AppendFormat("Warning: %s is reached through %s and again through %s; it is imported once\n",
                             NamedInstance(object).c_str(), NamedInstance(firstParent).c_str(),
                             NamedInstance(parent).c_str());
    return false;
}

void CXIfcImporter::TraceVisited(const IfcAnyHandle& handle) {
    if (!trace)
        trace = new import::ImportTrace;
    trace->WriteRecord(handle.GetInstanceId());
}

void CXIfcImporter::LogCreatedElement(bool failed, ElemTable& table, RecordIndex index) {
    if (!failed)
        ++elementsMade_;
    if (!trace)
        return;
    const HostElemRecord* elem = table.GetHostElem(index);
    GUID guid{};
    std::memcpy(&guid, &elem->header.guid, sizeof guid);
    trace->LogElementResult(!failed, elem->header.typeId, guid);
}

void CXIfcImporter::TraceElement(const IfcAnyHandle& first, const IfcAnyHandle& second) {
    if (trace)
        trace->QueueInstances(first.GetInstanceId(), second.GetInstanceId());
}

void CXIfcImporter::TraceFlush() {
    if (trace)
        trace->FlushPending();
}

void CXIfcImporter::NoteSkipped(const IfcAnyHandle& product, bool failed, const std::string& why) {
    if (product.IsValid())
        skipReasons_[int64_t(product.GetStepId())] = import::SkipReason{failed, why, failed ? ProductLabel(product) : ""};
}

std::string CXIfcImporter::ProductLabel(const IfcAnyHandle& product) {
    const IfcRoot_Hnd root = AsIfcRoot(product);
    if (!root.IsValid())
        return std::string();
    CXString entity;
    root.GetEntityName(entity);
    const IfcGloballyUniqueId globalId = root.GetGlobalId();
    const IfcLabel name = root.GetName();
    return std::string(entity.GetText()) + " " +
           (globalId.IsSet() == kIfcTrue && globalId.GetText() ? globalId.GetText() : "") + " '" +
           (name.IsSet() == kIfcTrue && name.GetText() ? name.GetText() : "") + "'";
}

void CXIfcImporter::WriteImportReport(CXProgress* progress) {
    if (!trace || trace->Path().empty())
        return;
    const bool extended = trace->IsExtended();
    const std::filesystem::path path = trace->Path();
    // Closes the file so that everything written is on disk; the trace stays usable for nothing more.
    trace->Clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::error_code sizeError;
    const uintmax_t traceSize = std::filesystem::file_size(path, sizeError);
    // The phase's steps: a quarter each for the trace's bytes, its instances, the roots and letting go of the
    // instances' tables.
    if (progress)
        progress->Start(progress->GetPhase(), 4 * import::kReportPartSteps);
    CXProgressSpan reading(progress, 0, import::kReportPartSteps, sizeError ? 1 : int64_t(traceSize));
    import::ImportReportBuilder builder(extended);
    char window[import::kReportWindow];
    int64_t fed = 0;
    while (in) {
        in.read(window, sizeof window);
        std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        builder.Feed(window, size_t(got));
        fed += got;
        reading.Advance(fed);
    }
    CXProgressSpan finishing(progress, import::kReportPartSteps, 2 * import::kReportPartSteps,
                             int64_t(builder.InstanceCount()));
    gMessageLog.Append(builder.Finish(&skipReasons_, &finishing).c_str());
    // Products of the file that the walk of its spatial structure never reached: the spatial structure itself
    // and the openings (which come in with the elements they cut) aside. Those the file marks deleted (by their
    // owner history) were passed over on purpose, and are named so.
    std::map<std::string, int32_t> unreached, deleted;
    const int32_t rootCount = roots.GetMemberCount();
    CXProgressSpan walking(progress, 2 * import::kReportPartSteps, 3 * import::kReportPartSteps, rootCount);
    for (int32_t i = 0; i < rootCount; ++i) {
        walking.Advance(i);
        IfcRoot_Hnd root = roots[i];
        if (!IsIfcProduct(root) || IsIfcSpatialStructureElement(root) || IsIfcOpeningElement(root) ||
            builder.WasVisited(int64_t(root.GetStepId())))
            continue;
        CXString name;
        root.GetEntityName(name);
        if (root.IsDeletedObject()) {
            if (++deleted[name.GetText()] <= import::kMaxVerdictLinesPerEntity) {
                gMessageLog.Append(import::NotImportedLine(ProductLabel(root), import::kMarkedDeleted).c_str());
                gMessageLog.EndLine();
            }
            continue;
        }
        const IfcProduct_Hnd product = AsIfcProduct(root);
        if (++unreached[name.GetText()] <= import::kMaxVerdictLinesPerEntity && product.IsValid() &&
            product.GetRepresentation().IsValid()) {
            gMessageLog.Append(import::NotImportedLine(ProductLabel(root), "in no storey, building or site").c_str());
            gMessageLog.EndLine();
        }
    }
    walking.Advance(rootCount);
    gMessageLog.Append(import::SkippedProductsReport(builder.Skipped(), unreached, deleted).c_str());
    // A table of every traced instance takes seconds to give back at a million elements: in steps, not at the
    // builder's end.
    const int64_t blocks = std::max<int64_t>(int64_t(builder.TableBlocks()), 1);
    CXProgressSpan letting(progress, 3 * import::kReportPartSteps, 4 * import::kReportPartSteps, blocks);
    builder.LetGo([&letting](size_t done) { letting.Advance(int64_t(done)); });
    letting.Advance(blocks);
}

// ---- values the host refused ----------------------------------------------------------------------------------------

namespace {

uint32_t gNotFiniteReported = 0; // the host's refusal count up to which the refusals were reported

} // namespace

NotFiniteWatch::NotFiniteWatch(const IfcAnyHandle& instance)
    : instance_(instance.GetInstanceId()), start_(HostNotFiniteRefusals()) {}

NotFiniteWatch::~NotFiniteWatch() {
    const uint32_t now = HostNotFiniteRefusals();
    const uint32_t from = std::max(start_, gNotFiniteReported);
    gNotFiniteReported = std::max(gNotFiniteReported, now);
    if (now <= from)
        return;
    try {
        IfcAnyHandle instance{static_cast<SdaiInstance>(instance_)};
        CXString entity;
        instance.GetEntityName(entity);
        gMessageLog.AppendFormat("Error:   #%d (%s): numbers of it are not finite (NaN, infinite or too large to "
                                 "compose); the host refused them, so what it became is left out or kept as it was\n",
                                 int(instance.GetStepId()), entity.GetText());
    } catch (...) {
        // A destructor cannot pass an exception on (it would end the process): without room for the line, the
        // next allocation of the run meets the same want and ends it with the out-of-memory message.
    }
}

void NotFiniteWatch::ReportUnnamed() {
    const uint32_t now = HostNotFiniteRefusals();
    if (now > gNotFiniteReported)
        gMessageLog.AppendFormat("Error:   the host refused %u further values of the file that are not finite numbers "
                                 "(NaN, infinite or too large to compose)\n",
                                 unsigned(now - gNotFiniteReported));
    gNotFiniteReported = now;
}

// ---- layers ---------------------------------------------------------------------------------------------------------

int16_t CXIfcImporter::GetDefaultLayerOfType(int32_t elemType) {
    if (elemType < 1 || elemType >= import::kLayerTypeLimit)
        return 0;
    if (size_t(elemType) < defaultLayers.size() && defaultLayers[size_t(elemType)] != 0)
        return defaultLayers[size_t(elemType)];
    HostElemRecord defaults{};
    defaults.header.typeId = elemType;
    if (HostGetElemDefaults(&defaults, nullptr) != kOk)
        return 0;
    if (defaultLayers.size() <= size_t(elemType))
        defaultLayers.resize(size_t(elemType) + 1, 0);
    defaultLayers[size_t(elemType)] = defaults.header.layer;
    return defaults.header.layer;
}

bool SetElementLayer(ElemTable& table, RecordIndex index) {
    if (!table.IsValidIndex(index))
        return true;
    ElemRecord* record = table.GetRecord(index);
    char* name = nullptr;
    int16_t* layerField = nullptr;
    switch (record->elem.header.typeId) {
    case import::kHostWall:
    case import::kHostColumn:
    case import::kHostBeam:
    case import::kHostObject:
    case import::kHostLamp:
    case import::kHostSlab:
    case import::kHostRoof:
    case import::kHostMesh:
    case import::kHostLayoutType47:
        name = record->desc.wall.id.layerName;
        layerField = &record->desc.wall.id.layer;
        break;
    case import::kHostZone:
        name = record->desc.zone.layerName;
        layerField = &record->desc.zone.layer;
        break;
    default:
        return true;
    }
    name[elemrec::kNameSize - 1] = 0;
    int16_t layer = int16_t(recenv::FindLayerByName(name));
    if (layer <= 0 && !CreateLayer(name, &layer))
        layer = 0;
    if (layer <= 0) {
        gMessageLog.Append("\nWarning <SetElementLayer>: layer '").Append(name).Append("' couldn't create !\n");
        return false;
    }
    *layerField = layer;
    table.SetLayer(index, layer);
    return true;
}
