# The sources of this family, relative to this folder.
set(family_sources
  SpaceConverters.cpp
  SpaceExport.cpp
  SpaceImport.cpp)
