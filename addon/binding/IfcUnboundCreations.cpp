// Instances of entities without a handle class of their own.
#include "binding/IfcUnboundCreations.h"

#include "binding/IfcAttributeAccess.h"
#include "binding/IfcFactorySession.h"
#include "edm/EdmWrappers.h"

namespace {

// The entity with its own attribute, looked up once as the generated accessors do.
SdaiEntity gDistributionPoint = 0;
SdaiAttr gDistributionPointFunction = 0;

// Returns the entity id and, through the pointer it passes, also has gDistributionPointFunction
// filled, so this must run before that attribute id is used.
SdaiEntity LookupDistributionPoint() {
    const char* const names[] = {"DistributionPointFunction"};
    return IfcLookupDefinitions("IfcElectricDistributionPoint", gDistributionPoint, &gDistributionPointFunction,
                                names, 1);
}

} // namespace

// The supertype attributes go through the handle's setters, and the function goes last, by
// attribute id, straight into the instance.
IfcFlowController_Hnd CreateIfcElectricDistributionPoint(IfcFactory& factory, const IfcGloballyUniqueId& globalId,
                                                         const IfcOwnerHistory_Hnd& ownerHistory, const IfcLabel& name,
                                                         const IfcText& description, const IfcLabel& objectType,
                                                         const IfcObjectPlacement_Hnd& placement,
                                                         const IfcProductRepresentation_Hnd& representation,
                                                         const IfcIdentifier& tag, const char* function) {
    // Tested before the lookup, so that without a session neither the definitions nor the toolkit
    // are touched.
    if (!factory.Imp())
        return IfcFlowController_Hnd();
    SdaiInstance instance = EdmCreateInstance(LookupDistributionPoint()); // a toolkit error passes to the caller
    if (instance == 0)
        return IfcFlowController_Hnd();
    IfcFlowController_Hnd result(instance);
    // The class qualifier picks the setter of the supertype named, whatever a class nearer to
    // IfcFlowController_Hnd may declare under the same name.
    result.IfcRoot_Hnd::SetGlobalId(globalId);
    result.IfcRoot_Hnd::SetOwnerHistory(ownerHistory);
    result.IfcRoot_Hnd::SetName(name);
    result.IfcRoot_Hnd::SetDescription(description);
    result.IfcObject_Hnd::SetObjectType(objectType);
    result.IfcProduct_Hnd::SetObjectPlacement(placement);
    result.IfcProduct_Hnd::SetRepresentation(representation);
    result.IfcElement_Hnd::SetTag(tag);
    // A null function leaves the attribute unwritten. The attribute id is ready here because the
    // creation above ran LookupDistributionPoint first.
    if (function)
        EdmPutAttr(instance, gDistributionPointFunction, sdaiENUMERATION, function);
    return result;
}
