// The storey levels of an import: each level is moved up until no level registered before lies within the
// tolerance, exactly as a walk over all registered levels in their order moves it, also when thousands of storeys
// share one level.
#include "import/CXIfcImporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// The walk over the registered levels in the order of registration, step by step.
class WalkedLevels {
public:
    double MakeUnique(double level) {
        for (size_t guard = 0; guard <= levels_.size(); ++guard) {
            bool clash = false;
            for (double taken : levels_)
                if (std::fabs(taken - level) < kTolerance - 1e-9) {
                    clash = true;
                    level = taken + kTolerance;
                    break;
                }
            if (!clash)
                break;
        }
        levels_.push_back(level);
        return level;
    }

private:
    static constexpr double kTolerance = CXImportStoreyLevels::kTolerance;
    std::vector<double> levels_;
};

void ExpectSameAsWalk(const std::vector<double>& levels, const char* what) {
    CXImportStoreyLevels made;
    WalkedLevels walked;
    for (size_t k = 0; k < levels.size(); ++k) {
        const double expected = walked.MakeUnique(levels[k]);
        const double got = made.MakeUnique(levels[k]);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got)) << what << ": level " << k;
        else
            ASSERT_EQ(got, expected) << what << ": level " << k << " (" << levels[k] << ")";
    }
    EXPECT_EQ(made.Count(), int32_t(levels.size()));
}

TEST(StoreyLevels, LevelsMoveAsTheWalkOverAllRegisteredLevelsMovesThem) {
    std::mt19937 random(45);
    std::vector<double> oneLevel(600, 3.0);
    std::vector<double> crowded, spread, mixed;
    for (int k = 0; k < 600; ++k) {
        crowded.push_back(0.0005 * double(random() % 40));   // half the tolerance apart and less
        spread.push_back(3.0 * double(random() % 200));      // storeys of a building, some twice
        mixed.push_back(k % 3 ? 3.0 : 3.0 + 0.001 * double(k % 7) + 1e-10 * double(k % 5));
    }
    ExpectSameAsWalk(oneLevel, "one level");
    ExpectSameAsWalk(crowded, "crowded");
    ExpectSameAsWalk(spread, "spread");
    ExpectSameAsWalk(mixed, "mixed");
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    ExpectSameAsWalk({nan, 0.0, nan, 0.0, inf, inf, -inf, -0.0, 0.0, 1e300, 1e300, -1e300, 1e7, 1e7, 1e7}, "unusual");
}

} // namespace
