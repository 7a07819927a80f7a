// The model tree's part of an export: binding exported instances to their nodes (with the nodes' attributes
// and property sets), and the containers (ramps, roofs, stairs), zones and groups that only the tree knows.
// Every instance is created through the export context's factory and gets the run's owner history.
#pragma once

#include "binding/generated/entities/IfcObject.h"
#include "foundation/CXString.h"

#include <cstdint>
#include <set>
#include <string>

class CXIfcExporter;
class CXIfcTree;
class ElemTable;
enum class RecordIndex : int32_t;
class IFCRealObjectNode;

namespace treeexport {

// A GlobalId text of 22 characters from the digits, both letter cases, '_' and '$'.
bool IsValidGlobalIdText(const char* text);
// The node's GlobalId when it is valid, else a new one (a container, zone or group never gets an empty one).
CXString GlobalIdForNode(const IFCRealObjectNode& node);

} // namespace treeexport

// Writes the node's attributes and property sets onto handle and binds the handle to the node; nothing unless
// all three are given.
void BindExportedNode(CXIfcTree& tree, IFCRealObjectNode* node, const IfcAnyHandle& handle, CXIfcExporter& context);
// The node of the record's element GUID and node type, bound to handle; null when the tree has none.
IFCRealObjectNode* BindExportedElement(CXIfcTree& tree, int32_t nodeType, const ElemTable& table, RecordIndex record,
                                       const IfcAnyHandle& handle, CXIfcExporter& context);
// The node's attribute set written onto handle; false for a null node.
bool WriteNodeAttributes(CXIfcTree& tree, IFCRealObjectNode* node, const IfcAnyHandle& handle);
// The node's property sets written onto handle through the property handler; false for a null node.
bool WriteNodePropertySets(CXIfcTree& tree, IFCRealObjectNode* node, const IfcAnyHandle& handle,
                           CXIfcExporter& context);

// The containers of their node type that have exported parts; false without context or without such a node.
bool ExportRamps(CXIfcTree& tree, CXIfcExporter* context);
bool ExportRoofs(CXIfcTree& tree, CXIfcExporter* context);
bool ExportStairs(CXIfcTree& tree, CXIfcExporter* context);
bool ExportCurtainWalls(CXIfcTree& tree, CXIfcExporter* context);
// The container takes its parts' place in their storey relations and aggregates them.
bool ExportContainerAggregation(CXIfcExporter& context, const IfcObject_Hnd& container,
                                const IfcTypedAggregate<IfcObject_Hnd>& parts);
// The zones and groups of their folders; false without context or when the folder is missing or empty.
// The zones and groups of the tree's folders; the GlobalIds of those written are added to written (when given).
bool ExportZones(CXIfcTree& tree, CXIfcExporter* context, std::set<std::string>* written = nullptr);
bool ExportGroups(CXIfcTree& tree, CXIfcExporter* context, std::set<std::string>* written = nullptr);
