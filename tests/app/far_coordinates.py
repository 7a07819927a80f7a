#!/usr/bin/env python3
"""Coordinates farther from the origin than a project reaches (10,000 km either way) are refused where they are
read, each with a line naming the value, never carried on silently wrong: far out a coordinate keeps no small
parts, so a body's corners fall together or snap to metre steps, and an export once wrote such an object without
placement or body and exited 0.

usage: far_coordinates.py --ifc2x2 PROGRAM --fixture IFC --shapes IFC --project JSON --out FOLDER --ifccheck CHECKER
                          --schema SCHEMA

The IFC file (two vanity tops on a site, the second placed turned) is imported with its site moved as far as each
case says, or with only the second top's own placement moved, or with the building's placement moving the far site
back to the origin: every product beyond the bound is named by entity, GlobalId and Name with the value and made
into no element, every product within it is imported, and the project
exported again writes each element with a placement and a body. The project (the house) is checked and exported with
one element's coordinate moved far: both commands fail with a line naming the element, the field and the value.

The second IFC file holds a site with a terrain, a storey, and on the storey a slab extruded from an arbitrary
outline, a faceted brep and a face-based surface model. One point of one shape moved far makes its product named and
not imported; a far point of the terrain leaves its set out with a line; a storey's elevation far is replaced by its
placement's level with a line; a storey placed far gets no story, with a line, nor do its products. A project whose
slab outline, mesh point, mesh outline height or story level lies far is refused by `check` and `export` alike.
"""
import json
import os
import re
import subprocess
import sys

from concurrent_home import checker_rejections
from script_arguments import required_arguments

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

# The second file: a site with a terrain, one storey, and on it a slab of an arbitrary outline, a faceted brep and a
# face-based surface model. Each case moves one point (or the storey's level) far out.
SHAPES = {
    "3Fs0000000000000000010": "IfcSlab 3Fs0000000000000000010 'Floor slab'",
    "3Fs0000000000000000011": "IfcFurnishingElement 3Fs0000000000000000011 'Tetrahedron'",
    "3Fs0000000000000000012": "IfcBuildingElementProxy 3Fs0000000000000000012 'Canopy'",
}
SHAPE_KINDS = {"3Fs0000000000000000010": "slab", "3Fs0000000000000000011": "object", "3Fs0000000000000000012": "object"}
STOREY_LEVEL = "'Ground Floor',$,$,#25,$,$,.ELEMENT.,0.);"
STOREY_PLACEMENT = "#24=IFCAXIS2PLACEMENT3D(#23,#11,#12);"

# (case, text replaced, its replacement, products lying beyond the bound, the value named, a line the report must
# hold, whether the terrain is imported): the products beyond are named with the value and not imported, the others
# are imported.
SHAPE_CASES = [
    ("brep-face-point", "#63=IFCCARTESIANPOINT((8.,1.,1.));", "#63=IFCCARTESIANPOINT((8.,1.,1.E59));",
     {"3Fs0000000000000000011"}, "1e+59", None, True),
    ("surface-model-point", "#92=IFCCARTESIANPOINT((12.,2.,3.));", "#92=IFCCARTESIANPOINT((9.2E15,2.,3.));",
     {"3Fs0000000000000000012"}, "9.2e+15", None, True),
    ("profile-outline-point", "#43=IFCCARTESIANPOINT((3.,2.));", "#43=IFCCARTESIANPOINT((3.,-2.E7));",
     {"3Fs0000000000000000010"}, "-2e+07", None, True),
    ("terrain-point", "#34=IFCCARTESIANPOINT((10.,5.,2.));", "#34=IFCCARTESIANPOINT((10.,5.,9.2E15));", set(), None,
     r"#35 \(IfcGeometricSet\) of the terrain of site #18: its point #34 lies 9\.2e\+15 m .*left out", False),
    ("storey-elevation", STOREY_LEVEL, STOREY_LEVEL.replace(",0.);", ",9.2E15);"), set(), None,
     r"#26 \(IfcBuildingStorey\) 'Ground Floor': its Elevation 9\.2e\+15 m lies beyond", True),
    ("storey-placement", STOREY_PLACEMENT,
     "#24=IFCAXIS2PLACEMENT3D(#29,#11,#12);\n#29=IFCCARTESIANPOINT((0.,0.,-3.E7));", set(SHAPES), None,
     r"#26 \(IfcBuildingStorey\) 'Ground Floor': its level lies -3e\+07 m .*not imported", True),
    ("shapes-within", STOREY_LEVEL, STOREY_LEVEL, set(), None, None, True),
]

# (case, where, value): the first element of the type (or the first story above the ground floor) gets the value at
# the path of keys; the check and the export name the place, the field (the path's first text after "memo") and
# the value.
PROJECT_CASES = [
    ("wall-end", ("wall", "end"), [9.2e15, 0.0]),
    ("object-position", ("object", "position"), [0.0, 1e59]),
    ("lamp-level", ("lamp", "level"), -9.2e15),
    ("slab-outline-point", ("slab", "memo", "coords", 2, 1), -2e7),
    ("mesh-point", ("mesh", "memo", "meshPoints", 1, 2), 9.2e15),
    ("mesh-outline-height", ("mesh", "memo", "meshLevels", 2), 1e59),
    ("story-level", ("story", "level"), 9.2e15),
]


def run(args, *words):
    return subprocess.run([args.ifc2x2, "--home", os.path.join(args.out, "home"), *words], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)


