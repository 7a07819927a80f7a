# The sources of this family, relative to this folder.
set(family_sources
  RoofFromBrep.cpp
  SlabConverters.cpp
  SlabExport.cpp
  SlabHostShape.cpp
  SlabImport.cpp
  SlabLibPartExtrusion.cpp
  SlabOpenings.cpp
  SlabRootTypeRef.cpp)
