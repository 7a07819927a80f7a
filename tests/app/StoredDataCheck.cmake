# Runs every item of the add-on's menu on a project with stored add-on data, writing the project back with
# -o, and checks that the project's add-on data and module data come back byte for byte.
#   IFC2X2   the command line with its first words (program, --home FOLDER), separated by "|"
#   PROJECT  the project file with stored data
#   OUT      a folder for the written projects
#   ITEMS    how many menu items to run
string(REPLACE "|" ";" ifc2x2 "${IFC2X2}")
file(READ "${PROJECT}" original)
set(problems "")
foreach(key projectData moduleData)
  string(JSON expected_${key} ERROR_VARIABLE missing GET "${original}" ${key})
  if(missing)
    message(FATAL_ERROR "${PROJECT} holds no ${key}")
  endif()
endforeach()
# The options dialog is left with Cancel: its OK stores the property-set path choice in the project on purpose.
file(WRITE "${OUT}/stored-data-answers.txt" "dialog 32590\n  cancel\n")
foreach(item RANGE 1 ${ITEMS})
  set(written "${OUT}/stored-data-after-item-${item}.json")
  file(REMOVE "${written}")
  execute_process(COMMAND ${ifc2x2} --answers "${OUT}/stored-data-answers.txt" menu ${item} "${PROJECT}" -o "${written}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${written}")
    string(APPEND problems "menu item ${item}: exit code ${rc}, no project written\n${err}")
    continue()
  endif()
  file(READ "${written}" after)
  foreach(key projectData moduleData)
    string(JSON got ERROR_VARIABLE missing GET "${after}" ${key})
    if(missing)
      string(APPEND problems "menu item ${item}: ${key} is gone\n")
    elseif(NOT got STREQUAL expected_${key})
      string(APPEND problems "menu item ${item}: ${key} changed\n  before: ${expected_${key}}\n  after:  ${got}\n")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
