// CXDataContainer: the one object between the element settings pages and the IFC model tree. It collects the
// selected elements, hands a page the stored IFC data of an element as a stream, caches edited streams per
// element and writes streams back into the tree nodes of elements.
//
// The tree itself belongs to the tree browser; the container reaches its nodes through the model tree's
// service (services::Tree().Nodes()). Without a tree every tree operation answers false.
#pragma once

#include "foundation/CXPagedArray.h"
#include "foundation/CXStream.h"
#include "hostkit/HostApi.h"
#include "services/Services.h"

#include <cstdint>

inline constexpr int32_t kTreeNodeStreamVersion = 14;


class SelectedElement {
public:
    SelectedElement() = default;
    SelectedElement(int32_t type, const hostkit::HostGuid& guid, int32_t index)
        : type(type), guid(guid), index(index) {}
    virtual ~SelectedElement() = default;
    int32_t type = 0;
    int32_t reserved = 0;
    hostkit::HostGuid guid{};
    int32_t index = 0;
};

struct ElemStreamRecord {
    int32_t type = 0;
    int32_t index = 0;
    CXStream stream;
    bool SameKey(int32_t t, int32_t i) const { return type == t && index == i; }
    bool Equals(const ElemStreamRecord& other) const;
};

class CXDataContainerBase {
public:
    virtual ~CXDataContainerBase() = default;
};

class CXDataContainer : public CXDataContainerBase {
public:
    CXDataContainer() = default;
    ~CXDataContainer() override { ClearCache(); }
    CXDataContainer(const CXDataContainer&) = delete;
    CXDataContainer& operator=(const CXDataContainer&) = delete;

    virtual void CollectSelection();
    virtual void ClearSelection();
    virtual void SetLocked(int32_t locked);
    virtual void SetCurrentRecord(int32_t type, int32_t index, const CXStream& stream);
    virtual bool IsCurrentRecordDifferent(int32_t type, int32_t index, const CXStream& stream);
    virtual bool ReadStreamsOfType(int32_t type, CXStream& stream);
    virtual bool ReadStreamAt(int32_t type, int32_t position, CXStream& stream);
    virtual bool GetUserDataOfType(int32_t type, CXStream& stream);
    virtual bool GetUserDataAt(int32_t type, int32_t position, CXStream& stream);
    virtual int32_t CountOfType(int32_t type);
    virtual bool GetRecordStream(int32_t type, int32_t cachedIndex, int32_t targetIndex);
    virtual void PutRecord(int32_t type, int32_t index, const CXStream& stream);

    bool GetUserData(int32_t type, int32_t index, CXStream& stream);
    // The cache owns its records.
    void ClearCache();

private:
    CXPagedArray<SelectedElement> selected_;
    CXPagedArray<ElemStreamRecord*> cache_;
    ElemStreamRecord current_;
    int32_t locked_ = 0;
};

// The program's container.
void CreateDataContainer();
void FreeDataContainer();
CXDataContainer* GetDataContainer();

// Applies a stream to the tree node of an element given by type and index, or by type and GUID.
bool ApplyStreamToElement(int32_t type, int32_t index, const hostkit::HostGuid* guid, CXStream& stream);
// Applies the IFC data an element carries as add-on user data (version 1) to its tree node.
bool ApplyElementUserData(int32_t type, const hostkit::HostGuid& guid);
