// The kept story table: read from the host once per scope, it answers as the host's table does through any
// sequence of story changes the add-on makes, and its searches by level find what a walk of the host's table
// finds.
#include "RecordsFixture.h"

#include "shell/StoryTable.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace hostkit;

namespace {

class StoryTableTest : public RecordsTest {
protected:
    StoryTableTest() {
        project().stories = {host::Story{-1, 3, "Cellar", -3.0, 3.0}, host::Story{0, 1, "Ground", 0.0, 3.0},
                             host::Story{1, 2, "First", 3.0, 3.0}};
        project().nextStoryId = 4;
        project().currentStory = 0;
    }

    size_t TableReads() {
        size_t reads = 0;
        for (const host::Host::Request& r : addOn.Host().requestLog)
            reads += r.code == MakeCode("GSTO") ? 1 : 0;
        return reads;
    }

    static int32_t Command(int32_t kind, int16_t index, double height = 0.0, double level = 0.0,
                           const std::string& name = "") {
        HostStoryCommand c{};
        c.kind = kind;
        c.index = index;
        c.height = height;
        c.level = level;
        std::strncpy(c.name, name.c_str(), sizeof c.name - 1);
        return StoryTable::Change(c);
    }

    // The kept table answers what the host holds: every story with its index, identifier, level and name, the
    // current story, and what the searches by level find.
    void ExpectSameAsHost(StoryTable& kept, const std::string& step) {
        const std::vector<host::Story>& stories = project().stories;
        ASSERT_EQ(kept.Count(), int32_t(stories.size())) << step;
        EXPECT_EQ(kept.First(), stories.front().index) << step;
        EXPECT_EQ(kept.Last(), stories.back().index) << step;
        EXPECT_EQ(kept.Active(), project().currentStory) << step;
        // What the kept table holds without reading the host's table again.
        for (const host::Story& s : stories) {
            const StoryRow* row = kept.ByIndex(s.index);
            ASSERT_NE(row, nullptr) << step << ": story " << s.index;
            EXPECT_EQ(std::string(row->name), s.name) << step;
            if (row->levelKnown) {
                EXPECT_EQ(row->level, s.level) << step << ": story " << s.index;
            }
        }
        // The searches against a walk of the host's stories in index order.
        for (double level : {-7.0, -3.0, 0.0, 0.5, 3.0, 4.5, 1e9}) {
            const host::Story* below = nullptr;
            const host::Story* above = nullptr;
            const host::Story* near = nullptr;
            for (const host::Story& s : stories) {
                if (s.level < level && (!below || s.level > below->level))
                    below = &s;
                if (s.level > level && (!above || s.level < above->level))
                    above = &s;
                if (!near && level - 0.6 < s.level && s.level < level + 0.6)
                    near = &s;
            }
            const StoryRow* b = kept.Below(level);
            const StoryRow* a = kept.Above(level);
            const StoryRow* n = kept.FirstBetween(level - 0.6, level + 0.6);
            EXPECT_EQ(b ? b->index : -999, below ? below->index : -999) << step << ": below " << level;
            EXPECT_EQ(a ? a->index : -999, above ? above->index : -999) << step << ": above " << level;
            EXPECT_EQ(n ? n->index : -999, near ? near->index : -999) << step << ": near " << level;
        }
        // The identifiers and levels the host chose (a story inserted above another has the level the host
        // gave it).
        for (const host::Story& s : stories) {
            const StoryRow* row = kept.WithLevel(s.index);
            ASSERT_NE(row, nullptr) << step << ": story " << s.index;
            EXPECT_EQ(row->level, s.level) << step << ": story " << s.index;
            int16_t id = 0;
            ASSERT_TRUE(kept.IdOf(*row, &id)) << step;
            EXPECT_EQ(id, s.id) << step << ": story " << s.index;
        }
    }
};

TEST_F(StoryTableTest, AKeptTableFollowsEveryStoryChangeOfTheAddOn) {
    StoryTableScope scope;
    StoryTable* kept = StoryTable::Read();
    ASSERT_NE(kept, nullptr);
    ExpectSameAsHost(*kept, "as read");
    std::mt19937 random(45);
    for (int step = 0; step < 400; ++step) {
        const std::vector<host::Story>& stories = project().stories;
        const int16_t index = stories[random() % stories.size()].index;
        const std::string what = "step " + std::to_string(step);
        switch (random() % 8) {
        case 0: // above a story: its level is the host's to set
            ASSERT_EQ(Command(kStoryInsertAbove, index, 2.5, 0, "Above " + std::to_string(step)), kOk) << what;
            break;
        case 1:
            ASSERT_EQ(Command(kStoryInsertBelow, index, 2.0, 0, "Below " + std::to_string(step)), kOk) << what;
            break;
        case 2: // levels that leave the stories out of order now and then
            ASSERT_EQ(Command(kStorySetLevel, index, 0, double(int(random() % 40) - 20)), kOk) << what;
            break;
        case 3:
            ASSERT_EQ(Command(kStorySetHeightAndLevel, index, 3.0, double(step) / 10.0), kOk) << what;
            break;
        case 4: // the host keeps 32 bytes of a name
            ASSERT_EQ(Command(kStoryRename, index, 0, 0, std::string(40, char('a' + step % 26))), kOk) << what;
            break;
        case 5:
            ASSERT_EQ(Command(kStoryMakeCurrent, index), kOk) << what;
            break;
        case 6:
            ASSERT_EQ(Command(kStorySetHeight, index, 4.0), kOk) << what;
            break;
        case 7: // a deletion is not followed: the next read reads the host's table again
            if (stories.size() > 2) {
                ASSERT_EQ(Command(kStoryDelete, index), kOk) << what;
            }
            break;
        }
        // A change the host refuses changes nothing.
        EXPECT_NE(Command(kStoryRename, 30000, 0, 0, "nobody"), kOk);
        kept = StoryTable::Read();
        ASSERT_NE(kept, nullptr);
        ExpectSameAsHost(*kept, what);
    }
}

TEST_F(StoryTableTest, StoriesMadeOneAboveTheOtherReadTheHostsTableTwice) {
    project().stories = {host::Story{0, 1, "Ground", 0.0, 3.0}};
    project().nextStoryId = 2;
    addOn.Host().requestLog.clear();
    StoryTableScope scope;
    std::vector<const StoryRow*> made;
    for (int k = 1; k <= 500; ++k) {
        StoryTable* kept = StoryTable::Read();
        ASSERT_NE(kept, nullptr);
        const StoryRow* below = kept->Below(3.0 * k);
        ASSERT_NE(below, nullptr);
        const int16_t index = below->index;
        ASSERT_EQ(Command(kStoryInsertAbove, index, 3.0 * k - below->level, 0, "Storey"), kOk);
        ASSERT_EQ(Command(kStorySetLevel, int16_t(index + 1), 0, 3.0 * k), kOk);
        ASSERT_EQ(Command(kStoryMakeCurrent, int16_t(index + 1)), kOk);
        made.push_back(kept->ByIndex(int16_t(index + 1)));
    }
    EXPECT_EQ(TableReads(), 1u);
    // The identifiers the host gave, asked for once for all of them.
    for (size_t k = 0; k < made.size(); ++k) {
        int16_t id = 0;
        ASSERT_TRUE(StoryTable::Read()->IdOf(*made[k], &id));
        EXPECT_EQ(id, project().stories[k + 1].id);
    }
    EXPECT_EQ(TableReads(), 2u);
}

TEST_F(StoryTableTest, WithoutAScopeEveryReadAsksTheHost) {
    addOn.Host().requestLog.clear();
    ASSERT_NE(StoryTable::Read(), nullptr);
    project().stories[1].name = "Changed behind the add-on";
    const StoryRow* row = StoryTable::Read()->ByIndex(0);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, "Changed behind the add-on");
    EXPECT_EQ(TableReads(), 2u);
    // A scope opened later starts from the host's table as it is then.
    project().stories[1].name = "Changed again";
    StoryTableScope scope;
    EXPECT_STREQ(StoryTable::Read()->ByIndex(0)->name, "Changed again");
}

} // namespace
