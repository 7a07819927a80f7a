// ifc2x2: the command line that plays the CAD host for the IFC 2x2 add-on.
#include "host/AddOnLibrary.h"
#include "host/ConsoleEcho.h"
#include "host/Dialogs.h"
#include "host/FileSystem.h"
#include "host/Host.h"
#include "host/ProjectFile.h"
#include "host/Protocol.h"
#include "host/SafeFiles.h"
#include "hostkit/Elements.h"
#include "hostkit/Environment.h"
#include "win/Resources.h"

#include "BuildLabel.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace hostkit;

constexpr int32_t kNameList = 32000;
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int32_t kImportRequest = 1;
constexpr int32_t kMergeRequest = 3; // the host's "merge" file handler: the file goes into the open project
// What an add-on command answers when its request failed (the import could not read or convert the file).
constexpr int32_t kCommandRequestFailed = -1;
constexpr int32_t kMaxPumpRounds = 100000; // actions handed to modeless dialogs after a menu command
constexpr size_t kMaxAnswersBytes = size_t(16) << 20; // an answers file, read whole before the run
constexpr const char* kSavingTitle = "Saving the project";
constexpr int32_t kSaveProgressSteps = 100; // the save's progress: one step per percent of the elements written

// Whether the process's memory is checked for leaks at its end (the sanitizer builds): then every run frees all
// it holds before it ends, so that what is left is a leak.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeaksCheckedAtExit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLeaksCheckedAtExit = true;
#else
constexpr bool kLeaksCheckedAtExit = false;
#endif
#else
constexpr bool kLeaksCheckedAtExit = false;
#endif

// The project of a finished run, kept to the process's end. A large project is millions of small blocks (the
// elements, their memos and parameters): freeing them one by one took most of a minute after a
// million-element import had been saved, while the process's end gives all of its memory back at once.
host::Project* gProjectKeptToTheEnd = nullptr;

void PrintUsage(FILE* out) {
    std::fputs("usage: ifc2x2 [OPTIONS] COMMAND [ARGUMENTS]\n"
               "       ifc2x2 COMMAND --help | help COMMAND | --version | --help\n"
               "\n"
               "commands:\n"
               "  info PROJECT                        list what the add-on registered on the project\n"
               "  export PROJECT -o FILE [--3d]       write FILE (.ifc STEP, .ifcxml or .xml ifcXML)\n"
               "  import FILE [INTO] -o PROJECT [--merge]\n"
               "                                      read FILE into a new project or into INTO\n"
               "  menu N PROJECT [-o PROJECT]         run item N of the add-on's menu on the project\n"
               "  settings TYPE PROJECT [-o PROJECT] [--variation CODE]\n"
               "                                      open the settings dialog of tool type TYPE\n"
               "  check PROJECT [-o PROJECT]          read a project file and tell what it holds\n"
               "  help COMMAND                        the synopsis, options and an example of COMMAND\n"
               "\n"
               "options:\n"
               "  --addon LIBRARY      the add-on library (default: libifc2x2.so beside this program)\n"
               "  --home FOLDER        the host's folders (add-on data, preferences)\n"
               "  --answers FILE       answer the run's dialogs, alerts and folder choosers from FILE\n"
               "                       (docs/dialog-answers.md); without it every dialog takes its defaults\n"
               "                       and every alert its first button\n"
               "  --progress-log FILE  write every progress call of the run to FILE, one line each:\n"
               "                       milliseconds since the start, the call, its value and text\n"
               "  -v, --verbose        show every dialog with all its items and every tenth of every\n"
               "                       progress bar on standard error\n"
               "  -q, --quiet          show only errors on standard error\n"
               "  --version            print the program's version and build\n"
               "  -h, --help           print this text (after a command: the command's help)\n"
               "  --                   end of the options: what follows is a command or a file\n"
               "\n"
               "examples:\n"
               "  ifc2x2 export examples/house.json -o house.ifc\n"
               "  ifc2x2 import house.ifc -o house.json\n"
               "\n"
               "environment:\n"
               "  IFC2X2_ADDON         the add-on library when --addon names none\n"
               "  IFC2X2_HOME          the host's folders when --home names none (else ~/.ifc2x2)\n"
               "\n"
               "An export or import ends with one line on standard output: the file written, its size and its\n"
               "elements by count. The report window goes to standard output; alerts, dialogs, command steps\n"
               "and progress go to standard error.\n",
               out);
}

// One command's help: its synopsis, what it does, its options and an example.
struct CommandHelp {
    const char* name;
    const char* synopsis;
    const char* text;
    const char* options;
    const char* example;
};

constexpr CommandHelp kCommandHelp[] = {
    {"info", "info PROJECT", "Load the add-on on the project and list what it registered: file types, menu,\n"
     "commands, panels and the handlers it installed.", "", "ifc2x2 info examples/house.json"},
    {"export", "export PROJECT -o FILE [--3d]",
     "Write FILE through the add-on's save handler: FILE.ifc as STEP, FILE.ifcxml or FILE.xml as ifcXML.\n"
     "Ends with one line on standard output: the file, its size and its elements by count.",
     "  -o FILE           the file to write (required)\n"
     "  --3d              save from the 3D window instead of the floor plan\n",
     "ifc2x2 export examples/house.json -o house.ifc"},
    {"import", "import FILE [INTO] -o PROJECT [--merge]",
     "Read the IFC file FILE (STEP, or ifcXML as .ifcxml or .xml) through the add-on into a new project, or\n"
     "into the project file INTO, and save it as PROJECT. Ends with one line on standard output: the\n"
     "project written, its size and its elements by count.",
     "  -o PROJECT        the project file to write (required)\n"
     "  --merge           merge FILE into INTO (the add-on's merge dialog first)\n",
     "ifc2x2 import house.ifc -o house.json"},
    {"menu", "menu N PROJECT [-o PROJECT]",
     "Run item N of the add-on's menu on the project; items 11 to 16 are the data-manager commands\n"
     "(info lists them).", "  -o PROJECT        save the project after the command\n",
     "ifc2x2 menu 5 examples/house.json"},
    {"settings", "settings TYPE PROJECT [-o PROJECT] [--variation CODE]",
     "Open the settings dialog of the tool of element type TYPE (1 wall, 2 column, 3 beam, 4 window,\n"
     "5 door, 6 object, 7 lamp, 8 slab, 9 roof, 17 zone) with the add-on's IFC page.",
     "  -o PROJECT        save the project after the dialog\n"
     "  --variation CODE  the page of the tool variation CODE (four characters, e.g. SKLT, SYST, CRWD;\n"
     "                    0 the type's plain tool); without it, the page registered last\n",
     "ifc2x2 settings 1 examples/house.json -o house-walls.json"},
    {"check", "check PROJECT [-o PROJECT]", "Read a project file and tell what it holds.",
     "  -o PROJECT        write the project back\n", "ifc2x2 check examples/house.json"},
    {"help", "help COMMAND", "Print the synopsis, options and an example of COMMAND.", "",
     "ifc2x2 help export"},
};

const CommandHelp* HelpOf(const std::string& command) {
    for (const CommandHelp& h : kCommandHelp)
        if (command == h.name)
            return &h;
    return nullptr;
}

void PrintCommandHelp(const CommandHelp& help) {
    std::printf("usage: ifc2x2 [OPTIONS] %s\n\n%s\n\noptions:\n%s"
                "  -h, --help        print this text (the program's options: ifc2x2 --help)\n\nexample:\n  %s\n",
                help.synopsis, help.text, help.options, help.example);
}

// Texts that come from the add-on, the project or the arguments reach the terminal escaped, each on the one line
// that quotes it: a line break in a file's name never starts a line of its own.
std::string Shown(const std::string& text) { return host::OneLine(text); }

