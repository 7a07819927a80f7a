// Proxies, building-service, structural and furnishing elements on import: each becomes one host library-part
// object (a lamp for a light fixture) whose part is reused from an equal body converted earlier in the import
// or generated from the element's "Body"; the IFC Name and Description of an element go into two parameters of
// its part; an entity that no importer handles is reported.
#pragma once

#include "binding/IfcAnyHandle.h"
#include "elements/ImportedRecord.h"
#include "foundation/CXString.h"

#include <cstdint>

class CXIfcImporter;
class ElemTable;

namespace elements {

// The import entries (called by the import dispatch). True: the object was taken, whether or not a host
// element could be made of it.
bool ImportProxy(const IfcAnyHandle& proxy, CXIfcImporter& importer);
bool ImportBuildingElementProxy(const IfcAnyHandle& proxy, CXIfcImporter& importer);
bool ImportIfcDistributionElement(const IfcAnyHandle& element, CXIfcImporter& importer);
bool ImportIfcFurniture(const IfcAnyHandle& element, CXIfcImporter& importer);
bool ImportIfcStructuralElement(const IfcAnyHandle& element, CXIfcImporter& importer);

// Hands every part of the object's aggregations to the import visitor; true when one was handed on.
bool ImportObjectDecomposition(CXIfcImporter& importer, const IfcAnyHandle& object);

// One report line for an entity that no importer handles.
void ReportUnhandledEntity(const IfcAnyHandle& entity);

// A name with a value: the model tree's entity name and STEP number of an IFC object.
struct CXNamedRef {
    CXNamedRef() = default;
    CXNamedRef(const char* text, int32_t number) : name(text), value(number) {}
    void Assign(const CXNamedRef& other) {
        value = other.value;
        name = other.name;
    }
    CXString name;
    int32_t value = 0;
};

} // namespace elements
