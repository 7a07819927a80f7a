# The test files of this family, relative to this folder.
set(family_sources HostMeshTest.cpp SiteGeometryTest.cpp ProjectOffsetThroughAppTest.cpp SiteLocationTest.cpp
  SiteThroughAppTest.cpp)