// What the run shows on standard error; set up once the arguments say how much.
std::optional<host::ConsoleEcho>& Echo() {
    static std::optional<host::ConsoleEcho> echo;
    return echo;
}

// A note or warning of the command line's own (left out with --quiet).
void Note(const std::string& text) {
    if (Echo())
        Echo()->Note(text);
    else
        std::fprintf(stderr, "ifc2x2: %s\n", Shown(text).c_str());
}

int Fail(const std::string& reason) {
    if (Echo())
        Echo()->Error(reason);
    else
        std::fprintf(stderr, "ifc2x2: %s\n", Shown(reason).c_str());
    return kExitFailure;
}

// Standard error as the echo sees it: a terminal (not a dumb one) gets its progress redrawn in place.
host::EchoConsole StandardErrorConsole() {
    host::EchoConsole console;
    console.out = stderr;
    const char* term = std::getenv("TERM");
    console.terminal = ::isatty(STDERR_FILENO) == 1 && !(term && std::strcmp(term, "dumb") == 0);
    struct winsize size {};
    if (console.terminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        console.width = size.ws_col;
    return console;
}

// Saves the run's project so that the next run finds the library parts this run created. A project of many
// elements takes a while to write: the host's progress window shows it, one step per percent of the elements
// with the elements written of all as its count, as it shows the add-on's runs (the progress line and
// --progress-log see it).
bool SaveRunProject(host::Host& runHost, const fs::path& file, std::string& error) {
    host::SaveChanges changes;
    if (!runHost.SavingChanges(changes, error))
        return false;
    host::Interaction& window = runHost.UserInteraction();
    window.ProgressOpen(kSavingTitle, 1);
    window.ProgressPhase(kSavingTitle, kSaveProgressSteps);
    int32_t shown = 0;
    const bool saved = host::SaveProject(file, runHost.CurrentProject(), error, &changes,
                                         [&](size_t written, size_t total) {
                                             if (total == 0)
                                                 return;
                                             const int32_t step = int32_t(written * kSaveProgressSteps / total);
                                             if (step > shown) {
                                                 shown = step;
                                                 // The count beside the bar: elements written of all.
                                                 window.ProgressText(std::to_string(written) + "/" +
                                                                     std::to_string(total));
                                                 window.ProgressValue(shown);
                                             }
                                         });
    window.ProgressClose();
    return saved;
}

// A menu item or tool type of the command line: a whole number from 1 to 1000; none for any other text.
std::optional<int32_t> SmallNumber(const std::string& text) {
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (!end || *end || end == text.c_str() || number < 1 || number > 1000)
        return std::nullopt;
    return int32_t(number);
}


std::string Hex(int32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(code));
    return text;
}

// A host result code with its meaning, as far as the host knows it.
std::string ResultText(int32_t code) {
    struct Meaning {
        int32_t code;
        const char* text;
    };
    static const Meaning meanings[] = {
        {kErrGeneral, "general failure"},        {kErrException, "an exception escaped"},
        {kErrCancel, "cancelled"},               {kErrBadParameter, "bad parameter"},
        {kErrNoModuleData, "no module data"},    {kErrMissingService, "a host service is missing"},
        {kErrNotFound, "not found"},             {kErrNoMemory, "out of memory"},
        {kErrNotSupported, "not supported"},     {kErrFileIO, "file error"},
        {kCommandRequestFailed, "the add-on could not read or convert the file"},
    };
    for (const Meaning& m : meanings)
        if (m.code == code)
            return Hex(code) + " (" + m.text + ")";
    return Hex(code);
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The program's version line, with the add-on's name and description when its library loads; one that does not
// load is said on standard error, and the program's own version is still told.
int Version(const std::string& addonPath) {
    host::AddOnLibrary library;
    std::string error;
    std::string name, description;
    if (!library.Load(addonPath, error))
        error = "the add-on could not be loaded: " + error;
    else if (!win::LoadStringListItem(library.ResourceModule(), kNameList, 1, name) ||
             !win::LoadStringListItem(library.ResourceModule(), kNameList, 2, description))
        error = "the add-on library " + library.Path() + " carries no name resource";
    if (!error.empty()) {
        std::printf("ifc2x2 %s (build %s)\n", IFC2X2_VERSION, IFC2X2_BUILD);
        std::fflush(stdout);
        std::fprintf(stderr, "ifc2x2: %s\n", Shown(error).c_str());
        return kExitOk;
    }
    std::printf("ifc2x2 %s (build %s) with %s: %s\n", IFC2X2_VERSION, IFC2X2_BUILD, name.c_str(),
                description.c_str());
    return kExitOk;
}

// The file a path names, by device and inode; none when nothing is there (yet).
std::optional<std::pair<dev_t, ino_t>> FileIdentity(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return std::make_pair(st.st_dev, st.st_ino);
}

// Whether writing `output` would replace `input`: the same file under another name, through a hard link or a
// symbolic link (also one whose folder part is a link). An output that does not exist yet is compared by the
// file its folder and name resolve to, so a link planted on the way cannot lead the write onto the input. Two
// names of which neither exists yet (a progress log and the output the run is to write) are one file when they
// resolve to the same path.
bool IsSameFile(const fs::path& output, const fs::path& input) {
    const std::optional<std::pair<dev_t, ino_t>> in = FileIdentity(input);
    if (!in) {
        std::error_code outError, inError;
        const fs::path out = fs::weakly_canonical(fs::absolute(output), outError);
        const fs::path into = fs::weakly_canonical(fs::absolute(input), inError);
        return !outError && !inError && out == into;
    }
    if (const std::optional<std::pair<dev_t, ino_t>> out = FileIdentity(output))
        return *out == *in;
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(output), ec);
    if (ec)
        return false;
    const std::optional<std::pair<dev_t, ino_t>> out = FileIdentity(resolved);
    return out && *out == *in;
}

// The property side file of a project: PROJECT.xml beside PROJECT.json, read by the add-on with the project.
fs::path SideFileOf(const fs::path& project) {
    return fs::absolute(project).replace_extension(".xml").lexically_normal();
}

// Why a file the run writes must not be written where it is named: a file the run reads that it would replace
// (one of `reads`, each with what it is, the project's property side file, a library part of the project); empty
// when there is none. The side file counts also before it exists: written, it would be read as the project's.
std::string WouldReplace(const fs::path& output, const std::vector<std::pair<fs::path, std::string>>& reads,
                         const std::optional<fs::path>& project, const host::LibraryStore* library) {
    for (const auto& [file, what] : reads)
        if (IsSameFile(output, file))
            return "it is " + what + " (" + fs::absolute(file).string() + ")";
    if (project) {
        const fs::path side = SideFileOf(*project);
        if (fs::absolute(output).lexically_normal() == side || IsSameFile(output, side))
            return "it is the property side file of the project " + fs::absolute(*project).string();
    }
    if (library)
        for (int32_t i = 1; i <= library->Count(); ++i) {
            const host::LibPart* part = library->Find(i);
            if (part && !part->file.empty() && IsSameFile(output, part->file))
                return "it is the library part " + part->file.string();
        }
    return {};
}

// The line that refuses the output a command names when writing it would replace the project's property side
// file; empty when it may be written (the project itself may be saved over).
std::string OutputRefusal(const std::optional<fs::path>& output, const std::optional<fs::path>& project) {
    if (!output)
        return {};
    const std::string why = WouldReplace(*output, {}, project, nullptr);
    return why.empty() ? why : "cannot write " + fs::absolute(*output).string() + ": " + why;
}

// The private folder an export writes into, beside its target: this, the process id, '-' and six characters.
const std::string kStagingPrefix = ".ifc2x2-export-";

