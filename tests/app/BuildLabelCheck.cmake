# The build --version names is the sources' commit when the program was built: the header the build writes names
# the commit a checkout is at after every new commit, is left untouched while the commit stays, and is the one
# the program tells.
#   IFC2X2        the program
#   LABEL_HEADER  the header the program's build wrote
#   SCRIPT        the script that writes it
#   GIT           git
#   WORK          a folder of the check's own
file(STRINGS "${LABEL_HEADER}" define REGEX "^#define IFC2X2_BUILD ")
string(REGEX REPLACE "^#define IFC2X2_BUILD \"(.*)\"$" "\\1" label "${define}")
execute_process(COMMAND ${IFC2X2} --version OUTPUT_VARIABLE version RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT version MATCHES "^ifc2x2 [0-9.]+ \\(build ([^ ()]+)\\)")
  message(FATAL_ERROR "--version answered ${rc}: ${version}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL label)
  message(FATAL_ERROR "--version names the build '${CMAKE_MATCH_1}', the build wrote '${label}'")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/sources")
set(header "${WORK}/BuildLabel.h")
function(git)
  execute_process(COMMAND ${GIT} -c user.name=Check -c user.email=check@localhost ${ARGN}
    WORKING_DIRECTORY "${WORK}/sources" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "git ${ARGN}: ${err}")
  endif()
endfunction()
function(commit_and_label text out_commit)
  file(WRITE "${WORK}/sources/file.txt" "${text}")
  git(add file.txt)
  git(commit -q -m "${text}")
  execute_process(COMMAND ${GIT} rev-parse --short HEAD WORKING_DIRECTORY "${WORK}/sources"
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_COMMAND} -DGIT_EXECUTABLE=${GIT} -DSOURCE=${WORK}/sources -DOUTPUT=${header}
    -P ${SCRIPT} RESULT_VARIABLE rc)
  file(READ "${header}" written)
  if(NOT rc EQUAL 0 OR NOT written MATCHES "#define IFC2X2_BUILD \"${commit}[0-9a-f]*\"\n")
    message(FATAL_ERROR "after commit ${commit} the header says: ${written}")
  endif()
  set(${out_commit} "${commit}" PARENT_SCOPE)
endfunction()
git(init -q)
commit_and_label("first" first)
# The same commit again: the header keeps its time, so nothing that includes it is compiled again.
execute_process(COMMAND touch -d "2001-01-01 00:00:00" "${header}")
file(TIMESTAMP "${header}" before "%s")
execute_process(COMMAND ${CMAKE_COMMAND} -DGIT_EXECUTABLE=${GIT} -DSOURCE=${WORK}/sources -DOUTPUT=${header}
  -P ${SCRIPT})
file(TIMESTAMP "${header}" after "%s")
if(NOT before STREQUAL after)
  message(FATAL_ERROR "the header was written again for the same commit")
endif()
commit_and_label("second" second)
if(first STREQUAL second)
  message(FATAL_ERROR "two commits, one label")
endif()
