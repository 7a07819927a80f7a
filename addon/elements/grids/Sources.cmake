# The sources of this family, relative to this folder.
set(family_sources
  GridConverters.cpp
  GridExport.cpp
  GridImport.cpp
  GroupExport.cpp)
