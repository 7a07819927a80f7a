// The model access of the file runs.
#include "binding/IfcFileAccess.h"

#include "edm/EdmDatabaseCheck.h"
#include "edm/EdmFileFailure.h"
#include "edm/EdmFolders.h"
#include "edm/EdmParamsFile.h"
#include "edm/EdmSession.h"
#include "edm/EdmWrappers.h"
#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "services/Services.h"
#include "shell/Diagnostics.h"
#include "shell/FailedWrites.h"
#include "shell/Progress.h"
#include "shell/TemporaryFiles.h"

#include <new>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <map>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int32_t kModelNullError = 102, kEdmErrorFormat = 103; // list 131
constexpr int32_t kModelNameLimit = 127;
constexpr const char* kFinalSchema = "IFC2X2_FINAL";
constexpr const char* kCannotRead = "Error:   The IFC file cannot be read: ";

std::string Label(int32_t number) {
    IFCXString text(MessageKind::Label, number);
    return text.GetText() ? text.GetText() : "";
}

// Switches lenient reading on for one read and back off after it.
struct LenientRead {
    LenientRead() { EdmSetLenientReading(true); }
    ~LenientRead() { EdmSetLenientReading(false); }
    LenientRead(const LenientRead&) = delete;
    LenientRead& operator=(const LenientRead&) = delete;
};

// A progress window under the read's title that shows one of the data manager's counts as one step per
// percent.
class PercentProgressBar {
protected:
    PercentProgressBar() : progress_(IFCXString(Label(kReadingStepLabel).c_str())) {}
    PercentProgressBar(const PercentProgressBar&) = delete;
    PercentProgressBar& operator=(const PercentProgressBar&) = delete;

    void StartPhase(const CXString& phase) {
        progress_.Start(phase, kReadProgressSteps);
        shown_ = 0;
    }

    static void Tell(int64_t done, int64_t total, void* user) {
        auto* bar = static_cast<PercentProgressBar*>(user);
        if (total <= 0)
            return;
        const int64_t step = std::min<int64_t>(kReadProgressSteps, done * kReadProgressSteps / total);
        if (step > bar->shown_) {
            bar->shown_ = int32_t(step);
            bar->progress_.SetValue(bar->shown_);
        }
    }

private:
    CXProgress progress_;
    int32_t shown_ = 0;
};

// The progress window of a file's read: one step per percent of the file's bytes read, then, as a phase of
// its own, one step per percent of the data manager opening the stored model again (checking and decoding
// it); both switched off again when the read ends.
class ReadProgressBar : PercentProgressBar {
public:
    ReadProgressBar() {
        StartPhase(CXString(kReadingPhaseText));
        EdmSetStepReadProgress(&PercentProgressBar::Tell, static_cast<PercentProgressBar*>(this));
    }
    ~ReadProgressBar() {
        EdmSetStepReadProgress(nullptr, nullptr);
        EdmSetModelOpenProgress(nullptr, nullptr);
    }

    // Opening the model the read stored, shown as a phase of its own.
    void OpenPhase() {
        EdmSetStepReadProgress(nullptr, nullptr);
        StartPhase(CXString(kPhaseOpenModel));
        EdmSetModelOpenProgress(&PercentProgressBar::Tell, static_cast<PercentProgressBar*>(this));
    }
};

// The progress window of storing the model a read left open: the read's title, a phase of its own, one step per
// percent of the instances written.
class StoreProgressBar : PercentProgressBar {
public:
    StoreProgressBar() {
        StartPhase(CXString(kPhaseStoreModel));
        EdmSetModelStoreProgress(&PercentProgressBar::Tell, static_cast<PercentProgressBar*>(this));
    }
    ~StoreProgressBar() { EdmSetModelStoreProgress(nullptr, nullptr); }
};

