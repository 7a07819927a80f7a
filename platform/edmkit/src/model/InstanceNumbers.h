// The numbers instances get in a written file (#12 in STEP, i12 in ifcXML): either 1, 2, 3, ... in creation
// order, or the STEP ids they were read with, with unique numbers for the instances that have none.
//
// Costs are linear in the model (plus sorting its kept numbers), never in the size of the largest number: a
// model holding #4294967295 is numbered like any other.
//
// Numbered 1, 2, 3, ... with ids that rise in creation order (the usual model: other objects' ids lie between
// its instances' ids), an instance's number is the count of the model's live ids up to its own: a bit per id
// of the span and a running count per 64 ids (12 bytes per 64 ids) stand for a table of 4 bytes per id.
#pragma once

#include "model/Model.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace edmkit {

class InstanceNumbers {
public:
    // Numbers the live instances of `model`. With `keep`, an instance keeps its STEP id unless an instance
    // made before it has the same one; every other instance gets a number above the highest kept one and,
    // once those run out, the lowest numbers that no kept instance has. Numbers never repeat. Answers false
    // (numbering nothing) when there are not enough numbers for all instances.
    bool Assign(const Model& model, bool keep);

    // The number of an instance of the model; 0 for an id that is not one of its live instances.
    uint32_t Of(SdaiId id) const {
        if (consecutive_) return id - base_ < count_ ? id - base_ + 1 : 0;
        if (ranked_) {
            const uint64_t at = uint64_t(id) - base_; // ids below the base wrap to beyond the span
            if (at >= span_) return 0;
            const uint64_t word = live_[at >> 6], below = word & ((uint64_t(1) << (at & 63)) - 1);
            return (word >> (at & 63) & 1) ? before_[at >> 6] + uint32_t(std::popcount(below)) + 1 : 0;
        }
        if (direct_) return id - base_ < numbers_.size() ? numbers_[id - base_] : 0;
        const Instance* i = Model::InstanceById(id);
        return i && &i->Owner() == model_ && i->modelPos < numbers_.size() ? numbers_[i->modelPos] : 0;
    }

    // True when the live instances are numbered 1, 2, 3, ... in creation order (numbered without keeping).
    bool InOrder() const { return inOrder_; }

    // The bytes the numbering holds (its tables' room).
    size_t HeldBytes() const {
        return numbers_.capacity() * sizeof(uint32_t) + live_.capacity() * sizeof(uint64_t) +
               before_.capacity() * sizeof(uint32_t);
    }

private:
    // The ranked numbering when the live ids rise in creation order and their span is not too sparse.
    bool AssignRanked(const BigVector<Instance*>& all, SdaiId lo, SdaiId hi, uint64_t live);
    void Set(const Instance& inst, uint32_t n) { numbers_[direct_ ? inst.id - base_ : inst.modelPos] = n; }
    uint32_t Get(const Instance& inst) const { return numbers_[direct_ ? inst.id - base_ : inst.modelPos]; }

    const Model* model_ = nullptr;
    bool inOrder_ = false;
    // Numbered 1, 2, 3, ... with ids that run base_, base_ + 1, ... in creation order (a model as read, with
    // nothing deleted): the number follows from the id, no table is needed.
    bool consecutive_ = false;
    uint32_t count_ = 0;
    // Numbered 1, 2, 3, ... with ids that rise in creation order: bit k of live_ marks id base_ + k as a live
    // instance of the model; before_[w] counts the marks in the words before w.
    bool ranked_ = false;
    uint64_t span_ = 0;
    std::vector<uint64_t> live_;
    std::vector<uint32_t> before_;
    // Instances' ids are usually one dense run: the table is then indexed by id, else by model position.
    bool direct_ = false;
    SdaiId base_ = 0;
    std::vector<uint32_t> numbers_;
};

} // namespace edmkit
