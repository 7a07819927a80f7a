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

# The test programs' own code is compiled without optimisation, whatever the build type: it is most of the
# build's compile time and little of the tests' run time. The code under test keeps the build type's flags.
set(IFC2X2_TEST_COMPILE_OPTIONS "-O0" CACHE STRING "Compile options of the tests' own code, after the build type's")

# The paths every test program is compiled with.
function(ifc_test_definitions target)
  target_compile_definitions(${target} PRIVATE
    IFC2X2_SCHEMA_EXP="${IFC2X2_SCHEMA_EXP}"
    IFC2X2_SCHEMA_XSD="${IFC2X2_SCHEMA_XSD}"
    IFC2X2_IFCCHECK="${IFC2X2_SHARED_TOOLS_DIR}/ifccheck.py"
    IFC2X2_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    IFC2X2_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()

# ifc_add_gtest(NAME SOURCES ... LINK ...): one GoogleTest program registered with CTest.
function(ifc_add_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINK} GTest::gtest GTest::gmock GTest::gtest_main ifc_warnings)
  # GoogleTest's headers are the largest part of every test file: parsed once for the whole build (one
  # precompiled header of about 100 MB, shared by every test program rather than one per program).
  if(NOT TARGET ifc_gtest_pch)
    # An executable of its own, so that the header is compiled with the test programs' code-model flags.
    file(WRITE ${CMAKE_BINARY_DIR}/ifc_gtest_pch.cpp "int main() { return 0; }\n")
    add_executable(ifc_gtest_pch EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/ifc_gtest_pch.cpp)
    target_link_libraries(ifc_gtest_pch PRIVATE GTest::gtest GTest::gmock ifc_warnings)
    target_compile_options(ifc_gtest_pch PRIVATE ${IFC2X2_TEST_COMPILE_OPTIONS})
    ifc_test_definitions(ifc_gtest_pch)
    target_precompile_headers(ifc_gtest_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${name} REUSE_FROM ifc_gtest_pch)
  target_compile_options(${name} PRIVATE ${IFC2X2_TEST_COMPILE_OPTIONS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  ifc_test_definitions(${name})
  # The ifcXML files a test writes are validated by a program of the tests (support/IfcChecker.h).
  if(TARGET ifcxml_validate)
    add_dependencies(${name} ifcxml_validate)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${IFC2X2_TEST_TIMEOUT})
endfunction()

# ifc_add_fuzz_target(NAME SOURCES ... LINK ... INSTRUMENT libs... SEEDS folders... [INCLUDE dirs...])
# A libFuzzer target (clang, IFC2X2_BUILD_FUZZ=ON): the libraries under test get coverage instrumentation and
# the address sanitizer, the target links libFuzzer. SEEDS are its fixture folders, its own first (relative to
# the source tree); scripts/fuzz seeds the target from them (a *.dict file in the first is its dictionary).
function(ifc_add_fuzz_target name)
  cmake_parse_arguments(A "" "" "SOURCES;LINK;INSTRUMENT;INCLUDE;SEEDS" ${ARGN})
  foreach(lib ${A_INSTRUMENT})
    if(TARGET ${lib})
      get_target_property(kind ${lib} TYPE)
      if(NOT kind STREQUAL "INTERFACE_LIBRARY")
        target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
      endif()
    endif()
  endforeach()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINK} ifc_warnings)
  target_include_directories(${name} PRIVATE ${A_INCLUDE})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address -fno-omit-frame-pointer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
  set_property(TARGET ${name} PROPERTY IFC2X2_FUZZ_SEEDS ${A_SEEDS})
  set_property(GLOBAL APPEND PROPERTY IFC2X2_FUZZ_TARGETS ${name})
endfunction()

# After every folder joined: one build target `fuzz` for all fuzz targets, and the list scripts/fuzz runs
# (build/<preset>/fuzz-targets.txt: a program and its seed folders per line, its own first).
function(ifc_finish_fuzz_targets)
  get_property(targets GLOBAL PROPERTY IFC2X2_FUZZ_TARGETS)
  set(lines "")
  foreach(t ${targets})
    get_target_property(seeds ${t} IFC2X2_FUZZ_SEEDS)
    if(NOT seeds)
      message(FATAL_ERROR "fuzz target ${t} names no seed folder")
    endif()
    list(TRANSFORM seeds PREPEND "${CMAKE_SOURCE_DIR}/")
    list(JOIN seeds " " seeds)
    string(APPEND lines "$<TARGET_FILE:${t}> ${seeds}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${lines}")
  add_custom_target(fuzz DEPENDS ${targets})
endfunction()
