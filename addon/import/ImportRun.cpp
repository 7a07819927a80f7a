// The import run from the file to the stored tree.
#include "import/ImportRun.h"

#include "binding/IfcExtentCollector.h"
#include "binding/IfcFactorySession.h"
#include "binding/IfcFileAccess.h"
#include "binding/IfcGuidRegistry.h"
#include "binding/IfcSimpleValues.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcApplication.h"
#include "binding/generated/entities/IfcGrid.h"
#include "binding/generated/entities/IfcGroup.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcOwnerHistory.h"
#include "binding/generated/entities/IfcProject.h"
#include "binding/generated/entities/IfcRelAggregates.h"
#include "binding/generated/entities/IfcRelAssignsToGroup.h"
#include "binding/generated/entities/IfcRelConnectsElements.h"
#include "binding/generated/entities/IfcRelCoversBldgElements.h"
#include "binding/generated/entities/IfcRoot.h"
#include "edm/EdmFileFailure.h"
#include "edm/EdmFiles.h"
#include "edm/EdmParamsFile.h"
#include "edm/EdmSession.h"
#include "edm/EdmWrappers.h"
#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "foundation/IFCXString.h"
#include "geometry/ifc/PlacementIfc.h"
#include "import/CXIfcImporter.h"
#include "import/ImportConstants.h"
#include "import/ImportDispatch.h"
#include "import/SpatialImport.h"
#include "psets/config/PsetSideFile.h"
#include "services/Services.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXLayerStateKeeper.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/FailedWrites.h"
#include "shell/Progress.h"
#include "shell/ShellConstants.h"
#include "shell/StoryTable.h"
#include "tree/CXIfcTree.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace import {

namespace {


const char* TextOf(const IfcString& text) {
    return text.IsSet() == kIfcTrue && text.GetText() ? text.GetText() : "";
}

bool WrittenByHost(const IfcProject_Hnd& project) {
    IfcOwnerHistory_Hnd history = project.GetOwnerHistory();
    if (!history.IsValid())
        return false;
    IfcApplication_Hnd application = history.GetOwningApplication();
    if (!application.IsValid())
        return false;
    IfcIdentifier identifier = application.GetApplicationIdentifier();
    CXString text(TextOf(identifier));
    text.ToUpper();
    return std::strstr(text.GetText(), "QUORVANE") != nullptr;
}

// Every group of the file (zones among them) for the side file, with the host elements that the import made from
// its members, so that the next export finds the members and writes the group again.
void RecordGroupsOfFile(IfcFactory& model) {
    IfcTypedAggregate<IfcGroup_Hnd> groups;
    GetAllIfcGroup(model, groups);
    for (int32_t i = 0; i < groups.GetMemberCount(); ++i) {
        IfcGroup_Hnd group = groups[i];
        CXPagedArray<SideFileGroupMember> members;
        IfcRelAssignsToGroup_Hnd relation = group.GetIsGroupedBy();
        if (relation.IsValid()) {
            IfcTypedAggregate<IfcObject_Hnd> objects = relation.GetRelatedObjects();
            for (int32_t m = 0; m < objects.GetMemberCount(); ++m) {
                SideFileGroupMember member;
                if (TheGuidRegistry().FindGuid(objects[m], member.elemType, member.guid))
                    members.Push(member);
            }
        }
        RecordImportedGroup(group, members);
    }
}

// Whether a text is a GlobalId: 22 characters of the IFC base-64 alphabet, the first of them 0 to 3 (128 bits).
bool IsWellFormedGlobalId(std::string_view text) {
    static constexpr std::string_view kAlphabet =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
    if (text.size() != size_t(kGlobalIdLength) || text[0] < '0' || text[0] > '3')
        return false;
    return text.find_first_not_of(kAlphabet) == std::string_view::npos;
}

// 64 bits of a text (FNV-1a from the given start, then the mixing of splitmix64, so that every bit of the
// text reaches every bit of the answer).
uint64_t MixedHash(std::string_view text, uint64_t start) {
    uint64_t h = start;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebull;
    return h ^ (h >> 31);
}

// The GlobalId an instance is given in place of its own: 128 bits drawn from its GlobalId text, its number
// and its entity (and a count of earlier attempts, for the unlikely clash), so that every import of one file
// gives its instances the same GlobalIds and a file imported again into its own project finds what it made
// before.
CXString DerivedGlobalId(std::string_view oldId, int32_t stepId, const char* entity, uint32_t attempt) {
    std::string key(oldId);
    key.push_back('\0');
    key += std::to_string(stepId);
    key.push_back('\0');
    key += entity;
    key.push_back('\0');
    key += std::to_string(attempt);
    const uint64_t high = MixedHash(key, 0xcbf29ce484222325ull);
    const uint64_t low = MixedHash(key, 0x84222325cbf29ce4ull);
    GUID guid{};
    guid.data1 = uint32_t(high >> 32);
    guid.data2 = uint16_t(high >> 16);
    guid.data3 = uint16_t(high);
    for (int b = 0; b < 8; ++b)
        guid.data4[b] = uint8_t(low >> (56 - 8 * b));
    char text[kGlobalIdSize];
    GuidToGlobalId(guid, text, sizeof text);
    return CXString(text);
}

// The well-formed GlobalIds of the roots, each filed once with the index of the root that holds it. A GlobalId
// is kept in a fixed block of its own characters, by the root's index, and found through one table of slots
// (open addressing): a hash map of texts made a node and a text block per root, and letting them go at the end
// of a large import took as long as the pass itself.
class GlobalIdHolders {
public:
    using Text = std::array<char, kGlobalIdLength>;

