#include "zones/space_boundaries/SpaceBoundaryRun.h"

#include "foundation/CXMessageLog.h"
#include "foundation/IFCXString.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "shell/CXIfcOptions.h"
#include "shell/Progress.h"
#include "zones/space_boundaries/BoundaryExport.h"
#include "zones/space_boundaries/BoundaryPass.h"
#include "zones/space_boundaries/BoundarySteps.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace spacebound {

namespace {

constexpr int32_t kTitleLabel = 48;   // "Processing the space relations"
constexpr int32_t kPhaseLabel = 49;   // "Relation"

// Freed heap memory stays with the process (and counts toward its resident peak) until it is handed back; the
// pass frees its geometry in large amounts while the model it writes into grows outside the heap, so what it
// freed is handed back at once rather than held to the end of the run.
void GiveBackFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void RunPass(CXIfcExporter& context, const ObjectClassifier& classifyObject) {
    const CXFacePairScratchScope pairScratch;
    CXElemBoxList boxes;
    CXSpaceRelGeomTable table;
    CXIndexListTable zoneLists;
    if (!ComputeSpaceBoundaries(context, &boxes, kCollectDistance, kCollectDistance, kDefaultAngle, &table,
                                &zoneLists, classifyObject))
        return;

    const int32_t n = zoneLists.GetCount();
    int32_t maximum = n + n * (n - 1);
    for (int32_t i = 0; i < n; ++i)
        maximum += zoneLists.At(i).GetCount();
    IFCXString title;
    title.AssignLabel(kTitleLabel);
    CXProgress progress(title);
    IFCXString phase;
    phase.AssignLabel(kPhaseLabel);
    progress.Start(phase, maximum);

    const double spaceTolerance = CXIfcOptions::GetReal1984() / kMillimetresPerMetre;
    CXBoundaryPassSettings settings;
    settings.spaceRecordCount = context.GetSpaceRecordCount();
    settings.spaceTolerance = spaceTolerance;
    bool cancelled = false;
    settings.cancelled = [&] { return cancelled = cancelled || progress.IsCancelled(); };
    settings.step = [&](int32_t count) { progress.Increment(count); };
    settings.readWall = ReadWallOpenings;
    settings.releaseWritten = true;
    settings.released = GiveBackFreedMemory;
    const CXZoneListsByIndex zonesByIndex = ZoneListsByIndex(boxes, table, zoneLists);
    settings.writeVirtual = [&](int32_t a) {
        WriteVirtualBoundaries(context, boxes, table, zoneLists, a, spaceTolerance, &zonesByIndex);
    };
    settings.writeZone = [&](int32_t i) {
        CXSpaceRec record;
        if (context.GetSpaceRecord(i, &record))
            WriteBoundaries(table.At(zoneLists.At(i).At(0)), context, record.tran, record.space);
    };
    CXBoundaryReport report;
    const bool done = ComputeElementSpaceBoundaries(settings, boxes, table, zoneLists, &report);
    for (const std::string& line : report.lines)
        gMessageLog.Append(line.c_str());
    if (!done && cancelled)
        context.SetCancelled(true);
}

} // namespace

void ExportSpaceBoundaries(CXIfcExporter& context, const ObjectClassifier& classifyObject) {
    if (context.GetSpaceRecordCount() == 0 || context.IsCancelled())
        return;
    RunPass(context, classifyObject);
    // The pass's containers, the zones with them, are gone now.
    GiveBackFreedMemory();
}

} // namespace spacebound
