#!/usr/bin/env python3
"""Small faults planted in the add-on one at a time, to see which property of the round-trip oracle catches each.

For each fault the script edits the add-on's source in the worktree (each edit must find its text exactly once),
rebuilds the release program incrementally, runs the oracle's fixed CI seeds with all properties and the house
example's building check, and puts the source back (also when interrupted). It prints a table of the results:
the fault and the properties and seeds that caught it, or "not caught". CI does not run it: it rebuilds the add-on
once for each fault. docs/round-trip-oracle.md keeps the table of its last run.

    tests/app/fault_injection.py [--faults NAME,...] [--seeds 304,306,...] [--jobs 3] [--preset ci] [--list]
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PRESET = "release"
BUILD = os.path.join(ROOT, "build", PRESET)
# the round-trip seeds CI runs (oracle_seeds) and those its building property runs (building_seeds)
SEEDS = (304, 306, 311, 546, 681, 752, 30012, 30017, 50006)
TARGETS = ("ifc2x2", "ifc2x2_addon", "oracle_project", "ifcxml_validate", "ifcpp_product_geometry", "host_model3d")

# name -> what it does, and its edits (file under addon/, text found exactly once, its replacement)
FAULTS = {
    "wall-height": ("a wall's height x1.05 on export", [
        ("elements/walls/WallExport.cpp", "solid.depthOrAngle = params.height;",
         "solid.depthOrAngle = params.height * 1.05;")]),
    "layers-reversed": ("composite layers reversed", [
        ("export/ExportMaterials.cpp", "for (const auto& [material, skinThickness] : skinLayers)",
         "for (const auto& [material, skinThickness] : std::vector(skinLayers.rbegin(), skinLayers.rend()))")]),
    "door-mirror": ("a door's mirroring dropped on import", [
        ("elements/walls/WallImport.cpp", "    // A rebated outline tells the reveal;",
         "    if (opening.hostType == kTypeDoor) mirrored = false;\n    // A rebated outline tells the reveal;")]),
    "value-type": ("a property value written as another type (an extended property's real field as IfcReal)", [
        ("psets/ElementProperties.cpp", "return NewSingleValue(target, row.name, IfcValue(IfcNumericMeasure(x)));",
         "return NewSingleValue(target, row.name, IfcValue(IfcReal(x)));")]),
    "value-type-layer": ("a property value written as another type (the layer name as IfcText)", [
        ("psets/ElementProperties.cpp", 'IfcValue(IfcLabel(layer.GetText()))', 'IfcValue(IfcText(layer.GetText()))')]),
    "boundaries-dropped": ("space boundaries left out though the options ask for them", [
        ("export/ExportSpatial.cpp", "if (CXIfcOptions::IsFlag46Clear()) services::Zones().ExportSpaceBoundaries(context);",
         "if (false) services::Zones().ExportSpaceBoundaries(context);")]),
    "boundaries-mm": ("space boundaries always in millimetres", [
        ("zones/space_boundaries/BoundaryExport.cpp", "double ExportLengthScale() { return GetUnitFactors().length; }",
         "double ExportLengthScale() { return 1000.0; }")]),
    "grid-uv": ("grid U and V swapped", [
        ("elements/grids/GridExport.cpp", "(record.kind == uKind ? uAxes : vAxes).AddHandle(record.axis);",
         "(record.kind == uKind ? vAxes : uAxes).AddHandle(record.axis);")]),
    "new-globalids": ("GlobalIds made anew", [
        ("elements/ElementGlobalId.cpp", "if (table.ReadUserDataHeader(record, stored, nullptr) && stored[0] != 0)",
         "if (false && table.ReadUserDataHeader(record, stored, nullptr) && stored[0] != 0)")]),
    "opening-depth": ("openings half as deep", [
        ("elements/walls/CXOpening.cpp", "geo::ExtrudedSolidParams solid = sweep(params.acrossShift, params.depth, outer);",
         "geo::ExtrudedSolidParams solid = sweep(params.acrossShift, params.depth / 2, outer);")]),
    "slab-elevation": ("a slab's elevation dropped on export", [
        ("elements/slabs/SlabExport.cpp",
         "exporter.CreateElementPlacement(storey, PlacementTran(g.localSystem, offset), CXAnyHandle::lengthFactor));",
         "exporter.CreateElementPlacement(storey, [&] { geo::LocalTran t = PlacementTran(g.localSystem, offset); "
         "t.origin.z = 0; t.Touch(); return t; }(), CXAnyHandle::lengthFactor));")]),
    "column-turn": ("a column's turn dropped on import", [
        ("elements/objects/MemberImport.cpp", "c.angle = std::atan2(xAxis.y, xAxis.x);", "c.angle = 0.0;"),
        ("elements/objects/MemberImport.cpp", "c.angle = circular ? 0.0 : std::atan2(xAxis.y, xAxis.x);",
         "c.angle = 0.0;")]),
    "inch-25mm": ("inch taken as 25 mm both ways", [
        ("shell/CXIfcOptions.cpp", "case 3: f.length = 39.370078740157; break;", "case 3: f.length = 40.0; break;"),
        ("export/ExportProject.cpp", "if (NearlyEqual(factors.length, kInchFactor)) {",
         "if (NearlyEqual(factors.length, 40.0)) {"),
        ("import/SpatialImport.cpp", '{"INCH", kInchInMetres},', '{"INCH", 0.025},')]),
    "area-square-metres": ("areas written in square metres where the file's area unit is another (square feet)", [
        ("export/ExportQuantities.cpp", "IfcAreaMeasure(WrittenQuantity(area))",
         "IfcAreaMeasure(WrittenQuantity(area / CXAnyHandle::areaFactor))")]),
    "roof-degrees": ("a roof slope read in degrees", [
        ("elements/slabs/SlabHostShape.cpp", "d.slope = slope;", "d.slope = slope * 0.017453292519943295;"),
        ("elements/slabs/RoofFromBrep.cpp", "d.slope = slope;", "d.slope = slope * 0.017453292519943295;")]),
}


def cache_value(name):
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    raise OSError(f"{name} is not in the release build's cache")


def apply(edits):
    """Applies the edits; returns the files' original texts to put back."""
    originals = {}
    for path, old, new in edits:
        full = os.path.join(ROOT, "addon", path)
        if full not in originals:
            with open(full, encoding="utf-8") as f:
                originals[full] = f.read()
        with open(full, encoding="utf-8") as f:
            text = f.read()
        if text.count(old) != 1:
            restore(originals)
            raise OSError(f"{path}: the text of the fault is found {text.count(old)} times, not once: {old}")
        with open(full, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new))
    return originals


