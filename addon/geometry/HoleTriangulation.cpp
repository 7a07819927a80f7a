// Triangulation of a face with holes: every hole is bridged into the outer loop (from its rightmost vertex
// to a vertex of the outer loop that sees it, the classic bridging for ear clipping), and the resulting
// single loop is clipped ear by ear, testing only reflex vertices against each candidate ear. The work grows
// with the square of the vertex count in the worst case and far less for ordinary outlines.
#include "geometry/FaceEditing.h"

#include "geometry/Transforms.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace geo {

namespace {

struct Node {
    int32_t vertex; // index into the brep's point list
    double x, y;
    int32_t prev, next;
    bool reflex;
};

double Cross2(const Node& a, const Node& b, const Node& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool InTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py) {
    double d1 = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    double d2 = (cx - bx) * (py - by) - (cy - by) * (px - bx);
    double d3 = (ax - cx) * (py - cy) - (ay - cy) * (px - cx);
    return d1 >= 0 && d2 >= 0 && d3 >= 0;
}

class Clipper {
public:
    std::vector<Node> nodes;

    // A ring of nodes in the given order; answers its first node.
    int32_t AddRing(const std::vector<int32_t>& vertices, const std::vector<Vec3>& local, bool reverse) {
        int32_t first = int32_t(nodes.size()), n = int32_t(vertices.size());
        for (int32_t k = 0; k < n; ++k) {
            int32_t v = vertices[size_t(reverse ? n - 1 - k : k)];
            nodes.push_back(Node{v, local[size_t(v)].x, local[size_t(v)].y, first + (k + n - 1) % n,
                                 first + (k + 1) % n, false});
        }
        return first;
    }

    // Splices the hole ring (starting at its rightmost node h) into the outer ring at node p: p, h ... h, p.
    void Bridge(int32_t p, int32_t h) {
        Node pCopy = nodes[size_t(p)], hCopy = nodes[size_t(h)];
        int32_t p2 = int32_t(nodes.size()), h2 = p2 + 1;
        int32_t pNext = nodes[size_t(p)].next, hPrev = nodes[size_t(h)].prev;
        nodes.push_back(pCopy);
        nodes.push_back(hCopy);
        nodes[size_t(p)].next = h;
        nodes[size_t(h)].prev = p;
        nodes[size_t(hPrev)].next = h2;
        nodes[size_t(h2)].prev = hPrev;
        nodes[size_t(h2)].next = p2;
        nodes[size_t(p2)].prev = h2;
        nodes[size_t(p2)].next = pNext;
        nodes[size_t(pNext)].prev = p2;
    }

    // The outer node that the hole's rightmost node m sees: the nearer end of the first edge the ray to +x
    // meets, or the reflex node inside the triangle (m, hit, end) closest in angle to the ray.
    int32_t FindBridge(int32_t outer, int32_t m) const {
        const Node& M = nodes[size_t(m)];
        double best = std::numeric_limits<double>::max();
        int32_t candidate = -1;
        double hitX = 0;
        int32_t p = outer;
        do {
            const Node &a = nodes[size_t(p)], &b = nodes[size_t(a.next)];
            if ((a.y <= M.y && b.y >= M.y) || (b.y <= M.y && a.y >= M.y)) {
                if (a.y != b.y) {
                    double x = a.x + (M.y - a.y) * (b.x - a.x) / (b.y - a.y);
                    if (x >= M.x && x - M.x < best) {
                        best = x - M.x;
                        hitX = x;
                        candidate = a.x > b.x ? p : a.next;
                    }
                } else if (std::max(a.x, b.x) >= M.x && std::min(a.x, b.x) - M.x < best) {
                    int32_t nearer = a.x < b.x ? p : a.next;
                    if (nodes[size_t(nearer)].x >= M.x) {
                        best = nodes[size_t(nearer)].x - M.x;
                        hitX = nodes[size_t(nearer)].x;
                        candidate = nearer;
                    }
                }
            }
            p = a.next;
        } while (p != outer);
        if (candidate < 0)
            return -1;
        const Node& P = nodes[size_t(candidate)];
        if (P.y == M.y && P.x == hitX)
            return LocallyInsideCopy(outer, candidate, m);
        double bestAngle = std::numeric_limits<double>::max(), bestDistance = std::numeric_limits<double>::max();
        int32_t chosen = candidate;
        p = outer;
        do {
            const Node& R = nodes[size_t(p)];
            if (p != candidate && R.reflex && R.x >= M.x) {
                bool inside = P.y > M.y ? InTriangle(M.x, M.y, hitX, M.y, P.x, P.y, R.x, R.y)
                                        : InTriangle(M.x, M.y, P.x, P.y, hitX, M.y, R.x, R.y);
                if (inside) {
                    double dx = R.x - M.x, dy = std::fabs(R.y - M.y);
                    double angle = std::atan2(dy, dx), distance = dx * dx + dy * dy;
                    if (angle < bestAngle || (angle == bestAngle && distance < bestDistance)) {
                        bestAngle = angle;
                        bestDistance = distance;
                        chosen = p;
                    }
                }
            }
            p = R.next;
        } while (p != outer);
        return LocallyInsideCopy(outer, chosen, m);
    }

