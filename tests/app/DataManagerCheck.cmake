# The data-manager commands of the menu end to end: "Export to Local EDM database" (item 14) writes PROJECT into a
# model of the local database, "Import from Local EDM database" (item 13) reads that model into an empty project;
# a model the database does not hold imports nothing and fails.
#   IFC2X2   the command line, words separated by "|"
#   HOME     the host's home folder (emptied first: a fresh local database)
#   PROJECT  the project exported
#   EMPTY    a project with one story and no elements
#   MODEL    answers that name the model; MISSING answers that name a model the database lacks
#   OUT      a folder for the project files
string(REPLACE "|" ";" command "${IFC2X2}")
# The dialogs' items are read from the echo, which only --verbose shows whole.
list(APPEND command --verbose)
list(APPEND command --home "${HOME}")
file(REMOVE_RECURSE "${HOME}")
set(from_db "${OUT}/from-database.json")
set(from_missing "${OUT}/from-missing-model.json")
file(REMOVE "${from_db}" "${from_missing}")

function(run_step what expect_err)
  execute_process(COMMAND ${command} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} exited ${rc}\n${out}${err}")
  endif()
  if(expect_err AND NOT err MATCHES "${expect_err}")
    message(FATAL_ERROR "${what}: standard error does not match '${expect_err}'\n${err}")
  endif()
  set(step_out "${out}" PARENT_SCOPE)
endfunction()

run_step("the export to the local database" "dialog 32415 \"Export to Local EDM database\""
         --answers "${MODEL}" menu 14 "${PROJECT}")
if(NOT EXISTS "${HOME}/Preferences")
  message(FATAL_ERROR "the export left no preferences in ${HOME}")
endif()
# The import's dialog lists the model that the export wrote.
run_step("the import from the local database" "dialog 32415 \"Import from Local EDM database\".*HouseModel"
         --answers "${MODEL}" menu 13 "${EMPTY}" -o "${from_db}")
run_step("the check of the imported project" "" check "${from_db}")
foreach(expected "3 stories" "wall +13\n" "window +5\n" "door +2\n" "slab +3\n" "zone +5\n")
  if(NOT step_out MATCHES "${expected}")
    message(FATAL_ERROR "the project imported from the database does not hold '${expected}':\n${step_out}")
  endif()
endforeach()
file(READ "${from_db}" imported)
if(NOT imported MATCHES "\"name\": \"First Floor\"")
  message(FATAL_ERROR "the imported project lacks the story 'First Floor'")
endif()

# An import that imports nothing does not pass for one that did: the command fails and writes no project.
execute_process(COMMAND ${command} --answers "${MISSING}" menu 13 "${EMPTY}" -o "${from_missing}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "menu item 13 failed: the add-on answered 0x81060001" OR EXISTS "${from_missing}")
  message(FATAL_ERROR "the import of a missing model exited ${rc}\n${out}${err}")
endif()
