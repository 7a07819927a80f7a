// Face-list clean-up, triangulation and the closed-shell test.
#include "geometry/FaceEditing.h"

#include "foundation/CXEdge.h"
#include "geometry/Intersections.h"
#include "geometry/Transforms.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace geo {

std::vector<int32_t> ToVector(const IndexList& list) {
    std::vector<int32_t> v(size_t(list.GetCount()));
    for (int32_t i = 0; i < list.GetCount(); ++i)
        v[size_t(i)] = list.At(i);
    return v;
}

void FromVector(IndexList& list, const std::vector<int32_t>& values) {
    list.Clear();
    for (int32_t v : values)
        list.Push(v);
}

namespace {

// The entries of the list from `position` on, into v. The face operations are called once per face as a body's
// faces are appended, each on the face at the end of the list: copying or rebuilding the whole list in each call
// made a body of n faces cost n*n.
void TailOf(const IndexList& list, size_t position, std::vector<int32_t>& v) {
    v.clear();
    const int32_t count = list.GetCount();
    if (int64_t(position) < count)
        v.reserve(size_t(count) - position);
    for (int32_t i = int32_t(position); i < count; ++i)
        v.push_back(list.At(i));
}

// Replaces the entries of the list from `position` on with `values`.
void ReplaceTail(IndexList& list, size_t position, const std::vector<int32_t>& values) {
    list.Truncate(int32_t(std::min<size_t>(position, size_t(list.GetCount()))));
    for (int32_t v : values)
        list.Push(v);
}

} // namespace

bool FaceHasInnerLoop(const IndexList& loops, int32_t position) {
    int32_t count = loops.GetCount();
    if (position >= count - 2)
        return true;
    for (int32_t i = position < 0 ? 0 : position; i < count - 1; ++i) {
        int32_t v = loops.At(i);
        if (v <= kLoopFace)
            return false;
        if (v == kLoopHole && loops.At(i + 1) >= 0)
            return true;
    }
    return false;
}

bool RemoveDegenerateLoops(const PointList& points, IndexList& loops, int32_t start) {
    // Only the faces from `start` on change: positions in v are relative to it.
    const size_t base = start < 0 ? 0 : size_t(start);
    // Scratch lists kept from call to call (plain statics: the add-on runs on the host's one thread); a body's
    // faces come here one by one.
    static std::vector<int32_t> v, kept;
    TailOf(loops, base, v);
    size_t pos = 0;
    // The loops are tested in the list itself until a face has been collapsed; from then on in a copy of v.
    bool collapsed = false;
    IndexList probeCopy;
    while (pos < v.size() && v[pos] >= 0) {
        if (collapsed)
            FromVector(probeCopy, v);
        const IndexList& probe = collapsed ? probeCopy : loops;
        int32_t p = int32_t(collapsed ? pos : base + pos);
        size_t end = pos;
        while (end < v.size() && v[end] > kLoopFace)
            ++end; // the face's terminator
        if (LoopIsPlanar(points, probe, p, nullptr) || LoopPerimeter(points, probe, p) >= kGeomEps) {
            pos = end + 1;
            continue;
        }
        // Collapse the face: its outer-loop vertices after the first become the first, from here to the end.
        int32_t first = v[pos];
        for (size_t k = pos + 1; k < v.size() && v[k] >= 0; ++k) {
            int32_t gone = v[k];
            if (gone == first)
                continue;
            for (size_t j = pos; j < v.size(); ++j)
                if (v[j] == gone)
                    v[j] = first;
        }
        v.erase(v.begin() + std::ptrdiff_t(pos), v.begin() + std::ptrdiff_t(std::min(end + 1, v.size())));
        collapsed = true;
    }
    // Compact: drop repeats of the last kept entry and closing repeats of the face's first vertex.
    kept.clear();
    int32_t faceFirst = v.empty() ? -1 : v[0];
    bool takeFirst = false;
    for (size_t i = 0; i < v.size(); ++i) {
        int32_t e = v[i];
        if (takeFirst && e >= 0) {
            faceFirst = e;
            takeFirst = false;
        }
        if (i == 0) {
            kept.push_back(e);
        } else {
            bool repeat = e == kept.back();
            bool closing = e >= 0 && i + 1 < v.size() && v[i + 1] < 0 && e == faceFirst;
            if (!repeat && !closing)
                kept.push_back(e);
        }
        if (e == kLoopFace)
            takeFirst = true;
    }
    // Most lists come through unchanged: then they are left as they are rather than rebuilt.
    bool same = kept.size() == v.size() && int64_t(base + kept.size()) == loops.GetCount();
    for (size_t i = 0; same && i < kept.size(); ++i)
        same = kept[i] == loops.At(int32_t(base + i));
    if (!same)
        ReplaceTail(loops, base, kept);
    return true;
}

