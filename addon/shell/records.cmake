# The element records, element creation, library parts, options and stores of the add-on shell.
if(NOT TARGET ifc_shell)
  ifc_add_library(ifc_shell STATIC ADDON
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostLayerRecords.cpp
    PUBLIC_INCLUDE ${CMAKE_SOURCE_DIR}/addon
    LINK ifc_foundation ifc_hostlayer)
endif()
target_sources(ifc_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HostLayerRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordEnvironment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordUtilities.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordsNeighbourServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ElemTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ElemDescriptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ElemHostOps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ElemPlacement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ElemLibParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ElemLibParams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ElemZonesStories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CXParamArray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibPartUnIdIndex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CXIfcOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CXIfcProjectStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Model3DIndex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CXDataContainer.cpp)
