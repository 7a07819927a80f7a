#!/usr/bin/env python3
"""What the command line's export and import must keep, each case run as a user runs it. Every STEP file a case
writes must pass the checker.

    kept_on_the_way.py CASE --ifc2x2 CMD --out DIR --schema S.exp --ifccheck ifccheck.py [--fixture F] [--project P]

Cases:
    nested-groups      a file of groups in groups in groups (--fixture), imported and exported again: every group
                       is written, each assigned to the one it is in, the innermost with its element.
    equal-composites   the example project (--project) exported and imported into itself: every layer set equal
                       to one of the project's composites takes that composite; a set of the same name with other
                       thicknesses gets a composite of its own.
    wall-quantities    the example project exported with "Area/Volume calculation" on: each wall has one unnamed
                       element quantity set, holding its volume, footprint and both side areas.
    solid-operations   the example project with a solid element operation on its beam or a column: a subtraction,
                       intersection or addition makes the member go out as its body, not as an extrusion that
                       would drop the operation; a subtraction extruded upward stays an extrusion clipped by it.
    turned-windows     windows in the wall of the turned-fillings project (--fixture) opening to either face of
                       it, mirrored or not, some with a set third orientation byte, each standing back by its own
                       reveal: exported, imported into a new project and exported again, every window comes back
                       opening to the same face, with its reveal and sizes, and both files agree
                       (roundtrip_compare.py compare and fillings); its mirroring comes back in its record when
                       the files carry "Extended Properties", else in the body of the part the import makes.
    turned-doors       lined single-swing doors in the wall of the turned-fillings project (--fixture), one opening
                       to each face of it, mirrored or not: exported, imported into a new project and exported
                       again, every door comes back opening to the same face with the same hand and its reveal,
                       both files agree, and in the file each door stands the lining depth nearer to the face it
                       opens to than its body, whichever face that is.
    bodiless-boxes     boxes of no IFC kind (--fixture, an oracle project) exported with "Object/Lamp as BREP" off,
                       as proxies of their bounding boxes only, imported into a new project without a library:
                       every object comes back where the project had it, and the next export writes each proxy
                       under its GlobalId with the file's box and name.
    roof-hole-without-library
                       a sloped roof with a hole (--fixture, an oracle project) imported into a new project without
                       a library and exported again: the roof is voided by one opening, which lies over the hole the
                       project draws, and no proxy stands for it.
    bodiless-fillings  a window and a door (--fixture, an oracle project) exported with "Door/Window as BREP" off,
                       so without bodies, imported into a new project without a library and exported again: each
                       comes back as a door or window of the project's width and height, and of the operation its
                       style in the file gives, not as an empty opening; and so does the lined single-swing door of
                       the turned-fillings project, with its lining.
    member-layers      the example project (--project) exported and imported into a new project: every slab, column
                       and beam lies on the layer it lay on in the project, as its "PSet_Draughting" says, not on
                       the new project's default layer.
    rising-beams       beams of the example project (--project) rising and falling along their way, exported and
                       imported into a new project: each comes back a host beam with its begin, end, level, section
                       and slant, not a library part.
    host-groups        grouping elements of the host drawn into the example project (--project), one held by
                       another: the export writes each as an IfcGroup of its members' products and of the groups
                       it holds; imported into a new project and exported again, the same groups come back.
    grid-filter        the grid of a project (--fixture) exported with the filters "All on current story" and "All
                       selected": the file's grid axes are those of the markers the filter saves, none when it
                       saves no marker.
Exit 0 when the case holds; 1 with the differences listed.
"""
import argparse
import base64
import copy
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roundtrip_compare import Ref, read_model, read_schema, read_step, summarise  # noqa: E402


def code(text):
    """A host four-character code as the 32-bit integer the project file keeps."""
    return int.from_bytes(text.encode("ascii"), "big")


class Case:
    def __init__(self, opts):
        self.opts = opts
        self.ifc2x2 = opts.ifc2x2.split("|")
        self.failures = []

    def run(self, *words, answers=None):
        command = self.ifc2x2 + (["--answers", answers] if answers else []) + list(words)
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode != 0:
            raise SystemExit(f"{' '.join(command)} exited {done.returncode}\n{done.stdout}{done.stderr}")
        return done.stdout

    def path(self, name):
        return os.path.join(self.opts.out, name)

    def checked(self, step):
        done = subprocess.run([sys.executable, self.opts.ifccheck, "--schema", self.opts.schema, step],
                              capture_output=True, text=True)
        if done.returncode != 0:
            self.fail(f"the checker refused {step}:\n{done.stdout}{done.stderr}")
        return read_step(step)

    def fail(self, text):
        self.failures.append(text)


def of_type(model, entity):
    return {i: attrs for i, (name, attrs) in model.items() if name == entity}


