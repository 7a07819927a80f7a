// The site's body on export: candidates, their analysis and the representations written from them.
#include "elements/site/SiteGeometry.h"

#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcCompositeCurve.h"
#include "binding/generated/entities/IfcCompositeCurveSegment.h"
#include "binding/generated/entities/IfcFaceBasedSurfaceModel.h"
#include "binding/generated/entities/IfcGeometricSet.h"
#include "binding/generated/entities/IfcPolyline.h"
#include "elements/site/SiteConstants.h"
#include "export/ExportQuantities.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "hostlayer/HostLayer.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXLayerStateKeeper.h"
#include "shell/ElemParamList.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace site {

namespace {

constexpr int32_t kLogicalUnknown = 1; // IFC logical: neither true nor false

// Compares axis by axis, so points match inside an open box and not a sphere: a difference of
// exactly kSiteEps on one axis already separates them. The tolerance applies in whatever unit both
// points share, which is host units in FindSurveyPoint and scaled file units in
// FindPointInGeometricSet.
bool Near(const Vec3& a, const Vec3& b) {
    return std::fabs(a.x - b.x) < kSiteEps && std::fabs(a.y - b.y) < kSiteEps && std::fabs(a.z - b.z) < kSiteEps;
}

// A closed polyline through the points (the first repeated at the end) as the one segment of a composite curve.
IfcCurve_Hnd ClosedCompositeCurve(CXIfcExporter& exporter, IfcTypedAggregate<IfcCartesianPoint_Hnd>& points,
                                  const IfcCartesianPoint_Hnd& first) {
    // The caller's list itself grows by this entry. The same point instance opens and closes the
    // polyline, so four corners give five entries but only four point instances.
    points.AddHandle(first);
    IfcPolyline_Hnd polyline = CreateIfcPolyline(exporter.Factory(), points);
    IfcCompositeCurveSegment_Hnd segment = CreateIfcCompositeCurveSegment(
        exporter.Factory(), IfcTransitionCode(IfcTransitionCode::CONTINUOUS), IfcBoolean(false), polyline);
    IfcTypedAggregate<IfcCompositeCurveSegment_Hnd> segments;
    segments.AddHandle(segment);
    // Whether the curve crosses itself is not tested here, so the self-intersection flag is
    // written as unknown instead of claiming either answer.
    return CreateIfcCompositeCurve(exporter.Factory(), segments, IfcLogical(kLogicalUnknown));
}

// One boundary of an outline group from position k up to its separator, as a closed 2D curve; k moves onto the
// separator. An empty handle for a boundary without points.
IfcCurve_Hnd BoundaryCurve(CXIfcExporter& exporter, const CXSiteGeom& geom, int32_t& k) {
    const double f = CXAnyHandle::lengthFactor;
    IfcTypedAggregate<IfcCartesianPoint_Hnd> points;
    IfcCartesianPoint_Hnd first;
    // Stops at any negative entry or at the end of the list, leaving k there because
    // WriteOutlineCurves reads that separator to decide whether a hole follows. The increment also
    // runs on continue, so an index past the survey points is left out without ending the
    // boundary.
    for (; k < geom.polylines.GetCount() && geom.polylines.At(k) >= 0; ++k) {
        const int32_t index = geom.polylines.At(k);
        if (index >= geom.surveyPoints.GetCount())
            continue;
        IfcCartesianPoint_Hnd point = exporter.CreateCartesianPoint(geom.surveyPoints.At(index) * f);
        // The closing point is the first one actually created, not the first index listed, since
        // leading indices may have been skipped. It also tells an empty boundary from a filled one
        // at the return.
        if (!first.IsValid())
            first = point;
        points.AddHandle(point);
    }
    return first.IsValid() ? ClosedCompositeCurve(exporter, points, first) : IfcCurve_Hnd();
}

// A new list holding the members of a list read from an instance.
template <class T>
IfcTypedAggregate<T> CopyOf(const IfcTypedAggregate<T>& list) {
    // WriteSurveyPoints and WriteMesh add members to such a copy and then set it on the instance,
    // so the list read from the instance is not the one being extended.
    IfcTypedAggregate<T> copy;
    for (int32_t k = 0; k < list.GetMemberCount(); ++k)
        copy.AddHandle(list[k]);
    return copy;
}

// Every vertex of the polyline starting at `start` is a vertex of body b.
bool PolylineOnBody(const CXSiteGeom& geom, int32_t start, int32_t body) {
    // A start on a negative entry or past the end would pass as true without testing a vertex, so
    // the caller must rule that out first. Vertices are matched by position through FindVertex, so
    // a line whose points lie on two bodies counts for both.
    for (int32_t k = start; k < geom.polylines.GetCount() && geom.polylines.At(k) >= 0; ++k) {
        const int32_t index = geom.polylines.At(k);
        if (index >= geom.surveyPoints.GetCount() || geom.FindVertex(geom.surveyPoints.At(index), body) < 0)
            return false;
    }
    return true;
}

} // namespace

