// "IFC Merge" (32605): what a merged IFC file brings into the open project. The tree view lists the objects of
// the merged building by entity; the domain pop-up narrows the listing, "Filter" (and the opening) lists anew.
#pragma once

#include "ui/DialogRunner.h"

#include <cstdint>
#include <string>
#include <vector>

class CXIfcImporter;
class IfcFactory;

namespace ui {

class CXMergeCache;

// The entity families of the domain pop-up; kAnyDomain lists every merged object.
enum class MergeDomain : int32_t { Any = 1, Structural = 2, Hvac = 3, UserDefined = 4 };
// Whether an entity (its name, any case) belongs to the domain.
bool EntityInDomain(const std::string& entity, MergeDomain domain);

class CIFCMergeDialog final : public DialogHandler {
public:
    explicit CIFCMergeDialog(const CXMergeCache& cache) : cache_(cache) {}
    int32_t HandleEvent(DialogRef dialog, int32_t event, int32_t item) override;
    // Lists the merged objects under their entity names, as the filter pop-ups choose; answers how many.
    int32_t Filter(DialogRef dialog);

private:
    const CXMergeCache& cache_;
};

// Runs the dialog on the cache; true when it was closed with OK.
bool RunIFCMergeDialog(const CXMergeCache& cache);

// The merge step of an import: builds the context's merge cache (replacing an earlier one) from the model and
// the context's project, site and building, and runs the dialog; true when the merge may go on.
bool MergeImportedFile(IfcFactory& model, CXIfcImporter& context);

} // namespace ui
