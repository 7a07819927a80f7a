// The spatial frame of an import: the project's units and spatial structure (sites, buildings), and the
// building and storey import: storeys found wherever the file relates them, ordered by elevation, one host
// story each with its tree node, then their contents and the building's other objects through the dispatch.
#pragma once

#include "binding/IfcTypedAggregate.h"
#include "binding/generated/entities/IfcBuilding.h"
#include "binding/generated/entities/IfcBuildingStorey.h"
#include "binding/generated/entities/IfcObject.h"
#include "binding/generated/entities/IfcProduct.h"

#include <cstdint>
#include <vector>

class CXIfcImporter;
class ElemTable;
enum class RecordIndex : int32_t;
class IfcProject_Hnd;
class IfcRelDecomposes_Hnd;
class IfcRelContainedInSpatialStructure_Hnd;

namespace import {

// The height (z) of a product's placement origin in the file's length units, following PlacementRelTo (a
// chain longer than the walk's limit, or one that loops, ends the walk where it is).
double PlacementHeight(const IfcProduct_Hnd& product);

// The file units per SI unit of the project's unit assignment (length, area, volume, plane angle) into the
// context and into the program-wide unit factors, through which every reader of the run converts. A kind the
// assignment does not give, or gives in a unit the import does not know, takes the default (millimetres,
// square and cubic metres, degrees).
void ReadProjectUnits(CXIfcImporter& importer, const IfcProject_Hnd& project);

// The project's spatial structure: the sites and buildings of its decompositions, each building through
// ImportBuilding. Relations that lead back to a site or building already on the walk are not followed.
void ImportIfcProject(CXIfcImporter& importer);

using StoreyList = std::vector<IfcBuildingStorey_Hnd>;
using ObjectList = std::vector<IfcObject_Hnd>;

bool CollectStoreysFromDecomposition(const IfcTypedAggregate<IfcRelDecomposes_Hnd>& relations, StoreyList* storeys,
                                     ObjectList* others, int32_t depth);
bool CollectStoreysFromContainment(const IfcTypedAggregate<IfcRelContainedInSpatialStructure_Hnd>& relations,
                                   StoreyList* storeys, ObjectList* others, int32_t depth);
// Ascending elevation; storeys of one elevation keep their order in the list.
bool SortStoreysByElevation(StoreyList* storeys, double lengthFactor);
// The storey's elevation in host metres: its Elevation when set and not 0, else its placement height.
double StoreyElevation(const IfcBuildingStorey_Hnd& storey, double lengthFactor);
// Fills story record `index` of the table for the storey; 0 when filled, -1 when the storey has no story (its
// level lies beyond what a project reaches, named in a line).
int32_t StoreyRecordFromIfc(CXIfcImporter& importer, const IfcBuilding_Hnd& building,
                            const IfcBuildingStorey_Hnd& storey, ElemTable& table, RecordIndex index);

// The building and storey steps on the context's building and current storey.
void ImportBuilding(CXIfcImporter& importer);
void ImportStorey(CXIfcImporter& importer);
void ProcessStoreyContent(CXIfcImporter& importer);

} // namespace import
