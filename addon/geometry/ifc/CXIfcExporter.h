// CXIfcExporter, the state of one export run: the write model's factory, the entities shared by the whole run
// (axis directions, origin, world placement, owner history, project), the builders of points, directions,
// placements, shapes and representation contexts, and the lists that converters fill and later steps read.
//
// The context sits below the export run because the geometry writers use it; what it needs of the layers above
// (the model tree, the surface-material and fill tables, the root-conversion table, the shared geometries, the
// material export) it holds as opaque pointers or reaches through ExportMaterialServices, which the run installs.
//
// Coordinates handed to the point and placement builders are written as given: callers scale host lengths by
// the run's length factor first. Every builder answers the handle it made; a factory that cannot create an
// entity leaves an empty handle, and an attribute set from an empty handle stays unset.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcApplication.h"
#include "binding/generated/entities/IfcAxis2Placement2D.h"
#include "binding/generated/entities/IfcAxis2Placement3D.h"
#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcDirection.h"
#include "binding/generated/entities/IfcGeometricRepresentationContext.h"
#include "binding/generated/entities/IfcLocalPlacement.h"
#include "binding/generated/entities/IfcMaterial.h"
#include "binding/generated/entities/IfcMaterialLayer.h"
#include "binding/generated/entities/IfcMaterialLayerSet.h"
#include "binding/generated/entities/IfcMaterialLayerSetUsage.h"
#include "binding/generated/entities/IfcNamedUnit.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcOwnerHistory.h"
#include "binding/generated/entities/IfcPersonAndOrganization.h"
#include "binding/generated/entities/IfcProductDefinitionShape.h"
#include "binding/generated/entities/IfcProject.h"
#include "binding/generated/entities/IfcRelDefinesByType.h"
#include "binding/generated/entities/IfcRepresentation.h"
#include "binding/generated/entities/IfcRepresentationContext.h"
#include "binding/generated/entities/IfcRepresentationItem.h"
#include "binding/generated/entities/IfcRepresentationMap.h"
#include "binding/generated/entities/IfcShapeRepresentation.h"
#include "binding/generated/entities/IfcSpace.h"
#include "foundation/CXPagedArray.h"
#include "foundation/Guid.h"
#include "geometry/Transforms.h"
#include "math/Vec3.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class IfcFactory;
class IfcArbitraryClosedProfileDef_Hnd;
class IfcBoundingBox_Hnd;
class IfcCartesianTransformationOperator3D_Hnd;
class IfcCartesianTransformationOperator3DnonUniform_Hnd;
class IfcCartesianTransformationOperator_Hnd;
class IfcCompositeCurve_Hnd;
class IfcCurve_Hnd;
class IfcMappedItem_Hnd;
class IfcExtrudedAreaSolid_Hnd;
class IfcPolyline_Hnd;
class IfcProfileDef_Hnd;
class CXIfcTree;
class CXFillTable;
class CXMatTable;
namespace libparts {
class CXRootConversion;   // the library-part layer's root-conversion table
}
class MappableObjList;
class ElemTable;
enum class RecordIndex : int32_t;
class CXIfcExporter;

