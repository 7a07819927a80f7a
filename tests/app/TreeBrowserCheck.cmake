# Works in the tree browser of PROJECT with ANSWERS and saves the project, then opens the browser on the saved
# project: the renamed wall, the stair with the dropped slab under it, and no roof must be listed.
#   IFC2X2   the command line and its options, words separated by "|"
#   PROJECT  the project file
#   ANSWERS  the answers of the first run
#   OUT      a folder for the saved project
string(REPLACE "|" ";" command "${IFC2X2}")
# The dialogs' items are read from the echo, which only --verbose shows whole.
list(APPEND command --verbose)
set(saved "${OUT}/tree-browser.json")
file(REMOVE "${saved}")
execute_process(COMMAND ${command} --answers "${ANSWERS}" menu 2 "${PROJECT}" -o "${saved}" RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR err MATCHES "note:")
  message(FATAL_ERROR "the first run exited ${rc}\n${out}${err}")
endif()
execute_process(COMMAND ${command} menu 2 "${saved}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the second run exited ${rc}\n${out}${err}")
endif()
foreach(expected "North wall \\( IfcWall \\)"
                 "Stairs\n[^\n]* Stair \\( IfcStair \\)\n[^\n]*Attributes\n[^\n]*Property sets\n[^\n]*Slabs\n[^\n]*--- \\( IfcSlab \\)")
  if(NOT err MATCHES "${expected}")
    message(FATAL_ERROR "the saved tree lacks '${expected}':\n${err}")
  endif()
endforeach()
# The created container carries its fixed label; the house's own roof part is "--- ( IfcRoof )".
if(err MATCHES " Roof \\( IfcRoof \\)")
  message(FATAL_ERROR "the deleted roof is still in the saved tree:\n${err}")
endif()
