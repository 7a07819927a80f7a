// The command line at a terminal: a pseudo-terminal stands for the user's, and what the run draws on it is read
// back as the terminal receives it.
#include "support/AppFolderTest.h"
#include "support/IfcChecker.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using test_support::AppFolderTest;

constexpr const char* kEraseLine = "\r\x1b[K";
constexpr unsigned short kColumns = 72;

struct TerminalRun {
    int exitCode = -1;
    std::string shown;  // every byte the terminal received
};

// Runs the program on a pseudo-terminal of kColumns columns (its standard output and error both).
TerminalRun RunOnTerminal(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(IFC2X2_APP));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = kColumns;
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, &size);
    if (child == 0) {
        ::setenv("TERM", "xterm", 1);
        ::execv(IFC2X2_APP, argv.data());
        ::_exit(127);
    }
    TerminalRun run;
    if (child < 0)
        return run;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got > 0)
            run.shown.append(buffer, size_t(got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;  // EIO once the program has ended and closed its side
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

class TerminalRunTest : public AppFolderTest {
protected:
    TerminalRunTest() : AppFolderTest("ifc2x2-terminal-") {}
};

TEST_F(TerminalRunTest, ExportDrawsItsProgressOverOneLineAndLeavesTheDialogsAnswerAndTheResultLine) {
    const std::string written = (folder_ / "house.ifc").string();
    const TerminalRun run = RunOnTerminal({"--home", (folder_ / "home").string(), "export",
                                           std::string(HOST_EXAMPLES_DIR) + "/house.json", "-o", written});
    ASSERT_EQ(run.exitCode, 0) << run.shown;
    EXPECT_TRUE(test_support::PassesIfcChecker(written));

    // Lines that stay on the screen end with a line break: the options dialog's answer and the result line,
    // nothing of the progress.
    EXPECT_EQ(Occurrences(run.shown, "\n"), 2u) << run.shown;
    EXPECT_NE(run.shown.find("ifc2x2: dialog \"IFC 2x Edition 2 Options\": OK\r\n"), std::string::npos) << run.shown;
    // The progress is drawn again and again over the same line, with its bar, and taken away at the end.
    EXPECT_GT(Occurrences(run.shown, std::string(kEraseLine) + "ifc2x2: ["), 10u) << run.shown;
    EXPECT_NE(run.shown.find("Conversion to IFC Product"), std::string::npos);
    EXPECT_NE(run.shown.find("Writing the STEP file"), std::string::npos);
    // The last progress line is taken away, and the result line follows: the file, its size, the house's
    // 51 elements by type.
    const size_t erased = run.shown.rfind(kEraseLine);
    ASSERT_NE(erased, std::string::npos) << run.shown;
    const std::string result = run.shown.substr(erased + std::string(kEraseLine).size());
    EXPECT_EQ(result.rfind("wrote " + written + " (", 0), 0u) << result;
    EXPECT_NE(result.find(" kB): 51 elements: 13 wall, "), std::string::npos) << result;
    EXPECT_EQ(Occurrences(result, "\r\n"), 1u) << result;
    EXPECT_EQ(result.substr(result.size() - 2), "\r\n") << result;
    // Every drawing fits the terminal's width: a longer one would wrap and leave its start behind (after the
    // last erasing comes the result line, a line of its own).
    size_t start = 0;
    for (size_t at = run.shown.find(kEraseLine); at < erased; at = run.shown.find(kEraseLine, start)) {
        start = at + std::string(kEraseLine).size();
        const size_t end = run.shown.find_first_of("\r\n", start);
        const std::string drawn = run.shown.substr(start, end == std::string::npos ? std::string::npos : end - start);
        EXPECT_LT(drawn.size(), size_t(kColumns)) << drawn;
    }
}

// What the progress line showed, drawing by drawing: the texts between two erasings, up to the result line.
std::vector<std::string> Drawings(const std::string& shown) {
    std::vector<std::string> drawn;
    const std::string erase = kEraseLine;
    size_t at = shown.find(erase);
    while (at != std::string::npos) {
        const size_t start = at + erase.size();
        const size_t next = shown.find(erase, start);
        const std::string text = shown.substr(start, next == std::string::npos ? std::string::npos : next - start);
        if (next == std::string::npos)
            break;  // the result line after the last erasing
        drawn.push_back(text);
        at = next;
    }
    return drawn;
}

// A drawing's count ("3/13"); empty when it shows none.
std::string CountOf(const std::string& line) {
    const size_t bar = line.find("] ");
    if (bar == std::string::npos)
        return {};
    const size_t space = line.find(' ', bar + 2);
    return space == std::string::npos ? std::string() : line.substr(bar + 2, space - bar - 2);
}

// Every phase of an export and of an import is named on the line as it runs, the writing of the file included; a
// bar stands only beside a count; the line never goes blank between two windows, and the last phase stays until the
// result line takes its place. A phase that has ended shows its whole count ("13/13"), though the add-on's last
// value is its last item's position. The add-on reading its own resources is no phase of the user's.
TEST_F(TerminalRunTest, EveryPhaseIsNamedAndTheLineNeverGoesBlank) {
    const std::string project = (folder_ / "house.json").string();
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> phases;  // in the order they run; the last one shown until the end
    };
    const Case cases[] = {
        {"export",
         {"export", std::string(HOST_EXAMPLES_DIR) + "/house.json", "-o", (folder_ / "house.ifc").string()},
         {"IFC tree synchronization", "Conversion to IFC Product", "Processing the space relations",
          "Writing the STEP file"}},
        {"import",
         {"import", std::string(IFC2X2_IMPORT_FIXTURES) + "/house.ifc", "-o", project},
         {"Reading the STEP file", "Conversion from IFC Product", "Saving the project"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"--home", (folder_ / "home").string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const TerminalRun run = RunOnTerminal(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.shown;
        EXPECT_EQ(run.shown.find(std::string(kEraseLine) + kEraseLine), std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find("ResID"), std::string::npos) << run.shown;
        const std::vector<std::string> drawn = Drawings(run.shown);
        ASSERT_FALSE(drawn.empty()) << run.shown;
        size_t phase = 0;
        for (const std::string& line : drawn) {
            EXPECT_FALSE(line.empty()) << run.shown;
            const size_t bar = line.find("] ");
            if (bar != std::string::npos)
                EXPECT_TRUE(bar + 2 < line.size() && std::isdigit(static_cast<unsigned char>(line[bar + 2])) &&
                            line.find('/', bar) != std::string::npos)
                    << "a bar without a count: " << line;
            if (phase < c.phases.size() && line.find(c.phases[phase]) != std::string::npos)
                ++phase;
        }
        EXPECT_EQ(phase, c.phases.size()) << "not named in turn: " << (phase < c.phases.size() ? c.phases[phase] : "")
                                          << "\n" << run.shown;
        EXPECT_NE(drawn.back().find(c.phases.back()), std::string::npos) << drawn.back();
        // A new window or phase is drawn at once with its name alone: the drawing before it is its phase's last.
        size_t ended = 0;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const std::string count = CountOf(drawn[i]);
            if (count.empty() || (i + 1 < drawn.size() && !CountOf(drawn[i + 1]).empty()))
                continue;
            const size_t slash = count.find('/');
            ASSERT_NE(slash, std::string::npos) << drawn[i];
            EXPECT_EQ(count.substr(0, slash), count.substr(slash + 1)) << "a phase left short of its end: " << drawn[i];
            ++ended;
        }
        EXPECT_GE(ended, c.phases.size() - 1) << run.shown;
    }
}

// A read that fails leaves its bar where it stopped: the line before the failure never shows the phase complete.
TEST_F(TerminalRunTest, AFailedReadIsNeverDrawnComplete) {
    std::ifstream in(std::string(IFC2X2_IMPORT_FIXTURES) + "/house.ifc", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case {
        const char* name;
        std::string text;
    };
    std::string badEnumeration = whole;
    const size_t at = badEnumeration.find("\n#14=");
    ASSERT_NE(at, std::string::npos);
    badEnumeration.insert(at + 1, "#99999=IFCWALL(.NOT AN ENUMERATION);\n");
    const Case cases[] = {{"truncated", whole.substr(0, whole.size() / 2)}, {"bad-enumeration", badEnumeration}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (folder_ / (std::string(c.name) + ".ifc")).string();
        std::ofstream(file, std::ios::binary) << c.text;
        const TerminalRun run = RunOnTerminal({"--home", (folder_ / "home").string(), "import", file, "-o",
                                               (folder_ / (std::string(c.name) + ".json")).string()});
        ASSERT_EQ(run.exitCode, 1) << run.shown;
        ASSERT_NE(run.shown.find("Reading the STEP file"), std::string::npos) << run.shown;
        for (const std::string& line : Drawings(run.shown)) {
            const std::string count = CountOf(line);
            const size_t slash = count.find('/');
            if (slash != std::string::npos)
                EXPECT_NE(count.substr(0, slash), count.substr(slash + 1)) << "drawn complete: " << line;
        }
    }
}

TEST_F(TerminalRunTest, VerboseAndQuietDrawNoProgressLine) {
    struct Case {
        const char* detail;
        size_t lines;  // how many lines the run leaves on the screen, at least
        bool anyLine;
    };
    for (const Case c : {Case{"--verbose", 100, true}, Case{"--quiet", 0, false}}) {
        SCOPED_TRACE(c.detail);
        const std::string written = (folder_ / "house.ifc").string();
        const TerminalRun run = RunOnTerminal({c.detail, "--home", (folder_ / "home").string(), "export",
                                               std::string(HOST_EXAMPLES_DIR) + "/house.json", "-o", written});
        ASSERT_EQ(run.exitCode, 0) << run.shown;
        EXPECT_EQ(Occurrences(run.shown, "\x1b[K"), 0u);
        if (c.anyLine)
            EXPECT_GE(Occurrences(run.shown, "\n"), c.lines);
        else {  // only the result line, on standard output
            EXPECT_EQ(run.shown.rfind("wrote " + written + " (", 0), 0u) << run.shown;
            EXPECT_EQ(Occurrences(run.shown, "\n"), 1u) << run.shown;
        }
        EXPECT_EQ(Occurrences(run.shown, "\nwrote " + written + " ("), c.anyLine ? 1u : 0u) << run.shown;
    }
}

} // namespace
