# Doors and windows turned in their openings come back where they were: a wall whose doors open to either face,
# mirrored or not and standing back from the face by a reveal depth (one of them a lined single-swing door whose
# style names its hand), and a window with a reveal, exported, imported into a new project and exported again;
# both files pass the checker, and every door and window of the second file has the origin, the axes, the body
# box, the hand and the lining of the first (roundtrip_compare.py compare, within a millimetre), and stands where
# its body is (roundtrip_compare.py fillings).
#   IFC2X2    the command line and its options, words separated by "|"
#   PROJECT   the project of the wall
#   OUT       a folder for the files
#   COMPARE   roundtrip_compare.py
#   IFCCHECK  the checker
#   SCHEMA    the IFC 2x2 EXPRESS schema
#   EXTENDED  ON: the first export switches the option "Extended Properties" on (the host keeps it), so the
#             files carry each filling's mirroring in those properties too
#   LIBRARY   a library folder the new project has loaded (none when empty): the fillings whose parts it holds
#             come back as those parts, restored from their extended properties
string(REPLACE "|" ";" command "${IFC2X2}")
set(stem "${OUT}/turned-fillings")
set(answers)
if(EXTENDED)
  string(APPEND stem "-extended")
  file(WRITE "${stem}-options.txt" "dialog 32590\n  check 24 on\n  ok\n")
  set(answers --answers "${stem}-options.txt")
endif()
set(into)
if(LIBRARY)
  string(APPEND stem "-library")
  file(WRITE "${stem}-new.json"
    "{\"format\": \"ifc2x2-host-project\", \"version\": 1, \"libraries\": [\"${LIBRARY}\"]}\n")
  set(into "${stem}-new.json")
endif()
set(first "${stem}-first.ifc")
set(imported "${stem}-imported.json")
set(second "${stem}-second.ifc")
file(REMOVE "${first}" "${imported}" "${second}")
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} exited ${rc}\n${out}${err}")
  endif()
endfunction()
run(${command} ${answers} export "${PROJECT}" -o "${first}")
run(${command} import "${first}" ${into} -o "${imported}")
run(${command} export "${imported}" -o "${second}")
foreach(written "${first}" "${second}")
  run(python3 "${IFCCHECK}" --schema "${SCHEMA}" "${written}")
endforeach()
file(READ "${first}" text)
string(REGEX MATCHALL "=IFCDOOR\\(" doors "${text}")
string(REGEX MATCHALL "=IFCWINDOW\\(" windows "${text}")
list(LENGTH doors doorCount)
list(LENGTH windows windowCount)
if(NOT doorCount EQUAL 5 OR NOT windowCount EQUAL 1)
  message(FATAL_ERROR "the first export holds ${doorCount} doors and ${windowCount} windows, not 5 and 1")
endif()
if(EXTENDED AND NOT text MATCHES "'REFLECTED'")
  message(FATAL_ERROR "the first export carries no extended properties")
endif()
run(python3 "${COMPARE}" compare "${first}" "${second}" --schema "${SCHEMA}")
# Each filling is placed where the host draws it, in both files.
run(python3 "${COMPARE}" fillings "${first}" "${second}" --schema "${SCHEMA}")
