// Everything a user of the typed binding needs: entity handles, values, enumerations, selects, typed lists
// and the model factory. The binding's own files include only what they use, so that a change to one entity
// recompiles little; code outside the binding may include this.
#pragma once

#include "binding/IfcAnyHandle.h"
#include "binding/IfcCompoundPlaneAngleMeasure.h"
#include "binding/IfcNullMarker.h"
#include "binding/IfcSimpleValues.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"
#include "binding/generated/IfcEnums.h"
#include "binding/generated/IfcHandles.h"
#include "binding/generated/IfcSelects.h"
#include "binding/IfcFactorySession.h"
