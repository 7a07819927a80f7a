// "Update with custom PSET..." and the property-set update of the tree's nodes from a file.
#include "import/UpdateFromFile.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcFileAccess.h"
#include "binding/IfcSimpleValues.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcComplexProperty.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcProperty.h"
#include "binding/generated/entities/IfcPropertySet.h"
#include "binding/generated/entities/IfcPropertySingleValue.h"
#include "binding/generated/entities/IfcRelDefines.h"
#include "binding/generated/entities/IfcRelDefinesByProperties.h"
#include "binding/generated/entities/IfcRoot.h"
#include "binding/generated/entities/IfcSpace.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "hostlayer/HostLayer.h"
#include "import/ImportConstants.h"
#include "import/ImportRun.h"
#include "psets/config/ConversionConfigFile.h"
#include "psets/config/ParamConversion.h"
#include "services/Services.h"
#include "shell/ElemTable.h"
#include "shell/RecordUtilities.h"
#include "tree/CXIfcTree.h"
#include "tree/CXIfcTreeSync.h"
#include "tree/IFCTreeNodes.h"
#include "tree/TreeConstants.h"
#include "tree/TreeServices.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace import {

namespace {


// The GUIDs of the host's selected elements; empty when nothing is selected.
std::vector<GUID> SelectedElementGuids() {
    std::vector<GUID> guids;
    ElemTable table(1);
    if (table.Count() != 1)
        return guids;
    // The callback reaches the list only through the untyped context pointer, so the cast inside
    // must match the type passed here. The record is released whether or not the fetch succeeded,
    // which leaves the single record free for the next element.
    ForEachSelectedElementIfAny(table, kFirstRecord, &guids, [](ElemTable& t, RecordIndex i, void* context) {
        if (t.FetchElem(i))
            static_cast<std::vector<GUID>*>(context)->push_back(*t.GetGuid(i));
        t.ReleaseRecord(i);
        return true;
    });
    return guids;
}

// With elements selected, only a node whose first host element is among them is updated.
bool PassesSelection(const IFCRealObjectNode& node, const std::vector<GUID>& selection) {
    // An empty selection means no restriction, so the merge then covers the whole tree.
    if (selection.empty())
        return true;
    // Only reference 0 is compared: a node whose second host element is selected does not pass,
    // nor does a node without a host element.
    const HostElementRef* first = node.GetHostRef(0);
    if (!first)
        return false;
    for (const GUID& guid : selection)
        if (std::memcmp(&guid, &first->guid, sizeof guid) == 0)
            return true;
    return false;
}

// An unset value or a null text reads as "", so the result can go straight into strcmp. The
// pointer comes from the value passed in, so callers keep that value in a named local for as long
// as they use the text.
const char* TextOf(const IfcString& text) {
    return text.IsSet() == kIfcTrue && text.GetText() ? text.GetText() : "";
}

// The path of the open project, or an empty string when the host gives no location or no path for
// it.
std::string ProjectFilePath() {
    hostkit::HostFileLocation* location = nullptr;
    if (!GetProjectLocation(&location) || !location)
        return std::string();
    char buffer[2048] = {};
    bool ok = HostLocationPath(location, buffer, sizeof buffer);
    // The location is disposed on success and failure alike; the path is already in the local
    // buffer by then.
    HostDisposeLocation(location);
    return ok ? std::string(buffer) : std::string();
}

} // namespace

// Proposes the project's own path with the extension .ifc, or a file in the fallback folder when
// there is no project path. "/work/v1.2/house.abc" gives "/work/v1.2/house.ifc", and the folder
// "/prefs" alone gives "/prefs/undefined.ifc". The result is empty when both inputs are empty or
// the path is too long.
std::string DefaultUpdateFileName(const std::string& projectPath, const std::string& fallbackFolder) {
    std::filesystem::path path;
    if (!projectPath.empty())
        path = projectPath;
    else if (!fallbackFolder.empty())
        path = std::filesystem::path(fallbackFolder) / "undefined";
    else
        return std::string();
    // Only the file name's own extension goes: a "." in a folder name stays.
    path.replace_extension(".ifc");
    std::string text = path.string();
    // A text as long as the buffer is refused too, because the terminating null needs a place of
    // its own.
    if (text.size() >= size_t(kUpdatePathBuffer))
        return std::string();
    return text;
}

