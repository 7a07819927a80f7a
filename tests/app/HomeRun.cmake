# Shared by the check scripts that run the command line with a home of their own: `run(ARGS...)` runs
# ${command} --home ${HOME} ARGS, fails the check on a nonzero exit, and leaves its standard output and error in
# last_out and last_err.
function(run)
  execute_process(COMMAND ${command} --home ${HOME} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ifc2x2 ${ARGN} exited ${rc}\n${out}${err}")
  endif()
  set(last_out "${out}" PARENT_SCOPE)
  set(last_err "${err}" PARENT_SCOPE)
endfunction()
