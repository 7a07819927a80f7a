#!/usr/bin/env python3
"""Walls drawn over one another at one place (copies of one wall of a project) are joined by the host at both
ends with every other; the export connects them in a chain, each with the walls next to it in the order of their
GUIDs, at its begin and at its end: 2 * (COUNT - 1) IfcRelConnectsPathElements, never one for each pair. The file
passes the checker.

usage: walls_on_one_another.py --ifc2x2 PROGRAM --project FILE --out FOLDER --ifccheck CHECKER --schema SCHEMA
"""
import copy
import json
import os
import re
import subprocess
import sys

from concurrent_home import checker_rejections
from script_arguments import required_arguments

COUNT = 40


def main():
    args = required_arguments("--ifc2x2", "--project", "--out", "--ifccheck", "--schema")
    with open(args.project, encoding="utf-8") as f:
        source = json.load(f)
    wall = next(e for e in source["elements"] if e["type"] == "wall")
    wall = {k: v for k, v in wall.items() if k != "listing"}
    guids = ["%08X-0000-4000-8000-%012X" % (0xB0000000 + k, k) for k in range(COUNT)]
    walls = []
    # Written in an order of their own, so that the chain follows the GUIDs, not the project.
    for k in sorted(range(COUNT), key=lambda k: (k * 7) % COUNT):
        w = copy.deepcopy(wall)
        w["guid"] = guids[k]
        walls.append(w)
    project = {k: source[k] for k in ("format", "version", "stories", "attributes") if k in source}
    project["elements"] = walls
    path = os.path.join(args.out, "walls.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(project, f)
    target = os.path.join(args.out, "walls.ifc")
    run = subprocess.run([args.ifc2x2, "--home", os.path.join(args.out, "home"), "export", path, "-o", target],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        print(f"the export exited {run.returncode}:\n{run.stdout}{run.stderr}")
        return 2
    with open(target, encoding="utf-8") as f:
        text = f.read()
    lines = {int(m.group(1)): m.group(2) for m in re.finditer(r"^#(\d+)=(.*);$", text, re.M)}
    tag_of = {}
    for n, value in lines.items():
        m = re.match(r"IFCWALL(?:STANDARDCASE)?\(.*'([0-9A-F]{8}-[0-9A-F-]{27,31})'\)$", value)
        if m:
            tag_of[n] = m.group(1).replace("-", "")
    order = {g.replace("-", ""): k for k, g in enumerate(guids)}
    failures = []
    pairs = []
    for value in lines.values():
        if value.startswith("IFCRELCONNECTSPATHELEMENTS("):
            refs = [int(r) for r in re.findall(r"#(\d+)", value)]
            walls_named = [order[tag_of[r]] for r in refs if r in tag_of]
            if len(walls_named) != 2:
                failures.append(f"a connection names no two walls: {value}")
                continue
            pairs.append(tuple(sorted(walls_named)))
    expected = sorted([(k, k + 1) for k in range(COUNT - 1)] * 2)
    if sorted(pairs) != expected:
        failures.append(f"{len(pairs)} connections, expected {len(expected)} (each wall with the walls next to it in "
                        f"the order of their GUIDs, at both ends); not next to each other: "
                        f"{sorted(p for p in set(pairs) if p[1] - p[0] != 1)[:5]}")
    failures += checker_rejections(args.ifccheck, args.schema, [target])
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
