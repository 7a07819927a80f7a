# The wall tool's IFC page and the selected elements: OK after an edit writes the value into every selected wall
# (a column in the selection stays as it was), the tree goes with the project and the next export carries the
# value; the page opens on the data of the wall that comes last in the selection, and OK without an edit
# changes no element. The object tool's page writes into a selected object's node of its part's IFC type.
#   IFC2X2   the command line, words separated by "|" (without --home)
#   HOME     the host's home folder (emptied first)
#   PROJECT  the example house; OUT a folder for the files
#   IFCCHECK, SCHEMA  the checker and the schema it reads
string(REPLACE "|" ";" command "${IFC2X2}")
# The dialogs' items are read from the echo, which only --verbose shows whole.
list(APPEND command --verbose)
list(APPEND command --home "${HOME}")
file(REMOVE_RECURSE "${HOME}")
set(wall1 "00000000-0000-4000-8000-000000000001")
set(wall2 "00000000-0000-4000-8000-000000000002")
set(wall3 "00000000-0000-4000-8000-000000000003")
set(column "00000000-0000-4000-8000-000000000051")

function(select_elements from to)
  file(READ "${from}" text)
  string(REGEX REPLACE "\"selection\": \\[[^]]*\\]" "\"selection\": [${ARGN}]" text "${text}")
  file(WRITE "${to}" "${text}")
endfunction()