def restore(originals):
    for full, text in originals.items():
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def build(jobs):
    done = subprocess.run(["cmake", "--build", "--preset", PRESET, f"-j{jobs}", "--target", *TARGETS],
                          cwd=ROOT, capture_output=True, text=True)
    return done.returncode == 0, done.stdout[-3000:] + done.stderr[-3000:]


def oracle_seed(seed, out):
    schemas, tools = cache_value("IFC2X2_SCHEMA_DIR"), cache_value("IFC2X2_SHARED_TOOLS_DIR")
    b = os.path.join(BUILD, "bin")
    command = [sys.executable, os.path.join(ROOT, "tests", "app", "roundtrip_oracle.py"), "run", "--seeds", str(seed),
               "--ifc2x2", os.path.join(b, "ifc2x2"), "--generator", os.path.join(b, "oracle_project"),
               "--out", out, "--schema", os.path.join(schemas, "IFC2X2_FINAL.exp"),
               "--ifccheck", os.path.join(tools, "ifccheck.py"),
               "--xml-validate", "|".join([os.path.join(b, "ifcxml_validate"),
                                           os.path.join(schemas, "IFC2X2_FINAL.xsd"),
                                           os.path.join(schemas, "ex.xsd"), os.path.join(BUILD, "ifcxml-passed")]),
               "--reader", os.path.join(b, "ifcpp_product_geometry"), "--host-model", os.path.join(b, "host_model3d")]
    done = subprocess.run(command, capture_output=True, text=True)
    caught = differences(done.stdout)
    if done.returncode not in (0, 1) or (done.returncode == 1 and not caught):
        caught = {f"error {done.returncode}": set()}
    return caught, done.stdout + done.stderr


def differences(text):
    """The failed properties of an oracle's output, each with its lines of differences, GlobalIds (which each
    export makes anew) left out."""
    found, prop = {}, None
    for line in text.splitlines():
        name = re.fullmatch(r"  (\w+):", line)
        if name:
            prop = name.group(1)
            found[prop] = set()
        elif prop and line.startswith("    "):
            found[prop].add(re.sub(r"[0-9A-Za-z_$]{22}", "GLOBALID", line.strip()))
        else:
            prop = None
    return found


