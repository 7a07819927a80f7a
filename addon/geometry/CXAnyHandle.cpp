// The class-wide unit factors of the kernel objects that meet IFC.
#include "geometry/CXAnyHandle.h"

#include "shell/CXIfcOptions.h"

double CXAnyHandle::lengthFactor = 1000.0;
double CXAnyHandle::areaFactor = 1.0;
double CXAnyHandle::volumeFactor = 1.0;
double CXAnyHandle::angleFactor = 57.29577951308232;

void CXAnyHandle::RefreshUnitFactors() {
    const UnitFactors& f = GetUnitFactors();
    lengthFactor = f.length;
    areaFactor = f.area;
    volumeFactor = f.volume;
    angleFactor = f.angle;
}
