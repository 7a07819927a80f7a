// The compound plane angle measure as a shared list of integers.
#include "binding/IfcCompoundPlaneAngleMeasure.h"

// The copying constructors delegate here first, so list_ already holds an empty integer list when
// ShareFrom runs on it.
IfcCompoundPlaneAngleMeasure::IfcCompoundPlaneAngleMeasure() : list_(IfcAggregate::CreateEmptyIntegers()) {}

// The marker is not read: a measure made from null starts with an empty list, just as a default
// one does.
IfcCompoundPlaneAngleMeasure::IfcCompoundPlaneAngleMeasure(const IfcNullMarker&)
    : list_(IfcAggregate::CreateEmptyIntegers()) {}

IfcCompoundPlaneAngleMeasure::IfcCompoundPlaneAngleMeasure(const IfcCompoundPlaneAngleMeasure& other)
    : IfcCompoundPlaneAngleMeasure() {
    list_.ShareFrom(other.list_);
}

IfcCompoundPlaneAngleMeasure::IfcCompoundPlaneAngleMeasure(const IfcTypedAggregate<IfcInt>& list)
    : IfcCompoundPlaneAngleMeasure() {
    list_.ShareFrom(list);
}

IfcCompoundPlaneAngleMeasure& IfcCompoundPlaneAngleMeasure::operator=(const IfcTypedAggregate<IfcInt>& list) {
    list_.ShareFrom(list);
    return *this;
}

IfcCompoundPlaneAngleMeasure& IfcCompoundPlaneAngleMeasure::operator=(const IfcCompoundPlaneAngleMeasure& other) {
    // Self-assignment returns at once, so ShareFrom is not called here with list_ as both source
    // and target.
    if (&other != this)
        list_.ShareFrom(other.list_);
    return *this;
}
