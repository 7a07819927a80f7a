#!/usr/bin/env python3
"""Prints where the bytes of a re-export go: for each fixture, the bytes and instance counts per entity type of the
file and of its import exported again, with "Area/Volume calculation" on and off.

    size_breakdown.py --ifc2x2 CMD --out DIR [--top N] [--quantities on|off|both] FIXTURE ...
    size_breakdown.py --files FILE ...      (just the breakdown of files already written)

CMD is as for body_figures.py ("build/release/bin/ifc2x2|--home|H"). STEP files are counted per instance (from
"#id=" to the ";" that ends it, with its line end); ifcXML files per element that carries an id= attribute, outside
the elements nested in it. The lines are sorted by the bytes of the export, the largest first; "rest" gathers the
header and what lies outside instances.
"""
import argparse
import os
import re
import sys
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import body_figures  # noqa: E402

STEP_INSTANCE = re.compile(rb"#\d+\s*=\s*([A-Za-z0-9_]+)\s*\(")
XML_ELEMENT = re.compile(rb"<([A-Za-z0-9_:]+)(\s[^>]*?)?(/?)>|</([A-Za-z0-9_:]+)>")
XML_ID = re.compile(rb"\sid=\"")


def _step_breakdown(data):
    sizes, counts = Counter(), Counter()
    start = data.find(b"DATA;")
    pos = start if start >= 0 else 0
    inside = 0
    while True:
        m = STEP_INSTANCE.search(data, pos)
        if not m:
            break
        end = pos = m.end()
        quoted = False
        while end < len(data):
            c = data[end:end + 1]
            if c == b"'":
                quoted = not quoted
            elif c == b";" and not quoted:
                break
            end += 1
        end += 1
        while end < len(data) and data[end:end + 1] in (b"\r", b"\n"):
            end += 1
        name = m.group(1).decode().upper()
        sizes[name] += end - m.start()
        counts[name] += 1
        inside += end - m.start()
        pos = end
    sizes["rest"] = len(data) - inside
    return sizes, counts


def _xml_breakdown(data):
    """Bytes of the elements with an id (their nested elements with ids counted apart)."""
    sizes, counts = Counter(), Counter()
    stack = []  # (name, start, bytes of nested counted elements, counted)
    inside = 0
    for m in XML_ELEMENT.finditer(data):
        if m.group(4) is not None:
            if not stack:
                continue
            name, begin, nested, counted = stack.pop()
            end = m.end()
            while end < len(data) and data[end:end + 1] in (b"\r", b"\n", b" "):
                end += 1
            if counted:
                own = end - begin - nested
                sizes[name] += own
                counts[name] += 1
                inside += own
                if stack:
                    stack[-1][2] += end - begin
            elif stack:
                stack[-1][2] += nested
            continue
        name = m.group(1).decode()
        counted = bool(m.group(2) and XML_ID.search(m.group(2)))
        if m.group(3):
            if counted:
                sizes[name] += m.end() - m.start()
                counts[name] += 1
                inside += m.end() - m.start()
                if stack:
                    stack[-1][2] += m.end() - m.start()
            continue
        stack.append([name, m.start(), 0, counted])
    sizes["rest"] = len(data) - inside
    return sizes, counts


def breakdown(path):
    with open(path, "rb") as f:
        data = f.read()
    return _xml_breakdown(data) if path.lower().endswith(".ifcxml") else _step_breakdown(data)


def print_table(title, columns, top):
    """columns: [(label, (sizes, counts))]; one line per entity type."""
    names = set()
    for _, (sizes, _) in columns:
        names.update(sizes)
    last = columns[-1][1][0]
    ordered = sorted(names, key=lambda n: (-last.get(n, 0), n))
    print(title)
    print(f"  {'entity':<40}" + "".join(f" {label:>20}" for label, _ in columns))
    shown = ordered if top <= 0 else ordered[:top]
    for name in shown:
        cells = "".join(f" {sizes.get(name, 0):>12,d} ({counts.get(name, 0):>4d})" for _, (sizes, counts) in columns)
        print(f"  {name:<40}{cells}")
    totals = "".join(f" {sum(sizes.values()):>12,d} ({sum(counts.values()):>4d})" for _, (sizes, counts) in columns)
    print(f"  {'total':<40}{totals}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("fixtures", nargs="*")
    parser.add_argument("--ifc2x2")
    parser.add_argument("--out")
    parser.add_argument("--top", type=int, default=0, help="the first N entity types only (0: all)")
    parser.add_argument("--quantities", choices=["on", "off", "both"], default="both")
    parser.add_argument("--files", action="store_true", help="break the given files down, without a round trip")
    opts = parser.parse_args()
    if opts.files:
        for path in opts.fixtures:
            print_table(path, [("bytes (count)", breakdown(path))], opts.top)
        return 0
    if not opts.ifc2x2 or not opts.out:
        parser.error("--ifc2x2 and --out are needed for a round trip")
    os.makedirs(opts.out, exist_ok=True)
    modes = {"on": [True], "off": [False], "both": [True, False]}[opts.quantities]
    for fixture in opts.fixtures:
        columns = [("source", breakdown(fixture))]
        for with_quantities in modes:
            out = os.path.join(opts.out, "quantities" if with_quantities else "plain")
            os.makedirs(out, exist_ok=True)
            export = body_figures.round_trip(opts.ifc2x2.split("|"), os.path.abspath(fixture), out, with_quantities)
            columns.append(("quantities" if with_quantities else "without", breakdown(export)))
        print_table(os.path.basename(fixture), columns, opts.top)
    return 0


if __name__ == "__main__":
    sys.exit(main())