// ---- the site element list and the candidates ------------------------------------------------------------------

void AddSiteElement(CXSiteElems& list, int32_t typeId, int32_t index) { list.elems.Push(CXElem(typeId, index)); }

bool GetSiteElement(const CXSiteElems& list, int32_t i, int32_t* typeId, int32_t* index) {
    // On failure the outputs stay untouched. Callers looping over the list take false as its end,
    // so the range test here also covers a negative position.
    if (!typeId || !index || i < 0 || i >= list.elems.GetCount())
        return false;
    *typeId = list.elems.At(i).typeId;
    *index = list.elems.At(i).elemIndex;
    return true;
}

bool IsSitePartName(const char* name) {
    if (!name)
        return false;
    // The second comparison reads past the prefix only after the first has matched, so a shorter
    // name is never read beyond its end. "IFC2XSI12AB" and "ifc_site" pass; "ifc2xsi12ab" fails on
    // letter case, and "IFC_SITE_2" fails because the last test wants the whole name.
    const size_t prefix = std::strlen(kGeneratedPartPrefix), code = std::strlen(kSitePartCode);
    if (std::strncmp(name, kGeneratedPartPrefix, prefix) == 0 && std::strncmp(name + prefix, kSitePartCode, code) == 0)
        return true;
    return strcasecmp(name, kSitePartName) == 0;
}

void CollectSiteMeshes(CXSiteElems& list) {
    const int32_t count = GetElemCountOfType(kElemMesh);
    // Host element indices run from 1 up to and including the count. ExportSiteBody relies on this
    // when it treats index 0 as no element.
    for (int32_t index = 1; index <= count; ++index)
        if (ElementPassesFilter(kElemMesh, index, kMeshFilterFlags))
            AddSiteElement(list, kElemMesh, index);
}

void CollectSiteObjects(CXSiteElems& list) {
    const int32_t count = GetElemCountOfType(kElemObject);
    for (int32_t index = 1; index <= count; ++index) {
        if (!ElementPassesFilter(kElemObject, index, kObjectFilterFlags))
            continue;
        ElemParamList element(kElemObject, index);
        CXString name;
        // The element must be loaded before its library part is asked for. A name above 255
        // characters is passed over, even if it begins like a generated site part.
        if (element.LoadElement() && element.GetLibPartName(name) && name.GetLength() <= kLibPartNameChars &&
            IsSitePartName(name.GetText()))
            AddSiteElement(list, kElemObject, index);
    }
}

// ---- the analysis ------------------------------------------------------------------------------------------------

