// The program-wide globals, defined here in the order of their construction; destruction runs in reverse.
#include "foundation/Globals.h"

#include "foundation/CXMessageLog.h"

const double gDegreesPerRadian = kDegreesPerRadian;

constinit CXUnloadSlot<CXEnumRegistry> gEnumRegistry;

constinit CXUnloadSlot<CXIfcProjectStore> gProjectStore;

const int32_t gHostElementTypes[kHostElementTypeCount] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 17, 3};
const int32_t gHostElementTypeCount = kHostElementTypeCount;

CXMessageLog gMessageLog;

constinit CXUnloadSlot<IfcGuidRegistry> gGuidRegistry;