// The place of a reader's line ("line L, column C (#id)", or "line L, column C" in the header, where no instance
// is read) and what was done, with "#digits" read as "#n".
void SplitReaderLine(const std::string& line, std::string& place, std::string& what) {
    const size_t colon = line.find(": ");
    const size_t end = line.rfind("): ", colon == std::string::npos ? line.size() : colon + 1);
    size_t placeEnd = std::string::npos, restStart = 0;
    if (line.compare(0, 5, "line ") == 0) {
        if (end != std::string::npos) {
            placeEnd = end + 1;
            restStart = end + 3;
        } else if (colon != std::string::npos) {
            placeEnd = colon;
            restStart = colon + 2;
        }
    }
    place = placeEnd == std::string::npos ? std::string() : line.substr(0, placeEnd);
    const std::string rest = line.substr(restStart);
    what.clear();
    for (size_t i = 0; i < rest.size(); ++i) {
        what.push_back(rest[i]);
        if (rest[i] == '#' && i + 1 < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i + 1]))) {
            what.push_back('n');
            while (i + 1 < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i + 1])))
                ++i;
        }
    }
}

// A repair of the file's header (its place names a line but no instance) takes the attribute it names in brackets
// out of its text, so that one kind stands for an oddity however many of the header's attributes show it (a
// header of '*' everywhere). Answers where the attribute stood in the text, npos for any other line.
size_t TakeHeaderAttribute(const std::string& place, std::string& what, std::string& attribute) {
    if (place.empty() || place.find("(#") != std::string::npos)
        return std::string::npos;
    const size_t open = what.find(" (");
    const size_t close = open == std::string::npos ? std::string::npos : what.find(')', open);
    if (close == std::string::npos)
        return std::string::npos;
    attribute = what.substr(open + 2, close - open - 2);
    what.erase(open, close + 1 - open);
    return open;
}

// What the lenient reader skipped or repaired: one line per kind of repair with its count; every line is kept in
// a file beside the import's trace, which the report names when it does not show them all.
void ReportReaderRepairs(bool xml) {
    const int32_t count = EdmReadReportCount(xml);
    if (count <= 0)
        return;
    std::vector<std::string> lines;
    lines.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        if (const char* line = EdmReadReportLine(xml, i))
            lines.emplace_back(line);
    std::string fullList;
    const fs::path folder = shell::TraceFolder();
    std::error_code ec;
    if (!folder.empty())
        fs::create_directories(folder, ec);
    if (!folder.empty() && !ec) {
        const fs::path file = folder / kReaderReportFile;
        std::ofstream out(file, std::ios::trunc);
        for (const std::string& line : lines)
            out << line << "\n";
        if (out.good())
            fullList = file.string();
    }
    gMessageLog.Append(ReaderRepairsReport(lines, kMaxLenientLinesShown, fullList).c_str());
}