// Why the project a command saves at its end cannot be written where the command line names it, found before the
// command's work: the save makes a new file beside the target and renames it into place, so one such file is
// made and taken away again (a missing folder, a file where the folder should be, a full or read-only file
// system, a target that is no regular file). Empty when it can be written.
std::string UnwritableProject(const std::optional<fs::path>& output) {
    if (!output)
        return {};
    // A killed export's folder beside the target goes as a killed save's file does (the probe takes those).
    host::RemoveLeftoverTemporaries(fs::absolute(*output).parent_path(), kStagingPrefix, true);
    host::FileReplacement probe;
    std::string error;
    return probe.Open(*output, error) ? std::string() : error; // the probe's file goes with it
}

// The library parts a command's add-on generates, taken away again when the command fails: a failed run leaves
// nothing in the host's folders (a later import would find the parts and take them for its own). The host
// makes each part as a new file, never over one that was there. A stop takes them away through the journal of
// made files kept in the home meanwhile; a killed run's journal is acted on by the next such command there.
class GeneratedPartsKeptOnSuccess {
public:
    explicit GeneratedPartsKeptOnSuccess(host::Host& host)
        : library_(host.Library()), first_(library_.createdFiles.size()) {
        if (const std::optional<fs::path>& home = host.Files().Root())
            host::OpenMadeFilesJournal(*home);
    }
    ~GeneratedPartsKeptOnSuccess() {
        if (!kept_) {
            std::error_code ec;
            for (size_t i = first_; i < library_.createdFiles.size(); ++i)
                fs::remove(library_.createdFiles[i], ec);
        }
        host::CloseMadeFilesJournal();
    }
    GeneratedPartsKeptOnSuccess(const GeneratedPartsKeptOnSuccess&) = delete;
    GeneratedPartsKeptOnSuccess& operator=(const GeneratedPartsKeptOnSuccess&) = delete;

    // The parts stay, and the journal through which a stop would take them away goes at once.
    void Keep() {
        kept_ = true;
        host::CloseMadeFilesJournal();
    }

private:
    const host::LibraryStore& library_;
    size_t first_;
    bool kept_ = false;
};

// The file of --progress-log, open for the whole run, and the moment the program started.
FILE*& ProgressLog() {
    static FILE* log = nullptr;
    return log;
}

// The --progress-log the command line names and the files its command reads, besides the project, with what
// they are. The log is opened once the command's arguments were checked and its project read, never over a file
// the run reads.
struct ProgressLogRequest {
    fs::path file;
    std::vector<std::pair<fs::path, std::string>> reads;
};
std::optional<ProgressLogRequest>& RequestedProgressLog() {
    static std::optional<ProgressLogRequest> request;
    return request;
}

// Opens the requested progress log, if any, for the run on `project` with its library; false with a reason.
bool OpenProgressLog(const std::optional<fs::path>& project, const host::LibraryStore* library, std::string& error) {
    const std::optional<ProgressLogRequest>& request = RequestedProgressLog();
    if (!request || ProgressLog())
        return true;
    std::vector<std::pair<fs::path, std::string>> reads = request->reads;
    if (project)
        reads.emplace_back(*project, "the project");
    const std::string why = WouldReplace(request->file, reads, project, library);
    if (!why.empty()) {
        error = "the progress log " + request->file.string() + " is not written: " + why;
        return false;
    }
    ProgressLog() = std::fopen(request->file.c_str(), "w");
    if (!ProgressLog()) {
        error = "cannot write the progress log " + request->file.string();
        return false;
    }
    return true;
}

std::chrono::steady_clock::time_point StartTime() {
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return start;
}

// One line per progress call: "MILLISECONDS KIND VALUE TEXT".
void LogProgress(const host::InteractionEvent& e) {
    FILE* log = ProgressLog();
    if (!log || e.kind.compare(0, 9, "progress-") != 0)
        return;
    const auto elapsed = std::chrono::steady_clock::now() - StartTime();
    const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
    std::fprintf(log, "%.3f %s %d %s\n", ms, e.kind.c_str() + 9, e.value, Shown(e.text).c_str());
}

// Shows on stderr what the host shows the user, as much as --quiet or --verbose ask for.
// The last error alert of the run, on one line: the reason of a failure the report window does not tell.
std::string gLastErrorAlert;

void EchoInteraction(const host::InteractionEvent& e) {
    if (e.kind == "alert" && e.value == hostkit::kAlertError)
        gLastErrorAlert = host::JoinedLines(e.text);
    LogProgress(e);
    if (Echo())
        Echo()->Interaction(e);
}

// Library folder entries the host skipped, as warnings.
void PrintLibraryWarnings(host::Host& host) {
    for (const std::string& w : host.Library().warnings)
        Note("warning: " + w);
}

void EchoDialog(const host::Dialog& dialog) {
    if (Echo())
        Echo()->DialogOpened(dialog);
}

void EchoDialogClosed(const host::Dialog& dialog) {
    if (Echo())
        Echo()->DialogClosed(dialog);
}

// The answers of --answers, read once before the run.
std::optional<host::Answers>& RunAnswers() {
    static std::optional<host::Answers> answers;
    return answers;
}

bool ReadAnswers(const fs::path& file, std::string& error) {
    // A regular file of bounded size only: a device or a FIFO would be read without end or wait forever.
    std::string text;
    if (!host::ReadRegularFile(file, kMaxAnswersBytes, text, error)) {
        error = "cannot read the answers file " + error;
        return false;
    }
    std::string why;
    RunAnswers() = host::ParseAnswers(text, why);
    if (!RunAnswers()) {
        error = file.string() + ": " + why;
        return false;
    }
    return true;
}

// A line the data manager's wrappers write into the report when a toolkit call fails: its code, its text and the
// call ("Error - code:25, message: The STEP physical file is malformed -- EDMIReadStepFile"), or an unknown
// failure of a call ("Error - unknown:SDAIOpenModelBN").
bool IsDataManagerCode(const std::string& line) {
    return line.rfind("Error - code:", 0) == 0 || line.rfind("Error - unknown:", 0) == 0;
}

