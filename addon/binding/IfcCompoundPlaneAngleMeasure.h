// The one defined type over a list: IfcCompoundPlaneAngleMeasure (LIST [3:3] OF INTEGER), held as a shared list
// of integers. Copies refer to the same toolkit list; no members are copied.
#pragma once

#include "binding/IfcNullMarker.h"
#include "binding/IfcSimpleValues.h"
#include "binding/IfcTypedAggregate.h"

class IfcCompoundPlaneAngleMeasure {
public:
    IfcCompoundPlaneAngleMeasure();
    IfcCompoundPlaneAngleMeasure(const IfcNullMarker&);
    IfcCompoundPlaneAngleMeasure(const IfcCompoundPlaneAngleMeasure& other);
    IfcCompoundPlaneAngleMeasure(const IfcTypedAggregate<IfcInt>& list);
    IfcCompoundPlaneAngleMeasure& operator=(const IfcTypedAggregate<IfcInt>& list);
    IfcCompoundPlaneAngleMeasure& operator=(const IfcCompoundPlaneAngleMeasure& other);
    ~IfcCompoundPlaneAngleMeasure() = default;

    IfcTypedAggregate<IfcInt>& List() { return list_; }
    const IfcTypedAggregate<IfcInt>& List() const { return list_; }

private:
    IfcTypedAggregate<IfcInt> list_;
};

// The name under which the accessors of IfcSite's RefLatitude and RefLongitude know this value class.
using IfcTypedAggregatePair = IfcCompoundPlaneAngleMeasure;
