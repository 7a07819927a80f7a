// Points and directions made with their coordinates written straight into the new instance's own list: no
// list of their own is made and copied for each (an export writes hundreds of thousands of points). Read back
// the same way: the members are read by index from the instance's own list.
#pragma once

#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcDirection.h"
#include "binding/generated/entities/IfcPolyLoop.h"
#include "binding/generated/entities/IfcPolyline.h"

#include "edmkit/Types.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

class IfcFactory;

// A new IfcCartesianPoint of the coordinates (two or three); an empty handle without a factory session.
IfcCartesianPoint_Hnd CreateIfcCartesianPointOf(IfcFactory& factory, std::initializer_list<double> coordinates);
// The same as the new instance alone (0 without a factory session), where no handle is needed.
SdaiInstance CreateIfcCartesianPointInstanceOf(IfcFactory& factory, std::initializer_list<double> coordinates);
// A new IfcDirection of the direction ratios (two or three), written as they are (not made unit).
IfcDirection_Hnd CreateIfcDirectionOf(IfcFactory& factory, std::initializer_list<double> ratios);

// A new IfcPolyline (IfcPolyLoop) through the points, their references written straight into the new instance's
// own list: no list of the handles is made and copied. Points without instance are left out, and the list stays
// unset when none is left, as the creation from a list of handles does; an empty handle without a factory session.
IfcPolyline_Hnd CreateIfcPolylineOf(IfcFactory& factory, const std::vector<IfcCartesianPoint_Hnd>& points);
IfcPolyLoop_Hnd CreateIfcPolyLoopOf(IfcFactory& factory, const std::vector<IfcCartesianPoint_Hnd>& polygon);
// The same through the points' instances (0 for a point without one), for writers that keep no handles.
IfcPolyline_Hnd CreateIfcPolylineOfInstances(IfcFactory& factory, const std::vector<SdaiInstance>& points);
IfcPolyLoop_Hnd CreateIfcPolyLoopOfInstances(IfcFactory& factory, const std::vector<SdaiInstance>& polygon);

// The reals of one list attribute of an instance, read where the model holds them: a list of up to three
// (coordinates, direction ratios) is read whole in one call, with no list of its own and no aggregate id (placements are read
// back for every wall connection of an export, and an import reads every point); a longer one by index.
class IfcRealsInPlace {
public:
    IfcRealsInPlace(SdaiInstance instance, SdaiAttr attribute);
    // 0 for an unset list or an empty handle.
    int32_t GetMemberCount() const { return count_; }
    // False (value 0) when the member is not there or is not a number.
    bool Get(int32_t index, double& value) const;

private:
    static constexpr int32_t kHeld = 3;
    double held_[kHeld] = {0.0, 0.0, 0.0};
    SdaiAggr aggregate_ = 0; // a list read by index
    int32_t count_ = 0;
};

IfcRealsInPlace CoordinatesInPlace(const IfcCartesianPoint_Hnd& point);
IfcRealsInPlace DirectionRatiosInPlace(const IfcDirection_Hnd& direction);