namespace exportctx {

// Representation type codes: one per RepresentationType text of IfcShapeRepresentation.
inline constexpr int32_t kRepBoundingBox = 9473;
inline constexpr int32_t kRepGeometricSet = 9474;
inline constexpr int32_t kRepSurfaceModel = 9475;
inline constexpr int32_t kRepSolidModel = 9476;
inline constexpr int32_t kRepSweptSolid = 9477;
inline constexpr int32_t kRepBrep = 9478;
inline constexpr int32_t kRepCsg = 9479;
inline constexpr int32_t kRepSectionedSpine = 9480;
inline constexpr int32_t kRepMapped = 9481;
inline constexpr int32_t kRepCurve2D = 9482;
inline constexpr int32_t kRepClipping = 9483;
inline constexpr int32_t kRepAnnotation2D = 9484;
inline constexpr int32_t kRepText = 9485;
inline constexpr int32_t kRepStandard = 9488;
inline constexpr int32_t kRepAdvanced = 9489;
inline constexpr int32_t kRepArbitrary = 9490;
inline constexpr int32_t kRepUserDefined = 9491;
inline constexpr int32_t kRepNotDefined = 9492;

// Context type codes (ContextType texts) and context identifier codes (ContextIdentifier texts).
inline constexpr int32_t kContextSketch = 1;
inline constexpr int32_t kContextOutline = 2;
inline constexpr int32_t kContextDesign = 3;
inline constexpr int32_t kContextDetail = 4;
inline constexpr int32_t kIdentifierPlan = 1;
inline constexpr int32_t kIdentifierSection = 2;
inline constexpr int32_t kIdentifierElevation = 3;
// The fourth selector of CreateRepresentation and GetGeometricRepresentationContext has no effect; callers pass it.
inline constexpr int32_t kContextSelectorUnused = 4;

inline constexpr double kVectorEqualTolerance = 1e-12;   // coordinates equal to a cached vector or the origin
inline constexpr double kDirectionKeyGrid = 1e-12;       // unit ratios closer than this share one written direction
inline constexpr double kWrittenLengthSteps = 1e9;       // lengths are written to 1/this of the file's length unit
inline constexpr double kWrittenLengthLimit = 1e6;       // longer lengths are written as they are (the steps stay exact)
inline constexpr double kRecordTolerance = 0.00001;      // shortest axis, direction and box of a tracked element
inline constexpr double kTrueNorthMinLength = 0.00001;   // a shorter true north is not written
inline constexpr double kContextPrecision = 0.00001;     // Precision of every representation context
inline constexpr int32_t kContextDimension = 3;          // CoordinateSpaceDimension of every context
inline constexpr const char* kDefaultRepresentationIdentifier = "IAI";

// A length, coordinate or offset as the export writes it: to a billionth of the file's length unit, so that what a
// body measured in world coordinates gives (199.9999999999993 for 200, 1.9e-13 for 0) is written as the length it
// stands for, and points apart by such digits alone are written once. Beyond kWrittenLengthLimit it is unchanged.
double WrittenLength(double length);

// The text of a representation type code ("NotDefined" for a code without text) and the code of a text
// (letter case does not count; an unknown or missing text gives kRepNotDefined).
const char* RepresentationTypeName(int32_t code);
int32_t RepresentationTypeCodeOf(const char* text);
const char* ContextTypeName(int32_t code);
const char* ContextIdentifierName(int32_t code);

// The key of a representation item or profile shared by value (CXIfcExporter::SharedItem): the entity's name,
// then each attribute value in order, instances by their ids and numbers bit for bit (0 and -0 alike), so that
// two keys are equal exactly when the two items would be written alike.
class SharedItemKey {
public:
    explicit SharedItemKey(const char* entityName) {
        text_.reserve(kSharedItemKeyRoom);
        text_ = entityName;
    }
    SharedItemKey& Add(double value);
    SharedItemKey& Add(int64_t value);
    SharedItemKey& Add(const IfcAnyHandle& instance);   // an empty handle counts as unset
    const std::string& Text() const { return text_; }

private:
    // Room a key starts with: an entity name and a dozen values, so that most keys are made in one allocation
    // instead of growing value by value.
    static constexpr size_t kSharedItemKeyRoom = 128;
    std::string text_;
};

} // namespace exportctx

// The tracking record of one exported host element: what space containment needs to place it.
struct CXElementRecord {
    IfcObject_Hnd handle;
    int32_t elemType = 0;
    int32_t elemIndex = 0;
    GUID guid{};
    int16_t storey = 0;
    Vec3 origin;
    Vec3 axis;
    Vec3 refDirection;
    Vec3 boxMin;
    Vec3 boxMax;
};

// One exported space: its host element, the IfcSpace and the space's placement.
struct CXSpaceRec {
    int32_t elemType = 0;
    int32_t elemIndex = 0;
    GUID guid{};
    IfcSpace_Hnd space;
    geo::LocalTran tran;
};

