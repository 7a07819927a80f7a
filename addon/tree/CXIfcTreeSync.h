// The model tree following the host model: the project, site and building nodes from the project's stored
// GlobalIds, one storey node per host story ordered by level, one node per host element of the synchronised
// types, and no node for a deleted element and no two for one element.
#pragma once

#include "foundation/Guid.h"

#include <cstdint>

class CXIfcBriselTree;
class CXProgress;
class IFCRealObjectNode;
class SideFileSetIndex;

namespace treesync {

// The spatial nodes from the GlobalIds the host project stores; true when it created the last node it tried.
bool BuildSpatialNodesFromProject(CXIfcBriselTree& tree, bool withSite);
bool EnsureSpatialNodes(CXIfcBriselTree& tree, bool withSite, const char* projectId, const char* siteId,
                        const char* buildingId);
// One storey node per host story under the building node, named after the story, ordered highest first; nodes
// of stories that are gone are removed.
void SyncStoreyNodes(CXIfcBriselTree& tree, CXProgress* progress);
// Removes the element nodes whose host element is gone; answers how many.
int32_t RemoveStaleElementNodes(CXIfcBriselTree& tree);
// Keeps the first node of every host element and removes the others; answers how many were removed.
int32_t RemoveDuplicateElementNodes(CXIfcBriselTree& tree);
// The node of one host element: created under its storey's node when create is set, else looked up, and named
// after the element's name field. Walls, columns, beams, windows, doors, slabs, roofs and zones have nodes;
// objects and lamps have one of their library part's kind (an object node of another type is replaced, and an
// object that stands for no IFC entity loses its node); other types answer null.
IFCRealObjectNode* UpdateElementNode(CXIfcBriselTree& tree, int32_t hostType, int32_t elemIndex,
                                     const char* globalId, bool create);
// A node of an element whose library part makes its entity from its own parameters (Name, Description,
// ObjectType, Tag and the type of a covering, railing, ramp or stair) leaves those attributes unset: the part's
// values go out, also after the user edits the part, until the user sets an attribute in the node.
void LeaveAttributesToPart(IFCRealObjectNode& node);
// One node per host element of the synchronised types; door and window nodes that are not under their
// element's storey move there; at the end every storey's children are sorted by label.
void SyncElementNodes(CXIfcBriselTree& tree, CXProgress* progress, bool fresh);
// Gives the node the property sets the side file recorded for its element (sets the definitions know, not
// already on the node; values into the single-value properties of the same name).
void MergeXmlPropertySets(IFCRealObjectNode* node, int32_t hostType, const GUID& guid, const SideFileSetIndex& side);
// Sorts the children of every storey node ascending by label (byte by byte, an empty label first; equal labels
// keep their order); a tree already in that order is left as it is.
void SortStoreyChildren(CXIfcBriselTree& tree);
// The whole tree synchronised with the host model; with a progress window unless silent.
void RefreshTree(CXIfcBriselTree& tree, bool silent);

} // namespace treesync
