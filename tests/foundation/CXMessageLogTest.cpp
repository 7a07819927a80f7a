// The report log: line splitting, the wait before initialisation, bounded formatting and the last line.
#include "foundation/CXMessageLog.h"
#include "math/Vec3.h"
#include "hostlayer/HostLayer.h"
#include "support/HostedAddOn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Feeds text to CXMessageLog and compares the lines that reach the host of a HostedAddOn. Text
// collects in the log's current line until a break, EndLine or destruction sends it, so the tests
// look at both the host's lines and the text still pending. A test with its own log declares the
// add-on first, so that the log's destructor still finds a host. Whether text is sent at all
// depends on the shared flag behind SetExtensionInitialised.
std::vector<std::string> Lines(HostedAddOn& addOn) {
    std::vector<std::string> texts;
    for (const auto& line : addOn.Host().ReportLines())
        texts.push_back(line.text);
    return texts;
}

using Texts = std::vector<std::string>;

TEST(CXMessageLog, SplitsTextsIntoLines) {
    HostedAddOn addOn;
    CXMessageLog log;
    log.Append("abc");
    EXPECT_TRUE(Lines(addOn).empty());
    log.Append("def\n");
    EXPECT_EQ(Lines(addOn), Texts{"abcdef"});
    EXPECT_EQ(log.GetLineCount(), 1);

    log.Append("\n"); // an empty line, not counted
    EXPECT_EQ(Lines(addOn), (Texts{"abcdef", ""}));
    EXPECT_EQ(log.GetLineCount(), 1);

    addOn.Host().ClearReport();
    log.Append("x\r\ny"); // "\n" wins: the carriage return stays in the line
    log.Append("p\rq");   // no "\n" in this text: "\r" breaks it
    // The "y" left pending by the first text is joined by the "p" of the second.
    EXPECT_EQ(Lines(addOn), (Texts{"x\r", "yp"}));
    EXPECT_STREQ(log.GetCurrentLine().GetText(), "q");
    log.EndLine();
    // EndLine sends the line with a "\n" on it, whereas a break found by Append is dropped from
    // the line.
    EXPECT_EQ(Lines(addOn), (Texts{"x\r", "yp", "q\n"}));
    // "abcdef", "x\r", "yp" and "q\n" make four; clearing the host's report does not reset the
    // log's own count.
    EXPECT_EQ(log.GetLineCount(), 4);
    EXPECT_EQ(addOn.Host().ReportLines()[0].style, CXMessageLog::kReportStyle);
}

TEST(CXMessageLog, NumbersLabelsAndVectorsTakePartInLines) {
    HostedAddOn addOn;
    CXMessageLog log;
    log.AppendShort(-3).Append(" ").AppendInt(-2147483647 - 1).Append(" ").AppendLong(-5000000000LL);
    log.Append(" ").AppendUnsigned(4294967296ULL).Append(" ").AppendReal(0.25).Append(" ");
    log.AppendLabel(1).AppendVec3(Vec3(1, 2, 3)).Append(CXString("\n"));
    EXPECT_EQ(Lines(addOn),
              Texts{"-3 -2147483648 -5000000000 4294967296 0.25 Name:                "
                    "(1.0000000000, 2.0000000000, 3.0000000000)"});

    addOn.Host().ClearReport();
    // A null format and an empty text add nothing, or the error line below would not start the
    // report.
    log.AppendFormat(nullptr);
    log.AppendFormatText(CXString(""), 5);
    log.AppendFormatText(IFCXString(MessageKind::Error, 14));
    log.AppendFormat("%d/%s\n", 7, "x");
    EXPECT_EQ(Lines(addOn), (Texts{"Error:   Allocation failed, probably memory full!\r", "7/x"}));
}

TEST(CXMessageLog, LongFormattedTextsAreCutNotOverrun) {
    HostedAddOn addOn;
    CXMessageLog log;
    std::string big(3000, 'z');
    log.AppendFormat("%s", big.c_str());
    EXPECT_EQ(log.GetCurrentLine().GetLength(), CXMessageLog::kFormatBuffer - 1);
    // Formatted in full this would be 6000 characters; each call adds at most kFormatBuffer - 1,
    // leaving one place for the terminating null.
    log.AppendFormatText(CXString("%s%s"), big.c_str(), big.c_str());
    EXPECT_EQ(log.GetCurrentLine().GetLength(), 2 * (CXMessageLog::kFormatBuffer - 1));
}

TEST(CXMessageLog, LongLinesGoOutInPiecesAndReleaseTheirBuffer) {
    HostedAddOn addOn;
    CXMessageLog log;
    std::string text(5000, 'w');
    log.Append(text.c_str()).Append("\n");
    const auto& lines = addOn.Host().ReportLines();
    ASSERT_EQ(lines.size(), 20u); // 19 pieces of 255 and one of 155
    EXPECT_EQ(addOn.Host().ReportText(), text);
    // The 20 pieces count as one line, since only one break ended them.
    EXPECT_EQ(log.GetLineCount(), 1);
    EXPECT_EQ(log.GetCurrentLine().GetCapacity(), CXMessageLog::kLineCapacity);
}

TEST(CXMessageLog, TextBeforeInitialisationWaits) {
    HostedAddOn addOn;
    SetExtensionInitialised(false);
    CXMessageLog log;
    log.Append("early\nwords");
    EXPECT_TRUE(Lines(addOn).empty());
    SetExtensionInitialised(true);
    log.Append(" later");
    // The early break neither splits the text nor shows in it, and the first append after
    // initialisation sends what waited.
    EXPECT_EQ(Lines(addOn), Texts{"earlywords later"});
}

TEST(CXMessageLog, DestructionSendsThePendingLineOnlyWhileInitialised) {
    HostedAddOn addOn;
    {
        CXMessageLog log;
        log.Append("last words");
    }
    EXPECT_EQ(Lines(addOn), Texts{"last words\n"});
    addOn.Host().ClearReport();
    {
        CXMessageLog log;
        log.Append("unsent");
        // Cleared before the closing brace, so the destructor runs with the flag already off.
        SetExtensionInitialised(false);
    }
    EXPECT_TRUE(Lines(addOn).empty());
}

TEST(CXMessageLog, TheGlobalLogReachesTheHost) {
    HostedAddOn addOn;
    // This log outlives the test, so the break also keeps text from staying pending in it.
    gMessageLog.Append("global\n");
    EXPECT_EQ(Lines(addOn), Texts{"global"});
}

} // namespace
