// The kept story table: read once per scope and changed along with the add-on's story changes.
#include "shell/StoryTable.h"

#include "hostlayer/HostLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace hostkit;

namespace {

// Serves story lookups from one program-wide table, in which order_ points at rows living in
// rows_. Read answers from memory while a scope is open and kept_ is set, and otherwise has Load
// fetch the host's table. Change asks the host first and mirrors an accepted command through Apply
// and Insert. Counters of unknown identifiers, unknown levels and misordered neighbours tell the
// lookups when to load again and whether a level search may be binary.
StoryTable& Instance() {
    static StoryTable table;
    return table;
}

void SetName(StoryRow& row, const HostStoryCommand& command) {
    // The host keeps at most kStoryNameMax bytes of a name.
    std::memset(row.name, 0, sizeof row.name);
    // No terminator is copied; for a name shorter than the field the zeros set above provide it.
    std::memcpy(row.name, command.name, ::strnlen(command.name, size_t(kStoryNameMax)));
}

} // namespace

StoryTableScope::StoryTableScope() {
    // The outermost scope starts from the host's table as it is now.
    StoryTable& t = Instance();
    if (t.scopes_++ == 0)
        t.kept_ = false;
}

StoryTableScope::~StoryTableScope() {
    StoryTable& t = Instance();
    if (--t.scopes_ > 0)
        return;
    // order_ points into rows_, so both are emptied together, and a StoryRow pointer held beyond
    // this dangles.
    t.kept_ = false;
    t.order_.clear();
    t.rows_.clear();
}

StoryTable* StoryTable::Read() {
    StoryTable& t = Instance();
    if (t.scopes_ > 0 && t.kept_)
        return &t;
    return t.Load() ? &t : nullptr;
}

int32_t StoryTable::Change(const HostStoryCommand& command) {
    HostStoryCommand sent = command;
    const int32_t result = EnvironmentRequest(kEnvCSTO, &sent, 0);
    StoryTable& t = Instance();
    // A change the host refuses changes nothing.
    if (t.scopes_ > 0 && t.kept_ && result == kOk)
        t.Apply(command);
    return result;
}

bool StoryTable::Load() {
    HostStoryInfo info{};
    // On failure the rows and counters stay as they were; only kept_ falls, so the next Read asks
    // the host again.
    if (EnvironmentRequest(kEnvGSTO, &info, 0) != kOk || !info.entries || !*info.entries) {
        MemHandle::Kill(&info.entries);
        kept_ = false;
        return false;
    }
    // The table answers only as many entries as the handle holds.
    const int32_t held = MemHandle::GetSize(info.entries) / int32_t(sizeof(HostStoryEntry));
    // Both ends are inclusive: first -1 and last 3 make 5 entries, cut to 4 if the handle holds
    // only 4.
    const int32_t count = std::max(0, std::min(info.last - info.first + 1, held));
    const auto* entries = reinterpret_cast<const HostStoryEntry*>(*info.entries);
    // Rows found before stay valid when the host's table is the one kept (it only adds what was unknown).
    bool same = scopes_ > 0 && count == Count();
    for (int32_t p = 0; same && p < count; ++p)
        same = order_[size_t(p)]->index == entries[p].index;
    if (!same) {
        // Replaced rows are marked but stay in rows_ during a scope, so that IdOf can still be
        // asked about them and answer false.
        for (StoryRow* row : order_)
            row->gone = true;
        order_.clear();
        if (scopes_ == 0)
            rows_.clear();
        // Appending to a deque leaves its existing elements in place, which keeps the pointers in
        // order_ valid.
        for (int32_t p = 0; p < count; ++p)
            order_.push_back(&rows_.emplace_back());
    }
    for (int32_t p = 0; p < count; ++p) {
        StoryRow& row = *order_[size_t(p)];
        row.index = entries[p].index;
        row.id = entries[p].id;
        row.idKnown = row.levelKnown = true;
        row.level = entries[p].level;
        std::memcpy(row.name, entries[p].name, sizeof row.name);
    }
    first_ = count ? entries[0].index : info.first;
    active_ = info.active;
    // `entries` points into this handle, so it is freed only after the last row and first_ have
    // been taken from it.
    MemHandle::Kill(&info.entries);
    unknownIds_ = unknownLevels_ = misordered_ = 0;
    for (size_t p = 0; p < order_.size(); ++p)
        misordered_ += Misordered(p) ? 1 : 0;
    kept_ = scopes_ > 0;
    return true;
}

