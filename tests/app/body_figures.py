#!/usr/bin/env python3
"""Prints, for each fixture of the wall and body round trips, how its bodies and its size come back from an import
into a new project and an export: one line per fixture.

    body_figures.py --ifc2x2 CMD --schema S.exp --out DIR [FIXTURE ...]
        without fixtures, the joined walls (tests/fixtures/walls, as app.joined_walls runs them: exported with
        "Area/Volume calculation" on), the files of app.bodies_kept (tests/app/fixtures), the faceted spaces and the
        small storey in ifcXML (tests/fixtures/import; an ifcXML file goes out as ifcXML again).

Columns: the worst difference of a product's box in the world (mm) and of its volume (%) between the file and its
export, by GlobalId (products with a measured Body in both); the pairs of walls whose bodies overlap in plan in
the file and in the export (wall_bodies.py's rule; "-" where a wall's body is not one extrusion); the bytes of the
file and of the export, and their ratio; "default", the ratio of a second export of the same project with the
options a new home has (the wall fixtures' first export adds element quantities, which are off by default). A
product missing from the export is counted under "lost"; "-" where a file's bodies cannot be measured (the
ifcXML reader of the tests does not take every entity).
Exit 0 when every fixture ran; 2 when a run failed (the figures of the others are printed).
"""
import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import bodies_kept  # noqa: E402
import wall_bodies  # noqa: E402
from roundtrip_compare import StepError, read_model, read_schema  # noqa: E402

SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
# The fixtures of app.joined_walls, in the order tests/app/CMakeLists.txt lists them.
JOINED_WALLS = ["junction-l90", "junction-l60", "junction-l20", "junction-t", "junction-x", "junction-three",
                "junction-curved-l", "junction-curved-face", "clockwise-arcs", "section-wall-t",
                "section-wall-clipped-t", "section-wall-l", "section-wall-slanted-l", "section-wall-curved-l",
                "section-wall-curved-t", "storey-of-junctions", "raised-section-wall-sloped-top",
                "junction-l90-layered", "junction-l60-layered", "junction-l20-layered", "junction-t-layered",
                "junction-x-layered", "junction-three-layered", "junction-curved-l-layered",
                "junction-curved-face-layered"]
BODIES_KEPT = ["curtain-wall-members", "curtain-wall-with-body", "roof-with-body", "shared-furniture",
               "closed-shells-with-holes", "surface-models", "curved-slanted-walls", "inclined-extrusion-walls"]
IMPORTS = ["faceted-spaces.ifc", "small-storey.ifcxml"]


def default_fixtures():
    walls = [(os.path.join(SOURCE, "tests", "fixtures", "walls", f"{name}.ifc"), True) for name in JOINED_WALLS]
    bodies = [(os.path.join(HERE, "fixtures", f"{name}.ifc"), False) for name in BODIES_KEPT]
    imports = [(os.path.join(SOURCE, "tests", "fixtures", "import", name), False) for name in IMPORTS]
    return [(path, walls_run) for path, walls_run in walls + bodies + imports if os.path.exists(path)]


def _run(command, what):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise StepError(f"{what} exited {done.returncode}:\n{done.stdout}{done.stderr}")


def round_trip(ifc2x2, fixture, out, with_quantities):
    """Imports the fixture into a new project and exports it again, in the fixture's own format; the export's path."""
    stem = os.path.join(out, os.path.splitext(os.path.basename(fixture))[0])
    extension = ".ifcxml" if fixture.lower().endswith(".ifcxml") else ".ifc"
    project, export = f"{stem}-imported.json", f"{stem}-again{extension}"
    for path in (project, export):
        if os.path.exists(path):
            os.remove(path)
    command = list(ifc2x2)
    if "--home" in command[:-1]:
        home = command[command.index("--home") + 1] + "-" + os.path.basename(stem)
        command[command.index("--home") + 1] = home
        shutil.rmtree(home, ignore_errors=True)
    _run(command + ["import", fixture, "-o", project], "the import")
    if not with_quantities:
        _run(command + ["export", project, "-o", export], "the export")
        return export, export
    # First with the options a new home has (no element quantities), before the dialog's answers below are kept
    # in the home.
    plain = f"{stem}-again-default{extension}"
    if os.path.exists(plain):
        os.remove(plain)
    _run(command + ["export", project, "-o", plain], "the export with the default options")
    # As app.joined_walls exports: "Area/Volume calculation" on (the Export page's item 23).
    answers = ["--answers", f"{stem}-options.txt"]
    with open(answers[1], "w", encoding="utf-8") as f:
        f.write("dialog 32590\n  check 23 on\n  ok\n")
    _run(command + answers + ["export", project, "-o", export], "the export")
    return export, plain