    // Neither block is written before it is used: on a large import fresh memory costs most where it is first
    // touched, and a text block is touched only for a root that holds a GlobalId.
    explicit GlobalIdHolders(int32_t count) : texts_(new Text[size_t(count > 0 ? count : 1)]) {
        mask_ = 15;
        while (mask_ + 1 < 2 * size_t(count > 0 ? count : 0))
            mask_ = 2 * mask_ + 1;
        slots_.reset(static_cast<int32_t*>(std::calloc(mask_ + 1, sizeof(int32_t))));
        if (!slots_)
            throw std::bad_alloc();
    }
    // Files `text` for root `index` unless another root holds it; answers the holder's index (`index` when
    // filed now). Every root is filed at most once, so the table never passes half full.
    int32_t File(std::string_view text, int32_t index) {
        const size_t slot = SlotOf(text);
        if (slots_[slot] != kEmpty)
            return slots_[slot] - 1;
        std::memcpy(texts_[size_t(index)].data(), text.data(), texts_[size_t(index)].size());
        slots_[slot] = index + 1;
        return index;
    }
    // The index of the root holding `text`, or -1.
    int32_t Holder(std::string_view text) const { return slots_[SlotOf(text)] - 1; }

private:
    struct FreeSlots {
        void operator()(int32_t* slots) const { std::free(slots); }
    };
    static constexpr int32_t kEmpty = 0; // a slot holds the root's index plus one
    // The slot that holds `text`, or the empty slot where it would go.
    size_t SlotOf(std::string_view text) const {
        for (size_t slot = size_t(MixedHash(text, 0xcbf29ce484222325ull)) & mask_;; slot = (slot + 1) & mask_) {
            const int32_t filed = slots_[slot];
            if (filed == kEmpty)
                return slot;
            const Text& held = texts_[size_t(filed - 1)];
            if (std::string_view(held.data(), held.size()) == text)
                return slot;
        }
    }