// Runs the update with its dialogs: it checks that a configuration is in use, lets the user choose
// a file and hands it to UpdateFromIfcFile. False covers a cancelled dialog as well as a failure.
bool UpdatePropertySetsFromIfcFile() {
    // The project's own choice decides first; a project without one follows the options, as the conversion
    // itself does when it looks for its file.
    if (!IsPsetXmlPathSet()) {
        IFCXString text;
        text.AppendError(kErrPsetConfigDisabled);
        services::Ui().Alert(services::AlertKind::Error, text.GetText());
        return false;
    }
    std::filesystem::path prefs;
    // Without a preferences folder the fallback is empty; a project that has no path either then
    // ends the update before the dialog opens.
    const std::string fallback = Location::ToMakerPrefsFolder(prefs) ? prefs.string() : std::string();
    const std::string initial = DefaultUpdateFileName(ProjectFilePath(), fallback);
    if (initial.empty())
        return false;
    // The user interface's file dialog, starting at the default file; false when cancelled.
    CXString chosen(initial.c_str());
    if (!services::Ui().ChooseIfcFileForUpdate(chosen) || !chosen.GetText() || !*chosen.GetText())
        return false;
    // The result is kept so that CloseIfcFileState runs after a failed update as well.
    bool result = UpdateFromIfcFile(chosen.GetText());
    CloseIfcFileState();
    return result;
}

// Opens the file, applies the property-set configuration to its roots and closes the model again.
// It shows no dialog itself; true needs both the update and the close to succeed.
bool UpdateFromIfcFile(const char* path) {
    gMessageLog.Append("\n");
    std::unique_ptr<IfcFile> model = OpenIfcModelFile(path, false);
    gMessageLog.Append("\n");
    if (!model)
        return false;
    // The element update of the property-set configuration over every root of the file.
    IfcTypedAggregate<IfcRoot_Hnd> roots;
    GetAllIfcRoot(*model, roots);
    // The result is held rather than returned at once, and CloseReadModel stands first in the &&
    // below, so the model is closed even when the update failed.
    const bool result = UpdateElementsFromIfcModel(roots);
    // Closing stores the model read; a store the system refuses fails the update with the reason.
    return CloseReadModel(*model) && result;
}

// Finds the host GUID stored with a product by walking from its defining relations to the property
// set, its complex properties and their single values. The result stays the null GUID when the
// handle is no product or nothing readable is found, so callers must test for that.
GUID GetHostGuidFromExtendedProperties(const IfcAnyHandle& handle) {
    GUID result{};
    if (!IsIfcProduct(handle))
        return result;
    IfcTypedAggregate<IfcRelDefines_Hnd> relations = AsIfcProduct(handle).GetIsDefinedBy();
    for (int32_t r = 0; r < relations.GetMemberCount(); ++r) {
        IfcRelDefinesByProperties_Hnd relation = AsIfcRelDefinesByProperties(relations[r]);
        if (!relation.IsValid())
            continue;
        IfcLabel name = relation.GetName();
        IfcText description = relation.GetDescription();
        // Both name and description must match exactly, case included; an unset one reads as ""
        // and rules the relation out.
        if (std::strcmp(TextOf(name), "Quorvane") != 0 || std::strcmp(TextOf(description), "ExtendedProperties") != 0)
            continue;
        IfcPropertySet_Hnd set = AsIfcPropertySet(relation.GetRelatingPropertyDefinition());
        if (!set.IsValid())
            continue;
        IfcTypedAggregate<IfcProperty_Hnd> properties = set.GetHasProperties();
        for (int32_t p = 0; p < properties.GetMemberCount(); ++p) {
            IfcComplexProperty_Hnd complex = AsIfcComplexProperty(properties[p]);
            if (!complex.IsValid())
                continue;
            IfcIdentifier usage = complex.GetUsageName();
            // Complex properties with this usage are passed over, so a GUID property inside one is
            // not taken for the element's own.
            if (std::strcmp(TextOf(usage), "LIBPARAM") == 0)
                continue;
            IfcTypedAggregate<IfcProperty_Hnd> parts = complex.GetHasProperties();
            for (int32_t k = 0; k < parts.GetMemberCount(); ++k) {
                IfcPropertySingleValue_Hnd single = AsIfcPropertySingleValue(parts[k]);
                if (!single.IsValid())
                    continue;
                IfcIdentifier propertyName = single.GetName();
                if (std::strcmp(TextOf(propertyName), "Quorvane_GUID") != 0)
                    continue;
                IfcValue value = single.GetNominalValue();
                if (value.IsStringValue()) {
                    IfcDescriptiveMeasure text = value.AsIfcDescriptiveMeasure();
                    hostkit::HostGuid parsed{};
                    // The GUID is parsed into a local first, so a text that does not parse leaves
                    // the result null.
                    if (*TextOf(text) && ParseGuidPlain(TextOf(text), &parsed))
                        std::memcpy(&result, &parsed, sizeof result);
                }
                // The first property of that name ends the search, even when its value is no
                // string or does not parse.
                return result;
            }
        }
    }
    return result;
}

