// The import trace and the selection report.
#include "shell/ProcessTrace.h"

#include "foundation/CXMessageLog.h"
#include "foundation/Guid.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "shell/Services.h"
#include "shell/UserData.h"
#include "shell/ShellState.h"

#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace hostkit;

namespace {

// Limits only a GlobalId taken from the element's header in ReportSelectedElement; one found in
// the tree is printed at its full length.
constexpr size_t kSelGlobalIdLength = 22;
constexpr int kNoHeaderRuleLength = 71;

// The report passes the number it reads back from the trace, so a field without digits arrives as
// 0 and ends at "Undefined", as do 11 to 14.
const char* HostTypeName(int32_t type) {
    switch (type) {
    case 1: return "Wall";
    case 2: return "Column";
    case 3: return "Beam";
    case 4: return "Window";
    case 5: return "Door";
    case 6: return "Object";
    case 7: return "Lamp";
    case 8: return "Slab";
    case 9: return "Roof";
    case 10: return "Mesh";
    case 15: return "Text";
    case 16: return "Label";
    case 17: return "Zone";
    case 18: return "Hatch";
    case 19: return "Line";
    case 20: return "Polyline";
    case 21: return "Arc";
    case 22: return "Circle";
    default: return "Undefined";
    }
}

// The selection report's GUID: data4 in one group of sixteen digits.
std::string GuidText(const GUID& g) {
    char text[64];
    return FormatGuid(g, GuidTextForm::Joined, text, sizeof text);
}

// A closing ';' adds no empty field at the end: "12;IfcWall;abc;" gives three fields and
// "12;IfcWall;abc;F;" gives four. An empty field in the middle is kept, so "12;IfcWall;;" still
// gives three. WriteProcessingReport tells its cases apart by this count.
std::vector<std::string> SplitFields(const std::string& record) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(record);
    while (std::getline(in, field, ';'))
        fields.push_back(field);
    return fields;
}

