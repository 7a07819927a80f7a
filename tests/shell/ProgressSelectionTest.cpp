// The progress window and the selection report.
#include "ShellSession.h"

#include "shell/Diagnostics.h"
#include "shell/Progress.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace hostkit;

namespace {

TEST(Progress, BoundsAndCancel) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    CXProgress progress(IFCXString("Export"));
    ASSERT_TRUE(progress.IsOpen());
    progress.Start(CXString("Walls"), 100);
    EXPECT_EQ(progress.SetValue(101), 0);
    EXPECT_EQ(progress.GetValue(), 0);
    EXPECT_EQ(progress.Increment(-1), 0);
    EXPECT_EQ(progress.GetValue(), 0);
    EXPECT_EQ(progress.SetValue(50), 1);
    EXPECT_EQ(progress.Increment(25), 1);
    auto values = s.Host().UserInteraction().EventsOf("progress-value");
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back().value, 75);
    // After the user cancels, a new phase changes nothing.
    s.Host().UserInteraction().ScriptCancelProgressAt(1);
    progress.Start(CXString("Slabs"), 10);
    EXPECT_TRUE(progress.IsCancelled());
    EXPECT_STREQ(progress.GetPhase().GetText(), "Walls");
    EXPECT_EQ(progress.GetMaximum(), 100);
}

// The bar runs in percent of the phase's maximum (integer division); the text under it tells value and
// maximum, and a maximum below 1 counts as 100 for the values of the phase too.
TEST(Progress, BarInPercentAndTextOfValueAndMaximum) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    CXProgress progress(IFCXString("Export"));
    ASSERT_TRUE(progress.IsOpen());
    host::Interaction& ui = s.Host().UserInteraction();
    struct Case {
        int32_t maximum;
        int32_t value;
        int32_t percent;
        const char* text;
    };
    const Case cases[] = {{7, 3, 42, "3/7"},      {7, 7, 100, "7/7"},        {300, 1, 0, "1/300"},
                          {0, 0, 0, "0/100"},     {-5, 0, 0, "0/100"},       {0, 40, 40, "40/100"},
                          {-5, 100, 100, "100/100"}, {2000000000, 1999999999, 99, "1999999999/2000000000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ui.Clear();
        ASSERT_EQ(progress.Start(CXString("Walls"), c.maximum), 1);
        if (c.value != 0) {
            ASSERT_EQ(progress.SetValue(c.value), 1);
        }
        auto phases = ui.EventsOf("progress-phase");
        ASSERT_EQ(phases.size(), 1u);
        EXPECT_EQ(phases[0].value, 100); // the host's bar always runs to 100
        auto values = ui.EventsOf("progress-value");
        ASSERT_FALSE(values.empty());
        EXPECT_EQ(values.back().value, c.percent);
        EXPECT_EQ(values.back().text, c.text);
        EXPECT_EQ(ui.CurrentProgressText(), c.text);
        EXPECT_EQ(progress.GetMaximum(), c.maximum < 1 ? 100 : c.maximum);
    }
    // A phase whose maximum counts as 100 refuses what 100 refuses.
    ASSERT_EQ(progress.Start(CXString("Walls"), 0), 1);
    EXPECT_EQ(progress.SetValue(101), 0);
    EXPECT_EQ(progress.Increment(100), 1);
    EXPECT_EQ(progress.Increment(1), 0);
    EXPECT_EQ(progress.GetValue(), 100);
}

// A span moves the phase's value from its first to its last value as a loop goes through its items, once per
// value reached (not once per item), and a part of it covers its share of the values.
TEST(Progress, ASpanMovesTheValueOncePerStepOfALoop) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    CXProgress progress(IFCXString("Import"));
    ASSERT_TRUE(progress.IsOpen());
    host::Interaction& ui = s.Host().UserInteraction();
    struct Case {
        const char* name;
        int32_t from;
        int32_t to;
        int64_t items;
        size_t calls; // value changes the loop makes
    };
    const Case cases[] = {
        {"a million items over a hundred values", 0, 100, 1000000, 100},
        {"fewer items than values", 0, 100, 7, 7},
        {"a range in the middle of the phase", 200, 300, 5000, 100},
        {"no items", 0, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(progress.Start(CXString("Report"), 300), 1);
        progress.SetValue(c.from);
        ui.Clear();
        CXProgressSpan span(&progress, c.from, c.to, c.items);
        for (int64_t i = 0; i < c.items; ++i)
            span.Advance(i + 1);
        EXPECT_EQ(ui.EventsOf("progress-value").size(), c.calls);
        EXPECT_EQ(progress.GetValue(), c.items > 0 ? c.to : c.from);
    }
    // A sixth of 600 values for the fourth of six kinds: 300 to 400.
    ASSERT_EQ(progress.Start(CXString("Kinds"), 600), 1);
    const CXProgressSpan whole(&progress, 0, 600, 1);
    CXProgressSpan fourth = whole.Part(3, 6, 10);
    fourth.Advance(0);
    EXPECT_EQ(progress.GetValue(), 300);
    fourth.Advance(5);
    EXPECT_EQ(progress.GetValue(), 350);
    fourth.Advance(10);
    EXPECT_EQ(progress.GetValue(), 400);
    // Without a window a span does nothing.
    ui.Clear();
    CXProgressSpan none(nullptr, 0, 100, 10);
    none.Advance(10);
    EXPECT_TRUE(ui.EventsOf("progress-value").empty());
}

TEST(Progress, ThreeDEngineShowsNothing) {
    ShellSession s(kApp3DEngine);
    ASSERT_TRUE(s.Start());
    {
        CXProgress progress(IFCXString("Export"));
        EXPECT_FALSE(progress.IsOpen());
        EXPECT_EQ(progress.Start(CXString("Walls"), 10), 0);
        EXPECT_EQ(progress.SetValue(5), 0);
        EXPECT_EQ(progress.GetValue(), 0);
    }
    EXPECT_TRUE(s.Host().UserInteraction().Events().empty());
}

} // namespace

TEST(SelectionReport, ValuesKeepTheirWidth) {
    ShellSession s;
    ASSERT_TRUE(s.Start());
    GUID guid = AddElement(s.Host(), 1);
    host::Element* wall = s.Host().CurrentProject().FindElement(guid);
    ASSERT_NE(wall, nullptr);
    // A stamp beyond 32 bits and a negative-free index print whole.
    wall->Record().header.modStamp = 0x123456789ull;
    s.Host().ClearReport();
    ReportSelectedElement(1, guid);
    std::string report = s.Host().ReportText();
    EXPECT_NE(report.find("Sel: Wall  "), std::string::npos) << report;
    EXPECT_NE(report.find("{ QV_MTime:   4886718345 }"), std::string::npos) << report;
    char uid[32];
    std::snprintf(uid, sizeof uid, "{ QV_UID: %08X-", unsigned(guid.data1));
    EXPECT_NE(report.find(uid), std::string::npos) << report;
    char id[32];
    std::snprintf(id, sizeof id, "{ QV_ID: %6d }", int(wall->Record().header.index));
    EXPECT_NE(report.find(id), std::string::npos) << report;
}
