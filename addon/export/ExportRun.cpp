// The export run.
#include "export/ExportRun.h"

#include "binding/IfcGuidRegistry.h"
#include "edm/EdmFiles.h"
#include "edm/EdmParamsFile.h"
#include "export/CXTables.h"
#include "export/Export3DWindowCheck.h"
#include "export/ExportConstants.h"
#include "export/ExportGlobalIds.h"
#include "export/ExportMaterials.h"
#include "export/ExportProject.h"
#include "export/ExportWriteModel.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "geometry/CXBrep.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "hostlayer/HostLayer.h"
#include "psets/PsetIfc.h"
#include "psets/config/PsetSideFile.h"
#include "psets/SharedPropertySets.h"
#include "psets/listing/ListingExchange.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXIfcProjectStore.h"
#include "shell/EnvironmentServices.h"
#include "shell/LibPartSubtypeCache.h"
#include "shell/Model3DIndex.h"
#include "shell/Progress.h"
#include "shell/RecordUtilities.h"
#include "shell/StoryTable.h"
#include "tree/CXIfcTree.h"
#include "tree/CXIfcTreeExport.h"
#include "tree/CXIfcTreeSync.h"
#include "tree/TreeServices.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace exportrun {

namespace {

// The tree's GUID index for the span of one export (no element node is made or dropped while the run writes).
class GuidIndexScope {
public:
    explicit GuidIndexScope(CXIfcTree& tree) : tree_(tree) { tree_.RebuildGuidIndex(); }
    ~GuidIndexScope() { tree_.FreeGuidIndex(); }
    GuidIndexScope(const GuidIndexScope&) = delete;
    GuidIndexScope& operator=(const GuidIndexScope&) = delete;

private:
    CXIfcTree& tree_;
};

constexpr int32_t kErrorList = 131;
constexpr int32_t kEdmErrorItem = 103;       // "EDM Error - code:%d - <%s>"
constexpr int32_t kWindowUnsuitable = 89;   // "The geometry in the 3D window is not suitable enough ..."
constexpr int32_t kUnidentifiedFailure = 59; // "Unidentified failure!"
constexpr int32_t kWritingTitle = 122;       // "Writing the STEP file", list 135
constexpr const char* kFatalInternalError = "Fatal Internal Error";
constexpr const char* kStepEnd = "END-ISO-10303-21;";
constexpr std::streamoff kTailBytes = 256;   // how much of a file's end the completeness check reads

// An alert with the data manager's last error ("EDM Error - code:%d - <%s>").
void ReportEdmError(IfcFactory* factory) {
    int32_t code = factory ? factory->ErrorQuery() : -1;
    char text[512] = {};
    if (!factory || !factory->GetErrorText(code, text, int32_t(sizeof text)) || !text[0])
        std::snprintf(text, sizeof text, "%s", kFatalInternalError);
    char format[256] = {};
    GetLocStr(format, kErrorList, kEdmErrorItem, int32_t(sizeof format));
    char line[1024];
    std::snprintf(line, sizeof line, format[0] ? format : "EDM Error - code:%d - <%s>", code, text);
    services::Ui().Alert(services::AlertKind::Error, line);
}

void ReportWriteFailure(const fs::path& target, const std::string& reason) {
    std::string line = "Error: the IFC file " + target.string() + " was not written (" + reason +
                       "); the previous file is kept.\n";
    // A line of its own, also after the data manager's error lines, which end without one.
    gMessageLog.Append(("\n" + line).c_str());
    services::Ui().Alert(services::AlertKind::Error, line.c_str());
}

// Frees the 3D model index at every end of a run.
struct ModelIndexRelease {
    ~ModelIndexRelease() { FreeModelIndex(); }
};

// Frees the run's listing-database exchange at every end of a run.
struct ListingExchangeRelease {
    ~ListingExchangeRelease() { FreeListingExchange(); }
};

// The run's open model and material cache: the cache begins with the scope; at End, or at the latest at the end
// of the scope, the cache is forgotten and the model closed, once.
class OpenModelScope {
public:
    explicit OpenModelScope(ExportWriteModel& model) : model_(model) { BeginMaterialCache(); }
    ~OpenModelScope() { End(); }
    OpenModelScope(const OpenModelScope&) = delete;
    OpenModelScope& operator=(const OpenModelScope&) = delete;
    void End() {
        if (!open_)
            return;
        open_ = false;
        EndMaterialCache();
        model_.Close();
    }

private:
    ExportWriteModel& model_;
    bool open_ = true;
};

// Step 5: an export from the 3D window takes the element bodies from its model only when the window shows
// everything that is saved; otherwise the run ends with the error alert.
bool Prepare3DWindow(bool check3DWindow) {
    geo::CXBrep::SetUseModelIndex(false);
    if (!check3DWindow)
        return true;
    bool suitable = false;
    if (!Check3DWindowForExport(&suitable) || !suitable) {
        IFCXString text("Error:   ");
        char line[512] = {};
        GetLocStr(line, kErrorList, kWindowUnsuitable, int32_t(sizeof line));
        text.Append(line);
        services::Ui().Alert(services::AlertKind::Error, text.GetText());
        return false;
    }
    geo::CXBrep::SetUseModelIndex(true);
    BuildModelIndex();
    return true;
}

// Step 1 of the run: the dialog options of a silent run, or the options dialog (shown when "Show Options before
// Save" is on). False when the user cancelled the dialog: the run ends before anything else has happened.
bool ApplyDialogOptions(bool silent) {
    if (!silent)
        return services::Ui().RunOptionsBeforeExport();
    if (CXIfcOptions* options = CXIfcOptions::Get())
        for (int32_t offset : {ifcopt::kOffShowProjectData, ifcopt::kOffShowTree, ifcopt::kOffShowLibrary,
                               ifcopt::kOffShowDatabase})
            options->SetByte(offset, 0);
    return true;
}

// The true north of the project location, when the host gives one.
void ApplyTrueNorth(CXIfcExporter& context) {
    double angle = 0.0;
    if (GetGeoLocation(&angle))
        context.SetTrueNorth(Vec3(std::cos(angle), std::sin(angle), 0.0));
}

// Step 11: the export proper, an exception reported and the run going on with what the model holds. The
// side file's groups are written after the project, when every exported element is registered.
void ExportProper(CXIfcExporter& context, CXIfcTree& tree, IfcFactory& factory, bool fileRun) {
    try {
        LoadPsetAndGroupsXml();
        ExportIfcProject(context);
        if (fileRun) {
            ExportRamps(tree, &context);
            ExportRoofs(tree, &context);
            ExportStairs(tree, &context);
            ExportCurtainWalls(tree, &context);
        }
        std::set<std::string> writtenGroups;
        ExportZones(tree, &context, &writtenGroups);
        if (fileRun) {
            ExportGroups(tree, &context, &writtenGroups);
            services::Elements().ExportHostGroups(context);
        }
        // The side file's groups that the tree did not write (one GlobalId is never written twice).
        ConfExportContext conf{&factory, context.GetOwnerHistory(), context.GetProject(), &context.ConfiguredUnits(),
                               &writtenGroups};
        ExportPsetsFromXml(conf);
        // Last, when every writer is done: one GlobalId per object, shared property sets shared again, the
        // draughting sets' equal members written once (each object keeps a set and a relationship of its own), and
        // so every equal value of the sets and quantities.
        MakeGlobalIdsUnique(factory);
        pset::ShareDraughtingMembers(factory);
        pset::ShareEqualSetValues(factory);
    } catch (const std::bad_alloc&) {
        throw; // a model left half made is not written: the run ends, and its handler says why
    } catch (...) {
        ReportEdmError(&factory);
    }
}


// The export proper in a context of its own over the run's model, fill and material tables; the context's
// handles and the run's property-set state are released when it ends.
void ExportWithContext(IfcFactory& factory, CXIfcTree& tree, CXFillTable& fills, CXMatTable& materials,
                       bool fileRun) {
    {
        // Every exported element looks its node up by GUID: through the index, not a walk of the whole tree.
        GuidIndexScope guidIndex(tree);
        // The draughting members are made once per content and listed by every set that says the same.
        pset::SharedMemberScope sharedMembers;
        CXIfcExporter context(&factory, &fills, &materials, &tree);
        RunMaterialServices materialServices;
        context.SetMaterialServices(&materialServices);
        ApplyTrueNorth(context);
        services::ElemParams().PrepareExportRootConversion(context);
        try {
            ExportProper(context, tree, factory, fileRun);
        } catch (...) {
            // Out of memory, which the export proper lets through: the run ends without what it held.
            tree.ReleaseObjectHandles();
            ReleasePsetXmlIo();
            FreePsetGlobals();
            throw;
        }
        tree.ReleaseObjectHandles();
    }
    ReleasePsetXmlIo();
    FreePsetGlobals();
}
// The answer of a run whose model could not be opened: a local database that cannot be made or used (the line
// saying why is written) is a file error, not a cancel; otherwise the user cancelled the database dialog.
int32_t SetupFailed() { return EdmSetupFailureSaid() ? hostkit::kErrFileIO : kRunEndedEarly; }

} // namespace

