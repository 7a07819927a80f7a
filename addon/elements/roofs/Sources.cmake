# The sources of this family, relative to this folder.
set(family_sources
  CoveringAssociation.cpp
  RoofConverters.cpp
  RoofFamilyExport.cpp
  RoofFamilyImport.cpp)
