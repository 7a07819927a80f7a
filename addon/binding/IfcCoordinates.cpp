// Points, directions and point lists written straight into their new instance.
#include "binding/IfcCoordinates.h"

#include "binding/IfcAttributeAccess.h"
#include "binding/IfcFactorySession.h"
#include "edm/EdmWrappers.h"

#include <algorithm>
#include <type_traits>

namespace {

// The entity and its one list attribute, looked up once as the generated accessors do.
struct ListEntity {
    const char* entityName;
    const char* attributeName;
    SdaiEntity entity = 0;
    SdaiAttr attribute = 0;

    SdaiEntity Lookup() {
        const char* const names[] = {attributeName};
        return IfcLookupDefinitions(entityName, entity, &attribute, names, 1);
    }
};

ListEntity gPoint{"IfcCartesianPoint", "Coordinates"};
ListEntity gDirection{"IfcDirection", "DirectionRatios"};
ListEntity gPolyline{"IfcPolyline", "Points"};
ListEntity gPolyLoop{"IfcPolyLoop", "Polygon"};

// A new instance of the entity with its list written; 0 without a factory session.
SdaiInstance CreateWithReals(IfcFactory& factory, ListEntity& kind, std::initializer_list<double> values) {
    if (!factory.Imp())
        return 0;
    SdaiInstance instance = EdmCreateInstance(kind.Lookup()); // a toolkit error passes to the caller
    IfcWriteReals(instance, kind.attribute, values.begin(), int32_t(values.size()));
    return instance;
}

// A new instance of the entity with the points' references in its list; 0 without a factory session. A list the
// toolkit refuses a member of is left unset, as a refused copy of a list is.
// The instance of a point given as a handle or as an instance.
SdaiInstance InstanceOf(const IfcCartesianPoint_Hnd& point) { return point.GetInstanceId(); }
SdaiInstance InstanceOf(SdaiInstance point) { return point; }

template <class Point>
SdaiInstance CreateWithPoints(IfcFactory& factory, ListEntity& kind, const std::vector<Point>& points) {
    if (!factory.Imp())
        return 0;
    SdaiInstance instance = EdmCreateInstance(kind.Lookup()); // a toolkit error passes to the caller
    bool any = false;
    for (const Point& point : points)
        any = any || InstanceOf(point) != 0;
    if (instance == 0 || !any)
        return instance;
    // The members go in with one call: no aggregate id is handed out for the list. A list of instances
    // without an unset one goes in as it stands.
    if constexpr (std::is_same_v<Point, SdaiInstance>) {
        if (std::find(points.begin(), points.end(), SdaiInstance(0)) == points.end()) {
            if (!EdmPutAggrValues(instance, kind.attribute, sdaiINSTANCE, int32_t(points.size()), points.data()))
                EdmPutAttr(instance, kind.attribute, sdaiAGGR, nullptr);
            return instance;
        }
    }
    std::vector<SdaiInstance> members;
    members.reserve(points.size());
    for (const Point& point : points)
        if (const SdaiInstance member = InstanceOf(point); member != 0)
            members.push_back(member);
    if (!EdmPutAggrValues(instance, kind.attribute, sdaiINSTANCE, int32_t(members.size()), members.data()))
        EdmPutAttr(instance, kind.attribute, sdaiAGGR, nullptr);
    return instance;
}

} // namespace

IfcPolyline_Hnd CreateIfcPolylineOf(IfcFactory& factory, const std::vector<IfcCartesianPoint_Hnd>& points) {
    SdaiInstance instance = CreateWithPoints(factory, gPolyline, points);
    return instance ? IfcPolyline_Hnd(instance) : IfcPolyline_Hnd();
}

IfcPolyLoop_Hnd CreateIfcPolyLoopOf(IfcFactory& factory, const std::vector<IfcCartesianPoint_Hnd>& polygon) {
    SdaiInstance instance = CreateWithPoints(factory, gPolyLoop, polygon);
    return instance ? IfcPolyLoop_Hnd(instance) : IfcPolyLoop_Hnd();
}

IfcPolyline_Hnd CreateIfcPolylineOfInstances(IfcFactory& factory, const std::vector<SdaiInstance>& points) {
    SdaiInstance instance = CreateWithPoints(factory, gPolyline, points);
    return instance ? IfcPolyline_Hnd(instance) : IfcPolyline_Hnd();
}

IfcPolyLoop_Hnd CreateIfcPolyLoopOfInstances(IfcFactory& factory, const std::vector<SdaiInstance>& polygon) {
    SdaiInstance instance = CreateWithPoints(factory, gPolyLoop, polygon);
    return instance ? IfcPolyLoop_Hnd(instance) : IfcPolyLoop_Hnd();
}

IfcCartesianPoint_Hnd CreateIfcCartesianPointOf(IfcFactory& factory, std::initializer_list<double> coordinates) {
    SdaiInstance instance = CreateWithReals(factory, gPoint, coordinates);
    return instance ? IfcCartesianPoint_Hnd(instance) : IfcCartesianPoint_Hnd();
}

SdaiInstance CreateIfcCartesianPointInstanceOf(IfcFactory& factory, std::initializer_list<double> coordinates) {
    return CreateWithReals(factory, gPoint, coordinates);
}

IfcDirection_Hnd CreateIfcDirectionOf(IfcFactory& factory, std::initializer_list<double> ratios) {
    SdaiInstance instance = CreateWithReals(factory, gDirection, ratios);
    return instance ? IfcDirection_Hnd(instance) : IfcDirection_Hnd();
}

IfcRealsInPlace::IfcRealsInPlace(SdaiInstance instance, SdaiAttr attribute) {
    if (instance == 0 || attribute == 0)
        return;
    const int32_t count = EdmReadAggrValues(instance, attribute, kIfcElementReal, kHeld, held_);
    if (count >= 0 && count <= kHeld) {
        count_ = count;
        return;
    }
    // Longer lists, and lists the toolkit will not read whole as numbers (an unset attribute among them), are
    // read member by member through the list's id, which answers and reports each member as it is.
    aggregate_ = IfcReadAggregateId(instance, attribute);
    count_ = EdmGetMemberCount(aggregate_);
}

bool IfcRealsInPlace::Get(int32_t index, double& value) const {
    value = 0.0;
    if (index < 0 || index >= count_)
        return false;
    if (aggregate_ == 0) {
        value = held_[index];
        return true;
    }
    return EdmGetRealByIndex(aggregate_, index, kIfcElementReal, &value);
}

IfcRealsInPlace CoordinatesInPlace(const IfcCartesianPoint_Hnd& point) {
    const SdaiInstance instance = point.GetInstanceId();
    if (instance == 0)
        return IfcRealsInPlace(0, 0);
    gPoint.Lookup();
    return IfcRealsInPlace(instance, gPoint.attribute);
}

IfcRealsInPlace DirectionRatiosInPlace(const IfcDirection_Hnd& direction) {
    const SdaiInstance instance = direction.GetInstanceId();
    if (instance == 0)
        return IfcRealsInPlace(0, 0);
    gDirection.Lookup();
    return IfcRealsInPlace(instance, gDirection.attribute);
}
