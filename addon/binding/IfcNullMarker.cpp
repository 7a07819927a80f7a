// The one global null marker.
#include "binding/IfcNullMarker.h"

const IfcNullMarker gIfcNullMarker{};
