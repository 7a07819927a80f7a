// The 3D component request: the real body of a wall walked component by component, the mapping of the host's
// answers, and the neutral outputs of a failed request.
#include "RecordsFixture.h"

#include "shell/EnvironmentServices.h"
#include "hostlayer/HostLayer.h"
#include "hostlayer/HostLayerRecords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace hostkit;

namespace {

constexpr double kTol = 1e-9;

class Host3DComponentTest : public RecordsTest {
protected:
    // A story at level 3 holding a column, then a wall 5 m long along x, 0.3 m thick (centred on its
    // reference line), 2.7 m high, standing 0.1 m above the story.
    void SetUp() override {
        project().stories.push_back(host::Story{1, 2, "First", 3.0, 3.0});
        column = AddElement(kElemColumn, [](host::Element& e) {
                     e.Record().header.story = 1;
                     e.Record().column.position[0] = 10;
                 }).Record().header.guid;
        wall = AddElement(kElemWall, [](host::Element& e) {
                   HostWall& w = e.Record().wall;
                   e.Record().header.story = 1;
                   w.begin[0] = 0;
                   w.begin[1] = 0;
                   w.end[0] = 5;
                   w.end[1] = 0;
                   w.arcAngle = 0;
                   w.thickness = 0.3;
                   w.height = 2.7;
                   w.bottom = 0.1;
                   w.refLine = 1;
                   w.refOffset = 0;
               }).Record().header.guid;
        host().component3DAnswer = kOk;
    }

    static bool IsIdentity(const double t[12]) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                if (t[r * 4 + c] != (r == c ? 1.0 : 0.0))
                    return false;
        return true;
    }

    HostGuid column{}, wall{};
};

TEST_F(Host3DComponentTest, TheBodyOfAWallWalkedComponentByComponent) {
    int32_t first = -1, last = -1;
    ASSERT_EQ(hostrec::Get3DComponentIds(&wall, &first, &last), kOk);
    // Walls come before columns in the 3D window's order, whatever order they were made in.
    int32_t columnFirst = 0, columnLast = 0;
    ASSERT_EQ(hostrec::Get3DComponentIds(&column, &columnFirst, &columnLast), kOk);
    EXPECT_EQ(first, last);
    EXPECT_EQ(columnFirst, columnLast);
    EXPECT_NE(first, columnFirst);
    int32_t bodies = 0;
    ASSERT_EQ(hostrec::Get3DCount(k3DCompBody, &bodies), kOk);
    EXPECT_EQ(bodies, 2);
    EXPECT_EQ(Get3DComponentValue(k3DCompBody), 2);

    int32_t nv = 0, ne = 0, np = 0, flags = 0;
    double transform[12];
    ASSERT_EQ(hostrec::Get3DBody(first, &nv, &ne, &np, &flags, transform), kOk);
    EXPECT_EQ(nv, 8);
    EXPECT_EQ(ne, 12);
    EXPECT_EQ(np, 6);
    EXPECT_EQ(flags & k3DBodyClosed, k3DBodyClosed);
    EXPECT_TRUE(IsIdentity(transform));

    double bounds[6];
    ASSERT_EQ(hostrec::Get3DBodyReals(first, bounds), kOk);
    const double expected[6] = {0, -0.15, 3.1, 5, 0.15, 5.8};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(bounds[k], expected[k], kTol) << k;

    // The counts of the body read last agree with the body record.
    int32_t count = 0;
    ASSERT_EQ(hostrec::Get3DCount(k3DCompVertex, &count), kOk);
    EXPECT_EQ(count, 8);
    ASSERT_EQ(hostrec::Get3DCount(k3DCompEdge, &count), kOk);
    EXPECT_EQ(count, 12);
    ASSERT_EQ(hostrec::Get3DCount(k3DCompEdgeIndex, &count), kOk);
    EXPECT_EQ(count, 24);
    EXPECT_EQ(Get3DComponentValue(k3DCompPolygon), 6);
    host().ThrowOnNextCall(kSlotGet3DComponent);
    EXPECT_EQ(Get3DComponentValue(k3DCompPolygon), 0);

    std::vector<std::array<double, 3>> vertices;
    for (int32_t v = 1; v <= nv; ++v) {
        double x, y, z;
        ASSERT_EQ(hostrec::Get3DVertex(v, &x, &y, &z), kOk);
        vertices.push_back({x, y, z});
    }
    // The faces, walked through their edge indices, enclose the wall's volume (divergence theorem) and use
    // every edge once in each direction.
    std::vector<int> used(size_t(ne) + 1, 0);
    double volume = 0;
    int32_t nextEdgeIndex = 1;
    for (int32_t p = 1; p <= np; ++p) {
        int32_t firstEdge = 0, lastEdge = 0, material = -1;
        ASSERT_EQ(hostrec::Get3DPolygon(p, &firstEdge, &lastEdge, &material), kOk);
        EXPECT_EQ(firstEdge, nextEdgeIndex) << "edge indices laid end to end";
        nextEdgeIndex = lastEdge + 1;
        std::vector<int32_t> loop;
        for (int32_t k = firstEdge; k <= lastEdge; ++k) {
            int32_t ref = 0;
            ASSERT_EQ(hostrec::Get3DEdgeIndex(k, &ref), kOk);
            ASSERT_NE(ref, 0);
            int32_t v1 = 0, v2 = 0, left = 0, right = 0;
            ASSERT_EQ(hostrec::Get3DEdge(std::abs(ref), &v1, &v2, &left, &right), kOk);
            EXPECT_EQ(ref > 0 ? left : right, p) << "the polygon lies on the side its reference names";
            used[size_t(std::abs(ref))] += ref > 0 ? 1 : 100;
            loop.push_back(ref > 0 ? v1 : v2);
        }
        ASSERT_GE(loop.size(), 3u);
        const auto& a = vertices[size_t(loop[0] - 1)];
        for (size_t k = 1; k + 1 < loop.size(); ++k) {
            const auto& b = vertices[size_t(loop[k] - 1)];
            const auto& c = vertices[size_t(loop[k + 1] - 1)];
            volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                       a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
        }
    }
    EXPECT_EQ(nextEdgeIndex, 25);
    EXPECT_NEAR(volume, 5 * 0.3 * 2.7, kTol);
    for (int32_t e = 1; e <= ne; ++e)
        EXPECT_EQ(used[size_t(e)], 101) << "edge " << e;
}

