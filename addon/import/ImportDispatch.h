// The import dispatch: for one visited IFC object, its trace record and the importer that turns it into host
// elements, chosen by the first kind test of a fixed order that the object passes; and the walk over the parts
// of a decomposed object.
#pragma once

#include "services/Services.h"

#include <cstdint>
#include <vector>

class CXIfcImporter;
class IfcAnyHandle;

namespace import {

// What the dispatch did with an object (tests).
enum class DispatchVerdict : int32_t {
    Importer,       // sent to the importer of its kind (see the kind)
    Decomposition,  // an element assembly: its parts were visited
    Opening,        // an opening element: nothing (made by the element it voids)
    Unhandled,      // an object of no handled kind, or whose importer is not built: reported
    Ignored,        // not an object: nothing
};

struct DispatchResult {
    DispatchVerdict verdict = DispatchVerdict::Ignored;
    services::ImporterKind kind = services::ImporterKind::DistributionElement;
};

// Classifies an object by the dispatch's order of kind tests; no trace, no import.
DispatchResult ClassifyForImport(const IfcAnyHandle& object);

// Traces the object and sends it to its importer; every object the import walk reaches comes here, from the
// parent that lists it (a storey, a building, a whole; without one, the object being visited). Visits made
// within a visit (parts, contents) are bounded: an object reached again from within itself, or nested more than
// kMaxVisitDepth levels deep, is reported ("Error: #12 (IfcElementAssembly) is nested more than 64 levels deep;
// it is not imported, nor anything in it") and not visited. An object is visited once per run: a later path to
// it gets a warning line naming it and both parents (CXIfcImporter::FirstReach).
void ImportVisit(const IfcAnyHandle& object, CXIfcImporter& importer);
void ImportVisit(const IfcAnyHandle& object, CXIfcImporter& importer, const IfcAnyHandle& parent);

// Visits the parts of a decomposed object: every related object of every relation of its IsDecomposedBy
// that no earlier path reached. A relation that leads back to an object on the current path is a cycle:
// it is reported once per meeting ("Error: Cyclic decomposition ...") and not followed.
void ImportDecomposition(CXIfcImporter& importer, const IfcAnyHandle& object);

// An object that no importer takes: left out, with the reason the report gives (2D annotations are not imported;
// any other entity has no converter).
void ReportUnhandledEntity(const IfcAnyHandle& object, CXIfcImporter& importer);

} // namespace import
