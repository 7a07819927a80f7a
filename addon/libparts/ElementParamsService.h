// The library-part parameters of host elements offered upwards (services::ElementParameters): one element
// accessor (ElemParamList) behind each services::ElementParams.
#pragma once

#include "shell/Services.h"

namespace libparts {

class ElementParamsService : public services::ElementParameters {
public:
    std::unique_ptr<services::ElementParams> Open(int32_t elemType, const hostkit::HostGuid& guid) override;
    std::unique_ptr<services::ElementParams> OpenByIndex(int32_t elemType, int32_t index) override;
    bool PrepareImportRootConversion(CXIfcImporter& importer) override;
    bool PrepareExportRootConversion(CXIfcExporter& context) override;
    void EndImportLibraryParts() override;
};

ElementParamsService& TheElementParamsService();

} // namespace libparts
