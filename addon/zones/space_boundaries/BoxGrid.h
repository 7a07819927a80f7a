// A plan grid over a list of boxes: which boxes may lie within a distance of a query box, without comparing
// the query with every box. The space boundaries use it to find the zones near an element and the zones near
// each other, so that their cost grows with the model rather than with its square.
//
// Boxes are filed by their x-y extent in square cells of about the mean box size; a query collects the boxes
// filed in the cells its widened extent covers. The answer is a superset: the caller makes the exact test.
// Boxes with coordinates that are not finite, or too large to file cell by cell, are candidates of every query,
// and a query that would cover more cells than there are boxes answers every box: the grid never loses one.
#pragma once

#include "math/Vec3.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace spacebound {

class CXBoxGrid {
public:
    struct Box {
        Vec3 min;
        Vec3 max;
        bool valid = true;   // false: the box is unknown and may be near anything
    };

    explicit CXBoxGrid(std::vector<Box> boxes);

    // The boxes (their positions in the list given) that may lie within `slack` of [min, max], ascending.
    std::vector<int32_t> Near(const Vec3& min, const Vec3& max, double slack) const;
    std::vector<int32_t> Near(int32_t box, double slack) const;
    int32_t Count() const { return static_cast<int32_t>(boxes_.size()); }

private:
    bool CellRange(const Vec3& min, const Vec3& max, double slack, int64_t range[4]) const;
    std::vector<int32_t> All() const;

    std::vector<Box> boxes_;
    double cell_ = 1.0;
    Vec3 origin_;
    std::unordered_map<uint64_t, std::vector<int32_t>> cells_;
    std::vector<int32_t> everywhere_;   // boxes filed in no cell: candidates of every query
};

} // namespace spacebound