// The host builds its model once and keeps it while the project stays as it is; every change shows in the
// next request: an element added, a story moved (also when changed in place), an element deleted.
TEST_F(Host3DComponentTest, TheModelFollowsEveryChangeOfTheProject) {
    int32_t bodies = 0;
    ASSERT_EQ(hostrec::Get3DCount(k3DCompBody, &bodies), kOk);
    EXPECT_EQ(bodies, 2);
    const HostGuid second = AddElement(kElemColumn, [](host::Element& e) {
                                e.Record().header.story = 1;
                                e.Record().column.position[0] = 20;
                            }).Record().header.guid;
    ASSERT_EQ(hostrec::Get3DCount(k3DCompBody, &bodies), kOk);
    EXPECT_EQ(bodies, 3);
    int32_t first = 0, last = 0;
    ASSERT_EQ(hostrec::Get3DComponentIds(&second, &first, &last), kOk);

    project().stories.back().level = 4.0;
    ASSERT_EQ(hostrec::Get3DComponentIds(&wall, &first, &last), kOk);
    double bounds[6];
    ASSERT_EQ(hostrec::Get3DBodyReals(first, bounds), kOk);
    EXPECT_NEAR(bounds[2], 4.1, kTol);

    HostElemHeader header = project().FindElement(wall)->Record().header;
    HostHandle headers = host::NewBlockFrom(&header, sizeof header);
    ASSERT_EQ(HostDeleteElements(headers, 1), kOk);
    host::FreeBlock(headers);
    EXPECT_EQ(hostrec::Get3DComponentIds(&wall, &first, &last), kErrNotFound);
    ASSERT_EQ(hostrec::Get3DCount(k3DCompBody, &bodies), kOk);
    EXPECT_EQ(bodies, 2);
}

