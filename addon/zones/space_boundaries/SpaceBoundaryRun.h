// The space boundaries of an export: after all storeys, the exported zones (the context's space records) and
// the elements that touch them are collected, their faces split and classified, and the boundaries written
// into the export's model. Reports go to the report log; a cancel sets the context's cancel flag.
#pragma once

#include "zones/space_boundaries/CollectPass.h"

class CXIfcExporter;

namespace spacebound {

// Nothing when the context holds no space record or the run was cancelled. classifyObject gives an object's
// kind (empty: objects are not related to zones).
void ExportSpaceBoundaries(CXIfcExporter& context, const ObjectClassifier& classifyObject);

} // namespace spacebound