def nested_groups(case):
    project, exported = case.path("nested-groups.json"), case.path("nested-groups.ifc")
    case.run("import", case.opts.fixture, "-o", project)
    case.run("export", project, "-o", exported)
    model = case.checked(exported)
    source = read_step(case.opts.fixture)
    # The groups of the fixture, each with the GlobalIds of what it groups.
    def groupings(m):
        ids = {i: attrs[0] for i, (name, attrs) in m.items() if attrs and isinstance(attrs[0], str)}
        out = {}
        for attrs in of_type(m, "IFCRELASSIGNSTOGROUP").values():
            out.setdefault(ids[attrs[6]], set()).update(ids[r] for r in attrs[4])
        return out, {attrs[0] for attrs in of_type(m, "IFCGROUP").values()}
    wanted, wanted_groups = groupings(source)
    written, written_groups = groupings(model)
    if written_groups != wanted_groups:
        case.fail(f"groups written: {sorted(written_groups)}, in the file: {sorted(wanted_groups)}")
    for group, members in sorted(wanted.items()):
        if written.get(group) != members:
            case.fail(f"group {group} groups {sorted(written.get(group, []))}, in the file {sorted(members)}")


def equal_composites(case):
    exported, imported = case.path("composites.ifc"), case.path("composites.json")
    case.run("export", case.opts.project, "-o", exported)
    model = case.checked(exported)
    # One wall's layer set gets other thicknesses (the same total, so that the wall still takes it).
    sets = sorted(i for i, attrs in of_type(model, "IFCMATERIALLAYERSET").items() if attrs[1] == "Outer Wall")
    with open(exported, encoding="latin-1") as f:
        text = f.read()
    first, second = model[sets[-1]][1][0]
    changed = case.path("composites-changed.ifc")
    for layer, thickness in ((first, 200.0), (second, 100.0)):
        material = model[layer][1][0]
        old = f"#{layer}=IFCMATERIALLAYER(#{material},"
        at = text.index(old)
        end = text.index(",", at + len(old))
        text = text[:at] + old + f"{thickness:.1f}" + text[end:]
    with open(changed, "w", encoding="latin-1") as f:
        f.write(text)
    case.checked(changed)
    case.run("import", changed, case.opts.project, "-o", imported)
    with open(imported, encoding="utf-8") as f:
        composites = json.load(f)["attributes"]["composites"]
    thicknesses = {c["name"]: [s["thickness"] for s in c["skins"]] for c in composites}
    wanted = {"Outer Wall": [0.18, 0.12], "Outer Wall_1": [0.2, 0.1]}
    if thicknesses != wanted:
        case.fail(f"composites after the import: {thicknesses}, wanted {wanted}")


def wall_quantities(case):
    answers, exported = case.path("wall-quantities-options.txt"), case.path("wall-quantities.ifc")
    with open(answers, "w", encoding="utf-8") as f:
        f.write("dialog 32590\n  check 23 on\n  ok\n")
    case.run("export", case.opts.project, "-o", exported, answers=answers)
    model = case.checked(exported)
    walls = {i for i, (name, _) in model.items() if name in ("IFCWALL", "IFCWALLSTANDARDCASE")}
    unnamed = {}
    for attrs in of_type(model, "IFCRELDEFINESBYPROPERTIES").values():
        name, definition = model[attrs[5]]
        if name != "IFCELEMENTQUANTITY" or definition[2] is not None:
            continue
        quantities = sorted(model[q][1][0] for q in definition[5])
        for wall in set(attrs[4]) & walls:
            unnamed.setdefault(wall, []).append(quantities)
    wanted = [sorted(["NetVolume", "NetFootprintArea", "NetSideAreaLeft", "NetSideAreaRight"])]
    if not walls:
        case.fail("no wall was written")
    for wall in sorted(walls):
        if unnamed.get(wall) != wanted:
            case.fail(f"wall #{wall}: unnamed quantity sets {unnamed.get(wall)}, wanted {wanted}")


def body_type(model, product):
    shape = product[6]
    if not isinstance(shape, Ref):
        return None
    for rep in model[shape][1][2]:
        attrs = model[rep][1]
        if attrs[1] == "Body":
            return attrs[2]
    return None


