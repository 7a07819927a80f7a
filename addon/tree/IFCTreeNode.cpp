// The behaviour of the node base classes: names and labels, viewer entries, host references, attributes,
// members and property sets. The stream parts are in IFCNodeStreams.cpp.
#include "tree/IFCTreeNode.h"

#include "binding/IfcAnyHandle.h"
#include "foundation/CXString.h"
#include "hostkit/Elements.h"
#include "hostlayer/HostLayer.h"
#include "psets/CXPropertySet.h"
#include "psets/CXPropertySetFactory.h"
#include "tree/CXAttributeHandler.h"
#include "tree/CXAttributeSetFactory.h"
#include "tree/CXIfcTreeViewer.h"
#include "tree/TreeConstants.h"
#include "tree/TreeState.h"

#include <cstring>

namespace {

// Must match the length of the "..." that TruncateWithEllipsis appends, or shortened texts no
// longer come out at the wanted length.
constexpr int32_t kEllipsisLength = 3;

} // namespace

// With n = 10 a text of 12 characters keeps its first 7 and gains the dots, 10 in all, while a
// text of exactly 10 stays whole. For a text that is too long, an n of 3 or less leaves only the
// dots. Null text gives an empty result.
void TruncateWithEllipsis(int32_t n, const char* text, CXString& out) {
    out.Assign(text ? text : "");
    if (out.GetLength() > n) {
        out.Truncate(n > kEllipsisLength ? n - kEllipsisLength : 0);
        out.Append("...");
    }
}

// ---- IFCTreeNode -------------------------------------------------------------------------------------------------

HostElementRefs& HostElementRefs::operator=(const HostElementRefs& other) {
    // The list is copied before any member changes, so a failed allocation leaves this object as
    // it was.
    if (&other == this)
        return *this;
    std::unique_ptr<std::vector<HostElementRef>> rest;
    if (other.rest_ && !other.rest_->empty())
        rest = std::make_unique<std::vector<HostElementRef>>(*other.rest_);
    first_ = other.first_;
    count_ = other.count_;
    rest_ = std::move(rest);
    return *this;
}

// The reference at position i > 0 lies in rest_ at i - 1, so the third one goes to rest_[1] and
// operator[](2) finds it there. The rule to keep is count_ == 1 + the size of rest_ once there is
// a first reference.
void HostElementRefs::push_back(const HostElementRef& reference) {
    if (count_ == 0) {
        first_ = reference;
    } else {
        if (!rest_)
            rest_ = std::make_unique<std::vector<HostElementRef>>();
        rest_->push_back(reference);
    }
    // Raised last: if the list cannot grow, the count still matches what is stored.
    ++count_;
}

// The row is kept by pointer, not copied, so it has to outlive the node.
IFCTreeNode::IFCTreeNode(const NodeClassInfo& info) : info_(&info) {}

IFCTreeNode::~IFCTreeNode() = default;

int32_t IFCTreeNode::GetNodeType() const { return info_->nodeType; }

// Goes through the virtual SetNameC, so a class that overrides that one is reached from here too.
void IFCTreeNode::SetName(const CXString& name, bool toAttribute) { SetNameC(name.GetText(), toAttribute); }

void IFCTreeNode::SetNameC(const char* text, bool /*toAttribute*/) { name_.Assign(text ? text : ""); }

int16_t IFCTreeNode::GetIconId() const { return info_->icon; }

bool IFCTreeNode::IsRemovable() const { return info_->removable; }

void IFCTreeNode::GetLabel(CXString& label) const { label.Assign(name_.GetText()); }

// Asks up the parent chain and caches the answer in each node on the way. Without a tree the value
// is returned as it stands and nothing is cached, so a later call with a tree can still compute
// it.
int32_t IFCTreeNode::GetHostStoreyIndex(const CXIfcTree* tree) {
    if (cachedStorey_ != tree::kStoreyNotComputed || !tree)
        return cachedStorey_;
    // Set before the parent is asked: should the parent links lead back to this node, the inner
    // call finds a computed value and the recursion ends.
    cachedStorey_ = tree::kStoreyNone;
    if (IFCTreeNode* parent = TreeParentOf(*tree, *this))
        cachedStorey_ = parent->GetHostStoreyIndex(tree);
    return cachedStorey_;
}

