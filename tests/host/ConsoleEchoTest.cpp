// What the command line writes on standard error of dialogs, alerts and progress, at each level of detail, on a
// terminal and elsewhere.
#include "host/ConsoleEcho.h"

#include "hostkit/HostApi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using host::ConsoleEcho;
using host::EchoConsole;
using host::EchoDetail;
using host::InteractionEvent;

// The echo writing into a memory file, the terminal's width and detail chosen by the test.
class EchoCapture {
public:
    EchoCapture(EchoDetail detail, bool terminal, int32_t width = 80)
        : detail_(detail), terminal_(terminal), width_(width), file_(open_memstream(&buffer_, &size_)),
          echo_(Console(file_, terminal, width, std::chrono::milliseconds(0)), detail) {}
    ~EchoCapture() {
        std::fclose(file_);
        std::free(buffer_);
    }
    EchoCapture(const EchoCapture&) = delete;
    EchoCapture& operator=(const EchoCapture&) = delete;

    ConsoleEcho& Echo() { return echo_; }
    // Redraws closer together than this are skipped (the capture draws every change unless told otherwise).
    void SetRedrawInterval(std::chrono::milliseconds interval) {
        echo_ = ConsoleEcho(Console(file_, terminal_, width_, interval), detail_);
    }
    void Send(const std::vector<InteractionEvent>& events) {
        for (const InteractionEvent& e : events)
            echo_.Interaction(e);
    }
    std::string Text() {
        std::fflush(file_);
        return std::string(buffer_, size_);
    }

private:
    static EchoConsole Console(std::FILE* file, bool terminal, int32_t width, std::chrono::milliseconds interval) {
        EchoConsole console;
        console.out = file;
        console.terminal = terminal;
        console.width = width;
        console.redrawInterval = interval;  // 0: every change drawn, the test sees each
        return console;
    }

    EchoDetail detail_;
    bool terminal_;
    int32_t width_;
    char* buffer_ = nullptr;
    size_t size_ = 0;
    std::FILE* file_;
    ConsoleEcho echo_;
};

InteractionEvent Open(const std::string& title) { return {"progress-open", title, 1, 0}; }
InteractionEvent Phase(const std::string& text) { return {"progress-phase", text, 100, 0}; }
InteractionEvent Value(int32_t value, const std::string& count) { return {"progress-value", count, value, 0}; }
InteractionEvent Text(const std::string& count) { return {"progress-text", count, 0, 0}; }
InteractionEvent Close() { return {"progress-close", "", 0, 0}; }

// The parse of one of the add-on's resources, two windows of one title (the export opens one per element kind), a
// window that never moves (the file being written) and one more phase.
const std::vector<InteractionEvent> kRun = {
    Open("Params (ResID:1003)"), Phase("XML Parsing"), Value(77, "77/100"), Close(),
    Open("Conversion"), Phase("Walls"), Value(0, "0/2"), Value(50, "1/2"), Value(100, "2/2"), Close(),
    Open("Conversion"), Phase("Slabs"), Value(0, "0/1"), Value(100, "1/1"), Close(),
    Open("Idle"), Phase("Idle"), Value(0, "0/1"), Close(),
    Open("Writing"), Phase("Writing"), Value(100, "1/1"), Close(),
};