def solid_operations(case):
    with open(case.opts.project, encoding="utf-8") as f:
        base = json.load(f)
    beam, column = "00000000-0000-4000-8000-000000000061", "00000000-0000-4000-8000-000000000051"
    base["libraries"] = [os.path.join(os.path.dirname(os.path.abspath(case.opts.project)), folder)
                         for folder in base.get("libraries", [])]
    # target, operator, operation, whether the target stays an extrusion
    cases = [(beam, column, "SSUB", False), (beam, column, "SINT", False), (beam, column, "SADD", False),
             (column, beam, "SSUB", False), (beam, column, "SSUU", True)]
    for target, operator, operation, extruded in cases:
        stem = f"solid-{operation}-{target[-2:]}-by-{operator[-2:]}"
        project = copy.deepcopy(base)
        project["solidLinks"] = [{"target": target, "operator": operator, "kind": code(operation), "flags": 0}]
        path, exported = case.path(stem + ".json"), case.path(stem + ".ifc")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(project, f)
        case.run("export", path, "-o", exported)
        model = case.checked(exported)
        tag = target[:21] + "-" + target[21:]  # the element's host GUID as the Tag carries it
        products = [attrs for name, attrs in model.values() if name in ("IFCBEAM", "IFCCOLUMN") and attrs[7] == tag]
        if len(products) != 1:
            case.fail(f"{operation} on {target} by {operator}: {len(products)} members tagged {tag}")
            continue
        kind = body_type(model, products[0])
        if (kind in ("SweptSolid", "Clipping")) != extruded:
            case.fail(f"{operation} on {target} by {operator}: the body is written as '{kind}'")


# The windows of turned_windows: centre along the wall, orientation bytes, reveal. The host draws a window opening
# to the wall's right-hand face when its second byte is set, and mirrored when its first byte differs from it.
TURNED_WINDOWS = [(1.2, [0, 0, 0, 0], 0.1), (3.2, [1, 0, 1, 0], 0.05), (5.2, [1, 1, 0, 0], 0.2),
                  (7.2, [0, 1, 1, 0], 0.12), (8.8, [0, 1, 0, 0], 0.15)]


def turned_windows(case):
    fixture = case.opts.fixture
    with open(fixture, encoding="utf-8") as f:
        source = json.load(f)
    source["libraries"] = [os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(fixture)), folder))
                           for folder in source.get("libraries", [])]
    template = next(e for e in source["elements"] if e["type"] == "window")
    source["elements"] = [e for e in source["elements"] if e["type"] == "wall"]
    for n, (centre, orientation, reveal) in enumerate(TURNED_WINDOWS):
        window = copy.deepcopy(template)
        window.update(guid=f"00000000-0000-4000-8000-0000000001{n:02d}", centerPosition=centre,
                      orientation=orientation, frame=[reveal, 0, 0, 0], openingName=f"WiHo{n + 1}")
        source["elements"].append(window)
    project = case.path("turned-windows.json")
    with open(project, "w", encoding="utf-8") as f:
        json.dump(source, f)
    compare = os.path.join(os.path.dirname(os.path.abspath(__file__)), "roundtrip_compare.py")
    # Plain files carry a window's mirroring only in its body, so the part the import makes of it is mirrored and
    # the record is not; with "Extended Properties" on, "REFLECTED" gives the record its mirroring back.
    for extended in (False, True):
        stem = case.path("turned-windows" + ("-extended" if extended else ""))
        first, imported, second = stem + "-first.ifc", stem + "-imported.json", stem + "-second.ifc"
        answers = None
        if extended:
            answers = stem + "-options.txt"
            with open(answers, "w", encoding="utf-8") as f:
                f.write("dialog 32590\n  check 24 on\n  ok\n")
        case.run("export", project, "-o", first, answers=answers)
        case.checked(first)
        case.run("import", first, "-o", imported)
        case.run("export", imported, "-o", second)
        case.checked(second)
        with open(imported, encoding="utf-8") as f:
            back = {round(e["centerPosition"], 3): e for e in json.load(f)["elements"] if e["type"] == "window"}
        parts = {}
        for centre, orientation, reveal in TURNED_WINDOWS:
            window = back.get(round(centre, 3))
            trip = f"{'extended' if extended else 'plain'}: the window at {centre} (bytes {orientation})"
            if window is None:
                case.fail(f"{trip} did not come back (windows at {sorted(back)})")
                continue
            got = window.get("orientation", [0, 0, 0, 0])
            right, mirrored = orientation[1] != 0, orientation[0] != orientation[1]
            if (got[1] != 0) != right:
                case.fail(f"{trip} comes back opening to the other face: bytes {got}")
            if extended and (got[0] != got[1]) != mirrored:
                case.fail(f"{trip} comes back {'un' if mirrored else ''}mirrored: bytes {got}")
            parts.setdefault((right, mirrored), set()).add(window.get("libIndex"))
            frame = window.get("frame", [0, 0, 0, 0])
            if abs(frame[0] - reveal) > 0.001:
                case.fail(f"{trip} comes back with the reveal {frame[0]}, not {reveal}")
            for key, wanted in (("width", 1.2), ("height", template["height"]), ("sill", template.get("sill", 0.9))):
                if abs(window.get(key, 0.9 if key == "sill" else 0) - wanted) > 0.001:
                    case.fail(f"{trip} comes back {window.get(key)} {key}, not {wanted}")
        if not extended:
            for right in (False, True):
                if parts.get((right, False), set()) & parts.get((right, True), set()):
                    case.fail(f"plain: windows opening to the {'right' if right else 'left'}-hand face, mirrored and "
                              f"not, come back with one part: {parts}")
        for words in (["compare", first, second], ["fillings", first, second]):
            done = subprocess.run([sys.executable, compare, *words, "--schema", case.opts.schema],
                                  capture_output=True, text=True)
            if done.returncode != 0:
                case.fail(f"roundtrip_compare.py {words[0]} ({'extended' if extended else 'plain'}):\n"
                          f"{done.stdout}{done.stderr}")


