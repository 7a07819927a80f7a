// The converters of this family in the converter table.
#include "elements/ConverterTable.h"

namespace elements {

void RegisterSpaceConverters(ConverterTable& table) { (void)table; }

} // namespace elements
