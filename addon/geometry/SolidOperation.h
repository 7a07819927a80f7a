// CXSolidOperation: the host's solid element operations of one element (links by which an operator element
// acts on a target element), read as records, written back as links, and the upward and downward subtractions
// turned into clipping half-spaces of the target's extrusion.
//
// Notation: kinds 0 'SSUB' subtraction, 1 'SSUU' subtraction extruded upward, 2 'SSUD' subtraction extruded
// downward, 3 'SINT' intersection, 4 'SADD' addition, 5 no operation (the null record). A half-space's normal
// points into the removed part (CutParams); an operator body's face that looks down (for 'SSUU') or up (for
// 'SSUD') bounds the region it removes.
#pragma once

#include "foundation/CXPagedArray.h"
#include "geometry/CutParams.h"
#include "hostkit/HostApi.h"

#include <cstdint>

namespace geo {

class CXBrep;

inline constexpr int32_t kSolidSubtract = 0;
inline constexpr int32_t kSolidSubtractUp = 1;
inline constexpr int32_t kSolidSubtractDown = 2;
inline constexpr int32_t kSolidIntersect = 3;
inline constexpr int32_t kSolidAdd = 4;
inline constexpr int32_t kSolidNone = 5;

// The host code of a kind (0 for none), and the kind of a code (kSolidNone for a code outside the table).
hostkit::HostCode SolidOperationCode(int32_t kind);
int32_t SolidOperationKind(hostkit::HostCode code);

struct CXElemRefPair {
    hostkit::HostGuid operatorGuid{};
    hostkit::HostGuid targetGuid{};
    int32_t kind = kSolidNone;

    void SetNull() { *this = CXElemRefPair(); }
};

// Receives the operators applied to a target (the export collects them to write the IFC relations).
class SolidOperationCollector {
public:
    virtual ~SolidOperationCollector() = default;
    virtual void AddOperation(const hostkit::HostGuid& targetGuid,
                              const CXPagedArray<hostkit::HostGuid>& operatorGuids) = 0;
};

class CXSolidOperation {
public:
    CXSolidOperation(const void* elementRecord, const hostkit::HostGuid& guid);
    CXSolidOperation(const CXSolidOperation&) = delete;
    CXSolidOperation& operator=(const CXSolidOperation&) = delete;
    virtual ~CXSolidOperation() = default;

    int32_t GetCount() const { return records.GetCount(); }
    hostkit::HostGuid GetTargetGuid(int32_t i) const;
    int32_t GetRecordKind(int32_t i) const;
    const CXElemRefPair& GetRecord(int32_t i) const { return records.At(i); }
    void AddRecord(const CXElemRefPair& record) { records.Push(record); }

    // The operations acting on this element as target, and those of this element as operator; each answers
    // the number of records added. Links whose call fails or whose code is not in the table are skipped.
    int32_t ReadRecords();
    int32_t ReadOperatorRecords();
    // Creates a host link for every record. True when every link was made; false when any failed, with the
    // positions of the failed records in failed when given.
    bool WriteRecords(bool flag, CXPagedArray<int32_t>* failed = nullptr) const;
    // Turns the upward and downward subtractions into half-spaces of the target: the operator bodies are placed
    // by tran and level like the target's; answers the number of operators applied.
    int32_t ApplyToBrep(const LocalTran& tran, double level, const CurveEvaluator* profile, CXCutParams* cuts,
                        SolidOperationCollector* collector) const;

    const void* elementRecord;
    hostkit::HostGuid elementGuid;
    CXPagedArray<CXElemRefPair> records;
};

// The half-spaces of one operator body for the direction of its subtraction; answers their number.
int32_t BrepToHalfSpaces(const CXBrep& brep, const Vec3& direction, const CurveEvaluator* profile, CXCutParams* cuts);

} // namespace geo
