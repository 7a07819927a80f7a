# Shared build helpers: warnings, subsystem libraries and tests.

add_library(ifc_warnings INTERFACE)
target_compile_options(ifc_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
# g++ 12 reports a false -Wrestrict overlap on "literal" + std::string in optimised builds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(ifc_warnings INTERFACE -Wno-restrict)
endif()
if(IFC2X2_WERROR)
  target_compile_options(ifc_warnings INTERFACE -Werror)
endif()

# ifc_add_library(NAME [STATIC|SHARED] SOURCES ... [PUBLIC_INCLUDE dir] [LINK ...])
# A subsystem library; add-on subsystems also register themselves for the add-on shared library.
function(ifc_add_library name)
  cmake_parse_arguments(A "STATIC;SHARED;ADDON" "" "SOURCES;PUBLIC_INCLUDE;LINK" ${ARGN})
  set(kind STATIC)
  if(A_SHARED)
    set(kind SHARED)
  endif()
  add_library(${name} ${kind} ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_LINK} PRIVATE ifc_warnings)
  if(A_PUBLIC_INCLUDE)
    target_include_directories(${name} PUBLIC ${A_PUBLIC_INCLUDE})
  endif()
  if(A_ADDON)
    set_property(GLOBAL APPEND PROPERTY IFC2X2_ADDON_LIBS ${name})
  endif()
endfunction()

# ifc_add_gtest(NAME SOURCES ... LINK ...): one GoogleTest program registered with CTest.
function(ifc_add_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINK} GTest::gtest GTest::gmock GTest::gtest_main ifc_warnings)
  # GoogleTest's headers are the largest part of every test file: parse them once per program.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  target_compile_definitions(${name} PRIVATE
    IFC2X2_SCHEMA_EXP="${IFC2X2_SCHEMA_EXP}"
    IFC2X2_SCHEMA_XSD="${IFC2X2_SCHEMA_XSD}"
    IFC2X2_IFCCHECK="${IFC2X2_SHARED_TOOLS_DIR}/ifccheck.py"
    IFC2X2_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    IFC2X2_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)
endfunction()
