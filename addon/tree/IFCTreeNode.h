// The node base classes of the IFC model tree: IFCTreeNode (name, viewer entries, cached storey),
// IFCRealObjectNode (IFC object reference, host element references, attribute set, property sets),
// IFCComplexTreeNode (composition kind), IFCElementTreeNode and IFCBldgElementTreeNode; and NodeClassInfo,
// the table row that gives each node class its code, names, icon, attribute operations and standard sets.
//
// Every node writes its own part of the 'TREE' stream (docs/model-tree-stream.md): the links, the name and,
// for real-object nodes, the reference, host references, attribute set and property sets, each field only from
// the stream version that carries it.
#pragma once

#include "foundation/CXString.h"
#include "foundation/CXTree.h"
#include "foundation/Guid.h"
#include "psets/CXAttribute.h"

#include <cstdint>
#include <memory>
#include <vector>

class CXAttributeHandler;
class CXAttributeSetFactory;
class CXIfcTree;
class CXIfcTreeViewer;
class CXPropertySet;
class CXPropertySetFactory;
class CXStream;
class IfcAnyHandle;
namespace hostkit {
struct HostElemRecord;
}

// Which operation of the attribute-set factory builds a class's attribute set.
enum class AttrBuild : int32_t {
    None,
    Element,
    TransportElement,
    Pile,
    Footing,
    Railing,
    PropertySetNode,
    Covering,
    DoorWindow,
    Roof,
    Ramp,
    Slab,
    StairFlight,
    Stair,
    ObjectNode,
    Space,
    Storey,
    Project,
};

// Which pair of attribute-handler operations moves a class's values to and from IFC.
enum class AttrClass : int32_t {
    None,
    TransportElement,
    TendonAnchor,
    Tendon,
    ReinforcingMesh,
    ReinforcingBar,
    Plate,
    Pile,
    Member,
    Footing,
    DiscreteAccessory,
    Fastener,
    BuildingElementPart,
    Railing,
    Element,
    PropertySet,
    Covering,
    Door,
    Window,
    Column,
    Beam,
    CurtainWall,
    Wall,
    Roof,
    RampFlight,
    Ramp,
    Slab,
    StairFlight,
    Stair,
    Group,
    Zone,
    Space,
    BuildingStorey,
    Building,
    Site,
    Project,
};

// How a class writes and reads its part of the tree stream.
enum class StreamPart : int32_t { Folder, RealObject, Complex, Group };

// One row of the node class table.
struct NodeClassInfo {
    int32_t factoryCode;     // the code the factory creates the class for
    int32_t nodeType;        // what GetNodeType answers (differs for the three container classes)
    const char* ifcTypeName; // "" for folders
    int16_t icon;
    int32_t labelItem;       // list 135 item of the factory label, 0 when the label is labelText
    const char* labelText;   // the factory label when labelItem is 0 (null: the IFC type name)
    bool fixedLabel;         // folders and containers: always their label, whatever the naming kind
    bool keepsHostRefs;
    bool removable;
    AttrBuild build;
    AttrClass handler;
    StreamPart part;
    const char* const* standardPsets; // null-terminated; null for none
};

// The row of a factory code, or null when the code has no class.
const NodeClassInfo* FindNodeClassInfo(int32_t factoryCode);
// The row of the bare base classes ('IFDN').
const NodeClassInfo& BaseNodeClassInfo();

// A viewer that shows a node and the item it shows it under.
struct NodeViewerEntry {
    CXIfcTreeViewer* viewer = nullptr;
    int32_t item = -1;
};

// A host element that a node stands for; type 0 names a story whose identifier is the GUID's first 32 bits.
struct HostElementRef {
    GUID guid{};
    int32_t oldId = 0;
    int32_t elemType = 0;
    int32_t elemIndex = 0;
};

// A node's host element references in order: the first in place (a node stands for one host element, or for
// none), the others in a list made for the second.
class HostElementRefs {
public:
    HostElementRefs() = default;
    HostElementRefs(const HostElementRefs& other) { *this = other; }
    HostElementRefs& operator=(const HostElementRefs& other);

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    HostElementRef& operator[](size_t i) { return i == 0 ? first_ : (*rest_)[i - 1]; }
    const HostElementRef& operator[](size_t i) const { return i == 0 ? first_ : (*rest_)[i - 1]; }
    HostElementRef& front() { return first_; }
    const HostElementRef& front() const { return first_; }
    void push_back(const HostElementRef& reference);

