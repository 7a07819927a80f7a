#!/usr/bin/env python3
"""Damages the credentials file of a home whose local database an export made, in several ways, and exports again:
the run either makes the database anew and succeeds, or fails with one line that names the credentials file and
says to remove it; after that advice is followed the next export succeeds. Every exported file passes the checker.

usage: damaged_credentials.py --ifc2x2 PROGRAM --project FILE --out FOLDER --ifccheck CHECKER --schema SCHEMA
"""
import argparse
import os
import shutil
import subprocess
import sys

from concurrent_home import checker_rejections


def damage(data, how):
    if how == "emptied":
        return b""
    if how == "truncated":
        return data[: len(data) // 2]
    if how == "flipped":
        return bytes(b ^ 0x5A for b in data)
    return b"garbage\n"


def main():
    parser = argparse.ArgumentParser()
    for option in ("--ifc2x2", "--project", "--out", "--ifccheck", "--schema"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    failures = []
    written = []

    def export(home, target):
        run = subprocess.run([args.ifc2x2, "--home", home, "--quiet", "export", args.project, "-o", target],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if run.returncode == 0:
            written.append(target)
        return run

    for how in ("emptied", "truncated", "flipped", "replaced"):
        home = os.path.join(args.out, f"home-{how}")
        shutil.rmtree(home, ignore_errors=True)
        if export(home, os.path.join(args.out, f"{how}-first.ifc")).returncode != 0:
            failures.append(f"{how}: the first export failed")
            continue
        credentials = os.path.join(home, "credentials")
        with open(credentials, "rb") as f:
            data = f.read()
        with open(credentials, "wb") as f:
            f.write(damage(data, how))
        run = export(home, os.path.join(args.out, f"{how}-damaged.ifc"))
        if run.returncode != 0:
            lines = run.stderr.strip().splitlines()
            if len(lines) != 1 or credentials not in lines[0] or "remove it" not in lines[0]:
                failures.append(f"{how}: exit {run.returncode} without one line naming {credentials} and what to do: "
                                f"{run.stderr.strip()}")
                continue
            os.remove(credentials)
            if export(home, os.path.join(args.out, f"{how}-after.ifc")).returncode != 0:
                failures.append(f"{how}: the export after removing the credentials file failed")
        # and the home keeps working
        again = export(home, os.path.join(args.out, f"{how}-again.ifc"))
        if again.returncode != 0:
            failures.append(f"{how}: a later export failed: {again.stderr.strip()}")
    failures += checker_rejections(args.ifccheck, args.schema, written)
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
