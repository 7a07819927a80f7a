#!/usr/bin/env python3
"""An export compared with the building it came from: the file read by an independent geometry engine
(ifcpp_product_geometry, IFC++ and its Carve converter) against the host's own 3D model of the project
(host_model3d), not against another export.

  bodies    each product that carries a host element's GUID as its Tag has that element's body: its box in the
            project's coordinates within BOX_TOLERANCE (metres) and its volume within VOLUME_TOLERANCE; a product
            written with its bounding box only ("Box") is held to the box alone;
  storeys   each storey has its host story's level as its Elevation and as its placement's height;
  grids     each grid's U axes run one way and its V axes another, and a column standing on a crossing of its
            storey's grid (within GRID_REACH in plan) is placed by the grid;
  openings  each opening spans its element on the line through its middle along its own axis on which the
            element is thinnest: it cuts through it (where the host stands the opening's filling in the element's
            body at all).

The engine reads the file in metres whatever its length unit, so the comparison holds in every unit against the
host's metres.

    building_check.py PROJECT --ifc2x2 CMD --out DIR --reader R --host-model H --schema S.exp --ifccheck C
                      [--answers FILE]
        exports PROJECT (the options of a new home, or those FILE answers), checks the file and compares it.
Exit 0: the export is the building; 1: differences (listed); 2: a command failed.
"""
import argparse
import base64
import json
import math
import os
import re
import subprocess
import sys

import roundtrip_compare

BOX_TOLERANCE = 0.001
# Host metres within which a composite is as thick as its element.
THICKNESS_TOLERANCE = 1e-5
# The host's elements that take a composite as their layers.
LAYERED_TYPES = ("wall", "slab", "roof")
VOLUME_TOLERANCE = 0.005
GRID_REACH = 0.1
# How far a wall's side may turn from its axis's side and still count as that side (cos 15 degrees): a trapezoidal
# wall's slanted side turns less, while the mitred end of a wall meeting a thicker one in an L turns more (24
# degrees where 0.14 m meets 0.31 m), and is an end, not a side.
SIDE_SPREAD = 0.966


class ToolError(Exception):
    pass


def _lines(command, what):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise ToolError(f"{what} exited {done.returncode}:\n{done.stdout[-2000:]}{done.stderr[-2000:]}")
    return [json.loads(line) for line in done.stdout.splitlines() if line.strip()]


def read_file(reader, path):
    """The products, openings and space boundaries of a file as the independent engine reads them."""
    records = _lines([reader, path], f"the independent reading of {path}")
    return ([r for r in records if "product" in r], [r for r in records if "opening" in r],
            [r for r in records if "boundary" in r])


def read_host(host_model, project):
    """The host's stories and the 3D model of its elements by GUID, its zones also by story and number."""
    records = _lines([host_model, project], f"the host model of {project}")
    # The export places the site at the project's offset: the host's elements lie that far off in the file.
    with open(project, encoding="utf-8") as f:
        dx, dy = (json.load(f).get("offset") or [0.0, 0.0])[:2]
    for r in records:
        if "box" in r:
            r["box"] = [v + (dx, dy, 0.0)[k % 3] for k, v in enumerate(r["box"])]
        if "planes" in r:
            r["planes"] = [[nx, ny, nz, d + nx * dx + ny * dy] for nx, ny, nz, d in r["planes"]]
    stories = [r for r in records if "story" in r and "element" not in r]
    names = {s["story"]: s["name"] for s in stories}
    elements = {guid_key(r["element"]): r for r in records if "element" in r}
    numbers = [_zone_key(names.get(r["story"]), r["number"]) for r in records if "number" in r]
    for r in records:
        if "number" in r and numbers.count(_zone_key(names.get(r["story"]), r["number"])) == 1:
            elements[_zone_key(names.get(r["story"]), r["number"])] = r
    return stories, elements


def guid_key(text):
    """A host GUID as text, comparable whichever way its digits are grouped (a Tag groups them otherwise)."""
    return text.replace("-", "").upper()


def _box_text(box):
    return "[" + ", ".join(f"{v:.4f}" for v in box) + "]"