# Whether the project's wall default carries TEXT in the page's data.
function(default_carries project text result)
  execute_process(COMMAND python3 -c "import base64, json, sys
project = json.load(open(sys.argv[1]))
data = [base64.b64decode(d['data']) for w in project.get('defaults', {}).get('wall', []) for d in w.get('addOnData', [])]
print(any(sys.argv[2].encode() in d for d in data))" "${project}" "${text}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot read the defaults of ${project}:\n${err}")
  endif()
  set(${result} ${out} PARENT_SCOPE)
endfunction()

function(run what)
  execute_process(COMMAND ${command} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} exited ${rc}\n${out}${err}")
  endif()
  set(run_err "${err}" PARENT_SCOPE)
endfunction()

# The number of exported objects whose property sets hold a single value of PROPERTY that reads TEXT (a wall's
# Pset_WallCommon has "Reference"); the export writes an equal value once for all the sets that list it.
function(count_exported project property text result)
  set(ifc "${OUT}/settings-selection.ifc")
  file(REMOVE "${ifc}")
  run("the export of ${project}" export "${project}" -o "${ifc}")
  execute_process(COMMAND python3 "${IFCCHECK}" --schema "${SCHEMA}" "${ifc}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the checker refused ${ifc}:\n${out}${err}")
  endif()
  set(count [=[
import re, sys
text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
line = re.compile(r"#(\d+)=(IFC[A-Z]+)\((.*?)\);\s*$", re.M)
found = [(int(m.group(1)), m.group(2), m.group(3)) for m in line.finditer(text)]
values = {i for i, e, a in found if e == "IFCPROPERTYSINGLEVALUE"
          and re.match(r"'%s',\$,IFC[A-Z]+\('%s'\)" % (re.escape(sys.argv[2]), re.escape(sys.argv[3])), a)}
sets = {i for i, e, a in found if e == "IFCPROPERTYSET"
        and any(int(r) in values for r in re.findall(r"#(\d+)", a.rsplit("(", 1)[-1]))}
objects = set()
for i, e, a in found:
    relation = re.match(r".*\((#[\d,#]+)\),#(\d+)$", a) if e == "IFCRELDEFINESBYPROPERTIES" else None
    if relation and int(relation.group(2)) in sets:
        objects.update(relation.group(1).split(","))
print(len(objects))
]=])
  execute_process(COMMAND python3 -c "${count}" "${ifc}" "${property}" "${text}" RESULT_VARIABLE rc
                  OUTPUT_VARIABLE n ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the count of ${property} in ${ifc} failed:\n${err}")
  endif()
  set(${result} ${n} PARENT_SCOPE)
endfunction()

set(answers "${OUT}/settings-selection-answers.txt")
file(WRITE "${answers}" "# Pset_WallCommon, its first row\ndialog 32426\n  select 3 4\n  select 13 1\n"
                        "  text 10 \"Bricks\"\n  ok\n")
set(plain "${OUT}/settings-selection-plain.txt")
file(WRITE "${plain}" "dialog 32426\n  ok\n")

select_elements("${PROJECT}" "${OUT}/selected-walls.json" "\"${wall1}\", \"${column}\", \"${wall2}\"")
run("the page's edit" --answers "${answers}" settings 1 "${OUT}/selected-walls.json" -o "${OUT}/edited-walls.json")
if(NOT run_err MATCHES "dialog [0-9]+ \"Update Selected IFC Elements\"")
  message(FATAL_ERROR "the edit did not go through the selected elements:\n${run_err}")
endif()
count_exported("${OUT}/edited-walls.json" Reference Bricks edited)
if(NOT edited EQUAL 2)
  message(FATAL_ERROR "${edited} exported walls carry the page's value, expected the 2 selected walls")
endif()

# Wall 3 (never edited) comes last: the page opens on its data, which the wall default takes, and OK without an
# edit leaves the walls as they were.
select_elements("${OUT}/edited-walls.json" "${OUT}/unedited-last.json" "\"${wall2}\", \"${wall3}\"")
run("the page opened on wall 3" --answers "${plain}" settings 1 "${OUT}/unedited-last.json" -o "${OUT}/after-plain-ok.json")
if(run_err MATCHES "Update Selected IFC Elements")
  message(FATAL_ERROR "OK without an edit went through the selected elements:\n${run_err}")
endif()
default_carries("${OUT}/edited-walls.json" Bricks before)
default_carries("${OUT}/after-plain-ok.json" Bricks after)
if(NOT before STREQUAL "True")
  message(FATAL_ERROR "the edited project's wall default does not carry the page's value")
endif()
if(NOT after STREQUAL "False")
  message(FATAL_ERROR "the page did not open on the last selected wall: the default still carries the value")
endif()
count_exported("${OUT}/after-plain-ok.json" Reference Bricks kept)
if(NOT kept EQUAL 2)
  message(FATAL_ERROR "OK without an edit changed the walls: ${kept} carry the value, expected 2")
endif()

# Wall 2 last: the page opens on its value.
select_elements("${OUT}/after-plain-ok.json" "${OUT}/edited-last.json" "\"${wall3}\", \"${wall2}\"")
run("the page opened on wall 2" --answers "${plain}" settings 1 "${OUT}/edited-last.json" -o "${OUT}/edited-last-ok.json")
default_carries("${OUT}/edited-last-ok.json" Bricks shown)
if(NOT shown STREQUAL "True")
  message(FATAL_ERROR "the page did not open on the last selected wall's value")
endif()

# The object tool: with the chair selected, its part's furniture type on the page, an edited style goes into
# the chair's furniture node and out with the export.
set(chair "00000000-0000-4000-8000-000000000101")
file(WRITE "${OUT}/settings-selection-object.txt"
  "# library part 48 is the chair; Pset_FurnitureTypeCommon, its first row (Style)\ndialog 32426\n  libpart 48\n"
  "  select 3 4\n  select 13 1\n  text 10 \"Rococo\"\n  ok\n")
select_elements("${PROJECT}" "${OUT}/selected-chair.json" "\"${chair}\"")
# Saved beside the others, the project names its library by its absolute place.
get_filename_component(library "${PROJECT}" DIRECTORY)
file(READ "${OUT}/selected-chair.json" text)
string(REPLACE "\"libraries\": [\"library\"]" "\"libraries\": [\"${library}/library\"]" text "${text}")
file(WRITE "${OUT}/selected-chair.json" "${text}")
run("the object page's edit" --answers "${OUT}/settings-selection-object.txt" settings 6 "${OUT}/selected-chair.json"
    -o "${OUT}/edited-chair.json")
count_exported("${OUT}/edited-chair.json" Style Rococo styled)
if(NOT styled EQUAL 1)
  message(FATAL_ERROR "${styled} exported objects carry the page's style, expected the selected chair")
endif()
