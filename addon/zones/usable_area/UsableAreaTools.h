// The usable-area tools over existing zones: the zones a tool works on, the area unit, the parameter listing,
// the recalculation and the deletion of usable-area zones, and the messages they show.
#pragma once

#include "foundation/CXString.h"
#include "zones/usable_area/UsableAreaGenerator.h"

#include <cstdint>

namespace usable {

// Appends the zones on the usable-area layer (onLayer) or off it: the selected ones, or, when nothing is
// selected and not only the selection counts, every zone of the project. True when the selection was empty.
bool CollectZonesByLayer(bool onLayer, bool selectionOnly, SelectedZoneList& out);
// The project's area unit: factor from square metres and unit name; false (both untouched) without one.
bool GetAreaUnit(double* factor, CXString* name);

void ListUsableAreaZones();
void RecalculateUsableAreaZones();
bool RecalculateUsableArea(int32_t usableZone, int32_t sourceZone, const CXString& roomNumber);
void DeleteUsableAreaZones();
void GenerateUsableAreaZones();

// Messages: a warning alert of list 132, a yes/no question of list 134 (formatted with one number), and a
// warning formatted with a room number: the number's text takes the place of the text's one conversion,
// whatever type it names, so that a room "a1" or "007" is reported as the user wrote it.
void AlertWarningEntry(int32_t entry);
bool AskYesNoEntry(int32_t entry, int32_t number);
CXString FormatWithRoomNumber(const CXString& format, const CXString& roomNumber);

} // namespace usable