def box_allowance(host):
    """What the host's model of an element may differ from its true shape by, beyond the tolerance: a curved
    wall's arcs faceted by 5 degrees lie within their sagitta of the arc the file draws; a sloped roof, drawn with
    upright edges, may stand past a file's edges square to its slope by its thickness times the slope's sine."""
    if "radius" in host:
        return host["radius"] * (1 - math.cos(math.pi / 72)) + 0.5 * 0.0
    if "slope" in host:
        return host["thickness"] * abs(math.sin(host["slope"]))
    return 0.0


def volume_allowance(host):
    return 0.0


def _zone_key(story, number):
    return f"zone {story} {number}"


def compare_bodies(products, elements, bodiless=lambda product: False):
    lines = []
    by_tag = {}
    for p in products:
        if p["entity"] == "IfcSpace" and isinstance(p.get("name"), str):
            # A space carries no Tag: its name is its zone's number, on its zone's story.
            by_tag.setdefault(_zone_key((p.get("storey") or {}).get("name"), p["name"]), []).append(p)
        if p["entity"] == "IfcOpeningElement" or not isinstance(p.get("tag"), str):
            continue
        by_tag.setdefault(guid_key(p["tag"]), []).append(p)
    for tag, group in sorted(by_tag.items()):
        host = elements.get(tag)
        if host is None:
            continue
        label = f"{group[0]['product']} ({group[0]['entity']} '{group[0]['name']}', host {host['type']} {host['element']})"
        bodies = [p for p in group if p.get("body")]
        if not bodies:
            if not all(bodiless(p) for p in group):
                lines.append(f"{label}: no body in the file; the host's is {_box_text(host['box'])}")
            continue
        # The host cuts no holes of doors and windows into its walls: a wall is its whole body; other elements
        # are compared less the openings the file cuts into them.
        net = host["type"] != "wall"
        boxes = [p["net box"] if net and "net box" in p else p["box"] for p in bodies]
        box = [min(b[k] for b in boxes) for k in range(3)] + [max(b[k] for b in boxes) for k in range(3, 6)]
        reach = BOX_TOLERANCE + box_allowance(host)
        worst = max(abs(a - b) for a, b in zip(box, host["box"]))
        if worst > reach:
            lines.append(f"{label}: box {_box_text(box)} in the file, {_box_text(host['box'])} in the host "
                         f"({worst * 1000:.1f} mm apart)")
        if any(p["body"] == "Box" for p in bodies) or not host["closed"] or not all(p["closed"] for p in bodies):
            continue
        volume = sum(p["net volume"] if net and "net volume" in p else p["volume"] for p in bodies)
        if abs(volume - host["volume"]) > (VOLUME_TOLERANCE + volume_allowance(host)) * max(host["volume"], 1e-9):
            lines.append(f"{label}: volume {volume:.6f} m3 in the file, {host['volume']:.6f} m3 in the host")
    return lines


def compare_storeys(products, stories):
    lines = []
    levels = {s["name"]: s["level"] for s in stories}
    for p in products:
        if p["entity"] != "IfcBuildingStorey":
            continue
        if p["name"] not in levels:
            lines.append(f"{p['product']} (storey '{p['name']}'): no host story of that name")
            continue
        level = levels[p["name"]]
        elevation = (p.get("storey") or {}).get("elevation")
        if elevation is None or abs(elevation - level) > BOX_TOLERANCE:
            lines.append(f"{p['product']} (storey '{p['name']}'): Elevation {elevation} m, the host story's level "
                         f"{level} m")
        if abs(p["origin"][2] - level) > BOX_TOLERANCE:
            lines.append(f"{p['product']} (storey '{p['name']}'): placed at {p['origin'][2]:.4f} m, the host "
                         f"story's level {level} m")
    return lines


def _direction(axis):
    dx, dy = axis[2][0] - axis[1][0], axis[2][1] - axis[1][1]
    length = math.hypot(dx, dy)
    return (dx / length, dy / length) if length > 1e-9 else None


def _parallel(a, b):
    return abs(a[0] * b[1] - a[1] * b[0]) < 1e-6


def _crossing(a, b):
    (ax, ay), (bx, by) = a[1][:2], b[1][:2]
    dax, day = a[2][0] - ax, a[2][1] - ay
    dbx, dby = b[2][0] - bx, b[2][1] - by
    det = dax * dby - day * dbx
    if abs(det) < 1e-12:
        return None
    t = ((bx - ax) * dby - (by - ay) * dbx) / det
    return ax + t * dax, ay + t * day