int32_t StoryTable::Position(int16_t index) const {
    // With consecutive indices the offset is the position: first_ -2 and index 1 give 3. The index
    // comparison confirms it before it is trusted.
    const int32_t p = int32_t(index) - first_;
    if (p >= 0 && p < Count() && order_[size_t(p)]->index == index)
        return p;
    for (size_t q = 0; q < order_.size(); ++q) // a table whose indices are not consecutive
        if (order_[q]->index == index)
            return int32_t(q);
    return -1;
}

const StoryRow* StoryTable::ByIndex(int16_t index) const {
    const int32_t p = Position(index);
    return p >= 0 ? order_[size_t(p)] : nullptr;
}

const StoryRow* StoryTable::WithLevel(int16_t index) { return LevelsKnown() ? ByIndex(index) : nullptr; }

const StoryRow* StoryTable::ById(int16_t id) {
    if (unknownIds_ > 0)
        Load();
    for (const StoryRow* row : order_)
        if (row->id == id)
            return row;
    return nullptr;
}

bool StoryTable::IdOf(const StoryRow& row, int16_t* id) {
    // Load refills this very row when the host's indices match the kept ones and marks it gone
    // when they differ, so both flags are tested again afterwards.
    if (!row.gone && !row.idKnown)
        Load();
    if (row.gone || !row.idKnown)
        return false;
    *id = row.id;
    return true;
}

bool StoryTable::Misordered(size_t position) const {
    // The negated comparison also counts equal levels and a NaN level as misordered. The last
    // position has no neighbour above it and counts nothing.
    return position + 1 < order_.size() && !(order_[position]->level < order_[position + 1]->level);
}

int32_t StoryTable::MisorderedAround(size_t position) const {
    return (position > 0 && Misordered(position - 1) ? 1 : 0) + (Misordered(position) ? 1 : 0);
}

// When this load fails, the searches by level answer null.
bool StoryTable::LevelsKnown() { return unknownLevels_ == 0 || Load(); }

size_t StoryTable::FirstAbove(double level) const {
    return size_t(std::partition_point(order_.begin(), order_.end(), [&](const StoryRow* r) { return !(r->level > level); }) -
                  order_.begin());
}

const StoryRow* StoryTable::FirstBetween(double low, double high) {
    return FirstBetween(low, high, [&](double level) { return low < level && level < high; });
}

const StoryRow* StoryTable::Below(double level) {
    if (!LevelsKnown())
        return nullptr;
    // Levels 0, 3, 3, 6 hold one misordered pair, so Below(5) takes the scan, whose strict
    // comparison keeps the first 3. The binary way would step back from 6 to the second.
    if (misordered_ == 0) {
        auto at = std::partition_point(order_.begin(), order_.end(), [&](const StoryRow* r) { return r->level < level; });
        return at != order_.begin() ? *(at - 1) : nullptr;
    }
    const StoryRow* below = nullptr;
    for (const StoryRow* row : order_)
        if (row->level < level && (!below || row->level > below->level))
            below = row;
    return below;
}

const StoryRow* StoryTable::Above(double level) {
    if (!LevelsKnown())
        return nullptr;
    if (misordered_ == 0) {
        const size_t p = FirstAbove(level);
        return p < order_.size() ? order_[p] : nullptr;
    }
    const StoryRow* above = nullptr;
    for (const StoryRow* row : order_)
        if (row->level > level && (!above || row->level < above->level))
            above = row;
    return above;
}

