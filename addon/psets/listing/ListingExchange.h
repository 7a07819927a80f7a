// The listing-database exchange of one export run: the assignments of the exported elements (components and
// descriptors of the host's listing databases) written as IFC complex properties, each record once per run and
// then shared. The building carries the tree of databases and keys in the set "QVDBase"; each element carries
// "QV_Components" and "QV_Descriptors" sets that refer to the complex properties of that tree. Before the first
// element the tree that the target model already holds below the building is read, so it is reused.
//
// One exchange lives in a global slot for one export run: the building export loads the model's tree
// (LoadListingDatabaseFromModel), every element's property steps export its assignments and relate its sets,
// and the end of the run frees the exchange. Every entry does nothing and answers false unless the export
// option "Extended Properties" is on.
#pragma once

#include "binding/generated/entities/IfcBuilding.h"
#include "psets/PsetIfc.h"
#include "psets/listing/ListingRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

class ElemTable;
enum class RecordIndex : int32_t;

namespace listing {

// Names of the written tree.
inline constexpr const char* kRelationName = "Quorvane";
inline constexpr const char* kRelationDescription = "Component-Descriptor";
inline constexpr const char* kBuildingSetName = "QVDBase";
inline constexpr const char* kDatabaseSetName = "QV_DatabaseSet";
inline constexpr const char* kDatabaseName = "QV_Database";
inline constexpr const char* kKeyName = "QV_Key";
inline constexpr const char* kComponentName = "QV_Component";
inline constexpr const char* kDescriptorName = "QV_Descriptor";
inline constexpr const char* kPropertyName = "QV_Property";
inline constexpr const char* kComponentsSetName = "QV_Components";
inline constexpr const char* kDescriptorsSetName = "QV_Descriptors";
inline constexpr const char* kPropertiesSetName = "QV_Properties";
inline constexpr int32_t kMaxBuildingSearch = 10; // steps down the decomposition to the building

} // namespace listing

class CXListingExchange {
public:
    // Reads the listing tree below the building that object is or decomposes into; once per run.
    bool LoadFromModel(const IfcAnyHandle& object);
    // The element's components, descriptors and properties as sets appended to sets (not related yet).
    bool ExportElement(const ElemTable& table, RecordIndex record, const pset::ExportTarget& target,
                       std::vector<IfcPropertySet_Hnd>& sets);

    // What the run knows, in the order written or read (tests and reports read them).
    const std::vector<CXQVDBase>& Databases() const { return databases_; }
    const std::vector<CXQVKey>& Keys() const { return keys_; }
    const std::vector<CXQVComp>& Components() const { return components_; }
    const std::vector<CXQVDesc>& Descriptors() const { return descriptors_; }
    const std::vector<CXQVProp>& Properties() const { return properties_; }

private:
    const char* GetOrCreateDatabase(const pset::ExportTarget& target, int32_t databaseId);
    int32_t GetOrCreateKey(const pset::ExportTarget& target, const CXListElemKey& key);
    bool ExportComponent(const pset::ExportTarget& target, CXQVComp component, std::vector<IfcProperty_Hnd>& out);
    bool ExportDescriptor(const pset::ExportTarget& target, CXQVDesc descriptor, std::vector<IfcProperty_Hnd>& out);
    bool ExportProperty(const pset::ExportTarget& target, CXQVProp property, std::vector<IfcProperty_Hnd>& out);

    bool ReadDatabaseSet(const IfcComplexProperty_Hnd& complex);
    bool ReadDatabase(const IfcComplexProperty_Hnd& complex);
    bool ReadKey(const IfcComplexProperty_Hnd& complex);
    bool ReadComponent(const IfcComplexProperty_Hnd& complex);
    bool ReadDescriptor(const IfcComplexProperty_Hnd& complex, bool property);

    IfcBuilding_Hnd building_;
    bool loaded_ = false;
    IfcComplexProperty_Hnd databaseSet_;
    std::vector<CXQVDBase> databases_;
    std::vector<CXQVKey> keys_;
    std::vector<CXQVComp> components_;
    std::vector<CXQVDesc> descriptors_;
    std::vector<CXQVProp> properties_;
};

// The run-level entries (see the file's head).
bool LoadListingDatabaseFromModel(const IfcAnyHandle& building);
bool ExportElementListingData(const ElemTable& table, RecordIndex record, const pset::ExportTarget& target,
                              std::vector<IfcPropertySet_Hnd>& sets);
// Relates the sets to the object in place of the listing sets an earlier export into the same model related.
bool RelateListingSets(const pset::ExportTarget& target, const std::vector<IfcPropertySet_Hnd>& sets,
                       const IfcAnyHandle& object);
void FreeListingExchange();
// The run's exchange; null when none was created.
CXListingExchange* CurrentListingExchange();