// The four codes the 3D component request may answer besides 0, and one other error.
TEST_F(Host3DComponentTest, AnswersOfTheRequestMapped) {
    int32_t first = 0;
    ASSERT_EQ(hostrec::Get3DComponentIds(&wall, &first, nullptr), kOk);
    struct Case {
        HostResult host;
        HostResult answered;
        bool filled;
    };
    const Case cases[] = {
        {kOk, kOk, true},
        {kErr3DSecond, kErr3DSecond, true},   // 0x8106012F: success, answered as it is
        {kErr3DFourth, kErr3DFourth, true},   // 0x81060132: the same
        {kErr3DThird, kOk, true},             // 0x81060130: becomes 0
        {kErr3DFirst, kErr3DFirst, false},    // 0x8106012E: answered unchanged, nothing taken from the record
        {kErrGeneral, kErrGeneral, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        host().component3DAnswer = c.host;
        int32_t nv = -1, ne = -1, np = -1, flags = -1;
        double transform[12];
        std::fill(transform, transform + 12, 7.0);
        EXPECT_EQ(hostrec::Get3DBody(first, &nv, &ne, &np, &flags, transform), c.answered);
        EXPECT_EQ(nv, c.filled ? 8 : 0);
        EXPECT_EQ(ne, c.filled ? 12 : 0);
        EXPECT_EQ(np, c.filled ? 6 : 0);
        EXPECT_EQ(flags, c.filled ? k3DBodyClosed : 0);
        EXPECT_TRUE(IsIdentity(transform));
        double bounds[6];
        EXPECT_EQ(hostrec::Get3DBodyReals(first, bounds), c.answered);
        EXPECT_NEAR(bounds[3], c.filled ? 5.0 : 0.0, kTol);
        double x = -1, y = -1, z = -1;
        EXPECT_EQ(hostrec::Get3DVertex(1, &x, &y, &z), c.answered);
        EXPECT_NEAR(z, c.filled ? 3.1 : 0.0, kTol);
    }
}

// A request the host refuses, throws on, or cannot serve yields the neutral outputs, never stale ones.
TEST_F(Host3DComponentTest, FailedRequestsGiveZerosAndTheIdentity) {
    int32_t nv = -1, ne = -1, np = -1, flags = -1;
    double transform[12];
    auto expectEmpty = [&](HostResult answer, HostResult expected) {
        EXPECT_EQ(answer, expected);
        EXPECT_EQ(nv, 0);
        EXPECT_EQ(ne, 0);
        EXPECT_EQ(np, 0);
        EXPECT_EQ(flags, 0);
        EXPECT_TRUE(IsIdentity(transform));
    };
    expectEmpty(hostrec::Get3DBody(3, &nv, &ne, &np, &flags, transform), kErrBadIndex); // two bodies only
    host().ThrowOnNextCall(kSlotGet3DComponent);
    expectEmpty(hostrec::Get3DBody(1, &nv, &ne, &np, &flags, transform), -1);

    // Items before any body was read have no frame.
    int32_t a = -1, b = -1, c = -1, d = -1;
    EXPECT_EQ(hostrec::Get3DEdge(1, &a, &b, &c, &d), kErrBadIndex);
    EXPECT_EQ(a + b + c + d, 0);
    EXPECT_EQ(hostrec::Get3DPolygon(1, &a, &b, &c), kErrBadIndex);
    EXPECT_EQ(a + b + c, 0);
    EXPECT_EQ(hostrec::Get3DCount(k3DCompPolygon, &a), kOk);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(hostrec::Get3DCount(6, &a), kErrBadParameter);

    ASSERT_EQ(hostrec::Get3DBody(1, nullptr, nullptr, nullptr, nullptr, nullptr), kOk);
    double x = -1, y = -1, z = -1;
    EXPECT_EQ(hostrec::Get3DVertex(9, &x, &y, &z), kErrBadIndex);
    EXPECT_EQ(x + y + z, 0.0);
    EXPECT_EQ(hostrec::Get3DEdgeIndex(0, &a), kErrBadIndex);
    // A project opened anew has no current body, even when it holds the same elements.
    EXPECT_EQ(hostrec::Get3DVertex(1, &x, &y, &z), kOk);
    host().SetProject(host::Project(project()));
    EXPECT_EQ(hostrec::Get3DVertex(1, &x, &y, &z), kErrBadIndex);

    // An element without a body in the 3D window, and an empty slot.
    HostGuid unknown = host::NewGuidValue();
    EXPECT_EQ(hostrec::Get3DComponentIds(&unknown, &a, &b), kErrNotFound);
    EXPECT_EQ(a + b, 0);
    EXPECT_EQ(hostrec::Get3DComponentIds(nullptr, &a, &b), kErrBadParameter);
    addOn.EmptySlot(kSlotGet3DComponent);
    expectEmpty(hostrec::Get3DBody(1, &nv, &ne, &np, &flags, transform), kErrMissingService);
}

} // namespace
