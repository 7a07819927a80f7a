#!/usr/bin/env python3
"""The import of a large STEP file through the command line, timed: generates the file, runs `ifc2x2 import` on
it with a progress log, and prints the longest gap between two progress calls, the total time, the peak memory
and what the import reported as skipped.

usage: import_bench.py --generator EDMKIT_STEP_GENERATE --ifc2x2 IFC2X2 --work FOLDER [--megabytes 100]
                       [--relations] [--check]

--relations generates the file with wall connections and coverings (the generator's option of that name).

--check (for a test) exits 1 unless the import ended with exit code 0, called the progress bar (within the phases
that go through the whole model: collecting the objects, building the model tree, the ramps to groups, the report;
through the roots whose GlobalIds are checked, through letting go of the run's model tree, to the end of storing
the model and of saving the project; with --relations through the wall connections and the coverings to their end)
and reported skipped products; no figure is checked.
"""
import argparse
import os
import re
import resource
import shutil
import subprocess
import sys
import time


def progress_calls(log):
    calls = []
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.rstrip("\n").split(" ", 3)
            if len(parts) >= 3:
                calls.append((float(parts[0]) / 1000.0, line.rstrip("\n")))
    return calls


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--generator", required=True)
    parser.add_argument("--ifc2x2", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--megabytes", type=float, default=100.0)
    parser.add_argument("--relations", action="store_true")
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()

    os.makedirs(args.work, exist_ok=True)
    ifc = os.path.join(args.work, "large.ifc")
    home = os.path.join(args.work, "home")
    log = os.path.join(args.work, "progress.log")
    project = os.path.join(args.work, "imported.json")
    shutil.rmtree(home, ignore_errors=True)

    started = time.monotonic()
    subprocess.run([args.generator, ifc, str(args.megabytes), "--unconverted"] +
                   (["--relations"] if args.relations else []), check=True, stdout=subprocess.DEVNULL)
    generated = time.monotonic() - started
    size = os.path.getsize(ifc)

    started = time.monotonic()
    run = subprocess.run([args.ifc2x2, "--home", home, "--progress-log", log, "import", ifc, "-o", project],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
    total = time.monotonic() - started
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)  # the generator's and the import's; the import's is larger

    calls = progress_calls(log) if os.path.exists(log) else []
    report = run.stdout
    processed = re.search(r"Processed: (\d+), failed: (\d+), not converted to QV element: (\d+)", report)
    skipped = re.search(r"Skipped: (\d+) products not converted, (\d+) products not reached, (\d+) products failed\n"
                        r"((?:\t.*\n)*)", report)

    print(f"file:            {size / 1e6:.1f} MB, generated in {generated:.1f} s")
    print(f"import:          exit code {run.returncode}, {total:.1f} s wall, "
          f"{usage.ru_utime + usage.ru_stime:.1f} s CPU (with the generator's)")
    print(f"peak memory:     {usage.ru_maxrss / 1024:.0f} MB (largest resident set of the generator and the import)")
    if calls:
        gaps = [(calls[i + 1][0] - calls[i][0], i) for i in range(len(calls) - 1)]
        longest, at = max(gaps) if gaps else (0.0, 0)
        print(f"progress calls:  {len(calls)}, the first {calls[0][0]:.2f} s after the start, the last "
              f"{total - calls[-1][0]:.2f} s before the end")
        print(f"longest gap:     {longest:.3f} s, between")
        print(f"                   {calls[at][1]}")
        print(f"                   {calls[at + 1][1] if at + 1 < len(calls) else ''}")
    else:
        print("progress calls:  none")
    if processed:
        print(f"report:          processed {processed.group(1)}, failed {processed.group(2)}, "
              f"not converted {processed.group(3)}")
    if skipped:
        print(f"skipped:         {skipped.group(1)} not converted, {skipped.group(2)} not reached, "
              f"{skipped.group(3)} failed")
        for line in skipped.group(4).splitlines():
            print("                 " + line.strip())
    else:
        print("skipped:         no report")
    if run.returncode != 0:
        sys.stderr.write(run.stderr[-4000:])

    if args.check:
        problems = []
        if run.returncode != 0:
            problems.append(f"the import exited {run.returncode}")
        if not calls:
            problems.append("no progress call")
        if not processed:
            problems.append("no import report")
        if not skipped:
            problems.append("no report of skipped products")
        # The end of the run moves the bar too: storing the model read into the local database, then the command
        # line's save of the project, each to its end.
        texts = [line.split(" ", 3)[1:] for _, line in calls]
        stored = [i for i, t in enumerate(texts) if t[0] == "phase" and t[2:] == ["Storing the model"]]
        saving = [i for i, t in enumerate(texts) if t[0] == "open" and t[2:] == ["Saving the project"]]
        if not stored or not any(t[0] == "value" and t[1] == "100" for t in texts[stored[-1]:]):
            problems.append("storing the model did not move the bar to its end")
        # The GlobalIds of all roots are checked before the elements, moving the bar through the roots.
        checking = [i for i, t in enumerate(texts) if t[0] == "phase" and t[2:] == ["Checking the GlobalIds"]]
        if not checking or not any(t[0] == "value" and t[1] == "99" for t in texts[checking[0]:]):
            problems.append("checking the GlobalIds did not move the bar through the roots")
        # The phases that go through the whole model before and after the elements move their bar within the
        # phase (a text "done/maximum" with done above 0 before the next phase starts).
        for name in ("Collecting the objects", "Building the model tree", "Ramps, roofs, stairs, zones and groups",
                     "Import report", "Letting go of the run's tables"):
            starts = [i for i, t in enumerate(texts) if t[0] == "phase" and t[2:] == [name]]
            moved = False
            for start in starts:
                for t in texts[start + 1:]:
                    if t[0] == "phase" or t[0] == "close":
                        break
                    if t[0] == "text" and len(t) > 2 and t[2].split("/")[0].isdigit() and int(t[2].split("/")[0]) > 0:
                        moved = True
                        break
            if not moved:
                problems.append(f"the phase '{name}' did not move its bar")
        # The relations after the elements: collected, then gone through one by one, the bar at the phase's end
        # (a text "maximum/maximum" of more than one step) before the next phase starts.
        if args.relations:
            for name in ("Wall connections", "Coverings"):
                starts = [i for i, t in enumerate(texts) if t[0] == "phase" and t[2:] == [name]]
                ended = False
                for start in starts:
                    for t in texts[start + 1:]:
                        if t[0] == "phase" or t[0] == "close":
                            break
                        done = t[2].split("/") if t[0] == "text" and len(t) > 2 else []
                        if len(done) == 2 and done[0] == done[1] and done[0].isdigit() and int(done[0]) > 1:
                            ended = True
                            break
                if not ended:
                    problems.append(f"the phase '{name}' did not move its bar to its end")
        # The run's own model tree is let go in steps once it is stored, before the model read is stored.
        released = [i for i, t in enumerate(texts) if t[0] == "phase" and t[2:] == ["Letting go of the model tree"]]
        if not released or not any(t[0] == "value" and t[1] == "100" for t in texts[released[-1]:]) or \
                (stored and released[-1] > stored[-1]):
            problems.append("letting go of the model tree did not move the bar to its end")
        # So are its other tables as large as the model (shared geometries, the objects reached), to the end.
        tables = [i for i, t in enumerate(texts) if t[0] == "phase" and t[2:] == ["Letting go of the run's tables"]]
        if not tables or not any(t[0] == "value" and t[1] == "100" for t in texts[tables[-1]:]) or \
                (stored and tables[-1] > stored[-1]):
            problems.append("letting go of the run's tables did not move the bar to its end")
        if not saving or not stored or saving[-1] < stored[-1] or \
                not any(t[0] == "value" and t[1] == "100" for t in texts[saving[-1]:]):
            problems.append("the project's save after the import did not move the bar to its end")
        for p in problems:
            print("FAILED: " + p)
        return 1 if problems else 0
    return 0 if run.returncode == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