bool CXSiteGeom::Build(ElemTable& table, RecordIndex record, const geo::TranMat34& transform, bool relative) {
    if (!FromElement(table, record, transform, relative))
        return false;
    // The four lists belong together: the polylines hold positions in the survey points, and both
    // start lists hold positions in the polylines. Clearing only some of them would leave indices
    // pointing at the wrong entries.
    surveyPoints.Clear();
    polylines.Clear();
    meshPolylineStarts.Clear();
    outlineGroupStarts.Clear();
    // The outline groups of all bodies, with the vertices they use; refused above 200 vertices.
    bool result = BuildTopOutlines(surveyPoints, polylines, outlineGroupStarts, -1);
    // Only meshes carry level lines. They are read after the outlines, so their entries follow the
    // outline groups in the same list and FindSurveyPoint can reuse an outline vertex instead of
    // storing the place twice.
    if (result && table.GetTypeId(record) == kElemMesh && !ReadMeshPolylines(table, record, transform, relative))
        return false;
    polylines.Push(kListEnd);
    return result;
}

bool CXSiteGeom::ReadMeshPolylines(ElemTable& table, RecordIndex record, const geo::TranMat34& transform, bool relative) {
    if (table.GetTypeId(record) != kElemMesh || !table.LoadMemo(record) || !table.GetEndsMemo(record))
        return false;
    const int32_t lineCount = table.GetRecord(record)->elem.mesh.levelLines;
    hostkit::HostHandle endsHandle = table.GetVertexIds(record);
    // The ends handle must hold one 32-bit count per line before it is read as an array. A mesh
    // without level lines needs no handle: ends stays null below and the loop does not run.
    if (lineCount > 0 && (!endsHandle || MemHandle::GetSize(endsHandle) < int32_t(lineCount * sizeof(int32_t))))
        return false;
    // The ends are dereferenced only under this lock. No return lies between here and the unlock
    // at the end, and an early exit added in between would have to unlock the memo too.
    table.LockMeshMemo(record);
    geo::TranMat34 pointTransform;
    pointTransform.SetIdentity();
    // In relative mode the memo points go through the inverse of the transform. With a story level
    // of 3.0 ExportSiteBody passes a shift of -3.0, so a memo point at height 0.5 becomes 3.5. A
    // transform that cannot be inverted leaves the points as the memo has them.
    if (relative && !geo::TranMat34::Invert(transform, pointTransform))
        pointTransform.SetIdentity();
    const int32_t* ends = lineCount > 0 ? reinterpret_cast<const int32_t*>(*endsHandle) : nullptr;
    int32_t from = 0;
    for (int32_t line = 0; line < lineCount; ++line) {
        // Each end is the running number of points up to the close of that line, not the line's
        // own length. Ends 4, 4, 7 give points 0 to 3, then an empty line, then points 4 to 6.
        const int32_t to = ends[line];
        int32_t taken = 0;
        bool onePlace = true; // every point of the line so far is the line's first
        for (int32_t k = from; k < to; ++k) {
            const hostkit::HostMeshPoint* memoPoint = table.GetMemoPoint(record, k);
            if (!memoPoint)
                break; // the memo holds no more points
            // The start is recorded only once a first point exists, so a line without points
            // leaves no start behind. It must precede the push below, because it is the position
            // that the push fills.
            if (taken == 0)
                meshPolylineStarts.Push(polylines.GetCount());
            const Vec3 p = geo::TranMat34::TransformPoint(pointTransform, Vec3(memoPoint->x, memoPoint->y, memoPoint->z));
            int32_t index = FindSurveyPoint(p);
            if (index < 0) {
                surveyPoints.Push(p);
                index = surveyPoints.GetCount() - 1;
            }
            // The line's first index sits taken entries before the end of the list. If the line
            // began at position 10 and two points are in, the count is 12 and 12 - 2 = 10.
            // Comparing indices is enough, since points within the tolerance already share one.
            if (taken > 0 && index != polylines.At(polylines.GetCount() - taken))
                onePlace = false;
            polylines.Push(index);
            ++taken;
        }
        // Indices 5, 7, 5 make a polyline and get their end marker, while 5, 5, 5 or a lone 5 is
        // taken back entry by entry together with its start. A line that took no points pushed
        // nothing, so nothing is removed for it.
        if (taken >= 2 && !onePlace) {
            polylines.Push(kGroupEnd);
        } else if (taken >= 1) {
            // A line of one place is no polyline; its point stays a survey point.
            for (int32_t k = 0; k < taken; ++k)
                polylines.Pop();
            meshPolylineStarts.Pop();
        }
        // The start moves only forward. An end that is not above the current start gives an empty
        // line and does not make the next line read points a second time.
        if (to > from)
            from = to;
    }
    table.UnlockMeshMemo(record);
    return true;
}