    template <class Refs, class Ref>
    class Iterator {
    public:
        Iterator(Refs& refs, size_t i) : refs_(&refs), i_(i) {}
        Ref& operator*() const { return (*refs_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return i_ != other.i_; }

    private:
        Refs* refs_;
        size_t i_;
    };
    Iterator<const HostElementRefs, const HostElementRef> begin() const { return {*this, 0}; }
    Iterator<const HostElementRefs, const HostElementRef> end() const { return {*this, count_}; }

private:
    HostElementRef first_{};
    uint32_t count_ = 0;
    std::unique_ptr<std::vector<HostElementRef>> rest_;
};

// The IFC object a node stands for.
struct IfcObjectRef {
    CXString globalId;
    int32_t instanceId = 0;
};

class IFCTreeNode : public CXStreamableTreeNode {
public:
    explicit IFCTreeNode(const NodeClassInfo& info = BaseNodeClassInfo());
    ~IFCTreeNode() override;

    int32_t GetNodeType() const override;
    // Reads and writes the node's part of the tree stream in the stream's version; ExceptionCXStream on short
    // or damaged data (fields read before it stay in the node).
    virtual void ReadFromStream(CXStream& stream);
    virtual void WriteToStream(CXStream& stream) const;
    virtual void SetName(const CXString& name, bool toAttribute);
    virtual void SetNameC(const char* text, bool toAttribute);
    virtual int16_t GetIconId() const;
    virtual bool IsRemovable() const;
    virtual void GetLabel(CXString& label) const;
    virtual int32_t GetHostStoreyIndex(const CXIfcTree* tree);
    virtual bool AttributeTextEquals(int32_t key, const char* text) const;
    virtual bool SetAttributeText(int32_t key, const char* text);

    // The node's name; a real-object node's "Name" attribute given the name holds the same block.
    const CXAttrText& GetName() const { return name_; }
    const NodeClassInfo& Info() const { return *info_; }

    // Viewer bookkeeping.
    int32_t FindViewerEntry(const CXIfcTreeViewer* viewer, int32_t* firstFree) const;
    int32_t GetViewerItem(const CXIfcTreeViewer* viewer) const;
    void SetViewerItem(CXIfcTreeViewer* viewer, int32_t item);
    bool RemoveViewer(const CXIfcTreeViewer* viewer);
    bool GetViewerEntry(NodeViewerEntry& out, int32_t i) const;
    CXIfcTree* GetTree() const;

    // Calls SetAttributeText(key, text) on every real-object child of that type; true.
    bool SetChildrenAttribute(const CXTree& table, int32_t nodeType, int32_t key, const char* text);

protected:
    void ReadFolderPart(CXStream& stream);
    void WriteFolderPart(CXStream& stream) const;

    // First, so that it takes the room the links leave.
    int32_t cachedStorey_ = -9998;
    const NodeClassInfo* info_;
    CXAttrText name_;
    // The viewers showing the node; made when the first is noted (most nodes are never shown).
    std::unique_ptr<std::vector<NodeViewerEntry>> viewers_;
};

class IFCRealObjectNode : public IFCTreeNode {
public:
    explicit IFCRealObjectNode(const NodeClassInfo& info = BaseNodeClassInfo());
    ~IFCRealObjectNode() override;

    void ReadFromStream(CXStream& stream) override;
    void WriteToStream(CXStream& stream) const override;
    void SetName(const CXString& name, bool toAttribute) override;
    void SetNameC(const char* text, bool toAttribute) override;
    void GetLabel(CXString& label) const override;
    int32_t GetHostStoreyIndex(const CXIfcTree* tree) override;
    bool AttributeTextEquals(int32_t key, const char* text) const override;
    bool SetAttributeText(int32_t key, const char* text) override;

    void AcceptAttributeFactory(CXAttributeSetFactory& factory);
    void AcceptAttributeReader(CXAttributeHandler& handler);
    void AcceptAttributeWriter(CXAttributeHandler& handler);
    void SetLongName(const CXString& text) { SetLongNameC(text.GetText()); }
    virtual void SetLongNameC(const char* text);
    virtual bool AddMember(int32_t nodeIndex);
    virtual void RemoveMember(int32_t nodeIndex);
    // Fetches the host element of reference i into record (zeroed first); false when it is not there.
    virtual bool GetHostElementRef(hostkit::HostElemRecord& record, int32_t i);
    virtual bool ListMissingStandardPropertySets(std::vector<CXString>* names) const;
    virtual int32_t GetMemberCount() const;
    virtual int32_t GetMember(int32_t i) const;
    // The LONGNAME value; null without that attribute.
    virtual const char* GetLongName() const;
    virtual const char* GetIfcTypeName() const;
    virtual bool PrepareChildren(const CXTree& table, bool flag);
    virtual bool GetAttributeText(int32_t key, CXString* out) const;
    virtual bool CopyFrom(const IFCRealObjectNode* other);

