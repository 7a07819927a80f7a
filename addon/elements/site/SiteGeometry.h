// The site's body on export: the host meshes and site objects that the options choose, each analysed into a
// CXSiteGeom and written as the site's geometry representation ("SurveyPoints", "Mesh" or a mapped "Body") and
// its "FootPrint" (the closed plan outlines as 2D composite curves).
//
// A CXSiteGeom's polyline index list holds indices into its survey points: first the outline groups of the
// body (the outer boundary; each inner boundary after -1; the group closed by -2), then the mesh's level lines
// (each closed by -2), then one -3. The starts lists give where each outline group and each mesh polyline
// begins in that list. Survey points are unique within 1e-5 in each coordinate.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcCurve.h"
#include "binding/generated/entities/IfcRepresentation.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "geometry/CXBrep.h"
#include "geometry/Transforms.h"

#include <cstdint>

class CXIfcExporter;
class ElemTable;
enum class RecordIndex : int32_t;
struct CXSiteElems;

namespace site {

// The site element list: appends, and reads element i (false when i is out of range or an output is missing).
void AddSiteElement(CXSiteElems& list, int32_t typeId, int32_t index);
bool GetSiteElement(const CXSiteElems& list, int32_t i, int32_t* typeId, int32_t* index);

// A library-part name that stands for a site: "IFC2X" "SI" at its start (letter case counts) or "IFC_SITE"
// (any letter case).
bool IsSitePartName(const char* name);
// The candidates: every host mesh that passes the element filter; every host object that passes it and whose
// library part is a site part.
void CollectSiteMeshes(CXSiteElems& list);
void CollectSiteObjects(CXSiteElems& list);

class CXSiteGeom : public geo::CXBrep {
public:
    CXSiteGeom() = default;
    ~CXSiteGeom() override = default;

    // The host's 3D body of the record's element (vertices in the host's 3D model coordinates when relative is
    // set), its outline groups and, for a mesh, its level lines; false when the body cannot be read, has more
    // than 200 vertices or gives no outline, or when a mesh's level lines cannot be read.
    bool Build(ElemTable& table, RecordIndex record, const geo::TranMat34& transform, bool relative);
    // The level lines of a mesh record as mesh polylines (a line of one point leaves only its survey point).
    bool ReadMeshPolylines(ElemTable& table, RecordIndex record, const geo::TranMat34& transform, bool relative);
    // The first survey point within 1e-5 of p in each coordinate; -1 when none.
    int32_t FindSurveyPoint(const Vec3& p) const;

    // Each creates the representation when the handle is still empty and adds to it otherwise; false without a
    // handle or when nothing was written.
    bool WriteSurveyPoints(CXIfcExporter& exporter, IfcShapeRepresentation_Hnd* representation);
    bool WriteMesh(CXIfcExporter& exporter, IfcShapeRepresentation_Hnd* representation);
    // True also when there are no outlines to write.
    bool WriteFootPrint(CXIfcExporter& exporter, IfcShapeRepresentation_Hnd* representation);
    // The outline group as closed 2D composite curves: the outer one and one per inner boundary.
    bool WriteOutlineCurves(CXIfcExporter& exporter, int32_t group, IfcCurve_Hnd* outer,
                            IfcTypedAggregate<IfcCurve_Hnd>* inner);

    geo::PointList surveyPoints;
    geo::IndexList polylines;
    geo::IndexList meshPolylineStarts;
    geo::IndexList outlineGroupStarts;
};

// The first IfcCartesianPoint among the set's elements within 1e-5 of point times the length factor in each
// coordinate.
bool FindPointInGeometricSet(const IfcTypedAggregate<IfcGeometricSetSelect>& elements, const Vec3& point,
                             IfcCartesianPoint_Hnd* found);

// The site's representations from the site elements the options choose, in the form of the representation
// type code (9474 survey points, 9475 mesh, 9478 mapped body), appended to representations (geometry first,
// then the footprint); every element written is recorded in the context's site element list. True when the
// last element written got its geometry and footprint.
bool ExportSiteBody(CXIfcExporter& exporter, int32_t representationType,
                    IfcTypedAggregate<IfcRepresentation_Hnd>* representations);

} // namespace site