def house(out):
    schemas, tools = cache_value("IFC2X2_SCHEMA_DIR"), cache_value("IFC2X2_SHARED_TOOLS_DIR")
    b = os.path.join(BUILD, "bin")
    command = [sys.executable, os.path.join(ROOT, "tests", "app", "building_check.py"),
               os.path.join(ROOT, "examples", "house.json"), "--ifc2x2", os.path.join(b, "ifc2x2"), "--out", out,
               "--reader", os.path.join(b, "ifcpp_product_geometry"), "--host-model", os.path.join(b, "host_model3d"),
               "--schema", os.path.join(schemas, "IFC2X2_FINAL.exp"), "--ifccheck", os.path.join(tools, "ifccheck.py")]
    done = subprocess.run(command, capture_output=True, text=True)
    lines = {re.sub(r"[0-9A-Za-z_$]{22}", "GLOBALID", line.strip()) for line in done.stdout.splitlines()}
    return ({"building": lines} if done.returncode == 1 else {f"error {done.returncode}": set()} if done.returncode
            else {}), done.stdout + done.stderr


def run_all(seeds, jobs, folder):
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        runs = {seed: pool.submit(oracle_seed, seed, os.path.join(folder, f"seed-{seed}")) for seed in seeds}
        runs["house"] = pool.submit(house, os.path.join(folder, "house"))
        return {key: future.result() for key, future in runs.items()}


def run_fault(name, seeds, jobs, out, baseline):
    """The properties that fail on each seed with the fault and did not without it, or failed with other
    differences."""
    what, edits = FAULTS[name]
    originals = apply(edits)
    try:
        ok, log = build(jobs)
        if not ok:
            return f"does not build:\n{log}", None
        results = run_all(seeds, jobs, os.path.join(out, name))
    finally:
        restore(originals)
    with open(os.path.join(out, f"{name}.log"), "w", encoding="utf-8") as f:
        for key, (caught, text) in results.items():
            f.write(f"==== {key}: {', '.join(caught) or 'passed'}\n{text}\n")
    return None, {key: [prop for prop, lines in caught.items() if baseline[key][0].get(prop) != lines]
                  for key, (caught, _) in results.items()}


def row(name, results):
    by_property = {}
    for key, caught in results.items():
        where = "app.building.house" if key == "house" else f"seed {key}"
        for prop in caught:
            by_property.setdefault(prop, []).append(where)
    found = "; ".join(f"{prop} ({', '.join(where)})" for prop, where in sorted(by_property.items()))
    return f"| {FAULTS[name][0]} | {found or 'not caught'} |"


def main():
    global PRESET, BUILD
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--faults", help=f"comma-separated, of {', '.join(FAULTS)} (default: all)")
    parser.add_argument("--seeds", default=",".join(map(str, SEEDS)))
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--preset", default="release", help="the build preset to rebuild and run (default: release)")
    parser.add_argument("--out", help="default: fault-injection in the preset's build folder")
    parser.add_argument("--list", action="store_true")
    opts = parser.parse_args()
    if opts.list:
        for name, (what, _) in FAULTS.items():
            print(f"{name}: {what}")
        return 0
    PRESET, BUILD = opts.preset, os.path.join(ROOT, "build", opts.preset)
    opts.out = opts.out or os.path.join(BUILD, "fault-injection")
    names = opts.faults.split(",") if opts.faults else list(FAULTS)
    unknown = [n for n in names if n not in FAULTS]
    if unknown:
        parser.error(f"no fault {', '.join(unknown)}")
    seeds = [int(s) for s in opts.seeds.split(",") if s]
    os.makedirs(opts.out, exist_ok=True)
    rows = []
    # what fails without a fault (faults not mended yet) is told apart from what a fault adds
    ok, log = build(opts.jobs)
    if not ok:
        print(log, file=sys.stderr)
        return 2
    baseline = run_all(seeds, opts.jobs, os.path.join(opts.out, "no-fault"))
    for key, (caught, _) in baseline.items():
        if caught:
            print(f"without a fault, {'app.building.house' if key == 'house' else f'seed {key}'} fails "
                  f"{', '.join(caught)}: a fault counts there only where its differences are others", flush=True)
    try:
        for name in names:
            error, results = run_fault(name, seeds, opts.jobs, opts.out, baseline)
            line = f"| {FAULTS[name][0]} | {error.splitlines()[0]} |" if error else row(name, results)
            print(line, flush=True)
            if error:
                print(error, file=sys.stderr)
            rows.append(line)
    finally:
        # the program as the source is again
        build(opts.jobs)
    print("\n| fault | caught by (property: seeds) |\n|---|---|\n" + "\n".join(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
