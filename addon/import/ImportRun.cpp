// The import run from the file to the stored tree.
#include "import/ImportRun.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcGuidRegistry.h"
#include "binding/IfcSimpleValues.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcHandles.h"
#include "binding/generated/entities/IfcRelConnectsElements.h"
#include "binding/generated/entities/IfcRelCoversBldgElements.h"
#include "edm/EdmFiles.h"
#include "edm/EdmParamsFile.h"
#include "edm/EdmSession.h"
#include "edm/EdmWrappers.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "import/CXIfcImporter.h"
#include "import/ImportConstants.h"
#include "import/ImportDispatch.h"
#include "import/SpatialImport.h"
#include "psets/config/PsetSideFile.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/Progress.h"
#include "shell/Services.h"
#include "shell/StoryTable.h"
#include "shell/ShellConstants.h"
#include "tree/CXIfcTree.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace import {

namespace {

// The user interface's selection dialog (silent for a file of one building); false on Cancel.
bool AskSelection(CXIfcBriselTree& tree) { return services::Ui().RunSelectionDialog(tree); }

SelectionDialogFn gSelectionDialog = &AskSelection;

// Switches lenient reading on for one read and back off after it.
struct LenientRead {
    LenientRead() { EdmSetLenientReading(true); }
    ~LenientRead() { EdmSetLenientReading(false); }
};

// The progress bar of a file's read: one step per percent of the file's bytes read, then, as a phase of its
// own, one step per percent of the data manager opening the stored model again (checking and decoding it);
// both switched off again when the read ends.
class ReadProgressBar {
public:
    ReadProgressBar() : progress_(IFCXString(shell::kImportStepName)) {
        progress_.Start(CXString(kReadingPhaseText), kReadProgressSteps);
        EdmSetStepReadProgress(&ReadProgressBar::Tell, this);
    }
    ~ReadProgressBar() {
        EdmSetStepReadProgress(nullptr, nullptr);
        EdmSetModelOpenProgress(nullptr, nullptr);
    }
    ReadProgressBar(const ReadProgressBar&) = delete;
    ReadProgressBar& operator=(const ReadProgressBar&) = delete;

    // Opening the model the read stored, shown as a phase of its own.
    void OpenPhase(const char* text) {
        EdmSetStepReadProgress(nullptr, nullptr);
        progress_.Start(CXString(text), kReadProgressSteps);
        shown_ = 0;
        EdmSetModelOpenProgress(&ReadProgressBar::Tell, this);
    }

private:
    static void Tell(int64_t done, int64_t total, void* user) {
        auto* bar = static_cast<ReadProgressBar*>(user);
        if (total <= 0)
            return;
        const int64_t step = std::min<int64_t>(kReadProgressSteps, done * kReadProgressSteps / total);
        if (step > bar->shown_) {
            bar->shown_ = int32_t(step);
            bar->progress_.SetValue(bar->shown_);
        }
    }

    CXProgress progress_;
    int32_t shown_ = 0;
};

// What the lenient reader skipped or repaired, one line each, with a count of the rest.
void ReportReaderRepairs(bool xml) {
    const int32_t count = EdmReadReportCount(xml);
    for (int32_t i = 0; i < count; ++i) {
        if (i == kMaxLenientLinesShown) {
            gMessageLog.AppendFormat("Warning: ... and %d more lines of the reader's report\n", int(count - i));
            break;
        }
        const char* line = EdmReadReportLine(xml, i);
        if (line)
            gMessageLog.Append("Warning: skipped while reading: ").Append(line).Append("\n");
    }
}

// Shows and unlocks every hidden or locked layer, so that imported elements can be placed on them.
void ShowAllLayers() {
    const int32_t count = GetLayerCount();
    for (int32_t i = 1; i <= count; ++i) {
        bool hidden = false, locked = false;
        if (GetLayerFlags(i, &hidden, &locked) && (hidden || locked))
            SetLayerFlags(i, false, false);
    }
}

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

} // namespace

SelectionDialogFn SetSelectionDialog(SelectionDialogFn dialog) {
    SelectionDialogFn previous = gSelectionDialog;
    gSelectionDialog = dialog ? dialog : &AskSelection;
    return previous == &AskSelection ? nullptr : previous;
}

void CloseIfcFileState() { TheGuidRegistry().ClearAll(); }

std::unique_ptr<IfcFile> OpenIfcModelFile(const char* path, bool xml) {
    CloseIfcFileState();
    if (!path || !*path)
        return nullptr;
    std::error_code ec;
    const std::filesystem::path file(path);
    if (!std::filesystem::is_regular_file(file, ec)) {
        gMessageLog.Append("Error:   The IFC file cannot be read: ").Append(path).Append(": no such file\n");
        return nullptr;
    }
    if (std::filesystem::file_size(file, ec) == 0) {
        gMessageLog.Append("Error:   The IFC file cannot be read: ").Append(path).Append(": the file is empty\n");
        return nullptr;
    }
    EdmParameters record;
    record.Init();
    if (!ReadEdmParams(record) && !SetDefaultEdmParams(record)) {
        gMessageLog.Append("Error:   The IFC file cannot be read: no local EDM database\n");
        return nullptr;
    }
    std::unique_ptr<IfcFile> model(new IfcFile);
    bool read = model->OpenOrCreateDatabase(record, kEdmSchemaFileName, kIfcSchemaName, 0, true);
    model->Close();
    ReadProgressBar bar;
    if (read) {
        LenientRead lenient;
        if (xml) {
            IFCXString configuration;
            configuration.AppendDataResource(kIfcXmlConfigurationResource);
            read = model->ReadXmlFile(record, path, configuration.GetText());
        } else {
            StepHeaderInfo header{};
            read = model->ReadStepFile(record, path, &header);
        }
        if (read)
            ReportReaderRepairs(xml);
        else if (*EdmLastReadErrorText(xml))
            // The reader's text names the file, the place and what was wrong.
            gMessageLog.Append("\nError:   The IFC file cannot be read: ").Append(EdmLastReadErrorText(xml)).Append("\n");
        else
            gMessageLog.Append("\nError:   The IFC file cannot be read: ")
                .Append(path)
                .Append(": not a readable IFC 2x2 file\n");
    }
    if (read)
        bar.OpenPhase(kPhaseOpenModel);
    if (read && model->OpenModel(record))
        return model;
    model->Close();
    return nullptr;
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
        model->Close();
    }
    return result;
}