int32_t CXSiteGeom::FindSurveyPoint(const Vec3& p) const {
    // A linear search that returns the earliest match, so every stored point is compared for each
    // new place. The result is a position that the polylines keep, so points may be appended later
    // but not removed or reordered.
    for (int32_t k = 0; k < surveyPoints.GetCount(); ++k)
        if (Near(surveyPoints.At(k), p))
            return k;
    return -1;
}

// ---- the representations -----------------------------------------------------------------------------------------

bool FindPointInGeometricSet(const IfcTypedAggregate<IfcGeometricSetSelect>& elements, const Vec3& point,
                             IfcCartesianPoint_Hnd* found) {
    // The point arrives in host units while the coordinates stored in the set are file lengths, so
    // it is scaled once here. Callers must pass it unscaled.
    const Vec3 scaled = point * CXAnyHandle::lengthFactor;
    IfcTypedIterator<IfcGeometricSetSelect> it(elements);
    for (int32_t k = 0; k < elements.GetMemberCount() && it.IsValid(); ++k, it.Next()) {
        const IfcGeometricSetSelect member = it.Current();
        // The set also holds the polylines that WriteSurveyPoints has already added; these and
        // other kinds of member are passed over.
        if (!member.IsIfcPoint() || !IsIfcCartesianPoint(member.AsIfcPoint()))
            continue;
        IfcCartesianPoint_Hnd candidate = AsIfcCartesianPoint(member.AsIfcPoint());
        IfcTypedAggregate<IfcLengthMeasure> coordinates = candidate.GetCoordinates();
        // Coordinates that are not given count as zero, so a stored point (3, 4) is compared as
        // (3, 4, 0).
        Vec3 c(0, 0, 0);
        const int32_t count = coordinates.GetMemberCount();
        if (count > 0)
            c.x = coordinates[0].GetReal();
        if (count > 1)
            c.y = coordinates[1].GetReal();
        if (count > 2)
            c.z = coordinates[2].GetReal();
        if (Near(c, scaled)) {
            if (found)
                *found = candidate;
            return true;
        }
    }
    return false;
}

