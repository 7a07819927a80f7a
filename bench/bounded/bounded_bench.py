#!/usr/bin/env python3
"""Imports of files that make the import do much work for their size, timed: each file is written by
bounded_files.py, imported with `ifc2x2 import FILE -o PROJECT` in a process of its own, and the exit code, the
wall and CPU time, the peak resident memory of that process and the line that says what the import cut or refused
are printed.

usage: bounded_bench.py --ifc2x2 IFC2X2 --work FOLDER [--cases KIND:COUNT,...]

The cases (KIND as bounded_files.py names them) default to the sizes of the figures in bench/README.md.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

DEFAULT_CASES = ("entities:20000,storeys:16000,storeys:100000,brep-loop:300000,assembly-depth:100000,"
                 "group-depth:100000,"
                 "storeys:2000,storeys:4000,storeys:8000,"
                 "brep-faces:5000,brep-faces:10000,brep-faces:20000,brep-faces:40000,"
                 "property-sets:2500,property-sets:5000,property-sets:10000,property-sets:20000,"
                 "set-properties:2500,set-properties:5000,set-properties:10000,set-properties:20000,"
                 "xml-default:5000,xml-default:10000,xml-default:20000,xml-default:40000,"
                 "wall-property-sets:2500,wall-property-sets:5000,wall-property-sets:10000,wall-property-sets:20000,"
                 "long-string:8,long-string:16,long-string:32,long-string:64,"
                 "long-property:8,long-property:16,long-property:32,long-property:64,"
                 "shared-assembly:1000,shared-assembly:8000,assembly-lattice:20,assembly-lattice:30,"
                 "walls-at-one-spot:5000,walls-at-one-spot:10000,walls-at-one-spot:20000,walls-at-one-spot:40000,"
                 "distinct-parts:1000,distinct-parts:2000,distinct-parts:4000,distinct-parts:8000,"
                 "opened-slabs:1000,opened-slabs:2000,slab-openings:1000,slab-openings:2000,"
                 "walls-on-one-another:300,walls-on-one-another:600,walls-on-one-another:1250,"
                 "wall-per-storey:1000,wall-per-storey:2000,wall-per-storey:4000")
XML_KINDS = ("entities", "xml-default")
# Kinds whose work is in the export of the imported project: that export is timed too, on a row of its own.
EXPORTED_KINDS = ("property-sets", "set-properties", "wall-property-sets", "walls-on-one-another")
HERE = os.path.dirname(os.path.abspath(__file__))


def run_measured(command, out, err):
    """Runs a command; answers its exit code, wall seconds, CPU seconds and peak resident megabytes (its own)."""
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=out, stderr=err)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    return (process.returncode, time.monotonic() - started, usage.ru_utime + usage.ru_stime,
            usage.ru_maxrss / 1024.0)


def telling_line(stdout, stderr):
    """The line that says what the import refused or cut, if any."""
    for line in stderr.splitlines():
        if " failed: " in line or "refused" in line:
            return line.strip()
    for line in stdout.splitlines():
        if line.startswith("Error:") and "Toolbox" not in line:
            return line.strip()
    match = re.search(r"Processed: \d+, failed: \d+, not converted to QV element: \d+", stdout)
    return match.group(0) if match else ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ifc2x2", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--cases", default=DEFAULT_CASES)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)

    print(f"{'case':<24} {'file MB':>8} {'exit':>4} {'wall s':>8} {'CPU s':>8} {'peak MB':>8}  line")
    for case in args.cases.split(","):
        kind, count = case.split(":")
        name = f"{kind}-{count}"
        source = os.path.join(args.work, name + (".ifcxml" if kind in XML_KINDS else ".ifc"))
        subprocess.run([sys.executable, os.path.join(HERE, "bounded_files.py"), kind, count, source], check=True)
        home = os.path.join(args.work, "home-" + name)
        shutil.rmtree(home, ignore_errors=True)
        project = os.path.join(args.work, name + ".json")
        stdout_path = os.path.join(args.work, name + ".out")
        stderr_path = os.path.join(args.work, name + ".err")
        with open(stdout_path, "w") as out, open(stderr_path, "w") as err:
            code, wall, cpu, peak = run_measured([args.ifc2x2, "--home", home, "import", source, "-o", project],
                                                 out, err)
        with open(stdout_path, errors="replace") as f:
            stdout = f.read()
        with open(stderr_path, errors="replace") as f:
            stderr = f.read()
        line = telling_line(stdout, stderr)
        if len(line) > 160:
            line = line[:80] + " ... " + line[-75:]
        print(f"{name:<24} {os.path.getsize(source) / 1e6:>8.1f} {code:>4} {wall:>8.2f} {cpu:>8.2f} {peak:>8.0f}  {line}",
              flush=True)
        if kind in EXPORTED_KINDS and code == 0:
            again = os.path.join(args.work, name + "-again.ifc")
            with open(stdout_path, "w") as out, open(stderr_path, "w") as err:
                code, wall, cpu, peak = run_measured([args.ifc2x2, "--home", home, "export", project, "-o", again],
                                                     out, err)
            print(f"{name + ' export':<24} {os.path.getsize(source) / 1e6:>8.1f} {code:>4} {wall:>8.2f} {cpu:>8.2f} "
                  f"{peak:>8.0f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
