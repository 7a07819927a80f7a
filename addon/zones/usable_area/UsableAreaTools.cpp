// The usable-area tools over existing zones: zone selection, area unit, listing, recalculation and deletion.
#include "zones/usable_area/UsableAreaTools.h"

#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "hostkit/Attributes.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "psets/listing/SelectedElements.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"
#include "shell/Progress.h"
#include "shell/RecordUtilities.h"
#include "zones/usable_area/UsableAreaConstants.h"
#include "zones/usable_area/UsableAreaHost.h"

#include <cstdlib>
#include <cstring>

namespace usable {

using namespace hostkit;

namespace {

// Lists, deletes and recalculates zones, with the layer kLayerName as the one mark that tells
// usable-area zones from source zones. CollectZonesByLayer supplies each of these tools with its
// zones, from the selection or the whole project. Recalculation pairs every usable-area zone with
// its source zone, measures the former's outline and writes the areas into the latter's
// parameters. Messages go out as alerts, and the listing and pairing warnings go to gMessageLog.
// Generation is handed to UsableAreaGenerator.
bool IsOnUsableLayer(const ZoneElement& zone) { return zone.LayerName().IsEqual(kLayerName); }

// Restarts the same progress display for a new phase; the phase numbers fill the text, and maximum
// is the number of steps that SetValue then counts through.
void StartPhase(CXProgress& progress, int32_t phase, int32_t phases, int32_t maximum) {
    IFCXString text(MessageKind::Name, kPhaseText);
    CXString formatted;
    formatted.Format(text.GetText(), phase, phases);
    progress.Start(formatted, maximum);
}

// A warning of list 132 with its room number: shown as an alert and written to the report as an error line.
void ReportRoomWarning(int32_t entry, const CXString& roomNumber, bool reportToo) {
    IFCXString text(MessageKind::Warning, entry);
    CXString message = FormatWithRoomNumber(text, roomNumber);
    HostAlert(kAlertWarning, message.GetText(), nullptr, nullptr, nullptr, nullptr);
    // The report line is optional: the pairing warnings of a recalculation ask for it, a failed
    // update shows the alert only.
    if (reportToo)
        gMessageLog.Append("Error: ").Append(message).Append("\n");
}

} // namespace

CXString FormatWithRoomNumber(const CXString& format, const CXString& roomNumber) {
    // Find the one conversion of the text; the room number goes in its place as the text it is (a "%d" of a
    // message names the room too, and a room number need not be a number).
    const char* text = format.GetText();
    const char* conversion = nullptr;
    // Stepping by two after "%%" passes over both characters, so the second one is not taken for
    // the start of a conversion.
    for (const char* p = std::strchr(text, '%'); p; p = std::strchr(p + 2, '%')) {
        if (p[1] == '%')
            continue;
        conversion = p;
        break;
    }
    CXString out;
    // A text without a conversion still names the room: the number is added at its end.
    if (!conversion) {
        out = format;
        out.Append(roomNumber);
        return out;
    }
    const char* spec = conversion + 1;
    // Skips flags, width, precision and length modifiers up to the conversion letter. The test of
    // *spec comes first because strchr also finds the terminating zero. "Zone %5d missing" with
    // room 12A becomes "Zone 12A missing".
    while (*spec && std::strchr("-+ #0123456789.hlLqjzt", *spec))
        ++spec;
    CXString head;
    head.Append(text, int32_t(conversion - text));
    out.Append(head);
    out.Append(roomNumber);
    // Drops the conversion letter itself; a text that ends inside the conversion has nothing left
    // to add.
    if (*spec)
        out.Append(spec + 1);
    return out;
}

void AlertWarningEntry(int32_t entry) {
    IFCXString text(MessageKind::Warning, entry);
    HostAlert(kAlertWarning, text.GetText(), nullptr, nullptr, nullptr, nullptr);
}

bool AskYesNoEntry(int32_t entry, int32_t number) {
    IFCXString format(MessageKind::Name, entry);
    CXString question;
    // The number is formatted in only when the text has a place for it, so callers with nothing to
    // count can pass 0.
    if (std::strstr(format.GetText(), "%d"))
        question.Format(format.GetText(), number);
    else
        question = format;
    // Only a return of 1 counts as yes; the callers give up on anything else.
    return HostAlert(kAlertQuestion, question.GetText(), nullptr, nullptr, nullptr, nullptr) == 1;
}

// Appends to out the zones whose layer state equals onLayer, so true gives usable-area zones and
// false gives source zones. The result tells where they came from: false for a selection, true
// when there was none. With selectionOnly and no selection, out stays as it was.
bool CollectZonesByLayer(bool onLayer, bool selectionOnly, SelectedZoneList& out) {
    // Only the selected zones make a selection: with nothing but walls, doors or other elements selected the
    // tools work as with nothing selected.
    SelectedElementList selected;
    if (SelectedElementList::CollectSelected(selected)) {
        for (int32_t k = 0; k < selected.GetCount(); ++k) {
            const SelectedElement& record = selected.At(k);
            ZoneElement zone(kTypeZone, record.guid, record.index);
            // Records that do not load as a zone drop out here, together with zones of the other
            // kind.
            if (!zone.LoadElement() || IsOnUsableLayer(zone) != onLayer)
                continue;
            out.push_back(SelectedZone{record.type, record.reserved, record.guid, record.index});
        }
        return false;
    }
    if (!selectionOnly) {
        int32_t zones = GetElemCountOfType(kTypeZone);
        for (int32_t index = 1; index <= zones; ++index) {
            ZoneElement zone(kTypeZone, HostGuid{}, index);
            // Zones from the project scan carry their index and a blank GUID.
            if (zone.LoadElement() && IsOnUsableLayer(zone) == onLayer)
                out.push_back(SelectedZone{kTypeZone, 0, HostGuid{}, index});
        }
    }
    return true;
}

// Gives the factor from square metres to the preferred unit and the unit's parameter text. Either
// pointer may be null. On false neither output is written, so a caller's preset values stay in
// force.
bool GetAreaUnit(double* factor, CXString* name) {
    int32_t unit = 0;
    if (!GetAreaUnitPreference(&unit))
        return false;
    double f = 1.0;
    const char* text = "SQUARE_METER";
    switch (unit) {
    case 1: case 2: case 3: break;
    case 4: f = kSquareFeetPerSquareMetre; text = "SQUARE_FOOT"; break;
    case 5: f = kSquareInchesPerSquareMetre; text = "SQUARE_INCH"; break;
    default: return false;
    }
    if (factor)
        *factor = f;
    if (name)
        *name = text;
    return true;
}

void ListUsableAreaZones() {
    struct Column {
        const char* title;
        const char* param;
        bool real;
    };
    // The title row and every zone row loop over this one table, so a column added here appears in
    // both at the same place.
    static const Column kColumns[] = {
        {" number", kRoomNumber, false}, {" name", kRoomName, false}, {" net area", kRoomNetArea, true},
        {" usable area", kUsableArea, true}, {" rentable area", kRentableArea, true},
        {" unit", kAreaUnitParam, false}, {" GSA STAR Space Type", "gsa_gcat_type", false},
        {" GSA STAR Space Cat.", "gsa_gcat_cat", false}, {" ANSI/BOMA Space Cat.", kCategoryParam, false},
        {" Security Zone", "gsa_zone_security", false}, {" Preservation Zone", "gsa_zone_preservation", false},
        {" Privacy Zone", "gsa_zone_access", false}, {" Occ. Org. Name", "gsa_occ_org_name", false},
        {" Occ. Org. Code", "gsa_occ_org_code", false}, {" Occ. Org. Abbreviation", "gsa_occ_org_abbr", false},
        {" Occ. Sub-Org. Code", "gsa_org_sub_code", false}, {" Occ. Billing ID", "gsa_occ_billing_id", false},
    };
    SelectedZoneList zones;
    CollectZonesByLayer(false, false, zones);
    if (!zones.empty()) {
        gMessageLog.Append("\n\nGSA zone listing:").Append("\n\n");
        for (const Column& c : kColumns)
            gMessageLog.Append(c.title).Append("; ");
        gMessageLog.Append("\n");
    }
    CXProgress progress{IFCXString(MessageKind::Name, kTitleListing)};
    StartPhase(progress, 1, 1, int32_t(zones.size()));
    for (size_t k = 0; k < zones.size(); ++k) {
        progress.SetValue(int32_t(k));
        ZoneElement zone(kTypeZone, zones[k].guid, zones[k].index);
        if (!zone.LoadElement() || !zone.LoadMemo())
            continue;
        for (const Column& c : kColumns) {
            if (c.real) {
                // Preset to 0, so a parameter that cannot be read is listed as 0. With "%g" the
                // value has six significant digits: 12345.678 appears as 12345.7.
                double value = 0;
                zone.GetParamReal(c.param, &value);
                gMessageLog.AppendFormat("%g", value);
            } else {
                CXString text;
                // A result other than 0 means the text was not read, and the field is left blank
                // so that later fields keep their columns.
                if (zone.GetParamString(c.param, &text) != 0)
                    text = "";
                // A zone without a unit is listed in square metres, the unit that goes with factor
                // 1 in GetAreaUnit.
                if (std::strcmp(c.param, kAreaUnitParam) == 0 && text.IsEmpty())
                    text = "SQUARE_METER";
                gMessageLog.Append(text);
            }
            gMessageLog.Append("; ");
        }
        gMessageLog.Append("\n");
    }
    if (!zones.empty())
        gMessageLog.Append("\n").AppendFormat("%d", int32_t(zones.size())).Append(" zones are listed\n\n");
}

void DeleteUsableAreaZones() {
    SelectedZoneList zones;
    CollectZonesByLayer(true, false, zones);
    // The question comes after the empty test, so the user is asked only when there is something
    // to delete, and with the real count.
    if (zones.empty() || !AskYesNoEntry(kAskDelete, int32_t(zones.size())))
        return;
    CXProgress progress{IFCXString(MessageKind::Name, kTitleDeletion)};
    StartPhase(progress, 1, 1, int32_t(zones.size()));
    // Deleting by index would shift the indices of the zones after it: every zone is named by its GUID first.
    std::vector<HostGuid> guids;
    for (const SelectedZone& z : zones) {
        ZoneElement zone(kTypeZone, z.guid, z.index);
        if (zone.LoadElement())
            guids.push_back(zone.Guid());
    }
    for (size_t k = 0; k < guids.size(); ++k) {
        progress.SetValue(int32_t(k));
        // Index 0 leaves the GUID to name the zone, which still holds after earlier deletions have
        // moved the indices.
        ZoneElement zone(kTypeZone, guids[k], 0);
        if (zone.LoadElement())
            zone.DeleteElement();
    }
}

// Measures the usable-area zone and writes unit, usable area and rentable area into the source
// zone. The source's parameters are touched only after both zones have loaded; otherwise the user
// gets a warning with the room number and the result is false.
bool RecalculateUsableArea(int32_t usableZone, int32_t sourceZone, const CXString& roomNumber) {
    ZoneElement usable(kTypeZone, HostGuid{}, usableZone);
    UsableAreaPolygon polygon;
    bool ok = usable.LoadElement() && usable.LoadMemo() && usable.GetOutlinePolygon(&polygon);
    if (ok) {
        // The length drops the sign, so the outline may run in either direction; holes have
        // already been subtracted by their opposite orientation.
        double area = PolygonAreaVector(polygon).Length();
        // Factor 1 stays when GetAreaUnit cannot tell the unit, and the area is then written in
        // square metres.
        double factor = 1.0;
        CXString unit;
        GetAreaUnit(&factor, &unit);
        CXString text;
        // Three decimals, so 12.34567 at factor 1 is stored as 12.346.
        text.Format("%1.3f", factor * area);
        ZoneElement source(kTypeZone, HostGuid{}, sourceZone);
        CXString libPart;
        ok = source.LoadElement() && source.GetLibPartName(&libPart) && source.LoadMemo();
        if (ok) {
            source.SetParamFromText(kAreaUnitParam, unit.GetText());
            source.SetParamFromText(kUsableArea, text.GetText());
            CXString category;
            source.GetParamString(kCategoryParam, &category);
            // Rentable area equals usable area for categories "01" to "03"; any other category, or
            // none, gets "0.000".
            source.SetParamFromText(kRentableArea, IsRentableCategory(category.GetText()) ? text.GetText() : "0.000");
            source.ApplyParams();
            return true;
        }
    }
    ReportRoomWarning(kWarnCannotUpdate, roomNumber, false);
    return false;
}

// Works in two phases over one table of rows: first from the chosen usable-area zones to their
// sources, then from the chosen source zones to their usable-area zones. Both phases write to the
// source zone.
void RecalculateUsableAreaZones() {
    SelectedZoneList usableZones, sourceZones;
    CollectZonesByLayer(true, false, usableZones);
    CollectZonesByLayer(false, false, sourceZones);
    // Both early returns come before the layer is changed, so they have nothing to give back.
    if (usableZones.empty() && sourceZones.empty())
        return;
    if (!AskYesNoEntry(kAskRecalculate, 0))
        return;
    // The layer's hidden flag as the user left it, read before the look-up shows the layer: it is given back at
    // the end.
    int32_t layer = 0;
    bool hidden = false, locked = false;
    GetLayerFlags(::FindAttributeByName(kAttrLayer, kLayerName), &hidden, &locked);
    bool layerExists = FindLayerByName(kLayerName, &layer);
    if (layerExists)
        SetLayerFlags(layer, false, false);
    // One row for each zone in the project that loads, not just the chosen ones, so that a
    // selected zone finds its partner even when that is not selected.
    struct Row {
        int32_t index;
        bool onLayer;
        CXString number;
        bool used;
        int32_t owner;   // of a usable-area zone: the source zone it was made for (0: not known)
    };
    std::vector<Row> rows;
    std::vector<UsableAreaOutline> usableOutlines, sourceOutlines;
    int32_t count = GetElemCountOfType(kTypeZone);
    for (int32_t index = 1; index <= count; ++index) {
        ZoneElement zone(kTypeZone, HostGuid{}, index);
        if (!zone.LoadElement() || !zone.LoadMemo())
            continue;
        rows.push_back(Row{index, IsOnUsableLayer(zone), zone.RoomNumber(), false, 0});
        // The outline carries the same index and number as its row; the index is what ties the
        // owner found below back to the row.
        UsableAreaOutline outline{index, zone.StoryIndex(), rows.back().number, UsableAreaPolygon()};
        zone.GetOutlinePolygon(&outline.polygon);
        (rows.back().onLayer ? usableOutlines : sourceOutlines).push_back(std::move(outline));
    }
    // Room numbers need not be unique: a usable-area zone pairs with the room it was made for where that can be
    // told, so that a second room of its number neither takes its area nor is denied its own.
    for (const UsableAreaOutline& outline : usableOutlines)
        for (Row& r : rows)
            if (r.index == outline.hostIndex)
                r.owner = UsableZoneOwner(outline, sourceOutlines);
    // A selected zone may come with index 0, in which case its GUID is used to find the index. The
    // result points into rows, so rows must not grow from here on. Null means the zone had no row,
    // and both phases pass over it.
    auto rowOf = [&](const SelectedZone& z) -> Row* {
        int32_t index = z.index;
        if (index == 0) {
            ZoneElement zone(kTypeZone, z.guid, 0);
            if (zone.LoadElement())
                index = zone.Index();
        }
        for (Row& r : rows)
            if (r.index == index)
                return &r;
        return nullptr;
    };
    // The source zone of a usable-area zone: its owner, else the first of its number.
    auto sourceOf = [&](const Row& usable) -> Row* {
        // A known owner decides by index alone and the number is not consulted; the number counts
        // only when no owner could be told.
        for (Row& r : rows)
            if (!r.onLayer && (usable.owner != 0 ? r.index == usable.owner : r.number.IsEqual(usable.number)))
                return &r;
        return nullptr;
    };
    // The usable-area zone of a source zone: the one made for it, else the first of its number whose room is not
    // known.
    auto usableOf = [&](const Row& source) -> Row* {
        // Say rooms 5 and 9 share a number and the usable-area zone 12 has owner 9. Room 9 gets
        // zone 12 in this pass, while room 5 finds it in neither pass and is reported as not
        // found.
        for (Row& r : rows)
            if (r.onLayer && r.owner == source.index)
                return &r;
        for (Row& r : rows)
            if (r.onLayer && r.owner == 0 && r.number.IsEqual(source.number))
                return &r;
        return nullptr;
    };
    CXProgress progress{IFCXString(MessageKind::Name, kTitleRecalculation)};
    StartPhase(progress, 1, 2, int32_t(usableZones.size()));
    for (size_t k = 0; k < usableZones.size(); ++k) {
        progress.SetValue(int32_t(k));
        Row* own = rowOf(usableZones[k]);
        if (!own)
            continue;
        Row* source = sourceOf(*own);
        if (!source)
            ReportRoomWarning(kWarnZoneNotFound, own->number, true);
        else if (source->used)
            ReportRoomWarning(kWarnAlreadyCalculated, own->number, true);
        else {
            // The mark sits on the source row, so a second usable-area zone leading to the same
            // source is reported instead of overwriting the first one's area.
            RecalculateUsableArea(own->index, source->index, own->number);
            source->used = true;
        }
    }
    // Phase 2 needs fresh marks: sources updated in phase 1 would otherwise all be reported as
    // already calculated.
    for (Row& r : rows)
        r.used = false;
    StartPhase(progress, 2, 2, int32_t(sourceZones.size()));
    for (size_t k = 0; k < sourceZones.size(); ++k) {
        progress.SetValue(int32_t(k));
        Row* own = rowOf(sourceZones[k]);
        if (!own)
            continue;
        // The search now runs from the source side, so the mark is kept on the zone's own row and
        // catches a source zone that is listed twice.
        Row* usable = usableOf(*own);
        if (!usable)
            ReportRoomWarning(kWarnZoneNotFound, own->number, true);
        else if (own->used)
            ReportRoomWarning(kWarnAlreadyCalculated, own->number, true);
        else {
            RecalculateUsableArea(usable->index, own->index, usable->number);
            own->used = true;
        }
    }
    if (layerExists)
        SetLayerFlags(layer, hidden, false);
}

// The generator object lives for one run, so its members carry nothing over to the next call.
void GenerateUsableAreaZones() {
    UsableAreaGenerator generator;
    generator.Run();
}

} // namespace usable
