# Writes OUTPUT, the header that names the build --version shows: the commit the sources in SOURCE are at
# (`git describe --always --dirty`), else "unknown" (sources outside a git checkout, or no git). Run at every
# build; the header is rewritten only when its text changes, so that nothing is compiled again for the same commit.
set(label "unknown")
if(GIT_EXECUTABLE)
  execute_process(COMMAND "${GIT_EXECUTABLE}" describe --always --dirty
    WORKING_DIRECTORY "${SOURCE}" RESULT_VARIABLE git_rc OUTPUT_VARIABLE git_out
    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(git_rc EQUAL 0 AND git_out)
    set(label "${git_out}")
  endif()
endif()
set(text "// Generated at build time: the build that --version names.\n#pragma once\n#define IFC2X2_BUILD \"${label}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
