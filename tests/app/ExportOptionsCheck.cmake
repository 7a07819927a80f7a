# The options dialog before an export, answered from a file: a name typed on its "Person" page reaches the
# written file's owner history and stays for the next export (the defaults file); Cancel ends the export with
# nothing written; an export from the 3D window with the default options writes its file. Every written file
# passes the independent checker.
#   IFC2X2    the command line, its words separated by "|" (without --home)
#   HOME      a folder for the host's files (emptied first)
#   PROJECT   the project; OUT the folder for the answers files and the exported files
#   IFCCHECK  the checker; SCHEMA the EXPRESS schema
string(REPLACE "|" ";" command "${IFC2X2}")
# The dialogs' items are read from the echo, which only --verbose shows whole.
list(APPEND command --verbose)
file(REMOVE_RECURSE "${HOME}")
set(first "${OUT}/options-export-1.ifc")
set(second "${OUT}/options-export-2.ifc")
set(cancelled "${OUT}/options-export-cancelled.ifc")
set(window3d "${OUT}/options-export-3d.ifc")
file(REMOVE "${first}" "${second}" "${cancelled}" "${window3d}")

function(run expected)
  execute_process(COMMAND ${command} --home ${HOME} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected)
    message(FATAL_ERROR "ifc2x2 ${ARGN} exited ${rc}, expected ${expected}\n${out}${err}")
  endif()
  set(last_err "${err}" PARENT_SCOPE)
endfunction()

function(check file)
  execute_process(COMMAND python3 ${IFCCHECK} --schema ${SCHEMA} ${file} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${file} does not pass the checker:\n${out}")
  endif()
endfunction()

# Person page (base 51): item 4 the family name, item 6 the given name; Organization page (base 72): item 4 the name.
file(WRITE "${OUT}/options-person.txt"
  "dialog 32590\n  text 55 \"Larsen\"\n  text 57 \"Ingrid\"\n  text 76 \"Fjord Planning\"\n  ok\n")
run(0 --answers ${OUT}/options-person.txt export ${PROJECT} -o ${first})
if(NOT last_err MATCHES "dialog 32590")
  message(FATAL_ERROR "the export did not show the options dialog\n${last_err}")
endif()
file(READ "${first}" content)
if(NOT content MATCHES "IFCPERSON\\([^;]*'Larsen','Ingrid'" OR NOT content MATCHES "IFCORGANIZATION\\([^;]*'Fjord Planning'")
  message(FATAL_ERROR "the owner history does not name the person and organisation typed in the dialog")
endif()
check("${first}")

# The next export, with the dialog's defaults, writes the names the defaults file kept.
run(0 export ${PROJECT} -o ${second})
file(READ "${second}" content)
if(NOT content MATCHES "IFCPERSON\\([^;]*'Larsen','Ingrid'")
  message(FATAL_ERROR "the person typed in the dialog did not stay for the next export")
endif()

# Cancel ends the export: no file.
file(WRITE "${OUT}/options-cancel.txt" "dialog 32590\n  cancel\n")
execute_process(COMMAND ${command} --home ${HOME} --answers ${OUT}/options-cancel.txt export ${PROJECT} -o ${cancelled}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXISTS "${cancelled}")
  message(FATAL_ERROR "a cancelled options dialog still wrote the file (exit ${rc})\n${err}")
endif()

# From the 3D window, with the default save scope ("All"): the example house shows its zones there and has a
# selection, so the check ends the export and says why; a copy without either is written from the 3D window.
execute_process(COMMAND ${command} --home ${HOME} export ${PROJECT} -o ${window3d} --3d
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXISTS "${window3d}" OR NOT out MATCHES "Problems with the 3D window geometry:\n- There is active selection[^\n]*\n- Zones are visible\n")
  message(FATAL_ERROR "the 3D window check of the example house did not end the export with its report (exit ${rc})\n${out}${err}")
endif()
file(READ "${PROJECT}" house)
string(REPLACE "\"mesh\", \"zone\"]" "\"mesh\"]" house "${house}")
string(REGEX REPLACE "\"selection\": [[][^]]*[]]" "\"selection\": []" house "${house}")
get_filename_component(folder "${PROJECT}" DIRECTORY)
string(REPLACE "\"libraries\": [\"library\"]" "\"libraries\": [\"${folder}/library\"]" house "${house}")
set(plain "${OUT}/house-without-zones-in-3d.json")
file(WRITE "${plain}" "${house}")
execute_process(COMMAND ${command} --home ${HOME} export ${plain} -o ${window3d} --3d
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${window3d}")
  message(FATAL_ERROR "the export from the 3D window wrote nothing (exit ${rc})\n${out}${err}")
endif()
check("${window3d}")

# A defaults file that cannot be written (a folder stands in its place): the dialog's OK says so, and the names
# typed still reach this export's file.
file(GLOB_RECURSE kept "${HOME}/*/_edm_person_org_t2x2_.ifc")
list(LENGTH kept count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the defaults file was not found in the home (${kept})")
endif()
file(REMOVE "${kept}")
file(MAKE_DIRECTORY "${kept}")
set(unsaved "${OUT}/options-export-unsaved.ifc")
file(WRITE "${OUT}/options-person-unsaved.txt" "dialog 32590\n  text 55 \"Berg\"\n  ok\n")
execute_process(COMMAND ${command} --home ${HOME} --answers ${OUT}/options-person-unsaved.txt export ${PROJECT}
                        -o ${unsaved}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT "${out}${err}" MATCHES "The person and organization could not be saved to \"[^\"]*_edm_person_org_t2x2_.ifc\"")
  message(FATAL_ERROR "a defaults file that could not be written was not told (exit ${rc})\n${out}${err}")
endif()
file(READ "${unsaved}" content)
if(NOT content MATCHES "IFCPERSON\\([^;]*'Berg'")
  message(FATAL_ERROR "the person typed in the dialog did not reach the file when the defaults could not be saved")
endif()
check("${unsaved}")
file(REMOVE_RECURSE "${kept}")
