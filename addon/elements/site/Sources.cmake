# The sources of this family, relative to this folder.
set(family_sources HostMesh.cpp SiteConverters.cpp SiteExport.cpp SiteGeometry.cpp SiteImport.cpp)