def compare_grids(products):
    lines = []
    for grid in (p for p in products if p["entity"] == "IfcGrid"):
        label = f"{grid['product']} (grid '{grid['name']}')"
        families = {}
        for family in ("u", "v"):
            directions = [(axis[0], _direction(axis)) for axis in grid["axes"][family]]
            directions = [(tag, d) for tag, d in directions if d]
            families[family] = directions
            for tag, d in directions[1:]:
                if not _parallel(d, directions[0][1]):
                    lines.append(f"{label}: the {family.upper()} axis '{tag}' runs across the {family.upper()} axis "
                                 f"'{directions[0][0]}'")
        if families["u"] and families["v"] and _parallel(families["u"][0][1], families["v"][0][1]):
            lines.append(f"{label}: its U axis '{families['u'][0][0]}' and its V axis '{families['v'][0][0]}' run "
                         "the same way")
        crossings = [c for a in grid["axes"]["u"] for b in grid["axes"]["v"] for c in [_crossing(a, b)] if c]
        storey = (grid.get("storey") or {}).get("name")
        for p in products:
            if p["entity"] != "IfcColumn" or (p.get("storey") or {}).get("name") != storey:
                continue
            if any(math.hypot(p["origin"][0] - x, p["origin"][1] - y) <= GRID_REACH for x, y in crossings) \
                    and p["placement"] != "IfcGridPlacement":
                lines.append(f"{p['product']} (IfcColumn '{p['name']}'): stands on a crossing of {label} and is "
                             f"placed by {p['placement']}")
    return lines


def _overlap(a, b):
    return all(a[k] < b[k + 3] - BOX_TOLERANCE and b[k] < a[k + 3] - BOX_TOLERANCE for k in range(3))


def compare_openings(openings, products=(), elements=None):
    """Each opening cuts through its element, where the host stands its filling in that element: an opening
    carries its filling's GUID as its Tag, and a filling the host itself draws clear of its wall's body (a wall
    drawn from a section beside its record's faces) has nothing to cut."""
    lines = []
    tags = {p["product"]: p.get("tag") for p in products}
    for o in openings:
        label = f"the opening {o['opening']} of {o['element']}"
        if elements is not None:
            filling = elements.get(guid_key(tags.get(o["opening"]) or ""))
            wall = elements.get(guid_key(tags.get(o["element"]) or ""))
            if filling and wall and not _overlap(filling["box"], wall["box"]):
                continue
        if o.get("along") is None:
            lines.append(f"{label}: its middle lies outside the element's body" if "element span" in o
                         else f"{label}: it or its element has no body")
            continue
        (s0, s1), (t0, t1) = o["opening span"], o["element span"]
        if s0 > t0 + BOX_TOLERANCE or s1 < t1 - BOX_TOLERANCE:
            lines.append(f"{label}: spans {s0:.4f} to {s1:.4f} m along {o['along']}, its element "
                         f"{t0:.4f} to {t1:.4f} m: it does not cut through")
    return lines


def compare_boundaries(products, boundaries, elements):
    """Each space boundary's outline lies in a face of its space's zone as the host holds it: all its points in
    one plane of the zone's faces and within the zone's box."""
    lines = []
    spaces = {p["product"]: p for p in products if p["entity"] == "IfcSpace"}
    for b in boundaries:
        space = spaces.get(b["boundary"])
        zone = elements.get(_zone_key((space.get("storey") or {}).get("name"), space["name"])) if space else None
        if zone is None or "planes" not in zone:
            continue
        label = f"a boundary of {b['boundary']} (space '{space['name']}') with {b['element']}"
        points = b["points"]
        if not points:
            lines.append(f"{label}: no outline of a bounded plane")
            continue
        box = zone["box"]
        outside = [pt for pt in points
                   if any(pt[k] < box[k] - BOX_TOLERANCE or pt[k] > box[k + 3] + BOX_TOLERANCE for k in range(3))]
        if outside:
            lines.append(f"{label}: its outline reaches {_box_text(outside[0])}, outside its zone's box "
                         f"{_box_text(box)}")
            continue
        if not any(all(abs(sum(n * c for n, c in zip(plane[:3], pt)) - plane[3]) <= BOX_TOLERANCE for pt in points)
                   for plane in zone["planes"]):
            lines.append(f"{label}: its outline lies in no face of its zone")
    return lines