// One covering association: the covering's host GUID, then the GUID of the element it covers.
struct CXCoveringRecord {
    GUID covering{};
    GUID covered{};
};
static_assert(sizeof(CXCoveringRecord) == 32, "a covering record is two GUIDs");

// A host element named by type id and index.
struct CXElem {
    CXElem() = default;
    CXElem(int32_t type, int32_t index) : typeId(type), elemIndex(index) {}
    virtual ~CXElem() = default;
    int32_t typeId = 0;
    int32_t elemIndex = 0;
};
using CXElemList = CXPagedArray<CXElem>;

// Host elements that were written as part of a site and are not exported again as objects.
struct CXSiteElems {
    virtual ~CXSiteElems() = default;
    CXElemList elems;
};

// The material export of the run, installed by the run into its context (the geometry writers call it through
// ExportIfcMaterialByIndex and ExportIfcMaterialLayerSetUsage below). Lengths are host metres.
class ExportMaterialServices {
public:
    virtual ~ExportMaterialServices() = default;
    // The IfcMaterial of a fill index; empty for an index of 0 or below, or a fill that is not exported.
    virtual IfcMaterial_Hnd MaterialByIndex(CXIfcExporter& context, int16_t fillIndex) = 0;
    // A layer-set usage for a fill (index > 0) or composite (negated index); *kind becomes 0 none, 1 a fill's
    // layer set, 2 a composite's. Direction 1, 2 or 3 names the stacking axis.
    virtual IfcMaterialLayerSetUsage_Hnd LayerSetUsage(CXIfcExporter& context, int16_t materialIndex,
                                                       double thickness, double offset, int32_t direction,
                                                       uint8_t positiveSense, double lengthScale, int32_t* kind) = 0;
};

class CXIfcExporter {
public:
    // The factory, the tree and the two tables are the caller's and must outlive the context.
    CXIfcExporter(IfcFactory* factory, CXFillTable* fills, CXMatTable* materials, CXIfcTree* tree);
    ~CXIfcExporter();
    CXIfcExporter(const CXIfcExporter&) = delete;
    CXIfcExporter& operator=(const CXIfcExporter&) = delete;

    IfcFactory& Factory() const { return *factory_; }
    IfcFactory* GetFactory() const { return factory_; }
    CXIfcTree* GetTree() const { return tree_; }
    CXFillTable* GetFillTable() const { return fills_; }
    CXMatTable* GetMatTable() const { return materials_; }

    // ---- points and directions (coordinates written as given) ----
    // The point made before at the same coordinates, or a new one (a point is never changed once written).
    IfcCartesianPoint_Hnd CreateCartesianPoint2D(double x, double y);
    IfcCartesianPoint_Hnd CreateCartesianPoint(const Vec3& point);   // x and y only
    IfcCartesianPoint_Hnd NewCartesianPoint3D(const Vec3& point);
    // The cached origin for (0, 0, 0), else the point made before at the same coordinates, or a new one.
    IfcCartesianPoint_Hnd CreateCartesianPoint3D(const Vec3& point);
    IfcCartesianPoint_Hnd CreateCartesianPointXYZ(double x, double y, double z);
    // The direction made before for the same unit vector, or a new one.
    IfcDirection_Hnd CreateDirection2D(double x, double y);
    IfcDirection_Hnd CreateDirection2DFromVec(const Vec3& vector);
    IfcDirection_Hnd NewDirection3D(const Vec3& vector);   // ratios as given, not normalised
    // Empty for a zero vector; the cached X, Y or Z direction when the unit vector is one of them, else the
    // direction made before for the same unit vector, or a new one.
    IfcDirection_Hnd CreateDirection(const Vec3& vector);

    IfcDirection_Hnd GetCachedXDirection();
    IfcDirection_Hnd GetCachedYDirection();
    IfcDirection_Hnd GetCachedZDirection();
    IfcCartesianPoint_Hnd GetCachedOrigin();
    IfcAxis2Placement3D_Hnd GetWorldAxis2Placement3D();

