# The sources of this family, relative to this folder.
set(family_sources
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
  WallOpeningsRead.cpp
  WallOpeningsReadStyles.cpp
  WallRegistry.cpp)