def compare_spaces_bounded(products, boundaries):
    """Each space has space boundaries, for an export whose options ask for them: the host's zone is bounded on
    every side, by an element or virtually."""
    bounded = {b["boundary"] for b in boundaries}
    return [f"the space {p['product']} ('{p.get('name')}') has no space boundaries, though the options ask for them"
            for p in products if p["entity"] == "IfcSpace" and p["product"] not in bounded]


# The host record's fields that hold a real number (each other field a whole number, a text or an attribute's
# name): what the extended properties of an element say of them is a number measure, a whole number an integer, a
# text or an attribute's name a descriptive measure.
HOST_REAL_FIELDS = {
    "ANGLE", "BEAM HOLEHEIGHT", "BEAM HOLELEVEL", "BEAM HOLEWIDTH", "COLUMN VENTHICK", "HEAD DEPTH", "JAMB DEPTH",
    "JAMB DEPTH 2", "LEVEL", "OFFSETX", "OFFSETY", "POSX", "POSY", "ROOM AREA", "ROOM BASELEVEL", "ROOM CONCAVES",
    "ROOM CORNERS", "ROOM DOORS_SURF", "ROOM DOORS_WIDTH", "ROOM FL_THICK", "ROOM HEIGHT", "ROOM HOLES_PERIM",
    "ROOM LSIZE", "ROOM PERIM", "ROOM WALLS_PERIM", "ROOM WALLS_SURF", "ROOM WINDS_SURF", "ROOM WINDS_WIDTH",
    "SILL DEPTH", "XRATIO", "YRATIO"}
# The extended properties' set of a library part's parameters: a number parameter is a number measure, a text one
# a label.
LIBRARY_PARAMETERS = "LIBPARAM"


def _extended_value_type(complex_name, name, value):
    """The type an extended property's value has by its host field or its library part's parameter."""
    if complex_name == LIBRARY_PARAMETERS:
        return "IFCLABEL" if isinstance(value, str) else "IFCNUMERICMEASURE"
    if name in HOST_REAL_FIELDS:
        return "IFCNUMERICMEASURE"
    return "IFCDESCRIPTIVEMEASURE" if isinstance(value, str) else "IFCINTEGER"


def _step_value(value):
    """A typed value's type and value (IFCLABEL('x') -> ('IFCLABEL', 'x'))."""
    return (value.name.upper(), value.value) if isinstance(value, roundtrip_compare.Typed) else (None, value)


