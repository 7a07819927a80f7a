// ZoneRelationData: the zone relation reader.
#include "zones/usable_area/ZoneRelationData.h"

#include "hostlayer/HostLayer.h"
#include "zones/usable_area/UsableAreaConstants.h"
#include "zones/usable_area/UsableAreaHost.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace usable {

using namespace hostkit;

// Fetches one zone's wall or column relations on demand and copies out single entries. Both
// getters go through Load, which keeps just one mask's parts in the memo, so switching between
// walls and columns asks the host again each time. If the memo cannot be allocated, every later
// Load answers false.
ZoneRelationData::ZoneRelationData(ZoneElement& element) {
    memo_.reset(new (std::nothrow) HostZoneRelationMemo{});
    if (!memo_)
        return;
    if (element.Type() == kTypeZone) {
        guid_ = element.Guid();
        Load(kZonePartWalls);
    }
}

ZoneRelationData::~ZoneRelationData() { Release(); }

// Leaves loadedMask_ unchanged: Load must reset it, or a repeated mask would be answered from the
// zeroed memo.
void ZoneRelationData::Release() {
    if (memo_ && loadedMask_ != 0) {
        HostDisposeZoneRelations(memo_.get());
        std::memset(memo_.get(), 0, sizeof(HostZoneRelationMemo));
    }
}

bool ZoneRelationData::Load(int32_t mask) {
    if (!memo_)
        return false;
    if (mask == loadedMask_)
        return ok_;
    // The parts loaded before are released whatever the answer, so no mask names released parts.
    Release();
    // Stays 0 when the host call fails, so the same nonzero mask is tried again next time.
    loadedMask_ = 0;
    ok_ = HostGetZoneRelations(&guid_, mask, memo_.get()) == kOk;
    if (ok_)
        loadedMask_ = mask;
    return ok_;
}

// With wallCount 5 but a list of 3 entries, count becomes 3 and i = 3 answers false, leaving the
// other outputs untouched.
bool ZoneRelationData::GetWallRelation(int32_t i, int32_t* count, int32_t* wall, double* start, double* end,
                                       int32_t* edge) {
    if (!Load(kZonePartWalls))
        return false;
    // The count is the host's, but never more entries than its list holds.
    int32_t held = memo_->handle[0] ? MemHandle::GetSize(memo_->handle[0]) / int32_t(sizeof(HostZoneWallRelation)) : 0;
    *count = std::min(memo_->wallCount, held);
    if (i < 0 || i >= *count)
        return false;
    const HostZoneWallRelation& r = reinterpret_cast<const HostZoneWallRelation*>(*memo_->handle[0])[i];
    *wall = r.wall;
    *start = r.start;
    *end = r.end;
    *edge = r.edge;
    return true;
}

// Loading the columns releases the wall relations; a failed load leaves count unwritten.
bool ZoneRelationData::GetColumn(int32_t i, int32_t* count, int32_t* column) {
    if (!Load(kZonePartColumns))
        return false;
    int32_t held = memo_->handle[1] ? MemHandle::GetSize(memo_->handle[1]) / int32_t(sizeof(int32_t)) : 0;
    *count = std::min(memo_->columnCount, held);
    if (i < 0 || i >= *count)
        return false;
    *column = reinterpret_cast<const int32_t*>(*memo_->handle[1])[i];
    return true;
}

} // namespace usable
