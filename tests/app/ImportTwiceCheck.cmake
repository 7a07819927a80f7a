# Imports INPUT into a new project, then again into the project the first import wrote; the second project
# file must equal the first.
#   IFC2X2  the command line and its options, words separated by "|"
#   INPUT   the IFC file
#   OUT     a folder for the two project files
string(REPLACE "|" ";" command "${IFC2X2}")
set(first "${OUT}/import-once.json")
set(second "${OUT}/import-twice.json")
file(REMOVE "${first}" "${second}")
execute_process(COMMAND ${command} import "${INPUT}" -o "${first}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the first import exited ${rc}")
endif()
execute_process(COMMAND ${command} import "${INPUT}" "${first}" -o "${second}" RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the second import exited ${rc}\n${out}${err}")
endif()
file(READ "${first}" once)
file(READ "${second}" twice)
if(NOT once STREQUAL twice)
  message(FATAL_ERROR "the second import changed the project:\n--- once:\n${once}\n--- twice:\n${twice}")
endif()
