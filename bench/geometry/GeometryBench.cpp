// Benchmarks of the geometry kernel: triangulation of a large face with holes, and breps of every element of
// a generated project read from the host's 3D model.
#include "geometry/CXBrep.h"
#include "geometry/FaceEditing.h"
#include "geometry/PointSetTriangulation.h"

#include "host/Host.h"
#include "host/Project.h"
#include "hostkit/Elements.h"
#include "shell/ElemTable.h"
#include "shell/Model3DIndex.h"
#include "support/HostedAddOn.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace geo;
using namespace hostkit;

namespace {

// A wavy outline of `outerVertices` vertices around radius 100 (concave between the waves), and a grid of
// `holes` octagonal holes inside it.
void MakeFace(int32_t outerVertices, int32_t holes, PointList& points, IndexList& loops) {
    for (int32_t k = 0; k < outerVertices; ++k) {
        double a = kTwoPi * k / outerVertices, r = 100 + 4 * std::sin(40 * a);
        loops.Push(points.GetCount());
        points.Push(Vec3{r * std::cos(a), r * std::sin(a), 0});
    }
    int32_t side = int32_t(std::ceil(std::sqrt(double(holes))));
    for (int32_t h = 0; h < holes; ++h) {
        double cx = -60 + 120.0 * (h % side + 0.5) / side, cy = -60 + 120.0 * (h / side + 0.5) / side;
        loops.Push(kLoopHole);
        for (int32_t k = 0; k < 8; ++k) {
            double a = -kTwoPi * k / 8; // clockwise
            loops.Push(points.GetCount());
            points.Push(Vec3{cx + 3 * std::cos(a), cy + 3 * std::sin(a), 0});
        }
    }
    loops.Push(kLoopFace);
}

void BM_TriangulateFaceWithHoles(benchmark::State& state) {
    PointList points;
    IndexList face;
    MakeFace(int32_t(state.range(0)), int32_t(state.range(1)), points, face);
    int32_t triangles = 0;
    for (auto _ : state) {
        IndexList loops = face;
        if (!TriangulateFaceWithHoles(points, loops, 0, kZAxis))
            state.SkipWithError("triangulation failed");
        triangles = loops.GetCount() / 4;
    }
    state.counters["vertices"] = points.GetCount();
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_TriangulateFaceWithHoles)->Args({10000, 100})->Args({1000, 10})->Unit(benchmark::kMillisecond);

// Survey points of a site, seeded and scattered over a 100 m square, triangulated without fixed edges: the
// method's cost grows with the fourth power of the point count, which is what bounds the sets it accepts.
void BM_TriangulatePointSet(benchmark::State& state) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 100);
    PointList points;
    for (int64_t k = 0; k < state.range(0); ++k)
        points.Push(Vec3{u(rng), u(rng), u(rng) / 50});
    int32_t triangles = 0;
    for (auto _ : state) {
        IndexList loops, starts, ends, from, to;
        if (!TriangulatePointSet(points, loops, starts, ends, from, to))
            state.SkipWithError("triangulation failed");
        triangles = starts.GetCount();
    }
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_TriangulatePointSet)->Arg(100)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