    // ---- axis placements and local placements ----
    IfcAxis2Placement3D_Hnd NewAxis2Placement3D(const IfcCartesianPoint_Hnd& location, const IfcDirection_Hnd& axis,
                                                const IfcDirection_Hnd& refDirection);
    // The world placement for the origin with the Z and X axes, else the placement made before for the same
    // location and directions, or a new one of cached entities (placements are never changed once made).
    // CreateAxis2Placement3DAt: the world placement for the origin with the cached Z and X directions, else new.
    IfcAxis2Placement3D_Hnd CreateAxis2Placement3D(const Vec3& location, const Vec3& axis, const Vec3& refDirection);
    IfcAxis2Placement3D_Hnd CreateAxis2Placement3DAt(double x, double y, double z, const IfcDirection_Hnd& axis,
                                                     const IfcDirection_Hnd& refDirection);
    // The placement made before for the same location and direction, or a new one: profiles placed alike share
    // one (placements are never changed once made).
    IfcAxis2Placement2D_Hnd CreateAxis2Placement2D(const Vec3& location, const Vec3& refDirection);
    // PlacementRelTo the product's ObjectPlacement when the product handle is valid, else unset.
    IfcLocalPlacement_Hnd CreateLocalPlacement(const IfcAnyHandle& product, const IfcAxis2Placement& relative);
    // A host element's placement: origin of the transform times scale, its Z and X axes, relative to product.
    IfcLocalPlacement_Hnd CreateElementPlacement(const IfcAnyHandle& product, const geo::LocalTran& tran,
                                                 double scale);
    // Composes tran with the product's present placement; true when the product had an IfcLocalPlacement and
    // got a new one (the old placement entities stay in the model).
    bool RelocateToStoreyPlacement(const IfcAnyHandle& product, const geo::LocalTran& tran, double scale);

    // ---- shapes, representations and contexts ----
    IfcProductDefinitionShape_Hnd CreateProductDefinitionShape(const IfcTypedAggregate<IfcRepresentation_Hnd>& reps,
                                                               const IfcText& description = IfcText());
    // The project's context for the two codes (created when it has none), then a shape representation in it.
    // Without a name the RepresentationIdentifier is "IAI".
    IfcShapeRepresentation_Hnd CreateRepresentation(int32_t contextType, int32_t contextIdentifier,
                                                    int32_t representationType, int32_t unused,
                                                    const IfcTypedAggregate<IfcRepresentationItem_Hnd>& items,
                                                    const char* name = nullptr);
    IfcShapeRepresentation_Hnd NewShapeRepresentation(const IfcRepresentationContext_Hnd& context,
                                                      const IfcTypedAggregate<IfcRepresentationItem_Hnd>& items,
                                                      int32_t representationType, const char* name = nullptr);
    IfcGeometricRepresentationContext_Hnd GetGeometricRepresentationContext(int32_t contextType,
                                                                            int32_t contextIdentifier,
                                                                            int32_t unused = exportctx::kContextSelectorUnused);

