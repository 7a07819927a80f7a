// IFCTreeNodeFactory, the maker of model-tree nodes from their type codes; the rule of which spatial node may
// be added where; the template node of a host element's IFC export type; library-part kinds as node codes.
#pragma once

#include "foundation/CXString.h"

#include <cstdint>

class CXIfcTree;
class IFCTreeNode;
class IFCRealObjectNode;

class IFCTreeNodeFactory {
public:
    static IFCTreeNodeFactory& Instance();

    // A new node of the code's class, named by the naming kind (tree::kNaming...), with its attribute set
    // built when attach is set; null for a code without class or on any failure.
    IFCTreeNode* Create(int32_t nodeType, int32_t namingKind, bool attach, const char* name) const;
};

// Whether the tree browser may add a node of nodeType under a parent of parentType (spatial root list rule).
bool CanAddNodeOfType(const CXIfcTree& tree, int32_t nodeType, int32_t parentType);

// The template node of the IFC export type of a host element type (and, for objects, of its library part's
// kind), with its attribute set and standard property sets; the caller owns it. Null for unmapped types.
// label receives the IFC type text and icon the icon id (either may be null). libPartKind: the object kind of
// an object's library part (the tree cannot tell it; -1 or an unmapped kind gives no node).
IFCRealObjectNode* CreateTreeNodeForIfcType(int32_t hostType, int32_t libIndex, CXString* label, int16_t* icon,
                                            int32_t libPartKind = -1);

// The node type of a library-part kind; false with 0 for a kind above 82 (kinds not listed answer true, 0).
bool NodeTypeOfLibPartKind(int32_t kind, int32_t* code);
