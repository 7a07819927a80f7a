# The version check of the local database before a file run: a database of another version than the add-on's
# (5000 here, the add-on's is 5100) is kept when the question about it is answered "No", and then nothing is
# imported or exported; "Yes" removes it, and the import goes on into a database made anew.
#   IFC2X2    the command line, its words separated by "|" (without --home)
#   HOME      a folder for the host's files (emptied first)
#   PROJECT   the project to export; INPUT the file to import; OUT the folder for answers and written files
string(REPLACE "|" ";" command "${IFC2X2}")
file(REMOVE_RECURSE "${HOME}")
set(catalog "${HOME}/AddOnData/Halvorsten/EDMDB/IfcDatabase/catalog.edmk")
set(imported "${OUT}/database-version-imported.json")
set(not_imported "${OUT}/database-version-not-imported.json")
set(not_exported "${OUT}/database-version-not-exported.ifc")
file(REMOVE "${imported}" "${not_imported}" "${not_exported}")

function(run expected)
  execute_process(COMMAND ${command} --home ${HOME} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected)
    message(FATAL_ERROR "ifc2x2 ${ARGN} exited ${rc}, expected ${expected}\n${out}${err}")
  endif()
  set(last_err "${err}" PARENT_SCOPE)
endfunction()

# The database version sits in the catalog's header, a 32-bit integer after the magic and the format word.
function(database_version out_var)
  execute_process(COMMAND python3 -c
                          "import struct,sys; print(struct.unpack('<i', open(sys.argv[1], 'rb').read()[12:16])[0])"
                          ${catalog} OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "no database catalog at ${catalog}")
  endif()
  set(${out_var} "${version}" PARENT_SCOPE)
endfunction()

run(0 import ${INPUT} -o ${imported})
database_version(version)
if(NOT version EQUAL 5100)
  message(FATAL_ERROR "the import made a database of version ${version}")
endif()
file(REMOVE "${imported}")
execute_process(COMMAND python3 -c
  "import struct,sys; p=sys.argv[1]; b=bytearray(open(p,'rb').read()); b[12:16]=struct.pack('<i',5000); open(p,'wb').write(b)"
  ${catalog} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the catalog's version could not be changed")
endif()
file(WRITE "${OUT}/database-version-no.txt" "alert 2\n")
set(question "Delete the incompatible EDM database version\\? Current:5000 - requested:5100")

run(1 --answers ${OUT}/database-version-no.txt import ${INPUT} -o ${not_imported})
database_version(version)
if(NOT last_err MATCHES "${question}[^\n]*\\(answered 2\\)" OR NOT version EQUAL 5000 OR EXISTS "${not_imported}")
  message(FATAL_ERROR "\"No\" did not keep the old database and end the import (version ${version})\n${last_err}")
endif()
run(1 --answers ${OUT}/database-version-no.txt export ${PROJECT} -o ${not_exported})
database_version(version)
if(NOT last_err MATCHES "${question}[^\n]*\\(answered 2\\)" OR NOT version EQUAL 5000 OR EXISTS "${not_exported}")
  message(FATAL_ERROR "\"No\" did not keep the old database and end the export (version ${version})\n${last_err}")
endif()

run(0 import ${INPUT} -o ${imported})
database_version(version)
if(NOT last_err MATCHES "${question}[^\n]*\\(answered 1\\)" OR NOT version EQUAL 5100 OR NOT EXISTS "${imported}")
  message(FATAL_ERROR "\"Yes\" did not make the database anew for the import (version ${version})\n${last_err}")
endif()