def products_without_placement_or_body(ifc):
    """The GlobalIds of the furnishing elements, proxies and slabs written without a placement or a product shape."""
    with open(ifc, encoding="utf-8", errors="replace") as f:
        text = f.read()
    missing = []
    for m in re.finditer(r"^#\d+=IFC(?:FURNISHINGELEMENT|BUILDINGELEMENTPROXY|SLAB)\('([^']*)',#\d+,'[^']*',[^,]*,"
                         r"[^,]*,([^,]*),([^,]*),", text, re.M):
        if m.group(2) == "$" or m.group(3) == "$":
            missing.append(m.group(1))
    return missing


def reexport_failures(args, case, project):
    exported = os.path.join(args.out, f"{case}-again.ifc")
    again = run(args, "export", project, "-o", exported)
    if again.returncode != 0:
        return [f"{case}: the export exited {again.returncode}:\n{again.stdout}{again.stderr}"]
    failures = [f"{case}: the export writes {global_id} without placement or body"
                for global_id in products_without_placement_or_body(exported)]
    return failures + checker_rejections(args.ifccheck, args.schema, [exported])


def import_case(args, text, case, old, new):
    """Imports the text with `old` replaced by `new`: the finished run, what it said, and the project's path."""
    source = os.path.join(args.out, f"{case}.ifc")
    assert old in text
    with open(source, "w", encoding="utf-8") as f:
        f.write(text.replace(old, new))
    project = os.path.join(args.out, f"{case}.json")
    imported = run(args, "import", source, "-o", project)
    return imported, imported.stdout + imported.stderr, project


def naming_failures(case, said, products, far, value):
    """Each product beyond the bound named as not imported, with the value when one is given; none within."""
    failures = []
    for global_id, label in products.items():
        named = [line for line in said.splitlines() if label in line and "not imported" in line]
        if global_id in far:
            if not named:
                failures.append(f"{case}: {label} lies beyond the bound and no line names it:\n{said}")
            elif value and value not in named[0]:
                failures.append(f"{case}: the line naming {label} does not name the value {value}: {named[0]}")
        elif named:
            failures.append(f"{case}: {label} lies within the bound and is refused: {named[0]}")
    return failures


def shape_case(args, text, case, old, new, far, value, line, terrain):
    imported, said, project = import_case(args, text, case, old, new)
    if imported.returncode != 0:
        return [f"{case}: the import exited {imported.returncode}:\n{said}"]
    failures = naming_failures(case, said, SHAPES, far, value)
    if line and not re.search(line, said):
        failures.append(f"{case}: no line of the import says /{line}/:\n{said}")
    with open(project, encoding="utf-8") as f:
        saved = json.load(f)
    kinds = sorted(e["type"] for e in saved.get("elements", []))
    expected = sorted([SHAPE_KINDS[g] for g in SHAPES if g not in far] + (["mesh"] if terrain else []))
    if kinds != expected:
        failures.append(f"{case}: the project holds {kinds}, {expected} expected")
    for story in saved.get("stories", []):
        if not abs(story["level"]) <= BOUND:
            failures.append(f"{case}: a story stands at the level {story['level']}")
    return failures + reexport_failures(args, case, project)


def file_case(args, text, case, old, new, far, value):
    imported, said, project = import_case(args, text, case, old, new)
    failures = naming_failures(case, said, TOPS, far, value)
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
    return failures + reexport_failures(args, case, project)


def project_case(args, house, case, where, value):
    project = json.loads(json.dumps(house))
    kind, *keys = where
    if kind == "story":
        holder, place = project["stories"][1], "stories[1]"
    else:
        holder = next(e for e in project["elements"] if e["type"] == kind)
        place = f"elements[{project['elements'].index(holder)}]"
    for key in keys[:-1]:
        holder = holder[key]
    holder[keys[-1]] = value
    field = next(k for k in keys if isinstance(k, str) and k != "memo")
    path = os.path.join(args.out, f"{case}.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(project, f)
    shown = f"{value[0] if value[0] else value[1]:g}" if isinstance(value, list) else f"{value:g}"
    failures = []
    for words in (["check", path], ["export", path, "-o", os.path.join(args.out, f"{case}.ifc")]):
        done = run(args, *words)
        said = done.stdout + done.stderr
        if done.returncode == 0:
            failures.append(f"{case}: {words[0]} exits 0 on a {kind} whose {field} holds {value}:\n{said}")
        elif not re.search(rf"{re.escape(place)}.*\"{field}\".*{re.escape(shown)}", said):
            failures.append(f"{case}: {words[0]} names not {place}, its field \"{field}\" and {shown}:\n{said}")
    return failures


def main():
    args = required_arguments("--ifc2x2", "--fixture", "--shapes", "--project", "--out", "--ifccheck", "--schema")
    with open(args.fixture, encoding="utf-8") as f:
        text = f.read()
    failures = []
    for case, old, new, far, value in FILE_CASES:
        if case == "turned-top-1e59":
            failures += file_case(args, text.replace(TURNED_POINT, TURNED_POINT.replace("6.,", "1.E59,")), case, old,
                                  new, far, value)
        else:
            failures += file_case(args, text, case, old, new, far, value)
    with open(args.shapes, encoding="utf-8") as f:
        shapes = f.read()
    for case, old, new, far, value, line, terrain in SHAPE_CASES:
        failures += shape_case(args, shapes, case, old, new, far, value, line, terrain)
    with open(args.project, encoding="utf-8") as f:
        house = json.load(f)
    source = os.path.dirname(os.path.abspath(args.project))
    house["libraries"] = [os.path.join(source, folder) for folder in house.get("libraries", [])]
    for case, where, value in PROJECT_CASES:
        failures += project_case(args, house, case, where, value)
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