    // The IFC object reference; also writes the text into the GLOBALID attribute when the set has one.
    void SetIfcReference(const IfcObjectRef& reference);
    const IfcObjectRef& GetIfcReference() const { return reference_; }

    // Host element references.
    bool KeepsHostRefs() const { return keepsHostRefs_; }
    void SetKeepsHostRefs(bool keeps) { keepsHostRefs_ = keeps; }
    bool AddHostElementRef(const GUID& guid, int32_t elemType, int32_t elemIndex);
    bool HasHostElementGuid(const GUID& guid) const;
    void SetHostRefOldId(int32_t i, int32_t id);
    void SetHostRefGuid(int32_t i, const GUID& guid);
    int32_t GetHostRefCount() const { return int32_t(hostRefs_.size()); }
    const HostElementRef* GetHostRef(int32_t i) const;
    HostElementRef* GetHostRefMutable(int32_t i);

    // The IFC handle bound during an export; released (forgotten) by ReleaseHandle.
    IfcAnyHandle* GetHandle() const { return handle_.get(); }
    void BindHandle(const IfcAnyHandle& handle);
    void ReleaseHandle();

    CXAttributeSet& Attributes() { return attributes_; }
    const CXAttributeSet& Attributes() const { return attributes_; }

    // Property sets, owned, in insertion order.
    void ClearPropertySets();
    int32_t GetPropertySetCount() const { return int32_t(propertySets_.size()); }
    CXPropertySet* GetPropertySet(int32_t i) const;
    CXPropertySet* FindPropertySet(const char* name) const;
    CXPropertySet* AddPropertySetNode(CXPropertySetFactory* factory, const CXString& name);
    // Takes ownership when it answers true; the caller keeps a set named like one present.
    bool AddPropertySetIfNew(CXPropertySet* set);
    bool MergePropertySetsFrom(const IFCRealObjectNode& other);

protected:
    void ReadRealObjectPart(CXStream& stream);
    void WriteRealObjectPart(CXStream& stream) const;
    // The part from the links to the host references read from the stream's bytes in place (the tree reads a
    // part per node); false, nothing read, where the stream's byte order asks for its own reads.
    bool ReadHeadInPlace(CXStream& stream);
    // The part from the attribute set on.
    void ReadAttributesAndSets(CXStream& stream);
    // Renames the host element of a single reference (element types 1 to 10).
    void RenameHostElement(const char* text);

    IfcObjectRef reference_;
    HostElementRefs hostRefs_;
    bool keepsHostRefs_ = false;
    std::unique_ptr<IfcAnyHandle> handle_;
    CXAttributeSet attributes_;
    std::vector<CXPropertySet*> propertySets_;
};

class IFCComplexTreeNode : public IFCRealObjectNode {
public:
    explicit IFCComplexTreeNode(const NodeClassInfo& info = BaseNodeClassInfo()) : IFCRealObjectNode(info) {}
    void ReadFromStream(CXStream& stream) override;
    void WriteToStream(CXStream& stream) const override;
    int16_t GetIconId() const override;

    int32_t compositionKind = 0; // 0 unset or ELEMENT, 1 COMPLEX, 2 PARTIAL
};

class IFCElementTreeNode : public IFCRealObjectNode {
public:
    explicit IFCElementTreeNode(const NodeClassInfo& info = BaseNodeClassInfo()) : IFCRealObjectNode(info) {}
};

class IFCBldgElementTreeNode : public IFCElementTreeNode {
public:
    explicit IFCBldgElementTreeNode(const NodeClassInfo& info = BaseNodeClassInfo()) : IFCElementTreeNode(info) {}
};

// The placeholder of a legacy 'IFAN' slot: its links and the text its record carried. Written back as it came,
// under 'IFAN', so that the stream stays readable.
class CXLegacyPlaceholderNode : public CXStreamableTreeNode {
public:
    void ReadPart(CXStream& stream, int32_t version);
    void WritePart(CXStream& stream) const;

private:
    std::vector<char> text_;
};

// out is text, cut to n - 3 characters and "..." when longer than n.
void TruncateWithEllipsis(int32_t n, const char* text, CXString& out);
