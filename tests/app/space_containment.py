#!/usr/bin/env python3
"""The space containment of an export, through the command line, with the option "Save Space containment" on (the
default) and off (answered in the options dialog): on, the elements inside a space are held by the space's
"SpaceContainer for Products" relationship and by no storey's; off, no space holds an element and every element the
first export put in a space is held by its storey. Both files pass the checker.

usage: space_containment.py --ifc2x2 PROGRAM --project FILE --out FOLDER --ifccheck CHECKER --schema SCHEMA
"""
import os
import re
import subprocess
import sys

from concurrent_home import checker_rejections
from script_arguments import required_arguments

RELATION = re.compile(r"\n#\d+=IFCRELCONTAINEDINSPATIALSTRUCTURE\('[^']*',#\d+,'([^']*)','([^']*)',\(([^)]*)\),(#\d+)\);")


def containments(step):
    """(name, description, members, structure) of every containment relationship of the file."""
    return [(name, description, set(members.split(",")), structure)
            for name, description, members, structure in RELATION.findall(step)]


def main():
    args = required_arguments("--ifc2x2", "--project", "--out", "--ifccheck", "--schema")
    answers = os.path.join(args.out, "containment-off.txt")
    with open(answers, "w") as f:
        f.write("dialog 32590\n  check 27 off\n  ok\n")
    failures = []
    files = {}
    for case, extra in (("on", []), ("off", ["--answers", answers])):
        target = os.path.join(args.out, f"containment-{case}.ifc")
        run = subprocess.run([args.ifc2x2, "--home", os.path.join(args.out, f"home-{case}"), "--quiet"] + extra +
                             ["export", args.project, "-o", target], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True)
        if run.returncode != 0:
            print(run.stdout + run.stderr)
            return 1
        with open(target, encoding="latin-1") as f:
            files[case] = f.read()
        failures += checker_rejections(args.ifccheck, args.schema, [target])

    on = containments(files["on"])
    spaces = [r for r in on if r[0] == "SpaceContainer"]
    storeys = [r for r in on if r[0] == "BuildingStoreyContainer"]
    in_spaces = set().union(*(r[2] for r in spaces)) if spaces else set()
    if not spaces or not in_spaces:
        failures.append("no element is held by a space with the option on")
    for name, description, members, structure in spaces:
        if description != "SpaceContainer for Products":
            failures.append(f"space relationship described {description!r}")
        if not re.search(r"\n" + structure + r"=IFCSPACE\(", files["on"]):
            failures.append(f"{structure} holds elements but is no space")
    for name, description, members, structure in storeys:
        if members & in_spaces:
            failures.append(f"the storey {structure} still holds {sorted(members & in_spaces)}, held by a space")

    off = containments(files["off"])
    if any(r[0] == "SpaceContainer" for r in off):
        failures.append("a space holds elements with the option off")
    # The same elements in both files by their tags (the host GUIDs): instance numbers differ between the files.
    def tags(step, numbers):
        found = set()
        for number in numbers:
            match = re.search(r"\n" + re.escape(number) + r"=IFC\w+\([^\n]*'([0-9A-F]{8}-[0-9A-F-]+)'[,)]", step)
            if match:
                found.add(match.group(1))
        return found
    moved_tags = tags(files["on"], in_spaces)
    storey_tags_off = tags(files["off"], set().union(*(r[2] for r in off if r[0] == "BuildingStoreyContainer")))
    if len(moved_tags) != len(in_spaces) or not moved_tags <= storey_tags_off:
        failures.append(f"with the option off the storeys do not hold {sorted(moved_tags - storey_tags_off)}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
