# The test files of this family, relative to this folder.
set(family_sources
  ClippingOpeningsTest.cpp
  DoorWindowImportAppTest.cpp
  DoorWindowObjectExportTest.cpp
  DoorWindowImportHouseTest.cpp
  DoorWindowImportTest.cpp
  DoorWindowParamsTest.cpp
  DoorWindowStylesTest.cpp
  FillerPartsTest.cpp
  OpeningImportRoundTripTest.cpp
  OpeningImportTest.cpp
  WallConnectionsTest.cpp
  WallExportTest.cpp
  WallImportTest.cpp
  WallItemTest.cpp
  WallRunTest.cpp
  WallSectionsTest.cpp)
