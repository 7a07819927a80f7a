# The test files of this family, relative to this folder.
set(family_sources
  ExtrudedObjectsThroughAppTest.cpp
  ForeignFilesThroughAppTest.cpp
  GenericExportTest.cpp
  MembersThroughAppTest.cpp
  ObjectClassificationTest.cpp
  ObjectsThroughAppTest.cpp
  PropertyStepsThroughAppTest.cpp
  RootTypePartsThroughAppTest.cpp
  TreeObjectNodesTest.cpp
  TypeObjectsRoundTripTest.cpp)