bool CXSiteGeom::WriteSurveyPoints(CXIfcExporter& exporter, IfcShapeRepresentation_Hnd* representation) {
    if (!representation)
        return false;
    bool written = false;
    for (int32_t body = 0; body < GetBodyCount(); ++body) {
        // Each body gets its own geometric set, so a point instance is looked up and shared within
        // one body only.
        IfcTypedAggregate<IfcGeometricSetSelect> elements;
        WriteIfcPoints(exporter, &elements, body, false);
        for (int32_t s = 0; s < meshPolylineStarts.GetCount(); ++s) {
            const int32_t start = meshPolylineStarts.At(s);
            // A level line goes out with a body only when all its vertices lie on that body.
            // Testing the first entry beforehand matters, since PolylineOnBody would accept an
            // empty line.
            if (start < 0 || start >= polylines.GetCount() || polylines.At(start) < 0 ||
                !PolylineOnBody(*this, start, body))
                continue;
            IfcTypedAggregate<IfcCartesianPoint_Hnd> points;
            for (int32_t k = start; k < polylines.GetCount() && polylines.At(k) >= 0; ++k) {
                // The index needs no upper check here: PolylineOnBody has walked the same entries
                // and refused any beyond the survey points.
                const Vec3& p = surveyPoints.At(polylines.At(k));
                IfcCartesianPoint_Hnd point;
                // A vertex already in the set is referenced again instead of being written twice.
                // A newly created one also joins the set, so later lines that touch the same place
                // find it.
                if (!FindPointInGeometricSet(elements, p, &point)) {
                    point = exporter.CreateCartesianPoint3D(p * CXAnyHandle::lengthFactor);
                    elements.AddHandle(point);
                }
                points.AddHandle(point);
            }
            // A polyline needs two points; a level line always has them.
            if (points.GetMemberCount() >= 2)
                elements.AddHandle(CreateIfcPolyline(exporter.Factory(), points));
        }
        if (elements.GetMemberCount() == 0)
            continue;
        IfcGeometricSet_Hnd set = CreateIfcGeometricSet(exporter.Factory(), elements);
        // ExportSiteBody passes the same handle for every element. The first body with content
        // creates the representation, and later bodies and elements add their sets to its items.
        if (representation->IsValid()) {
            IfcTypedAggregate<IfcRepresentationItem_Hnd> items = CopyOf(representation->GetItems());
            items.AddHandle(set);
            representation->SetItems(items);
        } else {
            IfcTypedAggregate<IfcRepresentationItem_Hnd> items;
            items.AddHandle(set);
            *representation = exporter.CreateRepresentation(exportctx::kContextDesign, exportctx::kIdentifierPlan,
                                                            exportctx::kRepGeometricSet,
                                                            exportctx::kContextSelectorUnused, items,
                                                            kSurveyPointsIdentifier);
        }
        written = true;
    }
    return written;
}

bool CXSiteGeom::WriteMesh(CXIfcExporter& exporter, IfcShapeRepresentation_Hnd* representation) {
    if (!representation)
        return false;
    IfcTypedAggregate<IfcConnectedFaceSet_Hnd> faceSets;
    if (!WriteIfcFaceSet(exporter, &faceSets, false) || faceSets.GetMemberCount() == 0)
        return false;
    // For a later element the face sets join the surface model that is already there, so two
    // meshes with one face set each end as one model with two. If the items hold no surface model,
    // nothing is added and the result is false.
    if (representation->IsValid()) {
        bool added = false;
        IfcTypedAggregate<IfcRepresentationItem_Hnd> items = representation->GetItems();
        for (int32_t k = 0; k < items.GetMemberCount(); ++k) {
            IfcRepresentationItem_Hnd item = items[k];
            if (!IsIfcFaceBasedSurfaceModel(item))
                continue;
            IfcFaceBasedSurfaceModel_Hnd model = AsIfcFaceBasedSurfaceModel(item);
            IfcTypedAggregate<IfcConnectedFaceSet_Hnd> faces = CopyOf(model.GetFbsmFaces());
            for (int32_t f = 0; f < faceSets.GetMemberCount(); ++f)
                faces.AddHandle(faceSets[f]);
            model.SetFbsmFaces(faces);
            added = true;
        }
        return added;
    }
    IfcTypedAggregate<IfcRepresentationItem_Hnd> items;
    items.AddHandle(CreateIfcFaceBasedSurfaceModel(exporter.Factory(), faceSets));
    *representation = exporter.CreateRepresentation(exportctx::kContextDesign, exportctx::kIdentifierPlan,
                                                    exportctx::kRepSurfaceModel, exportctx::kContextSelectorUnused,
                                                    items, kMeshIdentifier);
    return representation->IsValid();
}

