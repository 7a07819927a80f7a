#!/usr/bin/env python3
"""Starts an import and an export together on a fresh home, round after round: both must succeed every time (the
home's local database is made by one of them while the other waits), and the exported file must pass the checker.

usage: concurrent_home.py --ifc2x2 PROGRAM --ifc FILE --project FILE --out FOLDER --rounds N
                          --ifccheck CHECKER --schema SCHEMA
"""
import argparse
import os
import shutil
import subprocess
import sys


def checker_rejections(checker, schema, files):
    """One line for each of the STEP files that the checker rejects."""
    lines = []
    for written in files:
        check = subprocess.run([sys.executable, checker, "--schema", schema, written],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if check.returncode != 0:
            lines.append(f"the checker rejects {written}: {check.stdout[-500:]}")
    return lines


def main():
    parser = argparse.ArgumentParser()
    for option in ("--ifc2x2", "--ifc", "--project", "--out", "--ifccheck", "--schema"):
        parser.add_argument(option, required=True)
    parser.add_argument("--rounds", type=int, default=8)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    failures = []
    exported = []
    for round_ in range(args.rounds):
        home = os.path.join(args.out, f"home-{round_}")
        shutil.rmtree(home, ignore_errors=True)
        imported = os.path.join(args.out, f"imported-{round_}.json")
        written = os.path.join(args.out, f"exported-{round_}.ifc")
        runs = {
            "import": [args.ifc2x2, "--home", home, "--quiet", "import", args.ifc, "-o", imported],
            "export": [args.ifc2x2, "--home", home, "--quiet", "export", args.project, "-o", written],
        }
        started = {name: subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                   for name, command in runs.items()}
        for name, process in started.items():
            out, err = process.communicate()
            if process.returncode != 0:
                failures.append(f"round {round_}: the {name} exited {process.returncode}: {err.strip()}"
                                f" {out.strip()[-300:]}")
        exported.append(written)
    failures += checker_rejections(args.ifccheck, args.schema, [f for f in exported if os.path.exists(f)])
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
