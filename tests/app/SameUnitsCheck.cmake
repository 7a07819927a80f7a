# Imports the same building written in metres (angles in radians) and in millimetres (angles in degrees); both
# files pass the checker, and the two projects agree within the tolerance and hold the building at its size.
#   IFC2X2    the command line and its options, words separated by "|" (each import gets its own home folder)
#   METRE     the file in metres; MILLIMETRE the file in millimetres
#   OUT       a folder for the two project files
#   IFCCHECK  the checker; SCHEMA the EXPRESS schema; COMPARE the project comparison script
string(REPLACE "|" ";" command "${IFC2X2}")
foreach(file IN ITEMS "${METRE}" "${MILLIMETRE}")
  execute_process(COMMAND python3 ${IFCCHECK} --schema ${SCHEMA} ${file} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the checker rejects ${file}:\n${out}")
  endif()
endforeach()
set(projects "")
foreach(unit IN ITEMS metre millimetre)
  string(TOUPPER "${unit}" key)
  set(project "${OUT}/units-${unit}.json")
  file(REMOVE "${project}")
  file(REMOVE_RECURSE "${OUT}/units-home-${unit}")
  execute_process(COMMAND ${command} --home "${OUT}/units-home-${unit}" import "${${key}}" -o "${project}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the import of ${${key}} exited ${rc}\n${out}${err}")
  endif()
  if(NOT out MATCHES "Processed: 5, failed: 0, not converted to QV element: 0")
    message(FATAL_ERROR "the import of ${${key}} did not convert all five elements:\n${out}")
  endif()
  list(APPEND projects "${project}")
endforeach()
# The building at its size: the upper story at 3.2 m, the column at (3, 4) and 2.8 high.
file(READ "${OUT}/units-metre.json" metre)
if(NOT metre MATCHES "\"name\": \"First Floor\",\n *\"level\": 3.2,"
   OR NOT metre MATCHES "\"type\": \"column\",[^}]*\"position\": \\[3.0, 4.0\\],\n *\"height\": 2.8,")
  message(FATAL_ERROR "the building in metres is not at its size:\n${metre}")
endif()
execute_process(COMMAND python3 ${COMPARE} ${projects} --tolerance 1e-6 RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the projects from metres and millimetres differ:\n${out}")
endif()
