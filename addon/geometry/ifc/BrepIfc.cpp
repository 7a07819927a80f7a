// Breps written to IFC: faceted breps or surface models of open shells, mapped items of shared geometry, the
// element placement, the plan outlines of upward faces, and the survey points and terrain faces of a site.
#include "geometry/CXBrep.h"

#include "binding/IfcCoordinates.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcAxis2Placement3D.h"
#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcCartesianTransformationOperator.h"
#include "binding/generated/entities/IfcCartesianTransformationOperator3D.h"
#include "binding/generated/entities/IfcCartesianTransformationOperator3DnonUniform.h"
#include "binding/generated/entities/IfcClosedShell.h"
#include "binding/generated/entities/IfcDirection.h"
#include "binding/generated/entities/IfcFace.h"
#include "binding/generated/entities/IfcFaceBound.h"
#include "binding/generated/entities/IfcFaceOuterBound.h"
#include "binding/generated/entities/IfcFacetedBrep.h"
#include "binding/generated/entities/IfcLocalPlacement.h"
#include "binding/generated/entities/IfcMappedItem.h"
#include "binding/generated/entities/IfcObjectPlacement.h"
#include "binding/generated/entities/IfcOpenShell.h"
#include "binding/generated/entities/IfcPolyLoop.h"
#include "binding/generated/entities/IfcRepresentationItem.h"
#include "binding/generated/entities/IfcRepresentationMap.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "binding/generated/entities/IfcShellBasedSurfaceModel.h"
#include "foundation/CXMessageLog.h"
#include "geometry/ifc/BrepLoops.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/MappableObjList.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace geo {

namespace {

constexpr double kUniformScaleEps = kCoordEps; // a scale is uniform when its three factors agree within this

using Loop = CornerLoop;

template <class T, class H>
IfcTypedAggregate<T> ListOf(const std::vector<H>& handles) {
    IfcTypedAggregate<T> list;
    for (const H& h : handles)
        list.AddHandle(h);
    return list;
}

// Whether a loop passes no vertex twice (SplitLoop would answer it as its one piece). Told by comparing every
// pair for the short loops of most faces, so that they need neither SplitLoop's table nor its copies; a longer
// loop is answered false and goes through SplitLoop.
bool PassesEachVertexOnce(const Loop& loop) {
    constexpr size_t kLongestComparedLoop = 32;
    if (loop.size() > kLongestComparedLoop)
        return false;
    for (size_t i = 0; i < loop.size(); ++i)
        for (size_t k = i + 1; k < loop.size(); ++k)
            if (loop[i] == loop[k])
                return false;
    return true;
}

Vec3 AreaVector(const PointList& vertices, const Loop& loop) {
    Vec3 sum;
    for (size_t k = 1; k + 1 < loop.size(); ++k)
        sum += Cross(vertices.At(loop[k]) - vertices.At(loop[0]), vertices.At(loop[k + 1]) - vertices.At(loop[0]));
    return sum;
}

} // namespace

std::vector<Loop> SplitLoop(const Loop& loop) {
    std::vector<Loop> pieces;
    Loop path;
    std::unordered_map<int32_t, size_t> position;
    for (int32_t v : loop) {
        auto it = position.find(v);
        if (it == position.end()) {
            position[v] = path.size();
            path.push_back(v);
            continue;
        }
        const size_t start = it->second;
        Loop piece(path.begin() + long(start), path.end());
        for (size_t k = start + 1; k < path.size(); ++k)
            position.erase(path[k]);
        path.resize(start + 1);
        if (piece.size() >= 3)
            pieces.push_back(std::move(piece));
    }
    if (path.size() >= 3)
        pieces.push_back(std::move(path));
    return pieces;
}

bool CleanLoop(Loop& loop) {
    loop.erase(std::unique(loop.begin(), loop.end()), loop.end());
    while (loop.size() > 1 && loop.front() == loop.back())
        loop.pop_back();
    return PassesEachVertexOnce(loop);
}