    // Whether the direction from node a to node b starts inside the loop's angle at a.
    bool LocallyInside(int32_t a, int32_t b) const {
        const Node &A = nodes[size_t(a)], &B = nodes[size_t(b)], &P = nodes[size_t(A.prev)], &N = nodes[size_t(A.next)];
        if (Cross2(P, A, N) > 0)
            return Cross2(A, B, N) <= 0 && Cross2(A, P, B) <= 0;
        return Cross2(A, B, P) > 0 || Cross2(A, N, B) > 0;
    }

    // A bridged vertex has copies at one place: the bridge leaves from the copy whose angle holds the hole.
    int32_t LocallyInsideCopy(int32_t outer, int32_t chosen, int32_t m) const {
        const Node& C = nodes[size_t(chosen)];
        int32_t p = outer;
        do {
            const Node& R = nodes[size_t(p)];
            if (R.x == C.x && R.y == C.y && LocallyInside(p, m))
                return p;
            p = R.next;
        } while (p != outer);
        return chosen;
    }

    void UpdateReflex(int32_t i) {
        Node& n = nodes[size_t(i)];
        n.reflex = Cross2(nodes[size_t(n.prev)], n, nodes[size_t(n.next)]) <= 0;
    }

    bool IsEar(int32_t i, const std::vector<int32_t>& reflexNodes) const {
        const Node &b = nodes[size_t(i)], &a = nodes[size_t(b.prev)], &c = nodes[size_t(b.next)];
        if (Cross2(a, b, c) <= 0)
            return false;
        for (int32_t r : reflexNodes) {
            const Node& R = nodes[size_t(r)];
            if (r == i || r == b.prev || r == b.next || !R.reflex || R.next < 0)
                continue;
            if ((R.x == a.x && R.y == a.y) || (R.x == b.x && R.y == b.y) || (R.x == c.x && R.y == c.y))
                continue; // a copy made by a bridge
            if (InTriangle(a.x, a.y, b.x, b.y, c.x, c.y, R.x, R.y))
                return false;
        }
        return true;
    }
};

} // namespace

