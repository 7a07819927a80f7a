# Doors and windows turned in their openings come back where they were: a wall whose doors open to either face,
# mirrored or not and standing back from the face by a reveal depth (one of them a single-swing door whose style
# names its hand), and a window with a reveal, exported,
# imported into a new project and exported again; both files pass the checker, and every door and window of the
# second file has the origin, the axes and the body box of the first (roundtrip_compare.py compare, within a
# millimetre), and stands where its body is (roundtrip_compare.py fillings).
#   IFC2X2    the command line and its options, words separated by "|"
#   PROJECT   the project of the wall
#   OUT       a folder for the files
#   COMPARE   roundtrip_compare.py
#   IFCCHECK  the checker
#   SCHEMA    the IFC 2x2 EXPRESS schema
string(REPLACE "|" ";" command "${IFC2X2}")
set(first "${OUT}/turned-fillings-first.ifc")
set(imported "${OUT}/turned-fillings-imported.json")
set(second "${OUT}/turned-fillings-second.ifc")
file(REMOVE "${first}" "${imported}" "${second}")
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} exited ${rc}\n${out}${err}")
  endif()
endfunction()
run(${command} export "${PROJECT}" -o "${first}")
run(${command} import "${first}" -o "${imported}")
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
run(python3 "${COMPARE}" compare "${first}" "${second}" --schema "${SCHEMA}")
# Each filling is placed where the host draws it, in both files.
run(python3 "${COMPARE}" fillings "${first}" "${second}" --schema "${SCHEMA}")