// A node of this base class has no attribute set, so comparing and setting both answer false.
bool IFCTreeNode::AttributeTextEquals(int32_t, const char*) const { return false; }

bool IFCTreeNode::SetAttributeText(int32_t, const char*) { return false; }

// Gives the slot of viewer, or -1. A null viewer never matches, because freed slots hold null too.
// When firstFree is given and no match is found, it receives the first freed slot, or -1 if there
// is none.
int32_t IFCTreeNode::FindViewerEntry(const CXIfcTreeViewer* viewer, int32_t* firstFree) const {
    if (firstFree)
        *firstFree = -1;
    if (!viewers_)
        return -1;
    const std::vector<NodeViewerEntry>& entries = *viewers_;
    for (int32_t i = 0; i < int32_t(entries.size()); ++i) {
        if (entries[size_t(i)].viewer == viewer && viewer)
            return i;
        if (firstFree && *firstFree < 0 && !entries[size_t(i)].viewer && entries[size_t(i)].item == -1)
            *firstFree = i;
    }
    return -1;
}

int32_t IFCTreeNode::GetViewerItem(const CXIfcTreeViewer* viewer) const {
    const int32_t i = FindViewerEntry(viewer, nullptr);
    return i < 0 ? -1 : (*viewers_)[size_t(i)].item;
}

// Updates the viewer's own slot if it has one, else reuses a freed slot, and only then grows the
// list, so a viewer is not entered twice.
void IFCTreeNode::SetViewerItem(CXIfcTreeViewer* viewer, int32_t item) {
    int32_t firstFree = -1;
    const int32_t i = FindViewerEntry(viewer, &firstFree);
    if (i >= 0) {
        (*viewers_)[size_t(i)].item = item;
    } else if (firstFree >= 0) {
        (*viewers_)[size_t(firstFree)] = {viewer, item};
    } else {
        if (!viewers_)
            viewers_ = std::make_unique<std::vector<NodeViewerEntry>>();
        viewers_->push_back({viewer, item});
    }
}

// The slot is blanked rather than erased, so the other viewers keep their positions and
// SetViewerItem can use it again.
bool IFCTreeNode::RemoveViewer(const CXIfcTreeViewer* viewer) {
    const int32_t i = FindViewerEntry(viewer, nullptr);
    if (i < 0)
        return false;
    (*viewers_)[size_t(i)] = NodeViewerEntry{};
    return true;
}

// The index i counts slots, including freed ones: a true answer can come with a null viewer and
// item -1, which a caller walking the slots has to check for.
bool IFCTreeNode::GetViewerEntry(NodeViewerEntry& out, int32_t i) const {
    if (!viewers_ || i < 0 || i >= int32_t(viewers_->size()))
        return false;
    out = (*viewers_)[size_t(i)];
    return true;
}

// Only slot 0 is asked; the answer is null when the node has no viewer list or that slot is free.
CXIfcTree* IFCTreeNode::GetTree() const {
    if (!viewers_ || viewers_->empty() || !viewers_->front().viewer)
        return nullptr;
    return viewers_->front().viewer->GetTree();
}

bool IFCTreeNode::SetChildrenAttribute(const CXTree& table, int32_t nodeType, int32_t key, const char* text) {
    CXTreeNode* first = table.GetDown(this);
    CXTreeNode* child = first;
    // The walk ends at a null link or on coming back to the first child. The table size bounds it
    // as well, so damaged links that form a loop without the first child cannot keep it running.
    int32_t guard = table.GetSize();
    while (child && guard-- > 0) {
        if (auto* real = dynamic_cast<IFCRealObjectNode*>(child); real && real->GetNodeType() == nodeType)
            real->SetAttributeText(key, text);
        child = table.GetNext(child);
        if (child == first)
            break;
    }
    return true;
}

