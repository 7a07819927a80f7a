// CXIfcImporter, the import context: the one object that every step of an import run reaches (the spatial
// handles being imported, the model's aggregation relations, roots and grids, the run's model tree, the tables
// the element importers share, the run's flags and the import trace), with its reference-counted process-wide
// instance, the created-element log and the import report read back from the trace file.
//
// The trace file holds one record per visited IFC object: a line break, then fields each ended by ";":
// instance number; entity name; GlobalId (empty for an object that is no IfcRoot); then "F" when creating the
// host element failed, or the host element type and its GUID. The report parses records by field position, so
// an empty GlobalId keeps the following fields in their places.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcBuilding.h"
#include "binding/generated/entities/IfcBuildingStorey.h"
#include "binding/generated/entities/IfcGrid.h"
#include "binding/generated/entities/IfcProject.h"
#include "binding/generated/entities/IfcRelAggregates.h"
#include "binding/generated/entities/IfcRoot.h"
#include "binding/generated/entities/IfcSite.h"
#include "foundation/CXPagedArray.h"
#include "import/ImportReport.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CXProgress;

class CXIfcBriselTree;
namespace libparts {
class CXRootConversion;   // the library-part layer's root-conversion table
}
class ElemTable;
enum class RecordIndex : int32_t;
class MappableObjList;
class IfcAnyHandle;
namespace import {
class ImportTrace;
}

// The storey levels of one import (the levels of host stories it made), kept apart so that no two stories of
// one import share a level.
class CXImportStoreyLevels {
public:
    // The level moved up by the tolerance while a registered level lies within the tolerance of it, at most
    // once per registered level; the answer is registered. A level moved by more than kLevelReportTolerance
    // writes "Warning: Storey level changed from X to Y" (both "%g") to the report log.
    double MakeUnique(double level);
    int32_t Count() const { return int32_t(count_); }
    // The level the host story of a storey instance was made at.
    void RememberLevel(int64_t instance, double level) { madeFor_[instance] = level; }
    bool LevelMadeFor(int64_t instance, double* level) const {
        auto it = madeFor_.find(instance);
        if (it == madeFor_.end())
            return false;
        *level = it->second;
        return true;
    }
    // A storey instance whose story the host did not make: its elements are not imported.
    void NoteWithoutStory(int64_t instance) { withoutStory_.insert(instance); }
    bool WithoutStory(int64_t instance) const { return withoutStory_.count(instance) != 0; }
    static constexpr double kTolerance = 0.001; // host metres between two imported story levels
    static constexpr double kLevelReportTolerance = 0.00001; // a smaller move of a level is not reported

private:
    // The registered levels by value, each with its place in the order of registration. A NaN level lies
    // within the tolerance of no level and is only counted.
    std::multimap<double, uint32_t> levels_;
    uint32_t count_ = 0;
    // Where the walk from a level ended, and in how many steps. A later registration only adds levels, so
    // every step already taken would be taken again: a walk that comes to the same level goes on from where
    // that one ended, and storeys that share one level make a chain that is not walked again each time.
    struct WalkEnd {
        double level;
        uint32_t steps;
    };
    std::unordered_map<double, WalkEnd> walkedTo_;
    std::vector<std::pair<double, uint32_t>> passed_; // the levels of this walk, with the steps taken before each
    std::map<int64_t, double> madeFor_;
    std::unordered_set<int64_t> withoutStory_;
};

class CXIfcImporter {
public:
    using RootConversionPtr = std::unique_ptr<libparts::CXRootConversion, void (*)(libparts::CXRootConversion*)>;

    // The scope guard of the process-wide context: the first guard creates it, the last deletes it.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // The current context, or null.
    static CXIfcImporter* Get();
    // The number of guards holding the context (tests).
    static int32_t ReferenceCount();

    CXIfcImporter();
    ~CXIfcImporter();
    CXIfcImporter(const CXIfcImporter&) = delete;
    CXIfcImporter& operator=(const CXIfcImporter&) = delete;

    bool IsDone() const { return done != 0; }
    void SetDone() { done = 1; }

