// The converters of this family in the converter table.
#include "elements/ConverterTable.h"

namespace elements {

void RegisterGridConverters(ConverterTable& table) { (void)table; }

} // namespace elements