std::string GeneratedByText() {
    double version = 0.0;
    int32_t release = 0;
    char text[256];
    std::snprintf(text, sizeof text, "%s", kDefaultDescription);
    if (GetHostVersion(&version, &release)) {
        if (IsFullApplication())
            std::snprintf(text, sizeof text, kFullApplicationDescription, version, int(release));
        else if (Is3DEngineApplication())
            std::snprintf(text, sizeof text, k3DEngineDescription, version, int(release));
    }
    return text;
}

fs::path WorkingPathFor(const fs::path& target) {
    static std::atomic<int> counter{0};
    std::string name = "." + target.filename().string() + ".part-" + std::to_string(::getpid()) + "-" +
                       std::to_string(++counter);
    return target.parent_path() / name;
}

bool IsCompleteFile(const fs::path& path, bool xml) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) == 0 || ec)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    std::streamoff from = size > kTailBytes ? size - kTailBytes : 0;
    in.seekg(from);
    std::string tail(size_t(size - from), '\0');
    in.read(tail.data(), std::streamsize(tail.size()));
    size_t end = tail.find_last_not_of(" \t\r\n");
    if (end == std::string::npos)
        return false;
    tail.resize(end + 1);
    if (xml)
        return tail.back() == '>' && tail.rfind("</") != std::string::npos;
    return tail.size() >= std::char_traits<char>::length(kStepEnd) &&
           tail.compare(tail.size() - std::char_traits<char>::length(kStepEnd), std::string::npos, kStepEnd) == 0;
}

