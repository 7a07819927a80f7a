// The host's grouping elements on export: besides standing for grids, a grouping element groups the elements the
// host puts in it and the grouping elements it holds through their links.
#pragma once

class CXIfcExporter;

namespace elements {

// Writes, after every element of the export, an IfcGroup for each grouping element of the host that groups
// exported elements or holds such a grouping element, with one IfcRelAssignsToGroup of its members (nested
// groups among them); a grouping element that assigns nothing (a grid's, whose markers are written as its
// IfcGrid) is not written. Each group keeps its GlobalId with its grouping element.
void ExportHostGroups(CXIfcExporter& exporter);

} // namespace elements