TEST(ConsoleEchoTest, ALogGetsALinePerPhaseAndNoneForReadingAResource) {
    struct Case {
        EchoDetail detail;
        const char* expected;
    };
    const Case cases[] = {
        {EchoDetail::Normal, "ifc2x2: Conversion\nifc2x2: Idle\nifc2x2: Writing\n"},
        {EchoDetail::Quiet, ""},
        {EchoDetail::Verbose,
         "ifc2x2: Params (ResID:1003)\nifc2x2:   XML Parsing\nifc2x2:   77/100\n"
         "ifc2x2: Conversion\nifc2x2:   Walls\nifc2x2:   0/2\nifc2x2:   1/2\nifc2x2:   2/2\n"
         "ifc2x2: Conversion\nifc2x2:   Slabs\nifc2x2:   0/1\nifc2x2:   1/1\n"
         "ifc2x2: Idle\nifc2x2:   Idle\nifc2x2:   0/1\n"
         "ifc2x2: Writing\nifc2x2:   Writing\nifc2x2:   1/1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.detail));
        EchoCapture capture(c.detail, false);
        capture.Send(kRun);
        EXPECT_EQ(capture.Text(), c.expected);
    }
}

TEST(ConsoleEchoTest, ATerminalGetsOneLineDrawnOverItselfAndTakenAwayAtTheEnd) {
    EchoCapture capture(EchoDetail::Normal, true);
    // A phase without a count yet shows its name, no empty bar.
    capture.Send({Open("Conversion"), Phase("Walls"), Value(50, "1/2")});
    EXPECT_EQ(capture.Text(), "\r\x1b[Kifc2x2: Conversion"
                              "\r\x1b[Kifc2x2: Conversion: Walls"
                              "\r\x1b[Kifc2x2: [##########----------] 1/2 Conversion: Walls");
    // A line of its own in between takes the progress line away and draws it again below.
    size_t before = capture.Text().size();
    capture.Echo().Note("warning: a part was skipped");
    EXPECT_EQ(capture.Text().substr(before),
              "\r\x1b[Kifc2x2: warning: a part was skipped\n"
              "\r\x1b[Kifc2x2: [##########----------] 1/2 Conversion: Walls");
    // A closed window's line stays until the next window is drawn over it: the screen never goes blank between
    // two windows. A closed window's phase has ended: it is drawn done first.
    before = capture.Text().size();
    capture.Send({Close(), Open("Writing"), Phase("Writing"), Close()});
    EXPECT_EQ(capture.Text().substr(before), "\r\x1b[Kifc2x2: [####################] 2/2 Conversion: Walls"
                                             "\r\x1b[Kifc2x2: Writing");
    // The run's end takes it away.
    capture.Echo().ClearProgressLine();
    EXPECT_EQ(capture.Text().substr(before), "\r\x1b[Kifc2x2: [####################] 2/2 Conversion: Walls"
                                             "\r\x1b[Kifc2x2: Writing\r\x1b[K");
}

TEST(ConsoleEchoTest, ATerminalDrawsTheFirstCountAndTheEndOfAPhaseHoweverSoonTheyCome) {
    EchoCapture capture(EchoDetail::Normal, true);
    capture.SetRedrawInterval(std::chrono::hours(1));
    capture.Send({Open("Conversion"), Phase("Walls"), Value(0, "0/3"), Value(33, "1/3"), Value(100, "3/3")});
    EXPECT_EQ(capture.Text(), "\r\x1b[Kifc2x2: Conversion"
                              "\r\x1b[Kifc2x2: Conversion: Walls"
                              "\r\x1b[Kifc2x2: [--------------------] 0/3 Conversion: Walls"
                              "\r\x1b[Kifc2x2: [####################] 3/3 Conversion: Walls");
    // A count set as a text before its value (the project's save) is drawn with the value that follows it.
    const size_t before = capture.Text().size();
    capture.SetRedrawInterval(std::chrono::milliseconds(0));
    capture.Send({Open("Saving"), Phase("Saving"), Text("2/5"), Value(40, "2/5"), Text("5/5"), Value(100, "5/5")});
    EXPECT_EQ(capture.Text().substr(before), "\r\x1b[Kifc2x2: Saving"
                                             "\r\x1b[Kifc2x2: [########------------] 2/5 Saving"
                                             "\r\x1b[Kifc2x2: [####################] 5/5 Saving");
}

// The add-on sets each item's position as the item starts: a phase's last value is short of its end. A phase that
// ends, by the next one starting or its window closing, is drawn done however soon it ends.
TEST(ConsoleEchoTest, ATerminalDrawsAPhaseThatEndsAsDone) {
    EchoCapture capture(EchoDetail::Normal, true);
    capture.SetRedrawInterval(std::chrono::hours(1));
    capture.Send({Open("Conversion"), Phase("Walls"), Value(0, "0/3"), Value(33, "1/3"), Value(66, "2/3"),
                  Phase("Slabs"), Value(0, "0/2"), Value(50, "1/2"), Close()});
    EXPECT_EQ(capture.Text(), "\r\x1b[Kifc2x2: Conversion"
                              "\r\x1b[Kifc2x2: Conversion: Walls"
                              "\r\x1b[Kifc2x2: [--------------------] 0/3 Conversion: Walls"
                              "\r\x1b[Kifc2x2: [####################] 3/3 Conversion: Walls"
                              "\r\x1b[Kifc2x2: Conversion: Slabs"
                              "\r\x1b[Kifc2x2: [--------------------] 0/2 Conversion: Slabs");
    // A closed window's phase is drawn done once the next window opens. A phase drawn at its end already is not
    // drawn again; a count that is not the add-on's "value/maximum" is left as it is.
    const size_t before = capture.Text().size();
    capture.Send({Open("Saving"), Phase("Saving"), Value(100, "5/5"), Close(), Open("Other"), Phase("Other"),
                  Value(40, "some"), Close()});
    EXPECT_EQ(capture.Text().substr(before), "\r\x1b[Kifc2x2: [####################] 2/2 Conversion: Slabs"
                                             "\r\x1b[Kifc2x2: Saving"
                                             "\r\x1b[Kifc2x2: [####################] 5/5 Saving"
                                             "\r\x1b[Kifc2x2: Other"
                                             "\r\x1b[Kifc2x2: [########------------] some Other");
}

// The last window's phase is drawn done when the run ends well; an error after it leaves it where it stopped, so
// that a failed read never shows a complete bar.
TEST(ConsoleEchoTest, ATerminalDrawsTheLastPhaseDoneOnlyWhenNoErrorFollowsIt) {
    const std::string stopped = "\r\x1b[Kifc2x2: Reading\r\x1b[Kifc2x2: Reading: Parsing"
                                "\r\x1b[Kifc2x2: [######--------------] 30/100 Reading: Parsing";
    {
        EchoCapture capture(EchoDetail::Normal, true);
        capture.Send({Open("Reading"), Phase("Parsing"), Value(30, "30/100"), Close()});
        capture.Echo().EndRun();
        EXPECT_EQ(capture.Text(), stopped + "\r\x1b[Kifc2x2: [####################] 100/100 Reading: Parsing" +
                                      "\r\x1b[K");
    }
    for (const InteractionEvent& failure :
         {InteractionEvent{"error", "", 0, 0}, InteractionEvent{"alert", "bad file", hostkit::kAlertError, 1}}) {
        SCOPED_TRACE(failure.kind);
        EchoCapture capture(EchoDetail::Normal, true);
        capture.Send({Open("Reading"), Phase("Parsing"), Value(30, "30/100"), Close()});
        if (failure.kind == "error")
            capture.Echo().Error("import failed");
        else
            capture.Send({failure});
        capture.Send({Open("Cleaning up")});
        capture.Echo().EndRun();
        EXPECT_EQ(capture.Text().find("100/100"), std::string::npos) << capture.Text();
        EXPECT_EQ(capture.Text().substr(0, stopped.size()), stopped);
    }
}

TEST(ConsoleEchoTest, ATerminalShowsNoWindowOfReadingAResource) {
    EchoCapture capture(EchoDetail::Normal, true);
    capture.Send({Open("Params (ResID:1003)"), Phase("XML Parsing"), Value(77, "77/100"), Close()});
    EXPECT_EQ(capture.Text(), "");
}

TEST(ConsoleEchoTest, TheProgressLineFitsANarrowTerminalAndCutsNoCharacter) {
    EchoCapture capture(EchoDetail::Normal, true, 40);
    // 39 columns: "ü" is two bytes, and the first of them would be the 40th.
    capture.Send({Open("S"), Phase("W\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC"), Value(50, "1/2")});
    const std::string text = capture.Text();
    const std::string last = text.substr(text.rfind("\x1b[K") + 3);
    EXPECT_EQ(last, "ifc2x2: [##########----------] 1/2 S: W");
    EXPECT_LE(last.size(), 39u);
}

TEST(ConsoleEchoTest, AlertsAreOneLineAndOnlyErrorsStayWhenQuiet) {
    const std::vector<InteractionEvent> alerts = {
        {"alert", "Go on? [Yes] [No]", hostkit::kAlertQuestion, 2},
        {"alert", "Error:   It failed. [OK]", hostkit::kAlertError, 1},
    };
    EchoCapture normal(EchoDetail::Normal, false);
    normal.Send(alerts);
    EXPECT_EQ(normal.Text(), "ifc2x2: question: Go on? [Yes] [No] (answered 2)\n"
                             "ifc2x2: error: Error:   It failed. [OK] (answered 1)\n");
    EchoCapture quiet(EchoDetail::Quiet, false);
    quiet.Send(alerts);
    quiet.Echo().Note("warning: left out");
    quiet.Echo().Error("export failed");
    EXPECT_EQ(quiet.Text(), "ifc2x2: error: Error:   It failed. [OK] (answered 1)\nifc2x2: export failed\n");
}

TEST(ConsoleEchoTest, ADialogIsItsTitleAndTheButtonThatClosedIt) {
    host::DialogKit kit;
    std::string error;
    ASSERT_TRUE(kit.AddDescriptionText("dialog 5 \"Options\"\nbutton \"OK\"\nbutton \"Cancel\"\ncheck \"Walls\"\n", error))
        << error;
    EchoCapture normal(EchoDetail::Normal, false);
    EchoCapture verbose(EchoDetail::Verbose, false);
    kit.echo = [&](const host::Dialog& d) {
        normal.Echo().DialogOpened(d);
        verbose.Echo().DialogOpened(d);
    };
    kit.echoClosed = [&](const host::Dialog& d) {
        normal.Echo().DialogClosed(d);
        verbose.Echo().DialogClosed(d);
    };
    host::DialogScript cancel;
    cancel.dialogId = 5;
    cancel.actions.push_back(host::DialogAction{host::DialogAction::Kind::Click, 2, {}, 0, 0});
    kit.Script(cancel);
    kit.RunModal(5, {});  // the script's Cancel
    kit.RunModal(5, {});  // no script left: the defaults
    EXPECT_EQ(normal.Text(), "ifc2x2: dialog \"Options\": Cancel\nifc2x2: dialog \"Options\": OK\n");
    const std::string shown = verbose.Text();
    EXPECT_NE(shown.find("ifc2x2: dialog 5 \"Options\"\nifc2x2:   1 button: OK\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("ifc2x2:   3 check [ ] Walls\nifc2x2: dialog \"Options\": Cancel\n"), std::string::npos)
        << shown;
}

} // namespace
