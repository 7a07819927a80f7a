// The library-part parameters of host elements, offered upwards through the service registry.
#include "libparts/ElementParamsService.h"

#include "libparts/CXLibNameCollection.h"

#include "foundation/Guid.h"
#include "geometry/ifc/CXIfcExporter.h"
#include "import/CXIfcImporter.h"
#include "libparts/CXRootConversion.h"
#include "libparts/ElemParamList.h"
#include "shell/ElemTable.h"

#include <cstring>

namespace libparts {
namespace {

constexpr int32_t kLibPartNameBuffer = 256;
constexpr int32_t kGlobalIdBuffer = 64;

class ElementParamsOnList : public services::ElementParams {
public:
    ElementParamsOnList(int32_t type, const hostkit::HostGuid& guid) : list_(type, guid), guid_(guid) {}

    bool LoadElement() override {
        loaded_ = list_.LoadElement() || loaded_;
        return loaded_;
    }
    bool LoadMemo() override {
        memo_ = (loaded_ && list_.LoadMemo()) || memo_;
        return memo_;
    }
    hostkit::HostGuid GetGuid() override { return guid_; }
    bool GetLibPart(CXString& name, int32_t& index, CXString& ownUnId) override {
        name.Clear();
        ownUnId.Clear();
        index = 0;
        ElemTable* table = list_.Table();
        if (!loaded_ || !table)
            return false;
        index = table->GetLibIndex(kFirstRecord);
        char buffer[kLibPartNameBuffer] = {};
        bool named = table->GetLibPartName(kFirstRecord, buffer, kLibPartNameBuffer);
        name.Assign(buffer);
        CXString parent;
        table->GetLibPartUnIDs(kFirstRecord, ownUnId, parent);
        return named && index > 0;
    }
    int32_t GetParamCount() override { return list_.GetParamCount(); }
    const char* GetParamName(int32_t i) override { return list_.GetParamName(i); }
    int16_t GetParamTypeAndValue(int32_t index, const char* name, int32_t row, int32_t column, CXString& type,
                                 CXString& value) override {
        const char16_t* wide = nullptr;
        value.Clear();
        int16_t result = list_.GetParamTypeAndValue(index, name, row, column, &type, &value, &wide);
        if (result == kParamDone && wide) {
            value.AssignWide(wide);
            if (value.GetLength() > kMaxTextBytes)
                value.Truncate(kMaxTextBytes);
        }
        return result;
    }
    int16_t GetParamText(const char* pseudoName, CXString& type, CXString& value) override {
        return list_.GetParamText(pseudoName, &type, &value);
    }
    int16_t SetParamFromText(int32_t index, const char* name, int32_t row, int32_t column,
                             const char* value) override {
        return list_.SetParamFromText(index, name, row, column, value);
    }
    int16_t SetSizeFromText(const char* pseudoName, const char* value) override {
        return list_.SetSizeFromText(pseudoName, value);
    }
    bool ApplyParams() override {
        ElemTable* table = list_.Table();
        return loaded_ && table && table->ApplyParamsToHost(kFirstRecord);
    }
    bool GetStoredGlobalId(CXString& globalId) override {
        globalId.Clear();
        ElemTable* table = list_.Table();
        char buffer[kGlobalIdBuffer] = {};
        int32_t stepId = 0;
        if (!loaded_ || !table || !table->ReadUserDataHeader(kFirstRecord, buffer, &stepId))
            return false;
        buffer[kGlobalIdBuffer - 1] = 0;
        globalId.Assign(buffer);
        return !globalId.IsEmpty();
    }

private:
    static constexpr int32_t kMaxTextBytes = 255;
    ElemParamList list_;
    hostkit::HostGuid guid_;
    bool loaded_ = false;
    bool memo_ = false;
};

} // namespace

std::unique_ptr<services::ElementParams> ElementParamsService::Open(int32_t elemType,
                                                                    const hostkit::HostGuid& guid) {
    return std::make_unique<ElementParamsOnList>(elemType, guid);
}

std::unique_ptr<services::ElementParams> ElementParamsService::OpenByIndex(int32_t elemType, int32_t index) {
    hostkit::HostGuid guid = GetElemGuidByIndex(index, elemType);
    return std::make_unique<ElementParamsOnList>(elemType, guid);
}

namespace {
void DeleteRootConversion(CXRootConversion* table) { delete table; }
} // namespace

void GiveRootConversion(CXIfcImporter& importer, CXRootConversion* table) {
    importer.rootConversion = CXIfcImporter::RootConversionPtr(table, &DeleteRootConversion);
}

LentRootConversion::LentRootConversion(CXIfcImporter& importer) : importer_(importer) {
    if (importer_.rootConversion)
        holder.Adopt(importer_.rootConversion.release());
}

LentRootConversion::~LentRootConversion() { GiveRootConversion(importer_, holder.Release()); }

bool ElementParamsService::PrepareImportRootConversion(CXIfcImporter& importer) {
    RootConversionHolder holder;
    bool complete = holder.PrepareAll();
    CXRootConversion* table = holder.Release();
    if (!table)
        return false;
    // A table left by an earlier step of this run is replaced by the checked one.
    GiveRootConversion(importer, table);
    return complete;
}

void ElementParamsService::EndImportLibraryParts() { CXLibNameCollection::Delete(); }

bool ElementParamsService::PrepareExportRootConversion(CXIfcExporter& context) {
    RootConversionHolder holder;
    if (!holder.Ensure())
        return false;
    context.AdoptRootConversion(holder.Release(), &DeleteRootConversion);
    return context.GetRootConversion() != nullptr;
}

ElementParamsService& TheElementParamsService() {
    static ElementParamsService service;
    return service;
}

} // namespace libparts