// ---- IFCRealObjectNode --------------------------------------------------------------------------------------------

IFCRealObjectNode::IFCRealObjectNode(const NodeClassInfo& info) : IFCTreeNode(info), keepsHostRefs_(info.keepsHostRefs) {}

// The property sets are held as raw pointers that the node owns, so they have to be deleted here.
IFCRealObjectNode::~IFCRealObjectNode() {
    ReleaseHandle();
    ClearPropertySets();
}

void IFCRealObjectNode::SetName(const CXString& name, bool toAttribute) { SetNameC(name.GetText(), toAttribute); }

// Sets the name, then the "Name" attribute if asked, then the host element's text. A text ending
// in "...", such as "Long na...", changes none of the three.
void IFCRealObjectNode::SetNameC(const char* text, bool toAttribute) {
    const char* value = text ? text : "";
    const size_t length = std::strlen(value);
    if (length >= size_t(3) && std::strcmp(value + length - 3, "...") == 0)
        return; // a shortened label, not a name
    // Compares addresses, not characters: only the node's own buffer skips the assignment, and
    // value then stays valid for the rename below.
    if (value != name_.GetText()) // the node's own name, given again to rename its host element
        name_.Assign(value);
    // The attribute takes the name's block: a long name is held once by the node.
    if (toAttribute)
        if (CXAttribute* attribute = attributes_.FindByKey(tree::kKeyName))
            attribute->ShareText(name_);
    RenameHostElement(value);
}

// Writes the text into the host element's own field, chosen by element type. Nothing happens with
// no reference or several, since one name cannot be assigned to many elements, nor when the
// element cannot be fetched or its type has no case here.
void IFCRealObjectNode::RenameHostElement(const char* text) {
    if (hostRefs_.size() != 1)
        return;
    hostkit::HostElemRecord record{};
    if (!GetHostElementRef(record, 0))
        return;
    const int32_t type = record.header.typeId;
    char* field = nullptr;
    switch (type) {
    case hostkit::kElemWall: field = record.wall.info; break;
    case hostkit::kElemColumn: field = record.column.info; break;
    case hostkit::kElemBeam: field = record.beam.text; break;
    case hostkit::kElemWindow:
    case hostkit::kElemDoor: field = record.window.openingName; break;
    case hostkit::kElemObject:
    case hostkit::kElemLamp: field = record.object.text; break;
    case hostkit::kElemSlab: field = record.slab.text; break;
    case hostkit::kElemRoof: field = record.roof.text; break;
    case hostkit::kElemMesh: field = record.mesh.text; break;
    default: return;
    }
    CXString shortened;
    TruncateWithEllipsis(tree::kRenameLength, text, shortened);
    // The size of wall.info serves for every field in the switch. The compare and the copy below
    // work on that many bytes, so a field added to the switch must have the same size.
    constexpr size_t kFieldSize = sizeof(record.wall.info);
    char wanted[kFieldSize] = {};
    StrCopyBounded(wanted, shortened.GetText(), int32_t(kFieldSize));
    // An element that already carries the text is left alone, which spares a change to the host's
    // model.
    if (std::strncmp(field, wanted, kFieldSize) == 0)
        return;
    // The field's byte offset in the record is reused in the mask. Only those bytes are set to
    // 0xFF, so the mask marks this one field and leaves the rest of the element out of the change.
    const size_t offset = size_t(field - reinterpret_cast<char*>(&record));
    std::memcpy(field, wanted, kFieldSize);
    hostkit::HostElemRecord mask{};
    std::memset(reinterpret_cast<char*>(&mask) + offset, 0xFF, kFieldSize);
    HostChangeElement(&record, &mask, nullptr, 0);
}

