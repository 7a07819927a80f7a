# A mapping of the conversion configuration finds its group by name whatever the letter case: the example
# house exported with a configuration whose "Groups" section defines "Doors" (every door) writes the mapping's
# property set on both doors when the mapping names "Doors", "doors" or "DOORS"; a mapping naming a group that
# is not defined, or one of two characters, writes none.
#   IFC2X2   the command line, its words separated by "|" (without --home)
#   HOME     a folder for the host's files (emptied first)
#   PROJECT  the example house; OUT a folder for the configurations, answers files and exports
#   IFCCHECK the independent checker; SCHEMA the IFC 2x2 schema
string(REPLACE "|" ";" command "${IFC2X2}")
file(REMOVE_RECURSE "${HOME}")
include(${CMAKE_CURRENT_LIST_DIR}/HomeRun.cmake)

foreach(case "Doors=2" "doors=2" "DOORS=2" "Windows=0" "do=0")
  string(REPLACE "=" ";" parts "${case}")
  list(GET parts 0 mapped)
  list(GET parts 1 expected)
  set(config "${OUT}/group-case-${mapped}.xml")
  file(WRITE "${config}" "<Ifc_Pset_Config>
  <Groups>
    <Group Name=\"Doors\">
      <LibName Type=\"Door\" Name=\"*\"/>
    </Group>
  </Groups>
  <Mapping>
    <Command Name=\"Save\">
      <Group Name=\"${mapped}\">
        <IfcPropertySet Name=\"Pset_LeafOfDoor\">
          <IfcSimpleProperty Name=\"LeafWidth\" Type=\"IfcReal\" QVPARAMNAME=\"A\" QVPARAMTYPE=\"Length\"/>
        </IfcPropertySet>
      </Group>
    </Command>
  </Mapping>
</Ifc_Pset_Config>
")
  # Custom Property Set page: item 35 switches the configuration on, item 37 holds its path.
  file(WRITE "${OUT}/group-case-${mapped}.txt" "dialog 32590\n  check 35 on\n  text 37 \"${config}\"\n  ok\n")
  set(exported "${OUT}/group-case-${mapped}.ifc")
  run(--answers ${OUT}/group-case-${mapped}.txt export ${PROJECT} -o ${exported})
  file(READ "${exported}" text)
  string(REGEX MATCHALL "=IFCPROPERTYSET\\('[^']*',#[0-9]+,'Pset_LeafOfDoor'" sets "${text}")
  list(LENGTH sets found)
  if(NOT found EQUAL expected)
    message(FATAL_ERROR "a mapping of group \"${mapped}\" wrote ${found} sets, not ${expected}\n${last_out}${last_err}")
  endif()
  string(REGEX MATCHALL "=IFCPROPERTYSINGLEVALUE\\('LeafWidth'" values "${text}")
  list(LENGTH values found)
  if(NOT found EQUAL expected)
    message(FATAL_ERROR "a mapping of group \"${mapped}\" wrote ${found} widths, not ${expected}")
  endif()
  execute_process(COMMAND python3 ${IFCCHECK} --schema ${SCHEMA} ${exported} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the export of group \"${mapped}\" fails the checker\n${out}")
  endif()
endforeach()