namespace {

class ItemWriter {
public:
    ItemWriter(const CXBrep& brep, CXIfcExporter& exporter) : brep_(brep), exporter_(exporter) {
        const size_t count = size_t(std::max(brep.vertices.GetCount(), 0));
        points_.reserve(count);
        corners_.reserve(count);
        // Vertices that the exporter writes as one point (coordinates equal once rounded, a far origin that
        // swallows their difference) are one corner: each stands for the first vertex of its point, so that
        // the loops are split and cleaned by the points they are written with and no loop names a point twice.
        std::unordered_map<SdaiInstance, int32_t> firstOfPoint;
        for (int32_t i = 0; i < int32_t(count); ++i) {
            points_.push_back(exporter.CreateCartesianPoint3D(brep.vertices.At(i) * CXAnyHandle::lengthFactor));
            const SdaiInstance point = points_.back().GetInstanceId();
            corners_.push_back(point != 0 ? firstOfPoint.emplace(point, i).first->second : i);
        }
    }

    void Run(IfcTypedAggregate<IfcRepresentationItem_Hnd>& items) {
        const IndexList& list = brep_.loops;
        const int32_t count = list.GetCount();
        for (int32_t pos = 0; pos < count; ++pos) {
            if (pos == brep_.skippedPosition && pos >= 0) {
                while (pos < count && list.At(pos) != kLoopBody)
                    ++pos;
                continue;
            }
            const int32_t entry = list.At(pos);
            if (entry >= 0 && entry >= int32_t(points_.size()))
                continue;
            body_.push_back(entry >= 0 ? corners_[size_t(entry)] : entry);
            if (entry == kLoopBody) {
                WriteBody(items);
                body_.clear();
            }
        }
        // Faces after the last body's end belong to no body: nothing of them is written.
        if (!shells_.empty())
            items.AddHandle(CreateIfcShellBasedSurfaceModel(exporter_.Factory(), ListOf<IfcShell>(shells_)));
    }

private:
    // One body's entries, up to its end. A closed body is an item of its own, which no writer changes once it
    // is made: one whose corners are the same points in the same loops is written once and named by every
    // representation that shows it (the bodies of equal doors and windows, which are not mapped). A body this
    // writer has given its items already is made anew, as Items names an instance once.
    void WriteBody(IfcTypedAggregate<IfcRepresentationItem_Hnd>& items) {
        if (!brep_.closed) {
            WalkBody();
            return;
        }
        exportctx::SharedItemKey key("IfcFacetedBrep");
        for (const int32_t entry : body_) {
            if (entry >= 0)
                key.Add(points_[size_t(entry)]);
            else
                key.Add(int64_t(entry));
        }
        IfcFacetedBrep_Hnd made;
        IfcFacetedBrep_Hnd shared = exporter_.SharedItem<IfcFacetedBrep_Hnd>(key, [&] {
            made = WalkBody();
            return made;
        });
        if (shared.IsValid() && !made.IsValid() && !writtenBodies_.insert(shared.GetInstanceId()).second)
            shared = WalkBody();
        else if (made.IsValid())
            writtenBodies_.insert(made.GetInstanceId());
        if (shared.IsValid())
            items.AddHandle(shared);
    }

    // Makes the body of body_ (its faceted brep when the brep is closed, else an open shell for the surface
    // model); the brep, or an empty handle.
    IfcFacetedBrep_Hnd WalkBody() {
        IfcFacetedBrep_Hnd made;
        for (const int32_t entry : body_) {
            if (entry >= 0) {
                loop_.push_back(entry);
                continue;
            }
            CloseLoop();
            if (entry == kLoopHole) {
                inner_ = true;
            } else if (entry == kLoopFace) {
                inner_ = false;
                CloseFace();
            } else if (entry == kLoopBody) {
                inner_ = false;
                CloseFace();
                made = CloseBody();
            }
        }
        return made;
    }

    IfcPolyLoop_Hnd PolyLoop(const Loop& loop) {
        // The instances alone (no handle copied for each corner), in a list kept from loop to loop.
        std::vector<SdaiInstance>& points = polyPoints_;
        points.clear();
        for (int32_t v : loop)
            points.push_back(points_[size_t(v)].GetInstanceId());
        return CreateIfcPolyLoopOfInstances(exporter_.Factory(), points);
    }