# The doors of turned_doors: centre along the wall and orientation bytes. The host draws a door opening to the
# wall's right-hand face when its second byte is set, and mirrored when its first byte differs from it.
TURNED_DOORS = [(1.5, [0, 0, 0, 0]), (3.5, [1, 0, 0, 0]), (5.5, [1, 1, 0, 0]), (7.5, [0, 1, 0, 0])]
DOOR_REVEAL, DOOR_LINING = 0.12, 0.1


def turned_doors(case):
    fixture = case.opts.fixture
    with open(fixture, encoding="utf-8") as f:
        source = json.load(f)
    source["libraries"] = [os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(fixture)), folder))
                           for folder in source.get("libraries", [])]
    # The fixture's lined single-swing door: its style names its hand, its lining is 0.1 deep.
    template = next(e for e in source["elements"] if e["type"] == "door" and any(
        p["name"] == "ifc2x_optype" for p in e.get("memo", {}).get("params", [])))
    lining = next(p["value"] for p in template["memo"]["params"] if p["name"] == "yk_frame_thk")
    if abs(lining - DOOR_LINING) > 1e-9:
        raise SystemExit(f"the fixture's lined door has the lining depth {lining}, not {DOOR_LINING}")
    source["elements"] = [e for e in source["elements"] if e["type"] == "wall"]
    for n, (centre, orientation) in enumerate(TURNED_DOORS):
        door = copy.deepcopy(template)
        door.update(guid=f"00000000-0000-4000-8000-0000000003{n:02d}", centerPosition=centre,
                    orientation=orientation, frame=[DOOR_REVEAL, 0, 0, 0], openingName=f"DoHo{n + 1}")
        source["elements"].append(door)
    project = case.path("turned-doors.json")
    with open(project, "w", encoding="utf-8") as f:
        json.dump(source, f)
    first, imported, second = (case.path("turned-doors-" + name) for name in ("first.ifc", "imported.json",
                                                                              "second.ifc"))
    case.run("export", project, "-o", first)
    case.checked(first)
    case.run("import", first, "-o", imported)
    case.run("export", imported, "-o", second)
    case.checked(second)
    with open(imported, encoding="utf-8") as f:
        back = {round(e["centerPosition"], 3): e for e in json.load(f)["elements"] if e["type"] == "door"}
    for centre, orientation in TURNED_DOORS:
        door = back.get(round(centre, 3))
        trip = f"the door at {centre} (bytes {orientation})"
        if door is None:
            case.fail(f"{trip} did not come back (doors at {sorted(back)})")
            continue
        got = door.get("orientation", [0, 0, 0, 0])
        if (got[1] != 0) != (orientation[1] != 0):
            case.fail(f"{trip} comes back opening to the other face: bytes {got}")
        if (got[0] != got[1]) != (orientation[0] != orientation[1]):
            case.fail(f"{trip} comes back with the other hand: bytes {got}")
        reveal = door.get("frame", [0, 0, 0, 0])[0]
        if abs(reveal - DOOR_REVEAL) > 0.001:
            case.fail(f"{trip} comes back with the reveal {reveal}, not {DOOR_REVEAL}")
    # In the file (millimetres) each door's placement stands the lining depth beyond its body's middle plus half
    # its thickness, towards the face it opens to (the door's Y axis), on either face alike.
    schema = read_schema(case.opts.schema)
    standing = {}
    for record in summarise(read_model(first, schema), schema).values():
        box = record.get("body box")
        if record["type"] != "IFCDOOR" or box is None:
            continue
        x, z = record["axes"]
        y = [z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]]
        middle = [(box[i] + box[i + 3]) / 2 for i in range(3)]
        half = abs(sum((box[i + 3] - box[i]) / 2 * y[i] for i in range(3)))
        ahead = sum((record["origin"][i] - middle[i]) * y[i] for i in range(3)) - half
        standing[round(middle[0] / 1000.0, 3)] = ahead
    for centre, orientation in TURNED_DOORS:
        ahead = standing.get(round(centre, 3))
        if ahead is None:
            case.fail(f"the first file has no door with a body at {centre} ({sorted(standing)})")
        elif abs(ahead - DOOR_LINING * 1000.0) > 1.0:
            case.fail(f"the door at {centre} (bytes {orientation}) stands {ahead:.1f} mm before its body towards "
                      f"the face it opens to, not its lining depth {DOOR_LINING * 1000.0:.1f}")
    compare = os.path.join(os.path.dirname(os.path.abspath(__file__)), "roundtrip_compare.py")
    for words in (["compare", first, second], ["fillings", first, second]):
        done = subprocess.run([sys.executable, compare, *words, "--schema", case.opts.schema],
                              capture_output=True, text=True)
        if done.returncode != 0:
            case.fail(f"roundtrip_compare.py {words[0]}:\n{done.stdout}{done.stderr}")


