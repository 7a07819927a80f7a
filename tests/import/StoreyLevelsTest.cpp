// The storey levels of an import: each level is moved up by the tolerance while a level registered before lies
// within the tolerance, exactly as a walk over all registered levels in their order moves it, also when thousands
// of storeys share one level.
#include "import/CXIfcImporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// The walk over the registered levels in the order of registration, step by step: at the first level that
// clashes the level moves up by the tolerance and the scan starts again, at most once per registered level.
class WalkedLevels {
public:
    double MakeUnique(double level) {
        size_t bumps = 0;
        for (size_t k = 0; k < levels_.size(); ++k) {
            if (!(std::fabs(levels_[k] - level) < kTolerance - 1e-9))
                continue;
            const double next = level + kTolerance;
            if (next == level)
                break;
            level = next;
            if (++bumps >= levels_.size())
                break;
            k = size_t(-1); // from the first level again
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

// The level itself moves up by one tolerance a step, whichever level it met: half a tolerance above the only
// level ends one and a half tolerances above it, and one level moves it at most once.
TEST(StoreyLevels, EachStepMovesTheLevelByTheTolerance) {
    const struct {
        const char* name;
        std::vector<double> registered;
        double level;
        double expected;
    } cases[] = {
        {"the same level", {3.0}, 3.0, 3.001},
        {"half a tolerance above", {0.0}, 0.0005, 0.0015},
        {"two levels in a row", {3.0, 3.001}, 3.0, 3.002},
        {"one level met twice moves it once", {0.0009}, 0.0, 0.001},
        {"far from every level", {5.0, 6.0}, 3.0, 3.0},
    };
    for (const auto& c : cases) {
        CXImportStoreyLevels levels;
        for (double registered : c.registered)
            ASSERT_EQ(levels.MakeUnique(registered), registered) << c.name;
        EXPECT_NEAR(levels.MakeUnique(c.level), c.expected, 1e-12) << c.name;
    }
}

} // namespace
