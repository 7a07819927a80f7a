// Instances of entities the binding has no handle class of, made as a handle of their nearest bound supertype: the
// supertype's attributes are written through its handle, the entity's own ones straight into the instance.
#pragma once

#include "binding/generated/entities/IfcFlowController.h"

class IfcFactory;

// A new IfcElectricDistributionPoint as a flow controller, with the flow controller's attributes and the
// distribution point's function (an enumeration literal of the schema, e.g. "NOTDEFINED"); an empty handle
// without a factory session.
IfcFlowController_Hnd CreateIfcElectricDistributionPoint(IfcFactory& factory, const IfcGloballyUniqueId& globalId,
                                                         const IfcOwnerHistory_Hnd& ownerHistory, const IfcLabel& name,
                                                         const IfcText& description, const IfcLabel& objectType,
                                                         const IfcObjectPlacement_Hnd& placement,
                                                         const IfcProductRepresentation_Hnd& representation,
                                                         const IfcIdentifier& tag, const char* function);