// Everything a command that runs the add-on needs: the host with its folders, the project and the add-on.
class Run {
public:
    explicit Run(const std::optional<fs::path>& home) : session_(host_) {
        if (home)
            host_.Files().SetRoot(*home);
        else if (std::optional<fs::path> root = host::DefaultHostRoot())
            host_.Files().SetRoot(*root);
        std::error_code ec;
        fs::path self = fs::read_symlink("/proc/self/exe", ec);
        if (!ec)
            host_.Files().SetApplicationFolder(self.parent_path());
        host_.UserInteraction().echo = EchoInteraction;
        host_.UserInteraction().KeepEvents(false);
        host_.Dialogs().echo = EchoDialog;
        host_.Dialogs().echoClosed = EchoDialogClosed;
        if (const std::optional<host::Answers>& answers = RunAnswers()) {
            for (int32_t button : answers->alerts)
                host_.UserInteraction().ScriptAlertAnswer(button);
            for (const std::optional<std::string>& folder : answers->folders)
                host_.UserInteraction().ScriptFolderAnswer(folder);
            for (const std::optional<std::string>& file : answers->files)
                host_.UserInteraction().ScriptFileAnswer(file);
            for (const host::DialogScript& script : answers->dialogs)
                host_.Dialogs().Script(script);
            for (int32_t id : answers->failingDialogs)
                host_.Dialogs().FailNextRun(id);
        }
    }
    ~Run() {
        session_.Unload();
        if (Echo())
            Echo()->EndRun();
        PrintReport();
        if (size_t left = host_.Dialogs().PendingScripts())
            Note("note: " + std::to_string(left) + " dialog answers were not used (no such dialog opened)");
        // The run is the command's last act: the add-on is unloaded (its FreeData freed what it held), the
        // report and notes are written and the output files closed. Only the host's own memory is left.
        std::fflush(stdout);
        std::fflush(stderr);
        if (!kLeaksCheckedAtExit)
            gProjectKeptToTheEnd = host_.TakeProject().release();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    host::Host& Host() { return host_; }
    host::AddOnSession& Session() { return session_; }

    // The home's folders that the host hands the add-on (its data, its preferences) must be folders the run can
    // make and write in: a file in their place, or a home that cannot be written, is named here with what is
    // wrong, not found later as a database that cannot be opened.
    bool CheckHome(std::string& error) {
        const std::optional<fs::path>& home = host_.Files().Root();
        if (!home)
            return true;
        for (const char* name : {"AddOnData", "Preferences"}) {
            const fs::path folder = *home / name;
            std::error_code ec;
            fs::create_directories(folder, ec);
            if (fs::is_directory(folder))
                continue;
            const bool taken = fs::exists(fs::symlink_status(folder));
            error = "the home " + home->string() + " cannot be used: its folder " + name +
                    (taken ? " is taken by a file; remove the file" : " cannot be made (" + ec.message() + ")") +
                    (taken ? "" : "; make the home a writable folder");
            return false;
        }
        return true;
    }

    bool BindPreferences(std::string& error) {
        std::optional<fs::path> file = host_.Files().PreferencesFile();
        return !file || host_.Prefs().Bind(*file, error);
    }

    bool LoadProject(const fs::path& file, std::string& error) {
        host::Project project;
        if (!host::LoadProject(file, project, error))
            return false;
        host_.SetProject(std::move(project));
        host_.SetProjectFile(fs::absolute(file));
        projectLoaded_ = true;
        bool ok = host_.LoadProjectLibraries(error);
        PrintLibraryWarnings(host_);
        return ok;
    }

    // Loads the add-on; with a project loaded, the add-on then hears that the project was opened, as it does
    // when a user opens one in the host, so it reads the project's stored data before it runs a command.
    bool LoadAddOn(const std::string& path, std::string& error) {
        if (!session_.Load(path, error))
            return false;
        if (projectLoaded_ && session_.IsRunning())
            session_.ProjectEvent(kEventOpen);
        return true;
    }

    // Saves the open project under path as the host's "Save as" does: the project takes the new name, the
    // add-on hears of the save (its side file is written beside the new file), then the project is written.
    // When the add-on answers that it could not store its side file (it never replaces a file it did not write,
    // such as the ifcXML file an import read), the project is not written either: what it refers to would be
    // missing.
    bool SaveProjectAs(const fs::path& path, std::string& error) {
        host_.SetProjectFile(fs::absolute(path));
        if (session_.IsRunning()) {
            const HostResult heard = session_.ProjectEvent(kEventSave);
            if (heard != kOk && heard != kErrMissingService) {
                const std::string why = LastReportError(0);
                error = path.string() + ": not saved: the add-on could not store its data beside it" +
                        (why.empty() ? std::string() : ": " + why);
                return false;
            }
        }
        return SaveRunProject(host_, path, error);
    }

    // The last line of the report window that tells of an error, from line `from` on, on one line; empty when
    // there is none. The data manager's own codes are no reason a user can act on: the add-on's line about
    // the same failure says it in its words.
    // Where the add-on said nothing of its own, the data manager's account of the failure (its message, without
    // the code and the call) is the reason.
    std::string LastReportError(size_t from) {
        std::string why, account;
        std::istringstream report(host_.ReportDisplay(from));
        for (std::string line; std::getline(report, line);) {
            if (!IsDataManagerCode(line)) {
                if (Lower(line).find("error") != std::string::npos)
                    why = host::OneLine(line);
                continue;
            }
            const size_t message = line.find("message: ");
            const size_t call = line.rfind(" -- ");
            if (message != std::string::npos && call != std::string::npos && call > message + 9)
                account = host::OneLine(line.substr(message + 9, call - message - 9));
        }
        if (!why.empty())
            return why;
        return account.empty() ? gLastErrorAlert : account;
    }

    // The report window's new lines as the window shows them (ending a line where the add-on asked), on
    // standard output. The data manager's codes among them go to standard error, and only with --verbose: they
    // are the add-on's internals, and standard output holds what the command exists to print.
    void PrintReport() {
        std::string text = host_.ReportDisplay(printed_);
        printed_ = host_.ReportLines().size();
        if (text.empty())
            return;
        if (text.back() != '\n')
            text += '\n';
        const bool verbose = Echo() && Echo()->Detail() == host::EchoDetail::Verbose;
        std::string shown;
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            if (!IsDataManagerCode(line)) {
                shown += line + '\n';
                continue;
            }
            if (verbose)
                Echo()->Note(line);
            // The code's line starts with a line break of its own: the empty line it left goes with it.
            if (shown.size() >= 2 && shown.compare(shown.size() - 2, 2, "\n\n") == 0)
                shown.pop_back();
            else if (shown == "\n")
                shown.clear();
        }
        std::fputs(shown.c_str(), stdout);
        std::fflush(stdout);
    }

    // A refusal or a failed start stops every command that needs the add-on running.
    bool RequireRunning(std::string& reason) const {
        if (session_.IsRunning())
            return true;
        reason = "the add-on " + session_.StageText();
        return false;
    }

private:
    host::Host host_;
    host::AddOnSession session_;
    size_t printed_ = 0;
    bool projectLoaded_ = false;
};

// Common start of the commands that run the add-on on a project.
// The project and the progress log the command names come before the home's folders: a command refused for them
// leaves a home that was not there unmade.
bool Start(Run& run, const std::string& addonPath, const std::optional<fs::path>& project, int& exitCode) {
    std::string error;
    if (project && !run.LoadProject(*project, error)) {
        exitCode = Fail(error);
        return false;
    }
    if (!OpenProgressLog(project, project ? &run.Host().Library() : nullptr, error)) {
        Fail(error);
        exitCode = kExitUsage;
        return false;
    }
    if (!run.CheckHome(error) || !run.BindPreferences(error)) {
        exitCode = Fail(error);
        return false;
    }
    if (!run.LoadAddOn(addonPath, error)) {
        exitCode = Fail(error);
        return false;
    }
    return true;
}

// The host's data-manager commands: menu items that the add-on serves without a text of its own in its menu
// list; the host shows them under these names and delivers them as items of the add-on's menu.
struct DataManagerItem {
    int32_t item;
    const char* name;
};
constexpr DataManagerItem kDataManagerItems[] = {
    {11, "Import from Product Model Server"},
    {12, "Export to Product Model Server"},
    {13, "Import from Local EDM database"},
    {14, "Export to Local EDM database"},
    {15, "Copy from Local EDM database to Product Model Server"},
    {16, "Copy from Product Model Server to Local EDM database"},
};

const DataManagerItem* DataManagerItemOf(int32_t item) {
    for (const DataManagerItem& d : kDataManagerItems)
        if (d.item == item)
            return &d;
    return nullptr;
}

std::string MenuItemText(const host::AddOnRecord& r, int32_t listId, int32_t item) {
    std::string text;
    if (!win::LoadStringListItem(r.resourceModule, listId, item, text))
        return {};
    size_t caret = text.find('^');
    return caret == std::string::npos ? text : text.substr(0, caret);
}

