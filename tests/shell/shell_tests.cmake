# Tests of the shell: the protocol and entry points, handlers, notifications and the data kept on host objects.
add_library(shell_test_session STATIC ShellSession.cpp)
target_link_libraries(shell_test_session PUBLIC ifc_shell test_support platform_host GTest::gtest)
target_include_directories(shell_test_session PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
foreach(name EntryPoints FileHandlers Notifications UserData ModulData ProgressTrace EnvironmentServices)
  ifc_add_gtest(shell_${name}Test SOURCES ${name}Test.cpp LINK shell_test_session)
endforeach()

# The real add-on library, loaded by the host's protocol side.
ifc_add_gtest(shell_AddOnLibraryTest SOURCES AddOnLibraryTest.cpp LINK platform_host)
target_compile_definitions(shell_AddOnLibraryTest PRIVATE REAL_ADDON_PATH="$<TARGET_FILE:ifc2x2_addon>")
add_dependencies(shell_AddOnLibraryTest ifc2x2_addon)

ifc_add_gtest(shell_HostServicesTest SOURCES HostServicesTest.cpp LINK test_support)
