# The test files of this family, relative to this folder.
set(family_sources
  GridGeometryTest.cpp
  GridImportTest.cpp
  GridsThroughAppTest.cpp)
