// Benchmark of the boundary pass of the space boundaries: a row of n rooms of 4 x 3 x 2.5 m, each pair
// separated by a 0.3 m wall, all on one slab, registered as the collect pass registers them; the pass splits,
// pairs and classifies every room's faces.
#include "zones/SpaceBoundaryFixtures.h"
#include "zones/space_boundaries/BoundaryPass.h"

#include <benchmark/benchmark.h>

using namespace spacebound;
using spacebound_test::AddBox;

namespace {

struct RoomRow {
    CXElemBoxList boxes;
    CXSpaceRelGeomTable table;
    CXIndexListTable lists;

    static CXSpaceRelGeom Box(int32_t type, int32_t index, const Vec3& lo, const Vec3& hi) {
        CXSpaceRelGeom g(kDefaultAngle, 0.01, 0.01);
        AddBox(g, lo, hi);
        g.elemType = static_cast<uint32_t>(type);
        g.elemIndex = static_cast<uint32_t>(index);
        return g;
    }

    explicit RoomRow(int32_t n) {
        for (int32_t r = 0; r < n; ++r) {
            const Vec3 lo(0, 3.3 * r, 0), hi(4, 3.3 * r + 3, 2.5);
            CXIndexList list;
            list.Push(boxes.GetCount());
            boxes.Push(CXElemBox{kTypeZone, r + 1, lo, hi});
            table.Push(Box(kTypeZone, r + 1, lo, hi));
            lists.Push(list);
        }
        const Vec3 slabLo(-0.3, -0.3, -0.2), slabHi(4.3, 3.3 * n, 0);
        for (int32_t r = 0; r < n; ++r) {
            AddRelatedElement(CXElemBox{kTypeSlab, 1, slabLo, slabHi}, Box(kTypeSlab, 1, slabLo, slabHi), &boxes,
                              &table, &lists.At(r));
            for (int32_t w : {r, r + 1}) {
                if (w == 0 || w == n)
                    continue;
                const Vec3 lo(-0.3, 3.3 * w - 0.3, 0), hi(4.3, 3.3 * w, 2.5);
                AddRelatedElement(CXElemBox{kTypeWall, w, lo, hi}, Box(kTypeWall, w, lo, hi), &boxes, &table,
                                  &lists.At(r));
            }
        }
    }
};

void BM_BoundaryPassOverARowOfRooms(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        RoomRow row(n);
        CXBoundaryPassSettings settings;
        settings.spaceRecordCount = n;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ComputeElementSpaceBoundaries(settings, row.boxes, row.table, row.lists, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BoundaryPassOverARowOfRooms)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
