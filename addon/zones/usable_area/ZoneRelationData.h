// ZoneRelationData: the zone relations of one zone's memo (the walls that bound its polygon edges and the
// columns that bound it), loaded from the host by part mask and handed out entry by entry.
#pragma once

#include "hostkit/Elements.h"

#include <cstdint>
#include <memory>

namespace usable {

class ZoneElement;

class ZoneRelationData {
public:
    // Takes the element's GUID and loads the wall relations when the element is a zone.
    explicit ZoneRelationData(ZoneElement& element);
    ~ZoneRelationData();
    ZoneRelationData(const ZoneRelationData&) = delete;
    ZoneRelationData& operator=(const ZoneRelationData&) = delete;

    // Loads the parts of the mask unless they are the ones loaded; the result of the last load.
    bool Load(int32_t mask);
    // Entry i of the wall relations; the count always when the part could be loaded.
    bool GetWallRelation(int32_t i, int32_t* count, int32_t* wall, double* start, double* end, int32_t* edge);
    bool GetColumn(int32_t i, int32_t* count, int32_t* column);

    const hostkit::HostGuid& Guid() const { return guid_; }
    int32_t LoadedMask() const { return loadedMask_; }

private:
    void Release();

    std::unique_ptr<hostkit::HostZoneRelationMemo> memo_;
    int32_t loadedMask_ = 0;
    hostkit::HostGuid guid_{};
    bool ok_ = false;
};

} // namespace usable