// A node named "Door 1" of type IfcDoor is labelled "Door 1 ( IfcDoor )"; without a name it reads
// "--- ( IfcDoor )".
void IFCRealObjectNode::GetLabel(CXString& label) const {
    label.Assign(name_.IsEmpty() ? "---" : name_.GetText());
    label.Append(" ( ");
    label.Append(GetIfcTypeName());
    label.Append(" )");
}

// A node with exactly one host element that can be fetched takes that element's storey, and its
// parents are not asked.
int32_t IFCRealObjectNode::GetHostStoreyIndex(const CXIfcTree* tree) {
    if (cachedStorey_ != tree::kStoreyNotComputed)
        return cachedStorey_;
    if (hostRefs_.size() == 1) {
        hostkit::HostElemRecord record{};
        if (GetHostElementRef(record, 0)) {
            const int32_t type = record.header.typeId;
            // Types 1 to 29 and 31 to 35 use the storey in the header. Any other type, 30 for
            // instance, caches kStoreyNone.
            const bool hasStorey = (type >= 1 && type <= 29) || (type >= 31 && type <= 35);
            cachedStorey_ = hasStorey ? record.header.story : tree::kStoreyNone;
            return cachedStorey_;
        }
    }
    // With no reference, several, or an element that cannot be fetched, the storey comes from the
    // parent chain.
    return IFCTreeNode::GetHostStoreyIndex(tree);
}

// A missing attribute answers false even when text is empty or null; null compares as an empty
// text.
bool IFCRealObjectNode::AttributeTextEquals(int32_t key, const char* text) const {
    const CXAttribute* attribute = attributes_.FindByKey(key);
    return attribute && attribute->value.IsEqual(text ? text : "");
}

bool IFCRealObjectNode::SetAttributeText(int32_t key, const char* text) {
    CXAttribute* attribute = attributes_.FindByKey(key);
    if (!attribute)
        return false;
    attribute->SetTextC(text);
    return true;
}

// This call and the two below are not virtual: the class's table row picks the operation, so a
// class gets its attribute behaviour from its row.
void IFCRealObjectNode::AcceptAttributeFactory(CXAttributeSetFactory& factory) { factory.Build(info_->build, *this); }

void IFCRealObjectNode::AcceptAttributeReader(CXAttributeHandler& handler) { handler.Read(info_->handler, *this); }

void IFCRealObjectNode::AcceptAttributeWriter(CXAttributeHandler& handler) { handler.Write(info_->handler, *this); }

void IFCRealObjectNode::SetLongNameC(const char* text) {
    if (CXAttribute* attribute = attributes_.FindByKey(tree::kKeyLongName))
        attribute->SetTextC(text);
}

// At this level a node has no members: adding is refused, the count is 0 and GetMember answers -1.
bool IFCRealObjectNode::AddMember(int32_t) { return false; }

void IFCRealObjectNode::RemoveMember(int32_t) {}

// Tries up to three lookups and writes what it learns back into the reference, which is why it is
// not const. The record is zeroed before each attempt so that no field of a failed one remains.
// After a false answer the record may still hold search keys and must not be used as an element.
bool IFCRealObjectNode::GetHostElementRef(hostkit::HostElemRecord& record, int32_t i) {
    std::memset(&record, 0, sizeof(record));
    if (hostRefs_.empty() || i < 0 || i >= int32_t(hostRefs_.size()))
        return false;
    HostElementRef& reference = hostRefs_[size_t(i)];
    // A reference with an index but no GUID yet is looked up by type and index. Success stores the
    // GUID, so later calls go by GUID, which does not depend on the element's position.
    if (reference.elemIndex > 0 && IsNullGuid(reference.guid)) {
        record.header.typeId = reference.elemType;
        record.header.index = reference.elemIndex;
        if (HostGetElement(&record) == 0) {
            reference.guid = record.header.guid;
            return true;
        }
    }
    std::memset(&record, 0, sizeof(record));
    record.header.typeId = reference.elemType;
    record.header.guid = reference.guid;
    if (HostGetElement(&record) == 0) {
        // The index found by GUID replaces the stored one, which may be out of date.
        reference.elemIndex = record.header.index;
        return true;
    }
    // When an older tree was read, the stored type may be missing, as early stream versions carry
    // none. The element is then sought by GUID alone and its type and index are taken over.
    if (tree::OlderTreeRead()) {
        std::memset(&record, 0, sizeof(record));
        record.header.guid = reference.guid;
        if (HostGetElement(&record) == 0) {
            reference.elemIndex = record.header.index;
            reference.elemType = record.header.typeId;
            return true;
        }
    }
    return false;
}

