"""A wall's property sets imported from a file into a new project and exported again: the shared part of the
property-set scripts. The written file must pass the checker; its instances are handed back by number."""
import os
import re
import subprocess
import sys

from script_arguments import required_arguments


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} exited {done.returncode}\n{done.stdout}{done.stderr}")
    return done


def trip():
    """Reads --ifc2x2, --ifc, --out, --checker and --schema; imports the file into a new project in a fresh
    folder, exports it and checks the export. Answers {number: (ENTITY, attribute text)} of the written file."""
    args = required_arguments("--ifc2x2", "--ifc", "--out", "--checker", "--schema")
    program = [args.ifc2x2, "--home", os.path.join(args.out, "home")]
    project = os.path.join(args.out, "imported.json")
    exported = os.path.join(args.out, "exported.ifc")
    run(program + ["import", args.ifc, "-o", project])
    run(program + ["export", project, "-o", exported])
    checked = subprocess.run(["python3", args.checker, "--schema", args.schema, exported],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout
    if not re.search(r"Result: +OK", checked):
        sys.exit(f"the checker refused {exported}:\n{checked}")
    instances = {}
    with open(exported) as f:
        for line in f:
            match = re.match(r"#(\d+)=(\w+)\((.*)\);\s*$", line)
            if match:
                instances[match.group(1)] = (match.group(2), match.group(3))
    return instances