// A text of the file (a header text, a name the reader quotes) as one report line shows it: a control character
// would end the line or start a forged one, so each becomes \xNN.
std::string Printable(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// A read that failed: the reader's text names the file, the place and what was wrong. The reader may have read
// the patched copy: the user knows only the file, so the copy's name becomes the file's.
void ReportUnreadFile(const char* path, bool xml, const std::string& readPath) {
    std::string why = EdmLastReadErrorText(xml);
    if (!readPath.empty() && readPath != path)
        for (size_t at = why.find(readPath); at != std::string::npos; at = why.find(readPath, at + std::strlen(path)))
            why.replace(at, readPath.size(), path);
    if (why.empty())
        why = std::string(path) + ": not a readable IFC 2x2 file";
    gMessageLog.Append("\n").Append(kCannotRead).Append(Printable(why).c_str()).Append("\n");
}

// The model read could not be stored in the local database: the file was read, the disk is at fault. The run
// notes it as a failed write, which its answer tells the host.
void ReportUnstoredModel(const std::string& failure) {
    gMessageLog.Append("\nError:   the model read from the file could not be stored in the add-on's database (")
        .Append(failure.c_str())
        .Append("); the import fails\n");
    shell::NoteFailedWrite("the model read from the file", EdmAddOnDataFolder() / kEdmDatabaseFolderName, 0);
}

// The copy with the schema's name could not be written: the disk or the memory, not the file, is at fault.
void ReportUnwrittenCopy(const char* path, int error) {
    shell::NoteFailedWrite("the copy of " + std::string(path), EdmAddOnDataFolder(), error);
    gMessageLog.Append("\n")
        .Append(kCannotRead)
        .Append(Printable(path).c_str())
        .Append(": its copy naming the schema IFC2X2_FINAL could not be written in ")
        .Append(EdmAddOnDataFolder().string().c_str())
        .Append(" (")
        .Append(std::strerror(error))
        .Append(")\n");
}

// The header as the file gives it: its texts made printable, and the schema named as the file names it, not as
// the copy read in its place does.
struct ShownHeader {
    ShownHeader(const StepHeaderInfo& read, const std::string& fileSchema) : info(read) {
        const char* StepHeaderInfo::*fields[] = {
            &StepHeaderInfo::description1,  &StepHeaderInfo::description2,        &StepHeaderInfo::implementationLevel,
            &StepHeaderInfo::name,          &StepHeaderInfo::timeStamp,           &StepHeaderInfo::author,
            &StepHeaderInfo::organisation,  &StepHeaderInfo::preprocessorVersion, &StepHeaderInfo::originatingSystem,
            &StepHeaderInfo::authorisation, &StepHeaderInfo::schemaIdentifier};
        for (size_t i = 0; i < std::size(fields); ++i) {
            const char* text = read.*fields[i];
            if (fields[i] == &StepHeaderInfo::schemaIdentifier && !fileSchema.empty()) text = fileSchema.c_str();
            if (!text) continue;
            texts[i] = Printable(text);
            info.*fields[i] = texts[i].c_str();
        }
    }
    StepHeaderInfo info;
    std::string texts[11];
};

// A file that is there and not empty; otherwise one report line saying which and why.
bool IsReadableFile(const char* path) {
    std::error_code ec;
    const fs::path file(path);
    if (!fs::is_regular_file(file, ec)) {
        gMessageLog.Append(kCannotRead).Append(path).Append(": no such file\n");
        return false;
    }
    if (fs::file_size(file, ec) == 0) {
        gMessageLog.Append(kCannotRead).Append(path).Append(": the file is empty\n");
        return false;
    }
    return true;
}

// Reads the file into the record's model (made afresh by the read): an ifcXML document through the add-on's
// configuration, a STEP file from its patched copy, after which its header is reported. What the lenient read
// skipped, or why the file could not be read, goes to the report. A STEP file's model is left open (`file`
// holds it as after OpenModel); an ifcXML document's model is stored and has to be opened.
bool ReadIntoModel(IfcFile& file, const EdmParameters& record, const char* path, bool xml) {
    LenientRead lenient;
    bool read = false;
    std::string readPath = path; // what the reader's texts name: a STEP file is read from its patched copy
    if (xml) {
        IFCXString configuration;
        configuration.AppendDataResource(kIfcXmlConfigurationResource);
        read = file.ReadXmlFile(record, path, configuration.GetText());
        const EdmSession* session = file.Imp() ? file.Imp()->GetSession() : nullptr;
        if (!read && session && session->GetStoreFailure()) {
            ReportUnstoredModel(session->GetStoreFailure());
            return false;
        }
    } else {
        const PatchedFile patched = PatchFileSchemaOf(path);
        if (patched.writeError) {
            ReportUnwrittenCopy(path, patched.writeError);
            return false;
        }
        StepHeaderInfo header{};
        read = !patched.path.empty() && file.ReadStepFileOpen(record, patched.path.c_str(), &header);
        RemovePatchedCopy(path, patched.path);
        if (read)
            ReportStepHeader(ShownHeader(header, patched.schemaName).info);
        readPath = patched.path;
    }
    if (read)
        ReportReaderRepairs(xml);
    else
        ReportUnreadFile(path, xml, readPath);
    return read;
}

// The record of a run: the defaults of the local database, or, when `ask`, what the user chose in the
// database dialog; then "edmParam.dat" over it, written back. False when there is no local database (with a
// report line saying what cannot be `done`) or on Cancel.
bool PrepareRecord(EdmParameters& record, bool ask, int32_t titleLabel, bool keepNumbersBox,
                   const char* done) {
    record.Init();
    if (!SetDefaultEdmParams(record)) {
        // The line of the cause, when one was written, is the run's last error.
        if (EdmSetupFailureSaid())
            return false;
        gMessageLog.Append("Error:   The IFC file cannot be ")
            .Append(done)
            .Append(": no local EDM database\n");
        return false;
    }
    if (ask && !services::Ui().AskEdmDatabase(record, Label(titleLabel).c_str(), keepNumbersBox))
        return false;
    ReadEdmParams(record);
    WriteEdmParams(record);
    // Copies of users' files that an earlier run made and could not remove (it was killed) go at the first read
    // or write of this process, before it makes a copy of its own.
    static bool leftoversRemoved = false;
    if (!leftoversRemoved && !EdmAddOnDataFolder().empty()) {
        leftoversRemoved = true;
        shell::RemoveLeftoverTemporaries(EdmAddOnDataFolder(), kPatchedStepFileStem, kPatchedStepFileExtension);
    }
    return true;
}

// Passes blanks and comments from `at`; npos when a comment is not closed within the window.
size_t SkipBlanks(std::string_view head, size_t at) {
    while (at < head.size()) {
        const unsigned char c = static_cast<unsigned char>(head[at]);
        if (std::isspace(c)) {
            ++at;
        } else if (head.compare(at, 2, "/*") == 0) {
            const size_t end = head.find("*/", at + 2);
            if (end == std::string_view::npos) return std::string_view::npos;
            at = end + 2;
        } else {
            break;
        }
    }
    return at;
}

// The end of the string whose opening quote is at `at` (its closing quote); npos when it is not closed.
size_t StringEnd(std::string_view head, size_t at) {
    for (size_t i = at + 1; i < head.size(); ++i) {
        if (head[i] != '\'') continue;
        if (i + 1 < head.size() && head[i + 1] == '\'') {
            ++i;
            continue;
        }
        return i;
    }
    return std::string_view::npos;
}

} // namespace

