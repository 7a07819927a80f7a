#!/usr/bin/env python3
"""An object whose body cannot be written still goes out where the host has it: its placement written, a line naming
it and why it has no body, and a file the checker passes. Before, such an object was written without placement
(and without body), after an unnamed "No Geom Rep Item" when its body had no face to write; a body with a corner
beyond what a project reaches went out with its corners fallen together.

usage: bodiless_objects_placed.py --ifc2x2 PROGRAM --project JSON --out FOLDER --ifccheck CHECKER --schema SCHEMA

The project (the house) is copied with its library; one object's part gets the 3D script of each case and the
object the case's position, and the project is exported. The object must be written with a placement whose location
(followed up its placement chain) is the object's position in the host model, and with or without a body as the
case says; a case without a body must name the object by its GUID on a line saying why.
"""
import json
import math
import os
import re
import shutil
import subprocess
import sys

from concurrent_home import checker_rejections
from script_arguments import required_arguments

GUID = "00000000-0000-4000-8000-000000000101"  # the house's first object, a 'sample chair'
PART = "sample chair.libpart"
SLIVER = ("VERT 0, 0, 0\nVERT 1, 0, 0\nVERT 0, 1e-10, 0\nEDGE 1, 2, 1, -1, 0\nEDGE 2, 3, 1, -1, 0\n"
          "EDGE 3, 1, 1, -1, 0\nPGON 3, 0, 0, 1, 2, 3\nBODY -1\n")

# (case, 3D script, position in metres, whether a body is written, the line naming the object)
CASES = [
    ("a-box", "BLOCK 0.45, 0.45, 0.9\n", [2.0, 2.0], True, None),
    # The host refuses the script: the object has no body at all.
    ("a-refused-script", "BLOCK 0, 0, 0\n", [2.0, 2.0], False, "has no 3D body in the host"),
    # A triangle a tenth of a nanometre wide far out: the host keeps it, but once it stands there its corners fall
    # together, and no face is left to write.
    ("a-sliver-far-out", SLIVER, [9.9e6, 9.9e6], False, "has a 3D body of which no face can be written"),
    # A corner beyond what a project reaches: the host refuses the script, as it would keep no small parts there.
    ("a-corner-far-out", "VERT 0, 0, 0\nVERT 1, 0, 0\nVERT 0, 9.2e15, 0\nEDGE 1, 2, 1, -1, 0\nEDGE 2, 3, 1, -1, 0\n"
     "EDGE 3, 1, 1, -1, 0\nPGON 3, 0, 0, 1, 2, 3\nBODY -1\n", [2.0, 2.0], False, "has no 3D body in the host"),
    ("a-block-moved-far-out", "ADD 0, 0, -2e7\nBLOCK 1, 1, 1\n", [2.0, 2.0], False, "has no 3D body in the host"),
]


def instances(text):
    return {int(m.group(1)): (m.group(2), m.group(3)) for m in re.finditer(r"^#(\d+)=(\w+)\((.*)\);$", text, re.M)}


def length_factor(model):
    """Metres per the file's length unit."""
    for entity, args in model.values():
        if entity == "IFCSIUNIT" and ".LENGTHUNIT." in args:
            return 0.001 if ".MILLI." in args else 1.0
    return 1.0


def refs(args):
    return [int(r) for r in re.findall(r"#(\d+)", args)]


def placed_location(model, placement):
    """Where the placement chain puts its origin (file units), following each level's location and axes."""
    chain = []
    while placement is not None:
        entity, args = model[placement]
        if entity != "IFCLOCALPLACEMENT":
            break
        parent, relative = (args.split(",", 1) + [""])[:2]
        chain.append(int(relative.strip().lstrip("#")))
        placement = int(parent.lstrip("#")) if parent.startswith("#") else None
    origin = [0.0, 0.0, 0.0]
    for axis2 in reversed(chain):
        point, axis, ref = (args.strip() for args in model[axis2][1].split(","))
        location = [float(v) for v in re.findall(r"[-+0-9.E]+", model[int(point[1:])][1])]
        location += [0.0] * (3 - len(location))
        z = [float(v) for v in re.findall(r"[-+0-9.E]+", model[int(axis[1:])][1])] if axis != "$" else [0, 0, 1]
        x = [float(v) for v in re.findall(r"[-+0-9.E]+", model[int(ref[1:])][1])] if ref != "$" else [1, 0, 0]
        y = [z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]]
        # origin is given in this level's frame: turn it into the parent's and move it by the location.
        origin = [location[k] + origin[0] * x[k] + origin[1] * y[k] + origin[2] * z[k] for k in range(3)]
    return origin