    // ---- representation items and profiles shared by value ----
    // A representation item or profile may be named by any number of representations: items that no writer
    // changes once they are made (curves, profiles, swept solids, boxes, transformation operators) are written
    // once for one key, so that identical elements at different places name the same local geometry. make()
    // runs only for a key not made yet, or whose item was deleted since (a writer took its element out again).
    template <class Handle, class Make>
    Handle SharedItem(const exportctx::SharedItemKey& key, Make&& make) {
        if (const SdaiInstance known = FindSharedItem(key))
            return Handle(known);
        Handle made = make();
        if (made.IsValid())
            sharedItems_[key.Text()] = made.GetInstanceId();
        return made;
    }
    IfcPolyline_Hnd CreatePolyline(const IfcTypedAggregate<IfcCartesianPoint_Hnd>& points);
    IfcPolyline_Hnd CreatePolylineOfInstances(const std::vector<SdaiInstance>& points);
    // A boundary loop: a composite curve (self-intersection unknown) of one continuous segment of the curve,
    // not in its sense, as the boundaries of faces and outlines are written.
    IfcCompositeCurve_Hnd CreateOneSegmentCurve(const IfcCurve_Hnd& curve);
    IfcMappedItem_Hnd CreateMappedItem(const IfcRepresentationMap_Hnd& map,
                                       const IfcCartesianTransformationOperator_Hnd& target);
    IfcArbitraryClosedProfileDef_Hnd CreateArbitraryClosedProfile(const IfcCurve_Hnd& outerCurve);
    IfcExtrudedAreaSolid_Hnd CreateExtrudedAreaSolid(const IfcProfileDef_Hnd& profile,
                                                     const IfcAxis2Placement3D_Hnd& position,
                                                     const IfcDirection_Hnd& direction, double depth);
    IfcBoundingBox_Hnd CreateBoundingBox(const IfcCartesianPoint_Hnd& corner, double x, double y, double z);
    // A 3D transformation operator with the cached origin, no axes and the given uniform scale.
    IfcCartesianTransformationOperator3D_Hnd CreateScalingOperator3D(double scale);
    // The same with a scale of its own along each axis (a non-uniform operator: Scale, Scale2, Scale3).
    IfcCartesianTransformationOperator3DnonUniform_Hnd CreateScalingOperator3D(double scaleX, double scaleY,
                                                                              double scaleZ);

    // ---- run state ----
    IfcOwnerHistory_Hnd GetOwnerHistory() const { return ownerHistory_; }
    void SetOwnerHistory(const IfcOwnerHistory_Hnd& history) { ownerHistory_ = history; }
    IfcPersonAndOrganization_Hnd GetOwningUser() const { return owningUser_; }
    void SetOwningUser(const IfcPersonAndOrganization_Hnd& user) { owningUser_ = user; }
    IfcApplication_Hnd GetOwningApplication() const { return owningApplication_; }
    void SetOwningApplication(const IfcApplication_Hnd& application) { owningApplication_ = application; }
    IfcProject_Hnd GetProject() const { return project_; }
    void SetProject(const IfcProject_Hnd& project) { project_ = project; }

    // Stores x and y; z is always 0.
    void SetTrueNorth(const Vec3& north) { trueNorth_ = Vec3(north.x, north.y, 0.0); }
    Vec3 GetTrueNorth() const { return trueNorth_; }
    double GetCurrentStoreyLevel() const { return currentStoreyLevel_; }
    void SetCurrentStoreyLevel(double level) { currentStoreyLevel_ = level; }
    bool IsCancelled() const { return cancelled_ != 0; }
    void SetCancelled(bool cancelled) { cancelled_ = cancelled ? 1 : 0; }
    CXSiteElems& SiteElems() { return siteElems_; }

    // The material export of the run; null outside a run (the material builders then answer empty handles).
    ExportMaterialServices* GetMaterialServices() const { return materialServices_; }
    void SetMaterialServices(ExportMaterialServices* services) { materialServices_ = services; }
    IfcMaterialLayer_Hnd CreateMaterialLayer(const IfcMaterial_Hnd& material, double thickness);
    IfcMaterialLayerSet_Hnd CreateMaterialLayerSet(const char* name,
                                                   const IfcTypedAggregate<IfcMaterialLayer_Hnd>& layers);

    // ---- owned objects of the run ----
    // The shared geometries (representation maps), created by the first mapped-body export; the context
    // deletes the list through the given function when it ends or when another list replaces it.
    using MappableObjListDeleter = void (*)(MappableObjList*);
    MappableObjList* GetMappableObjList() const { return mappables_; }
    void AdoptMappableObjList(MappableObjList* list, MappableObjListDeleter deleter);
    // The extruded bodies written in the run, by the text of what their solid is made of in the element's own
    // axes: a later element whose extrusion gives the same text maps the first one's body instead of writing
    // its own (the map is made at the first such element). Null for a key not written yet.
    struct SharedBody {
        IfcShapeRepresentation_Hnd representation;
        IfcRepresentationMap_Hnd map;
    };
    SharedBody* FindSharedBody(const std::string& key);
    void AddSharedBody(const std::string& key, const IfcShapeRepresentation_Hnd& representation);
    using RootConversionDeleter = void (*)(libparts::CXRootConversion*);
    libparts::CXRootConversion* GetRootConversion() const { return rootConversion_; }
    void AdoptRootConversion(libparts::CXRootConversion* table, RootConversionDeleter deleter);

