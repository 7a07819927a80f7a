# The test files of this family, relative to this folder.
set(family_sources
  SlabHostShapeTest.cpp
  SlabOpeningsThroughAppTest.cpp
  SlabsThroughAppTest.cpp
  WholeCircleSlabsThroughAppTest.cpp)
