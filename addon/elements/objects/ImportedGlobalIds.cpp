/*
 * Matches objects of an IFC file to host elements by the GlobalId text in the elements' add-on
 * data. The first lookup of a run walks the project and maps each GlobalId to a host type and
 * index; later ones search that map and load just the element found.
 */
#include "elements/objects/ImportedGlobalIds.h"

#include "binding/IfcGuidRegistry.h"
#include "foundation/Guid.h"
#include "import/CXIfcImporter.h"
#include "shell/ElemTable.h"
#include "shell/EnvironmentServices.h"

#include <map>
#include <string>

namespace elements {

namespace {

// The host element types whose elements an import makes.
constexpr int32_t kImportedTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17};

// The importer pointer is compared, never followed, so it may outlast its importer.
struct RunIds {
    const CXIfcImporter* importer = nullptr;
    SdaiInstance project = 0;
    std::map<std::string, std::pair<int32_t, int32_t>> ids; // GlobalId: host type and index
};

void ReadProjectIds(std::map<std::string, std::pair<int32_t, int32_t>>& ids) {
    ElemTable table(1);
    if (table.Count() < 1)
        return;
    for (int32_t type : kImportedTypes) {
        const int32_t count = GetElemCountOfType(type);
        for (int32_t index = 1; index <= count; ++index) {
            // A fetch finds the element by its GUID when the record holds one: each starts from a clear record.
            table.ReleaseRecord(kFirstRecord);
            table.ClearRecord(kFirstRecord);
            table.SetTypeId(kFirstRecord, type);
            table.SetElemIndex(kFirstRecord, index);
            char stored[kGlobalIdBuffer] = {};
            // On a duplicate GlobalId emplace keeps the first entry: with (2, 4) stored, a later
            // (6, 1) is dropped.
            if (table.FetchElem(kFirstRecord) && table.ReadUserDataHeader(kFirstRecord, stored, nullptr) && stored[0])
                ids.emplace(stored, std::make_pair(type, index));
        }
    }
}

} // namespace

bool FindImportedElement(const IfcAnyHandle& object, const CXIfcImporter& importer, ElemTable& table, RecordIndex record) {
    static RunIds run;
    const SdaiInstance project = importer.project.GetInstanceId();
    // The map is a snapshot: elements created later in the same run are not added to it.
    if (run.importer != &importer || run.project != project) {
        run.importer = &importer;
        run.project = project;
        run.ids.clear();
        ReadProjectIds(run.ids);
    }
    char globalId[kGlobalIdBuffer] = {};
    int32_t stepNumber = 0;
    GetGlobalIdText(object, &stepNumber, globalId, kGlobalIdBuffer);
    if (!globalId[0])
        return false;
    auto found = run.ids.find(globalId);
    if (found == run.ids.end())
        return false;
    table.ReleaseRecord(record);
    table.ClearRecord(record);
    table.SetTypeId(record, found->second.first);
    table.SetElemIndex(record, found->second.second);
    // A failed fetch answers false with the record already cleared and re-keyed; the earlier false
    // returns leave it untouched.
    return table.FetchElem(record);
}

} // namespace elements
