// The numbers instances get in a written file (#12 in STEP, i12 in ifcXML): either 1, 2, 3, ... in creation
// order, or the STEP ids they were read with, with unique numbers for the instances that have none.
//
// Costs are linear in the model (plus sorting its kept numbers), never in the size of the largest number: a
// model holding #4294967295 is numbered like any other.
#pragma once

#include "model/Model.h"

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
        if (direct_) return id - base_ < numbers_.size() ? numbers_[id - base_] : 0;
        const Instance* i = Model::InstanceById(id);
        return i && &i->Owner() == model_ && i->modelPos < numbers_.size() ? numbers_[i->modelPos] : 0;
    }

private:
    void Set(const Instance& inst, uint32_t n) { numbers_[direct_ ? inst.id - base_ : inst.modelPos] = n; }
    uint32_t Get(const Instance& inst) const { return numbers_[direct_ ? inst.id - base_ : inst.modelPos]; }

    const Model* model_ = nullptr;
    // Numbered 1, 2, 3, ... with ids that run base_, base_ + 1, ... in creation order (a model as read, with
    // nothing deleted): the number follows from the id, no table is needed.
    bool consecutive_ = false;
    uint32_t count_ = 0;
    // Instances' ids are usually one dense run: the table is then indexed by id, else by model position.
    bool direct_ = false;
    SdaiId base_ = 0;
    std::vector<uint32_t> numbers_;
};

} // namespace edmkit
