#!/usr/bin/env python3
"""A wall's property set imported and exported again, whose complex property has a member named as one of the set's
single values but in other letter case: property names are compared ignoring case, so the member is left out of
the written complex property and the set's single value stays as it was. The written file passes the checker.

usage: pset_names_case.py --ifc2x2 PROGRAM --ifc FILE --out FOLDER --checker SCRIPT --schema FILE
"""
import argparse
import os
import re
import shutil
import subprocess
import sys


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} exited {done.returncode}\n{done.stdout}{done.stderr}")
    return done


def main():
    parser = argparse.ArgumentParser()
    for option in ("--ifc2x2", "--ifc", "--out", "--checker", "--schema"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    program = [args.ifc2x2, "--home", os.path.join(args.out, "home")]
    project = os.path.join(args.out, "imported.json")
    exported = os.path.join(args.out, "exported.ifc")
    run(program + ["import", args.ifc, "-o", project])
    run(program + ["export", project, "-o", exported])
    checked = run(["python3", args.checker, "--schema", args.schema, exported])
    if "Result:      OK" not in checked.stdout and not re.search(r"Result: +OK", checked.stdout):
        sys.exit(f"the checker refused {exported}:\n{checked.stdout}")

    instances = {}
    with open(exported) as f:
        for line in f:
            match = re.match(r"#(\d+)=(\w+)\((.*)\);\s*$", line)
            if match:
                instances[match.group(1)] = (match.group(2), match.group(3))

    def members(references):
        return [instances[n] for n in re.findall(r"#(\d+)", references)]

    sets = [body for entity, body in instances.values()
            if entity == "IFCPROPERTYSET" and ",'Office_Special'," in body]
    if len(sets) != 1:
        sys.exit(f"{len(sets)} sets named Office_Special were written, expected 1")
    listed = members(sets[0].rsplit("(", 1)[1])
    singles = [body for entity, body in listed if entity == "IFCPROPERTYSINGLEVALUE"]
    complexes = [body for entity, body in listed if entity == "IFCCOMPLEXPROPERTY"]
    failures = []
    if singles != ["'Width',$,IFCLABEL('A'),$"]:
        failures.append(f"the set's single values are {singles}, expected only 'Width' with 'A'")
    if len(complexes) != 1 or not complexes[0].startswith("'Frame',$,'Usage',"):
        failures.append(f"the set's complex properties are {complexes}, expected 'Frame'")
    else:
        inside = [body for entity, body in members(complexes[0].rsplit("(", 1)[1])]
        if inside != ["'Depth',$,IFCLABEL('D'),$"]:
            failures.append(f"the complex property holds {inside}, expected only 'Depth' with 'D'")
    if failures:
        sys.exit("\n".join(failures))
    print("OK")


if __name__ == "__main__":
    main()
