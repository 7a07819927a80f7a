// The host's story table as the add-on keeps it through a run: read once ('GSTO') and then changed along with
// every story change the add-on asks of the host ('CSTO'), so that finding a story by index, identifier or
// level does not read the whole table each time. An import that makes thousands of stories would otherwise read
// the table several times per story, which grows with the square of the stories.
//
// The table is kept only while a StoryTableScope is open (scopes nest; the outermost one ends the keeping).
// Without a scope every StoryTable::Read() reads the host's table afresh, as a plain 'GSTO' would.
//
// What the kept table knows of a change, it knows from the host's rules for story changes (a refused change
// changes nothing):
//   - inserting above story s (s >= 0) makes story s + 1 and moves the stories from s + 1 up by one; above s < 0
//     it makes story s and moves the stories from s down by one; below s > 0 it makes story s and moves the
//     stories from s up; below s <= 0 it makes s - 1 and moves the stories from s - 1 down. Story 0 never moves,
//     and the current story moves with its story. The new story's name is the command's, cut to 32 bytes; its
//     level is s's level less the height when inserted below; above, the host sets it from s's height, which
//     the table does not hold, so the level is unknown until the add-on sets it (a search by level reads the
//     host's table again first);
//   - the host gives a new story its identifier: the kept row's identifier is unknown until it is asked for,
//     when the table is read again once for all rows that lack one (StoryTable::IdOf);
//   - a deletion, or a change the kept table cannot follow, makes the next read read the host's table again.
// Rows of a kept table stay where they are until the outermost scope closes, so a row found before more stories
// were inserted can be asked for its identifier later (the import makes every storey's story first and asks
// for their identifiers once).
#pragma once

#include "hostkit/Environment.h"

#include <cstdint>
#include <deque>
#include <vector>

// One story of the table.
struct StoryRow {
    int16_t index = 0;
    int16_t id = 0;
    bool idKnown = true;      // false for a story inserted since the table was read
    bool levelKnown = true;   // false for a story inserted above another, until its level is set
    bool gone = false;        // no longer in the table (the table was read again and differed)
    double level = 0.0;
    char name[sizeof(hostkit::HostStoryEntry::name)] = {};
};

class StoryTableScope {
public:
    StoryTableScope();
    ~StoryTableScope();
    StoryTableScope(const StoryTableScope&) = delete;
    StoryTableScope& operator=(const StoryTableScope&) = delete;
};

class StoryTable {
public:
    // The table: the kept one, or the host's read now. Null when the host answers no table.
    static StoryTable* Read();
    // A change of the table, sent to the host and, when the host accepts it, made in the kept table. Answers
    // the host's result.
    static int32_t Change(const hostkit::HostStoryCommand& command);
    // The index of the story that inserting above (kStoryInsertAbove) or below (kStoryInsertBelow) the story of
    // that index makes, by the host's rule above.
    static int16_t InsertedIndex(int32_t kind, int16_t index);

    int32_t Count() const { return int32_t(order_.size()); }
    int16_t First() const { return first_; }
    int16_t Last() const { return int16_t(first_ + Count() - 1); }
    int16_t Active() const { return active_; }
    // The story at a position from 0, in index order.
    const StoryRow& At(int32_t position) const { return *order_[size_t(position)]; }
    const StoryRow* ByIndex(int16_t index) const;
    // The same with its level known (reads the table again first when a story's level is not known).
    const StoryRow* WithLevel(int16_t index);
    // The story with that identifier (reads the table again first when an identifier is unknown).
    const StoryRow* ById(int16_t id);
    // The row's identifier, reading the table again when it is not known yet; false for a row no longer there.
    bool IdOf(const StoryRow& row, int16_t* id);
    // The first story in index order whose level lies strictly between `low` and `high`.
    const StoryRow* FirstBetween(double low, double high);
    // The first story in index order whose level passes `test`, where every level that passes lies strictly
    // between `low` and `high`.
    template <class Test>
    const StoryRow* FirstBetween(double low, double high, Test test);
    // The story of the highest level below `level` and that of the lowest level above it (each the first in
    // index order among equal levels); null when there is none.
    const StoryRow* Below(double level);
    const StoryRow* Above(double level);

private:
    friend class StoryTableScope;
    bool Load();
    void Apply(const hostkit::HostStoryCommand& command);
    void Insert(const hostkit::HostStoryCommand& command);
    // The position of the story with that index; -1 when there is none.
    int32_t Position(int16_t index) const;
    bool LevelsKnown();
    // The first position whose story lies above `level` (levels rising).
    size_t FirstAbove(double level) const;
    // Adjacent stories whose levels do not rise strictly, counted around a position (searches by level are
    // binary while there is none).
    int32_t MisorderedAround(size_t position) const;
    bool Misordered(size_t position) const;

    int32_t scopes_ = 0;
    bool kept_ = false;          // read and followed since; false makes the next Read() read the host's table
    int16_t first_ = 0;
    int16_t active_ = 0;
    std::deque<StoryRow> rows_;  // where the rows live: they never move while a scope is open
    std::vector<StoryRow*> order_;
    int32_t unknownIds_ = 0;
    int32_t unknownLevels_ = 0;
    int32_t misordered_ = 0;
};

template <class Test>
const StoryRow* StoryTable::FirstBetween(double low, double high, Test test) {
    if (!LevelsKnown())
        return nullptr;
    const bool rising = misordered_ == 0;
    for (size_t p = rising ? FirstAbove(low) : 0; p < order_.size(); ++p) {
        const double level = order_[p]->level;
        if (rising && !(level < high))
            break;
        if (test(level))
            return order_[p];
    }
    return nullptr;
}