// The six-character type text and the tree node type of the selection line; false for other types.
bool SelectionType(int32_t type, const char** text, int32_t* nodeType) {
    // The texts are padded to six characters so that the report's columns line up. Slab and Roof
    // share node type 111. On false neither output is written.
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

ProcessTrace::~ProcessTrace() { CloseFile(); }

std::filesystem::path ProcessTrace::TraceFolder() {
    char buffer[2048];
    if (!HostGetSpecialLocationPath(kLocAddOnData, buffer, sizeof buffer))
        return {};
    return std::filesystem::path(buffer) / shell::kMakerFolder / shell::kDatabaseFolder;
}

// Clears the pointer after closing, so Clear followed by the destructor closes the file once.
void ProcessTrace::CloseFile() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

// Resets opened_ as well, so the next record goes through EnsureOpen again and chooses the trace
// file afresh. Emptying processed_ lets the instance numbers of the next run start unmarked.
void ProcessTrace::Clear() {
    CloseFile();
    opened_ = false;
    extended_ = false;
    path_.clear();
    pending_.clear();
    processed_.clear();
}

bool ProcessTrace::EnsureOpen() {
    // In extended mode file_ stays null, because Write opens the file for each record; either one
    // means that the trace can be written.
    if (opened_)
        return extended_ || file_ != nullptr;
    // Set before the attempt, so a failed opening is remembered and not tried again for each
    // record until Clear.
    opened_ = true;
    std::filesystem::path folder = TraceFolder();
    if (folder.empty())
        return false;
    std::error_code ec;
    // The extended trace is chosen only when its file already exists; it is neither created nor
    // emptied here, so records of earlier runs stay in it. With the error code an unreadable
    // folder counts as "not there" instead of throwing.
    if (std::filesystem::exists(folder / kExtendedTraceFile, ec)) {
        extended_ = true;
        path_ = folder / kExtendedTraceFile;
        return true;
    }
    path_ = folder / kTraceFile;
    // Made new for every run: the old trace goes, and the new one is created exclusively, so that a link
    // planted under its fixed name is never written through.
    ::unlink(path_.c_str());
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    file_ = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    // fdopen takes over the descriptor only when it succeeds; after a failure it must be closed
    // here or it would leak.
    if (fd >= 0 && !file_)
        ::close(fd);
    return file_ != nullptr;
}

void ProcessTrace::Write(const char* text) {
    if (!opened_ || path_.empty())
        return;
    if (extended_) {
        // The extended trace survives a crash of the import: every record is on disk when it is written.
        // The user made the file; it is appended to, never through a link.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        // Without O_CREAT a file removed during the run is not made again, and the record is
        // dropped.
        if (fd < 0)
            return;
        if (std::FILE* f = ::fdopen(fd, "a")) {
            std::fputs(text, f);
            std::fclose(f);
        } else {
            ::close(fd);
        }
        return;
    }
    if (file_)
        std::fputs(text, file_);
}

// A nonzero second wins and first is then ignored: (5, 0) queues 5, (5, 8) queues 8, (0, 0) queues
// nothing.
void ProcessTrace::QueueInstances(int32_t first, int32_t second) {
    if (first != 0 && second == 0)
        pending_.push_back(first);
    if (second != 0)
        pending_.push_back(second);
}

void ProcessTrace::WriteRecord(int32_t instanceId) {
    TraceInstanceInfo info = services::Runs().TraceInstance(instanceId);
    // An opening's door or window that was already processed gets no second record; other
    // instances are written again. The test comes before EnsureOpen, so a skipped instance does
    // not create the file.
    if (info.openingDoorOrWindow && processed_.count(instanceId))
        return;
    if (!EnsureOpen())
        return;
    CXString head;
    // The newline leads instead of closing the line, which leaves the record open for
    // LogElementResult to add its fields to the same line.
    head.Format("\n%d;%s;%s;", int(info.stepNumber), info.entityName.GetText(), info.globalId.GetText());
    Write(head.GetText());
}

// Takes one instance per call, the oldest, so each element result is paired with one queued
// instance.
void ProcessTrace::FlushPending() {
    if (pending_.empty())
        return;
    const int32_t first = pending_.front();
    pending_.pop_front();
    WriteRecord(first);
    // Marked only after WriteRecord, which would otherwise skip a door or window on its first
    // appearance.
    processed_.insert(first);
}

void ProcessTrace::LogElementResult(bool created, int32_t elemType, const GUID& guid) {
    // Must come first: it writes the head of the record that the result belongs to, and it is also
    // what opens the trace.
    FlushPending();
    if (!opened_ || (!extended_ && !file_))
        return;
    if (!created) {
        Write("F;");
        return;
    }
    // These become fields 3 and 4 of the line; a type number never starts with 'F', so the report
    // can tell it from a failure.
    std::string text = std::to_string(elemType) + ";" + GuidText(guid) + ";";
    Write(text.c_str());
}

void ProcessTrace::WriteProcessingReport() {
    // The file is read back through a second stream, which would miss whatever is still in the
    // buffer of file_. The extended trace needs no flush, as Write closes it after each record.
    if (file_)
        std::fflush(file_);
    if (path_.empty())
        return;
    std::ifstream in(path_);
    if (!in)
        return;
    std::map<std::string, int32_t> perEntity;
    int32_t records = 0;
    int32_t notConverted = 0;
    int32_t failed = 0;
    std::string line;
    while (std::getline(in, line)) {
        // Each record starts with a newline, so a new trace begins with an empty line.
        if (line.empty())
            continue;
        std::vector<std::string> f = SplitFields(line);
        // Pads short lines to three fields so that f[0] to f[2] can be read; longer ones keep
        // their size.
        f.resize(f.size() < 3 ? 3 : f.size());
        ++records;
        ++perEntity[f[1]];
        const char* lead;
        // Three fields mean that only the head was written and no element result followed.
        if (f.size() < 4) {
            lead = "\nProcessed but no converted to QV element;";
            ++notConverted;
        } else if (!f[3].empty() && f[3][0] == 'F') {
            lead = "\nProcessed but couldn't convert to QV element;";
            ++failed;
        } else {
            lead = "\nProcessed and converted to QV element;";
        }
        gMessageLog.Append(lead)
            .Append(" instance number: #")
            .Append(f[0].c_str())
            .Append(" Ifc GUID: ")
            .Append(f[2].c_str())
            .Append(" Ifc Entity: ")
            .Append(f[1].c_str());
        if (f.size() >= 4 && !(f[3].size() && f[3][0] == 'F')) {
            int32_t type = std::atoi(f[3].c_str());
            gMessageLog.Append(", ").Append(" QV type: ").Append(HostTypeName(type)).Append(" QV uid: ");
            gMessageLog.Append(f.size() > 4 ? f[4].c_str() : "");
        }
    }
    for (const auto& [entity, count] : perEntity)
        gMessageLog.AppendFormat("\n\t%8d - ", int(count)).Append(entity.c_str());
    gMessageLog.Append("\n\nProcessed: ").AppendInt(records);
    gMessageLog.Append(", not converted to QV element: ").AppendInt(notConverted);
    gMessageLog.Append(", failed: ").AppendInt(failed).Append("\n\n");
}

// True only when the element's IFC header was found and printed. An element without one still gets
// its "Sel:" line, but the answer is false.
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
            // The node is looked up in a current tree, so one that lost its synchronised mark is
            // refreshed first.
            if (!tree->IsSynchronised())
                tree->Refresh(TreeRefresh::OnRequest);
            haveNode = tree->FindGlobalIdByGuid(guid, nodeType, &nodeGlobalId);
        }
    }
    // Each value is printed with its own type: the index, the GUID, the 64-bit modification stamp.
    gMessageLog.Append("Sel: ").Append(typeText);
    gMessageLog.AppendFormat(" { QV_ID: %6" PRId32 " }{ QV_UID: %s }{ QV_MTime: %12" PRIu64 " } ",
                             elem.header.index, GuidText(guid).c_str(), elem.header.modStamp);
    ElemIfcHeaderInfo header;
    if (ReadElemIfcHeader(guid, &header)) {
        // The tree's GlobalId goes before the one stored in the header, which serves only when the
        // tree has no node for the element.
        CXString globalId = haveNode ? nodeGlobalId : header.globalId;
        if (!haveNode && globalId.GetLength() > int32_t(kSelGlobalIdLength))
            globalId.Truncate(int32_t(kSelGlobalIdLength));
        gMessageLog.AppendFormat(" { InstNum: %6" PRIu32 " }{ ifcGloballyUniqueId: { %s }}", header.instanceNumber,
                                 globalId.GetText());
        gMessageLog.Append(" ##\n");
        return true;
    }
    // Fills the place of the IFC identity with a row of plus signs and ends the line.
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
    // The count comes from the size of the handle, not from info; a partial item at the end is
    // dropped by the division.
    int32_t count = MemHandle::GetSize(items) / int32_t(sizeof(HostSelectionItem));
    for (int32_t i = 0; i < count; ++i) {
        HostSelectionItem item;
        // Copied out because the bytes in the handle need not be aligned for the struct.
        std::memcpy(&item, *items + size_t(i) * sizeof item, sizeof item);
        HostElemRecord elem{};
        elem.header.guid = item.guid;
        // This lookup by GUID supplies the type that ReportSelectedElement needs; an element that
        // the host cannot return is passed over.
        if (HostGetElement(&elem) == kOk)
            ReportSelectedElement(elem.header.typeId, item.guid);
    }
    MemHandle::Kill(&items);
}
