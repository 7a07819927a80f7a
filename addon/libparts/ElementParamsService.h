// The library-part layer's services to the runs (services::ElementParameters): the root-conversion tables of
// an export and an import, and the end of an import's generated library parts. An element's parameters are
// read directly (ElementParams, shell/ElementParams.h).
#pragma once

#include "import/CXIfcImporter.h"
#include "libparts/CXRootConversion.h"
#include "services/Services.h"

namespace libparts {

class ElementParamsService : public services::ElementParameters {
public:
    bool PrepareImportRootConversion(CXIfcImporter& importer) override;
    bool PrepareExportRootConversion(CXIfcExporter& context) override;
    void EndImportLibraryParts() override;
};

ElementParamsService& TheElementParamsService();

// The import context's root-conversion table lent to a holder for one lookup: adopted (when the context has
// one) at construction, and given back with whatever the holder made of it at destruction.
class LentRootConversion {
public:
    explicit LentRootConversion(CXIfcImporter& importer);
    ~LentRootConversion();
    LentRootConversion(const LentRootConversion&) = delete;
    LentRootConversion& operator=(const LentRootConversion&) = delete;
    RootConversionHolder holder;

private:
    CXIfcImporter& importer_;
};

// Hands a table to the import context, which deletes it with itself or when replaced (a null table empties it).
void GiveRootConversion(CXIfcImporter& importer, CXRootConversion* table);

} // namespace libparts