bool CXSiteGeom::WriteOutlineCurves(CXIfcExporter& exporter, int32_t group, IfcCurve_Hnd* outer,
                                    IfcTypedAggregate<IfcCurve_Hnd>* inner) {
    // True means that the group was found, not that it gave a curve: outer may still be an empty
    // handle, which WriteFootPrint checks before using it.
    if (!outer || !inner || group < 0 || group >= outlineGroupStarts.GetCount())
        return false;
    int32_t k = outlineGroupStarts.At(group);
    if (k < 0 || k >= polylines.GetCount())
        return false;
    *outer = BoundaryCurve(exporter, *this, k);
    // For 0 1 2 3 -1 4 5 6 -2 the outer boundary stops with k at 4, on the -1. Stepping to 5 reads
    // the hole 4 5 6 and stops at 8, where -2 ends the loop. Without the step over the marker, the
    // next boundary would be empty and k would not advance.
    while (k < polylines.GetCount() && polylines.At(k) == kInnerBoundary) {
        ++k;
        IfcCurve_Hnd hole = BoundaryCurve(exporter, *this, k);
        if (hole.IsValid())
            inner->AddHandle(hole);
    }
    return true;
}

bool CXSiteGeom::WriteFootPrint(CXIfcExporter& exporter, IfcShapeRepresentation_Hnd* representation) {
    if (!representation)
        return false;
    IfcTypedAggregate<IfcGeometricSetSelect> curves;
    for (int32_t group = 0; group < outlineGroupStarts.GetCount(); ++group) {
        IfcCurve_Hnd outer;
        IfcTypedAggregate<IfcCurve_Hnd> inner;
        if (!WriteOutlineCurves(exporter, group, &outer, &inner))
            continue;
        if (outer.IsValid())
            curves.AddHandle(outer);
        for (int32_t k = 0; k < inner.GetMemberCount(); ++k)
            if (inner[k].IsValid())
                curves.AddHandle(inner[k]);
    }
    // An element without outlines is no failure: returning true lets ExportSiteBody still enter it
    // in the list of site elements.
    if (curves.GetMemberCount() == 0)
        return true;
    if (representation->IsValid()) {
        // The footprint of an earlier element: its set gets the new curves before its own.
        IfcTypedAggregate<IfcRepresentationItem_Hnd> items = representation->GetItems();
        for (int32_t k = 0; k < items.GetMemberCount(); ++k) {
            if (!IsIfcGeometricSet(items[k]))
                continue;
            IfcGeometricSet_Hnd set = AsIfcGeometricSet(items[k]);
            IfcTypedAggregate<IfcGeometricSetSelect> previous = set.GetElements();
            IfcTypedIterator<IfcGeometricSetSelect> it(previous);
            // The earlier members are appended to the new list, not the other way round, so the
            // list being iterated does not change. The joined list then replaces the set's
            // elements.
            for (int32_t m = 0; m < previous.GetMemberCount() && it.IsValid(); ++m, it.Next())
                curves.Aggregate()->AppendSelect(it.Current());
            set.SetElements(curves);
            break;
        }
        return true;
    }
    IfcTypedAggregate<IfcRepresentationItem_Hnd> items;
    items.AddHandle(CreateIfcGeometricSet(exporter.Factory(), curves));
    *representation = exporter.CreateRepresentation(exportctx::kContextOutline, exportctx::kIdentifierPlan,
                                                    exportctx::kRepGeometricSet, exportctx::kContextSelectorUnused,
                                                    items, kFootPrintIdentifier);
    return true;
}

// ---- the body step ------------------------------------------------------------------------------------------------

