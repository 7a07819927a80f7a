#!/usr/bin/env python3
"""Coordinates farther from the origin than a project reaches (10,000 km either way) are refused where they are
read, each with a line naming the value, never carried on silently wrong: far out a coordinate keeps no small
parts, so a body's corners fall together or snap to metre steps, and an export once wrote such an object without
placement or body and exited 0.

usage: far_coordinates.py --ifc2x2 PROGRAM --fixture IFC --project JSON --out FOLDER --ifccheck CHECKER --schema SCHEMA

The IFC file (two vanity tops on a site, the second placed turned) is imported with its site moved as far as each
case says, or with only the second top's own placement moved, or with the building's placement moving the far site
back to the origin: every product beyond the bound is named by entity, GlobalId and Name with the value and made
into no element, every product within it is imported, and the project
exported again writes each element with a placement and a body. The project (the house) is checked and exported with
one element's coordinate moved far: both commands fail with a line naming the element, the field and the value.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys

from concurrent_home import checker_rejections

BOUND = 1e7  # metres
SITE_POINT = "#142=IFCCARTESIANPOINT((9.2E15,0.,0.));"
TURNED_POINT = "#82=IFCCARTESIANPOINT((6.,2.5,0.));"
BUILDING_PLACEMENT = "#19=IFCLOCALPLACEMENT(#17,#14);"
TOPS = {
    "3Vt0000000000000000008": "IfcFurnishingElement 3Vt0000000000000000008 'Vanity top with a bridged sink'",
    "3Vt0000000000000000009": "IfcFurnishingElement 3Vt0000000000000000009 'Vanity top with an inner sink'",
}

# (case, text replaced, its replacement, the tops lying beyond the bound, the value named)
FILE_CASES = [
    ("site-9.2e15", SITE_POINT, SITE_POINT, set(TOPS), "9.2e+15"),
    ("site-1e59", SITE_POINT, SITE_POINT.replace("9.2E15", "1.E59"), set(TOPS), "1e+59"),
    ("site-below", SITE_POINT, SITE_POINT.replace("9.2E15", "-2.E7"), set(TOPS), "-2e+07"),
    ("turned-top-1e59", SITE_POINT, SITE_POINT.replace("9.2E15", "0."), {"3Vt0000000000000000009"}, "1e+59"),
    ("site-within", SITE_POINT, SITE_POINT.replace("9.2E15", "9.E6"), set(), None),
    # The building brings the site's far origin back: each level is looked at, not only where the chain ends, for
    # every product standing on it, the second as the first.
    ("site-far-building-back", BUILDING_PLACEMENT, BUILDING_PLACEMENT.replace("#14", "#200") +
     "\n#200=IFCAXIS2PLACEMENT3D(#201,$,$);\n#201=IFCCARTESIANPOINT((-9.2E15,0.,0.));", set(TOPS), "-9.2e+15"),
]

# (case, element type, field, value): the first element of the type gets the value in its field.
PROJECT_CASES = [
    ("wall-end", "wall", "end", [9.2e15, 0.0]),
    ("object-position", "object", "position", [0.0, 1e59]),
    ("lamp-level", "lamp", "level", -9.2e15),
]


def run(args, *words):
    return subprocess.run([args.ifc2x2, "--home", os.path.join(args.out, "home"), *words], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)


def products_without_placement_or_body(ifc):
    """The GlobalIds of the furnishing elements written without a placement or a product shape."""
    with open(ifc, encoding="utf-8", errors="replace") as f:
        text = f.read()
    missing = []
    for m in re.finditer(r"^#\d+=IFCFURNISHINGELEMENT\('([^']*)',#\d+,'[^']*',[^,]*,[^,]*,([^,]*),([^,]*),", text,
                         re.M):
        if m.group(2) == "$" or m.group(3) == "$":
            missing.append(m.group(1))
    return missing


def file_case(args, text, case, old, new, far, value):
    failures = []
    source = os.path.join(args.out, f"{case}.ifc")
    assert old in text
    with open(source, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new))
    project = os.path.join(args.out, f"{case}.json")
    imported = run(args, "import", source, "-o", project)
    said = imported.stdout + imported.stderr
    for global_id, label in TOPS.items():
        named = [line for line in said.splitlines() if label in line and "not imported" in line]
        if global_id in far:
            if not named:
                failures.append(f"{case}: {label} lies beyond the bound and no line names it:\n{said}")
            elif value not in named[0]:
                failures.append(f"{case}: the line naming {label} does not name the value {value}: {named[0]}")
        elif named:
            failures.append(f"{case}: {label} lies within the bound and is refused: {named[0]}")
    kept = len(TOPS) - len(far)
    if kept == 0:
        return failures
    if imported.returncode != 0:
        return failures + [f"{case}: the import exited {imported.returncode}:\n{said}"]
    with open(project, encoding="utf-8") as f:
        elements = json.load(f).get("elements", [])
    if len(elements) != kept:
        failures.append(f"{case}: {len(elements)} elements imported, {kept} expected")
    for e in elements:
        if any(abs(v) > BOUND for v in e.get("position", [])):
            failures.append(f"{case}: an element stands at {e['position']}")
    exported = os.path.join(args.out, f"{case}-again.ifc")
    again = run(args, "export", project, "-o", exported)
    if again.returncode != 0:
        return failures + [f"{case}: the export exited {again.returncode}:\n{again.stdout}{again.stderr}"]
    for global_id in products_without_placement_or_body(exported):
        failures.append(f"{case}: the export writes {global_id} without placement or body")
    failures += checker_rejections(args.ifccheck, args.schema, [exported])
    return failures


def project_case(args, house, case, kind, field, value):
    project = json.loads(json.dumps(house))
    element = next(e for e in project["elements"] if e["type"] == kind)
    element[field] = value
    index = project["elements"].index(element)
    path = os.path.join(args.out, f"{case}.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(project, f)
    shown = f"{value[0] if value[0] else value[1]:g}" if isinstance(value, list) else f"{value:g}"
    failures = []
    for words in (["check", path], ["export", path, "-o", os.path.join(args.out, f"{case}.ifc")]):
        done = run(args, *words)
        said = done.stdout + done.stderr
        if done.returncode == 0:
            failures.append(f"{case}: {words[0]} exits 0 on a {kind} whose {field} is {value}:\n{said}")
        elif not re.search(rf"elements\[{index}\].*\"{field}\".*{re.escape(shown)}", said):
            failures.append(f"{case}: {words[0]} names not elements[{index}], its field \"{field}\" and {shown}:\n"
                            f"{said}")
    return failures


def main():
    parser = argparse.ArgumentParser()
    for option in ("--ifc2x2", "--fixture", "--project", "--out", "--ifccheck", "--schema"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    with open(args.fixture, encoding="utf-8") as f:
        text = f.read()
    failures = []
    for case, old, new, far, value in FILE_CASES:
        if case == "turned-top-1e59":
            failures += file_case(args, text.replace(TURNED_POINT, TURNED_POINT.replace("6.,", "1.E59,")), case, old,
                                  new, far, value)
        else:
            failures += file_case(args, text, case, old, new, far, value)
    with open(args.project, encoding="utf-8") as f:
        house = json.load(f)
    source = os.path.dirname(os.path.abspath(args.project))
    house["libraries"] = [os.path.join(source, folder) for folder in house.get("libraries", [])]
    for case, kind, field, value in PROJECT_CASES:
        failures += project_case(args, house, case, kind, field, value)
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