def compare_records(path, schema, project):
    """What the file records of each host element against the project the host saved (read as the host's own
    file, not through the add-on): the layer set of a composite element has the composite's skins in their order
    (by fill name and share of the thickness, whatever the length unit), and a wall, slab or roof whose composite
    is as thick as the element (its upright thickness, as the host measures a roof's) has one; the property
    "Layername" is a label and
    the pen colour channels are integers. An opening, which carries its filling's
    Tag and its wall's attributes, is left out."""
    with open(project, encoding="utf-8") as f:
        host = json.load(f)
    attributes = host.get("attributes", {})
    fills, composites = attributes.get("fills", []), attributes.get("composites", [])
    elements = {guid_key(e["guid"]): e for e in host.get("elements", []) if isinstance(e.get("guid"), str)}
    model = roundtrip_compare.read_model(path, roundtrip_compare.read_schema(schema))
    tagged = {ident: elements.get(guid_key(a["Tag"])) for ident, (entity, a) in model.items()
              if isinstance(a.get("Tag"), str) and "GlobalId" in a and entity != "IFCOPENINGELEMENT"}
    lines = []
    layered = set()
    # True north: the host's angle from the x axis, as the direction the model's contexts give.
    north = (host.get("place") or {}).get("north", 0.0)
    want = [math.cos(north), math.sin(north)]
    for entity, a in model.values():
        if entity != "IFCGEOMETRICREPRESENTATIONCONTEXT":
            continue
        got = roundtrip_compare._normalise(roundtrip_compare._vec(model, a.get("TrueNorth"), [0.0, 1.0, 0.0]))[:2]
        if max(abs(g - w) for g, w in zip(got, want)) > 1e-6:
            lines.append(f"the context {a.get('ContextIdentifier')!r}: true north {got}, the host's north "
                         f"{north} rad, {want}")
    for entity, a in model.values():
        if entity == "IFCRELASSOCIATESMATERIAL":
            signature = roundtrip_compare._material(model, a["RelatingMaterial"])
            while signature and signature[0] == "usage":
                signature = signature[1]
            for obj in a["RelatedObjects"]:
                element = tagged.get(obj)
                index = element.get("fillOrComposite", 0) if element else 0
                if signature and signature[0] == "layer set":
                    layered.add(obj)
                if not (signature and signature[0] == "layer set" and isinstance(index, int) and
                        0 < -index <= len(composites)):
                    continue
                skins = composites[-index - 1].get("skins", [])
                want_total = sum(s["thickness"] for s in skins) or 1.0
                total = sum(t for _, t in signature[2]) or 1.0
                want = [(fills[s["fill"] - 1]["name"] if 0 < s["fill"] <= len(fills) else None,
                         round(s["thickness"] / want_total, 3)) for s in skins]
                got = [(name, round(t / total, 3)) for name, t in signature[2]]
                if got != want:
                    lines.append(f"{model[obj][1].get('GlobalId')} ({model[obj][1].get('Name')!r}): its layers "
                                 f"{got} are not the composite's skins {want} in their order")
        if entity == "IFCRELDEFINESBYPROPERTIES":
            pset = model[a["RelatingPropertyDefinition"]]
            if pset[0] != "IFCPROPERTYSET":
                continue
            for prop in pset[1]["HasProperties"]:
                prop_entity, prop_a = model[prop]
                if prop_entity != "IFCPROPERTYSINGLEVALUE":
                    continue
                kind, value = _step_value(prop_a.get("NominalValue"))
                name = prop_a.get("Name")
                for obj in a["RelatedObjects"]:
                    element = tagged.get(obj)
                    if element is None:
                        continue
                    where = f"{model[obj][1].get('GlobalId')} ({model[obj][1].get('Name')!r}): {name}"
                    if name == "Layername" and kind != "IFCLABEL":
                        lines.append(f"{where} is {kind}({value!r}), not a label")
                    elif name in ("Red", "Green", "Blue") and kind != "IFCINTEGER":
                        lines.append(f"{where} is {kind}({value!r}), not an integer")
            if a.get("Description") != roundtrip_compare.EXTENDED_PROPERTIES:
                continue
            for prop in pset[1]["HasProperties"]:
                if model[prop][0] != "IFCCOMPLEXPROPERTY":
                    continue
                complex_name = model[prop][1].get("Name")
                for member in model[prop][1]["HasProperties"]:
                    if model[member][0] != "IFCPROPERTYSINGLEVALUE":
                        continue
                    name = model[member][1].get("Name")
                    kind, value = _step_value(model[member][1].get("NominalValue"))
                    want = _extended_value_type(complex_name, name, value)
                    if kind != want:
                        for obj in a["RelatedObjects"]:
                            if tagged.get(obj) is not None:
                                lines.append(f"{model[obj][1].get('GlobalId')} ({model[obj][1].get('Name')!r}): "
                                             f"{complex_name}.{name} is {kind}({value!r}), not {want}")
    for obj, element in tagged.items():
        index = element.get("fillOrComposite", 0) if element else 0
        if obj in layered or element is None or element.get("type") not in LAYERED_TYPES or \
                not isinstance(index, int) or not 0 < -index <= len(composites):
            continue
        total = sum(s["thickness"] for s in composites[-index - 1].get("skins", []))
        if abs(total - element.get("thickness", 0.0)) <= THICKNESS_TOLERANCE and "endThickness" not in element:
            lines.append(f"{model[obj][1].get('GlobalId')} ({model[obj][1].get('Name')!r}): its composite "
                         f"{composites[-index - 1].get('name')!r} is as thick as the {element['type']}, but it has "
                         "no layer set")
    return sorted(set(lines))