bool ExportSiteBody(CXIfcExporter& exporter, int32_t representationType,
                    IfcTypedAggregate<IfcRepresentation_Hnd>* representations) {
    if (!representations)
        return false;
    // After the step this list names the elements whose body was written, and ExportSite reads it
    // to report terrains of other sites. Clearing it before any candidate is gathered means a step
    // without candidates leaves it empty.
    exporter.SiteElems().elems.Clear();
    CXLayerStateKeeper layers(true);
    CXElementsForSave scope;

    CXSiteElems candidates;
    // The option values 0 and 1 gather nothing, so the step ends below with false and ExportSite
    // creates its site without a shape.
    switch (CXIfcOptions::GetValue20()) {
    case kSiteMeshes:
        CollectSiteMeshes(candidates);
        break;
    case kSiteObjects:
        CollectSiteObjects(candidates);
        break;
    case kSiteMeshesAndObjects:
        CollectSiteMeshes(candidates);
        CollectSiteObjects(candidates);
        break;
    default:
        break;
    }
    if (candidates.elems.GetCount() == 0)
        return false;

    // Both handles outlive the loop on purpose: each writer creates the representation while its
    // handle is empty and extends it afterwards, so all elements share one body and one footprint.
    IfcShapeRepresentation_Hnd geometry, footprint;
    bool result = false;
    // Each candidate is loaded, checked, analysed by Build, written in the chosen representation
    // and then given its footprint. An element that fails a check is passed over and the rest
    // still go out.
    for (int32_t i = 0; i < candidates.elems.GetCount(); ++i) {
        int32_t typeId = 0, index = 0;
        if (!GetSiteElement(candidates, i, &typeId, &index) || typeId < 1 || index == 0)
            break;
        ElemParamList element(typeId, index);
        ElemTable* table = element.Table();
        if (!element.LoadElement() || !table || !scope.IsElementSaved(*table, kFirstRecord))
            continue;
        // The description is prepared before the range check and the analysis, which both work on
        // this record. Candidates are only meshes or objects, so everything that is not a mesh
        // takes the object path.
        if (typeId == kElemMesh)
            table->PrepareMesh(kFirstRecord);
        else
            table->PrepareObject(kFirstRecord);
        // A mesh or site object beyond the numbers of the file's length unit is no part of the site's body; the
        // storey pass that meets it again names it.
        if (!exportrun::IsWritableElement(*table, kFirstRecord, nullptr))
            continue;
        // The body in the host's 3D model coordinates: lowered by the story level here, raised again by Build.
        geo::TranMat34 transform;
        transform.SetIdentity();
        // Only the vertical shift is set. For a story level of 3.2 the entry is -3.2, and Build
        // receives the transform in relative mode, where its inverse adds the 3.2 back to the
        // level points.
        transform.m[2][3] = -GetStoryLevel(table->GetStoryIndex(kFirstRecord));
        CXSiteGeom geom;
        if (geom.Build(*table, kFirstRecord, transform, true)) {
            switch (representationType) {
            case exportctx::kRepSurfaceModel:
                result = geom.WriteMesh(exporter, &geometry);
                break;
            case exportctx::kRepBrep:
                result = geom.WriteIfcMapped(exporter, geometry, false, kBodyIdentifier);
                break;
            default:
                result = geom.WriteSurveyPoints(exporter, &geometry);
                break;
            }
        } else if (geom.valid) {
            // A body that cannot be analysed still goes into the site as it is, without footprint.
            geom.surveyPoints.Clear();
            geom.polylines.Clear();
            geom.meshPolylineStarts.Clear();
            geom.outlineGroupStarts.Clear();
            // This path ignores the chosen representation type. With the group starts emptied,
            // WriteFootPrint finds no curves and returns true, so the element is still listed as
            // part of the site.
            result = geom.WriteIfcMapped(exporter, geometry, false, kBodyIdentifier);
        } else {
            continue;
        }
        // The footprint follows only a body that was written, and the element is listed only when
        // both steps succeed, so the list never names an element that left no body.
        if (result) {
            result = geom.WriteFootPrint(exporter, &footprint);
            if (result)
                AddSiteElement(exporter.SiteElems(), typeId, index);
        }
    }
    // The body goes in ahead of the footprint. Either may be absent, and ExportSite makes a shape
    // only when the list has members.
    if (geometry.IsValid() && representations->Aggregate())
        representations->AddHandle(geometry);
    if (footprint.IsValid() && representations->Aggregate())
        representations->AddHandle(footprint);
    return result;
}

} // namespace site
