#!/usr/bin/env python3
"""A home the run cannot use: a file where one of its folders goes, a home below a file, a home that is full
(here the file-size limit of the process, with SIGXFSZ ignored, as a full disk fails writes with ENOSPC). Each
export and import fails with exit 1 and a last line that names the home (its path) and says what is wrong, never
as a cancel or as the user's file being unreadable; no file is written.

usage: home_unusable.py --ifc2x2 PROGRAM --project FILE --ifc FILE --out FOLDER
"""
import os
import resource
import shutil
import signal
import subprocess
import sys

from script_arguments import required_arguments

# Room for the home's small files, not for the local database's schema.
FULL_AT_BYTES = 64 << 10


def limited():
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (FULL_AT_BYTES, FULL_AT_BYTES))


def main():
    args = required_arguments("--ifc2x2", "--project", "--ifc", "--out")
    failures = []

    def home_with_file(name):
        home = os.path.join(args.out, f"home-{name}-file")
        os.makedirs(home)
        open(os.path.join(home, name), "w").close()
        return home, (name, "taken by a file")

    def home_below_file():
        blocker = os.path.join(args.out, "a-file")
        open(blocker, "w").close()
        return os.path.join(blocker, "home"), ("AddOnData", "Not a directory")

    def full_home():
        return os.path.join(args.out, "home-full"), ("EDMDB", "File too large")

    cases = [("its add-on data folder a file", lambda: home_with_file("AddOnData"), None),
             ("its preferences folder a file", lambda: home_with_file("Preferences"), None),
             ("below a file", home_below_file, None),
             ("full", full_home, limited)]
    for what, make, preexec in cases:
        for command in ("export", "import"):
            shutil.rmtree(os.path.join(args.out, "home-full"), ignore_errors=True)
            for leftover in ("home-AddOnData-file", "home-Preferences-file", "a-file"):
                path = os.path.join(args.out, leftover)
                shutil.rmtree(path, ignore_errors=True) if os.path.isdir(path) else (
                    os.path.exists(path) and os.remove(path))
            home, expected = make()
            target = os.path.join(args.out, "written." + ("ifc" if command == "export" else "json"))
            source = args.project if command == "export" else args.ifc
            run = subprocess.run([args.ifc2x2, "--home", home, command, source, "-o", target],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, preexec_fn=preexec)
            last = run.stderr.strip().splitlines()[-1] if run.stderr.strip() else ""
            label = f"a home {what}, {command}"
            if run.returncode != 1:
                failures.append(f"{label}: exit {run.returncode}, expected 1: {last}")
            if home not in last or any(word not in last for word in expected):
                failures.append(f"{label}: the last line names not the home {home} and {expected}: {last}")
            for wrong in ("cancelled", "cannot be read", "could not read"):
                if wrong in last:
                    failures.append(f"{label}: the last line says '{wrong}': {last}")
            if os.path.exists(target):
                failures.append(f"{label}: {target} was written")
                os.remove(target)
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
