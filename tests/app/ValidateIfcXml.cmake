# validate_ifcxml(FILE): fails the test unless FILE is valid against the IFC 2x2 XML schema and every `ref` names
# an `id` of it (the validator of tests/support). A passed verdict is kept by content, as the C++ tests keep it
# (support/IfcChecker.h): a file of the same bytes, under the same validator and schemas, is not validated again.
#   XMLVALIDATE  the validator, the schema, the common part and the folder of the marks, separated by "|"
function(validate_ifcxml file)
  string(REPLACE "|" ";" parts "${XMLVALIDATE}")
  list(GET parts 0 validator)
  list(GET parts 1 schema)
  list(GET parts 2 common)
  list(GET parts 3 marks)
  set(key "")
  foreach(part "${file}" "${validator}" "${schema}" "${common}")
    file(SHA256 "${part}" sum)
    string(APPEND key "${sum}")
  endforeach()
  string(SHA256 key "${key}")
  if(EXISTS "${marks}/${key}.passed")
    return()
  endif()
  execute_process(COMMAND "${validator}" --schema "${schema}" --common "${common}" "${file}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "${file} is no valid ifcXML file (${rc}):\n${out}${err}")
  endif()
  file(WRITE "${marks}/${key}.passed" "${file}\n")
endfunction()
