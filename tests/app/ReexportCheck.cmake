# A file imported into a new project and that project exported again: both runs succeed, the export passes the
# checker, and its report has no line that begins with "Error:".
#   IFC2X2    the command line and its options, words separated by "|"
#   FIXTURE   the file imported
#   OUT       a folder for the files
#   SCHEMA    the EXPRESS schema, CHECKER the checker (ifccheck.py)
string(REPLACE "|" ";" command "${IFC2X2}")
get_filename_component(name "${FIXTURE}" NAME_WE)
set(imported "${OUT}/${name}.json")
set(exported "${OUT}/${name}.ifc")
file(REMOVE "${imported}" "${exported}")
execute_process(COMMAND ${command} import "${FIXTURE}" -o "${imported}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the import exited ${rc}\n${out}${err}")
endif()
execute_process(COMMAND ${command} export "${imported}" -o "${exported}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the export exited ${rc}\n${out}${err}")
endif()
if(out MATCHES "(^|\n)Error:")
  message(FATAL_ERROR "the successful export reports an error:\n${out}")
endif()
execute_process(COMMAND python3 "${CHECKER}" --schema "${SCHEMA}" "${exported}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Result: +OK")
  message(FATAL_ERROR "the export does not pass the checker:\n${out}${err}")
endif()