    // Writes the trace record of a visited object (the trace is created on the first).
    void TraceVisited(const IfcAnyHandle& handle);
    // Completes the current trace record with the creation result of host element `index` of the table.
    void LogCreatedElement(bool failed, ElemTable& table, RecordIndex index);
    // The host elements made so far in this run (the creations LogCreatedElement was told of): compared before
    // and after the parts of a container, it tells whether any part made an element.
    int64_t ElementsMade() const { return elementsMade_; }
    // Queues instances for the trace, and writes the record of the oldest queued one.
    void TraceElement(const IfcAnyHandle& first, const IfcAnyHandle& second);
    void TraceFlush();
    // Says why a product made no host element: failed (it was tried and could not be made) or left out (the
    // import converts no such product, or others stand for it). The report counts the product so and names the
    // reason; a later word about the same product replaces an earlier one.
    void NoteSkipped(const IfcAnyHandle& product, bool failed, const std::string& why);
    // A product as the report names it: "Entity GlobalId 'Name'" (an empty text for what is no IfcRoot).
    static std::string ProductLabel(const IfcAnyHandle& product);
    const import::SkipReasons& SkipReasons() const { return skipReasons_; }
    // Reads the trace file back and writes the import report to the report log; nothing without a trace.
    // The import report from the trace, into the message log; `progress` (may be null) gets steps of its
    // phase through the trace's bytes, its instances and the roots the walk may not have reached.
    void WriteImportReport(CXProgress* progress = nullptr);
    // Notes that the import's walk reached an object from `parent` (the storey, building or whole it was listed
    // by; none for a walk's start). True the first time; every later time false, with one warning line naming the
    // object and both parents: a file may list one object under many (a wall contained in two storeys, an
    // assembly aggregated by a thousand, assemblies aggregated as a lattice), and imported once per path its
    // elements would multiply and the walk grow with the number of paths instead of the number of objects.
    bool FirstReach(const IfcAnyHandle& object, const IfcAnyHandle& parent);
    // The run's tables as large as the model (the shared geometries, the objects reached), in blocks that
    // LetGoTables gives back one by one; it tells `told` how many are gone after each. A run lets go of them at
    // its end, where its bar follows them: at a million elements they are millions of small blocks.
    int64_t TableBlocks() const;
    void LetGoTables(const std::function<void(int64_t done)>& told);
    // The layer of the host's defaults of an element type, cached for the run; 0 for none.
    int16_t GetDefaultLayerOfType(int32_t elemType);

    // ---- members (the Parts' order) ----
    IfcProject_Hnd project;
    IfcSite_Hnd site;
    IfcBuilding_Hnd building;
    IfcBuildingStorey_Hnd storey;
    IfcTypedAggregate<IfcRelAggregates_Hnd> relAggregates;
    IfcTypedAggregate<IfcGrid_Hnd> grids;
    IfcTypedAggregate<IfcRoot_Hnd> roots;
    // Shareable geometries already converted, reused by the representation import; owned, null until first use.
    MappableObjList* mappableObjects = nullptr;
    // The root-conversion table; null until a converter prepares one. The library parts make it and hand it
    // over with their deleter (libparts::GiveRootConversion), so the context deletes it without knowing it.
    RootConversionPtr rootConversion{nullptr, nullptr};
    CXIfcBriselTree* tree = nullptr;                 // owned
    CXImportStoreyLevels* storeyLevels = nullptr;    // owned; created by the storey import
    import::ImportTrace* trace = nullptr;            // owned; created on the first visited object
    uint8_t hostFile = 0;
    uint8_t siteLocationSet = 0;
    int32_t siteRefAngles[6] = {};
    std::vector<int16_t> defaultLayers;
    uint8_t done = 0;
    // The file units per SI unit of the file being read (length, area, volume, plane angle); set with the
    // program-wide unit factors when the run reads the project's units (ReadProjectUnits).
    double lengthFactor = 1.0;
    double areaFactor = 1.0;
    double volumeFactor = 1.0;
    double angleFactor = 1.0;
    // The merge cache of a merging import (the user interface's type); released with the context.
    std::shared_ptr<void> mergeCache;
    // The fixed extruded parts that the loaded library lacked in this run, each reported once.
    std::vector<std::string> missingFixedParts;

private:
    import::SkipReasons skipReasons_;
    int64_t elementsMade_ = 0;
    // The objects the walk reached in this run, each with the instance of the parent it was first reached from
    // (0: none).
    std::unordered_map<SdaiInstance, SdaiInstance> reachedFrom_;
};

// Gives the element of the table's record its layer by the name in the record, creating the layer when
// missing; false (with a warning line) when the layer can be neither found nor created.
bool SetElementLayer(ElemTable& table, RecordIndex index);

// Names the instance whose values the host refused while it was converted because they are not finite (a NaN or
// an infinity of an ifcXML file, or numbers of a STEP file that overflow when composed): the host's count of such
// refusals is taken when the conversion of the instance starts, and one error line naming the instance is written
// when it ends with more. A watch inside another reports its own refusals; the outer one only those after it.
class NotFiniteWatch {
public:
    explicit NotFiniteWatch(const IfcAnyHandle& instance);
    ~NotFiniteWatch();
    NotFiniteWatch(const NotFiniteWatch&) = delete;
    NotFiniteWatch& operator=(const NotFiniteWatch&) = delete;

    // Refusals no watch saw (at the end of a run): one error line with their number.
    static void ReportUnnamed();

private:
    int64_t instance_;
    uint32_t start_;
};
