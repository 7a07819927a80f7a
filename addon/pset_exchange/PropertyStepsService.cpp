// The element property steps over the property-set subsystem.
#include "pset_exchange/PropertyStepsService.h"

#include "geometry/ifc/CXIfcExporter.h"
#include "psets/ElementProperties.h"
#include "psets/LibPartParameters.h"
#include "psets/config/ConfiguredValues.h"

namespace psetexchange {

namespace {

// Connects the services::PropertySetSteps interface to the free functions of the pset subsystem.
// Each override passes its arguments on and returns the answer unchanged; the export steps first
// reduce the exporter to the factory, owner history and, where needed, project that the pset
// functions take. The object behind the interface has no fields, so its steps share no state and
// require no order among themselves.
pset::ExportTarget TargetOf(const CXIfcExporter& context) {
    return pset::ExportTarget{context.GetFactory(), context.GetOwnerHistory()};
}

class PropertySteps : public services::PropertySetSteps {
public:
    void ExportElementProperties(CXIfcExporter& context, ElemTable& table, int32_t record,
                                 const IfcAnyHandle& object) override {
        // This step fills a ConfExportContext instead of using TargetOf because it also hands over
        // the project, which ExportTarget is not given.
        ConfExportContext conversion;
        conversion.factory = context.GetFactory();
        conversion.ownerHistory = context.GetOwnerHistory();
        conversion.project = context.GetProject();
        pset::ExportElementProperties(conversion, table, record, object);
    }
    void ExportLayerAndColor(CXIfcExporter& context, ElemTable& table, int32_t record,
                             const IfcAnyHandle& object) override {
        pset::ExportElementLayerAndColor(TargetOf(context), table, record, object);
    }
    void ExportBooleanProperty(CXIfcExporter& context, const IfcAnyHandle& object, const char* setName,
                               const char* propertyName, bool flag) override {
        pset::ExportBooleanProperty(TargetOf(context), object, setName, propertyName, flag ? 1 : 0);
    }
    bool ImportExtendedProperties(const IfcAnyHandle& object, ElemTable& table, int32_t record) override {
        return pset::ImportExtendedProperties(object, table, record);
    }
    bool ImportExtendedFieldValues(const IfcAnyHandle& object, ElemTable& table, int32_t record) override {
        return pset::ImportExtendedFieldValues(object, table, record);
    }
    void ImportDraughting(ElemTable& table, int32_t record, const IfcAnyHandle& object, bool keepColour) override {
        // The table and record come before the object here, unlike in the other import calls.
        pset::ImportDraughtingPset(table, record, object, keepColour);
    }
    bool ImportWallIsExternal(const IfcAnyHandle& object, uint8_t* value) override {
        return pset::ImportWallCommonIsExternal(object, value);
    }
    bool ImportExtendedFlag(const IfcAnyHandle& object, const char* fieldName, uint8_t* value) override {
        return pset::ImportExtendedFlag(object, fieldName, value);
    }
};

} // namespace

services::PropertySetSteps& ThePropertySteps() {
    // Built on the first call and kept for later ones, so callers share one object and must not
    // delete it.
    static PropertySteps steps;
    return steps;
}

} // namespace psetexchange
