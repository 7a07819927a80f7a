# Tests of the element records, element creation, library parts, options and stores.
set(records_test_sources)
foreach(name ElemTableTest ElemPlacementTest ElemLibPartTest ElemZoneStoryTest RecordUtilitiesTest OptionsTest ProjectStoreTest
             LibPartUnIdIndexTest Model3DIndexTest ElemDataContainerTest Host3DComponentTest)
  if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/${name}.cpp")
    list(APPEND records_test_sources ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  endif()
endforeach()
if(records_test_sources)
  ifc_add_gtest(records_tests SOURCES ${records_test_sources} LINK test_support ifc_shell)
endif()