def _unit_factors(model):
    """Square metres per area unit and cubic metres per volume unit of the file's unit assignment."""
    factors = {"AREAUNIT": 1.0, "VOLUMEUNIT": 1.0}
    for entity, a in model.values():
        kind = str(a.get("UnitType", "")).strip(".").upper()
        if entity == "IFCCONVERSIONBASEDUNIT" and kind in factors:
            factors[kind] = float(roundtrip_compare._value(model[a["ConversionFactor"]][1]["ValueComponent"]))
    return factors


def _measured_area(p, name):
    """What an area quantity of an element measures, in square metres, on its body as the engine reads the file
    (openings not subtracted: the footprint is one face's outline, and the host's model of a wall, which the
    quantities measure, cuts no holes of doors and windows into it); None where the engine gives no such measure.
    The footprint: the largest area that faces of one plane cover seen from above. A wall's sides: what its upright
    faces turned to the left and to the right of its axis (its placement's x direction) cover, for a wall whose
    upright faces all face its ends or its sides (straight and trapezoidal walls)."""
    wall = p["entity"] in ("IfcWall", "IfcWallStandardCase")
    if name == "NetFootprintArea":
        return p.get("plan area")
    x = p.get("x axis")
    if name not in ("NetSideAreaLeft", "NetSideAreaRight") or not wall or not x or "sides" not in p:
        return None
    length = math.hypot(x[0], x[1]) or 1.0
    ux, uy = x[0] / length, x[1] / length
    if any(max(abs(dx * ux + dy * uy), abs(dy * ux - dx * uy)) < SIDE_SPREAD for dx, dy, _ in p["sides"]):
        return None
    turn = 1 if name == "NetSideAreaLeft" else -1
    return sum(area for dx, dy, area in p["sides"] if (dy * ux - dx * uy) * turn >= SIDE_SPREAD)


def compare_quantities(path, schema, products):
    """Each volume and area quantity of an element, in the file's volume and area units (cubic and square feet
    among them), is what its body measures as the engine reads it in metres: its volume (a wall's whole body, less
    what planes of its own cut off, another element's less its openings); its footprint and a straight wall's
    sides (_measured_area)."""
    model = roundtrip_compare.read_model(path, roundtrip_compare.read_schema(schema))
    factors = _unit_factors(model)
    bodies = {p["product"]: p for p in products}
    # (product, quantity name, kind) -> [value, product]: each quantity of the element's own set, and the volumes
    # of the sets named after a composite's layers (one set a layer), added up.
    measures = {}
    for entity, a in model.values():
        if entity != "IFCRELDEFINESBYPROPERTIES" or model[a["RelatingPropertyDefinition"]][0] != "IFCELEMENTQUANTITY":
            continue
        quantities = model[a["RelatingPropertyDefinition"]][1]
        layer = quantities.get("Name")
        for ref in quantities["Quantities"]:
            q_entity, q = model[ref]
            if q_entity not in ("IFCQUANTITYVOLUME", "IFCQUANTITYAREA"):
                continue
            volume = q_entity == "IFCQUANTITYVOLUME"
            for obj in a["RelatedObjects"]:
                p = bodies.get(model[obj][1].get("GlobalId"))
                if not p or p.get("body") != "Body" or not p["closed"]:
                    continue
                key = (p["product"], q.get("Name"), "layers" if layer and volume else ref)
                value = float(roundtrip_compare._value(q["VolumeValue" if volume else "AreaValue"]))
                measures.setdefault(key, [0.0, p, volume])[0] += value
    lines = []
    for (_, name, kind), (value, p, volume) in measures.items():
        if volume:
            # The host's model of a wall, which the quantity measures, has no holes of its doors and windows.
            measured = p["volume"] if p["entity"] in ("IfcWall", "IfcWallStandardCase") else \
                p.get("net volume", p["volume"])
            factor, unit = factors["VOLUMEUNIT"], "m3"
        else:
            measured = _measured_area(p, name)
            factor, unit = factors["AREAUNIT"], "m2"
            if measured is None:
                continue
        value *= factor
        if abs(value - measured) > VOLUME_TOLERANCE * max(measured, 1e-9):
            what = f"{name} of its layers" if kind == "layers" else name
            lines.append(f"{p['product']} ({p['entity']} '{p['name']}'): {what} {value:.6f} {unit} "
                         f"(the file's unit {factor} {unit}), its body {measured:.6f} {unit}")
    return lines