    // ---- space and covering records ----
    void AddSpaceRecord(const CXSpaceRec& record) { spaces_.Push(record); }
    int32_t GetSpaceRecordCount() const { return spaces_.GetCount(); }
    bool GetSpaceRecord(int32_t index, CXSpaceRec* out) const;
    void AddCoveringRecord(const CXCoveringRecord& record) { coverings_.Push(record); }
    int32_t GetCoveringCount() const { return coverings_.GetCount(); }
    bool GetCoveringRecord(int32_t index, CXCoveringRecord* out) const;
    bool SetCoveringRecord(int32_t index, const CXCoveringRecord& record);

    // ---- element tracking (the starred operations do nothing while tracking is off) ----
    // Sets the flag, empties the committed records and drops a begun record.
    void SetElementTracking(bool on);
    bool IsElementTracking() const { return tracking_ != 0; }
    void BeginElementRecord(const ElemTable& table, RecordIndex record);                              // *
    // The same from the element's identity, for converters that hold no element table.
    void BeginElementRecordFor(int32_t elemType, int32_t elemIndex, const GUID& guid, int16_t storey); // *
    void SetCurrentElementHandle(const IfcObject_Hnd& handle);                                     // *
    void SetCurrentElementAxes(const Vec3& origin, const Vec3& axis, const Vec3& refDirection);   // *
    void SetCurrentElementAxes2(const Vec3& boxMin, const Vec3& boxMax);                          // *
    // Appends the begun record when its handle is valid and its axis, reference direction and box diagonal
    // are longer than kRecordTolerance; otherwise it stays begun and the next Begin replaces it.
    void CommitElementRecord();                                                                    // *
    int32_t GetElementRecordCount() const { return records_.GetCount(); }
    bool GetElementRecord(int32_t index, CXElementRecord* out) const;

    // ---- property units and type relations, reused within the run ----
    CXPagedArray<IfcUnit>& PropertyUnits() { return propertyUnits_; }
    // The units the configured quantities of this run have created, reused by every later quantity of the run
    // (the element steps get the exporter as const, and only add to the list).
    CXPagedArray<IfcNamedUnit_Hnd>& ConfiguredUnits() const { return configuredUnits_; }
    CXPagedArray<IfcRelDefinesByType_Hnd>& TypeRelations() { return typeRelations_; }

private:
    SdaiInstance FindSharedItem(const exportctx::SharedItemKey& key) const;
    IfcDirection_Hnd MakeCachedXDirection();
    IfcDirection_Hnd MakeCachedYDirection();
    IfcDirection_Hnd MakeCachedZDirection();
    IfcCartesianPoint_Hnd MakeCachedOrigin();
    IfcAxis2Placement3D_Hnd MakeWorldAxis2Placement3D();

