#!/usr/bin/env python3
"""An import compared with the file it came from: the host's own 3D model of the imported project (host_model3d)
against an independent reading of the file (ifcpp_product_geometry, IFC++ and its Carve converter), not against
a later export.

    import_against_file.py FIXTURE.ifc --ifc2x2 CMD --out DIR --reader R --host-model H --schema S.exp
                           --ifccheck C [--approximate GLOBALID=REASON ...]

imports the file into a new project and pairs each host element with the product of the file whose GlobalId its
add-on data keeps. Every product with a body in the file must then be one of:
  kept      the host elements made of it hold its body: their box within BOX_TOLERANCE (metres; less the openings
            the file cuts into it, except for a wall, whose holes of doors and windows the host model does not cut)
            and their volume within VOLUME_TOLERANCE of the file's reading, whatever its length unit (or those of
            its parts together, for an element the file also gives as aggregated parts with bodies of their own);
  reported  a line of the import's report names it by its entity, GlobalId and Name (and says why);
  part of   an element that aggregates it was imported with its body (a curtain wall of its members, a roof of
            its slabs) and holds it.
A product that is none of these is a silent difference. Each --approximate names a product the host carries only
approximately for a documented reason (README, "Carried approximately"): it must still become an element, and its
difference is printed, not counted.

The imported project is then exported: every element of the import goes out with the GlobalId it came with, or
a line of the export's output names it; the export passes the checker, and a run that succeeds prints no
"Error:" line.
Exit 0: no silent difference; 1: differences (listed); 2: a command failed.
"""
import argparse
import base64
import json
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import building_check  # noqa: E402
import roundtrip_compare  # noqa: E402
from building_check import BOX_TOLERANCE, VOLUME_TOLERANCE, ToolError, box_allowance  # noqa: E402

GLOBAL_ID = re.compile(rb"[0-9A-Za-z_$]{22}")


def _run(command, what):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise ToolError(f"{what} exited {done.returncode}:\n{done.stdout[-3000:]}{done.stderr[-3000:]}")
    return done.stdout + done.stderr


def kept_global_ids(project, known):
    """Host GUID (as building_check.guid_key) -> the file's GlobalIds its add-on data keeps (those of `known`)."""
    with open(project, encoding="utf-8") as f:
        elements = json.load(f).get("elements", [])
    kept = {}
    for element in elements:
        data = base64.b64decode(element.get("userData", {}).get("data", "") or "")
        ids = [m.decode("ascii") for m in GLOBAL_ID.findall(data) if m.decode("ascii") in known]
        if ids and isinstance(element.get("guid"), str):
            kept[building_check.guid_key(element["guid"])] = ids
    return kept


def _union(boxes):
    return [min(b[k] for b in boxes) for k in range(3)] + [max(b[k] for b in boxes) for k in range(3, 6)]


def body_difference(product, hosts):
    """Why the host elements made of a product do not hold its body, or None when they do."""
    wall = all(h["type"] == "wall" for h in hosts)
    box = product["box"] if wall or "net box" not in product else product["net box"]
    host_box = _union([h["box"] for h in hosts])
    reach = BOX_TOLERANCE + max(box_allowance(h) for h in hosts)
    worst = max(abs(a - b) for a, b in zip(box, host_box))
    if worst > reach:
        return (f"box {building_check._box_text(box)} in the file, {building_check._box_text(host_box)} in the "
                f"host ({worst * 1000:.1f} mm apart)")
    if product["body"] == "Box" or not product.get("closed") or not all(h["closed"] for h in hosts):
        return None
    volume = product["volume"] if wall or "net volume" not in product else product["net volume"]
    host_volume = sum(h["volume"] for h in hosts)
    if abs(volume - host_volume) > VOLUME_TOLERANCE * max(volume, 1e-9):
        return f"volume {volume:.6f} m3 in the file, {host_volume:.6f} m3 in the host"
    return None


def named_in(report, product):
    """Whether a line of the report names the product by its entity, GlobalId and Name."""
    entity = product["entity"].lower()
    name = f"'{product.get('name') or ''}'"
    return any(product["product"] in line and entity in line.lower() and name in line for line in report.splitlines())


def aggregates(path):
    """GlobalId of each part -> GlobalId of the element aggregating it (IfcRelAggregates: its fifth attribute the
    whole, its sixth the parts; an entity the schema lacks is no matter here)."""
    model = roundtrip_compare.read_step(path)
    gid = lambda ref: (lambda a: a[0] if a and isinstance(a[0], str) else None)(model.get(ref, (None, []))[1])
    whole = {}
    for entity, a in model.values():
        if entity == "IFCRELAGGREGATES" and len(a) >= 6 and isinstance(a[5], list):
            for part in a[5]:
                whole[gid(part)] = gid(a[4])
    return whole


