#!/usr/bin/env python3
"""The gaps of a progress log longer than a bound, in the order they came: each with the two calls around it and
the phase (and window) it fell in. The log is the one `ifc2x2 --progress-log LOG` writes: one line per progress
call, milliseconds since the start, the call, its value, its text.

usage: progress_gaps.py LOG [--over SECONDS] [--end SECONDS]

--over (default 1.0) is the bound; --end, the command's wall time, adds the gap after the last call.
"""
import argparse
import sys


def read_calls(path):
    calls = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.rstrip("\n").split(" ", 3)
            if len(parts) < 2:
                continue
            try:
                at = float(parts[0]) / 1000.0
            except ValueError:
                continue
            calls.append((at, parts[1], parts[2] if len(parts) > 2 else "", parts[3] if len(parts) > 3 else ""))
    return calls


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("log")
    parser.add_argument("--over", type=float, default=1.0)
    parser.add_argument("--end", type=float, default=None)
    args = parser.parse_args()

    calls = read_calls(args.log)
    if not calls:
        print("no progress call")
        return 1
    window, phase = "", ""
    gaps = []
    for i, (at, call, value, text) in enumerate(calls):
        if call == "open":
            window, phase = text, ""
        elif call == "phase":
            phase = text
        if i + 1 < len(calls):
            gap = calls[i + 1][0] - at
            if gap > args.over:
                gaps.append((gap, at, window, phase, calls[i], calls[i + 1]))
    if args.end is not None and args.end - calls[-1][0] > args.over:
        gaps.append((args.end - calls[-1][0], calls[-1][0], window, phase, calls[-1], None))

    def show(call):
        return "the end" if call is None else f"{call[0]:.3f} {call[1]} {call[2]} {call[3]}".rstrip()

    print(f"{len(calls)} progress calls, {len(gaps)} gaps over {args.over:g} s")
    for gap, at, window, phase, before, after in gaps:
        print(f"{gap:8.3f} s at {at:9.3f} s  [{window} / {phase}]")
        print(f"             after  {show(before)}")
        print(f"             before {show(after)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