    // The cached entities come first: the geometry writers rely on their order.
    IfcDirection_Hnd xDirection_;
    IfcDirection_Hnd yDirection_;
    IfcDirection_Hnd zDirection_;
    IfcCartesianPoint_Hnd origin_;
    IfcAxis2Placement3D_Hnd worldPlacement_;
    IfcOwnerHistory_Hnd ownerHistory_;
    IfcPersonAndOrganization_Hnd owningUser_;
    IfcApplication_Hnd owningApplication_;
    IfcFactory* factory_;
    CXPagedArray<CXSpaceRec> spaces_;
    CXPagedArray<CXCoveringRecord> coverings_;
    Vec3 trueNorth_;
    CXIfcTree* tree_;
    CXFillTable* fills_;
    CXMatTable* materials_;
    double currentStoreyLevel_ = 0.0;
    CXSiteElems siteElems_;
    uint8_t cancelled_ = 0;
    IfcProject_Hnd project_;
    uint8_t tracking_ = 1;
    CXPagedArray<CXElementRecord> records_;
    uint8_t currentValid_ = 0;
    CXElementRecord current_;
    CXPagedArray<IfcUnit> propertyUnits_;
    mutable CXPagedArray<IfcNamedUnit_Hnd> configuredUnits_;
    MappableObjList* mappables_ = nullptr;
    MappableObjListDeleter mappablesDeleter_ = nullptr;
    libparts::CXRootConversion* rootConversion_ = nullptr;
    RootConversionDeleter rootConversionDeleter_ = nullptr;
    CXPagedArray<IfcRelDefinesByType_Hnd> typeRelations_;
    ExportMaterialServices* materialServices_ = nullptr;
    // The other unit directions made by CreateDirection, by their exact ratios: each is written once.
    std::map<std::array<double, 3>, IfcDirection_Hnd> directions_;
    std::map<std::array<double, 2>, IfcDirection_Hnd> directions2D_; // and those of CreateDirection2D
    // The 2D axis placements made by CreateAxis2Placement2D, by their location and their direction's instance.
    std::map<std::array<double, 3>, IfcAxis2Placement2D_Hnd> placements2D_;
    // The 3D axis placements made by CreateAxis2Placement3D, by the instances of their point and directions.
    std::map<std::array<SdaiInstance, 3>, IfcAxis2Placement3D_Hnd> placements3D_;
    // The points made by CreateCartesianPoint2D and CreateCartesianPoint3D, by their exact coordinates.
    std::map<std::array<double, 2>, IfcCartesianPoint_Hnd> points2D_;
    std::map<std::array<double, 3>, IfcCartesianPoint_Hnd> points3D_;
    std::map<std::string, SharedBody> sharedBodies_;
    // The items of SharedItem by their keys.
    std::unordered_map<std::string, SdaiInstance> sharedItems_;
    // The representation contexts found or made by GetGeometricRepresentationContext, by their type and
    // identifier codes, for the project they were found in: the project's list only grows by that call, so the
    // first match stays the first match (every shape of an export asks for one).
    struct KnownContext {
        SdaiInstance project = 0;
        int32_t contextType = 0;
        int32_t contextIdentifier = 0;
        IfcGeometricRepresentationContext_Hnd context;
    };
    std::vector<KnownContext> knownContexts_;
};

// The material services of the run for the geometry writers: empty handles (and *kind 0) without them.
IfcMaterial_Hnd ExportIfcMaterialByIndex(CXIfcExporter& context, int16_t fillIndex);
IfcMaterialLayerSetUsage_Hnd ExportIfcMaterialLayerSetUsage(CXIfcExporter& context, int16_t materialIndex,
                                                            double thickness, double offset, int32_t direction,
                                                            uint8_t positiveSense, double lengthScale,
                                                            int32_t* kind);

// The code of a representation's RepresentationType; kRepNotDefined for an invalid handle or unset type.
int32_t GetRepresentationTypeCode(const IfcRepresentation_Hnd& representation);

// True when the representation is a mapped representation whose one item maps its source unchanged (origin,
// axes and scale within kRecordTolerance of the identity; the source's origin in host units by lengthFactor);
// source, when given, then becomes the mapped shape representation.
bool ResolveMappedRepresentation(const IfcRepresentation_Hnd& representation, double lengthFactor,
                                 IfcRepresentation_Hnd* source = nullptr);
// The shape representation that a "MappedRepresentation" maps unchanged (ResolveMappedRepresentation); the
// representation itself for any other, or when it maps its source elsewhere.
IfcRepresentation_Hnd MappedSourceOrSelf(const IfcRepresentation_Hnd& representation, double lengthFactor);
// True when a swept-solid, mapped or clipping representation holds more than one solid item, or a mapped item
// whose source holds several extruded or clipped solids, or such a solid that the item does not place as it
// stands (its map origin or target is no identity): bodies that only a script part of the whole body rebuilds.
bool HasComplexSolidItems(const IfcRepresentation_Hnd& representation);