bool ReplaceTargetFile(const fs::path& working, const fs::path& target, bool xml, std::string* reason) {
    std::error_code ec;
    if (!IsCompleteFile(working, xml)) {
        fs::remove(working, ec);
        if (reason)
            *reason = "the written file is incomplete";
        return false;
    }
    fs::rename(working, target, ec);
    if (ec) {
        if (reason)
            *reason = "cannot replace the target: " + ec.message();
        std::error_code ignored;
        fs::remove(working, ignored);
        return false;
    }
    return true;
}

hostkit::HostResult ExportIfcFile(const services::ExportRequest& request) {
    bool xml = request.format == services::FileFormat::IfcXml;
    fs::path target(request.target.path);
    if (target.empty() || target.filename().empty()) {
        ReportWriteFailure(target, "no target file");
        return hostkit::kErrFileIO;
    }

    if (!ApplyDialogOptions(request.silent))
        return kRunEndedEarly;
    TheGuidRegistry().ClearAll();
    // Every element asks for its story's level or GUID; the stories change during the run only through the
    // add-on's own story requests, which the kept table follows: the host's table is read once.
    StoryTableScope stories;
    // Every library-part object asks which standard part its part derives from: the library answers once a part.
    LibPartSubtypeCacheScope libraryAnswers;

    ExportWriteModel model;
    if (!model.OpenForRun(CXIfcOptions::GetFlag1993()))
        return SetupFailed();
    OpenModelScope run(model);
    UpdateExportUnitFactors();
    ModelIndexRelease modelIndex;
    ListingExchangeRelease listingExchange;
    if (!Prepare3DWindow(request.source == services::ExportSource::Window3D))
        return kRunEndedEarly;

    CXFillTable fills;
    CXMatTable materials;
    CXIfcBriselTree* tree = ProjectTreeOfOwner(ProjectTreeAccess::Loaded);
    if (!tree)
        return kRunEndedEarly;
    // A project exported for the first time has no project data: its spatial nodes are made now, and the user
    // may look at them in the tree browser before they are written.
    const bool noProjectData = !CXIfcProjectStore::HasProjectData();
    tree->SetMode(CXIfcOptions::GetKeepIfcGuids() ? 1 : 0);
    treesync::RefreshTree(*tree, request.silent);
    const bool created = treesync::BuildSpatialNodesFromProject(*tree, CXIfcOptions::GetValue20() != 0);
    if ((created || noProjectData) && CXIfcOptions::GetFlag39() && !services::Ui().RunTreeBrowserBeforeExport())
        return kRunEndedEarly;

    ExportWithContext(model.Factory(), *tree, fills, materials, true);
    // The tree keeps the GlobalIds it gave its nodes with the project.
    tree->SaveToProject(false);

    std::string generatedBy = GeneratedByText();
    IFCXString build;
    build.AppendFixText143(kBuildTextItem).AppendTextResource(kBuildStampResource);
    std::string workingName = target.filename().string();
    StepHeaderInfo header{};
    header.description1 = generatedBy.c_str();
    header.description2 = build.GetText();
    header.name = workingName.c_str();
    header.author = kHeaderAuthor;
    header.organisation = kHeaderOrganisation;
    header.preprocessorVersion = kHeaderPreprocessor;
    header.originatingSystem = kHeaderOriginatingSystem;
    header.authorisation = kHeaderAuthorisation;

    fs::path working = WorkingPathFor(target);
    bool written = false;
    try {
        IFCXString title;
        title.AssignLabel(kWritingTitle);
        CXProgress progress(title);
        progress.Start(title, 1);
        progress.SetValue(0);
        written = xml ? model.WriteXml(working, &header) : model.WriteStep(working, &header);
    } catch (const std::bad_alloc&) {
        std::error_code ec;
        fs::remove(working, ec);
        throw; // the target stays as it was; the run's handler says why
    } catch (...) {
        ReportEdmError(nullptr);
    }
    run.End();

    std::string reason = "the data manager could not write it";
    if (!written && !model.WriteFailure().empty())
        reason += ": " + model.WriteFailure();
    if (!written || !ReplaceTargetFile(working, target, xml, &reason)) {
        std::error_code ec;
        fs::remove(working, ec);
        ReportWriteFailure(target, reason);
        return hostkit::kErrFileIO;
    }
    return hostkit::kOk;
}