def _global_id_of(element, global_ids):
    """The GlobalId of the product an imported host element was made of: the import keeps it in the element's data
    of the add-on."""
    data = (element.get("userData") or {}).get("data")
    if not isinstance(data, str):
        return None
    text = base64.b64decode(data).decode("latin-1")
    return next((gid for gid in re.findall(r"[0-9A-Za-z_$]{22}", text) if gid in global_ids), None)


def compare_imported_fillings(path, schema, imported):
    """Each door and window the import made of the file is mirrored as the file says its product is (by the flags
    of its extended properties, read here from the file, not by the add-on): the host draws a door or window
    mirrored where its first orientation byte differs from its second."""
    summary = roundtrip_compare.summarise(roundtrip_compare.read_model(path, roundtrip_compare.read_schema(schema)),
                                          roundtrip_compare.read_schema(schema))
    with open(imported, encoding="utf-8") as f:
        elements = json.load(f).get("elements", [])
    lines = []
    for element in elements:
        if element.get("type") not in ("door", "window"):
            continue
        gid = _global_id_of(element, summary)
        product = summary.get(gid) if gid else None
        if product is None or product.get("mirrored") is None:
            continue
        orientation = element.get("orientation", [0, 0])
        mirrored = int(orientation[0] != orientation[1])
        if mirrored != product["mirrored"]:
            lines.append(f"{gid} ({product['type']} {product['name']!r}): {'' if product['mirrored'] else 'not '}"
                         f"mirrored in the file, the host {element['type']} {element['guid']} the import made of it "
                         f"{'' if mirrored else 'not '}mirrored")
    return lines


def compare(products, openings, stories, elements, bodiless=lambda product: False, boundaries=()):
    """Every difference between the file's reading and the host model; `bodiless` tells the products that the
    export's options write without a body."""
    return (compare_bodies(products, elements, bodiless) + compare_storeys(products, stories) + compare_grids(products)
            + compare_openings(openings, products, elements) + compare_boundaries(products, boundaries, elements))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("project")
    parser.add_argument("--ifc2x2", required=True, help="the command line and its options, words separated by |")
    parser.add_argument("--out", required=True)
    parser.add_argument("--reader", required=True)
    parser.add_argument("--host-model", required=True)
    parser.add_argument("--schema", required=True)
    parser.add_argument("--ifccheck", required=True)
    parser.add_argument("--answers")
    opts = parser.parse_args()
    os.makedirs(opts.out, exist_ok=True)
    path = os.path.join(opts.out, os.path.splitext(os.path.basename(opts.project))[0] + ".ifc")
    command = opts.ifc2x2.split("|") + ["--home", os.path.join(opts.out, "home"), "--quiet"]
    if opts.answers:
        command += ["--answers", opts.answers]
    try:
        _lines_or_none = subprocess.run(command + ["export", opts.project, "-o", path], capture_output=True, text=True)
        if _lines_or_none.returncode != 0:
            raise ToolError(f"the export exited {_lines_or_none.returncode}:\n{_lines_or_none.stderr}")
        checked = subprocess.run([sys.executable, opts.ifccheck, "--schema", opts.schema, path], capture_output=True,
                                 text=True)
        if checked.returncode != 0:
            raise ToolError(f"{path} does not pass the checker:\n{checked.stdout[-3000:]}")
        products, openings, boundaries = read_file(opts.reader, path)
        stories, elements = read_host(opts.host_model, opts.project)
    except ToolError as e:
        print(f"building_check.py: {e}", file=sys.stderr)
        return 2
    lines = (compare(products, openings, stories, elements, boundaries=boundaries)
             + compare_records(path, opts.schema, opts.project))
    paired = sum(1 for p in products if isinstance(p.get("tag"), str) and guid_key(p["tag"]) in elements)
    print(f"{path}: {len(products)} products, {paired} of them host elements, {len(openings)} openings, "
          f"{len(lines)} differences")
    for line in lines:
        print("  " + line)
    return 1 if lines else 0


if __name__ == "__main__":
    sys.exit(main())