bool RunIfcImport(IfcFactory& model, bool merge) {
    CXIfcImporter::Scope scope;
    // The host's story table is read once and followed through the run's own story changes.
    StoryTableScope stories;
    CXIfcImporter* importer = CXIfcImporter::Get();
    if (!importer || !importer->tree)
        return false;
    importer->siteLocationSet = 0;
    // The table that turns IFC root attributes into library-part parameters, checked before any element.
    services::ElemParams().PrepareImportRootConversion(*importer);

    IfcTypedAggregate<IfcProject_Hnd> projects;
    GetAllIfcProject(model, projects);
    const int32_t projectCount = projects.GetMemberCount();
    if (projectCount > 0 && projectCount != 1) {
        IFCXString line;
        line.AppendError(kErrMoreThanOneProject);
        gMessageLog.Append(line);
    }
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
    phase(kPhaseCollecting);
    GetAllIfcRelAggregates(model, importer->relAggregates);
    GetAllIfcRoot(model, importer->roots);
    GetAllIfcGrid(model, importer->grids);

    if (projectCount > 0) {
        importer->project = projects[0];
        importer->hostFile = WrittenByHost(importer->project) ? 1 : 0;
        // The file's units hold for the whole run, from the model tree's attribute values on.
        ReadProjectUnits(*importer, importer->project);
        phase(kPhaseBuildTree);
        importer->tree->BuildFromProject();
        preparing.reset();
        // Until here nothing in the host project has changed: a cancel leaves it as it was.
        if (merge && !services::Ui().RunMergeDialog(model, *importer))
            return false;
        if (!gSelectionDialog(*importer->tree))
            return false;
        preparing.emplace(preparingTitle);
        ShowAllLayers();
        // The host's stories stay: each imported storey takes the story of its level or a new one, so that a
        // file imported again into its own project finds its stories and changes nothing.
        ResetStoryImportState();
        phase(kPhaseStoreTree);
        importer->tree->SaveToProject(false);
        preparing.reset();
        ImportIfcProject(*importer);
    } else {
        IFCXString line;
        line.AppendError(kErrProjectNotFound);
        gMessageLog.Append(line);
    }
    if (importer->IsDone()) {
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
    step(kPhaseTreeObjects);
    importer->tree->ImportRamps(model);
    importer->tree->ImportRoofs(model);
    importer->tree->ImportStairs(model);
    importer->tree->ImportZones(model);
    importer->tree->ImportGroups(model);
    step(kPhaseWallConnections);
    {
        IfcTypedAggregate<IfcRelConnectsElements_Hnd> connections;
        GetAllIfcRelConnectsElements(model, connections);
        services::Elements().ImportWallConnections(connections);
    }
    step(kPhaseCoverings);
    {
        IfcTypedAggregate<IfcRelCoversBldgElements_Hnd> coverings;
        GetAllIfcRelCoversBldgElements(model, coverings);
        services::Elements().ImportCoveringRelations(coverings);
    }
    step(kPhasePropertySets);
    WritePsetAndGroupsXml();
    FreePsetGlobals();
    step(kPhaseReport);
    importer->WriteImportReport();
    step(kPhaseTree);
    importer->tree->SaveToProject(false, &progress);
    return true;
}

bool ImportOpenModel(IfcFactory& model) {
    CloseIfcFileState();
    gMessageLog.Append("\n");
    ReloadLibraries(0);
    bool result = RunIfcImport(model, false);
    ReloadLibraries(1);
    gMessageLog.Append("\n");
    return result;
}

bool Import(const services::ImportRequest& request) {
    const bool xml = request.format == services::FileFormat::IfcXml;
    return ReadIfcFile(request.file.path, xml, request.mode == services::ImportMode::Merge);
}

services::TraceInstanceInfo TraceInstance(int32_t instanceId) {
    services::TraceInstanceInfo info;
    if (instanceId == 0)
        return info;
    IfcAnyHandle handle{static_cast<SdaiInstance>(instanceId)};
    if (!handle.IsValid())
        return info;
    info.valid = true;
    info.stepNumber = handle.GetStepId();
    handle.GetEntityName(info.entityName);
    if (IsIfcRoot(handle)) {
        IfcGloballyUniqueId id = AsIfcRoot(handle).GetGlobalId();
        info.globalId = TextOf(id);
    }
    info.openingDoorOrWindow = IsIfcOpeningElement(handle) || IsIfcDoor(handle) || IsIfcWindow(handle);
    return info;
}

void VisitImported(const IfcAnyHandle& handle, CXIfcImporter& importer) { ImportVisit(handle, importer); }

} // namespace import
