// CXAnyHandle: the base of the kernel objects that meet IFC (breps, extrusions, products). It keeps class-wide
// copies of the program's unit factors (file units per host unit), refreshed by every construction, so that
// quantities and coordinates leave in the file's units.
#pragma once

class CXAnyHandle {
public:
    CXAnyHandle() { RefreshUnitFactors(); }
    CXAnyHandle(const CXAnyHandle&) { RefreshUnitFactors(); }
    CXAnyHandle& operator=(const CXAnyHandle&) = default;
    virtual ~CXAnyHandle() = default;

    // Copies the program-wide factors (CXIfcOptions' unit factors) into the class-wide ones.
    static void RefreshUnitFactors();

    static double lengthFactor; // IFC length units per host length unit; 1000.0 for millimetres
    static double areaFactor;
    static double volumeFactor;
    static double angleFactor;  // file plane-angle units per radian
};
