# The test files of this family, relative to this folder.
set(family_sources
  GenericExportTest.cpp
  MembersThroughAppTest.cpp
  ObjectClassificationTest.cpp
  ObjectsThroughAppTest.cpp
  PropertyStepsThroughAppTest.cpp
  TreeObjectNodesTest.cpp)