bool FindFileSchemaName(std::string_view head, size_t& first, size_t& second) {
    size_t at = 0;
    while ((at = SkipBlanks(head, at)) < head.size()) {
        const char c = head[at];
        if (c == '\'') {
            const size_t end = StringEnd(head, at);
            if (end == std::string_view::npos) return false;
            at = end + 1;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < head.size() && (std::isalnum(static_cast<unsigned char>(head[end])) || head[end] == '_' ||
                                     head[end] == '-'))
            ++end;
        std::string word(head.substr(at, end - at));
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char x) { return char(std::toupper(x)); });
        at = end;
        if (word == "ENDSEC") return false;
        if (word != "FILE_SCHEMA") continue;
        // FILE_SCHEMA (( 'NAME' ...: the first name of its list.
        for (const char expected : {'(', '('}) {
            at = SkipBlanks(head, at);
            if (at >= head.size() || head[at] != expected) return false;
            ++at;
        }
        at = SkipBlanks(head, at);
        if (at >= head.size() || head[at] != '\'') return false;
        first = at;
        second = StringEnd(head, at);
        return second != std::string_view::npos;
    }
    return false;
}

namespace {

// A spelling of the schema's name as files of other programs write it: IFC2X2, IFC2x2, IFC2X2_FINAL,
// ifc2x2_final, IFC2x2 Final ... (letter case, blanks and underscores aside).
bool SpellsSchemaName(std::string_view name) {
    std::string plain;
    for (char c : name)
        if (c != ' ' && c != '_') plain += char(std::toupper(static_cast<unsigned char>(c)));
    return plain == "IFC2X2" || plain == "IFC2X2FINAL";
}

// The name as the data manager reads it without a copy.
bool IsFinalSchemaName(std::string_view name) {
    const std::string_view final(kFinalSchema);
    if (name.size() != final.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != final[i]) return false;
    return true;
}

} // namespace