def overlapping_pairs(path, schema):
    """The count of wall pairs whose bodies overlap in plan, or None when a wall is not measured."""
    if path.lower().endswith(".ifcxml"):
        return None
    try:
        walls = wall_bodies.measure(path, schema)
    except StepError:
        return None
    return len(wall_bodies.overlaps(walls, path))


def _measures(path, schema):
    """{GlobalId: (box in metres or None, volume in cubic metres or None)} of the products with a Body: walls as
    wall_bodies.py measures them (its profiles of lines and arcs), every other product as bodies_kept.py does.
    None when the file cannot be measured."""
    found = {}
    try:
        for gid, m in bodies_kept.measure(read_model(path, schema), schema).items():
            found[gid] = (m["box"], m["volume"])
    except (StepError, KeyError, ValueError):
        found = None
    if not path.lower().endswith(".ifcxml"):
        try:
            walls = wall_bodies.measure(path, schema)
        except StepError:
            walls = {}
        found = found or {}
        for gid, wall in walls.items():
            found[gid] = (wall.box, wall.volume)
    return found


def figures(fixture, export, plain, schema):
    before, after = _measures(fixture, schema), _measures(export, schema)
    worst_box, worst_volume, lost = None, None, None
    if before is not None and after is not None:
        worst_box, worst_volume, lost = 0.0, 0.0, 0
        for gid, (box, volume) in before.items():
            if gid not in after:
                lost += 1
                continue
            box_again, volume_again = after[gid]
            if box is not None and box_again is not None:
                worst_box = max(worst_box, max(abs(p - q) for p, q in zip(box, box_again)) * 1000)
            if volume and volume_again is not None:
                worst_volume = max(worst_volume, abs(volume_again / volume - 1) * 100)
    sizes = os.path.getsize(fixture), os.path.getsize(export)
    return {"box": worst_box, "volume": worst_volume, "lost": lost,
            "overlaps": (overlapping_pairs(fixture, schema), overlapping_pairs(export, schema)),
            "bytes": sizes, "ratio": sizes[1] / sizes[0], "default": os.path.getsize(plain) / sizes[0]}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("fixtures", nargs="*")
    parser.add_argument("--ifc2x2", required=True)
    parser.add_argument("--schema", required=True)
    parser.add_argument("--out", required=True)
    opts = parser.parse_args()
    schema = read_schema(opts.schema)
    os.makedirs(opts.out, exist_ok=True)
    walls_dir = os.path.join(SOURCE, "tests", "fixtures", "walls")
    fixtures = ([(os.path.abspath(f), os.path.dirname(os.path.abspath(f)) == walls_dir) for f in opts.fixtures]
                or default_fixtures())
    failed = False
    print(f"{'fixture':<32} {'box mm':>8} {'volume %':>9} {'lost':>4} {'overlaps':>9} {'bytes':>8} "
          f"{'again':>8} {'ratio':>6} {'default':>7}")
    for fixture, walls_run in fixtures:
        name = os.path.basename(fixture)
        try:
            export, plain = round_trip(opts.ifc2x2.split("|"), fixture, opts.out, walls_run)
            f = figures(fixture, export, plain, schema)
        except (StepError, OSError) as e:
            print(f"{name:<32} failed: {str(e).splitlines()[0]}")
            failed = True
            continue
        overlaps = "/".join("-" if n is None else str(n) for n in f["overlaps"])
        shown = lambda value, form: "-" if value is None else format(value, form)
        print(f"{name:<32} {shown(f['box'], '8.3f'):>8} {shown(f['volume'], '9.3f'):>9} {shown(f['lost'], '4d'):>4} "
              f"{overlaps:>9} {f['bytes'][0]:8d} {f['bytes'][1]:8d} {f['ratio']:6.2f} {f['default']:7.2f}")
    return 2 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