    std::unique_ptr<Text[]> texts_;
    std::unique_ptr<int32_t[], FreeSlots> slots_;
    size_t mask_ = 0;
};

// Every root of the file gets a GlobalId of its own before anything reads them (the model tree, the element
// importers, the registry): an instance whose GlobalId is malformed, or the same as an earlier instance's, is
// given a new one (DerivedGlobalId, unlike every GlobalId of the file), with a warning line naming it, so
// that what the import makes (and the next export writes) never carries a GlobalId twice. The first instance
// that holds a GlobalId keeps it. `progress` (may be null) moves one step per percent of the roots read, and
// on to the end of its range while the roots that keep no GlobalId are given theirs.
void GiveUniqueGlobalIds(const IfcTypedAggregate<IfcRoot_Hnd>& roots, CXProgress* progress) {
    const int32_t count = roots.GetMemberCount();
    GlobalIdHolders holders(count);
    // The roots that keep their GlobalId (the first to hold a well-formed one): the second pass reads only the
    // others again.
    std::vector<bool> keeps(size_t(count > 0 ? count : 0), false);
    int32_t shown = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (progress && int64_t(i) * kGlobalIdSteps / count > shown) {
            shown = int32_t(int64_t(i) * kGlobalIdSteps / count);
            progress->SetValue(shown);
        }
        const IfcGloballyUniqueId id = roots[i].GetGlobalId();
        const std::string_view text = TextOf(id);
        if (IsWellFormedGlobalId(text))
            keeps[size_t(i)] = holders.File(text, i) == i;
    }
    int32_t given = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (keeps[size_t(i)])
            continue;
        IfcRoot_Hnd root = roots[i];
        const IfcGloballyUniqueId id = root.GetGlobalId();
        const std::string text = TextOf(id);
        const bool wellFormed = IsWellFormedGlobalId(text);
        int32_t holder = 0;
        if (wellFormed) {
            const int32_t keeper = holders.Holder(text);
            if (keeper == i)
                continue;
            holder = int32_t(roots[keeper].GetStepId());
        }
        CXString entity;
        root.GetEntityName(entity);
        CXString fresh;
        for (uint32_t attempt = 0; fresh.IsEmpty() || holders.File(fresh.GetText(), i) != i; ++attempt)
            fresh = DerivedGlobalId(text, int32_t(root.GetStepId()), entity.GetText(), attempt);
        root.SetGlobalId(IfcGloballyUniqueId(fresh.GetText()));
        if (std::string_view(TextOf(root.GetGlobalId())) != fresh.GetText())
            continue;
        if (++given > kMaxLenientLinesShown)
            continue;
        CXString why;
        if (wellFormed)
            why.Format("is also the GlobalId of #%d", int(holder));
        else
            why.Assign("is no GlobalId (22 characters of the IFC base-64 alphabet)");
        gMessageLog.AppendFormat("Warning: #%d (%s): its GlobalId '%.40s' %s; it is imported with the new GlobalId "
                                 "%s\n",
                                 int(root.GetStepId()), entity.GetText(), text.c_str(), why.GetText(),
                                 fresh.GetText());
    }
    if (given > kMaxLenientLinesShown)
        gMessageLog.AppendFormat("Warning: ... and %d more instances were given new GlobalIds\n",
                                 int(given - kMaxLenientLinesShown));
}

// For as long as it lives, what a lower layer tells through `hook` (how far a pass over the model has come,
// done of total) moves the bar of the phase by percent: the model's reference index, which the data manager
// makes on the first read of an inverse attribute, and the collection of a large extent.
class BarByPercent {
public:
    using Teller = void (*)(int64_t done, int64_t total, void* user);
    using Hook = void (*)(Teller teller, void* user);

    BarByPercent(CXProgress* progress, Hook hook) : progress_(progress), hook_(hook) {
        if (progress_)
            hook_(&Tell, this);
    }
    ~BarByPercent() {
        if (progress_)
            hook_(nullptr, nullptr);
    }
    BarByPercent(const BarByPercent&) = delete;
    BarByPercent& operator=(const BarByPercent&) = delete;

private:
    static void Tell(int64_t done, int64_t total, void* user) {
        CXProgress* progress = static_cast<BarByPercent*>(user)->progress_;
        const int32_t percent = total > 0 ? int32_t(std::min<int64_t>(done, total) * kPercentSteps / total) : 0;
        if (percent != progress->GetValue())
            progress->SetValue(percent);
    }