std::string ReaderRepairsReport(const std::vector<std::string>& lines, int32_t maxKinds, const std::string& fullList) {
    struct Kind {
        std::string firstLine, firstPlace;
        int32_t count = 0;
        // A kind of the header: where its attributes stand in its text, and their names.
        size_t attributesAt = std::string::npos;
        std::string attributes;
    };
    std::vector<std::string> order; // kinds in the order of their first line
    std::map<std::string, Kind> kinds;
    for (const std::string& line : lines) {
        std::string place, what, attribute;
        SplitReaderLine(line, place, what);
        const size_t attributeAt = TakeHeaderAttribute(place, what, attribute);
        Kind& kind = kinds[what];
        if (kind.count++ == 0) {
            kind.firstLine = line;
            kind.firstPlace = place;
            kind.attributesAt = attributeAt;
            order.push_back(what);
        }
        if (attributeAt != std::string::npos && kind.attributes.find(attribute) == std::string::npos)
            kind.attributes += (kind.attributes.empty() ? "" : ", ") + attribute;
    }
    std::string report;
    int32_t shown = 0, restKinds = 0, restLines = 0;
    for (const std::string& what : order) {
        const Kind& kind = kinds[what];
        if (shown >= maxKinds) {
            ++restKinds;
            restLines += kind.count;
            continue;
        }
        ++shown;
        if (kind.count == 1) {
            report += "Warning: skipped while reading: " + kind.firstLine + "\n";
            continue;
        }
        if (kind.attributesAt != std::string::npos) {
            std::string shownWhat = what;
            shownWhat.insert(kind.attributesAt, " (" + kind.attributes + ")");
            report += "Warning: skipped while reading the header, " + std::to_string(kind.count) + " times: " + shownWhat;
        } else {
            report += "Warning: skipped while reading, " + std::to_string(kind.count) + " times: " + what;
        }
        if (!kind.firstPlace.empty())
            report += " (first at " + kind.firstPlace + ")";
        report += "\n";
    }
    if (restKinds > 0)
        report += "Warning: ... and " + std::to_string(restKinds) + " more kinds of repairs (" +
                  std::to_string(restLines) + " lines)" + (fullList.empty() ? "" : "; every line is in " + fullList) +
                  "\n";
    else if (!fullList.empty() && int32_t(order.size()) < int32_t(lines.size()))
        report += "Warning: every line of the reader's report is in " + fullList + "\n";
    return report;
}

void ReportStepHeader(const StepHeaderInfo& header) {
    struct Line {
        int32_t label;
        const char* value;
    };
    const Line lines[] = {
        {1, header.name},         {2, header.timeStamp},           {3, header.author},
        {4, header.organisation}, {5, header.preprocessorVersion}, {6, header.originatingSystem},
        {8, header.description1}};
    for (const Line& line : lines)
        if (line.value) gMessageLog.AppendLabel(line.label).Append(line.value).EndLine();
    if (header.description2)
        gMessageLog.Append("                     ").Append(header.description2).EndLine();
    if (header.implementationLevel) gMessageLog.AppendLabel(9).Append(header.implementationLevel).EndLine();
    // The last line ends too: what the run reports next starts a line of its own, not the identifier's.
    if (header.schemaIdentifier)
        gMessageLog.Append("Schema identifier:   ").Append(header.schemaIdentifier).EndLine();
}

