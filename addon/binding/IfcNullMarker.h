// The null marker: an empty type whose one global object, passed to a value, list or select constructor,
// says "leave this unset" (or, for a list, "count it as supplied").
#pragma once

struct IfcNullMarker {};

extern const IfcNullMarker gIfcNullMarker;
