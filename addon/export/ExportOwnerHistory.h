// The run's one owner history with its owning user and application, objects marked deleted, and the three
// relation writers of the spatial structure (decomposition, nesting, containment).
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/entities/IfcApplication.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcOwnerHistory.h"
#include "binding/generated/entities/IfcProduct.h"
#include "binding/generated/entities/IfcSpatialStructureElement.h"

class CXIfcExporter;

namespace exportrun {

// The application's full name and version for a host version index ("QV", "4.17" for an unknown index).
void ApplicationTexts(int32_t hostVersionIndex, const char** fullName, const char** version);

// The model's IfcApplication of that full name (exact comparison), or an empty handle.
IfcApplication_Hnd FindApplication(CXIfcExporter& context, const char* fullName);
// Finds or creates the application and creates the owning user; the context keeps both.
void CreateApplicationAndUser(CXIfcExporter& context, const char* identifier, const char* organizationDescription);
// The above, then the run's IfcOwnerHistory (ChangeAction NOCHANGE, created now); the context keeps it.
IfcOwnerHistory_Hnd CreateOwnerHistory(CXIfcExporter& context, const char* identifier,
                                       const char* organizationDescription);

// Each does nothing for an empty list; an existing relation of the right kind gets the list as its members.
void ExportRelAggregates(CXIfcExporter& context, const IfcObject_Hnd& relating, const IfcLabel& name,
                         const IfcText& description, const IfcTypedAggregate<IfcObject_Hnd>& related);
void ExportRelNests(CXIfcExporter& context, const IfcObject_Hnd& relating, const IfcLabel& name,
                    const IfcText& description, const IfcTypedAggregate<IfcObject_Hnd>& related);
void ExportContainment(CXIfcExporter& context, const IfcSpatialStructureElement_Hnd& structure, const IfcLabel& name,
                       const IfcText& description, const IfcTypedAggregate<IfcProduct_Hnd>& related);

} // namespace exportrun
