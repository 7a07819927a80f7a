# The test files of this family, relative to this folder.
set(family_sources
  CoveringMenuTest.cpp
  RailingPartsThroughAppTest.cpp
  RoofFamilyTest.cpp
  RoofsThroughAppTest.cpp)
