// The attribute-set factory: the structure (keys, nesting, kinds, flags, defaults) of the attribute set of
// every model-tree node class and of the property model's owners.
//
// Layers: the root layer is set 7 {GLOBALID, set 9 {}, NAME, DESCRIPTION}; the object layer set 8 {root layer,
// OBJECTTYPE}; the element layer set 27 {object layer, TAG}. A class operation first adds its layer, then its
// own attributes in order; enumerations start set at their first item unless the class gives a default.
#pragma once

#include "tree/IFCTreeNode.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CXAttribute;
class CXAttributeSet;

class CXAttributeSetFactory {
public:
    virtual ~CXAttributeSetFactory() = default;

    // The layers, each added to the set given.
    virtual void AddRootAttributes(CXAttributeSet& set) = 0;
    virtual void AddObjectAttributes(CXAttributeSet& set) = 0;
    virtual void AddOwnerHistory(CXAttributeSet& set) = 0;
    virtual void AddElementAttributes(CXAttributeSet& set) = 0;

    // The class operations, each filling the node's own set.
    virtual void BuildTransportElementAttributes(IFCRealObjectNode& node) = 0;
    virtual void BuildElementNodeAttributes(IFCRealObjectNode& node) = 0;
    virtual void BuildPileAttributes(IFCRealObjectNode& node) = 0;
    virtual void BuildFootingAttributes(IFCRealObjectNode& node) = 0;
    virtual void BuildRailingAttributes(IFCRealObjectNode& node) = 0;
    virtual void BuildPropertySetNodeAttributes(IFCRealObjectNode& node) = 0;
    virtual void BuildCoveringAttributes(IFCRealObjectNode& node) = 0;
    virtual void BuildDoorWindowAttributes(IFCRealObjectNode& node) = 0;
    virtual void BuildRoofAttributes(IFCRealObjectNode& node) = 0;
    virtual void BuildRampAttributes(IFCRealObjectNode& node) = 0;
    virtual void BuildSlabAttributes(IFCRealObjectNode& node) = 0;
    virtual void BuildStairFlightAttributes(IFCRealObjectNode& node) = 0;
    virtual void BuildStairAttributes(IFCRealObjectNode& node) = 0;
    virtual void BuildObjectNodeAttributes(IFCRealObjectNode& node) = 0;
    virtual void BuildSpaceAttributes(IFCRealObjectNode& node) = 0;
    virtual void BuildStoreyAttributes(IFCRealObjectNode& node) = 0;
    virtual void BuildProjectAttributes(IFCRealObjectNode& node) = 0;
    // The property model's owners (their own attribute sets).
    virtual void BuildPropertySetAttributes(CXAttributeSet& set) = 0;
    virtual void BuildComplexPropertyAttributes(CXAttributeSet& set) = 0;
    virtual void BuildPropertyAttributes(CXAttributeSet& set) = 0;

    // The class operation of a node class's table row.
    void Build(AttrBuild build, IFCRealObjectNode& node);

protected:
    // Gives an empty node set what the class operation would; false to have the operation run.
    virtual bool BuildFromCopy(AttrBuild /*build*/, IFCRealObjectNode& /*node*/) { return false; }
    // Runs the class operation of the row.
    void RunBuild(AttrBuild build, IFCRealObjectNode& node);
};

class CXAttributeSetFactoryHardCoded : public CXAttributeSetFactory {
public:
    static CXAttributeSetFactoryHardCoded& Instance();

    void AddRootAttributes(CXAttributeSet& set) override;
    void AddObjectAttributes(CXAttributeSet& set) override;
    void AddOwnerHistory(CXAttributeSet& set) override;
    void AddElementAttributes(CXAttributeSet& set) override;
    void BuildTransportElementAttributes(IFCRealObjectNode& node) override;
    void BuildElementNodeAttributes(IFCRealObjectNode& node) override;
    void BuildPileAttributes(IFCRealObjectNode& node) override;
    void BuildFootingAttributes(IFCRealObjectNode& node) override;
    void BuildRailingAttributes(IFCRealObjectNode& node) override;
    void BuildPropertySetNodeAttributes(IFCRealObjectNode& node) override;
    void BuildCoveringAttributes(IFCRealObjectNode& node) override;
    void BuildDoorWindowAttributes(IFCRealObjectNode& node) override;
    void BuildRoofAttributes(IFCRealObjectNode& node) override;
    void BuildRampAttributes(IFCRealObjectNode& node) override;
    void BuildSlabAttributes(IFCRealObjectNode& node) override;
    void BuildStairFlightAttributes(IFCRealObjectNode& node) override;
    void BuildStairAttributes(IFCRealObjectNode& node) override;
    void BuildObjectNodeAttributes(IFCRealObjectNode& node) override;
    void BuildSpaceAttributes(IFCRealObjectNode& node) override;
    void BuildStoreyAttributes(IFCRealObjectNode& node) override;
    void BuildProjectAttributes(IFCRealObjectNode& node) override;
    void BuildPropertySetAttributes(CXAttributeSet& set) override;
    void BuildComplexPropertyAttributes(CXAttributeSet& set) override;
    void BuildPropertyAttributes(CXAttributeSet& set) override;

    // Appends an attribute (a select for kind 5, set to "1"); a default text is applied and marks it set.
    // Null, nothing added, when memory runs out.
    static CXAttribute* AddAttribute(int32_t key, int32_t kind, bool readOnly, bool optional, const char* defaultText,
                                     CXAttributeSet& parent);
    static CXAttribute* AddAttributeText(int32_t key, int32_t kind, bool readOnly, bool optional,
                                         const CXString& defaultText, CXAttributeSet& parent);
    static CXAttributeSet* AddSet(int32_t key, bool readOnly, bool optional, CXAttributeSet& parent);

protected:
    // A node class's set is made once by its operation and copied into each node's set in one block.
    bool BuildFromCopy(AttrBuild build, IFCRealObjectNode& node) override;

private:
    // The element layer, then an enumeration of the key (optional unless told).
    void ElementWithEnumeration(IFCRealObjectNode& node, int32_t key, bool optional = true);

    // A node of each class operation's set, made on first use.
    std::unique_ptr<IFCRealObjectNode> made_[size_t(AttrBuild::Project) + 1];
};
