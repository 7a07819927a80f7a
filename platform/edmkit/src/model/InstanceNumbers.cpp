// Instance numbers of written files.
#include "model/InstanceNumbers.h"

#include <algorithm>
#include <utility>

namespace edmkit {
namespace {

// A table indexed by id may be this many times longer than the model (plus a constant) before the numbers
// are kept by model position instead.
constexpr uint64_t kDirectSpanFactor = 2;
constexpr uint64_t kDirectSpanSlack = 1u << 16;
// The bits of the ranked numbering may span this many times the model's ids (plus a constant) before the
// numbers are kept in a table instead: 12 bytes per 64 ids against 4 bytes per instance.
constexpr uint64_t kRankedSpanFactor = 16;

} // namespace

bool InstanceNumbers::Assign(const Model& model, bool keep) {
    model_ = &model;
    inOrder_ = !keep;
    numbers_.clear();
    consecutive_ = false;
    ranked_ = false;
    live_.clear();
    before_.clear();
    const auto& all = model.Instances();
    if (!keep && !all.empty() && all.size() <= UINT32_MAX && all.front()) {
        bool run = true;
        const SdaiId first = all.front()->id;
        for (size_t k = 0; run && k < all.size(); ++k) run = all[k] && all[k]->id == first + k;
        if (run) {
            consecutive_ = true;
            base_ = first;
            count_ = uint32_t(all.size());
            return true;
        }
    }
    SdaiId lo = UINT32_MAX, hi = 0;
    uint64_t live = 0;
    for (const Instance* i : all) {
        if (!i) continue;
        lo = std::min(lo, i->id);
        hi = std::max(hi, i->id);
        ++live;
    }
    if (!live) return true;
    if (!keep && AssignRanked(all, lo, hi, live)) return true;
    direct_ = uint64_t(hi - lo) + 1 <= kDirectSpanFactor * uint64_t(all.size()) + kDirectSpanSlack;
    base_ = direct_ ? lo : 0;
    numbers_.assign(direct_ ? size_t(hi - lo) + 1 : all.size(), 0);
    if (!keep) {
        if (live > UINT32_MAX) return false;
        uint32_t next = 0;
        for (const Instance* i : all)
            if (i) Set(*i, ++next);
        return true;
    }

    // Kept numbers: the first instance (in creation order) with a given STEP id keeps it.
    std::vector<std::pair<uint32_t, uint32_t>> kept; // (STEP id, model position)
    for (const Instance* i : all)
        if (i)
            if (const uint32_t stepId = i->StepId()) kept.emplace_back(stepId, i->modelPos);
    std::sort(kept.begin(), kept.end());
    std::vector<uint32_t> taken; // the kept numbers, ascending, once each
    taken.reserve(kept.size());
    for (size_t k = 0; k < kept.size(); ++k) {
        if (k && kept[k].first == kept[k - 1].first) continue;
        taken.push_back(kept[k].first);
        Set(*all[kept[k].second], kept[k].first);
    }
    if (live - taken.size() > uint64_t(UINT32_MAX) - taken.size()) {
        numbers_.clear();
        return false;
    }
    // Numbers for the rest: above the highest kept one while there are any, then the gaps from 1 upwards.
    uint64_t next = taken.empty() ? 1 : uint64_t(taken.back()) + 1;
    uint64_t gap = 1;
    size_t t = 0; // taken[t] is the first kept number >= gap
    for (const Instance* i : all) {
        if (!i || Get(*i)) continue;
        if (next <= UINT32_MAX) {
            Set(*i, uint32_t(next++));
            continue;
        }
        while (t < taken.size() && taken[t] == gap) ++gap, ++t;
        Set(*i, uint32_t(gap++));
    }
    return true;
}

bool InstanceNumbers::AssignRanked(const BigVector<Instance*>& all, SdaiId lo, SdaiId hi, uint64_t live) {
    const uint64_t span = uint64_t(hi - lo) + 1;
    if (live > UINT32_MAX || span > kRankedSpanFactor * live + kDirectSpanSlack) return false;
    SdaiId last = 0;
    bool first = true;
    for (const Instance* i : all) {
        if (!i) continue;
        if (!first && i->id <= last) return false; // not rising in creation order: the rank is not the number
        last = i->id;
        first = false;
    }
    const size_t words = size_t((span + 63) >> 6);
    live_.assign(words, 0);
    for (const Instance* i : all)
        if (i) live_[(i->id - lo) >> 6] |= uint64_t(1) << ((i->id - lo) & 63);
    before_.resize(words);
    uint32_t marks = 0;
    for (size_t w = 0; w < words; ++w) {
        before_[w] = marks;
        marks += uint32_t(std::popcount(live_[w]));
    }
    base_ = lo;
    span_ = span;
    ranked_ = true;
    return true;
}

} // namespace edmkit
