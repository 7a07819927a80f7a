// The collector of applied solid element operations.
#include "geometry/ifc/SolidOpExport.h"

namespace geo {

// Flattens targets and their operators into parallel arrays: operatorStarts[i] is where the
// operators of targets[i] begin, and each GUID gets an empty handle at its own index.
void CXSolidOpExport::AddOperation(const hostkit::HostGuid& targetGuid,
                                   const CXPagedArray<hostkit::HostGuid>& operatorGuids) {
    if (operatorGuids.GetCount() == 0)
        return;
    operatorStarts.Push(operators.GetCount());
    targets.Push(targetGuid);
    targetHandles.Push(IfcObject_Hnd());
    for (int32_t k = 0; k < operatorGuids.GetCount(); ++k) {
        operators.Push(operatorGuids.At(k));
        operatorHandles.Push(IfcObject_Hnd());
    }
}

} // namespace geo
