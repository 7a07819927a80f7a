# The sources of this family, relative to this folder.
set(family_sources
  BrepWall.cpp
  ClippingOpenings.cpp
  CXOpening.cpp
  CXWallItem.cpp
  DoorWindowParams.cpp
  DoorWindowStyles.cpp
  WallConnections.cpp
  WallConverters.cpp
  WallExport.cpp
  WallImport.cpp
  WallImportOpeningDefaults.cpp
  WallRead.cpp
  WallRegistry.cpp)
