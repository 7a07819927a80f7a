// The solid element operations of one element: the host's links read and written, and the subtractions
// extruded upward or downward turned into half-spaces of the target.
#include "geometry/SolidOperation.h"

#include "geometry/CXAnyHandle.h"
#include "geometry/CXBrep.h"
#include "hostlayer/HostLayer.h"
#include "shell/ElemTable.h"

#include <cmath>

namespace geo {

using hostkit::HostCode;
using hostkit::HostGuid;
using hostkit::MakeCode;

namespace {

// Loads the links of a host element into records, sends records back as links, and cuts a target
// with the bodies of its upward and downward subtractions. Both read methods share ReadLinks,
// which appends, so reading twice on one object stores the links twice. ApplyToBrep walks the
// stored records, builds each operator's body and passes it to BrepToHalfSpaces, which makes one
// cut per accepted face. The table here is indexed by kind, so its order has to follow the kSolid
// constants.
constexpr HostCode kOperationCodes[] = {MakeCode("SSUB"), MakeCode("SSUU"), MakeCode("SSUD"), MakeCode("SINT"),
                                        MakeCode("SADD")};

// The guarded link services: 0 on success, -1 (or another host code) on failure. The lists come as a host
// memory handle of GUIDs that the caller releases.
int32_t HostSolidLinkGetOperators(const HostGuid& target, HostHandle& handle, int32_t& count) {
    // Clearing the handle first makes the count 0 when the host allocates nothing.
    handle = nullptr;
    int32_t result = HostGetSolidLinkOperators(&target, &handle);
    count = handle ? MemHandle::GetSize(handle) / int32_t(sizeof(HostGuid)) : 0;
    return result;
}

int32_t HostSolidLinkListTargets(const HostGuid& op, HostHandle& handle, int32_t& count) {
    handle = nullptr;
    int32_t result = HostGetSolidLinkTargets(&op, &handle);
    count = handle ? MemHandle::GetSize(handle) / int32_t(sizeof(HostGuid)) : 0;
    return result;
}

int32_t HostSolidLinkGetOperation(const HostGuid& target, const HostGuid& op, HostCode& code) {
    return HostGetSolidLinkOperation(&target, &op, &code);
}

int32_t HostSolidLinkCreate(const HostGuid& target, const HostGuid& op, HostCode code, bool flag) {
    return HostCreateSolidLink(&target, &op, code, flag ? 1 : 0);
}

// Reads the GUID list of one side of the links and appends a record per link with a known code; pairOf makes
// the (target, operator) pair of a listed GUID.
template <typename List, typename PairOf>
int32_t ReadLinks(CXPagedArray<CXElemRefPair>& records, const HostGuid& guid, List list, PairOf pairOf) {
    HostHandle handle = nullptr;
    int32_t count = 0;
    // The list may have been allocated even when the call fails or finds nothing, so this exit
    // releases the handle too.
    if (list(guid, handle, count) != hostkit::kOk || count <= 0 || !handle) {
        MemHandle::Kill(&handle);
        return 0;
    }
    int32_t added = 0;
    for (int32_t k = 0; k < count; ++k) {
        // The GUID is copied out and the handle dereferenced anew on each pass, so no pointer into
        // the host's block is held across the host call below.
        const HostGuid listed = reinterpret_cast<const HostGuid*>(*handle)[k];
        CXElemRefPair record;
        pairOf(listed, record);
        HostCode code = MakeCode("SADD");
        if (HostSolidLinkGetOperation(record.targetGuid, record.operatorGuid, code) != hostkit::kOk)
            continue;
        // A link with an unknown code is neither stored nor counted, so the result can be smaller
        // than the length of the list.
        record.kind = SolidOperationKind(code);
        if (record.kind == kSolidNone)
            continue;
        records.Push(record);
        ++added;
    }
    MemHandle::Kill(&handle);
    return added;
}

} // namespace

// Any kind outside 0 to 4 gives 0, which WriteRecords takes as a record that cannot be written.
HostCode SolidOperationCode(int32_t kind) { return kind >= 0 && kind < kSolidNone ? kOperationCodes[kind] : 0; }

// kSolidNone doubles as the table length here: a new kind needs a table entry and a higher
// kSolidNone.
int32_t SolidOperationKind(HostCode code) {
    for (int32_t kind = 0; kind < kSolidNone; ++kind)
        if (kOperationCodes[kind] == code)
            return kind;
    return kSolidNone;
}

// The element record is kept as a bare pointer and is not released by this class.
CXSolidOperation::CXSolidOperation(const void* elementRecord, const HostGuid& guid)
    : elementRecord(elementRecord), elementGuid(guid) {
    CXElemRefPair none;
    none.SetNull();
    records.SetDefault(none);
}

HostGuid CXSolidOperation::GetTargetGuid(int32_t i) const {
    return i >= 0 && i < records.GetCount() ? records.At(i).targetGuid : HostGuid{};
}

int32_t CXSolidOperation::GetRecordKind(int32_t i) const {
    return i >= 0 && i < records.GetCount() ? records.At(i).kind : kSolidNone;
}

// The listed GUIDs fill the operator side and this element the target side; ReadLinks asks for the
// code by that ordered pair, so the sides must not be swapped.
int32_t CXSolidOperation::ReadRecords() {
    return ReadLinks(records, elementGuid, HostSolidLinkGetOperators, [this](const HostGuid& op, CXElemRefPair& r) {
        r.operatorGuid = op;
        r.targetGuid = elementGuid;
    });
}

int32_t CXSolidOperation::ReadOperatorRecords() {
    return ReadLinks(records, elementGuid, HostSolidLinkListTargets, [this](const HostGuid& target, CXElemRefPair& r) {
        r.operatorGuid = elementGuid;
        r.targetGuid = target;
    });
}

// A failure does not stop the loop, so later records are still written. A null record has code 0
// and fails without a host call; an empty list answers true.
bool CXSolidOperation::WriteRecords(bool flag, CXPagedArray<int32_t>* failed) const {
    bool all = true;
    for (int32_t i = 0; i < records.GetCount(); ++i) {
        const CXElemRefPair& record = records.At(i);
        HostCode code = SolidOperationCode(record.kind);
        bool made = code != 0 && HostSolidLinkCreate(record.targetGuid, record.operatorGuid, code, flag) == hostkit::kOk;
        if (!made) {
            all = false;
            if (failed)
                failed->Push(i);
        }
    }
    return all;
}

int32_t CXSolidOperation::ApplyToBrep(const LocalTran& tran, double level, const CurveEvaluator* profile,
                                      CXCutParams* cuts, SolidOperationCollector* collector) const {
    CXPagedArray<HostGuid> applied;
    for (int32_t i = 0; i < records.GetCount(); ++i) {
        const CXElemRefPair& record = records.At(i);
        // Plain subtractions, intersections and additions produce no half-space and are not
        // counted.
        if (record.kind != kSolidSubtractUp && record.kind != kSolidSubtractDown)
            continue;
        Vec3 direction = record.kind == kSolidSubtractUp ? kZAxis : -kZAxis;
        ElemTable table(1);
        table.ClearRecord(kFirstRecord);
        table.SetTypeId(kFirstRecord, 0); // any type
        table.SetGuid(kFirstRecord, record.operatorGuid);
        // An operator that cannot be fetched, or gives no body below, is passed over and the
        // remaining records still apply.
        if (!table.FetchElem(kFirstRecord))
            continue;
        CXBrep brep;
        if (!brep.FromElementWithTran(table, kFirstRecord, tran, &level))
            continue;
        BrepToHalfSpaces(brep, direction, profile, cuts);
        // An operator counts as applied once its body is built, even when none of its faces
        // produced a cut.
        applied.Push(record.operatorGuid);
    }
    // The collector is called at most once, with this element named as target of all the
    // operators, so the records must be the ones that act on it.
    if (applied.GetCount() > 0 && collector)
        collector->AddOperation(elementGuid, applied);
    return applied.GetCount();
}

int32_t BrepToHalfSpaces(const CXBrep& brep, const Vec3& direction, const CurveEvaluator* profile, CXCutParams* cuts) {
    int32_t made = 0;
    for (int32_t f = 0; f < brep.faceStarts.GetCount(); ++f) {
        PointList points;
        IndexList loops;
        if (!brep.GetFace(f, points, loops, nullptr))
            continue;
        PointList outer;
        // A negative index ends the first loop and the rest is ignored: 0, 1, 2, 3, -1, 4, 5 gives
        // an outline of points 0 to 3.
        for (int32_t k = 0; k < loops.GetCount() && loops.At(k) >= 0; ++k)
            outer.Push(points.At(loops.At(k)));
        Vec3 unitNormal;
        double area = 0;
        if (outer.GetCount() < 3 || !PolygonNormalAndArea(outer, &unitNormal, &area) || unitNormal.Length() < kGeomEps)
            continue;
        Vec3 n = -unitNormal; // into the body for a face oriented outward
        // For an upward subtraction, a bottom face with outward normal (0, 0, -1) has n = (0, 0,
        // 1) and product 1, so it is kept. The top face gives -1 and vertical sides give 0, so
        // both are dropped.
        if (Dot(n, direction) < kGeomEps)
            continue;
        CurveEvaluator contour(kCurveOpen, CXAnyHandle::lengthFactor);
        int32_t count = outer.GetCount();
        // Starts at point 0, then runs backwards and closes on point 0: four points are added in
        // the order 0, 3, 2, 1, 0.
        for (int32_t k = 0; k <= count; ++k) {
            Vec3 p = outer.At(k == 0 ? 0 : count - k);
            // Only the plan shape goes into the boundary; the slope of the face survives in the
            // normal and distance of the cut.
            contour.AddPoint(Vec3{p.x, p.y, 0});
        }
        // Without a profile this test is skipped and the face is kept.
        if (profile && profile->ClassifyOverlap(contour) == 2)
            continue;
        CutParams cut;
        cut.normal = n;
        // Any vertex would do, since all points of the plane share this product. A face at z = 2.5
        // gives 2.5 with n = (0, 0, 1) and -2.5 with n = (0, 0, -1).
        cut.distance = Dot(n, outer.At(0));
        cut.boundary = contour;
        // Counted before the null check, so a caller can pass no list and still learn the number
        // of cuts.
        ++made;
        if (cuts)
            cuts->Add(cut);
    }
    return made;
}

} // namespace geo
