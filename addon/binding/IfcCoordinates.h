// Points and directions made with their coordinates written straight into the new instance's own list: no
// list of their own is made and copied for each (an export writes hundreds of thousands of points).
#pragma once

#include "binding/generated/entities/IfcCartesianPoint.h"
#include "binding/generated/entities/IfcDirection.h"

#include <initializer_list>

class IfcFactory;

// A new IfcCartesianPoint of the coordinates (two or three); an empty handle without a factory session.
IfcCartesianPoint_Hnd CreateIfcCartesianPointOf(IfcFactory& factory, std::initializer_list<double> coordinates);
// A new IfcDirection of the direction ratios (two or three), written as they are (not made unit).
IfcDirection_Hnd CreateIfcDirectionOf(IfcFactory& factory, std::initializer_list<double> ratios);
