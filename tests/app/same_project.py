#!/usr/bin/env python3
"""Compares two host project files field by field: numbers within a tolerance, everything else exactly.

Element GUIDs are made anew by every import, so the fields that carry them are left out: "guid" and the byte
blocks ("raw" records, user, module and project data). Exits 0 when the projects agree, 1 with one line per
difference (at most 40) otherwise.

usage: same_project.py FIRST.json SECOND.json [--tolerance T]
"""
import argparse
import json
import sys

SKIPPED_KEYS = {"guid", "raw", "data"}
MAX_LINES = 40


def compare(a, b, path, tolerance, out):
    if isinstance(a, bool) or isinstance(b, bool):
        if a is not b:
            out.append(f"{path}: {a!r} != {b!r}")
    elif isinstance(a, (int, float)) and isinstance(b, (int, float)):
        if abs(a - b) > tolerance:
            out.append(f"{path}: {a!r} != {b!r} (difference {abs(a - b):.3g})")
    elif isinstance(a, dict) and isinstance(b, dict):
        for key in sorted(set(a) | set(b)):
            if key in SKIPPED_KEYS:
                continue
            if key not in a or key not in b:
                out.append(f"{path}/{key}: only in the {'first' if key in a else 'second'} project")
            else:
                compare(a[key], b[key], f"{path}/{key}", tolerance, out)
    elif isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            out.append(f"{path}: {len(a)} entries != {len(b)} entries")
        for i, (x, y) in enumerate(zip(a, b)):
            compare(x, y, f"{path}[{i}]", tolerance, out)
    elif a != b:
        out.append(f"{path}: {a!r} != {b!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("first")
    parser.add_argument("second")
    parser.add_argument("--tolerance", type=float, default=1e-6)
    args = parser.parse_args()
    with open(args.first, encoding="utf-8") as f:
        first = json.load(f)
    with open(args.second, encoding="utf-8") as f:
        second = json.load(f)
    differences = []
    compare(first, second, "", args.tolerance, differences)
    for line in differences[:MAX_LINES]:
        print(line)
    if len(differences) > MAX_LINES:
        print(f"... and {len(differences) - MAX_LINES} more differences")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
