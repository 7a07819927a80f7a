// ZoneElement: one host element as the usable-area tools read and write it (a zone, wall, column or window),
// over the library-part parameter accessor: by GUID, or by type and index when the GUID is null.
#pragma once

#include "foundation/CXString.h"
#include "hostkit/HostApi.h"
#include "math/Vec3.h"
#include "shell/ElemParamList.h"
#include "zones/usable_area/UsableAreaRecords.h"

#include <cstdint>
#include <vector>

namespace usable {

// A wall's plan geometry: the reference line, which side its offset is measured from, offset, thickness,
// arc angle and kind (1 straight, 2 curved, 4 trapezoidal, 5 polygonal). Begin z is the base offset, end z the
// base offset plus the height.
struct WallGeometry {
    Vec3 begin, end;
    bool side = false;   // the offset is measured from the wall's other face
    double offset = 0.0;
    double thickness = 0.0;
    double arcAngle = 0.0;
    int32_t kind = 0;
};

// A door's or window's place in its wall.
struct WallItemGeometry {
    double position = 0.0;  // centre along the wall from its begin
    double width = 0.0;
    double depth = 0.0;     // from the wall's first face
    double fourth = 0.0;
    bool side = false;
};

class ZoneElement {
public:
    ZoneElement(int32_t type, const hostkit::HostGuid& guid, int32_t index);
    ZoneElement();   // empty: for a new element

    bool LoadElement();
    bool LoadMemo();
    int32_t Type() const;
    int32_t Index() const;
    hostkit::HostGuid Guid() const;
    int16_t StoryIndex() const;
    CXString LayerName() const;

    int16_t GetParamString(const char* name, CXString* out) const;
    int16_t GetParamReal(const char* name, double* out) const;
    int16_t SetParamFromText(const char* name, const char* text);
    bool ApplyParams();
    bool GetLibPartName(CXString* name);
    bool DeleteElement();
    // A zone's room number and name from its stamp, or from the zone record when the stamp has none.
    CXString RoomNumber() const;
    CXString RoomName() const;

    // Zones: base level, height, category field. Zones and columns: the plan polygon.
    double ZoneBaseLevel() const;
    double ZoneHeight() const;
    int16_t ZoneCategoryField() const;
    bool GetOutlinePolygon(UsableAreaPolygon* polygon);
    bool GetWallGeometry(WallGeometry* wall) const;
    bool GetWallItemGeometry(WallItemGeometry* item) const;
    // A wall's windows' GUIDs, appended to guids; the count of guids.
    int32_t CollectWindowGuids(std::vector<hostkit::HostGuid>& guids);

    // A new zone on the story: defaults of the zone type, on the usable-area layer, with the polygon, reference
    // point, category field, name and number; false when the host refuses it.
    bool CreateZone(int16_t story, const UsableAreaPolygon& polygon, const Vec3& reference, int16_t categoryField,
                    const CXString& name, const CXString& number);

private:
    mutable ElemParamList list_;
    bool loaded_ = false;
};

double StoryLevelOf(int16_t story);

} // namespace usable
