#!/usr/bin/env python3
"""An import that fails after it generated library parts leaves none of them in the home: the project's save runs
out of room (a small file system mounted on the output's folder, in a user and mount namespace of its own), the run
fails with one line naming the file, and the home's library folder holds no part file and no temporary. The same
import into a folder with room keeps its parts, so the file does make parts.

usage: failed_import_leaves_no_parts.py --ifc2x2 PROGRAM --ifc FILE --out FOLDER
Exits 0 (and says so) without namespaces to mount in.
"""
import argparse
import os
import shutil
import subprocess
import sys


def files_below(folder):
    """Every file below folder, relative to it."""
    found = []
    for root, _, names in os.walk(folder):
        found += [os.path.relpath(os.path.join(root, name), folder) for name in names]
    return sorted(found)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--ifc2x2", "--ifc", "--out"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    if subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "true"],
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        print("no user and mount namespaces here: a small file system cannot be mounted; nothing checked")
        return 0
    shutil.rmtree(args.out, ignore_errors=True)
    problems = []

    home = os.path.join(args.out, "home")
    full = os.path.join(args.out, "full")
    os.makedirs(full)
    project = os.path.join(full, "project.json")
    # One page of room: the save's new file is made (the check before the import passes), its bytes do not fit.
    script = (f"mount -t tmpfs -o size=4k tmpfs '{full}' || exit 90\n"
              f"exec '{args.ifc2x2}' --home '{home}' import '{args.ifc}' -o '{project}'\n")
    run = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "sh", "-c", script],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
    if run.returncode != 1:
        problems.append(f"the import into a full folder exited {run.returncode}, not 1")
    if f"{project}: cannot be written (No space left on device)" not in run.stderr:
        problems.append("standard error does not name the project that could not be written")
    left = [f for f in files_below(home) if f.endswith(".libpart") or os.path.basename(f).startswith(".")
            and not f.endswith(".edm-lock")]
    if left:
        problems.append("the failed import left in the home: " + ", ".join(left))

    kept_home = os.path.join(args.out, "kept-home")
    kept = subprocess.run([args.ifc2x2, "--home", kept_home, "--quiet", "import", args.ifc, "-o",
                           os.path.join(args.out, "project.json")],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
    if kept.returncode != 0:
        problems.append(f"the import into a folder with room exited {kept.returncode}: {kept.stderr[-500:]}")
    elif not [f for f in files_below(kept_home) if f.endswith(".libpart")]:
        problems.append("the import into a folder with room generated no library part: the file shows nothing")

    for p in problems:
        print("FAILED: " + p)
    if problems:
        print("--- stdout:\n" + run.stdout[-2000:] + "--- stderr:\n" + run.stderr[-2000:])
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
