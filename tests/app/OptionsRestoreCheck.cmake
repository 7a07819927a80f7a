# "Restore Default" in "Options..." shows the defaults; Cancel afterwards leaves the saved data-manager connection
# ("edmParam.dat", written by an export) and the options file as they were, and only OK empties the connection
# file and saves the defaults.
#   IFC2X2    the command line, its words separated by "|" (without --home)
#   HOME      a folder for the host's files (emptied first)
#   PROJECT   the project; OUT the folder for the answers files and the exported file
#   IFCCHECK  the checker; SCHEMA the EXPRESS schema
string(REPLACE "|" ";" command "${IFC2X2}")
# The dialogs' items are read from the echo, which only --verbose shows whole.
list(APPEND command --verbose)
file(REMOVE_RECURSE "${HOME}")
set(prefs "${HOME}/Preferences/Halvorsten")
set(exported "${OUT}/options-restore-export.ifc")
file(REMOVE "${exported}")

function(run what)
  execute_process(COMMAND ${command} --home ${HOME} ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: exit ${rc}\n${out}\n${err}")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_size file size what)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${what}: ${file} is missing")
  endif()
  file(SIZE "${file}" actual)
  if(NOT actual EQUAL size)
    message(FATAL_ERROR "${what}: ${file} holds ${actual} bytes, not ${size}")
  endif()
endfunction()

# An export saves the connection it used.
run("export" export ${PROJECT} -o ${exported})
execute_process(COMMAND python3 ${IFCCHECK} --schema ${SCHEMA} ${exported} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${exported} does not pass the checker:\n${out}")
endif()
expect_size("${prefs}/edmParam.dat" 2312 "after the export")
# Length unit Inch saved first, so that the defaults differ from what is saved.
file(WRITE "${OUT}/options-restore-inch.txt" "dialog 32590\n  select 9 3\n  ok\n")
run("options saved" --answers ${OUT}/options-restore-inch.txt menu 3 ${PROJECT})
file(SHA256 "${prefs}/IFC2XPOption.dat" options_before)
file(SHA256 "${prefs}/edmParam.dat" connection_before)

file(WRITE "${OUT}/options-restore-cancel.txt" "dialog 32590\n  click 3\n  cancel\n")
run("Restore Default, Cancel" --answers ${OUT}/options-restore-cancel.txt menu 3 ${PROJECT})
expect_size("${prefs}/edmParam.dat" 2312 "after Restore Default and Cancel")
file(SHA256 "${prefs}/edmParam.dat" connection_after)
file(SHA256 "${prefs}/IFC2XPOption.dat" options_after)
if(NOT connection_after STREQUAL connection_before)
  message(FATAL_ERROR "Restore Default and Cancel changed the saved connection")
endif()
if(NOT options_after STREQUAL options_before)
  message(FATAL_ERROR "Restore Default and Cancel changed the options file")
endif()

file(WRITE "${OUT}/options-restore-ok.txt" "dialog 32590\n  click 3\n  ok\n")
run("Restore Default, OK" --answers ${OUT}/options-restore-ok.txt menu 3 ${PROJECT})
expect_size("${prefs}/edmParam.dat" 0 "after Restore Default and OK")
run("options shown again" menu 3 ${PROJECT})
if(NOT err MATCHES "9 popup \"Length Unit\"\nifc2x2:         1\\. Meter\nifc2x2:       > 2\\. Millimeter")
  message(FATAL_ERROR "the defaults were not saved by OK\n${err}")
endif()
