# The sources of this family, relative to this folder.
set(family_sources
  BrepWall.cpp
  ClippingOpenings.cpp
  CXOpening.cpp
  CXWallItem.cpp
  DoorWindowParams.cpp
  DoorWindowImport.cpp
  DoorWindowStyles.cpp
  OpeningImport.cpp
  WallConnections.cpp
  WallConverters.cpp
  WallExport.cpp
  WallImport.cpp
  WallRead.cpp
  WallOpeningsRead.cpp
  WallOpeningsReadStyles.cpp
  WallRegistry.cpp)