    void AddBound(const Loop& loop, bool outer) {
        if (outer)
            bounds_.push_back(CreateIfcFaceOuterBound(exporter_.Factory(), PolyLoop(loop), IfcBoolean(true)));
        else
            bounds_.push_back(CreateIfcFaceBound(exporter_.Factory(), PolyLoop(loop), IfcBoolean(true)));
    }

    void CloseLoop() {
        // A corner given twice in a row, or two corners written as one point (a cut through an edge leaves
        // them; corners_ gives them one number), is one corner of the loop.
        // A loop without a repeated corner is its own one piece: a hole, or the region that bounds the face.
        if (CleanLoop(loop_)) {
            if (loop_.size() >= 3)
                AddBound(loop_, !inner_);
            loop_.clear();
            return;
        }
        std::vector<Loop> pieces = SplitLoop(loop_);
        loop_.clear();
        if (pieces.empty())
            return;
        if (inner_) {
            for (const Loop& piece : pieces)
                AddBound(piece, false);
            return;
        }
        // The pieces turning with the whole loop are regions of the face, the others holes in them: the
        // largest region bounds this face, further regions become faces of their own.
        Vec3 whole;
        std::vector<Vec3> areas;
        for (const Loop& piece : pieces) {
            areas.push_back(AreaVector(brep_.vertices, piece));
            whole += areas.back();
        }
        size_t outer = pieces.size();
        for (size_t k = 0; k < pieces.size(); ++k)
            if (Dot(areas[k], whole) >= 0 && (outer == pieces.size() || Length(areas[k]) > Length(areas[outer])))
                outer = k;
        if (outer == pieces.size())
            outer = 0;
        AddBound(pieces[outer], true);
        for (size_t k = 0; k < pieces.size(); ++k) {
            if (k == outer)
                continue;
            if (Dot(areas[k], whole) < 0)
                AddBound(pieces[k], false);
            else
                extraRegions_.push_back(pieces[k]);
        }
    }

    void CloseFace() {
        if (!bounds_.empty()) {
            faces_.push_back(CreateIfcFace(exporter_.Factory(), ListOf<IfcFaceBound_Hnd>(bounds_)));
            bounds_.clear();
        }
        for (const Loop& region : extraRegions_) {
            IfcTypedAggregate<IfcFaceBound_Hnd> bounds;
            bounds.AddHandle(CreateIfcFaceOuterBound(exporter_.Factory(), PolyLoop(region), IfcBoolean(true)));
            faces_.push_back(CreateIfcFace(exporter_.Factory(), bounds));
        }
        extraRegions_.clear();
    }

    IfcFacetedBrep_Hnd CloseBody() {
        if (faces_.empty())
            return IfcFacetedBrep_Hnd();
        IfcFacetedBrep_Hnd made;
        if (brep_.closed) {
            IfcClosedShell_Hnd shell = CreateIfcClosedShell(exporter_.Factory(), ListOf<IfcFace_Hnd>(faces_));
            made = CreateIfcFacetedBrep(exporter_.Factory(), shell);
        } else {
            shells_.push_back(CreateIfcOpenShell(exporter_.Factory(), ListOf<IfcFace_Hnd>(faces_)));
        }
        faces_.clear();
        return made;
    }

    const CXBrep& brep_;
    CXIfcExporter& exporter_;
    std::vector<IfcCartesianPoint_Hnd> points_;
    std::vector<int32_t> corners_; // per vertex: the first vertex written as the same point
    Loop loop_;
    bool inner_ = false;
    std::vector<Loop> extraRegions_;
    std::vector<IfcFaceBound_Hnd> bounds_;
    std::vector<IfcFace_Hnd> faces_;
    std::vector<IfcOpenShell_Hnd> shells_;
    std::vector<SdaiInstance> polyPoints_;
    std::vector<int32_t> body_;
    std::unordered_set<SdaiInstance> writtenBodies_;
};

void DeleteMappables(MappableObjList* list) { delete list; }

} // namespace

