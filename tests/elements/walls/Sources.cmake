# The test files of this family, relative to this folder.
set(family_sources
  ClippingOpeningsTest.cpp
  DoorWindowParamsTest.cpp
  DoorWindowStylesTest.cpp
  WallConnectionsTest.cpp
  WallExportTest.cpp
  WallImportTest.cpp
  WallItemTest.cpp
  WallRunTest.cpp)
