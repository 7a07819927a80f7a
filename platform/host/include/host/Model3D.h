// The host's 3D model: bodies computed from the project's elements (walls, slabs, columns, beams, roofs and
// zones as prisms and boxes), handed to add-ons element by element through the modeler's services.
#pragma once

#include "host/Project.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace host {

struct Vertex3D {
    double x = 0, y = 0, z = 0;
};

struct Edge3D {
    int32_t v1 = 0, v2 = 0;           // vertex numbers from 1
    int32_t left = 0, right = 0;      // polygons (from 1) on each side; 0 for none
};

// The polygons of a body, each a list of signed edge numbers with 0 before each hole. The lists lie one after
// the other in one array, with where each polygon ends in another: a model keeps its bodies for the whole run,
// and a list of its own for every polygon (a box has six) took more memory than its edge numbers.
class PolygonList {
public:
    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // The edge numbers of polygon i (from 0).
    std::span<const int32_t> operator[](size_t i) const { return {refs_.data() + Begin(i), refs_.data() + ends_[i]}; }
    std::span<int32_t> operator[](size_t i) { return {refs_.data() + Begin(i), refs_.data() + ends_[i]}; }
    // Appends a polygon.
    void push_back(std::span<const int32_t> refs) {
        refs_.insert(refs_.end(), refs.begin(), refs.end());
        ends_.push_back(uint32_t(refs_.size()));
    }
    // Every polygon's edge numbers laid end to end, polygon after polygon, and where polygon i's begin there.
    std::span<const int32_t> AllRefs() const { return {refs_.data(), refs_.size()}; }
    size_t RefsBegin(size_t i) const { return Begin(i); }
    // Removes polygon i (from 0); those after it move up by one.
    void erase(size_t i);
    void reserve(size_t polygons, size_t refs) {
        ends_.reserve(polygons);
        refs_.reserve(refs);
    }
    void shrink_to_fit() {
        ends_.shrink_to_fit();
        refs_.shrink_to_fit();
    }

    template <class List, class Span>
    class Iterator {
    public:
        Iterator(List* list, size_t i) : list_(list), i_(i) {}
        Span operator*() const { return (*list_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return i_ == other.i_; }

    private:
        List* list_;
        size_t i_;
    };
    using iterator = Iterator<PolygonList, std::span<int32_t>>;
    using const_iterator = Iterator<const PolygonList, std::span<const int32_t>>;
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size()}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    size_t Begin(size_t i) const { return i == 0 ? 0 : ends_[i - 1]; }

    std::vector<int32_t> refs_;  // every polygon's edge numbers, polygon after polygon
    std::vector<uint32_t> ends_; // where each polygon's numbers end in refs_
};

// A body: vertices, edges and polygons.
struct Body3D {
    std::vector<Vertex3D> vertices;
    std::vector<Edge3D> edges;
    PolygonList polygons;
};

struct Element3D {
    hostkit::HostGuid guid{};
    int32_t type = 0;
    std::vector<Body3D> bodies;
};

// A face as loops of 0-based vertex numbers: the outer loop first (counter-clockwise seen from outside),
// then its holes.
using Face3D = std::vector<std::vector<int32_t>>;

// A body from its vertices and faces; edges shared by two faces are one edge.
Body3D BodyFromFaces(const std::vector<Vertex3D>& vertices, const std::vector<Face3D>& faces);
// A closed prism over a counter-clockwise polygon, from z0 up to z1.
Body3D Prism(const std::vector<Vertex3D>& outline, double z0, double z1);
// A closed prism over a counter-clockwise outline with clockwise holes, from z0 up to z1: the holes go
// through the top and bottom faces and have side faces of their own.
Body3D PrismWithHoles(const std::vector<std::vector<Vertex3D>>& contours, double z0, double z1);

// Arcs of the host's model are faceted: a full circle has kArcSegmentsPerCircle straight segments, and an
// arc of sweep a has ceil(|a| / (2 pi) * kArcSegmentsPerCircle) of them, at least kMinArcSegments.
inline constexpr int kArcSegmentsPerCircle = 72;
inline constexpr int kMinArcSegments = 2;
int ArcSegments(double sweep);
// The model of the project's elements as the 3D window shows their types.
std::vector<Element3D> BuildModel3D(const Project& project);

// A body as the 3D component request hands it out: its polygons' edge references laid end to end (the edge
// indices) and where each polygon's references begin there.
struct Model3DCache; // Model3DServices.cpp
struct ComponentBody3D {
    // The model the body belongs to, kept as long as the body is the current one (a model built again meanwhile
    // leaves it be), and the body in it: read where it is, not copied for each body request. The body's polygon
    // list already lays the references end to end, so the edge indices are its references as they lie.
    std::shared_ptr<const Model3DCache> model;
    const Body3D* body = nullptr;
    // All polygons' signed edge references, in polygon order.
    std::span<const int32_t> EdgeIndices() const { return body->polygons.AllRefs(); }
    // Polygon p's (from 0) first position among the edge indices (from 1).
    int32_t FirstEdge(size_t p) const { return int32_t(body->polygons.RefsBegin(p)) + 1; }
};

// Test control: elements added to every model built from now on (an empty list ends it).
void SetExtraModel3DElements(std::vector<Element3D> elements);

} // namespace host
