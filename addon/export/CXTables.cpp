// The surface-material and fill tables.
#include "export/CXTables.h"

#include "binding/IfcFactorySession.h"
#include "binding/IfcTypedAggregate.h"
#include "binding/generated/IfcDefinedTypes.h"

namespace {
// Finds an IfcTable by its Name, collecting the model's tables and comparing them one by one until
// the first match.
constexpr int32_t kTableFound = 2; // the answer of a text comparison that found both texts equal
}

// A null name gives 0 before the model is asked. The handle behind out changes only on a match, so
// the return value must be tested first.
int32_t FindIfcTableByName(IfcFactory& file, const char* name, IfcTable_Hnd* out) {
    if (!name)
        return 0;
    IfcTypedAggregate<IfcTable_Hnd> tables;
    GetAllIfcTable(file, tables);
    IfcTypedIterator<IfcTable_Hnd> it(tables);
    IfcString wanted(name);
    for (int32_t k = 0; k < tables.GetMemberCount(); ++k, it.Next()) {
        IfcTable_Hnd table = *it;
        IfcLabel tableName = table.GetName();
        if (tableName.IsSet() == kIfcTrue && IfcString(tableName.GetText()).Compare(wanted) == kTableFound) {
            if (out)
                *out = table;
            return kTableFound;
        }
    }
    return 0;
}
