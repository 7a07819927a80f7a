# The example house exported in metres and in inches; the metre file imported into a new project that has the
# example's library loaded, then the inch file into the project that import wrote: the second import finds every
# part the first one generated (lengths read from the inch file lie within rounding of the metre ones) and adds
# none to the library folder.
#   IFC2X2   the command line
#   HOUSE    the example project; LIBRARY its library folder
#   OUT      a folder of the check's own (emptied first)
#   IFCCHECK the checker; SCHEMA the EXPRESS schema
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
set(export_home "${OUT}/home-metre")
set(inch_home "${OUT}/home-inch")
set(import_home "${OUT}/home-import")
execute_process(COMMAND ${IFC2X2} --home ${export_home} --quiet export ${HOUSE} -o ${OUT}/house-metre.ifc
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the metre export exited ${rc}\n${out}${err}")
endif()
# The length unit Inch, saved in the inch run's own options.
file(WRITE "${OUT}/inch-answers.txt" "# Length unit: Inch\ndialog 32590\n  select 9 3\n  ok\n")
execute_process(COMMAND ${IFC2X2} --home ${inch_home} --quiet --answers ${OUT}/inch-answers.txt menu 3 ${HOUSE}
                        -o ${OUT}/options-project.json
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the options run exited ${rc}\n${out}${err}")
endif()
execute_process(COMMAND ${IFC2X2} --home ${inch_home} --quiet export ${HOUSE} -o ${OUT}/house-inch.ifc
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the inch export exited ${rc}\n${out}${err}")
endif()
file(STRINGS "${OUT}/house-inch.ifc" inch_unit REGEX "IFCCONVERSIONBASEDUNIT\\([^)]*'INCH'")
if(NOT inch_unit)
  message(FATAL_ERROR "the inch export does not write its lengths in inches")
endif()

foreach(unit metre inch)
  execute_process(COMMAND python3 ${IFCCHECK} --schema ${SCHEMA} ${OUT}/house-${unit}.ifc
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the checker rejects the ${unit} file:\n${out}${err}")
  endif()
endforeach()

file(WRITE "${OUT}/new.json"
  "{\"format\": \"ifc2x2-host-project\", \"version\": 1, \"libraries\": [\"${LIBRARY}\"]}\n")
set(parts "${import_home}/AddOnData/Halvorsten/DEFAULT_IFC_LIB")
set(into "${OUT}/new.json")
foreach(unit metre inch)
  execute_process(COMMAND ${IFC2X2} --home ${import_home} --quiet import ${OUT}/house-${unit}.ifc ${into}
                          -o ${OUT}/imported-${unit}.json
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the import of the ${unit} file exited ${rc}\n${out}${err}")
  endif()
  if(NOT out MATCHES "Processed: [1-9][0-9]*, failed: 0")
    message(FATAL_ERROR "the import of the ${unit} file failed on elements:\n${out}")
  endif()
  file(GLOB made_${unit} RELATIVE "${parts}" "${parts}/*.libpart")
  set(into "${OUT}/imported-metre.json")
endforeach()
if(NOT made_metre)
  message(FATAL_ERROR "the metre import generated no library parts")
endif()
list(REMOVE_ITEM made_inch ${made_metre})
if(made_inch)
  list(LENGTH made_inch count)
  string(REPLACE ";" "\n  " names "${made_inch}")
  message(FATAL_ERROR "the inch import made ${count} new parts instead of finding the metre import's:\n  ${names}")
endif()