def fixture_project(case, name, fixture=None):
    """The fixture project (--fixture unless given) written into the output folder with its library folders made
    absolute."""
    fixture = fixture or case.opts.fixture
    with open(fixture, encoding="utf-8") as f:
        source = json.load(f)
    source["libraries"] = [os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(fixture)), folder))
                           for folder in source.get("libraries", [])]
    project = case.path(name + ".json")
    with open(project, "w", encoding="utf-8") as f:
        json.dump(source, f)
    return source, project


def trip_without_library(case, name, answers_lines, fixture=None):
    """The fixture exported with the options dialog so answered, imported into a new project (which has no
    library) and that exported again: the project, both files' summaries and the imported project."""
    source, project = fixture_project(case, name, fixture)
    answers = case.path(name + "-options.txt")
    with open(answers, "w", encoding="utf-8") as f:
        f.write("dialog 32590\n" + "".join(f"  {line}\n" for line in answers_lines) + "  ok\n")
    first, imported, second = (case.path(f"{name}-{stem}") for stem in ("first.ifc", "imported.json", "second.ifc"))
    case.run("export", project, "-o", first, answers=answers)
    case.checked(first)
    case.run("import", first, "-o", imported)
    case.run("export", imported, "-o", second)
    case.checked(second)
    schema = read_schema(case.opts.schema)
    with open(imported, encoding="utf-8") as f:
        back = json.load(f)
    return source, summarise(read_model(first, schema), schema), back, summarise(read_model(second, schema), schema)


def near(a, b, tolerance):
    return len(a) == len(b) and all(abs(x - y) <= tolerance for x, y in zip(a, b))


def bodiless_boxes(case):
    source, first, back, second = trip_without_library(case, "bodiless-boxes", ["check 21 off"])
    proxies = {gid: r for gid, r in first.items() if r["type"] == "IFCBUILDINGELEMENTPROXY"}
    if not proxies or any("Body" in r["representations"] for r in proxies.values()):
        case.fail(f"the first file should hold proxies of their bounding boxes only: "
                  f"{[(r['name'], r['shape']) for r in proxies.values()]}")
    # Each object of the project comes back as an object where it stood.
    wanted = sorted(tuple(e.get("position", [0.0, 0.0])) for e in source["elements"] if e["type"] == "object")
    got = sorted(tuple(e.get("position", [0.0, 0.0])) for e in back["elements"] if e["type"] == "object")
    if len(got) != len(wanted) or not all(near(a, b, 0.001) for a, b in zip(wanted, got)):
        case.fail(f"objects of the project at {wanted}, after the import at {got}")
    # The next export writes each proxy again, with the box the file gave it (millimetres).
    for gid, record in sorted(proxies.items()):
        again = second.get(gid)
        if again is None or again["type"] != "IFCBUILDINGELEMENTPROXY":
            case.fail(f"the proxy {gid} ({record['name']}) is not written again: {again and again['type']}")
        elif not near(record.get("body box", []), again.get("body box", []), 1.0):
            case.fail(f"the proxy {gid} has the box {again.get('body box')}, in the file {record.get('body box')}")
        elif again["name"] != record["name"]:
            case.fail(f"the proxy {gid} is named {again['name']!r}, in the file {record['name']!r}")


def roof_hole_without_library(case):
    source, first, back, second = trip_without_library(case, "roof-hole", [])
    roofs = [gid for gid, r in first.items() if r["type"] == "IFCSLAB" and r.get("fillings")]
    if len(roofs) != 1:
        case.fail(f"the first file should hold one roof with an opening: {roofs}")
        return
    roof = second.get(roofs[0])
    # The hole the project draws in the roof's outline (its second contour), in millimetres.
    element = next(e for e in source["elements"] if e["type"] == "roof")
    coords, ends = element["memo"]["coords"], element["memo"]["ends"]
    hole = coords[ends[0]:ends[1]]
    low = [1000.0 * min(p[k] for p in hole) for k in (0, 1)]
    high = [1000.0 * max(p[k] for p in hole) for k in (0, 1)]
    openings = [r for r in second.values() if r["type"] == "IFCOPENINGELEMENT"]
    if roof is None or len(roof.get("fillings", [])) != 1:
        case.fail(f"the roof comes back with the openings {roof and roof.get('fillings')}, not one")
    elif len(openings) != 1 or "body box" not in openings[0]:
        case.fail(f"the next export holds {len(openings)} openings with bodies, not one")
    else:
        box = openings[0]["body box"]
        if not all(box[k] <= low[k] + 1.0 and box[k + 3] >= high[k] - 1.0 for k in (0, 1)):
            case.fail(f"the roof's opening spans {box[:2]} to {box[3:5]} in plan, short of the hole {low} to {high}")
    proxies = [r["name"] for r in second.values() if r["type"] == "IFCBUILDINGELEMENTPROXY"]
    if proxies:
        case.fail(f"the next export writes proxies {proxies}")