IfcLocalPlacement_Hnd CXBrep::WritePlacement(const IfcObjectPlacement_Hnd& parent, CXIfcExporter& exporter) const {
    const Vec3 location = placement.origin * CXAnyHandle::lengthFactor;
    IfcDirection_Hnd axis = exporter.CreateDirection(placement.TransformVector(kZAxis));
    IfcDirection_Hnd refDirection = exporter.CreateDirection(placement.TransformVector(kXAxis));
    IfcAxis2Placement3D_Hnd relative =
        exporter.CreateAxis2Placement3DAt(location.x, location.y, location.z, axis, refDirection);
    IfcLocalPlacement_Hnd result = CreateIfcLocalPlacement(exporter.Factory(), parent, IfcAxis2Placement(relative));
    return result;
}

bool CXBrep::WriteIfcItems(CXIfcExporter& exporter, IfcTypedAggregate<IfcRepresentationItem_Hnd>& items) const {
    ItemWriter writer(*this, exporter);
    writer.Run(items);
    return items.GetMemberCount() > 0;
}

bool CXBrep::WriteIfcMapped(CXIfcExporter& exporter, IfcShapeRepresentation_Hnd& representation, bool share,
                            const char* name) {
    exporter.SetCurrentElementAxes2(boxMin, boxMax);
    MappableObjList* list = exporter.GetMappableObjList();
    if (!list) {
        list = new (std::nothrow) MappableObjList();
        if (!list)
            return false;
        exporter.AdoptMappableObjList(list, DeleteMappables);
    }
    int32_t type = closed ? exportctx::kRepBrep : exportctx::kRepSurfaceModel;
    IfcTypedAggregate<IfcRepresentationItem_Hnd> items;
    CXMappableEntry description;
    if (attached) {
        // The list compares the entry's own flags: the element's door side, mirroring and whether its sizes
        // were read decide sharing as much as its parameters do.
        description.object = *attached;
        description.mirrored = attached->mirrored;
        description.doorFlag = attached->doorFlag;
        description.sizeValid = attached->sizeValid;
    }
    bool mapped = false;
    if (share && attached) {
        CXMappableEntry found;
        Vec3 s{1, 1, 1};
        const int32_t index = list->FindMatch(description, &found, &s);
        if (index >= 0 && found.representation.IsValid()) {
            IfcRepresentationMap_Hnd map = list->GetRepresentationMap(exporter, index);
            IfcCartesianTransformationOperator_Hnd target;
            if (std::fabs(s.x - s.y) <= kUniformScaleEps && std::fabs(s.y - s.z) <= kUniformScaleEps)
                target = exporter.CreateScalingOperator3D(s.x);
            else
                target = exporter.CreateScalingOperator3D(s.x, s.y, s.z);
            items.AddHandle(exporter.CreateMappedItem(map, target));
            type = exportctx::kRepMapped;
            mapped = true;
        }
    }
    if (!mapped && !WriteIfcItems(exporter, items)) {
        gMessageLog.Append("\nERROR: No Geom Rep Item\n");
        return false;
    }
    if (representation.IsValid()) {
        IfcTypedAggregate<IfcRepresentationItem_Hnd> earlier = representation.GetItems();
        IfcTypedIterator<IfcRepresentationItem_Hnd> it(earlier);
        // A body shared by value may be one the representation names already: Items names it once.
        std::unordered_set<SdaiInstance> fresh;
        IfcTypedIterator<IfcRepresentationItem_Hnd> made(items);
        for (int32_t k = 0; k < items.GetMemberCount(); ++k, made.Next())
            fresh.insert((*made).GetInstanceId());
        for (int32_t k = 0; k < earlier.GetMemberCount(); ++k, it.Next())
            if (fresh.count((*it).GetInstanceId()) == 0)
                items.AddHandle(*it);
        representation.SetItems(items);
    } else {
        representation = exporter.CreateRepresentation(exportctx::kContextDesign, exportctx::kIdentifierPlan, type,
                                                       exportctx::kContextSelectorUnused, items, name);
    }
    if (!mapped && share && attached) {
        description.representation = representation;
        list->FindOrAdd(description);
    }
    return true;
}

} // namespace geo
