# "Options..." answered from an answers file changes the options and saves them: a second run without answers
# shows the changed options.
#   IFC2X2   the command line, its words separated by "|" (without --home)
#   HOME     a folder for the host's files (emptied first)
#   PROJECT  the project; OUT the folder for the answers file and the saved project
string(REPLACE "|" ";" command "${IFC2X2}")
# The dialogs' items are read from the echo, which only --verbose shows whole.
list(APPEND command --verbose)
file(REMOVE_RECURSE "${HOME}")
file(WRITE "${OUT}/options-answers.txt"
  "# Length unit: Inch; Miscellaneous: \"Show Options before Save\" off\ndialog 32590\n  select 9 3\n  click 91\n  ok\n")
execute_process(COMMAND ${command} --home ${HOME} --answers ${OUT}/options-answers.txt menu 3 ${PROJECT}
                        -o ${OUT}/options-project.json
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "first run: exit ${rc}\n${err}")
endif()
if(NOT EXISTS "${HOME}/Preferences/Halvorsten/IFC2XPOption.dat")
  message(FATAL_ERROR "the options file was not saved\n${err}")
endif()
execute_process(COMMAND ${command} --home ${HOME} menu 3 ${PROJECT}
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "second run: exit ${rc}\n${err}")
endif()
if(NOT err MATCHES "9 popup \"Length Unit\"\nifc2x2:         1\\. Meter\nifc2x2:         2\\. Millimeter\nifc2x2:       > 3\\. Inch")
  message(FATAL_ERROR "the length unit did not stay Inch\n${err}")
endif()
if(NOT err MATCHES "91 check \\[ \\] Show Options before Save")
  message(FATAL_ERROR "\"Show Options before Save\" did not stay off\n${err}")
endif()
