# Runs the README's first command's ifc2x2 part (its words after "build/release/bin/ifc2x2") with the program under
# test in a folder of its own and checks that it prints, on standard output alone, the line the README shows
# after the command; standard error stays empty.
#   README    the README
#   IFC2X2    the program, its words separated by "|" (a --home of its own)
#   SOURCE    the source tree (its examples/ are what the command names)
#   WORK      the folder to run in (made anew)
file(READ "${README}" readme)
if(NOT readme MATCHES "\n    bash [^\n]*build/release/bin/ifc2x2 ([^\n]*)\n\n    (wrote [^\n]*)\n")
  message(FATAL_ERROR "the README's first command and the line it prints were not found")
endif()
set(words "${CMAKE_MATCH_1}")
set(shown "${CMAKE_MATCH_2}")
if(words MATCHES "&&")
  message(FATAL_ERROR "the README's first command goes on after the export: ${words}")
endif()
separate_arguments(words UNIX_COMMAND "${words}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(CREATE_LINK "${SOURCE}/examples" "${WORK}/examples" SYMBOLIC)
string(REPLACE "|" ";" program "${IFC2X2}")
execute_process(COMMAND ${program} ${words} WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc STREQUAL "0" OR NOT out STREQUAL "${shown}\n" OR NOT err STREQUAL "")
  message(FATAL_ERROR "exit code ${rc}; the README shows\n${shown}\n--- stdout:\n${out}--- stderr:\n${err}")
endif()