// Appends to names without clearing it, and answers whether the list has entries at the end. Names
// already in it count, so pass an empty list to learn about this node alone.
bool IFCRealObjectNode::ListMissingStandardPropertySets(std::vector<CXString>* names) const {
    if (!names)
        return false;
    if (info_->standardPsets)
        for (const char* const* name = info_->standardPsets; *name; ++name)
            if (!FindPropertySet(*name))
                names->emplace_back(*name);
    return !names->empty();
}

int32_t IFCRealObjectNode::GetMemberCount() const { return 0; }

int32_t IFCRealObjectNode::GetMember(int32_t) const { return -1; }

// The pointer leads into the attribute's own text, so do not keep it across a change of that
// attribute.
const char* IFCRealObjectNode::GetLongName() const {
    const CXAttribute* attribute = attributes_.FindByKey(tree::kKeyLongName);
    return attribute ? attribute->value.GetText() : nullptr;
}

const char* IFCRealObjectNode::GetIfcTypeName() const { return info_->ifcTypeName; }

bool IFCRealObjectNode::PrepareChildren(const CXTree&, bool) { return true; }

// When the answer is false, out is left untouched.
bool IFCRealObjectNode::GetAttributeText(int32_t key, CXString* out) const {
    const CXAttribute* attribute = attributes_.FindByKey(key);
    if (!out || !attribute)
        return false;
    out->Assign(attribute->value.GetText());
    return true;
}

// Takes over attribute values and clones of the property sets, replacing the sets present. The
// name, IFC reference and host references of this node stay as they are.
bool IFCRealObjectNode::CopyFrom(const IFCRealObjectNode* other) {
    if (!other)
        return false;
    attributes_.CopyValuesFrom(other->attributes_);
    ClearPropertySets();
    for (const CXPropertySet* set : other->propertySets_)
        if (CXPropertySet* copy = set->Clone(false))
            propertySets_.push_back(copy);
    return true;
}

// The link is one way: SetAttributeText on the GLOBALID key changes the attribute but not
// reference_.
void IFCRealObjectNode::SetIfcReference(const IfcObjectRef& reference) {
    reference_.globalId = reference.globalId;
    reference_.instanceId = reference.instanceId;
    if (CXAttribute* attribute = attributes_.FindByKey(tree::kKeyGlobalId))
        attribute->SetText(reference.globalId);
}

// Duplicates are judged by GUID alone; a different type or index does not make a second reference.
bool IFCRealObjectNode::AddHostElementRef(const GUID& guid, int32_t elemType, int32_t elemIndex) {
    if (!keepsHostRefs_ || HasHostElementGuid(guid))
        return false;
    hostRefs_.push_back({guid, 0, elemType, elemIndex});
    return true;
}

// While keepsHostRefs_ is off the answer is false, even if references are stored.
bool IFCRealObjectNode::HasHostElementGuid(const GUID& guid) const {
    if (!keepsHostRefs_)
        return false;
    for (const HostElementRef& reference : hostRefs_)
        if (SameGuid(reference.guid, guid))
            return true;
    return false;
}

void IFCRealObjectNode::SetHostRefOldId(int32_t i, int32_t id) {
    if (HostElementRef* reference = GetHostRefMutable(i))
        reference->oldId = id;
}

void IFCRealObjectNode::SetHostRefGuid(int32_t i, const GUID& guid) {
    if (HostElementRef* reference = GetHostRefMutable(i))
        reference->guid = guid;
}