// Merges property sets from a file into the matching nodes of the project tree. matchKind selects
// the key: 1 the global id, 2 the host GUID stored in the file, 3 the name of a space; with
// another value no node matches. Returns the number of objects merged, 0 for a path that is too
// short, and -1 when the file does not open or the model does not close properly.
int32_t OpenIfcFileForMerge(const char* path, int32_t matchKind) {
    // Five characters are one for a name and four for the ending, so the step back of four below
    // stays inside the string.
    if (!path || std::strlen(path) < 5)
        return 0;
    CXString ending(path + std::strlen(path) - 4);
    const bool step = ending.IsEqual(".IFC");
    std::unique_ptr<IfcFile> model = OpenIfcModelFile(path, !step);
    if (!model) {
        IFCXString text;
        text.AppendWarning(kWarnFileNotLoaded);
        services::Ui().Alert(services::AlertKind::Warning, text.GetText());
        return -1;
    }
    // The project's own tree, the one the browser shows, brought up to date with the host model; without an
    // owner, the tree stored with the project.
    CXIfcBriselTree* tree = ProjectTreeOfOwner(ProjectTreeAccess::Loaded);
    // Declared outside the branch because tree may point into it until the function ends.
    std::unique_ptr<CXIfcBriselTree> stored;
    if (tree) {
        treesync::RefreshTree(*tree, true);
    } else {
        stored.reset(CreateBriselTree(nullptr));
        // A stored tree is used only when it loads and is not reported missing; otherwise tree
        // stays null, the merge is skipped and the model is still closed.
        bool missing = false;
        if (stored && stored->LoadFromProject(&missing) && !missing)
            tree = stored.get();
    }
    int32_t updated = 0;
    int32_t differing = 0;
    // The selection is read once, before the loop, so the same filter applies to each root.
    const std::vector<GUID> selection = SelectedElementGuids();
    if (tree) {
        IfcTypedAggregate<IfcRoot_Hnd> roots;
        GetAllIfcRoot(*model, roots);
        for (int32_t i = 0; i < roots.GetMemberCount(); ++i) {
            IfcRoot_Hnd root = roots[i];
            // Kept as a local because globalId points to its text for the rest of the pass.
            IfcGloballyUniqueId id = root.GetGlobalId();
            const char* globalId = TextOf(id);
            IFCRealObjectNode* node = nullptr;
            if (matchKind == 1) {
                node = tree->FindByRefName(globalId);
            } else if (matchKind == 2) {
                GUID guid = GetHostGuidFromExtendedProperties(root);
                // Roots without a stored host GUID are skipped here, so a null GUID is never used
                // as a search key.
                if (IsNullGuid(guid))
                    continue;
                node = tree->FindByGuid(guid, 0);
            } else if (matchKind == 3 && IsIfcSpace(root)) {
                IfcLabel name = root.GetName();
                node = tree->FindSpaceByName(TextOf(name));
            }
            if (!node || !PassesSelection(*node, selection))
                continue;
            // A node found by GUID or name can carry another global id than the file. This is only
            // logged and counted; the property sets are merged either way.
            if (node->GetIfcReference().globalId.IsEqualExact(globalId)) {
                gMessageLog.Append("\nFound: ").Append(globalId).Append(" matches.");
            } else {
                ++differing;
                gMessageLog.Append("\nFound: ")
                    .Append(globalId)
                    .Append(" old IFC UID: ")
                    .Append(node->GetIfcReference().globalId);
            }
            // The count of differing ids is taken before this test, so it can include roots that
            // are not objects and get no property sets.
            if (IsIfcObject(root)) {
                ++updated;
                // The file's property sets are first read into a temporary node, so the merge has
                // the file's state and the tree node's state side by side. A fresh one for each
                // root keeps sets from leaking into the next node.
                IFCSpaceTreeNode scratch;
                tree->ImportNodePropertySets(&scratch, root);
                tree->MergeNodePropertySets(&scratch, node);
            }
        }
        gMessageLog.AppendFormat("\n\nNumber of updated elements: %d\nNumber of updated GUID elements: %d\n",
                                 int(updated), int(differing));
        // The tree is saved once after the loop, also when no root matched.
        tree->SaveToProject(false);
    }
    // Closing stores the model read; a store the system refuses fails the update with the reason.
    if (!CloseReadModel(*model))
        return -1;
    return updated;
}

} // namespace import
