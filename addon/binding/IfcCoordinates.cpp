// Points and directions written straight into their new instance.
#include "binding/IfcCoordinates.h"

#include "binding/IfcAttributeAccess.h"
#include "binding/IfcFactorySession.h"
#include "edm/EdmWrappers.h"

namespace {

// The entity and its one list attribute, looked up once as the generated accessors do.
struct RealListEntity {
    const char* entityName;
    const char* attributeName;
    SdaiEntity entity = 0;
    SdaiAttr attribute = 0;

    SdaiEntity Lookup() {
        const char* const names[] = {attributeName};
        return IfcLookupDefinitions(entityName, entity, &attribute, names, 1);
    }
};

RealListEntity gPoint{"IfcCartesianPoint", "Coordinates"};
RealListEntity gDirection{"IfcDirection", "DirectionRatios"};

// A new instance of the entity with its list written; 0 without a factory session.
SdaiInstance CreateWithReals(IfcFactory& factory, RealListEntity& kind, std::initializer_list<double> values) {
    if (!factory.Imp())
        return 0;
    SdaiInstance instance = EdmCreateInstance(kind.Lookup()); // a toolkit error passes to the caller
    IfcWriteReals(instance, kind.attribute, values.begin(), int32_t(values.size()));
    return instance;
}

} // namespace

IfcCartesianPoint_Hnd CreateIfcCartesianPointOf(IfcFactory& factory, std::initializer_list<double> coordinates) {
    SdaiInstance instance = CreateWithReals(factory, gPoint, coordinates);
    return instance ? IfcCartesianPoint_Hnd(instance) : IfcCartesianPoint_Hnd();
}

IfcDirection_Hnd CreateIfcDirectionOf(IfcFactory& factory, std::initializer_list<double> ratios) {
    SdaiInstance instance = CreateWithReals(factory, gDirection, ratios);
    return instance ? IfcDirection_Hnd(instance) : IfcDirection_Hnd();
}

IfcRealsInPlace::IfcRealsInPlace(SdaiInstance instance, SdaiAttr attribute)
    : aggregate_(IfcReadAggregateId(instance, attribute)), count_(EdmGetMemberCount(aggregate_)) {}

bool IfcRealsInPlace::Get(int32_t index, double& value) const {
    value = 0.0;
    if (aggregate_ == 0 || index < 0 || index >= count_)
        return false;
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