bool TriangulateFaceWithHoles(const PointList& points, IndexList& loops, int32_t position, const Vec3& normal) {
    if (position < 0 || position >= loops.GetCount() || loops.At(position) < 0)
        return false;
    std::vector<std::vector<int32_t>> rings(1);
    int32_t k = position;
    for (; k < loops.GetCount() && loops.At(k) > kLoopFace; ++k) {
        int32_t v = loops.At(k);
        if (v == kLoopHole)
            rings.emplace_back();
        else if (v >= 0 && v < points.GetCount())
            rings.back().push_back(v);
        else
            return false;
    }
    for (const std::vector<int32_t>& ring : rings)
        if (ring.size() < 3)
            return false;
    Vec3 ref = Cross(normal, kXAxis), other = Cross(normal, kYAxis);
    if (other.Length() > ref.Length())
        ref = other;
    LocalTran plane = TranFromPlacement(kOrigin, normal, Normalized(ref));
    std::vector<Vec3> local(static_cast<size_t>(points.GetCount()));
    for (const std::vector<int32_t>& ring : rings)
        for (int32_t v : ring)
            plane.InverseTransformVector(points.At(v), &local[size_t(v)]);
    auto signedArea = [&](const std::vector<int32_t>& ring) {
        double a = 0;
        for (size_t i = 0; i < ring.size(); ++i) {
            const Vec3 &p = local[size_t(ring[i])], &q = local[size_t(ring[(i + 1) % ring.size()])];
            a += p.x * q.y - q.x * p.y;
        }
        return a / 2;
    };
    Clipper clip;
    bool outerReversed = signedArea(rings[0]) < 0;
    int32_t outer = clip.AddRing(rings[0], local, outerReversed);
    struct Hole {
        int32_t rightmost;
        double x;
    };
    std::vector<Hole> holes;
    for (size_t h = 1; h < rings.size(); ++h) {
        int32_t first = clip.AddRing(rings[h], local, signedArea(rings[h]) > 0);
        int32_t right = first;
        for (int32_t i = first; i < first + int32_t(rings[h].size()); ++i)
            if (clip.nodes[size_t(i)].x > clip.nodes[size_t(right)].x)
                right = i;
        holes.push_back({right, clip.nodes[size_t(right)].x});
    }
    std::sort(holes.begin(), holes.end(), [](const Hole& a, const Hole& b) { return a.x > b.x; });
    for (const Hole& hole : holes) {
        int32_t p = outer;
        do {
            clip.UpdateReflex(p);
            p = clip.nodes[size_t(p)].next;
        } while (p != outer);
        int32_t bridge = clip.FindBridge(outer, hole.rightmost);
        if (bridge < 0)
            return false;
        clip.Bridge(bridge, hole.rightmost);
    }
    // Ear clipping over the single loop.
    int32_t remaining = 0, p = outer;
    do {
        clip.UpdateReflex(p);
        ++remaining;
        p = clip.nodes[size_t(p)].next;
    } while (p != outer);
    std::vector<int32_t> reflexNodes;
    p = outer;
    do {
        if (clip.nodes[size_t(p)].reflex)
            reflexNodes.push_back(p);
        p = clip.nodes[size_t(p)].next;
    } while (p != outer);
    std::vector<int32_t> triangles;
    int32_t current = outer, sinceClip = 0;
    while (remaining > 3) {
        Node& here = clip.nodes[size_t(current)];
        const Node &before = clip.nodes[size_t(here.prev)], &after = clip.nodes[size_t(here.next)];
        if (Cross2(before, here, after) == 0.0) {
            // A vertex on the line of its neighbours (a bridge's doubled edge, a repeated point): it encloses
            // nothing and leaves the loop without a triangle.
            int32_t a = here.prev, b = here.next;
            clip.nodes[size_t(a)].next = b;
            clip.nodes[size_t(b)].prev = a;
            here.next = -1;
            clip.UpdateReflex(a);
            clip.UpdateReflex(b);
            --remaining;
            current = b;
            sinceClip = 0;
            continue;
        }
        if (clip.IsEar(current, reflexNodes)) {
            Node& n = clip.nodes[size_t(current)];
            triangles.insert(triangles.end(), {clip.nodes[size_t(n.prev)].vertex, n.vertex,
                                               clip.nodes[size_t(n.next)].vertex, kLoopFace});
            int32_t a = n.prev, b = n.next;
            clip.nodes[size_t(a)].next = b;
            clip.nodes[size_t(b)].prev = a;
            n.next = -1;
            clip.UpdateReflex(a);
            clip.UpdateReflex(b);
            --remaining;
            current = b;
            sinceClip = 0;
            if (reflexNodes.size() > 64 && int32_t(triangles.size()) % 256 == 0) {
                reflexNodes.erase(std::remove_if(reflexNodes.begin(), reflexNodes.end(),
                                                 [&](int32_t r) {
                                                     return clip.nodes[size_t(r)].next < 0 ||
                                                            !clip.nodes[size_t(r)].reflex;
                                                 }),
                                  reflexNodes.end());
            }
            continue;
        }
        current = clip.nodes[size_t(current)].next;
        if (++sinceClip > remaining)
            return false; // no ear left: the loop crosses itself
    }
    const Node& n = clip.nodes[size_t(current)];
    triangles.insert(triangles.end(), {clip.nodes[size_t(n.prev)].vertex, n.vertex,
                                       clip.nodes[size_t(n.next)].vertex, kLoopFace});
    if (outerReversed)
        for (size_t t = 0; t < triangles.size(); t += 4)
            std::swap(triangles[t], triangles[t + 2]);
    std::vector<int32_t> v = ToVector(loops);
    v.resize(size_t(position));
    v.insert(v.end(), triangles.begin(), triangles.end());
    FromVector(loops, v);
    return true;
}

} // namespace geo
