// The loops of a brep's faces as poly loops may name their points: each point once, three or more of them.
#pragma once

#include <cstdint>
#include <vector>

namespace geo {

// A face's loop as corner numbers, vertices the exporter writes as one point given the one number.
using CornerLoop = std::vector<int32_t>;

// Cleans a loop in place: a corner given twice in a row, or at the end again as the loop's first, is one corner.
// Answers whether the loop then passes each corner once (short loops are told by comparing every pair; a longer
// one is answered false); a loop that does not is split by SplitLoop.
bool CleanLoop(CornerLoop& loop);

// Splits a loop into simple loops at every corner it passes more than once; pieces of fewer than three corners
// (a repeated closing corner, a doubled edge) are dropped. A loop passing a corner twice describes several regions
// joined at that corner (or a hole joined by a bridge), and each of them keeps its area.
std::vector<CornerLoop> SplitLoop(const CornerLoop& loop);

} // namespace geo