namespace {

// Whether no loop from position on meets a vertex of the point list twice, told only for loops of a few vertices
// (false for a longer one: not known), without a copy of the list or a table.
bool ShortLoopsRepeatNoVertex(const IndexList& loops, size_t position, int32_t pointCount) {
    constexpr int32_t kShortLoop = 16;
    int32_t loop[kShortLoop];
    int32_t n = 0;
    for (int32_t i = int32_t(position); i <= loops.GetCount(); ++i) {
        const int32_t b = i < loops.GetCount() ? loops.At(i) : -1;
        if (b < 0) {
            n = 0;
            continue;
        }
        if (b >= pointCount)
            continue;
        if (n == kShortLoop)
            return false;
        for (int32_t k = 0; k < n; ++k)
            if (loop[k] == b)
                return false;
        loop[n++] = b;
    }
    return true;
}

} // namespace

bool RemoveLoopSpikes(const PointList& points, IndexList& loops, int32_t start, IndexList* faceStarts) {
    // Only the loops from `start` on change: positions in v are relative to it.
    const size_t base = start < 0 ? 0 : size_t(start);
    // A spike is a vertex met twice in a loop: loops without one stay as they are.
    if (ShortLoopsRepeatNoVertex(loops, base, points.GetCount()))
        return true;
    std::vector<int32_t> v;
    TailOf(loops, base, v);
    // Where each vertex of the loop being walked was first met (vertices out of the point list are passed over).
    std::unordered_map<int32_t, size_t> seenAt;
    const int32_t pointCount = points.GetCount();
    bool changed = false;
    size_t loopStart = 0;
    while (loopStart < v.size()) {
        if (v[loopStart] < 0) {
            ++loopStart;
            continue;
        }
        size_t loopEnd = loopStart;
        while (loopEnd < v.size() && v[loopEnd] >= 0)
            ++loopEnd;
        seenAt.clear();
        bool again = false;
        size_t L = loopEnd - loopStart;
        for (size_t k = loopStart; k < loopEnd; ++k) {
            int32_t b = v[k];
            if (b >= pointCount)
                continue;
            const auto [seen, first] = seenAt.try_emplace(b, k);
            if (first)
                continue;
            size_t d = seen->second, c = k;
            if (c - d > 2 || L < 5)
                break;
            v.erase(v.begin() + std::ptrdiff_t(d), v.begin() + std::ptrdiff_t(c));
            changed = again = true;
            break;
        }
        if (!again)
            loopStart = loopEnd;
    }
    if (!changed)
        return true;
    ReplaceTail(loops, base, v);
    if (faceStarts) {
        // The faces before `start` kept their places: only the starts from there on are found again.
        while (faceStarts->GetCount() > 0 && size_t(faceStarts->At(faceStarts->GetCount() - 1)) >= base)
            faceStarts->Pop(nullptr);
        bool mark = base == 0 || loops.At(int32_t(base) - 1) <= kLoopFace;
        for (int32_t i = int32_t(base); i < loops.GetCount(); ++i) {
            const int32_t e = loops.At(i);
            if (e <= kLoopFace)
                mark = true;
            else if (e >= 0 && mark) {
                faceStarts->Push(i);
                mark = false;
            }
        }
    }
    return true;
}

bool FanTriangulateFace(IndexList& loops, int32_t position) {
    if (position < 0 || FaceHasInnerLoop(loops, position))
        return false;
    std::vector<int32_t> face;
    for (int32_t i = position; i < loops.GetCount() && loops.At(i) >= 0; ++i)
        face.push_back(loops.At(i));
    std::vector<int32_t> v;
    for (size_t i = 1; face.size() >= 3 && i + 1 < face.size(); ++i) {
        v.push_back(face[0]);
        v.push_back(face[i]);
        v.push_back(face[i + 1]);
        v.push_back(kLoopFace);
    }
    ReplaceTail(loops, size_t(position), v);
    return true;
}

bool LoopSegmentsCross(const IndexList& loops, const PointList& points, const Vec3& a, const Vec3& b) {
    int32_t count = loops.GetCount();
    if (count == 0 || loops.At(0) < 0)
        return false;
    int32_t i = 0;
    for (; i + 1 < count && loops.At(i + 1) >= 0; ++i)
        if (SegmentsCross(points.At(loops.At(i)), points.At(loops.At(i + 1)), a, b))
            return true;
    return SegmentsCross(points.At(loops.At(i)), points.At(loops.At(0)), a, b);
}

