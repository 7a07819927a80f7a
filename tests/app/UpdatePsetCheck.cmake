# "Update with custom PSET..." (menu item 4): refused while no property-set configuration is set; with one set in
# the options (also for a project that carries no choice of its own), the file chosen in its file dialog is read
# (a missing file says so) and a cancelled dialog reads nothing.
#   IFC2X2   the command line, its words separated by "|" (without --home)
#   HOME     a folder for the host's files (emptied first)
#   PROJECT  the project; CONFIG the configuration file; OUT a folder for the answers files and projects
string(REPLACE "|" ";" command "${IFC2X2}")
file(REMOVE_RECURSE "${HOME}")
include(${CMAKE_CURRENT_LIST_DIR}/HomeRun.cmake)

run(menu 4 ${PROJECT})
if(NOT last_err MATCHES "IFC Property Set configuration disabled!")
  message(FATAL_ERROR "the update ran without a property-set configuration\n${last_err}")
endif()

# Custom Property Set page (base 29): item 6 switches the configuration on, item 8 holds its path.
set(configured "${OUT}/update-pset-project.json")
file(WRITE "${OUT}/update-pset-options.txt" "dialog 32590\n  check 35 on\n  text 37 \"${CONFIG}\"\n  ok\n")
run(--answers ${OUT}/update-pset-options.txt menu 3 ${PROJECT} -o ${configured})
# A project that carries no choice of its own follows the options, as the conversion does.
run(menu 4 ${PROJECT})
if(last_err MATCHES "IFC Property Set configuration disabled!")
  message(FATAL_ERROR "the update refused although the options name a configuration\n${last_err}")
endif()

set(exported "${OUT}/update-pset-source.ifc")
run(export ${configured} -o ${exported})

file(WRITE "${OUT}/update-pset-missing.txt" "file ${OUT}/update-pset-nowhere.ifc\n")
run(--answers ${OUT}/update-pset-missing.txt menu 4 ${configured})
if(NOT last_out MATCHES "The IFC file cannot be read: [^\n]*update-pset-nowhere.ifc: no such file")
  message(FATAL_ERROR "the file chosen in the dialog was not the one read\n${last_out}${last_err}")
endif()

file(WRITE "${OUT}/update-pset-file.txt" "file ${exported}\n")
run(--answers ${OUT}/update-pset-file.txt menu 4 ${configured})
if(last_out MATCHES "cannot be read" OR last_err MATCHES "error")
  message(FATAL_ERROR "the exported file was not read for the update\n${last_out}${last_err}")
endif()

# Without a "file" answer the dialog is cancelled: nothing is read.
run(menu 4 ${configured})
if(last_out MATCHES "cannot be read")
  message(FATAL_ERROR "a cancelled file dialog still read a file\n${last_out}")
endif()
