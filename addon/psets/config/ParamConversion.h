// The parameter conversion runs: the conversion configuration applied to one host element at a time. On export
// library-part parameters become properties and quantities of the element's IFC object; on import and in the
// update run values of the IFC object's property sets become library-part parameters. Every failing row is
// reported as one line in the report log.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcElementQuantity.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcPropertySet.h"
#include "binding/generated/entities/IfcRoot.h"
#include "foundation/CXPagedArray.h"
#include "foundation/CXString.h"
#include "psets/config/ConfiguredValues.h"
#include "psets/config/ParamConversionConfig.h"
#include "shell/ElementParams.h"

#include <cstdint>

// The state of one element conversion.
class ParamConversionState {
public:
    explicit ParamConversionState(const IfcObject_Hnd& object) : object_(object) {}

    bool ConvertRow(const ConfExportContext* context, ElementParams& element, const CXString& setName,
                    int32_t source, const CXPsetConfRow& row, int32_t mode);
    bool PrepareSet(const CXString& setName, ElementParams& element);
    bool ExportRow(const ConfExportContext& context, ElementParams& element, const CXString& setName,
                   int32_t source, const CXPsetConfRow& row);
    bool ImportRow(ElementParams& element, const CXString& setName, int32_t source,
                   const CXPsetConfRow& row);
    void ReportError(int32_t code, ElementParams& element, const CXString& setName,
                     const CXPsetConfRow& row);
    void Reset();

    const IfcPropertySet_Hnd& PropertySet() const { return propertySet_; }
    const IfcElementQuantity_Hnd& ElementQuantity() const { return elementQuantity_; }

private:
    int32_t FindPropertyName(const CXString& name) const;
    int32_t FindParamName(const CXString& name) const;
    // The element quantity made in this conversion for a set name, or an empty handle.
    IfcElementQuantity_Hnd QuantityOfSet(const CXString& setName) const;

    IfcObject_Hnd object_;
    IfcPropertySet_Hnd propertySet_;
    IfcElementQuantity_Hnd elementQuantity_;
    bool prepared_ = false;
    int32_t propertyCount_ = -1;
    CXPagedArray<CXHashString> propertyNames_;
    // The set name the property names were looked up for: with no set found, the only sign of what they are.
    CXString lookedUpSet_;
    int32_t paramCount_ = -1;
    CXPagedArray<CXHashString> paramNames_;
    CXPagedArray<IfcElementQuantity_Hnd> madeQuantities_;
};

// Splits "Name(2)(3)" into the name and zero-based indices (-1 for none); false when the text has no "(" or
// the name output is null.
bool ParseParamName(const char* text, int32_t* first, CXString* name, int32_t* second);

// The unit factor of a row's conversion code (the process-wide project factors).
double UnitFactorOfConversion(int32_t conversion);

// Mode 1 for the element when the configuration has export rows; false otherwise.
bool ConvertParamsOnExport(const ConfExportContext& context, int32_t elemType, const hostkit::HostGuid& guid,
                           const IfcObject_Hnd& object);
// Mode 3 with the apply flag, mode 2 without, when the configuration has rows for it.
void ConvertParamsOnImport(int32_t elemType, const hostkit::HostGuid& guid, const IfcObject_Hnd& object,
                           bool apply);
void RunImportConversion(int32_t elemType, const hostkit::HostGuid& guid, const IfcObject_Hnd& object, bool apply);
// Converts one element; the result of the last row converted, false when none was.
bool RunParamConversion(const ConfExportContext* context, int32_t elemType, const hostkit::HostGuid& guid,
                        const IfcObject_Hnd& object, int32_t mode);
// The update run over the IfcRoot instances of an opened model; deletes the configuration at its end. True.
bool UpdateElementsFromIfcModel(const IfcTypedAggregate<IfcRoot_Hnd>& roots);
