# The sources of this family, relative to this folder.
set(family_sources
  BeamColumnExport.cpp
  ElementExportSteps.cpp
  ElementImportSteps.cpp
  ElementShape.cpp
  ElementTypeObjects.cpp
  GenericElementExport.cpp
  ImportedGlobalIds.cpp
  MemberImport.cpp
  ObjectClassification.cpp
  ObjectConverters.cpp
  ObjectExtrudedParts.cpp
  ObjectImport.cpp
  ObjectKindExport.cpp
  ObjectLibPartMakers.cpp)
