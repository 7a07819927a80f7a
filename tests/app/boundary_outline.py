#!/usr/bin/env python3
"""The "Boundary" that the export writes beside a body of faces: the plan outline of the body's upward faces, holes
included, as curve-bounded planes.

    boundary_outline.py FIXTURE.ifc --ifc2x2 CMD --out DIR --schema S.exp --ifccheck C

imports FIXTURE (one product whose body is a faceted brep of a kind that is exported with a "Boundary", such as a
stair flight), exports the project, runs the checker on the export and compares the product's "Boundary" with the
fixture read on its own: one IfcCurveBoundedPlane on the XY plane through the origin per upward face of the brep,
whose outer boundary is the face's outer loop and whose inner boundaries are its holes, in plan, each a closed
polyline of two-coordinate points. Exit 0: as expected; 1: differences (listed); 2: a command failed.
"""
import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roundtrip_compare import StepError, read_model, read_schema  # noqa: E402

DIGITS = 6  # metres: the plan points are compared to the micrometre


def _run(command, what):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise StepError(f"{what} exited {done.returncode}:\n{done.stdout}{done.stderr}")


def metres_per_unit(model):
    for entity, a in model.values():
        if entity == "IFCSIUNIT" and a["UnitType"] == "LENGTHUNIT":
            return 0.001 if a["Prefix"] == "MILLI" else 1.0
    return 1.0


def plan_ring(model, points, scale):
    """A loop's distinct points in plan, in metres, sorted (the loops are compared as point sets)."""
    return tuple(sorted({(round(model[p][1]["Coordinates"][0] * scale, DIGITS),
                          round(model[p][1]["Coordinates"][1] * scale, DIGITS)) for p in points}))


def upward_faces(model):
    """The fixture's upward faces: those of its brep whose points all lie at the body's top height, as
    (outer ring, [hole rings])."""
    scale = metres_per_unit(model)
    faces = [a for entity, a in model.values() if entity == "IFCFACE"]
    loops = lambda face: [(model[b][0], model[model[b][1]["Bound"]][1]["Polygon"]) for b in face["Bounds"]]
    top = max(model[p][1]["Coordinates"][2] for face in faces for _, pts in loops(face) for p in pts)
    out = []
    for face in faces:
        rings = loops(face)
        if all(model[p][1]["Coordinates"][2] == top for _, pts in rings for p in pts):
            outer = [plan_ring(model, pts, scale) for kind, pts in rings if kind == "IFCFACEOUTERBOUND"]
            holes = sorted(plan_ring(model, pts, scale) for kind, pts in rings if kind != "IFCFACEOUTERBOUND")
            out.append((outer[0], holes))
    return out


def boundary_planes(model, problems):
    """The exported product's "Boundary" planes as (outer ring, [hole rings]); each curve's form is checked."""
    scale = metres_per_unit(model)
    representations = [a for entity, a in model.values()
                       if entity == "IFCSHAPEREPRESENTATION" and a["RepresentationIdentifier"] == "Boundary"]
    if len(representations) != 1:
        problems.append(f"{len(representations)} representations named Boundary, expected 1")
        return []
    if representations[0]["RepresentationType"] != "GeometricSet":
        problems.append(f"the Boundary is a {representations[0]['RepresentationType']}, not a GeometricSet")

    def ring(curve):
        entity, a = model[curve]
        segments = a.get("Segments") or []
        if entity != "IFCCOMPOSITECURVE" or len(segments) != 1:
            problems.append(f"#{curve}: {entity} of {len(segments)} segments, expected a composite curve of one")
            return ()
        polyline = model[segments[0]][1]["ParentCurve"]
        points = model[polyline][1]["Points"]
        if points[0] != points[-1]:
            problems.append(f"#{polyline}: the polyline does not end at its first point")
        if any(len(model[p][1]["Coordinates"]) != 2 for p in points):
            problems.append(f"#{polyline}: a point of the outline has other than two coordinates")
        return plan_ring(model, points, scale)

    planes = []
    for item in representations[0]["Items"]:
        for element in model[item][1]["Elements"]:
            entity, a = model[element]
            if entity != "IFCCURVEBOUNDEDPLANE":
                problems.append(f"#{element}: {entity} in the Boundary, expected IfcCurveBoundedPlane")
                continue
            position = model[model[a["BasisSurface"]][1]["Position"]][1]
            if any(model[position["Location"]][1]["Coordinates"]):
                problems.append(f"#{element}: its plane is not through the origin")
            planes.append((ring(a["OuterBoundary"]), sorted(ring(c) for c in a["InnerBoundaries"] or [])))
    return planes


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("file")
    parser.add_argument("--ifc2x2", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--schema", required=True)
    parser.add_argument("--ifccheck", required=True)
    opts = parser.parse_args()
    ifc2x2 = opts.ifc2x2.split("|")
    if "--home" in ifc2x2[:-1]:
        shutil.rmtree(ifc2x2[ifc2x2.index("--home") + 1], ignore_errors=True)
    os.makedirs(opts.out, exist_ok=True)
    stem = os.path.join(opts.out, os.path.splitext(os.path.basename(opts.file))[0])
    project, export = stem + "-imported.json", stem + "-exported.ifc"
    try:
        schema = read_schema(opts.schema)
        _run(ifc2x2 + ["import", opts.file, "-o", project], "the import")
        _run(ifc2x2 + ["export", project, "-o", export], "the export")
        _run([sys.executable, opts.ifccheck, "--schema", opts.schema, export], "the checker on the export")
        expected = upward_faces(read_model(opts.file, schema))
        problems = []
        written = boundary_planes(read_model(export, schema), problems)
    except StepError as e:
        print(e)
        return 2
    if sorted(written) != sorted(expected):
        problems.append(f"the Boundary holds {written}, the fixture's upward faces are {expected}")
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
