#!/usr/bin/env python3
"""Compares a STEP file with its re-export: bytes, and per entity type the count and the bytes of its lines.

    reexport_figures.py compare SOURCE EXPORT [--top N]
    reexport_figures.py trip SOURCE --ifc2x2 CMD --out DIR [--top N] [--ratio R] [--ifccheck PY --schema S.exp]
                        [--building-size S]

`trip` imports SOURCE into a new project through the command line (CMD: the program and its leading options,
joined by "|"), exports the project again, prints the wall-clock seconds and peak resident memory of both runs
and then what `compare` prints. With --building-size, SOURCE is first written by real_building.py at that size.
It exits 1 when a piece of furniture, a terminal, a proxy or a curtain-wall part of the source is missing from
the export or comes back as another entity or with another name; with --ratio also when the export is more than
R times the source's bytes, or when the bodies of its furniture, terminals and proxies reach more faces, closed
shells or representation maps than in the source (each counted once however many products share it); with
--ifccheck also when the export (and a generated source) fails the checker. Exit 0 otherwise; 2 when a run
failed.

The table lists the entity types of either file by the bytes of the export, largest first, and the kinds that
tell how bodies were kept: faces, closed and open shells, representation maps, mapped items and points.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time
from collections import Counter

ENTITY = re.compile(rb"^#\d+\s*=\s*([A-Za-z0-9_]+)\s*\(", re.M)
WATCHED = ["IFCFACE", "IFCCLOSEDSHELL", "IFCOPENSHELL", "IFCCONNECTEDFACESET", "IFCFACETEDBREP",
           "IFCSHELLBASEDSURFACEMODEL", "IFCFACEBASEDSURFACEMODEL", "IFCREPRESENTATIONMAP", "IFCMAPPEDITEM",
           "IFCCARTESIANPOINT", "IFCPOLYLOOP", "IFCFACEBOUND", "IFCFACEOUTERBOUND"]


def census(path):
    """(bytes of the file, {type: count}, {type: bytes}) of the DATA lines of a STEP file."""
    with open(path, "rb") as f:
        data = f.read()
    counts, sizes = Counter(), Counter()
    # Instances are one per line as this system and the generator write them; a line's bytes go to its type.
    for line in data.split(b";\n"):
        start = line.find(b"#")
        if start < 0:
            continue
        match = ENTITY.match(line, start)
        if not match:
            continue
        name = match.group(1).decode("ascii").upper()
        counts[name] += 1
        sizes[name] += len(line) - start + 2
    return len(data), counts, sizes


PRODUCT = re.compile(rb"^#\d+\s*=\s*(IFC[A-Z]+)\s*\(\s*'([0-9A-Za-z_$]{22})'\s*,\s*[^,]*,\s*('(?:[^']|'')*'|\$)")
PRODUCT_KINDS = {"IFCFURNISHINGELEMENT", "IFCFLOWTERMINAL", "IFCBUILDINGELEMENTPROXY", "IFCMEMBER", "IFCPLATE"}


def products(path):
    """{GlobalId: (entity, name)} of the furniture, terminals, proxies and curtain-wall parts of a STEP file."""
    found = {}
    with open(path, "rb") as f:
        for line in f:
            match = PRODUCT.match(line)
            if match and match.group(1).decode("ascii") in PRODUCT_KINDS:
                found[match.group(2).decode("ascii")] = (match.group(1).decode("ascii"), match.group(3).decode("latin-1"))
    return found


def changed_products(source, export):
    """Lines naming the products of the source whose entity or name the export changed, or that it lost."""
    before, after = products(source), products(export)
    changes = []
    for gid, (entity, name) in sorted(before.items()):
        again = after.get(gid)
        if again is None:
            changes.append(f"{gid} {entity} {name}: lost")
        elif again != (entity, name):
            changes.append(f"{gid} {entity} {name}: comes back as {again[0]} {again[1]}")
    return changes


BODY_KINDS = {"IFCFURNISHINGELEMENT", "IFCFLOWTERMINAL", "IFCBUILDINGELEMENTPROXY"}
BODY_COUNTED = ("IFCFACE", "IFCCLOSEDSHELL", "IFCOPENSHELL", "IFCREPRESENTATIONMAP")
LINE = re.compile(rb"^#(\d+)\s*=\s*([A-Za-z0-9_]+)\s*\((.*)\);\s*$")
REFERENCE = re.compile(rb"#(\d+)")
STOP = {b"IFCOWNERHISTORY", b"IFCLOCALPLACEMENT", b"IFCGEOMETRICREPRESENTATIONCONTEXT", b"IFCCARTESIANPOINT",
        b"IFCDIRECTION", b"IFCAXIS2PLACEMENT3D", b"IFCPOLYLOOP"}


def body_census(path):
    """{kind: count} of the faces, shells and representation maps that the bodies of the furniture, terminals and
    proxies of a STEP file reach, each instance counted once however many products share it (a window's or a
    wall's body, which the export makes of its own, is not counted)."""
    entity, references, starts = {}, {}, []
    with open(path, "rb") as f:
        for line in f:
            match = LINE.match(line)
            if not match:
                continue
            number, name = int(match.group(1)), match.group(2).upper()
            entity[number] = name
            if name in STOP:
                continue
            references[number] = [int(r) for r in REFERENCE.findall(match.group(3))]
            if name.decode("ascii") in BODY_KINDS:
                starts.append(number)
    seen, counts = set(), Counter()
    for product in starts:
        # The product's representation (its sixth attribute and the only product definition shape it names).
        stack = [r for r in references[product] if entity.get(r) == b"IFCPRODUCTDEFINITIONSHAPE"]
        while stack:
            number = stack.pop()
            if number in seen or number not in references:
                continue
            seen.add(number)
            name = entity[number].decode("ascii")
            if name in BODY_COUNTED:
                counts[name] += 1
            stack.extend(references[number])
    return counts


def compare(source, export, top, out=sys.stdout):
    source_bytes, source_counts, source_sizes = census(source)
    export_bytes, export_counts, export_sizes = census(export)
    ratio = export_bytes / source_bytes if source_bytes else float("inf")
    print(f"bytes: source {source_bytes:,}  export {export_bytes:,}  ratio {ratio:.2f}", file=out)
    kinds = sorted(set(source_sizes) | set(export_sizes), key=lambda k: -export_sizes[k])
    shown = kinds[:top] + [k for k in WATCHED if k in kinds[top:]]
    print(f"{'entity':<36} {'count':>9} {'again':>9} {'bytes':>12} {'again':>12}", file=out)
    for kind in shown:
        print(f"{kind:<36} {source_counts[kind]:>9,} {export_counts[kind]:>9,} {source_sizes[kind]:>12,} "
              f"{export_sizes[kind]:>12,}", file=out)
    return ratio, source_counts, export_counts


def timed(command, what):
    """Runs a command; (seconds, peak resident MiB). Raises RuntimeError when it fails."""
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        raise RuntimeError(f"{what} exited {code}:\n{output.decode(errors='replace')[-4000:]}")
    return seconds, usage.ru_maxrss / 1024


def trip(opts):
    command = opts.ifc2x2.split("|")
    os.makedirs(opts.out, exist_ok=True)
    if opts.building_size is not None:
        generator = os.path.join(os.path.dirname(os.path.abspath(__file__)), "real_building.py")
        subprocess.run([sys.executable, generator, "--size", str(opts.building_size), "-o", opts.source], check=True)
        if opts.ifccheck:
            done = subprocess.run([sys.executable, opts.ifccheck, "--schema", opts.schema, opts.source],
                                  capture_output=True, text=True)
            if done.returncode != 0:
                print(f"the generated file fails ifccheck:\n{done.stdout[-3000:]}")
                return 1
    stem = os.path.join(opts.out, os.path.splitext(os.path.basename(opts.source))[0])
    project, export = f"{stem}-imported.json", f"{stem}-again.ifc"
    for path in (project, export):
        if os.path.exists(path):
            os.remove(path)
    if "--home" in command[:-1]:
        shutil.rmtree(command[command.index("--home") + 1], ignore_errors=True)
    try:
        seconds, peak = timed(command + ["import", opts.source, "-o", project], "the import")
        print(f"import: {seconds:.1f} s, peak {peak:.0f} MiB")
        seconds, peak = timed(command + ["export", project, "-o", export], "the export")
        print(f"export: {seconds:.1f} s, peak {peak:.0f} MiB")
    except RuntimeError as e:
        print(e)
        return 2
    ratio, before, after = compare(opts.source, export, opts.top)
    failed = False
    if opts.ifccheck:
        done = subprocess.run([sys.executable, opts.ifccheck, "--schema", opts.schema, export],
                              capture_output=True, text=True)
        if done.returncode != 0:
            print(f"the export fails ifccheck:\n{done.stdout[-3000:]}")
            failed = True
    changes = changed_products(opts.source, export)
    if changes:
        print(f"{len(changes)} products changed their entity or name, or were lost:")
        print("\n".join(changes[:20]))
        failed = True
    if opts.ratio is not None:
        if ratio > opts.ratio:
            print(f"the export is {ratio:.2f} times the source, above {opts.ratio}")
            failed = True
        body_before, body_after = body_census(opts.source), body_census(export)
        print("bodies of furniture, terminals and proxies: " +
              ", ".join(f"{kind} {body_before[kind]:,} -> {body_after[kind]:,}" for kind in BODY_COUNTED))
        for kind in ("IFCFACE", "IFCCLOSEDSHELL", "IFCREPRESENTATIONMAP"):
            if body_after[kind] > body_before[kind]:
                print(f"their bodies have {body_after[kind]:,} {kind} in the export against the source's "
                      f"{body_before[kind]:,}")
                failed = True
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    c = sub.add_parser("compare")
    c.add_argument("source")
    c.add_argument("export")
    c.add_argument("--top", type=int, default=25)
    t = sub.add_parser("trip")
    t.add_argument("source")
    t.add_argument("--ifc2x2", required=True)
    t.add_argument("--out", required=True)
    t.add_argument("--top", type=int, default=25)
    t.add_argument("--ratio", type=float)
    t.add_argument("--ifccheck")
    t.add_argument("--schema")
    t.add_argument("--building-size", type=float,
                   help="first write SOURCE with real_building.py at this size (and check it with --ifccheck)")
    opts = parser.parse_args()
    if opts.command == "compare":
        compare(opts.source, opts.export, opts.top)
        return 0
    return trip(opts)


if __name__ == "__main__":
    sys.exit(main())