    CXProgress* progress_;
    Hook hook_;
};

// The error line of a file or model without a project or with more than one, naming the projects' instances.
void ReportProjectCount(const IfcTypedAggregate<IfcProject_Hnd>& projects, ModelSource source) {
    const int32_t count = projects.GetMemberCount();
    const bool file = source == ModelSource::File;
    IFCXString line;
    if (count == 0)
        line.AppendError(file ? kErrProjectNotFound : kErrProjectNotFoundInModel);
    else
        line.AppendError(file ? kErrMoreThanOneProject : kErrMoreThanOneProjectInModel);
    CXString text(line.GetText());
    while (text.GetLength() > 0 && (text.GetText()[text.GetLength() - 1] == '\n' ||
                                    text.GetText()[text.GetLength() - 1] == '\r'))
        text.Truncate(text.GetLength() - 1);
    for (int32_t i = 0; i < count && i < kMaxProjectsNamed; ++i)
        text.Append(i == 0 ? " (#" : ", #").AppendInt(projects[i].GetStepId());
    if (count > kMaxProjectsNamed)
        text.Append(", ...");
    if (count > 0)
        text.Append(")");
    text.Append(" Nothing was imported.\n");
    gMessageLog.Append(text);
}

// The write the system refused during the run, if any, as the run's last error line; true when there was one.
bool ReportFailedWrite() {
    const shell::FailedWrite* failure = shell::FirstFailedWrite();
    if (!failure)
        return false;
    gMessageLog.Append("\nError:   ").Append((shell::FailedWriteText(*failure) + "; the import stops").c_str()).Append("\n");
    return true;
}

} // namespace

void CloseIfcFileState() { TheGuidRegistry().ClearAll(); }

std::unique_ptr<IfcFile> OpenIfcModelFile(const char* path, bool xml) {
    CloseIfcFileState();
    std::unique_ptr<IfcFile> model;
    if (!ReadStepFileToModel(model, path, xml, CXIfcOptions::GetFlag1993()))
        return nullptr;
    return model;
}

bool ReadIfcFile(const char* path, bool xml, bool merge) {
    gMessageLog.Append("\n");
    std::unique_ptr<IfcFile> model = OpenIfcModelFile(path, xml);
    gMessageLog.Append("\n");
    bool result = false;
    if (model) {
        gMessageLog.Append("\n");
        ReloadLibraries(0);
        result = RunIfcImport(*model, merge);
        ReloadLibraries(1);
        gMessageLog.Append("\n");
        // Closing the model writes it into the add-on's database: a write the system refuses there (a full
        // disk) fails the import, which would otherwise end as done with its model lost.
        if (!CloseReadModel(*model))
            result = false;
    }
    services::ElemParams().EndImportLibraryParts();
    return result;
}