void ReportError(IfcFactory& file) {
    int32_t code = file.ErrorQuery();
    char text[512] = {};
    if (code == 0 || code == -1 || !file.GetErrorText(code, text, sizeof text) || text[0] == '\0')
        std::strcpy(text, "Fatal Internal Error");
    const IFCXString format(MessageKind::Error, kEdmErrorFormat);   // the prefix and the message
    CXString message;
    message.FormatText(format, code, text);
    services::Ui().Alert(services::AlertKind::Error, message.GetText() ? message.GetText() : "");
}

void ReportFileError(IfcFactory* file) {
    if (!file) {
        IFCXString message(MessageKind::Error, kModelNullError);
        services::Ui().Alert(services::AlertKind::Error, message.GetText() ? message.GetText() : "");
        return;
    }
    ReportError(*file);
}

// The data manager reads only files whose FILE_SCHEMA names its schema as it is called, IFC2X2_FINAL; files
// of other programs name it IFC2X2 or IFC2x2. Such a file is read from a copy whose header names
// IFC2X2_FINAL. Whether a copy is made is told by FILE_SCHEMA's own first name, not by the schema's name
// appearing somewhere in the header (a description or a comment may mention another while FILE_SCHEMA names
// it otherwise). A file of another schema (IFC2X3, IFC4) is not copied: the reader refuses it as what it is.
PatchedFile PatchFileSchemaOf(const char* source) {
    PatchedFile patched;
    if (!source) return patched;
    std::ifstream in(fs::path(source), std::ios::binary);
    if (!in) return patched;
    std::string head(size_t(kPatchHeaderWindow), '\0');
    in.read(head.data(), kPatchHeaderWindow);
    const std::streamsize read = in.gcount();
    in.close();
    head.resize(size_t(std::max<std::streamsize>(read, 0)));
    patched.path = source;
    if (read <= kPatchMinimumSize) return patched;
    size_t first = 0, second = 0;
    if (!FindFileSchemaName(head, first, second)) return patched;
    const std::string_view named = std::string_view(head).substr(first + 1, second - first - 1);
    if (IsFinalSchemaName(named) || !SpellsSchemaName(named)) return patched;
    const fs::path folder = EdmAddOnDataFolder();
    if (folder.empty() || !EdmCreateFolder(folder)) return patched;
    // The process id in the name tells a later run whether the copy's maker still lives.
    std::string copy = (folder / (std::string(kPatchedStepFileStem) + std::to_string(::getpid()) + "-XXXXXX" +
                                  kPatchedStepFileExtension))
                           .string();
    const int descriptor = ::mkstemps(copy.data(), int(std::strlen(kPatchedStepFileExtension)));
    if (descriptor < 0) {
        patched.writeError = errno;
        patched.path.clear();
        return patched;
    }
    shell::RegisterTemporary(copy.c_str());
    std::FILE* out = ::fdopen(descriptor, "wb");
    if (!out) {
        patched.writeError = errno;
        ::close(descriptor);
        RemovePatchedCopy(source, copy);
        patched.path.clear();
        return patched;
    }
    errno = 0;
    bool written = std::fwrite(head.data(), 1, size_t(first + 1), out) == size_t(first + 1) &&
                   std::fputs(kFinalSchema, out) >= 0 &&
                   std::fwrite(head.data() + second, 1, head.size() - second, out) == head.size() - second;
    std::ifstream rest(fs::path(source), std::ios::binary);
    written = written && rest && rest.seekg(read);
    std::vector<char> piece(kPatchCopyPiece);
    while (written && (rest.read(piece.data(), std::streamsize(piece.size())) || rest.gcount() > 0))
        written = std::fwrite(piece.data(), 1, size_t(rest.gcount()), out) == size_t(rest.gcount());
    if (!written) patched.writeError = errno ? errno : EIO;
    if (std::fclose(out) != 0 && written) {
        patched.writeError = errno ? errno : EIO;
        written = false;
    }
    if (!written) {
        RemovePatchedCopy(source, copy);
        patched.path.clear();
        return patched;
    }
    patched.path = copy;
    patched.schemaName = std::string(named);
    return patched;
}