int Info(const std::string& addonPath, const std::optional<fs::path>& home, const fs::path& projectFile) {
    Run run(home);
    int code = kExitOk;
    if (!Start(run, addonPath, projectFile, code))
        return code;
    host::AddOnSession& s = run.Session();
    host::Project& project = run.Host().CurrentProject();
    int elements = 0;
    for (const auto& [type, list] : project.elements)
        elements += int(list.size());
    std::printf("project:     %s: %zu stories, %d elements, %d library parts\n", Shown(projectFile.string()).c_str(),
                project.stories.size(), elements, run.Host().Library().Count());
    std::printf("add-on:      %s\n", s.Library().Path().c_str());
    const host::AddOnRecord* r = s.Record();
    if (r && !r->name.empty())
        std::printf("name:        %s: %s\n", r->name.c_str(), r->description.c_str());
    std::printf("state:       %s\n", s.StageText().c_str());
    if (s.CurrentStage() == host::AddOnSession::Stage::Registered || s.IsRunning())
        std::printf("registered:  RegisterInterface answered %s\n", ResultText(s.registerResult).c_str());
    if (!r)
        return kExitOk;
    for (const host::FileTypeRegistration& f : r->fileTypes)
        std::printf("file type:   %d: .%s \"%s\" (type '%s', creator '%s', icon %d, flags %d)\n", f.index,
                    f.extension.c_str(), f.name.c_str(), host::CodeText(f.fileTypeCode).c_str(),
                    host::CodeText(f.creatorCode).c_str(), f.icon, f.flags);
    for (const host::MenuRegistration& m : r->menus) {
        std::string title = MenuItemText(*r, m.menuListId, 1);
        std::printf("menu:        %d%s (prompts %d, position %d)\n", m.menuListId,
                    title.empty() ? "" : (" \"" + title + "\"").c_str(), m.promptListId, m.position);
        int32_t items = win::StringListItemCount(r->resourceModule, m.menuListId);
        for (int32_t i = 2; i <= items; ++i)
            std::printf("               item %d: %s\n", i - 1, MenuItemText(*r, m.menuListId, i).c_str());
        for (const DataManagerItem& d : kDataManagerItems)
            if (d.item >= items)
                std::printf("               item %d: %s (data manager)\n", d.item, d.name);
    }
    for (const host::CommandRegistration& c : r->commands)
        std::printf("command:     '%s' version %d\n", host::CodeText(c.code).c_str(), c.version);
    for (const host::PanelRegistration& p : r->panels)
        std::printf("panel:       %d for tool type %d%s%s\n", p.panelId, p.toolType,
                    p.variation ? " variation " : "", p.variation ? host::CodeText(p.variation).c_str() : "");
    std::string handlers;
    auto add = [&](const std::string& h) { handlers += (handlers.empty() ? "" : ", ") + h; };
    for (const auto& [index, fn] : r->saveHandlers)
        add("save " + std::to_string(index));
    for (const auto& [list, fn] : r->menuHandlers)
        add("menu " + std::to_string(list));
    for (const auto& [key, fn] : r->commandHandlers)
        add("command '" + host::CodeText(key.first) + "' " + std::to_string(key.second));
    if (!r->observers.empty())
        add(std::to_string(r->observers.size()) + " element observers");
    if (r->newElementHandler)
        add("new elements");
    for (const auto& [mask, fn] : r->projectEventHandlers)
        add("project events " + Hex(mask));
    if (!r->panelCallbacks.empty())
        add(std::to_string(r->panelCallbacks.size()) + " panel pages");
    if (!handlers.empty())
        std::printf("handlers:    %s\n", handlers.c_str());
    return kExitOk;
}

// The add-on's file type for an output file's extension.
const host::FileTypeRegistration* FileTypeFor(const host::AddOnRecord& r, const fs::path& file) {
    std::string ext = Lower(file.extension().string());
    if (ext == ".ifc")
        return r.FileTypeByExtension("ifc");
    if (ext == ".ifcxml" || ext == ".xml")
        return r.FileTypeByExtension("ifcxml");
    return nullptr;
}

// The line an export or import ends with on standard output: the file written, its size and the project's
// elements by count and type, e.g. "wrote house.ifc (245.1 kB): 51 elements: 13 wall, 12 window, ...".
std::string ResultLine(const fs::path& file, const host::Project& project) {
    std::error_code ec;
    const uintmax_t bytes = fs::file_size(file, ec);
    char size[32];
    if (ec)
        std::snprintf(size, sizeof size, "size unknown");
    else if (bytes < 1000)
        std::snprintf(size, sizeof size, "%ju bytes", bytes);
    else if (bytes < 1000000)
        std::snprintf(size, sizeof size, "%.1f kB", double(bytes) / 1e3);
    else
        std::snprintf(size, sizeof size, "%.1f MB", double(bytes) / 1e6);
    size_t total = 0;
    std::string byType;
    for (const auto& [type, list] : project.elements) {
        if (list.empty())
            continue;
        total += list.size();
        byType += (byType.empty() ? ": " : ", ") + std::to_string(list.size()) + " " + host::ElemTypeName(type);
    }
    return "wrote " + Shown(file.string()) + " (" + size + "): " + std::to_string(total) +
           (total == 1 ? " element" : " elements") + byType;
}

// The private folder an export writes into, beside its target, taken away with what is in it however the export
// ends; a stop signal takes it away as well.
class StagingFolder {
public:
    StagingFolder() = default;
    ~StagingFolder() {
        if (folder_.empty())
            return;
        std::error_code ec;
        fs::remove_all(folder_, ec);
        host::ForgetTemporary(file_);
        host::ForgetTemporary(folder_);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Makes the folder beside target; false with the reason when target's folder cannot be written into.
    bool Make(const fs::path& target, std::string& error) {
        std::string name = (target.parent_path() / (kStagingPrefix + host::TemporaryTag())).string();
        // A stop signal during the export removes the file being written and the folder; one that comes while
        // the folder is made waits until the folder is known.
        const host::StopSignalsHeld held;
        if (!::mkdtemp(name.data())) {
            error = "cannot write into " + target.parent_path().string() + " (" + std::strerror(errno) + ")";
            return false;
        }
        folder_ = name;
        file_ = folder_ / target.filename();
        host::RegisterTemporary(folder_, true);
        host::RegisterTemporary(file_);
        return true;
    }

    // The file the add-on writes, under the target's name.
    const fs::path& File() const { return file_; }

private:
    fs::path folder_, file_;
};

int Export(const std::string& addonPath, const std::optional<fs::path>& home, const fs::path& projectFile,
           const fs::path& output, bool from3D, std::string& resultLine) {
    std::string ext = Lower(output.extension().string());
    if (ext != ".ifc" && ext != ".ifcxml" && ext != ".xml")
        return Fail("cannot tell the format of " + output.string() + " (use .ifc, .ifcxml or .xml)");
    // The IFC file written is never the project read: it would replace the user's project.
    if (IsSameFile(output, projectFile)) {
        Fail("cannot write " + fs::absolute(output).string() + ": it is the project being exported (" +
             fs::absolute(projectFile).string() + "); name another file after -o");
        return kExitUsage;
    }
    if (const std::string refusal = OutputRefusal(output, projectFile); !refusal.empty())
        return Fail(refusal);

    // The add-on writes into a private folder beside the target, under the target's own name; only a
    // complete file replaces the target. The folder is made new under an unpredictable name (never one that
    // someone could have planted with a link in it), and a target that is no regular file is left alone. Both are
    // settled before the run starts: a target that cannot be written ends the command with the home untouched.
    fs::path target = fs::absolute(output);
    std::error_code ec;
    const fs::file_status targetStatus = fs::symlink_status(target, ec);
    if (fs::exists(targetStatus) && !fs::is_regular_file(targetStatus) && !fs::is_symlink(targetStatus))
        return Fail("cannot write " + target.string() + ": it exists and is no regular file");
    // A killed export's folder beside the target goes first; the process id in the name tells whose it is.
    host::RemoveLeftoverTemporaries(target.parent_path(), kStagingPrefix, true);
    StagingFolder staging;
    std::string error;
    if (!staging.Make(target, error))
        return Fail(error);
    const fs::path& written = staging.File();

    Run run(home);
    int code = kExitOk;
    if (!Start(run, addonPath, projectFile, code))
        return code;
    std::string reason;
    if (!run.RequireRunning(reason))
        return Fail(reason);
    const host::FileTypeRegistration* type = FileTypeFor(*run.Session().Record(), output);
    if (!type || !run.Session().Record()->SaveHandler(type->index))
        return Fail("the add-on saves no " + ext + " files");

    // The user saves from the floor plan, or from the 3D window with the 3D window's database current.
    run.Host().CurrentProject().currentDatabase = from3D ? kDatabase3D : kDatabaseFloorPlan;
    HostResult result = run.Session().Save(type->index, from3D ? kView3D : kViewFloorPlan, written.string());
    int exitCode = kExitOk;
    if (result != kOk) {
        // The report's last error says why, as for a failed import.
        const std::string why = run.LastReportError(0);
        exitCode = Fail("export failed: the add-on's save handler answered " + ResultText(result) +
                        (why.empty() ? "" : ": " + why));
    } else if (!fs::exists(written, ec)) {
        exitCode = Fail("export failed: the add-on answered success but wrote no file");
    } else {
        fs::rename(written, target, ec);
        if (ec)
            exitCode = Fail("cannot write " + target.string() + " (" + ec.message() + ")");
        else
            resultLine = ResultLine(output, run.Host().CurrentProject());
    }
    return exitCode;
}

// A report line without the kind it starts with ("Error:   The IFC file cannot be read: ..." without "Error:").
std::string WithoutKind(const std::string& line) {
    for (const char* kind : {"Error:", "Warning:"})
        if (line.rfind(kind, 0) == 0) {
            const size_t text = line.find_first_not_of(' ', std::strlen(kind));
            return text == std::string::npos ? line : line.substr(text);
        }
    return line;
}

// Whether the user closed the dialog with its Cancel button.
bool ClosedByCancel(const host::Dialog* dialog) {
    return dialog && !dialog->IsOpen() && dialog->HasItem(dialog->Result()) &&
           dialog->Item(dialog->Result()).description.kind == host::ItemKind::Button &&
           dialog->Item(dialog->Result()).text == "Cancel";
}

// A file name as a shell reads it back as one word: quoted when it holds anything but letters, digits and
// "_-.,/+=:@%", and a relative name that starts with '-' put under "./" so that it is not taken for an option.
std::string ShellWord(std::string name) {
    name = Shown(name);
    if (!name.empty() && name[0] == '-')
        name = "./" + name;
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_-.,/+=:@%", c);
    });
    if (plain)
        return name;
    std::string quoted = "'";
    for (char c : name)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The IFC file an export of `project` is suggested to write: beside it, under its stem with .ifc, or with