def check_case(args, house, case, script, position, bodied, line):
    folder = os.path.join(args.out, case)
    library = os.path.join(folder, "library")
    shutil.copytree(house["library"], library)
    path = os.path.join(library, PART)
    with open(path, encoding="utf-8") as f:
        part = json.load(f)
    for section in part["sections"]:
        if section["code"] == "3DSC":
            section["text"] = script
    with open(path, "w", encoding="utf-8") as f:
        json.dump(part, f)
    project = json.loads(json.dumps(house["project"]))
    project["libraries"] = [library]
    element = next(e for e in project["elements"] if e["guid"] == GUID)
    element["position"] = position
    source = os.path.join(folder, "project.json")
    with open(source, "w", encoding="utf-8") as f:
        json.dump(project, f)
    target = os.path.join(folder, "export.ifc")
    done = subprocess.run([args.ifc2x2, "--home", os.path.join(folder, "home"), "export", source, "-o", target],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    said = done.stdout + done.stderr
    if done.returncode != 0:
        return [f"{case}: the export exited {done.returncode}:\n{said}"]
    failures = []
    tag = GUID[:21] + "-" + GUID[21:]  # the host's text of a GUID, as the tag and the report give it
    with open(target, encoding="utf-8", errors="replace") as f:
        model = instances(f.read())
    products = [(number, args) for number, (entity, args) in model.items()
                if entity.startswith("IFC") and f"'{tag}'" in args and "IFCRELDEFINES" not in entity]
    if len(products) != 1:
        return [f"{case}: {len(products)} products carry the object's tag {tag}"]
    number, product = products[0]
    fields = re.match(r"'[^']*',#\d+,'[^']*',('[^']*'|\$),('[^']*'|\$),(#\d+|\$),(#\d+|\$),", product)
    if not fields:
        return [f"{case}: #{number} does not read as a product: {product}"]
    placement, shape = fields.group(3), fields.group(4)
    if placement == "$":
        failures.append(f"{case}: #{number} is written without a placement")
    else:
        at = placed_location(model, int(placement[1:]))
        factor = length_factor(model)
        wanted = [position[0] / factor, position[1] / factor]
        if any(not math.isclose(at[k], wanted[k], rel_tol=1e-9, abs_tol=1e-6 / factor) for k in range(2)):
            failures.append(f"{case}: #{number} is placed at {at[:2]}, the host has it at {wanted}")
    reps = [model[r][1] for r in refs(model[int(shape[1:])][1])] if shape != "$" else []
    has_body = any(",'Body'," in rep for rep in reps)
    if has_body != bodied:
        failures.append(f"{case}: #{number} is written {'without' if bodied else 'with'} a body")
    if line:
        named = [text for text in said.splitlines() if tag in text and line in text]
        if not named:
            failures.append(f"{case}: no line names the object {GUID} and says '{line}':\n{said}")
    return failures + checker_rejections(args.ifccheck, args.schema, [target])


def main():
    args = required_arguments("--ifc2x2", "--project", "--out", "--ifccheck", "--schema")
    with open(args.project, encoding="utf-8") as f:
        project = json.load(f)
    source = os.path.dirname(os.path.abspath(args.project))
    folders = project.get("libraries", [])
    assert len(folders) == 1, "the house has one library folder"
    house = {"project": project, "library": os.path.join(source, folders[0])}
    failures = []
    for case, script, position, bodied, line in CASES:
        failures += check_case(args, house, case, script, position, bodied, line)
    for text in failures:
        print(text)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
