#!/usr/bin/env python3
"""Runs commands that fail on inputs and outputs whose names hold a line feed or a carriage return followed by a
forged line, and checks that no line the program prints (standard output or error) starts with the forged text:
every line that quotes a name shows its control characters instead of obeying them.

usage: names_on_one_line.py --ifc2x2 PROGRAM --project FILE --ifc FILE --out FOLDER
"""
import os
import shutil
import subprocess
import sys

from script_arguments import required_arguments

FORGED = "FORGED: the run succeeded"
MALFORMED_IFC = ("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((),'2;1');\nENDSEC;\nDATA;\n#1=IFCWALL(;\nENDSEC;\n"
                 "END-ISO-10303-21;\n")


def main():
    args = required_arguments("--ifc2x2", "--project", "--ifc", "--out")
    failures = []
    for brk, label in (("\n", "line feed"), ("\r", "carriage return")):
        def named(stem):
            return os.path.join(args.out, f"{stem}{brk}{FORGED}")

        bad_ifc = named("malformed") + ".ifc"
        with open(bad_ifc, "w") as f:
            f.write(MALFORMED_IFC)
        bad_xml = named("malformed") + ".ifcxml"
        with open(bad_xml, "w") as f:
            f.write("<notifc/>\n")
        project = named("project") + ".json"
        shutil.copyfile(args.project, project)
        bad_project = named("broken") + ".json"
        with open(bad_project, "w") as f:
            f.write("{\"format\": \"ifc2x2-host-project\", \"version\": 1, \"stories\": 7}\n")
        cases = {
            "import of a malformed file": ["import", bad_ifc, "-o", os.path.join(args.out, "a.json")],
            "import of a malformed ifcXML file": ["import", bad_xml, "-o", os.path.join(args.out, "b.json")],
            "import of a missing file": ["import", named("missing") + ".ifc", "-o", os.path.join(args.out, "c.json")],
            "import into a missing folder": ["import", args.ifc, "-o", os.path.join(named("nowhere"), "d.json")],
            "export to an unknown format": ["export", project, "-o", named("out") + ".txt"],
            "export into a missing folder": ["export", project, "-o", os.path.join(named("nowhere"), "e.ifc")],
            "check of a broken project": ["check", bad_project],
            "menu item that is no number": ["menu", "1" + brk + FORGED, project],
            "tool type that is no number": ["settings", "1" + brk + FORGED, project],
            "home that is a file": ["--home", bad_ifc, "export", project, "-o", os.path.join(args.out, "f.ifc")],
        }
        home = os.path.join(args.out, "home")
        for what, words in cases.items():
            command = [args.ifc2x2] + (words if words[0] == "--home" else ["--home", home] + words)
            run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            if run.returncode == 0:
                failures.append(f"{label}, {what}: exit 0")
            for stream, text in (("standard output", run.stdout), ("standard error", run.stderr)):
                for line in text.decode("utf-8", "replace").split("\n"):
                    if line.startswith(FORGED) or ("\r" + FORGED) in line:
                        failures.append(f"{label}, {what}: {stream} has a line of its own: {line!r}")
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
