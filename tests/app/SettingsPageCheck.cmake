# The tools' settings dialogs with the IFC page, answered from a file: a value typed into a property set, or a
# property made on the page, becomes the add-on data of the tool's default, saved with the project; a tool type
# without a page is refused.
#   IFC2X2   the command line, its words separated by "|" (without --home)
#   HOME     a folder for the host's files (emptied first)
#   PROJECT  the project; OUT the folder for the answers file and the saved project
string(REPLACE "|" ";" command "${IFC2X2}")
# The dialogs' items are read from the echo, which only --verbose shows whole.
list(APPEND command --verbose)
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
# Every tool whose default the add-on keeps: a property made on the page (through the page's "Create New Property"
# dialog) becomes the data of the tool's default, the lamp's included.
file(WRITE "${OUT}/settings-property-answers.txt"
  "dialog 32426\n  click 4\n  ok\ndialog 32425\n  text 6 \"Q\"\n  text 8 \"Mark\"\n  select 10 2\n  ok\n")
foreach(case "1;wall" "2;column" "3;beam" "4;window" "5;door" "8;slab" "9;roof" "17;zone" "7;lamp")
  list(GET case 0 type)
  list(GET case 1 name)
  execute_process(COMMAND ${command} --home ${HOME} --answers ${OUT}/settings-property-answers.txt settings ${type}
                          ${PROJECT} -o ${OUT}/settings-${name}-project.json
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT err MATCHES "closed with OK")
    message(FATAL_ERROR "${name} settings run: exit ${rc}\n${err}")
  endif()
  file(READ "${OUT}/settings-${name}-project.json" saved)
  string(JSON flags ERROR_VARIABLE no_flags GET "${saved}" defaults ${name} 0 addOnData 0 flags)
  string(JSON data ERROR_VARIABLE no_data GET "${saved}" defaults ${name} 0 addOnData 0 data)
  # "Mark" in the stored stream, at any of the three alignments of its base64 text.
  if(no_flags OR no_data OR NOT flags EQUAL 11 OR NOT data MATCHES "(TWFy|1hcm|YXJr)")
    message(FATAL_ERROR "the ${name} default does not carry the page's property: ${no_flags} ${no_data}\n${err}")
  endif()
endforeach()
# The object tool: picking a furniture part in the tool's part of the dialog turns the page into that part's
# IFC type with its property set, whose edited value becomes the object default's data; opened again on the
# saved project, the page shows the furniture type at once.
file(WRITE "${OUT}/settings-object-answers.txt"
  "# library part 48 is the example library's chair\ndialog 32426\n  libpart 48\n  select 3 4\n  select 13 1\n"
  "  text 10 \"Rococo\"\n  ok\n")
execute_process(COMMAND ${command} --home ${HOME} --answers ${OUT}/settings-object-answers.txt settings 6 ${PROJECT}
                        -o ${OUT}/settings-object-project.json
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT err MATCHES "closed with OK")
  message(FATAL_ERROR "object settings run: exit ${rc}\n${err}")
endif()
file(READ "${OUT}/settings-object-project.json" saved)
if(NOT saved MATCHES "(Um9jb2Nv|JvY29jb|Sb2NvY2)")
  message(FATAL_ERROR "the object default does not carry the chair and the page's data\n${saved}")
endif()
execute_process(COMMAND ${command} --home ${HOME} settings 6 ${OUT}/settings-object-project.json
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT err MATCHES "1\\. IfcFurniture" OR NOT err MATCHES "Pset_FurnitureTypeCommon")
  message(FATAL_ERROR "the object page on the chair does not show the furniture type and its property set\n${err}")
endif()
execute_process(COMMAND ${command} --home ${HOME} settings 13 ${PROJECT}
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(rc EQUAL 0 OR NOT err MATCHES "no settings page for tool type 13")
  message(FATAL_ERROR "tool type 13: exit ${rc}\n${err}")
endif()
# The tool variations of one type each have their own page, chosen with --variation (0: the type's plain tool);
# without it ("-") the page registered last for the type opens. A variation without a page, and a malformed code, are
# refused.
foreach(case "6;SKLT;312" "6;SYST;311" "6;0;308" "4;CRWD;314" "4;0;307" "6;-;312" "4;-;314")
  list(GET case 0 type)
  list(GET case 1 variation)
  list(GET case 2 panel)
  set(choice)
  if(NOT variation STREQUAL "-")
    set(choice --variation ${variation})
  endif()
  execute_process(COMMAND ${command} --home ${HOME} ${choice} settings ${type} ${PROJECT}
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT err MATCHES "the settings page of panel ${panel}\n" OR NOT err MATCHES "closed with")
    message(FATAL_ERROR "type ${type} variation '${variation}': not the page of panel ${panel}: exit ${rc}\n${err}")
  endif()
endforeach()
execute_process(COMMAND ${command} --home ${HOME} --variation SKLT settings 1 ${PROJECT}
                RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(rc EQUAL 0 OR NOT err MATCHES "no settings page for tool type 1 variation SKLT")
  message(FATAL_ERROR "wall with the skylight variation: exit ${rc}\n${err}")
endif()
foreach(bad "SKL" "SKYLT")
  execute_process(COMMAND ${command} --home ${HOME} --variation ${bad} settings 6 ${PROJECT}
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 2 OR NOT err MATCHES "four-character code")
    message(FATAL_ERROR "variation '${bad}': exit ${rc}\n${err}")
  endif()
endforeach()