def bodiless_fillings(case):
    source, first, back, second = trip_without_library(case, "bodiless-fillings", ["check 22 off"])
    sizes = {e["type"]: (e["width"], e["height"]) for e in source["elements"] if e["type"] in ("door", "window")}
    kinds = {"door": "IFCDOOR", "window": "IFCWINDOW"}
    for kind, (width, height) in sorted(sizes.items()):
        written = [(gid, r) for gid, r in first.items() if r["type"] == kinds[kind]]
        if len(written) != 1 or "Body" in written[0][1]["representations"]:
            case.fail(f"the first file should hold one {kind} without a body: {written}")
            continue
        gid, record = written[0]
        hosts = [e for e in back["elements"] if e["type"] == kind]
        if len(hosts) != 1 or not near([hosts[0].get("width", 0), hosts[0].get("height", 0)], [width, height], 0.001):
            case.fail(f"the {kind} of {width} x {height} comes back as {[(e.get('width'), e.get('height')) for e in hosts]}")
        again = second.get(gid)
        if again is None or again["type"] != kinds[kind]:
            case.fail(f"the {kind} {gid} goes out again as {again and again['type']}")
        elif again.get("hand") != record.get("hand"):
            case.fail(f"the {kind} {gid} goes out of the operation {again.get('hand')}, in the file {record.get('hand')}")
    # The lined single-swing door of the turned-fillings project: its operation and its lining come back too.
    turned = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "turned-fillings.json")
    source, first, back, second = trip_without_library(case, "bodiless-lined-door", ["check 22 off"], turned)
    lined = next(e for e in source["elements"] if e["type"] == "door" and any(
        p["name"] == "ifc2x_optype" for p in e.get("memo", {}).get("params", [])))
    lining = 1000.0 * next(p["value"] for p in lined["memo"]["params"] if p["name"] == "yk_frame_thk")
    doors = {gid: r for gid, r in first.items() if r["type"] == "IFCDOOR" and r.get("lining depth") is not None}
    if len(doors) != 1:
        case.fail(f"the turned-fillings project should go out with one lined door: {sorted(doors)}")
    for gid, record in doors.items():
        again = second.get(gid, {})
        if again.get("type") != "IFCDOOR" or again.get("hand") != record.get("hand"):
            case.fail(f"the lined door {gid} goes out again as {again.get('type')} of the operation "
                      f"{again.get('hand')}, in the file {record.get('hand')}")
        elif abs((again.get("lining depth") or 0) - lining) > 1.0:
            case.fail(f"the lined door {gid} goes out with the lining depth {again.get('lining depth')}, in the "
                      f"project {lining}")
def with_absolute_libraries(path):
    """The project of a file, its library folders made absolute so that a copy elsewhere still finds them."""
    with open(path, encoding="utf-8") as f:
        project = json.load(f)
    project["libraries"] = [os.path.join(os.path.dirname(os.path.abspath(path)), folder)
                            for folder in project.get("libraries", [])]
    return project


