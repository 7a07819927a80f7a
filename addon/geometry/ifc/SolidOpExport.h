// CXSolidOpExport: the solid element operations applied during an export, target after target, with a place
// for the IFC handle of every target and operator that the element export fills in when it writes them.
#pragma once

#include "binding/generated/entities/IfcObject.h"
#include "geometry/SolidOperation.h"

namespace geo {

class CXSolidOpExport : public SolidOperationCollector {
public:
    CXSolidOpExport() = default;
    CXSolidOpExport(const CXSolidOpExport&) = delete;
    CXSolidOpExport& operator=(const CXSolidOpExport&) = delete;
    ~CXSolidOpExport() override = default;

    // Nothing for an empty operator list; otherwise the target with an empty handle, its first operator's
    // position, and every operator with an empty handle.
    void AddOperation(const hostkit::HostGuid& targetGuid,
                      const CXPagedArray<hostkit::HostGuid>& operatorGuids) override;

    CXPagedArray<hostkit::HostGuid> targets;
    CXPagedArray<hostkit::HostGuid> operators;
    CXPagedArray<IfcObject_Hnd> targetHandles;
    CXPagedArray<IfcObject_Hnd> operatorHandles;
    CXPagedArray<int32_t> operatorStarts;
};

} // namespace geo
