# The test files of this family, relative to this folder.
set(family_sources HostMeshTest.cpp SiteGeometryTest.cpp SiteLocationTest.cpp SiteThroughAppTest.cpp)
