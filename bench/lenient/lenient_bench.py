#!/usr/bin/env python3
"""The lenient read of a large STEP file of a later edition's shape, through the command line: generates a file that
names IFC2X2_FINAL but is written as modellers of a later edition write it (`edmkit_step_generate FILE MB
--later-schema`), runs `ifc2x2 import` on it with a progress log, and prints the peak resident memory of the read
(up to the first step after it) and of the whole run, each with its ratio to the file's size, and the times.

usage: lenient_bench.py --generator EDMKIT_STEP_GENERATE --ifc2x2 IFC2X2 --work FOLDER [--megabytes 100]
                        [--file FILE] [--keep-file] [--import-all]

The read's peak is the high-water mark of the import's resident set (VmHWM) sampled every few milliseconds while
the run is in the read's phase ("Reading the file") and the steps the data manager takes before it answers (the
references resolved, the report made); the progress log tells afterwards where that phase ended. --file reads a
file made before instead of generating one; --keep-file keeps the generated file. Without --import-all the run is
stopped once the read's phase is over (the rest of the import is bench/import's); with it, the run goes on to its
end and the whole run's peak and time are printed as well.
"""
import argparse
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import time

SAMPLE_SECONDS = 0.005
READ_PHASES = ("Reading the file",)


def status_kb(pid):
    """VmHWM and VmRSS of a process in KB, or None when it has gone."""
    try:
        with open(f"/proc/{pid}/status", encoding="ascii", errors="replace") as f:
            text = f.read()
    except OSError:
        return None
    hwm = re.search(r"^VmHWM:\s+(\d+) kB", text, re.M)
    rss = re.search(r"^VmRSS:\s+(\d+) kB", text, re.M)
    if not hwm or not rss:
        return None
    return int(hwm.group(1)), int(rss.group(1))


def progress_calls(log):
    calls = []
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.rstrip("\n").split(" ", 3)
            if len(parts) >= 3:
                calls.append((float(parts[0]) / 1000.0, parts[1], parts[3] if len(parts) > 3 else ""))
    return calls


def read_end(calls):
    """Seconds after the start at which the first step after the read began (None while it has not)."""
    in_read = False
    for at, kind, text in calls:
        if kind in ("phase", "open") and text:
            if text in READ_PHASES:
                in_read = True
            elif in_read:
                return at
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--generator")
    parser.add_argument("--ifc2x2", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--megabytes", type=float, default=100.0)
    parser.add_argument("--file")
    parser.add_argument("--keep-file", action="store_true")
    parser.add_argument("--import-all", action="store_true")
    args = parser.parse_args()

    os.makedirs(args.work, exist_ok=True)
    home = os.path.join(args.work, "home")
    log = os.path.join(args.work, "progress.log")
    project = os.path.join(args.work, "imported.json")
    shutil.rmtree(home, ignore_errors=True)
    for old in (log, project):
        if os.path.exists(old):
            os.remove(old)

    ifc = args.file
    if not ifc:
        if not args.generator:
            parser.error("--generator or --file is required")
        ifc = os.path.join(args.work, "later-schema.ifc")
        started = time.monotonic()
        subprocess.run([args.generator, ifc, str(args.megabytes), "--unconverted", "--later-schema"], check=True,
                       stdout=subprocess.DEVNULL)
        print(f"file:            {os.path.getsize(ifc) / 1e6:.1f} MB, generated in {time.monotonic() - started:.1f} s")
    size = os.path.getsize(ifc)
    if args.file:
        print(f"file:            {size / 1e6:.1f} MB ({ifc})")

    started = time.monotonic()
    run = subprocess.Popen([args.ifc2x2, "--home", home, "--progress-log", log, "import", ifc, "-o", project],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
    samples = []  # (seconds after the start, VmHWM KB, VmRSS KB)
    stopped = False
    next_look = started + 1.0
    while run.poll() is None:
        kb = status_kb(run.pid)
        now = time.monotonic()
        if kb:
            samples.append((now - started, kb[0], kb[1]))
        if not args.import_all and now >= next_look:
            # The log is written through a buffer: it shows the step after the read somewhat late, and a
            # sample is taken every few milliseconds meanwhile.
            next_look = now + 1.0
            if os.path.exists(log) and read_end(progress_calls(log)) is not None:
                run.send_signal(signal.SIGTERM)
                stopped = True
                break
        time.sleep(SAMPLE_SECONDS)
    out, err = run.communicate()
    total = time.monotonic() - started
    ru = resource.getrusage(resource.RUSAGE_CHILDREN)  # the generator's and the import's

    calls = progress_calls(log) if os.path.exists(log) else []
    end = read_end(calls)
    if end is None:
        print("read:            no step after the read in the progress log "
              f"(exit code {run.returncode}); {err.strip()[-400:]}")
        return 1
    before = [s for s in samples if s[0] <= end]
    if not before:
        print("read:            no sample within the read")
        return 1
    read_peak = before[-1][1]
    first_after = next((s for s in samples if s[0] > end), None)
    read_calls = [c for c in calls if c[0] <= end]
    print(f"read:            {end:.2f} s wall to the first step after it ({len(read_calls)} progress calls)")
    print(f"read peak:       {read_peak / 1024:.1f} MB resident, {read_peak * 1024 / size:.2f} x the file"
          + (f" (the first sample after it: {first_after[1] / 1024:.1f} MB)" if first_after else ""))
    if stopped:
        print(f"run:             stopped after the read, {total:.1f} s wall, "
              f"{ru.ru_utime + ru.ru_stime:.1f} s CPU (with the generator's)")
    else:
        print(f"run:             exit code {run.returncode}, {total:.1f} s wall, "
              f"{ru.ru_utime + ru.ru_stime:.1f} s CPU (with the generator's)")
        whole = max((s[1] for s in samples), default=0)
        print(f"whole run peak:  {whole / 1024:.1f} MB resident, {whole * 1024 / size:.2f} x the file")
        kinds = [line for line in out.splitlines() if line.startswith("Warning: skipped while reading")]
        print(f"report:          {len(kinds)} kinds of repairs shown")
        for line in kinds:
            print("                 " + line[len("Warning: skipped while reading"):].lstrip(":, ")[:150])
        if run.returncode != 0:
            sys.stderr.write(err[-4000:])
    if not args.file and not args.keep_file:
        os.remove(ifc)
    return 0


if __name__ == "__main__":
    sys.exit(main())