// "-export.ifc" when that would be the project itself (a project named .ifc).
fs::path ExportNameFor(const fs::path& project) {
    fs::path beside = fs::path(project).replace_extension(".ifc");
    if (Lower(project.extension().string()) == ".ifc" || IsSameFile(beside, project))
        beside = fs::path(project).replace_filename(project.stem().string() + "-export.ifc");
    return beside;
}

// Why a file given to import cannot be IFC, told before the add-on runs; empty when it may be. A STEP file starts
// with "ISO-10303-21;" (after blanks and comments), an ifcXML file (named .ifcxml or .xml) with '<'; a project file
// given by mistake (it starts with '{' and names the project format) points the user to export.
std::string NotAnIfcFile(const fs::path& input, bool xml) {
    std::ifstream in(input, std::ios::binary);
    std::string start(4096, '\0');
    in.read(start.data(), std::streamsize(start.size()));
    start.resize(size_t(in.gcount()));
    size_t at = start.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < start.size() && std::isspace(static_cast<unsigned char>(start[at])))
        ++at;
    if (at == start.size() && start.size() < 4096)
        return input.string() + " is not an IFC file: it is empty";
    if (at == start.size())
        return {};
    // An ifcXML file in UTF-16 starts with its byte order mark or a zero byte; the XML reader judges it.
    const bool xmlStart = start[at] == '<' || start[at] == '\0' || start.compare(0, 2, "\xFF\xFE") == 0 ||
                          start.compare(0, 2, "\xFE\xFF") == 0;
    if (xml ? xmlStart : start.compare(at, 12, "ISO-10303-21") == 0 || start.compare(at, 2, "/*") == 0)
        return {};
    const std::string name = Shown(input.string());
    if (start[at] == '{' && start.find("ifc2x2-host-project") != std::string::npos)
        return name + " is not an IFC file but a project: to write an IFC file from it, run: ifc2x2 export " +
               ShellWord(input.string()) + " -o " + ShellWord(ExportNameFor(input).string());
    // The name decides how the file is read: a file of the other IFC form is told to be renamed.
    if (xml && start.compare(at, 12, "ISO-10303-21") == 0)
        return name + " is a STEP file but is named as ifcXML (.ifcxml or .xml): rename it to end in .ifc";
    if (!xml && xmlStart)
        return name + " is an XML file but is named as STEP (.ifc): if it is ifcXML, rename it to end in .ifcxml";
    if (xml)
        return name + " is not an IFC file: it does not start with '<' as an ifcXML file does";
    return name + " is not an IFC file: it does not start with \"ISO-10303-21;\" as a STEP file does";
}

int Import(const std::string& addonPath, const std::optional<fs::path>& home, const fs::path& input,
           const std::optional<fs::path>& into, const fs::path& output, bool merge, std::string& resultLine) {
    std::error_code ec;
    const fs::file_status inputStatus = fs::status(input, ec);
    if (!fs::exists(inputStatus))
        return Fail(input.string() + ": no such file");
    if (fs::is_directory(inputStatus))
        return Fail(input.string() + ": is a folder, not a file");
    if (!fs::is_regular_file(inputStatus))
        return Fail(input.string() + ": is no regular file");
    // The project written is never the file read: it would replace the user's IFC file.
    if (IsSameFile(output, input))
        return Fail("cannot write " + fs::absolute(output).string() + ": it is the IFC file being imported (" +
                    fs::absolute(input).string() + "); nothing was imported");
    if (const std::string refusal = OutputRefusal(output, into); !refusal.empty())
        return Fail(refusal + "; nothing was imported");
    if (into && IsSameFile(*into, input))
        return Fail("cannot import " + fs::absolute(input).string() + " into itself: the project to import into is " +
                    "the IFC file being imported; nothing was imported");
    std::string ext = Lower(input.extension().string());
    bool xml = ext == ".ifcxml" || ext == ".xml";
    if (const std::string why = NotAnIfcFile(input, xml); !why.empty())
        return Fail(why);
    if (const std::string why = UnwritableProject(output); !why.empty())
        return Fail(why + "; nothing was imported");
    Run run(home);
    int code = kExitOk;
    if (!Start(run, addonPath, into, code))
        return code;
    GeneratedPartsKeptOnSuccess parts(run.Host());
    std::string reason;
    if (!run.RequireRunning(reason))
        return Fail(reason);
    HostCode command = MakeCode(xml ? "IFXI" : "IFCI");
    int32_t version = xml ? 2 : 1;
    if (!run.Session().Record()->CommandHandler(command, version))
        return Fail("the add-on handles no '" + host::CodeText(command) + "' command");
    HostResult result = run.Session().OpenFileCommand(command, version, merge ? kMergeRequest : kImportRequest,
                                                      fs::absolute(input).string());
    if (result != kOk) {
        if (ClosedByCancel(run.Host().Dialogs().LastDialog()))
            return Fail("import of " + input.string() + " cancelled in the add-on's dialog: nothing was imported");
        // The report's last error names the place and the instance; the line on standard error repeats it. A file
        // the add-on could not read is said in the report's words alone; the add-on's answer then adds nothing a
        // user needs, and --verbose shows it.
        const std::string why = run.LastReportError(0);
        const std::string answer =
            "the add-on's '" + host::CodeText(command) + "' command answered " + ResultText(result);
        if (result != kCommandRequestFailed || why.empty())
            return Fail("import of " + input.string() + " failed: " + answer + (why.empty() ? "" : ": " + why));
        if (Echo() && Echo()->Detail() == host::EchoDetail::Verbose)
            Note(answer);
        return Fail("import of " + input.string() + " failed: " + WithoutKind(why));
    }
    // The host shows the imported project as its document and tells the add-ons so; the add-on lets this first
    // event after its own import pass, and hears the save that follows.
    run.Session().ProjectEvent(kEventOpen);
    std::string error;
    {
        // The project saved names the parts: a stop that comes meanwhile waits until they are kept with it.
        const host::StopSignalsHeld held;
        if (!run.SaveProjectAs(output, error))
            return Fail(error);
        parts.Keep();
    }
    resultLine = ResultLine(output, run.Host().CurrentProject());
    return kExitOk;
}

