#!/usr/bin/env python3
"""An object exported with a conversion configuration whose rows read its parameters in every way a row can
address them: the pseudo parameters "@_A" (the object's own size A, not its parameter A) and "@_UID" (its GUID in
the plain form), a cell of an array parameter, an integer parameter (truncated toward zero), a parameter named in
another letter case; a text written as each text type a row names. Rows that address
nothing readable (a pseudo name in another letter case, a cell outside the array, the array as a whole) each give
one report line and no property; the file passes the checker. The expected values are read from the project the
test writes.

usage: configured_parameter_values.py --ifc2x2 PROGRAM --project FILE --out FOLDER --ifccheck SCRIPT --schema FILE
"""
import json
import os
import re
import subprocess
import sys

from script_arguments import required_arguments

GUID = "B1040000-0000-4000-8000-0000000000A1"
PARAMS = [
    {"name": "A", "type": 2, "description": "Width", "value": 0.8},
    {"name": "B", "type": 2, "description": "Depth", "value": 0.5},
    {"name": "ZZYZX", "type": 2, "description": "Height", "value": 0.6},
    {"name": "tab", "type": 2, "description": "Table", "rows": 2, "columns": 3, "values": [1, 2, 3, 4, 5, 6]},
    {"name": "count", "type": 1, "description": "Count", "value": -7.9},
]
SIZE_A = 1.25  # the record's A: "@_A" reads it, not the parameter A

# (property, parameter address, property type, the value written or None for a reported row)
ROWS = [
    ("SizeA", "@_A", "IfcReal", "IFCREAL(%s)" % SIZE_A),
    # The plain form separates the two clock bytes by a hyphen.
    ("Uid", "@_UID", "IfcString", "IFCLABEL('%s')" % (GUID[:21] + "-" + GUID[21:])),
    ("LowerUid", "@_uid", "IfcString", None),
    ("Third", "tab(1)(3)", "IfcReal", "IFCREAL(3.)"),
    ("Fourth", "tab(2)(1)", "IfcReal", "IFCREAL(4.)"),
    ("Outside", "tab(3)(1)", "IfcReal", None),
    ("WholeTab", "tab", "IfcReal", None),
    ("Count", "count", "IfcInteger", "IFCINTEGER(-7)"),
    # A parameter's name in another letter case addresses it, as the host's own look-ups do.
    ("UpperCount", "COUNT", "IfcInteger", "IFCINTEGER(-7)"),
    ("UpperCell", "TAB(2)(3)", "IfcReal", "IFCREAL(6.)"),
    # The text types of the value select hold the text as their own type.
    ("UidLabel", "@_UID", "IfcLabel", "IFCLABEL('%s')" % (GUID[:21] + "-" + GUID[21:])),
    ("UidText", "@_UID", "IfcText", "IFCTEXT('%s')" % (GUID[:21] + "-" + GUID[21:])),
]
TEXT_TYPES = ("IfcString", "IfcLabel", "IfcText")


def main():
    args = required_arguments("--ifc2x2", "--project", "--out", "--ifccheck", "--schema")

    project = json.load(open(args.project))
    library = os.path.join(os.path.dirname(os.path.abspath(args.project)), project["libraries"][0])
    box = 1 + sorted(n for n in os.listdir(library) if n.endswith(".libpart")).index("sample box.libpart")
    project.update(libraries=[library], selection=[], links=[])
    project["elements"] = [{"type": "object", "guid": GUID, "story": 0, "layer": 1, "modStamp": 11, "libIndex": box,
                            "position": [1.0, 0.0], "a": SIZE_A, "b": 0.5, "memo": {"params": PARAMS}}]
    source = os.path.join(args.out, "object.json")
    with open(source, "w") as f:
        json.dump(project, f, indent=1)
    rows = "\n".join(f'      <IfcSimpleProperty Name="{name}" Type="{kind}" QVPARAMNAME="{address}" '
                     f'QVPARAMTYPE="{"String" if kind in TEXT_TYPES else "Length"}"/>'
                     for name, address, kind, _ in ROWS)
    config = os.path.join(args.out, "config.xml")
    with open(config, "w") as f:
        f.write('<Ifc_Pset_Config>\n  <Groups><Group Name="Boxes"><LibName Type="Object" Name="sample box"/>'
                '</Group></Groups>\n  <Mapping><Command Name="All"><Group Name="Boxes">\n'
                f'    <IfcPropertySet Name="Pset_Box">\n{rows}\n    </IfcPropertySet>\n'
                '  </Group></Command></Mapping>\n</Ifc_Pset_Config>\n')
    answers = os.path.join(args.out, "answers.txt")
    # Custom Property Set page: item 35 switches the configuration on, item 37 holds its path.
    with open(answers, "w") as f:
        f.write(f'dialog 32590\n  check 35 on\n  text 37 "{config}"\n  ok\n')
    exported = os.path.join(args.out, "object.ifc")
    run = subprocess.run([args.ifc2x2, "--home", os.path.join(args.out, "home"), "--answers", answers, "export",
                          source, "-o", exported], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        sys.exit(f"the export exited {run.returncode}\n{run.stdout}{run.stderr}")
    checked = subprocess.run(["python3", args.ifccheck, "--schema", args.schema, exported],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if checked.returncode != 0:
        sys.exit(f"the checker refused {exported}:\n{checked.stdout}{checked.stderr}")

    text = open(exported).read()
    report = run.stdout + run.stderr
    failures = []
    for name, address, _, value in ROWS:
        written = re.findall(r"IFCPROPERTYSINGLEVALUE\('%s',\$,(.*?),\$\);" % name, text)
        lines = [line for line in report.splitlines()
                 if f"Parameter name: '{address}'" in line and f"Property name: '{name}'" in line]
        if value is None:
            if written or len(lines) != 1:
                failures.append(f"{address}: written {written}, reported {lines}; expected one report line only")
        elif written != [value] or lines:
            failures.append(f"{address}: written {written}, reported {lines}; expected {value}")
    if failures:
        sys.exit("\n".join(failures) + f"\n--- the run said:\n{report}")


if __name__ == "__main__":
    main()
