// A new IFC GlobalId as the binding's attribute value, made by the foundation's one maker.
#pragma once

#include "binding/generated/IfcDefinedTypes.h"
#include "foundation/Guid.h"

inline IfcGloballyUniqueId NewIfcGlobalId() {
    char text[kGlobalIdSize];
    return IfcGloballyUniqueId(NewGlobalIdText(text));
}