bool SegmentMidpointOutsideLoop(const Vec3& a, const Vec3& b, const IndexList& loops, const PointList& points) {
    if (Distance(a, b) < kGeomEps)
        return false;
    Vec3 M{(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
    bool vertical = std::fabs(b.y - a.y) <= std::fabs(b.x - a.x);
    int32_t below = 0, above = 0, count = loops.GetCount();
    if (count == 0 || loops.At(0) < 0)
        return true;
    int32_t i = 0;
    auto count1 = [&](const Vec3& s0, const Vec3& s1) {
        int32_t side = SegmentCrossingSide(s0, s1, M, vertical);
        if (side < 0)
            ++below;
        else if (side > 0)
            ++above;
    };
    for (; i + 1 < count && loops.At(i + 1) >= 0; ++i)
        count1(points.At(loops.At(i)), points.At(loops.At(i + 1)));
    count1(points.At(loops.At(i)), points.At(loops.At(0)));
    return below % 2 == 0 && above % 2 == 0;
}

bool TriangulateFace(const PointList& points, IndexList& loops, int32_t position, const Vec3& normal) {
    if (position < 0 || FaceHasInnerLoop(loops, position))
        return false;
    Vec3 ref = Cross(normal, kXAxis), other = Cross(normal, kYAxis);
    if (other.Length() > ref.Length())
        ref = other;
    ref = Normalized(ref);
    LocalTran plane = TranFromPlacement(kOrigin, normal, ref);
    std::vector<int32_t> face;
    for (int32_t i = position; i < loops.GetCount() && loops.At(i) >= 0; ++i)
        face.push_back(loops.At(i));
    int32_t n = int32_t(face.size());
    PointList local;
    IndexList working;
    for (int32_t k = 0; k < n; ++k) {
        Vec3 q;
        plane.InverseTransformVector(points.At(face[size_t(k)]), &q);
        q.z = 0;
        local.Push(q);
        working.Push(k);
    }
    working.Push(kLoopFace);
    std::vector<int32_t> result;
    bool finished = false;
    for (int32_t pass = 0; pass < n && !finished; ++pass) {
        int32_t m = working.GetCount() - 1;
        if (m <= 3) {
            // The rest is the last triangle; a face of fewer vertices stays one face, closed like the others, so
            // that the list keeps its terminators.
            for (int32_t k = 0; k < m; ++k)
                result.push_back(working.At(k));
            if (m > 0)
                result.push_back(kLoopFace);
            finished = true;
            break;
        }
        for (int32_t c = 0; c < m; ++c) {
            int32_t i0 = working.At(c), i1 = working.At((c + 1) % m), i2 = working.At((c + 2) % m);
            const Vec3 &P0 = local.At(i0), &P1 = local.At(i1), &P2 = local.At(i2);
            if (Cross(P0 - P1, P2 - P1).Length() < kCoordEps)
                continue;
            if (LoopSegmentsCross(working, local, P0, P2) || SegmentMidpointOutsideLoop(P0, P2, working, local))
                continue;
            result.insert(result.end(), {i0, i1, i2, kLoopFace});
            std::vector<int32_t> w = ToVector(working);
            w.erase(w.begin() + (c + 1) % m);
            FromVector(working, w);
            break;
        }
    }
    if (!finished)
        return false;
    std::vector<int32_t> v;
    v.reserve(result.size());
    for (int32_t e : result)
        v.push_back(e < 0 ? e : face[size_t(e)]);
    ReplaceTail(loops, size_t(position), v);
    return true;
}

bool AllEdgesPaired(const IndexList& loops) {
    std::unordered_map<CXEdge, int32_t, CXEdgeHasher> table;
    std::vector<bool> matched(1, false);
    int32_t count = loops.GetCount(), loopFirst = -1, next = 0;
    bool newLoop = true;
    for (int32_t i = 0; i + 1 < count; ++i) {
        int32_t a = loops.At(i);
        if (a < 0) {
            newLoop = true;
            continue;
        }
        if (newLoop) {
            loopFirst = a;
            newLoop = false;
        }
        int32_t b = loops.At(i + 1) < 0 ? loopFirst : loops.At(i + 1);
        if (a == b)
            continue;
        auto reverse = table.find(CXEdge{b, a});
        if (reverse != table.end()) {
            matched[size_t(reverse->second)] = true;
            continue;
        }
        ++next;
        matched.push_back(false);
        table.emplace(CXEdge{a, b}, next);
    }
    if (next < 3)
        return false;
    for (int32_t k = 1; k <= next; ++k)
        if (!matched[size_t(k)])
            return false;
    return true;
}

} // namespace geo