def new_project(case, project):
    """A new project with the libraries of the given one, to import into."""
    path = case.path("new-project.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"format": "ifc2x2-host-project", "version": 1, "libraries": project["libraries"]}, f)
    return path


def by_original_guid(imported, exported):
    """The elements of an imported project by the host GUID of the element the file was exported from: the
    GlobalId an element keeps in its add-on data (bytes 24 to 45), and the Tag the file gives the product of that
    GlobalId."""
    tags = {attrs[0]: attrs[7] for _, attrs in read_step(exported).values()
            if len(attrs) > 7 and isinstance(attrs[0], str) and isinstance(attrs[7], str)}
    with open(imported, encoding="utf-8") as f:
        elements = json.load(f)["elements"]
    found = {}
    for element in elements:
        data = base64.b64decode(element.get("userData", {}).get("data", ""))
        tag = tags.get(data[24:46].decode("latin-1"))
        if isinstance(tag, str):
            found[tag.replace("-", "").upper()] = element
    return found


def layer_names(project):
    return {n: layer["name"] for n, layer in enumerate(project["attributes"]["layers"], start=1)}


def member_layers(case):
    project = with_absolute_libraries(case.opts.project)
    exported, imported = case.path("member-layers.ifc"), case.path("member-layers.json")
    case.run("export", case.opts.project, "-o", exported)
    case.checked(exported)
    case.run("import", exported, new_project(case, project), "-o", imported)
    with open(imported, encoding="utf-8") as f:
        back = json.load(f)
    names, names_back = layer_names(project), layer_names(back)
    came_back = by_original_guid(imported, exported)
    members = [e for e in project["elements"] if e["type"] in ("slab", "column", "beam")]
    if not members:
        case.fail("the project has no slab, column or beam")
    for element in members:
        other = came_back.get(element["guid"].replace("-", "").upper())
        if other is None:
            case.fail(f"{element['type']} {element['guid']} did not come back")
        elif names_back.get(other["layer"]) != names[element["layer"]]:
            case.fail(f"{element['type']} {element['guid']} lies on layer {names_back.get(other['layer'])!r}, "
                      f"it lay on {names[element['layer']]!r}")


# Beams that rise or fall, each drawn into the example project: begin and end in plan (None: the project's own
# beam keeps its own), level, width, height and slant (radians, positive rising from the begin).
RISING_BEAMS = [
    ("00000000-0000-4000-8000-000000000061", None, None, 2.7, 0.25, 0.35, 0.2),      # along x
    ("0B0B0001-0000-4000-8000-000000000001", [1.0, 1.0], [4.0, 5.0], 2.4, 0.22, 0.5, -0.15),  # falling, across
    ("0B0B0001-0000-4000-8000-000000000002", [8.0, 7.0], [2.0, 6.0], 2.2, 0.3, 0.3, 0.35),   # rising towards -x
]


def rising_beams(case):
    project = with_absolute_libraries(case.opts.project)
    beam = next(e for e in project["elements"] if e["type"] == "beam")
    wanted = {}
    for guid, begin, end, level, width, height, slant in RISING_BEAMS:
        drawn = beam if guid == beam["guid"] else dict(beam, guid=guid, begin=begin, end=end)
        if drawn is not beam:
            project["elements"].append(drawn)
        drawn.update(level=level, width=width, height=height, slantAngle=slant)
        wanted[guid] = dict(drawn)
    drawn_path, exported = case.path("rising-beams-project.json"), case.path("rising-beams.ifc")
    imported = case.path("rising-beams.json")
    with open(drawn_path, "w", encoding="utf-8") as f:
        json.dump(project, f)
    case.run("export", drawn_path, "-o", exported)
    case.checked(exported)
    case.run("import", exported, new_project(case, project), "-o", imported)
    came_back = by_original_guid(imported, exported)
    levels = {s["index"]: s["level"] for s in project["stories"]}
    for guid, drawn in wanted.items():
        other = came_back.get(guid.replace("-", "").upper())
        if other is None or other["type"] != "beam":
            case.fail(f"beam {guid} came back as {other and other['type']}, not as a beam")
            continue
        for field in ("begin", "end", "level", "width", "height", "slantAngle"):
            a, b = drawn[field], other.get(field)
            if field == "level":  # from the beam's story, which the import may choose otherwise
                a, b = a + levels[drawn.get("story", 0)], (b or 0.0) + levels[other.get("story", 0)]
            pairs = list(zip(a, b)) if isinstance(a, list) and isinstance(b, list) else [(a, b)]
            if any(not isinstance(y, float) or abs(x - y) > 1e-4 for x, y in pairs):
                case.fail(f"beam {guid}: {field} {b}, it was {a}")


def group_shapes(model):
    """Each IfcGroup (not a zone) of a file as what it assigns: the Tags (host GUIDs) of its products and, nested,
    the groups it holds, as a sorted tuple; the groups that no group holds, as a sorted list."""
    assigned, held = {}, set()
    for attrs in of_type(model, "IFCRELASSIGNSTOGROUP").values():
        if model[attrs[6]][0] == "IFCGROUP":
            assigned[attrs[6]] = attrs[4]
            held.update(r for r in attrs[4] if model[r][0] == "IFCGROUP")

    def shape(group, depth=0):
        parts = []
        for related in assigned.get(group, []):
            entity, attrs = model[related]
            if entity == "IFCGROUP" and depth < len(assigned):
                parts.append(shape(related, depth + 1))
            elif len(attrs) > 7 and isinstance(attrs[7], str):
                parts.append(attrs[7].replace("-", "").upper())
        return tuple(sorted(parts, key=repr))
    return sorted((shape(g) for g in assigned if g not in held), key=repr)


def host_group_shapes(project):
    """The same of a host project's grouping elements: the GUIDs of their members and, nested, the grouping
    elements linked to them; one that groups nothing is left out, as the export leaves it out."""
    groups = [e for e in project["elements"] if e["type"] == "group"]
    members = {g["guid"]: g["members"] for g in project.get("groups", [])}

    def shape(guid):
        parts = [m.replace("-", "").upper() for m in members.get(guid, [])]
        parts += [inner for inner in (shape(g["guid"]) for g in groups if g.get("link") == guid) if inner]
        return tuple(sorted(parts, key=repr))
    return sorted((s for s in (shape(g["guid"]) for g in groups if not g.get("link")) if s), key=repr)


def host_groups(case):
    project = with_absolute_libraries(case.opts.project)
    guids = {kind: [e["guid"] for e in project["elements"] if e["type"] == kind]
             for kind in ("column", "beam", "slab", "wall", "object")}
    # An outer group of a column and the beam holding a group of a slab, and a group of two walls and an object.
    groups = [("0C0C0001-0000-4000-8000-000000000001", None, [guids["column"][0], guids["beam"][0]]),
              ("0C0C0001-0000-4000-8000-000000000002", "0C0C0001-0000-4000-8000-000000000001", [guids["slab"][0]]),
              ("0C0C0001-0000-4000-8000-000000000003", None, guids["wall"][:2] + guids["object"][:1])]
    for guid, link, members in groups:
        group = {"type": "group", "guid": guid, "story": 0, "layer": 1}
        if link:
            group["link"] = link
        project["elements"].append(group)
        project.setdefault("groups", []).append({"guid": guid, "members": members})
    drawn, exported = case.path("host-groups-project.json"), case.path("host-groups.ifc")
    imported, again = case.path("host-groups.json"), case.path("host-groups-again.ifc")
    with open(drawn, "w", encoding="utf-8") as f:
        json.dump(project, f)
    case.run("export", drawn, "-o", exported)
    wanted = host_group_shapes(project)
    written = group_shapes(case.checked(exported))
    if written != wanted:
        case.fail(f"the file's groups {written}, the project's {wanted}")
    # Imported into a new project, the groups are the model tree's, which the next export writes again.
    case.run("import", exported, new_project(case, project), "-o", imported)
    case.run("export", imported, "-o", again)
    first, second = read_step(exported), case.checked(again)
    ids = lambda m: sorted(a[0] for a in of_type(m, "IFCGROUP").values())
    if group_shapes(second) != wanted or ids(second) != ids(first):
        case.fail(f"exported again: groups {group_shapes(second)} {ids(second)}, first {wanted} {ids(first)}")


def grid_filter(case):
    project = with_absolute_libraries(case.opts.fixture)
    markers = {e["guid"]: e for e in project["elements"] if e.get("variation") == "GREL"}
    tag = {guid: next(p["value"] for p in e["memo"]["params"] if p["name"] == "QV_MarkerText_1")
           for guid, e in markers.items()}
    grid_story = next(iter(markers.values()))["story"]
    other_story = next(s["index"] for s in project["stories"] if s["index"] != grid_story)
    by_tag = {t: guid for guid, t in tag.items()}
    across = [by_tag[min(t for t in by_tag if t.isalpha())], by_tag[min(t for t in by_tag if t.isdigit())]]
    # The filter's item of the options dialog, the project's current story or selection.
    cases = [("the current story, not the grid's", 49, {"currentStory": other_story}),
             ("the grid's story", 49, {"currentStory": grid_story}),
             ("a selection without markers", 51, {"selection": []}),
             ("two markers selected", 51, {"selection": across})]
    for n, (what, item, changes) in enumerate(cases):
        drawn = dict(project, **changes)
        path, exported = case.path(f"grid-filter-{n}.json"), case.path(f"grid-filter-{n}.ifc")
        answers = case.path(f"grid-filter-{n}-options.txt")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(drawn, f)
        with open(answers, "w", encoding="utf-8") as f:
            f.write(f"dialog 32590\n  check {item} on\n  ok\n")
        case.run("export", path, "-o", exported, answers=answers)
        model = case.checked(exported)
        if item == 49:
            saved = {tag[g] for g, e in markers.items() if e["story"] == drawn["currentStory"]}
        else:
            saved = {tag[g] for g in markers if g in drawn["selection"]}
        written = {attrs[0] for attrs in of_type(model, "IFCGRIDAXIS").values()}
        if written != saved:
            case.fail(f"{what}: the file's grid axes {sorted(written)}, the filter saves {sorted(saved)}")


CASES = {"nested-groups": nested_groups, "equal-composites": equal_composites,
         "wall-quantities": wall_quantities, "solid-operations": solid_operations,
         "turned-windows": turned_windows, "turned-doors": turned_doors, "bodiless-boxes": bodiless_boxes,
         "roof-hole-without-library": roof_hole_without_library, "bodiless-fillings": bodiless_fillings,
         "member-layers": member_layers, "rising-beams": rising_beams, "grid-filter": grid_filter,
         "host-groups": host_groups}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--ifc2x2", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--schema", required=True)
    parser.add_argument("--ifccheck", required=True)
    parser.add_argument("--fixture")
    parser.add_argument("--project")
    opts = parser.parse_args()
    os.makedirs(opts.out, exist_ok=True)
    case = Case(opts)
    CASES[opts.case](case)
    for line in case.failures:
        print(line)
    return 1 if case.failures else 0


if __name__ == "__main__":
    sys.exit(main())
