#!/usr/bin/env python3
"""The menu's report of the selected elements ("IFC GUID's of selected elements"): one line per selected element of a
kind it knows, in the order of the selection, with the element's type, index, GUID and modification stamp as the
project file holds them, and the IFC GlobalId that the next export writes for it (judged against that export's own
file); an element not exported yet has the instance number 0. The exported file passes the checker.

usage: selection_report.py --ifc2x2 PROGRAM --project FILE --out FOLDER --ifccheck CHECKER --schema SCHEMA
"""
import json
import os
import re
import subprocess
import sys

from concurrent_home import checker_rejections
from script_arguments import required_arguments

# The entities that the export writes for the kinds whose Tag is the element's GUID.
ENTITIES = {"wall": "IFCWALL(?:STANDARDCASE)?", "door": "IFCDOOR", "window": "IFCWINDOW", "column": "IFCCOLUMN",
            "beam": "IFCBEAM", "slab": "IFCSLAB", "roof": "IFCSLAB"}
TYPE_TEXTS = {"wall": "Wall  ", "door": "Door  ", "window": "Window", "column": "Column", "object": "Object",
              "lamp": "Lamp  ", "slab": "Slab  ", "roof": "Roof  ", "mesh": "Mesh  ", "zone": "Zone  ",
              "beam": "Beam  "}


def joined(guid):
    """The report's GUID text: data4 in one group."""
    parts = guid.upper().split("-")
    return "-".join(parts[:3]) + "-" + parts[3] + parts[4]


def tag(guid):
    """The exported element's Tag: the host's GUID with the clock bytes apart."""
    parts = guid.upper().split("-")
    return "-".join(parts[:3]) + "-" + parts[3][:2] + "-" + parts[3][2:] + "-" + parts[4]


def main():
    args = required_arguments("--ifc2x2", "--project", "--out", "--ifccheck", "--schema")
    home = os.path.join(args.out, "home")
    with open(args.project) as f:
        project = json.load(f)
    folder = os.path.dirname(os.path.abspath(args.project))
    project["libraries"] = [os.path.join(folder, library) for library in project["libraries"]]
    # One element of every kind, the last kinds first: the lines follow the selection's order.
    first = {}
    for element in project["elements"]:
        first.setdefault(element["type"], element)
    chosen = [first[kind] for kind in reversed(list(first))]
    project["selection"] = [element["guid"] for element in chosen]
    selected = os.path.join(args.out, "selected.json")
    with open(selected, "w") as f:
        json.dump(project, f, indent=1)

    failures = []
    saved = os.path.join(args.out, "saved.json")
    run = subprocess.run([args.ifc2x2, "--home", home, "--quiet", "menu", "1", selected, "-o", saved],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        print(run.stdout + run.stderr)
        return 1
    lines = [line for line in run.stdout.splitlines() if line.startswith("Sel: ")]
    # An element without the add-on's data (one the model tree does not follow, a mesh) ends its line with a rule.
    pattern = re.compile(r"^Sel: (.{6}) \{ QV_ID: +(\d+) \}\{ QV_UID: ([0-9A-F-]+) \}\{ QV_MTime: +(\d+) \} "
                         r"(?: \{ InstNum: +(\d+) \}\{ ifcGloballyUniqueId: \{ ([0-9A-Za-z_$]{22}) \}\} ##| \+{71})$")
    expected = [element for element in chosen if element["type"] in TYPE_TEXTS]
    if len(lines) != len(expected):
        failures.append(f"{len(lines)} lines for {len(expected)} selected elements of known kinds:\n{run.stdout}")

    target = os.path.join(args.out, "saved.ifc")
    run = subprocess.run([args.ifc2x2, "--home", home, "--quiet", "export", saved, "-o", target],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        print(run.stdout + run.stderr)
        return 1
    with open(target, encoding="latin-1") as f:
        step = f.read()
    failures += checker_rejections(args.ifccheck, args.schema, [target])
    for line, element in zip(lines, expected):
        match = pattern.match(line)
        if not match:
            failures.append(f"not a selection line: {line!r}")
            continue
        kind, index, uid, stamp, number, global_id = match.groups()
        if kind != TYPE_TEXTS[element["type"]]:
            failures.append(f"{line!r}: type of a {element['type']}")
        if uid != joined(element["guid"]):
            failures.append(f"{line!r}: GUID of {element['guid']}")
        if "modStamp" in element and int(stamp) != element["modStamp"]:
            failures.append(f"{line!r}: stamp {element['modStamp']} in the project")
        if (number is None) != (element["type"] == "mesh"):
            failures.append(f"{line!r}: the add-on's data of a {element['type']}")
        if number is None:
            continue
        if number != "0":
            failures.append(f"{line!r}: instance number of an element never exported")
        if element["type"] not in ENTITIES:
            continue
        written = re.search(r"\n#\d+=" + ENTITIES[element["type"]] + r"\('([^']{22})',[^\n]*'" +
                            re.escape(tag(element["guid"])) + r"'[,)]", step)
        if not written:
            failures.append(f"{element['guid']} ({element['type']}): not in the export")
        elif written.group(1) != global_id:
            failures.append(f"{line!r}: the export writes GlobalId {written.group(1)}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
