// The shell's diagnostics: the folder of the diagnostic files and the selection report.
#include "shell/Diagnostics.h"

#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "shell/ShellConstants.h"
#include "shell/ShellState.h"
#include "shell/UserData.h"

#include <cinttypes>
#include <cstring>
#include <string>

using namespace hostkit;

namespace {

// The selection report runs in two stages. ReportSelection gets the host's selection list, reads
// each item's element to learn its type, and hands type and GUID to ReportSelectedElement, which
// puts one line together in gMessageLog. That line draws on the host record, on the model tree,
// searched by GUID and node type, and on the element's IFC header; a GlobalId found in the tree
// wins over the header's. TraceFolder is independent of this and only builds a path.
constexpr size_t kSelGlobalIdLength = 22;
constexpr int kNoHeaderRuleLength = 71;

// The selection report's GUID: data4 in one group of sixteen digits.
std::string GuidText(const GUID& g) {
    char text[64];
    return FormatGuid(g, GuidTextForm::Joined, text, sizeof text);
}

// The six-character type text and the tree node type of the selection line; false for other types.
bool SelectionType(int32_t type, const char** text, int32_t* nodeType) {
    // Both outputs are set together or left untouched, so the caller may use them only after true.
    // Slab and roof share node type 111.
    switch (type) {
    case 1: *text = "Wall  "; *nodeType = 114; return true;
    case 5: *text = "Door  "; *nodeType = 118; return true;
    case 4: *text = "Window"; *nodeType = 117; return true;
    case 2: *text = "Column"; *nodeType = 115; return true;
    case 6: *text = "Object"; *nodeType = 0; return true;
    case 7: *text = "Lamp  "; *nodeType = 0; return true;
    case 8: *text = "Slab  "; *nodeType = 111; return true;
    case 9: *text = "Roof  "; *nodeType = 111; return true;
    case 10: *text = "Mesh  "; *nodeType = 0; return true;
    case 17: *text = "Zone  "; *nodeType = MakeCode("IFSP"); return true;
    case 3: *text = "Beam  "; *nodeType = 116; return true;
    default: return false;
    }
}

} // namespace

namespace shell {

std::filesystem::path TraceFolder() {
    char buffer[2048];
    // The empty path is returned before the subfolders are appended; otherwise a caller would get
    // a relative path and write into the current directory.
    if (!HostGetSpecialLocationPath(kLocAddOnData, buffer, sizeof buffer))
        return {};
    return std::filesystem::path(buffer) / kMakerFolder / kDatabaseFolder;
}

} // namespace shell

bool ReportSelectedElement(int32_t elemType, const GUID& guid) {
    const char* typeText = nullptr;
    int32_t nodeType = 0;
    if (!SelectionType(elemType, &typeText, &nodeType))
        return false;
    HostElemRecord elem{};
    elem.header.typeId = elemType;
    elem.header.guid = guid;
    if (HostGetElement(&elem) != kOk)
        return false;
    CXString nodeGlobalId;
    bool haveNode = false;
    if (EnsureTreeViewerHolder()) {
        if (ShellModelTree* tree = HolderTree()) {
            // An out-of-date tree is refreshed before the search, so the lookup does not run on
            // old nodes.
            if (!tree->IsSynchronised())
                tree->Refresh(TreeRefresh::OnRequest);
            haveNode = tree->FindGlobalIdByGuid(guid, nodeType, &nodeGlobalId);
        }
    }
    // Each value is printed with its own type: the index, the GUID, the 64-bit modification stamp.
    gMessageLog.Append("Sel: ").Append(typeText);
    // The temporary string from GuidText lives until the end of this statement, which keeps its
    // c_str() valid during the formatting.
    gMessageLog.AppendFormat(" { QV_ID: %6" PRId32 " }{ QV_UID: %s }{ QV_MTime: %12" PRIu64 " } ",
                             elem.header.index, GuidText(guid).c_str(), elem.header.modStamp);
    ElemIfcHeaderInfo header;
    if (ReadElemIfcHeader(guid, &header)) {
        CXString globalId = haveNode ? nodeGlobalId : header.globalId;
        // Only a header's GlobalId is cut, to the 22 characters of an IFC GlobalId: a text of 30
        // loses its last 8. One from the tree is printed as found.
        if (!haveNode && globalId.GetLength() > int32_t(kSelGlobalIdLength))
            globalId.Truncate(int32_t(kSelGlobalIdLength));
        gMessageLog.AppendFormat(" { InstNum: %6" PRIu32 " }{ ifcGloballyUniqueId: { %s }}", header.instanceNumber,
                                 globalId.GetText());
        gMessageLog.Append(" ##\n");
        return true;
    }
    // Without an IFC header the line begun above still has to be closed: a space, 71 plus signs
    // and the newline. The result is false although a line was logged.
    std::string rule = " " + std::string(kNoHeaderRuleLength, '+') + "\n";
    gMessageLog.Append(rule.c_str());
    return false;
}

void ReportSelection() {
    HostSelectionInfo info{};
    HostHandle items = nullptr;
    if (HostGetSelection(&info, &items) != kOk || !items) {
        MemHandle::Kill(&items);
        return;
    }
    // The block carries no count of its own here; it follows from the byte size, and an incomplete
    // item at the end is dropped by the division.
    int32_t count = MemHandle::GetSize(items) / int32_t(sizeof(HostSelectionItem));
    for (int32_t i = 0; i < count; ++i) {
        HostSelectionItem item;
        // The handle is dereferenced anew in each round, so no pointer into its block is held
        // across the host calls below.
        std::memcpy(&item, *items + size_t(i) * sizeof item, sizeof item);
        HostElemRecord elem{};
        elem.header.guid = item.guid;
        if (HostGetElement(&elem) == kOk)
            ReportSelectedElement(elem.header.typeId, item.guid);
    }
    MemHandle::Kill(&items);
}