int Menu(const std::string& addonPath, const std::optional<fs::path>& home, int32_t item, const fs::path& projectFile,
         const std::optional<fs::path>& output) {
    if (const std::string refusal = OutputRefusal(output, projectFile); !refusal.empty())
        return Fail(refusal);
    if (const std::string why = UnwritableProject(output); !why.empty())
        return Fail(why);
    Run run(home);
    int code = kExitOk;
    if (!Start(run, addonPath, projectFile, code))
        return code;
    std::string reason;
    if (!run.RequireRunning(reason))
        return Fail(reason);
    const host::AddOnRecord* r = run.Session().Record();
    if (r->menus.empty() || !r->MenuHandler(r->menus[0].menuListId))
        return Fail("the add-on has no menu");
    int32_t list = r->menus[0].menuListId;
    int32_t items = win::StringListItemCount(r->resourceModule, list);
    if (items > 0 && item >= items && !DataManagerItemOf(item))
        Note("note: the menu lists " + std::to_string(items - 1) + " items; running item " + std::to_string(item) +
             " anyway");
    GeneratedPartsKeptOnSuccess parts(run.Host());
    HostResult result = run.Session().Menu(list, item);
    if (result == kErrCancel) {
        // The user's choice, not a failure: nothing was done and nothing is saved.
        Note("menu item " + std::to_string(item) + " cancelled in the add-on's dialog: nothing done");
        return kExitOk;
    }
    if (result != kOk) {
        // The report's last error says why, as for a failed import.
        const std::string why = run.LastReportError(0);
        return Fail("menu item " + std::to_string(item) + " failed: the add-on answered " + ResultText(result) +
                    (why.empty() ? "" : ": " + why));
    }
    // A modeless dialog the command opened (the tree browser) now gets the answered actions, as the host's
    // message loop would hand them over.
    run.Session().PumpDialogs(kMaxPumpRounds);
    const host::StopSignalsHeld held; // as for an import: the parts are kept with the project saved
    if (output) {
        std::string error;
        if (!run.SaveProjectAs(*output, error))
            return Fail(error);
    }
    parts.Keep();
    return kExitOk;
}

// A tool variation as typed after --variation: four printable characters, or 0 for the type's plain tool.
std::optional<hostkit::HostCode> VariationCode(const std::string& text) {
    if (text == "0")
        return hostkit::HostCode(0);
    if (text.size() != 4)
        return std::nullopt;
    for (char c : text)
        if (c < 0x20 || c > 0x7E)
            return std::nullopt;
    return hostkit::MakeCode({text[0], text[1], text[2], text[3], 0});
}

int Settings(const std::string& addonPath, const std::optional<fs::path>& home, int32_t toolType,
             std::optional<hostkit::HostCode> variation, const fs::path& projectFile,
             const std::optional<fs::path>& output) {
    if (const std::string refusal = OutputRefusal(output, projectFile); !refusal.empty())
        return Fail(refusal);
    if (const std::string why = UnwritableProject(output); !why.empty())
        return Fail(why);
    Run run(home);
    int code = kExitOk;
    if (!Start(run, addonPath, projectFile, code))
        return code;
    std::string reason;
    if (!run.RequireRunning(reason))
        return Fail(reason);
    int32_t panelId = 0;
    int32_t closing = run.Session().RunToolSettings(toolType, variation, &panelId);
    if (closing == 0)
        return Fail("no settings page for tool type " + std::to_string(toolType) +
                    (variation ? " variation " + (*variation ? host::CodeText(*variation) : std::string("0")) : ""));
    Note("the settings page of panel " + std::to_string(panelId));
    Note(std::string("the settings dialog closed with ") + (closing == 1 ? "OK" : "Cancel"));
    // Saved as the host saves: the add-on hears of it and stores what the page wrote into the selected
    // elements' tree nodes with the project.
    if (output) {
        std::string error;
        if (!run.SaveProjectAs(*output, error))
            return Fail(error);
    }
    return kExitOk;
}

int Check(const fs::path& projectFile, const std::optional<fs::path>& output) {
    if (const std::string refusal = OutputRefusal(output, projectFile); !refusal.empty())
        return Fail(refusal);
    if (const std::string why = UnwritableProject(output); !why.empty())
        return Fail(why);
    host::Host host;
    host::Project project;
    std::string error;
    if (!host::LoadProject(projectFile, project, error))
        return Fail(error);
    host.SetProject(project);
    host.SetProjectFile(fs::absolute(projectFile));
    bool librariesLoaded = host.LoadProjectLibraries(error);
    PrintLibraryWarnings(host);
    if (!librariesLoaded)
        return Fail(error);
    if (!OpenProgressLog(projectFile, &host.Library(), error)) {
        Fail(error);
        return kExitUsage;
    }
    std::printf("%s: %zu stories\n", Shown(projectFile.string()).c_str(), project.stories.size());
    for (const auto& [type, list] : project.elements)
        std::printf("  %-8s %zu\n", host::ElemTypeName(type), list.size());
    std::printf("  library parts %d\n", host.Library().Count());
    if (output && !host::SaveProject(*output, project, error))
        return Fail(error);
    return kExitOk;
}

} // namespace

