#!/usr/bin/env python3
"""Objects of one library part exported side by side: an object shares the body of an earlier one (one
representation map, placed by a mapped item at scale 1) exactly when the host holds them alike: same part, same
mirroring, same sizes and the same parameter values, texts compared with their letter case. Which objects should
share is read from the project the test writes, not from the add-on; the written file passes the checker.

usage: shared_object_bodies.py --ifc2x2 PROGRAM --project FILE --out FOLDER --ifccheck SCRIPT --schema FILE
"""
import json
import os
import re
import subprocess
import sys

from script_arguments import required_arguments

BOX = "sample box.libpart"  # a block of 0.8 x 0.5 x 0.6 in the example library


def params(finish, a):
    return [{"name": "A", "type": 2, "description": "Width", "value": a},
            {"name": "B", "type": 2, "description": "Depth", "value": 0.5},
            {"name": "ZZYZX", "type": 2, "description": "Height", "value": 0.6},
            {"name": "finish", "type": 12, "description": "Finish", "value": finish}]


# (x, A, mirrored, finish): each object stands at its own x; the same tuple apart from x is the same object.
OBJECTS = [
    (0.0, 0.8, 0, "Oak"),
    (3.0, 0.8, 0, "Oak"),   # the first again: shares its body
    (6.0, 1.6, 0, "Oak"),   # another A: a body of its own
    (9.0, 0.8, 1, "Oak"),   # mirrored: its own
    (12.0, 0.8, 0, "oak"),  # a text differing in letter case only: its own
    (15.0, 1.6, 0, "Oak"),  # the object at 6 again: shares that one's body
]


def instances_of(path):
    found = {}
    with open(path) as f:
        for line in f:
            match = re.match(r"#(\d+)=(\w+)\((.*)\);\s*$", line)
            if match:
                found[match.group(1)] = (match.group(2), match.group(3))
    return found


def refs(text):
    return re.findall(r"#(\d+)", text)


def main():
    args = required_arguments("--ifc2x2", "--project", "--out", "--ifccheck", "--schema")

    project = json.load(open(args.project))
    library = os.path.join(os.path.dirname(os.path.abspath(args.project)), project["libraries"][0])
    project.update(libraries=[library], selection=[], links=[], elements=[])
    # Parts are numbered from 1 by file name within the project's one folder.
    box = 1 + sorted(n for n in os.listdir(library) if n.endswith(".libpart")).index(BOX)
    for n, (x, a, mirrored, finish) in enumerate(OBJECTS, 1):
        project["elements"].append({"type": "object", "guid": "B0D10000-0000-4000-8000-%012d" % n, "story": 0,
                                    "layer": 1, "modStamp": 10 + n, "libIndex": box, "position": [x, 0.0],
                                    "a": a, "mirror": mirrored, "memo": {"params": params(finish, a)}})
    source = os.path.join(args.out, "objects.json")
    with open(source, "w") as f:
        json.dump(project, f, indent=1)
    exported = os.path.join(args.out, "objects.ifc")
    run = subprocess.run([args.ifc2x2, "--home", os.path.join(args.out, "home"), "export", source, "-o", exported],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        sys.exit(f"the export exited {run.returncode}\n{run.stdout}{run.stderr}")
    checked = subprocess.run(["python3", args.ifccheck, "--schema", args.schema, exported],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if checked.returncode != 0:
        sys.exit(f"the checker refused {exported}:\n{checked.stdout}{checked.stderr}")

    inst = instances_of(exported)
    failures = []
    metres = next(0.001 if ".MILLI." in body else 1.0 for entity, body in inst.values()
                  if entity == "IFCSIUNIT" and ".LENGTHUNIT." in body)
    body_of = {}  # x of a product in metres -> the representation its body is drawn from
    for entity, body in inst.values():
        if entity != "IFCBUILDINGELEMENTPROXY":
            continue
        placement, shape = refs(body.split(",", 4)[4])[:2]
        relative = refs(inst[placement][1])[-1]
        x = round(metres * float(re.match(r"\(([-0-9.E]+)", inst[refs(inst[relative][1])[0]][1]).group(1)), 3)
        for rep in refs(inst[shape][1]):
            kind, text = inst[rep]
            if "'Body'" not in text:
                continue
            items = [inst[i] for i in refs(text.rsplit("(", 1)[1])]
            if "'MappedRepresentation'" in text:
                if len(items) != 1 or items[0][0] != "IFCMAPPEDITEM":
                    failures.append(f"the object at x={x}: a mapped body of {items}")
                    continue
                mapping, operator = refs(items[0][1])
                if not re.search(r",1\.,\$$", inst[operator][1]):
                    failures.append(f"the object at x={x} is mapped with {inst[operator][1]}, expected scale 1")
                body_of[x] = refs(inst[mapping][1])[1]
            else:
                body_of[x] = rep
    if sorted(body_of) != [o[0] for o in OBJECTS]:
        failures.append(f"bodies were found for the objects at {sorted(body_of)}")
    else:
        for i, first in enumerate(OBJECTS):
            for second in OBJECTS[i + 1:]:
                alike = first[1:] == second[1:]
                shared = body_of[first[0]] == body_of[second[0]]
                if alike != shared:
                    failures.append(f"the objects at x={first[0]} and x={second[0]} "
                                    f"{'share' if shared else 'do not share'} a body, though the host holds them "
                                    f"{'alike' if alike else 'apart'}")
    maps = sum(1 for entity, _ in inst.values() if entity == "IFCREPRESENTATIONMAP")
    if maps != 2:
        failures.append(f"{maps} representation maps were written, expected 2 (one per shared body)")
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
