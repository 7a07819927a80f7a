/*
 * Files box places under plan cells and answers a query by merging the lists of the cells it
 * covers. The constructor first fixes the grid's origin and cell side from the valid boxes, then
 * files each box. Filing and queries share the same cell arithmetic, so a box and a query that
 * overlap in plan meet in at least one cell. Height takes no part in the filing, and a query whose
 * range is unusable or too wide gets the full list instead.
 */
#include "zones/space_boundaries/BoxGrid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace spacebound {

namespace {

// The smallest cell side (m): boxes thinner than this share cells rather than spreading over many.
constexpr double kMinCell = 0.5;
// A box covering more cells than this is filed as a candidate of every query.
constexpr int64_t kMaxCellsPerBox = 4096;
// Cell numbers are kept within this bound so that a key holds both.
constexpr double kMaxCellNumber = 1e9;

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Both numbers stay within 1e9 in size, so each fits 32 bits and two different cells cannot get
// the same key, even with negative numbers.
uint64_t Key(int64_t column, int64_t row) {
    return (static_cast<uint64_t>(column) << 32) ^ static_cast<uint64_t>(static_cast<uint32_t>(row));
}

} // namespace

CXBoxGrid::CXBoxGrid(std::vector<Box> boxes) : boxes_(std::move(boxes)) {
    double extent = 0;
    int32_t filed = 0;
    bool first = true;
    for (Box& box : boxes_) {
        // An inverted plan extent or a z that is not finite also makes the box invalid, which
        // keeps it out of the origin and the mean below.
        box.valid = box.valid && Finite(box.min) && Finite(box.max) && box.min.x <= box.max.x &&
                    box.min.y <= box.max.y;
        if (!box.valid)
            continue;
        extent += (box.max.x - box.min.x) + (box.max.y - box.min.y);
        ++filed;
        origin_ = first ? box.min : Vec3(std::min(origin_.x, box.min.x), std::min(origin_.y, box.min.y), 0);
        first = false;
    }
    // The mean of all x and y sides: boxes of 4 x 2 and 6 x 4 give 16 / (2 * 2) = 4 m. With no
    // valid box the default side stays.
    if (filed > 0)
        cell_ = std::max(kMinCell, extent / (2.0 * filed));
    for (int32_t i = 0; i < Count(); ++i) {
        const Box& box = boxes_[static_cast<size_t>(i)];
        int64_t range[4];
        if (!box.valid || !CellRange(box.min, box.max, 0, range) ||
            (range[2] - range[0] + 1) * (range[3] - range[1] + 1) > kMaxCellsPerBox) {
            everywhere_.push_back(i);
            continue;
        }
        for (int64_t column = range[0]; column <= range[2]; ++column)
            for (int64_t row = range[1]; row <= range[3]; ++row)
                cells_[Key(column, row)].push_back(i);
    }
}

bool CXBoxGrid::CellRange(const Vec3& min, const Vec3& max, double slack, int64_t range[4]) const {
    const double bounds[4] = {(min.x - slack - origin_.x) / cell_, (min.y - slack - origin_.y) / cell_,
                              (max.x + slack - origin_.x) / cell_, (max.y + slack - origin_.y) / cell_};
    for (int k = 0; k < 4; ++k) {
        if (!std::isfinite(bounds[k]) || std::fabs(bounds[k]) > kMaxCellNumber)
            return false;
        range[k] = static_cast<int64_t>(std::floor(bounds[k]));
    }
    return range[0] <= range[2] && range[1] <= range[3];
}

std::vector<int32_t> CXBoxGrid::All() const {
    std::vector<int32_t> all(boxes_.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int32_t>(i);
    return all;
}

std::vector<int32_t> CXBoxGrid::Near(const Vec3& min, const Vec3& max, double slack) const {
    int64_t range[4];
    // A negative slack counts as 0. The floor of 64 cells keeps a short box list from answering in
    // full to a modest query. The product cannot overflow, as each side spans at most about 2e9
    // cells.
    if (!Finite(min) || !Finite(max) || !std::isfinite(slack) || !CellRange(min, max, std::max(slack, 0.0), range) ||
        (range[2] - range[0] + 1) * (range[3] - range[1] + 1) > std::max<int64_t>(Count(), 64))
        return All();
    std::vector<int32_t> found = everywhere_;
    for (int64_t column = range[0]; column <= range[2]; ++column)
        for (int64_t row = range[1]; row <= range[3]; ++row)
            if (auto cell = cells_.find(Key(column, row)); cell != cells_.end())
                found.insert(found.end(), cell->second.begin(), cell->second.end());
    // A box filed in several of the visited cells was gathered once per cell; sorting brings the
    // repeats together for unique and gives the ascending order.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// The answer includes the box itself, since it shares its own cells; a place outside the list
// gives an empty answer.
std::vector<int32_t> CXBoxGrid::Near(int32_t box, double slack) const {
    if (box < 0 || box >= Count())
        return {};
    const Box& b = boxes_[static_cast<size_t>(box)];
    return b.valid ? Near(b.min, b.max, slack) : All();
}

} // namespace spacebound
