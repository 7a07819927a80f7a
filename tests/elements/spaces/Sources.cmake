# The test files of this family, relative to this folder.
set(family_sources
  SpaceExportTest.cpp
  SpacesThroughAppTest.cpp
  ZoneWithoutAreaTest.cpp)
