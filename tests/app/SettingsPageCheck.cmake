# The wall tool's settings dialog with the IFC page, answered from a file: a value typed into the wall's common
# property set becomes the add-on data of the wall default, saved with the project; a tool type without a page
# is refused.
#   IFC2X2   the command line, its words separated by "|" (without --home)
#   HOME     a folder for the host's files (emptied first)
#   PROJECT  the project; OUT the folder for the answers file and the saved project
string(REPLACE "|" ";" command "${IFC2X2}")
file(REMOVE_RECURSE "${HOME}")
file(WRITE "${OUT}/settings-answers.txt"
  "# Pset_WallCommon, its first row, typed into the text field\ndialog 32426\n  select 3 4\n  select 13 1\n"
  "  text 10 \"Bricks\"\n  ok\n")
execute_process(COMMAND ${command} --home ${HOME} --answers ${OUT}/settings-answers.txt settings 1 ${PROJECT}
                        -o ${OUT}/settings-project.json
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "settings run: exit ${rc}\n${err}")
endif()
if(NOT err MATCHES "dialog 32426 \"IFC 2x Edition 2\"" OR NOT err MATCHES "Pset_WallCommon" OR
   NOT err MATCHES "closed with OK")
  message(FATAL_ERROR "the page was not shown or not closed with OK\n${err}")
endif()
file(READ "${OUT}/settings-project.json" saved)
# "Bricks" in the stored stream, at any of the three alignments of its base64 text.
if(NOT saved MATCHES "\"flags\": 11" OR NOT saved MATCHES "(QnJpY2tz|JyaWNrc|Ccmlja3)")
  message(FATAL_ERROR "the wall default does not carry the page's data\n${saved}")
endif()
execute_process(COMMAND ${command} --home ${HOME} settings 13 ${PROJECT}
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(rc EQUAL 0 OR NOT err MATCHES "no settings page for tool type 13")
  message(FATAL_ERROR "tool type 13: exit ${rc}\n${err}")
endif()
