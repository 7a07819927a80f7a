# The sources of this family, relative to this folder.
set(family_sources
  FixedExtrudedPart.cpp
  OpeningImport.cpp)