const HostElementRef* IFCRealObjectNode::GetHostRef(int32_t i) const {
    return i >= 0 && i < int32_t(hostRefs_.size()) ? &hostRefs_[size_t(i)] : nullptr;
}

// A pointer to reference 1 or later goes stale when a further reference makes the list grow;
// reference 0 lies in the node itself.
HostElementRef* IFCRealObjectNode::GetHostRefMutable(int32_t i) {
    return i >= 0 && i < int32_t(hostRefs_.size()) ? &hostRefs_[size_t(i)] : nullptr;
}

void IFCRealObjectNode::BindHandle(const IfcAnyHandle& handle) { handle_ = std::make_unique<IfcAnyHandle>(handle); }

// Detach comes before the handle is destroyed. A second call finds no handle and does nothing.
void IFCRealObjectNode::ReleaseHandle() {
    if (handle_)
        handle_->Detach();
    handle_.reset();
}

// Pointers obtained from GetPropertySet or FindPropertySet are invalid after this.
void IFCRealObjectNode::ClearPropertySets() {
    for (CXPropertySet* set : propertySets_)
        delete set;
    propertySets_.clear();
}

CXPropertySet* IFCRealObjectNode::GetPropertySet(int32_t i) const {
    return i >= 0 && i < int32_t(propertySets_.size()) ? propertySets_[size_t(i)] : nullptr;
}

CXPropertySet* IFCRealObjectNode::FindPropertySet(const char* name) const {
    for (CXPropertySet* set : propertySets_)
        if (set->GetName().IsEqualExact(name ? name : ""))
            return set;
    return nullptr;
}

// The node owns the new set and the caller only borrows the pointer. Names are not checked, so a
// second set of the same name can arise; AddPropertySetIfNew is the checking way.
CXPropertySet* IFCRealObjectNode::AddPropertySetNode(CXPropertySetFactory* factory, const CXString& name) {
    if (!factory)
        return nullptr;
    CXPropertySet* set = factory->CreatePropertySet(name, nullptr);
    if (set)
        propertySets_.push_back(set);
    return set;
}

bool IFCRealObjectNode::AddPropertySetIfNew(CXPropertySet* set) {
    if (!set)
        return false;
    const CXString name = set->GetName();
    for (CXPropertySet* present : propertySets_)
        if (present->GetName().IsEqual(name))
            return false;
    propertySets_.push_back(set);
    return true;
}

// A set found by name is replaced in its place, a new one is cloned and appended, and sets that
// only this node has stay.
bool IFCRealObjectNode::MergePropertySetsFrom(const IFCRealObjectNode& other) {
    for (const CXPropertySet* set : other.propertySets_) {
        if (CXPropertySet* present = FindPropertySet(set->GetName().GetText())) {
            present->ReplaceFrom(*set);
        } else if (CXPropertySet* copy = set->Clone(false)) {
            // The search above uses IsEqualExact but this check uses IsEqual, so a clone can still
            // be refused. It then belongs to this function and has to be deleted.
            if (!AddPropertySetIfNew(copy))
                delete copy;
        }
    }
    return true;
}

// ---- IFCComplexTreeNode ---------------------------------------------------------------------------------------------

int16_t IFCComplexTreeNode::GetIconId() const {
    // The class's icon for ELEMENT, then the COMPLEX and PARTIAL variants (from the class table).
    const int16_t base = info_->icon;
    // Node types without variants of their own keep the base icon for every kind.
    int16_t complex = base, partial = base;
    switch (GetNodeType()) {
    case tree::kNodeSpace: complex = 32509; partial = 32510; break;
    case tree::kNodeBuilding: complex = 32507; partial = 32508; break;
    case tree::kNodeSite: complex = 32505; partial = 32506; break;
    default: break;
    }
    // A site of kind 1 gets 32505 and one of kind 2 gets 32506. Kind 0, or any other value a
    // stream's byte may hold, falls through to the base icon.
    if (compositionKind == 1)
        return complex;
    if (compositionKind == 2)
        return partial;
    return base;
}