int Main(int argc, char** argv) {
    std::string addonPath = host::AddOnLibrary::DefaultPath();
    std::optional<fs::path> home;
    std::vector<std::string> args;
    std::optional<fs::path> output;
    bool from3D = false;
    bool merge = false;
    std::optional<fs::path> answersFile;
    std::optional<fs::path> progressLogFile;
    std::optional<hostkit::HostCode> variation;
    std::optional<host::EchoDetail> detail;
    StartTime();
    // Files this run makes beside the user's files go with it when it is stopped.
    host::InstallStopCleanup();
    bool helpAsked = false;
    bool versionAsked = false;
    bool optionsEnded = false;
    std::optional<std::string> unknownOption;
    std::set<std::string> valuedGiven;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // After "--" every word is a command or a file, also one that starts with '-'.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            args.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            helpAsked = true;
            continue;
        }
        if (a == "--version") {
            versionAsked = true;
            continue;
        }
        if (a == "--3d") {
            from3D = true;
            continue;
        }
        if (a == "--merge") {
            merge = true;
            continue;
        }
        if (a == "--verbose" || a == "--quiet" || a == "-v" || a == "-q") {
            const host::EchoDetail asked =
                a == "--verbose" || a == "-v" ? host::EchoDetail::Verbose : host::EchoDetail::Quiet;
            if (detail && *detail != asked) {
                std::fprintf(stderr, "ifc2x2: --verbose and --quiet exclude each other\n");
                return kExitUsage;
            }
            detail = asked;
            continue;
        }
        bool hasValue = i + 1 < argc;
        if (a == "--addon" || a == "--home" || a == "-o" || a == "--answers" || a == "--progress-log" ||
            a == "--variation") {
            if (!hasValue) {
                std::fprintf(stderr, "ifc2x2: %s needs a value (try --help)\n", a.c_str());
                return kExitUsage;
            }
            // One value each: a second one would silently win over the first.
            if (!valuedGiven.insert(a).second) {
                std::fprintf(stderr, "ifc2x2: %s given twice (try --help)\n", a.c_str());
                return kExitUsage;
            }
            std::string value = argv[++i];
            if (a == "--addon")
                addonPath = value;
            else if (a == "--home")
                home = fs::path(value);
            else if (a == "--answers")
                answersFile = fs::path(value);
            else if (a == "--progress-log")
                progressLogFile = fs::path(value);
            else if (a == "--variation") {
                variation = VariationCode(value);
                if (!variation) {
                    std::fprintf(stderr, "ifc2x2: the variation must be a four-character code or 0 (got '%s')\n",
                                 Shown(value).c_str());
                    return kExitUsage;
                }
            }
            else
                output = fs::path(value);
            continue;
        }
        // Named once the command is known; the first one only.
        if (!unknownOption)
            unknownOption = a;
    }
    const std::string command = args.empty() ? std::string() : args[0];
    if (!command.empty() && command != "help" && !HelpOf(command)) {
        std::fprintf(stderr, "ifc2x2: unknown command '%s' (try --help)\n", Shown(command).c_str());
        return kExitUsage;
    }
    if (unknownOption) {
        std::fprintf(stderr, "ifc2x2: unknown option '%s'%s (try 'ifc2x2 %s--help')\n", Shown(*unknownOption).c_str(),
                     command.empty() ? "" : (" for '" + command + "'").c_str(),
                     command.empty() ? "" : (command + " ").c_str());
        return kExitUsage;
    }
    // "help COMMAND" and "COMMAND --help": the command's help; "help" and "--help" alone: the program's.
    if (command == "help" || helpAsked) {
        const std::vector<std::string> topic(args.begin() + (command == "help" ? 1 : 0), args.end());
        if (command == "help" && topic.size() > 1) {
            std::fprintf(stderr, "ifc2x2: unexpected argument '%s' for 'help' (try 'ifc2x2 --help')\n",
                         Shown(topic[1]).c_str());
            return kExitUsage;
        }
        if (topic.empty()) {
            PrintUsage(stdout);
            return kExitOk;
        }
        const CommandHelp* help = HelpOf(topic[0]);
        if (!help) {
            std::fprintf(stderr, "ifc2x2: unknown command '%s' (try --help)\n", Shown(topic[0]).c_str());
            return kExitUsage;
        }
        PrintCommandHelp(*help);
        return kExitOk;
    }
    if (versionAsked) {
        if (!args.empty()) {
            std::fprintf(stderr, "ifc2x2: --version takes no command (got '%s')\n", Shown(command).c_str());
            return kExitUsage;
        }
        return Version(addonPath);
    }
    if (args.empty()) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    Echo().emplace(StandardErrorConsole(), detail.value_or(host::EchoDetail::Normal));
    if (home) {
        // The host's folders go under --home; a file there cannot hold them.
        std::error_code ec;
        fs::file_status status = fs::status(*home, ec);
        if (fs::exists(status) && !fs::is_directory(status)) {
            std::fprintf(stderr, "ifc2x2: --home %s is not a folder\n", Shown(home->string()).c_str());
            return kExitUsage;
        }
    }
    auto usageError = [&](const std::string& what) {
        std::fprintf(stderr, "ifc2x2: %s (try 'ifc2x2 %s --help')\n", Shown(what).c_str(), command.c_str());
        return kExitUsage;
    };
    // The words after the command: too few names what is missing, too many the first stray one.
    struct Arity {
        const char* name;
        size_t least, most;
        const char* missing;
    };
    static const Arity arities[] = {
        {"info", 1, 1, "a PROJECT"},          {"export", 1, 1, "a PROJECT"},
        {"import", 1, 2, "an IFC FILE"},      {"check", 1, 1, "a PROJECT"},
        {"menu", 2, 2, "an item N and a PROJECT"}, {"settings", 2, 2, "a tool TYPE and a PROJECT"},
    };
    for (const Arity& arity : arities) {
        if (command != arity.name)
            continue;
        const size_t words = args.size() - 1;
        if (words < arity.least)
            return usageError(command + " needs " + arity.missing);
        if (words > arity.most)
            return usageError("unexpected argument '" + args[arity.most + 1] + "' for '" + command + "'");
    }
    if ((command == "export" || command == "import") && !output)
        return usageError(command + " needs -o " + (command == "export" ? "FILE" : "PROJECT"));
    if (command == "info" && output)
        return usageError("option '-o' is not for 'info'");
    if (from3D && command != "export")
        return usageError("option '--3d' is for 'export' only");
    if (variation && command != "settings")
        return usageError("option '--variation' is for 'settings' only");
    // A merge needs the project to merge into.
    if (merge && command != "import")
        return usageError("option '--merge' is for 'import' only");
    if (merge && args.size() != 3)
        return usageError("import --merge needs the project INTO to merge into");
    if (answersFile) {
        std::string error;
        if (!ReadAnswers(*answersFile, error)) {
            // The line quotes the file: its control bytes are shown, never sent to the terminal.
            std::fprintf(stderr, "ifc2x2: %s\n", Shown(error).c_str());
            return kExitUsage;
        }
    }
    if (progressLogFile) {
        // A new or regular file only: opening a FIFO for writing waits for a reader, a device takes anything.
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(*progressLogFile, ec);
        if (fs::exists(status) && !fs::is_regular_file(status)) {
            std::fprintf(stderr, "ifc2x2: the progress log %s exists and is no regular file\n",
                         Shown(progressLogFile->string()).c_str());
            return kExitUsage;
        }
        // Opened once the command's arguments were checked and its project read (OpenProgressLog), never over
        // a file the run reads: the words of the command are files or numbers.
        ProgressLogRequest request{*progressLogFile, {}};
        for (size_t i = 1; i < args.size(); ++i)
            request.reads.emplace_back(args[i], "a file the command reads");
        if (answersFile)
            request.reads.emplace_back(*answersFile, "the answers file");
        if (output)
            request.reads.emplace_back(*output, "the command's output");
        RequestedProgressLog() = std::move(request);
    }
    if (command == "info")
        return Info(addonPath, home, args[1]);
    if (command == "export" || command == "import") {
        // The result line comes last, after the report window's lines the run printed at its end.
        std::string result;
        const int exitCode =
            command == "export"
                ? Export(addonPath, home, args[1], *output, from3D, result)
                : Import(addonPath, home, args[1], args.size() == 3 ? std::optional<fs::path>(args[2]) : std::nullopt,
                         *output, merge, result);
        if (exitCode == kExitOk && !result.empty()) {
            std::printf("%s\n", result.c_str());
            std::fflush(stdout);
        }
        return exitCode;
    }
    if (command == "check")
        return Check(args[1], output);
    if (command == "menu") {
        const std::optional<int32_t> item = SmallNumber(args[1]);
        if (!item) {
            std::fprintf(stderr, "ifc2x2: menu item must be a number from 1 (got '%s')\n", Shown(args[1]).c_str());
            return kExitUsage;
        }
        return Menu(addonPath, home, *item, args[2], output);
    }
    if (command == "settings") {
        const std::optional<int32_t> type = SmallNumber(args[1]);
        if (!type) {
            std::fprintf(stderr, "ifc2x2: the tool type must be a number from 1 (got '%s')\n", Shown(args[1]).c_str());
            return kExitUsage;
        }
        return Settings(addonPath, home, *type, variation, args[2], output);
    }
    std::fprintf(stderr, "ifc2x2: unknown command '%s' (try --help)\n", Shown(command).c_str());
    return kExitUsage;
}

int main(int argc, char** argv) {
    // One command per process: the add-on is not unmapped before the end.
    host::AddOnLibrary::KeepMappedUntilExit(true);
    // Whatever escapes a command ends the program with one line and exit code 1, never an abort.
    try {
        return Main(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    } catch (const std::exception& e) {
        return Fail(std::string("unexpected failure: ") + e.what());
    } catch (...) {
        return Fail("unexpected failure");
    }
}
