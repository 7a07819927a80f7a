// Units and project of an export.
#include "export/ExportProject.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcNewGlobalId.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcSelects.h"
#include "binding/generated/entities/IfcConversionBasedUnit.h"
#include "binding/generated/entities/IfcDimensionalExponents.h"
#include "binding/generated/entities/IfcMeasureWithUnit.h"
#include "binding/generated/entities/IfcSIUnit.h"
#include "export/ExportConstants.h"
#include "export/ExportOwnerHistory.h"
#include "export/ExportSpatial.h"
#include "foundation/Guid.h"
#include "geometry/CXAnyHandle.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "geometry/ifc/SIPrefixes.h"
#include "shell/CXIfcOptions.h"
#include "shell/CXIfcProjectStore.h"
#include "tree/CXIfcTree.h"
#include "tree/CXIfcTreeExport.h"
#include "tree/IFCTreeNode.h"
#include "tree/TreeConstants.h"

#include <cmath>
#include <new>

namespace exportrun {

namespace {

// Writes the units and the IfcProject of an export and hangs the sites below the project.
// ExportIfcProject drives this: it creates the owner history, the unit assignment and the
// representation context, builds the project from them, then exports site and building and
// aggregates the resulting sites under it. The units follow from the shared factors of
// GetUnitFactors, which UpdateExportUnitFactors resets and fills again, so that update has to come
// before the project is exported. Factors are compared by absolute difference within a tolerance
// rather than for exact equality.
bool NearlyEqual(double a, double b) { return std::fabs(a - b) < kUnitEqualTolerance; }

template <class E>
E EnumOf(const char* text) {
    E value;
    value.SetFromText(text);
    return value;
}

// Type and name have to fit each other, as LENGTHUNIT and METRE do. A default IfcSIPrefix leaves
// the prefix unset, which means the plain unit.
IfcSIUnit_Hnd SIUnit(IfcFactory& f, const char* type, const IfcSIPrefix& prefix, const char* name) {
    return CreateIfcSIUnit(f, EnumOf<IfcUnitEnum>(type), prefix, EnumOf<IfcSIUnitName>(name));
}

// A conversion-based unit: name, unit type, the SI unit it is based on and the value of one unit in it.
IfcConversionBasedUnit_Hnd ConversionUnit(IfcFactory& f, const char* name, const char* type, const char* siName,
                                          const IfcValue& value, int32_t lengthExponent) {
    // The seven exponents stand for length, mass, time, electric current, temperature, amount of
    // substance and luminous intensity. Only length varies here: 1 for the inch, 2 for the square
    // foot, 3 for the cubic foot, and 0 for the degree, since an angle has no dimension.
    IfcDimensionalExponents_Hnd dimensions =
        CreateIfcDimensionalExponents(f, IfcInt(lengthExponent), IfcInt(0), IfcInt(0), IfcInt(0), IfcInt(0),
                                      IfcInt(0), IfcInt(0));
    // The base unit carries no prefix, so the value passed in must be expressed in whole metres,
    // square metres, cubic metres or radians.
    IfcSIUnit_Hnd base = SIUnit(f, type, IfcSIPrefix(), siName);
    IfcMeasureWithUnit_Hnd factor = CreateIfcMeasureWithUnit(f, value, IfcUnit(base));
    return CreateIfcConversionBasedUnit(f, dimensions, EnumOf<IfcUnitEnum>(type), IfcLabel(name), factor);
}

} // namespace

IfcUnitAssignment_Hnd ExportUnitAssignment(CXIfcExporter& context) {
    IfcFactory& f = context.Factory();
    UnitFactors& factors = GetUnitFactors();
    IfcTypedAggregate<IfcUnit> units;

    // An SI prefix can only express powers of ten, so an inch needs a conversion-based unit. The
    // factor just picks the branch; the number written comes from its own constant, kInchInMetres.
    // Area, volume and angle follow the same pattern, each decided by its own factor, so a file
    // may mix inches with square metres.
    if (NearlyEqual(factors.length, kInchFactor)) {
        units.AddHandle(ConversionUnit(f, "INCH", "LENGTHUNIT", "METRE",
                                       IfcValue(IfcPositiveLengthMeasure(kInchInMetres)), 1));
    } else {
        // Length passes its own default factor and the milli prefix, where the other three pass
        // 1.0 and an unset prefix.
        IfcSIPrefix prefix = SIPrefixFromFactor(factors.length, kDefaultLengthFactor, IfcSIPrefix(IfcSIPrefix::MILLI));
        units.AddHandle(SIUnit(f, "LENGTHUNIT", prefix, "METRE"));
    }
    // Square and cubic feet are area and volume measures.
    if (NearlyEqual(factors.area, kSquareFootFactor)) {
        units.AddHandle(ConversionUnit(f, "SQUARE_FOOT", "AREAUNIT", "SQUARE_METRE",
                                       IfcValue(IfcAreaMeasure(kSquareFootInSquareMetres)), 2));
    } else {
        IfcSIPrefix prefix = SIPrefixFromFactor(factors.area, 1.0, IfcSIPrefix());
        units.AddHandle(SIUnit(f, "AREAUNIT", prefix, "SQUARE_METRE"));
    }
    if (NearlyEqual(factors.volume, kCubicFootFactor)) {
        units.AddHandle(ConversionUnit(f, "CUBIC_FOOT", "VOLUMEUNIT", "CUBIC_METRE",
                                       IfcValue(IfcVolumeMeasure(kCubicFootInCubicMetres)), 3));
    } else {
        IfcSIPrefix prefix = SIPrefixFromFactor(factors.volume, 1.0, IfcSIPrefix());
        units.AddHandle(SIUnit(f, "VOLUMEUNIT", prefix, "CUBIC_METRE"));
    }
    if (NearlyEqual(factors.angle, kDegreeFactor)) {
        units.AddHandle(ConversionUnit(f, "DEGREE", "PLANEANGLEUNIT", "RADIAN",
                                       IfcValue(IfcPlaneAngleMeasure(kDegreeInRadians)), 0));
    } else {
        IfcSIPrefix prefix = SIPrefixFromFactor(factors.angle, 1.0, IfcSIPrefix());
        units.AddHandle(SIUnit(f, "PLANEANGLEUNIT", prefix, "RADIAN"));
    }
    // The remaining units are the same for every export and do not depend on the factors. Mass is
    // declared in grams without a prefix, so a mass given in kilograms would be read a thousand
    // times too small.
    units.AddHandle(SIUnit(f, "SOLIDANGLEUNIT", IfcSIPrefix(), "STERADIAN"));
    units.AddHandle(SIUnit(f, "MASSUNIT", IfcSIPrefix(), "GRAM"));
    units.AddHandle(SIUnit(f, "TIMEUNIT", IfcSIPrefix(), "SECOND"));
    units.AddHandle(SIUnit(f, "THERMODYNAMICTEMPERATUREUNIT", IfcSIPrefix(), "DEGREE_CELSIUS"));
    units.AddHandle(SIUnit(f, "LUMINOUSINTENSITYUNIT", IfcSIPrefix(), "CANDELA"));
    return CreateIfcUnitAssignment(f, units);
}

void UpdateExportUnitFactors() {
    // Starting from the defaults keeps the factors of an earlier run from surviving when there is
    // no options object to set them. The kernel refresh has to come last, or it would copy the old
    // values.
    GetUnitFactors() = UnitFactors();
    if (CXIfcOptions* options = CXIfcOptions::Get())
        options->UpdateUnitFactors();
    // The kernel's copy is otherwise refreshed only when a kernel object is made: whatever is written before the
    // first one (a grid, a site, a space) would still use the factors of the previous run or of the load.
    CXAnyHandle::RefreshUnitFactors();
}

void ExportIfcProject(CXIfcExporter& context) {
    CXIfcTree* tree = context.GetTree();
    if (!tree)
        return;
    // This has to come first: the project below and the relation at the end take the owner history
    // from the context.
    CreateOwnerHistory(context, kApplicationIdentifier, kOrganizationDescription);
    int32_t nodeIndex = -1;
    // A failed lookup is turned into -1 whatever it left in nodeIndex. The project is then still
    // written, but no tree node is bound to it.
    if (!tree->NodeIndexOf(tree::kNodeProject, &nodeIndex))
        nodeIndex = -1;

    IfcUnitAssignment_Hnd units = ExportUnitAssignment(context);
    IfcGeometricRepresentationContext_Hnd representationContext =
        context.GetGeometricRepresentationContext(exportctx::kContextDesign, exportctx::kIdentifierPlan);
    IfcTypedAggregate<IfcRepresentationContext_Hnd> contexts;
    contexts.AddHandle(representationContext);
    // The project keeps the GlobalId that the project's stored data gives it, so that a second export of the
    // same project names it alike.
    CXString globalId = CXIfcProjectStore::GetProjectGlobalId();
    IfcGloballyUniqueId id = globalId.IsEmpty() ? NewIfcGlobalId()
                                                : IfcGloballyUniqueId(globalId.GetText());
    // Name, description, object type, long name and phase stay unset.
    IfcProject_Hnd project = CreateIfcProject(context.Factory(), id, context.GetOwnerHistory(), IfcLabel(), IfcText(),
                                              IfcLabel(), IfcLabel(), IfcLabel(), contexts, units);
    if (IFCTreeNode* node = nodeIndex >= 0 ? tree->NodeRecordAt(nodeIndex) : nullptr) {
        // Binding links the project to its tree node. Apart from running out of memory, a failure
        // here does not stop the export, and the project already created is still stored in the
        // context. The cast gives null for a node of another type.
        try {
            BindExportedNode(*tree, dynamic_cast<IFCRealObjectNode*>(node), project, context);
        } catch (const std::bad_alloc&) {
            throw; // out of memory ends the run, whose handler says so
        } catch (...) {
        }
    }
    context.SetProject(project);

    IfcTypedAggregate<IfcObject_Hnd> sites;
    // Fills the list with the sites that the project will aggregate. If it stays empty,
    // ExportRelAggregates returns without writing a relation.
    ExportSiteAndBuilding(context, sites);
    ExportRelAggregates(context, project, IfcLabel(kProjectContainer), IfcText(kProjectContainerDescription), sites);
}

} // namespace exportrun
