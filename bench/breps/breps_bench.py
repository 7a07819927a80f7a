#!/usr/bin/env python3
"""Imports of brep bodies of many faces, timed: objects whose body is a closed mesh of N triangles, written as one
faceted brep and as N faceted breps of one triangle each (each object imported as one generated library part), and
a generated building of the shape real files have, each imported with
`ifc2x2 import FILE -o PROJECT` in a process of its own; the exit code, the wall and CPU time and the peak resident
memory of that process are printed. With --before, every file is imported by a second build too, right after the
first, so that both builds meet the same load.

usage: breps_bench.py --ifc2x2 IFC2X2 [--before IFC2X2] --work FOLDER [--faces 1000,5000,13500]
                      [--building-size 1] [--repeat 1]

The meshes are written by bench/bounded/bounded_files.py (kinds brep-triangles and brep-triangle-items), the building by
tests/app/real_building.py (its --size; 1 is about 25 MB, 0 leaves it out).
"""
import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "bounded"))
from bounded_bench import run_measured  # noqa: E402  (the same measure as the bounded imports)

MESHES = os.path.join(HERE, "..", "bounded", "bounded_files.py")
BUILDING = os.path.join(HERE, "..", "..", "tests", "app", "real_building.py")


def import_once(ifc2x2, source, work, tag):
    """Imports source into a new project in a fresh home; answers (exit code, wall s, CPU s, peak MB)."""
    name = os.path.splitext(os.path.basename(source))[0] + "-" + tag
    home = os.path.join(work, "home-" + name)
    shutil.rmtree(home, ignore_errors=True)
    project = os.path.join(work, name + ".json")
    with open(os.path.join(work, name + ".out"), "w") as out, open(os.path.join(work, name + ".err"), "w") as err:
        return run_measured([ifc2x2, "--home", home, "import", source, "-o", project], out, err)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ifc2x2", required=True)
    parser.add_argument("--before")
    parser.add_argument("--work", required=True)
    parser.add_argument("--faces", default="1000,5000,13500")
    parser.add_argument("--building-size", type=float, default=1.0)
    parser.add_argument("--repeat", type=int, default=1)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)

    files = []
    for faces in (int(n) for n in args.faces.split(",") if n):
        for kind, shown in (("brep-triangles", "one brep"), ("brep-triangle-items", "breps")):
            path = os.path.join(args.work, f"{kind}-{faces}.ifc")
            subprocess.run([sys.executable, MESHES, kind, str(faces), path], check=True)
            files.append((f"{faces} triangles, {shown}", path))
    if args.building_size > 0:
        path = os.path.join(args.work, f"building-{args.building_size:g}.ifc")
        subprocess.run([sys.executable, BUILDING, "--size", str(args.building_size), "-o", path], check=True)
        files.append((f"building, size {args.building_size:g}", path))

    builds = [("after", args.ifc2x2)] + ([("before", args.before)] if args.before else [])
    print(f"{'file':<28} {'MB':>6} {'build':<7} {'exit':>4} {'wall s':>8} {'CPU s':>8} {'peak MB':>8}")
    for label, path in files:
        for run in range(args.repeat):
            for tag, program in builds:
                code, wall, cpu, peak = import_once(program, path, args.work, tag)
                print(f"{label:<28} {os.path.getsize(path) / 1e6:>6.1f} {tag:<7} {code:>4} {wall:>8.2f} {cpu:>8.2f} "
                      f"{peak:>8.0f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
