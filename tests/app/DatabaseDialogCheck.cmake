# The option "Show EDM database dialog before Save and Load" through the command line: switched on in the
# options dialog, it shows the database dialog before a file is read ("Reading the STEP file") and before one
# is written ("Writing the STEP file", with the box that keeps instance numbers); Cancel there ends the run with
# nothing written, OK goes on to a project or a file (which passes the checker). With the option off, neither run
# shows the dialog.
#   IFC2X2    the command line, its words separated by "|" (without --home)
#   HOME      a folder for the host's files (emptied first)
#   PROJECT   the project to export; INPUT the file to import; OUT the folder for answers and written files
#   IFCCHECK  the checker; SCHEMA the EXPRESS schema
string(REPLACE "|" ";" command "${IFC2X2}")
# The dialogs' items are read from the echo, which only --verbose shows whole.
list(APPEND command --verbose)
file(REMOVE_RECURSE "${HOME}" "${HOME}-off")
set(imported "${OUT}/database-dialog-imported.json")
set(exported "${OUT}/database-dialog-exported.ifc")
set(not_imported "${OUT}/database-dialog-not-imported.json")
set(not_exported "${OUT}/database-dialog-not-exported.ifc")
file(REMOVE "${imported}" "${exported}" "${not_imported}" "${not_exported}")

function(run home expected)
  execute_process(COMMAND ${command} --home ${home} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected)
    message(FATAL_ERROR "ifc2x2 ${ARGN} exited ${rc}, expected ${expected}\n${out}${err}")
  endif()
  set(last_err "${err}" PARENT_SCOPE)
endfunction()

# Without the option: no database dialog.
foreach(words "import;${INPUT};-o;${imported}" "export;${PROJECT};-o;${exported}")
  run(${HOME}-off 0 ${words})
  if(last_err MATCHES "dialog 32415")
    message(FATAL_ERROR "the database dialog was shown with its option off\n${last_err}")
  endif()
endforeach()
file(REMOVE "${imported}" "${exported}")

# Miscellaneous page (base 87), item 6: the option.
file(WRITE "${OUT}/database-dialog-option.txt" "dialog 32590\n  check 93 on\n  ok\n")
run(${HOME} 0 --answers ${OUT}/database-dialog-option.txt menu 3 ${PROJECT})
file(WRITE "${OUT}/database-dialog-cancel.txt" "dialog 32415\n  cancel\n")

run(${HOME} 1 --answers ${OUT}/database-dialog-cancel.txt import ${INPUT} -o ${not_imported})
if(NOT last_err MATCHES "dialog 32415 \"Reading the STEP file\"" OR EXISTS "${not_imported}")
  message(FATAL_ERROR "a cancelled database dialog did not end the import with nothing written\n${last_err}")
endif()
run(${HOME} 0 import ${INPUT} -o ${imported})
if(NOT last_err MATCHES "dialog 32415 \"Reading the STEP file\"" OR last_err MATCHES "Keep EDM Instance Number"
   OR NOT EXISTS "${imported}")
  message(FATAL_ERROR "the import did not show the database dialog before it read the file\n${last_err}")
endif()

run(${HOME} 1 --answers ${OUT}/database-dialog-cancel.txt export ${PROJECT} -o ${not_exported})
if(NOT last_err MATCHES "dialog 32415 \"Writing the STEP file\"" OR EXISTS "${not_exported}")
  message(FATAL_ERROR "a cancelled database dialog did not end the export with nothing written\n${last_err}")
endif()
run(${HOME} 0 export ${PROJECT} -o ${exported})
if(NOT last_err MATCHES "dialog 32415 \"Writing the STEP file\"\n(ifc2x2: [^\n]*\n)*ifc2x2:   16 check [^\n]*Keep EDM Instance Number")
  message(FATAL_ERROR "the export did not show the database dialog with its keep-numbers box\n${last_err}")
endif()
execute_process(COMMAND python3 ${IFCCHECK} --schema ${SCHEMA} ${exported} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${exported} does not pass the checker:\n${out}")
endif()
