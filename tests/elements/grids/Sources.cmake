# The test files of this family, relative to this folder.
set(family_sources
  GridGeometryTest.cpp
  GridHostTest.cpp
  GridImportTest.cpp
  GridsThroughAppTest.cpp)