std::string PatchFileSchema(const char* source) { return PatchFileSchemaOf(source).path; }

void RemovePatchedCopy(const char* source, const std::string& read) {
    if (!source || read.empty() || read == source) return;
    std::error_code ec;
    fs::remove(fs::path(read), ec);
    shell::ForgetTemporary(read.c_str());
}

bool CloseReadModel(IfcFile& file) {
    const StoreProgressBar bar;
    EdmForgetFileFailure();
    file.Close();
    const std::string failure = EdmFirstFileFailure();
    if (failure.empty())
        return true;
    ReportUnstoredModel(failure);
    return false;
}

bool ReadStepFileToModel(std::unique_ptr<IfcFile>& file, const char* path, bool ifcXml, bool ask) {
    if (file || !path || !*path || !IsReadableFile(path)) return false;
    EdmParameters record;
    if (!PrepareRecord(record, ask, kReadingStepLabel, false, "read")) return false;
    try {
        // A database of another version is removed only when the user agrees; otherwise nothing is read.
        if (!EdmCheckDatabaseVersion(record)) return false;
        auto fresh = std::make_unique<IfcFile>();
        // The model stored by an earlier run stays until the read replaces it and is stored: a read or a store
        // that fails leaves it.
        if (!fresh->PrepareDatabase(record, kEdmSchemaFileName, kIfcSchemaName, true)) {
            ReportFileError(fresh.get());
            fresh->Close();
            return false;
        }
        ReadProgressBar bar;
        if (!ReadIntoModel(*fresh, record, path, ifcXml)) {
            fresh->Close();
            return false;
        }
        if (ifcXml) bar.OpenPhase();
        if (ifcXml && !fresh->OpenModel(record)) {
            ReportFileError(fresh.get());
            fresh->Close();
            return false;
        }
        file = std::move(fresh);
        return true;
    } catch (const std::bad_alloc&) {
        throw; // out of memory ends the run, whose handler says so
    } catch (...) {
        return false;
    }
}

bool CreateStepWriteModel(std::unique_ptr<IfcFile>& file, bool ask) {
    if (file) return false;
    EdmParameters record;
    if (!PrepareRecord(record, ask, kWritingStepLabel, true, "written")) return false;
    if (!EdmCheckDatabaseVersion(record)) return false;
    auto fresh = std::make_unique<IfcFile>();
    if (!fresh->OpenOrCreateDatabase(record, kEdmSchemaFileName, kIfcSchemaName, false)) {
        ReportFileError(fresh.get());
        return false;
    }
    file = std::move(fresh);
    return true;
}

bool FinishWithParams(std::unique_ptr<IfcFile>& file, const char* path, const StepHeaderInfo* header,
                      const char* modelName) {
    EdmParameters record;
    record.Init();
    if (!ReadEdmParams(record) || !file || !path) return false;
    if (modelName) {
        std::memset(record.modelName, 0, sizeof record.modelName);
        std::strncpy(record.modelName, modelName, kModelNameLimit);
    }
    file->Close();
    const bool written = file->WriteStepFile(record, path, header);
    file.reset();
    return written;
}

bool FinishWithParams2(std::unique_ptr<IfcFile>& file, const char* path, const StepHeaderInfo* header) {
    (void)header;
    EdmParameters record;
    record.Init();
    if (!ReadEdmParams(record) || !file) return false;
    file->Close();
    IFCXString configuration;
    configuration.AppendDataResource(kIfcXmlConfigurationResource);
    const bool written = file->WriteXmlFile(record, path, nullptr, configuration.GetText());
    file.reset();
    return written;
}

bool CloseAndDelete(std::unique_ptr<IfcFile>& file) {
    if (!file) return false;
    file->Close();
    file.reset();
    return true;
}
