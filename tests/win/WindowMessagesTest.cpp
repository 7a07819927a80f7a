// Registered window messages: one id per name, process-wide, from 0xC000.
#include "win/WindowMessages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(WindowMessages, OneIdPerNameWhateverTheCase) {
    uint32_t ok = win::RegisterWindowMessage("test_FileNameOK");
    EXPECT_GE(ok, win::kFirstRegisteredMessage);
    EXPECT_LE(ok, win::kLastRegisteredMessage);
    EXPECT_EQ(win::RegisterWindowMessage("test_FileNameOK"), ok);
    EXPECT_EQ(win::RegisterWindowMessage("TEST_filenameok"), ok);
    EXPECT_EQ(win::RegisteredWindowMessage("Test_FileNameOk"), ok);
    uint32_t other = win::RegisterWindowMessage("test_ShareViolation");
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, ok);
    EXPECT_EQ(win::RegisterWindowMessage(nullptr), 0u);
    EXPECT_EQ(win::RegisterWindowMessage(""), 0u);
    EXPECT_EQ(win::RegisteredWindowMessage("test_never registered"), 0u);
    EXPECT_EQ(win::RegisteredWindowMessage(nullptr), 0u);
}

// Threads registering the same names at once agree on their ids, and no two names share one.
TEST(WindowMessages, ConcurrentRegistrationsAgree) {
    constexpr int kThreads = 4, kNames = 50;
    std::vector<std::vector<uint32_t>> seen(kThreads, std::vector<uint32_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int n = 0; n < kNames; ++n)
                seen[size_t(t)][size_t(n)] = win::RegisterWindowMessage(("concurrent-" + std::to_string(n)).c_str());
        });
    for (std::thread& th : threads)
        th.join();
    std::set<uint32_t> distinct(seen[0].begin(), seen[0].end());
    EXPECT_EQ(distinct.size(), size_t(kNames));
    EXPECT_EQ(distinct.count(0u), 0u);
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[size_t(t)], seen[0]);
}

// When every id is taken a new name gets 0, and names registered before keep theirs. Run in a child process
// so that the full table does not reach the other tests.
TEST(WindowMessagesDeathTest, FullTableAnswersZeroForNewNames) {
    EXPECT_EXIT(
        {
            uint32_t first = win::RegisterWindowMessage("kept");
            uint32_t last = first;
            for (int n = 0; last != 0; ++n) {
                uint32_t id = win::RegisterWindowMessage(("filler-" + std::to_string(n)).c_str());
                if (id == 0)
                    break;
                last = id;
            }
            bool ok = last == win::kLastRegisteredMessage && win::RegisterWindowMessage("one more") == 0 &&
                      win::RegisterWindowMessage("KEPT") == first;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