void StoryTable::Apply(const HostStoryCommand& command) {
    if (command.kind == kStoryInsertAbove || command.kind == kStoryInsertBelow)
        return Insert(command);
    const int32_t p = Position(command.index);
    if (p < 0) {
        kept_ = false;
        return;
    }
    StoryRow* row = order_[size_t(p)];
    switch (command.kind) {
    case kStoryMakeCurrent:
        active_ = command.index;
        return;
    case kStoryRename:
        SetName(*row, command);
        return;
    // StoryRow holds no height, so there is nothing to mirror.
    case kStorySetHeight:
        return;
    case kStorySetLevel:
    case kStorySetHeightAndLevel:
        // The pairs around the row are taken out with the old level and counted again with the new
        // one. In 0, 3, 6, setting the middle story to 7 takes out 0 and adds 1 for the pair 7, 6.
        misordered_ -= MisorderedAround(size_t(p));
        row->level = command.level;
        if (!row->levelKnown) {
            row->levelKnown = true;
            --unknownLevels_;
        }
        misordered_ += MisorderedAround(size_t(p));
        return;
    default: // a deletion renumbers stories and deletes elements: read the host's table again
        kept_ = false;
        return;
    }
}

int16_t StoryTable::InsertedIndex(int32_t kind, int16_t index) {
    // Above 2 makes 3 and above -1 makes -1; below 2 makes 2 and below 0 makes -1.
    if (kind == kStoryInsertAbove)
        return index >= 0 ? int16_t(index + 1) : index;
    return index > 0 ? index : int16_t(index - 1);
}

void StoryTable::Insert(const HostStoryCommand& command) {
    const int32_t from = Position(command.index);
    if (from < 0) {
        kept_ = false;
        return;
    }
    const double fromLevel = order_[size_t(from)]->level;
    const bool above = command.kind == kStoryInsertAbove;
    const int16_t made = InsertedIndex(command.kind, command.index);
    // From `made` away from story 0 the stories move by one; the new one takes `made`.
    const bool up = made >= 1;
    // Uses first_ before it is lowered further down. With stories -1 to 2, inserting above 1 makes
    // 2 at position 3; inserting below 0 makes -1 at position 1, after the old -1, which becomes
    // -2.
    const int32_t p = std::clamp(int32_t(made) - first_ + (up ? 0 : 1), 0, Count());
    if (up) {
        for (size_t q = size_t(p); q < order_.size(); ++q)
            ++order_[q]->index;
        if (active_ >= made)
            ++active_;
    } else {
        for (size_t q = 0; q < size_t(p); ++q)
            --order_[q]->index;
        if (active_ <= made)
            --active_;
        // Holds also when the new story is the lowest: below 0 in a table starting at 0, no row
        // moves and first_ becomes -1.
        first_ = int16_t(first_ - 1);
    }
    // Must run before the insertion, while p - 1 and p are still adjacent.
    if (p > 0 && Misordered(size_t(p) - 1))
        --misordered_; // the two stories around the new one are no longer neighbours
    StoryRow& row = rows_.emplace_back();
    row.index = made;
    row.idKnown = false;
    ++unknownIds_;
    if (above) {
        // NaN compares false with every level, so each pair this row joins counts as misordered
        // until Apply sets a level and recounts.
        row.level = std::numeric_limits<double>::quiet_NaN();
        row.levelKnown = false;
        ++unknownLevels_;
    } else {
        row.level = fromLevel - command.height;
    }
    SetName(row, command);
    // Only pointers shift here; the rows stay put. The recount follows because it needs the new
    // neighbours in place.
    order_.insert(order_.begin() + p, &row);
    misordered_ += MisorderedAround(size_t(p));
}