hostkit::HostResult ExportToEdmModel(bool check3DWindow) {
    TheGuidRegistry().ClearAll();
    CXIfcBriselTree* tree = ProjectTreeOfOwner(ProjectTreeAccess::Loaded);
    if (!tree)
        return kRunEndedEarly;
    // A project without a stored tree gets one from the host model; a loaded tree is exported as it stands.
    if (!tree->IsLoaded())
        treesync::RefreshTree(*tree, true);
    ExportWriteModel model;
    if (!model.OpenForRun(false)) // the database model's export never shows the database dialog
        return SetupFailed();
    OpenModelScope run(model);
    try {
        UpdateExportUnitFactors();
        ModelIndexRelease modelIndex;
        ListingExchangeRelease listingExchange;
        if (!Prepare3DWindow(check3DWindow))
            return kRunEndedEarly;
        CXFillTable fills;
        CXMatTable materials;
        ExportWithContext(model.Factory(), *tree, fills, materials, false);
    } catch (const std::bad_alloc&) {
        throw; // ExportWithContext has released what it held; the run's handler says why
    } catch (...) {
        // The export proper reports its own errors; anything else ends the run with what the model holds.
        tree->ReleaseObjectHandles();
        ReleasePsetXmlIo();
        FreePsetGlobals();
        IFCXString text;
        text.AppendError(kUnidentifiedFailure);
        services::Ui().Alert(services::AlertKind::Error, text.GetText());
    }
    return hostkit::kOk;
}

} // namespace exportrun