bool RunIfcImport(IfcFactory& model, bool merge, ModelSource source) {
    shell::ForgetFailedWrites();
    CXIfcImporter::Scope scope;
    // The host's story table is read once and followed through the run's own story changes.
    StoryTableScope stories;
    // Every product's placement chain goes up through the same storey, building and site placements. The
    // levels are kept through the wall connections and coverings, the last steps that read placements.
    std::optional<geo::PlacementLevelScope> placementLevels(std::in_place);
    CXIfcImporter* importer = CXIfcImporter::Get();
    if (!importer || !importer->tree)
        return false;
    IfcTypedAggregate<IfcProject_Hnd> projects;
    GetAllIfcProject(model, projects);
    const int32_t projectCount = projects.GetMemberCount();
    // An import takes the file's one project: without one there is no spatial structure to import, with more
    // no telling which is meant. Either way the run fails here, before anything of the host's project changed,
    // so that nothing is saved and a project imported into stays as it was.
    if (projectCount != 1) {
        ReportProjectCount(projects, source);
        return false;
    }
    importer->siteLocationSet = 0;
    // The table that turns IFC root attributes into library-part parameters, checked before any element.
    services::ElemParams().PrepareImportRootConversion(*importer);

    gMessageLog.Append("\n\nToolbox Error:     ").AppendInt(0).Append("\n");
    gMessageLog.Append("Toolbox Warning:   ").AppendInt(0).Append("\n\n\n");

    // The steps before the elements, each shown as a phase of its own; the window closes before the
    // selection dialog and before the elements' own windows.
    IFCXString preparingTitle;
    preparingTitle.AppendText135(kLabelConversionTitle);
    std::optional<CXProgress> preparing(std::in_place, preparingTitle);
    auto phase = [&preparing](const char* text) {
        if (preparing)
            preparing->Start(CXString(text), 1);
    };
    if (preparing)
        preparing->Start(CXString(kPhaseCollecting), kPercentSteps);
    GetAllIfcRelAggregates(model, importer->relAggregates);
    {
        // The roots are most of the model's instances: the bar follows them.
        const BarByPercent collecting(preparing ? &*preparing : nullptr, &IfcSetCollectProgress);
        GetAllIfcRoot(model, importer->roots);
    }
    GetAllIfcGrid(model, importer->grids);
    if (preparing)
        preparing->Start(CXString(kPhaseGlobalIds), kGlobalIdSteps);
    GiveUniqueGlobalIds(importer->roots, preparing ? &*preparing : nullptr);

    importer->project = projects[0];
    importer->hostFile = WrittenByHost(importer->project) ? 1 : 0;
    // The file's units hold for the whole run, from the model tree's attribute values on.
    ReadProjectUnits(*importer, importer->project);
    if (preparing)
        preparing->Start(CXString(kPhaseBuildTree), kPercentSteps);
    {
        // The tree's first inverse read makes the model's reference index, most of this phase.
        const BarByPercent indexing(preparing ? &*preparing : nullptr, &EdmSetModelIndexProgress);
        importer->tree->BuildFromProject();
    }
    preparing.reset();
    // Until here nothing in the host project has changed: a cancel leaves it as it was.
    if (merge && !services::Ui().RunMergeDialog(model, *importer))
        return false;
    // The user interface's selection dialog (silent for a file of one building); false on Cancel.
    if (!services::Ui().RunSelectionDialog(*importer->tree))
        return false;
    preparing.emplace(preparingTitle);
    // Every hidden or locked layer is shown and unlocked, and stays so, so that imported elements can be
    // placed on them and are seen there.
    const CXLayerStateKeeper shownLayers(false);
    // The host's stories stay: each imported storey takes the story of its level or a new one, so that a
    // file imported again into its own project finds its stories and changes nothing.
    ResetStoryImportState();
    phase(kPhaseStoreTree);
    importer->tree->SaveToProject(false);
    preparing.reset();
    ImportIfcProject(*importer);
    if (ReportFailedWrite() || importer->IsDone()) {
        FreePsetGlobals();
        return false;
    }

    // The steps after the elements, each shown as a phase of its own.
    IFCXString finishing;
    finishing.AppendText135(kLabelConversionTitle);
    CXProgress progress(finishing);
    auto step = [&progress](const char* text) { progress.Start(CXString(text), 1); };
    step(kPhaseGroups);
    RecordGroupsOfFile(model);
    // Each of the six moves the bar through a sixth of the phase, by the products and nodes it goes through.
    progress.Start(CXString(kPhaseTreeObjects), kTreeObjectSteps);
    {
        const CXProgressSpan steps(&progress, 0, kTreeObjectSteps, 1);
        const CXProgressSpan ramps = steps.Part(0, 6, 1), roofs = steps.Part(1, 6, 1), stairs = steps.Part(2, 6, 1),
                             curtainWalls = steps.Part(3, 6, 1), zones = steps.Part(4, 6, 1),
                             groups = steps.Part(5, 6, 1);
        importer->tree->ImportRamps(model, &ramps);
        importer->tree->ImportRoofs(model, &roofs);
        importer->tree->ImportStairs(model, &stairs);
        importer->tree->ImportCurtainWalls(model, &curtainWalls);
        importer->tree->ImportZones(model, &zones);
        importer->tree->ImportGroups(model, &groups);
    }
    // The relations of each kind are collected (the first half of the bar, by the instances of their extents),
    // then gone through (the second half, by relation).
    progress.Start(CXString(kPhaseWallConnections), kRelationSteps);
    {
        IfcTypedAggregate<IfcRelConnectsElements_Hnd> connections;
        {
            const BarByPercent collecting(&progress, &IfcSetCollectProgress);
            GetAllIfcRelConnectsElements(model, connections);
        }
        CXProgressSpan joins(&progress, kPercentSteps, kRelationSteps, connections.GetMemberCount());
        services::Elements().ImportWallConnections(connections, &joins);
    }
    // The coverings are the last step that reads placements: the placements' levels kept since the elements are
    // let go in the phase's last third (millions of them for a large model).
    progress.Start(CXString(kPhaseCoverings), kCoveringSteps);
    {
        IfcTypedAggregate<IfcRelCoversBldgElements_Hnd> coverings;
        {
            const BarByPercent collecting(&progress, &IfcSetCollectProgress);
            GetAllIfcRelCoversBldgElements(model, coverings);
        }
        CXProgressSpan links(&progress, kPercentSteps, kRelationSteps, coverings.GetMemberCount());
        services::Elements().ImportCoveringRelations(coverings, &links);
    }
    {
        const int64_t kept = int64_t(geo::PlacementLevelScope::KeptLevels());
        CXProgressSpan levels(&progress, kRelationSteps, kCoveringSteps, kept);
        geo::PlacementLevelScope::LetGoKeptLevels([&levels](size_t done, size_t) { levels.Advance(int64_t(done)); });
    }
    placementLevels.reset();
    if (ReportFailedWrite()) {
        FreePsetGlobals();
        return false;
    }
    NotFiniteWatch::ReportUnnamed();
    step(kPhasePropertySets);
    WritePsetAndGroupsXml();
    FreePsetGlobals();
    step(kPhaseReport);
    importer->WriteImportReport(&progress);
    step(kPhaseTree);
    importer->tree->SaveToProject(false, &progress);
    // The run's tree is in the project now. Its nodes are let go here, where the bar follows them: the end of
    // the run's importer would take seconds for a large model without a step.
    step(kPhaseReleaseTree);
    importer->tree->RemoveAllNodes(&progress);
    // So are the run's shared geometries and the objects it reached, which the importer's end would free without
    // a step.
    progress.Start(CXString(kPhaseReleaseTables), kReleaseTableSteps);
    {
        const int64_t total = std::max<int64_t>(importer->TableBlocks(), 1);
        CXProgressSpan blocks(&progress, 0, kReleaseTableSteps, total);
        importer->LetGoTables([&blocks](int64_t done) { blocks.Advance(done); });
        blocks.Advance(total);
    }
    return true;
}

bool ImportOpenModel(IfcFactory& model) {
    CloseIfcFileState();
    gMessageLog.Append("\n");
    ReloadLibraries(0);
    bool result = RunIfcImport(model, false, ModelSource::Database);
    ReloadLibraries(1);
    gMessageLog.Append("\n");
    return result;
}

bool Import(const services::ImportRequest& request) {
    const bool xml = request.format == services::FileFormat::IfcXml;
    return ReadIfcFile(request.file.path, xml, request.mode == services::ImportMode::Merge);
}

} // namespace import
