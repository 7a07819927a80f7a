# "Update properties..." (menu item 6): the file chosen in its dialog gives its property sets to the objects of the
# project's tree that it matches by GlobalId (or, with the third link, its spaces by name), and the next export
# carries them; a Cancel reads nothing.
#   IFC2X2    the command line, its words separated by "|" (without --home)
#   HOME      a folder for the host's files (emptied first)
#   PROJECT   the project; OUT a folder for the files
#   IFCCHECK  the checker; SCHEMA the EXPRESS schema
string(REPLACE "|" ";" command "${IFC2X2}")
file(REMOVE_RECURSE "${HOME}")
include(${CMAKE_CURRENT_LIST_DIR}/HomeRun.cmake)
function(check file)
  execute_process(COMMAND python3 "${IFCCHECK}" --schema "${SCHEMA}" "${file}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the checker refused ${file}:\n${out}${err}")
  endif()
endfunction()

# A project with its tree: the house exported and imported again.
set(exported "${OUT}/update-properties-house.ifc")
run(export ${PROJECT} -o ${exported})
check(${exported})
set(imported "${OUT}/update-properties-imported.json")
run(import ${exported} -o ${imported})

# The same file with a property set on the ground floor's storey.
file(READ "${exported}" text)
string(REGEX MATCH "#([0-9]+)=IFCBUILDINGSTOREY\\('[^']*',#([0-9]+),'Ground Floor'" storey "${text}")
if(NOT storey)
  message(FATAL_ERROR "no ground floor storey in ${exported}")
endif()
set(pset "#900001=IFCPROPERTYSINGLEVALUE('Reference',$,IFCIDENTIFIER('Level-G'),$);\n")
string(APPEND pset "#900002=IFCPROPERTYSET('0PsetStorey00000000000',#${CMAKE_MATCH_2},'Pset_BuildingStoreyCommon',$,(#900001));\n")
string(APPEND pset "#900003=IFCRELDEFINESBYPROPERTIES('0DefinesStorey00000000',#${CMAKE_MATCH_2},$,$,(#${CMAKE_MATCH_1}),#900002);\n")
string(REPLACE "ENDSEC;\nEND-ISO" "${pset}ENDSEC;\nEND-ISO" text "${text}")
set(source "${OUT}/update-properties-source.ifc")
file(WRITE "${source}" "${text}")
check(${source})

# Cancel: nothing is read.
file(WRITE "${OUT}/update-properties-cancel.txt" "dialog 32420\n  text 4 \"${source}\"\n  cancel\n")
run(--answers ${OUT}/update-properties-cancel.txt menu 6 ${imported})
if(last_out MATCHES "Number of updated elements" OR last_err MATCHES "Number of updated elements")
  message(FATAL_ERROR "a cancelled update read the file\n${last_out}${last_err}")
endif()

# Proceed on a path that names no file to read (none there, or a folder) keeps the dialog open without a
# message: its Cancel then closes it and nothing is read.
foreach(path "${OUT}/update-properties-nowhere.ifc" "${OUT}")
  file(WRITE "${OUT}/update-properties-no-file.txt" "dialog 32420\n  text 4 \"${path}\"\n  click 1\n  cancel\n")
  run(--answers ${OUT}/update-properties-no-file.txt menu 6 ${imported})
  if(NOT last_err MATCHES "dialog \"Update Property Set\": Cancel" OR "${last_out}${last_err}" MATCHES
     "cannot be read|not loaded|Number of updated elements")
    message(FATAL_ERROR "Proceed on ${path} closed the dialog or read something\n${last_out}${last_err}")
  endif()
endforeach()

# Proceed with the GlobalId link: the storey takes the set, and the project saved after it exports it.
file(WRITE "${OUT}/update-properties-answers.txt" "dialog 32420\n  text 4 \"${source}\"\n  click 1\n")
set(updated "${OUT}/update-properties-updated.json")
run(--answers ${OUT}/update-properties-answers.txt menu 6 ${imported} -o ${updated})
if(NOT "${last_out}${last_err}" MATCHES "Number of updated elements: [1-9]")
  message(FATAL_ERROR "the update matched nothing\n${last_out}${last_err}")
endif()
set(again "${OUT}/update-properties-again.ifc")
run(export ${updated} -o ${again})
check(${again})
file(STRINGS "${again}" lines REGEX "IFCPROPERTYSINGLEVALUE\\('Reference',\\$,IFCIDENTIFIER\\('Level-G'\\)")
list(LENGTH lines n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "${n} exported storey references read 'Level-G', expected 1")
endif()

# Proceed with the space-name link (the third choice): a space of the file whose GlobalId is not the project's
# gives its set to the project's space of its name, and the node keeps its own GlobalId.
file(READ "${exported}" text)
string(REGEX MATCH "#([0-9]+)=IFCSPACE\\('([^']*)',#([0-9]+),'001'" space "${text}")
if(NOT space)
  message(FATAL_ERROR "no space named 001 in ${exported}")
endif()
set(space_line "${CMAKE_MATCH_1}")
set(space_id "${CMAKE_MATCH_2}")
# A GlobalId may hold '$', which a pattern takes for the line's end.
string(REPLACE "$" "[$]" space_pattern "${space_id}")
set(owner "${CMAKE_MATCH_3}")
string(REPLACE "IFCSPACE('${space_id}'" "IFCSPACE('0SpaceOfAnotherFile000'" text "${text}")
set(pset "#900011=IFCPROPERTYSINGLEVALUE('Reference',$,IFCIDENTIFIER('Room-L'),$);\n")
string(APPEND pset "#900012=IFCPROPERTYSET('0PsetSpace000000000000',#${owner},'Pset_SpaceCommon',$,(#900011));\n")
string(APPEND pset "#900013=IFCRELDEFINESBYPROPERTIES('0DefinesSpace000000000',#${owner},$,$,(#${space_line}),#900012);\n")
string(REPLACE "ENDSEC;\nEND-ISO" "${pset}ENDSEC;\nEND-ISO" text "${text}")
set(by_name "${OUT}/update-properties-space-names.ifc")
file(WRITE "${by_name}" "${text}")
check(${by_name})
file(WRITE "${OUT}/update-properties-by-name.txt" "dialog 32420\n  text 4 \"${by_name}\"\n  check 9 on\n  click 1\n")
set(named "${OUT}/update-properties-by-name.json")
run(--answers ${OUT}/update-properties-by-name.txt menu 6 ${imported} -o ${named})
if(NOT "${last_out}${last_err}" MATCHES "Found: 0SpaceOfAnotherFile000 old IFC UID: ${space_pattern}")
  message(FATAL_ERROR "the space was not matched by its name\n${last_out}${last_err}")
endif()
set(named_export "${OUT}/update-properties-by-name.ifc")
run(export ${named} -o ${named_export})
check(${named_export})
file(READ "${named_export}" again)
string(REGEX MATCH "#([0-9]+)=IFCSPACE\\('${space_pattern}',[^;]*'001'" kept "${again}")
if(NOT kept)
  message(FATAL_ERROR "the space named 001 lost its GlobalId ${space_id}")
endif()
file(STRINGS "${named_export}" lines REGEX "IFCPROPERTYSINGLEVALUE\\('Reference',\\$,IFCIDENTIFIER\\('Room-L'\\)")
list(LENGTH lines n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "${n} exported space references read 'Room-L', expected 1")
endif()