def of_parts(parts):
    """The body the parts of an element make together (they do not overlap): their boxes' union, their volumes'
    sum, closed when each of them is."""
    return {"body": "parts", "box": _union([q["box"] for q in parts]), "volume": sum(q.get("volume", 0) for q in parts),
            "closed": all(q.get("closed") for q in parts)}


def compare(products, elements, kept, report, whole, approximate):
    """The silent differences, and the approximate ones (printed apart)."""
    by_id = {}
    for guid, ids in kept.items():
        if guid in elements:
            for gid in ids:
                by_id.setdefault(gid, []).append(elements[guid])
    lines, approximations = [], []
    for p in products:
        if not p.get("body") or p["entity"] in ("IfcOpeningElement", "IfcProject", "IfcSite", "IfcBuilding",
                                                 "IfcBuildingStorey"):
            continue
        label = f"{p['product']} ({p['entity']} '{p.get('name')}')"
        hosts = by_id.get(p["product"])
        owner = whole.get(p["product"])
        if not hosts and owner in by_id:
            # A part of an element imported with its own body: the whole holds it.
            continue
        if not hosts:
            why = "no element of the import keeps it"
        else:
            why = body_difference(p, hosts)
            parts = [q for q in products if q.get("body") and whole.get(q["product"]) == p["product"]]
            if why is not None and parts and body_difference(of_parts(parts), hosts) is None:
                # An element the file gives twice, as its own (coarser) body and as parts with bodies of their
                # own, holds what its parts hold: the parts are the finer of the two readings.
                continue
        if why is None:
            continue
        if p["product"] in approximate:
            if hosts:
                approximations.append(f"{label}: {why} (carried approximately: {approximate[p['product']]})")
                continue
        elif named_in(report, p):
            continue
        lines.append(f"{label}: {why}, and the import's report does not name it")
    return lines, approximations


def left_out(kept, export_ids, said):
    """The imported elements that the export leaves out without naming them."""
    lines = []
    for guid, ids in sorted(kept.items()):
        if any(gid in export_ids for gid in ids):
            continue
        if any(gid in said or guid in said.replace("-", "").upper() for gid in ids):
            continue
        lines.append(f"the element {guid} (from {', '.join(ids)}) is left out of the export, named on no line")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("fixture")
    parser.add_argument("--ifc2x2", required=True, help="the command line and its options, words separated by |")
    parser.add_argument("--out", required=True)
    parser.add_argument("--reader", required=True)
    parser.add_argument("--host-model", required=True)
    parser.add_argument("--schema", required=True)
    parser.add_argument("--ifccheck", required=True)
    parser.add_argument("--approximate", action="append", default=[], help="GLOBALID=REASON")
    opts = parser.parse_args()
    ifc2x2 = opts.ifc2x2.split("|")
    if "--home" in ifc2x2[:-1]:
        shutil.rmtree(ifc2x2[ifc2x2.index("--home") + 1], ignore_errors=True)
    os.makedirs(opts.out, exist_ok=True)
    stem = os.path.join(opts.out, os.path.splitext(os.path.basename(opts.fixture))[0])
    project, export = stem + "-imported.json", stem + "-again.ifc"
    for path in (project, export):
        if os.path.exists(path):
            os.remove(path)
    approximate = dict(a.split("=", 1) for a in opts.approximate)
    try:
        report = _run(ifc2x2 + ["import", opts.fixture, "-o", project], "the import")
        products = building_check.read_file(opts.reader, opts.fixture)[0]
        _, elements = building_check.read_host(opts.host_model, project)
        kept = kept_global_ids(project, {p["product"] for p in products})
        whole = aggregates(opts.fixture)
        said = _run(ifc2x2 + ["export", project, "-o", export], "the export")
        _run([sys.executable, opts.ifccheck, "--schema", opts.schema, export], "the checker on the export")
        export_ids = {p["product"] for p in building_check.read_file(opts.reader, export)[0]}
    except ToolError as e:
        print(f"import_against_file.py: {e}", file=sys.stderr)
        return 2
    lines, approximations = compare(products, elements, kept, report, whole, approximate)
    lines += left_out(kept, export_ids, said)
    lines += [f"the export succeeded and printed: {line}" for line in said.splitlines() if line.startswith("Error")]
    bodies = sum(1 for p in products if p.get("body"))
    print(f"{opts.fixture}: {len(products)} products, {bodies} with a body, {len(kept)} host elements keep one, "
          f"{len(lines)} silent differences, {len(approximations)} carried approximately")
    for line in approximations + lines:
        print("  " + line)
    return 1 if lines else 0


if __name__ == "__main__":
    sys.exit(main())
