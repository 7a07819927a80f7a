#!/usr/bin/env python3
"""A library part whose 3D script the host refuses (here: more transformations pushed than the interpreter takes)
gives its elements no body; the export must name each such door, window, object or lamp that it writes without a
"Body" representation on a line of its output, and still pass the checker.

usage: refused_scripts_named.py --ifc2x2 PROGRAM --project FILE --out FOLDER --ifccheck CHECKER --schema SCHEMA

The project is copied with its library into FOLDER, and every part's 3D script there is prefixed with more ADDX
lines than the host's interpreter keeps at once.
"""
import json
import os
import re
import shutil
import subprocess
import sys

from concurrent_home import checker_rejections
from script_arguments import required_arguments

# More transformations pushed at once than a 3D script of the host may keep.
PUSHED = 5000
PART_TYPES = ("door", "window", "object", "lamp")


def bodiless_products(ifc):
    """Host GUIDs (as the export's tags, letters only) of the products written without a "Body" representation."""
    with open(ifc, encoding="utf-8", errors="replace") as f:
        text = f.read()
    lines = {int(m.group(1)): m.group(2) for m in re.finditer(r"^#(\d+)=(.*);$", text, re.M)}
    found = set()
    for value in lines.values():
        m = re.match(r"IFC[A-Z]+\('[^']*',#\d+,.*?'([0-9A-F]{8}-[0-9A-F-]{27,31})'", value)
        if not m:
            continue
        refs = re.findall(r"#(\d+)", value)
        shape = None
        for r in refs:
            if lines.get(int(r), "").startswith("IFCPRODUCTDEFINITIONSHAPE("):
                shape = lines[int(r)]
        reps = [lines.get(int(r), "") for r in re.findall(r"#(\d+)", shape or "")]
        if not any(",'Body'," in rep for rep in reps):
            found.add(m.group(1).replace("-", ""))
    return found


def main():
    args = required_arguments("--ifc2x2", "--project", "--out", "--ifccheck", "--schema")
    with open(args.project, encoding="utf-8") as f:
        project = json.load(f)
    source = os.path.dirname(os.path.abspath(args.project))
    for k, folder in enumerate(project.get("libraries", [])):
        copied = os.path.join(args.out, f"library-{k}")
        shutil.copytree(os.path.join(source, folder), copied)
        project["libraries"][k] = copied
        for name in os.listdir(copied):
            path = os.path.join(copied, name)
            with open(path, encoding="utf-8") as f:
                part = json.load(f)
            for section in part.get("sections", []):
                if section.get("code") == "3DSC":
                    section["text"] = "ADDX 0.0001\n" * PUSHED + section["text"]
            with open(path, "w", encoding="utf-8") as f:
                json.dump(part, f)
    copy = os.path.join(args.out, "project.json")
    with open(copy, "w", encoding="utf-8") as f:
        json.dump(project, f)
    target = os.path.join(args.out, "refused.ifc")
    run = subprocess.run([args.ifc2x2, "--home", os.path.join(args.out, "home"), "export", copy, "-o", target],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        print(f"the export exited {run.returncode}:\n{run.stdout}{run.stderr}")
        return 2
    named = {g.replace("-", "") for g in re.findall(r"The element ([0-9A-F-]+) \(GlobalId [^)]*\) has no 3D body",
                                                      run.stdout)}
    parts = {e["guid"].replace("-", "").upper(): e["type"] for e in project["elements"] if e["type"] in PART_TYPES}
    failures = []
    lost = bodiless_products(target) & set(parts)
    if not lost:
        failures.append("no element lost its body: the scripts were not refused")
    for guid in sorted(lost - named):
        failures.append(f"the {parts[guid]} {guid} is written without a body and named by no line")
    failures += checker_rejections(args.ifccheck, args.schema, [target])
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