// Ear clipping of the face without holes as the Part specifies it (every candidate tested against the whole
// loop), for comparison at sizes it can manage.
void BM_TriangulateFace(benchmark::State& state) {
    PointList points;
    IndexList face;
    MakeFace(int32_t(state.range(0)), 0, points, face);
    for (auto _ : state) {
        IndexList loops = face;
        if (!TriangulateFace(points, loops, 0, kZAxis))
            state.SkipWithError("triangulation failed");
    }
}
BENCHMARK(BM_TriangulateFace)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// A project of n elements: walls (a fifth of them curved), columns, beams, slabs with a hole, roofs and (when
// asked) zones, in a grid of 10 m cells.
host::Project MakeProject(int32_t n, bool withZones = true) {
    host::Project project;
    project.stories.push_back(host::Story{0, 1, "Ground", 0.0, 3.0});
    const int32_t types[6] = {kElemWall, kElemColumn, kElemBeam, kElemSlab, kElemRoof, kElemZone};
    for (int32_t i = 0; i < n; ++i) {
        double x = 10.0 * (i % 100), y = 10.0 * (i / 100);
        host::Element e;
        int32_t type = types[i % (withZones ? 6 : 5)];
        HostElemRecord r = host::BuiltInDefault(type);
        r.header.typeId = type;
        r.header.layer = 1;
        switch (type) {
        case kElemWall:
            r.wall.begin[0] = x;
            r.wall.begin[1] = y;
            r.wall.end[0] = x + 6;
            r.wall.end[1] = y;
            r.wall.arcAngle = i % 5 == 0 ? 0.8 : 0.0;
            r.wall.thickness = 0.3;
            r.wall.height = 2.7;
            break;
        case kElemColumn:
            r.column.position[0] = x;
            r.column.position[1] = y;
            r.column.coreWidth = r.column.coreDepth = 0.3;
            r.column.height = 3;
            break;
        case kElemBeam:
            r.beam.begin[0] = x;
            r.beam.begin[1] = y;
            r.beam.end[0] = x + 5;
            r.beam.end[1] = y + 1;
            r.beam.width = 0.2;
            r.beam.height = 0.4;
            r.beam.level = 3;
            break;
        default: {
            const HostCoord coords[] = {{0, 0},         {x, y},         {x + 8, y},     {x + 8, y + 6}, {x, y + 6},
                                        {x, y},         {x + 2, y + 2}, {x + 2, y + 4}, {x + 4, y + 4}, {x + 4, y + 2},
                                        {x + 2, y + 2}};
            const int32_t ends[] = {0, 5, 10};
            e.memo.slots[kMemoCoords].assign(reinterpret_cast<const char*>(coords), sizeof coords);
            e.memo.slots[kMemoEnds].assign(reinterpret_cast<const char*>(ends), sizeof ends);
            r.slab.thickness = 0.25;
            r.roof.thickness = 0.25;
            r.zone.height = 2.5;
            break;
        }
        }
        e.SetRecord(r);
        project.AddElement(std::move(e));
    }
    return project;
}

// Every element's brep through the index of the 3D window's model, as the export reads them. Zones are read
// through the 3D component request even then, and the host stand-in rebuilds its whole model for each body
// and identifier request: the second argument leaves zones out to show the kernel's own share.
void BM_BrepsOfAProject(benchmark::State& state) {
    HostedAddOn addOn;
    addOn.Host().SetProject(MakeProject(int32_t(state.range(0)), state.range(1) != 0));
    std::vector<HostGuid> guids;
    for (const auto& [type, elements] : addOn.Host().CurrentProject().elements)
        for (const host::Element& e : elements)
            guids.push_back(e.Header().guid);
    int64_t faces = 0;
    for (auto _ : state) {
        BuildModelIndex();
        CXBrep::SetUseModelIndex(true);
        faces = 0;
        ElemTable table(1);
        for (const HostGuid& guid : guids) {
            table.ClearRecord(kFirstRecord);
            table.SetGuid(kFirstRecord, guid);
            table.FetchElem(kFirstRecord);
            CXBrep brep;
            TranMat34 identity;
            identity.SetIdentity();
            if (!brep.FromElement(table, kFirstRecord, identity, false))
                state.SkipWithError("brep failed");
            double volume = 0;
            brep.GetVolume(volume);
            faces += brep.faceStarts.GetCount();
        }
        CXBrep::SetUseModelIndex(false);
        FreeModelIndex();
    }
    state.counters["elements"] = double(guids.size());
    state.counters["faces"] = double(faces);
}
BENCHMARK(BM_BrepsOfAProject)->Args({5000, 1})->Args({5000, 0})->Unit(benchmark::kMillisecond)->Iterations(1);

// The same read element by element through the 3D component request (the host rebuilds its model for every
// body and identifier request), at a size it can manage.
void BM_BrepsThroughComponents(benchmark::State& state) {
    HostedAddOn addOn;
    addOn.Host().SetProject(MakeProject(int32_t(state.range(0))));
    std::vector<HostGuid> guids;
    for (const auto& [type, elements] : addOn.Host().CurrentProject().elements)
        for (const host::Element& e : elements)
            guids.push_back(e.Header().guid);
    for (auto _ : state) {
        ElemTable table(1);
        for (const HostGuid& guid : guids) {
            table.ClearRecord(kFirstRecord);
            table.SetGuid(kFirstRecord, guid);
            table.FetchElem(kFirstRecord);
            CXBrep brep;
            TranMat34 identity;
            identity.SetIdentity();
            if (!brep.FromElement(table, kFirstRecord, identity, false))
                state.SkipWithError("brep failed");
        }
    }
}
BENCHMARK(BM_BrepsThroughComponents)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
