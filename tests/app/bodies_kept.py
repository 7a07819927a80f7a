#!/usr/bin/env python3
"""A file imported into a new project and exported again keeps every body as it came, and does not swell.

    bodies_kept.py trip FIXTURE.ifc --ifc2x2 CMD --out DIR --schema S.exp --ifccheck ifccheck.py [--growth 1.5]
                        [--file-growth G] [--library FOLDER] [--kind GLOBALID=KIND ...] [--reported GLOBALID ...]
        imports the file into a new project (without a library, the import generates every part it needs; with one,
        it takes the library's parts where they fit), exports
        that project and compares the two files product by product (by GlobalId): each product with a Body in the
        file has one in the export, whose box in the world is the same within TOLERANCE and whose solids hold the
        same volume (and whose surfaces the same area) within SHARE; a clipping by half-spaces and a Boolean
        difference or union of extrusions are measured as convex pieces (_convex_pieces). The export must pass the checker; the
        bytes it spends on bodies (all that the products' Body representations reach) must be at most GROWTH times
        the file's, and the whole export at most G times the file's size (GROWTH when not given). Where the file wrote a body as faces, the export writes that product with
        no more faces, and a closed shell as a closed shell; products that map one representation map in the file
        map one map in the export. An element that aggregates others in the file (a curtain wall of its members)
        comes back as the same entity aggregating the same parts. Each --kind names what the product of that
        GlobalId became in the imported project: "slanted" a wall whose faces lean (a slanted profile), "wall" any
        other wall, "part" a library-part object. Each --reported names a product that the host cannot carry as
        the file gives it: the import must print a line naming it (its entity, GlobalId and Name) with the reason,
        and its body may then differ.
    bodies_kept.py measure FILE.ifc --schema S.exp
        prints each product's box, volume, area, faces and shells, and the file's size and counts.
Exit 0 when the bodies are kept; 1 with the differences listed; 2 when a file could not be read or a run failed.
"""
import argparse
import base64
import json
import math
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roundtrip_compare import (Ref, StepError, _axes, _body_box, _item_points, _literal, _place, _profile_points,  # noqa: E402
                               _transformation, _vec, _within, _world_origin, is_a, read_model, read_schema,
                               step_statements)
from wall_bodies import (_clip_convex, _clip_pieces, _convex_volume, _curve_outline, _half_spaces,  # noqa: E402
                         _triangles)

# Lengths are in metres: a millimetre.
TOLERANCE = 0.001
# Volumes and areas: one per cent.
SHARE = 0.01
# A circle's or an arc's segments to the full turn when a profile is measured.
CIRCLE_SEGMENTS = 360


# ---------------------------------------------------------------------------------------------------------
# Measuring bodies: every solid and surface of a Body as faces of loops of points in the world

def _sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def _loop_area_vector(loop):
    """Newell's area vector of a closed loop of points."""
    n = [0.0, 0.0, 0.0]
    for k, p in enumerate(loop):
        q = loop[(k + 1) % len(loop)]
        n[0] += (p[1] - q[1]) * (p[2] + q[2])
        n[1] += (p[2] - q[2]) * (p[0] + q[0])
        n[2] += (p[0] - q[0]) * (p[1] + q[1])
    return [c / 2 for c in n]


def _loop_volume(loop):
    """The signed volume the loop's fan spans with the origin, times 6."""
    total = 0.0
    a = loop[0]
    for k in range(1, len(loop) - 1):
        b, c = loop[k], loop[k + 1]
        total += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                  a[2] * (b[0] * c[1] - b[1] * c[0]))
    return total


def _face_area(face):
    """A face's area: its outer loop's less its holes'."""
    norm = lambda v: math.sqrt(sum(c * c for c in v))
    outer = _loop_area_vector(face[0])
    length = norm(outer)
    if length == 0:
        return 0.0
    area = length
    for hole in face[1:]:
        h = _loop_area_vector(hole)
        area -= abs(sum(h[i] * outer[i] for i in range(3))) / length
    return area


def _oriented(faces):
    """The faces of a closed set turned so that faces sharing an edge run it against each other (a file may write
    some turned the wrong way); unchanged when no turning makes them agree."""
    key = lambda p: tuple(round(c, 6) for c in p)
    uses = {}
    for f, face in enumerate(faces):
        for loop in face:
            for k, p in enumerate(loop):
                a, b = key(p), key(loop[(k + 1) % len(loop)])
                if a != b:
                    uses.setdefault(frozenset((a, b)), []).append((f, a < b))
    turned = [None] * len(faces)
    for start in range(len(faces)):
        if turned[start] is not None:
            continue
        turned[start], queue = False, [start]
        while queue:
            f = queue.pop()
            for edge in {e for e, u in uses.items() if any(g == f for g, _ in u)}:
                pair = uses[edge]
                if len(pair) != 2:
                    return faces
                (g, g_forward), (h, h_forward) = pair
                other, same = (h, g_forward == h_forward) if g == f else (g, g_forward == h_forward)
                want = turned[f] != same
                if turned[other] is None:
                    turned[other] = want
                    queue.append(other)
                elif turned[other] != want:
                    return faces
    return [[list(reversed(loop)) for loop in face] if turned[f] else face for f, face in enumerate(faces)]


def _solid_volume(faces):
    """The volume a closed set of faces holds; holes run against their outer loops (IFC's rule)."""
    return abs(sum(_loop_volume(loop) for face in _oriented(faces) for loop in face)) / 6


def _profile_loops(model, ref):
    """A profile's outer loop and holes as points in its plane, arcs and circles made of short segments."""
    entity, a = model[ref]
    if entity == "IFCRECTANGLEPROFILEDEF" or entity == "IFCCIRCLEPROFILEDEF":
        axes = _axes(model, a["Position"]) if a.get("Position") is not None else None
        if entity == "IFCRECTANGLEPROFILEDEF":
            dx, dy = float(a["XDim"]) / 2, float(a["YDim"]) / 2
            loop = [(-dx, -dy), (dx, -dy), (dx, dy), (-dx, dy)]
        else:
            r = float(a["Radius"])
            loop = [(r * math.cos(2 * math.pi * k / CIRCLE_SEGMENTS), r * math.sin(2 * math.pi * k / CIRCLE_SEGMENTS))
                    for k in range(CIRCLE_SEGMENTS)]
        return [[_place(axes, p) if axes else [p[0], p[1], 0.0] for p in loop]]
    if entity in ("IFCARBITRARYCLOSEDPROFILEDEF", "IFCARBITRARYPROFILEDEFWITHVOIDS"):
        curves = [a["OuterCurve"]] + list(a.get("InnerCurves") or [])
        loops = []
        for curve in curves:
            curve_entity, c = model[curve]
            if curve_entity == "IFCCOMPOSITECURVE":
                # Lines and arcs (a curved wall's outline), the arcs sampled.
                loops.append([list(p) + [0.0] * (3 - len(p)) for p in _curve_outline(model, curve)])
                continue
            if curve_entity != "IFCPOLYLINE":
                raise StepError(f"#{curve}: a profile's {curve_entity} is not measured")
            points = [_vec(model, p, (0, 0, 0)) for p in c["Points"]]
            if len(points) > 1 and all(abs(points[0][i] - points[-1][i]) < 1e-9 for i in range(3)):
                points.pop()
            loops.append(points)
        return loops
    raise StepError(f"#{ref}: profile {entity} is not measured")


def _extrusion_faces(model, a, axes):
    """The faces of an extruded area solid in the frame of axes."""
    solid = _within(axes, _axes(model, a["Position"]))
    d = _vec(model, a["ExtrudedDirection"], (0, 0, 1))
    length = math.sqrt(sum(c * c for c in d))
    sweep = [c * float(a["Depth"]) / length for c in d]
    loops = _profile_loops(model, a["SweptArea"])
    # Outer loop and holes turned against each other, the bottom against the top.
    oriented = lambda loop, outer: loop if (_loop_area_vector(loop)[2] > 0) == outer else list(reversed(loop))
    bottom = [list(reversed(oriented(loop, k == 0))) for k, loop in enumerate(loops)]
    faces = []
    faces.append([[_place(solid, p) for p in loop] for loop in bottom])
    faces.append([[_place(solid, [p[i] + sweep[i] for i in range(3)]) for p in oriented(loop, k == 0)]
                  for k, loop in enumerate(loops)])
    for k, loop in enumerate(loops):
        loop = oriented(loop, k == 0)
        for j in range(len(loop)):
            p, q = loop[j], loop[(j + 1) % len(loop)]
            pl, ql = _place(solid, p), _place(solid, q)
            ph, qh = ([pl[i] + _direct_sweep(solid, sweep)[i] for i in range(3)],
                      [ql[i] + _direct_sweep(solid, sweep)[i] for i in range(3)])
            faces.append([[pl, ql, qh, ph]])
    return faces


def _rotated(p, origin, d, angle):
    """p turned by angle about the line through origin along the unit vector d (right-handed)."""
    v = _sub(p, origin)
    c, s = math.cos(angle), math.sin(angle)
    cross = [d[1] * v[2] - d[2] * v[1], d[2] * v[0] - d[0] * v[2], d[0] * v[1] - d[1] * v[0]]
    dot = sum(d[i] * v[i] for i in range(3))
    return [origin[i] + v[i] * c + cross[i] * s + d[i] * dot * (1 - c) for i in range(3)]


def _revolution_faces(model, a, axes):
    """The faces of a revolved area solid in the frame of axes, its sweep cut into short steps."""
    solid = _within(axes, _axes(model, a["Position"]))
    axis = model[a["Axis"]][1]
    origin = _vec(model, axis["Location"], (0, 0, 0))
    d = _vec(model, axis.get("Axis"), (0, 0, 1))
    length = math.sqrt(sum(c * c for c in d))
    d = [c / length for c in d]
    angle = float(a["Angle"]) * angle_unit(model)
    steps = max(1, math.ceil(abs(angle) / (2 * math.pi) * CIRCLE_SEGMENTS))
    loops = _profile_loops(model, a["SweptArea"])
    # Each loop's points at every step of the sweep, in the solid's frame, then in the frame of axes.
    rings = [[[_place(solid, _rotated(p, origin, d, angle * k / steps)) for p in loop] for k in range(steps + 1)]
             for loop in loops]
    faces = [[list(reversed(ring[0])) for ring in rings], [ring[-1] for ring in rings]]
    for ring in rings:
        for k in range(steps):
            for j in range(len(ring[k])):
                jn = (j + 1) % len(ring[k])
                faces.append([[ring[k][j], ring[k][jn], ring[k + 1][jn], ring[k + 1][j]]])
    return faces


def _direction(v):
    """A direction rounded so that directions alike compare equal."""
    length = math.sqrt(sum(c * c for c in v)) or 1.0
    return tuple(round(c / length, 4) + 0.0 for c in v)


def _direct_sweep(solid, sweep):
    o, x, y, z = solid
    return [x[i] * sweep[0] + y[i] * sweep[1] + z[i] * sweep[2] for i in range(3)]


def _face_loops(model, face, axes):
    loops = []
    outer_first = sorted(model[face][1]["Bounds"], key=lambda b: model[b][0] != "IFCFACEOUTERBOUND")
    for bound in outer_first:
        entity, b = model[bound]
        loop_entity, loop = model[b["Bound"]]
        if loop_entity != "IFCPOLYLOOP":
            raise StepError(f"#{b['Bound']}: a face's {loop_entity} is not measured")
        points = [_place(axes, _vec(model, p, (0, 0, 0))) for p in loop["Polygon"]]
        if str(b.get("Orientation")).upper() in ("F", "FALSE"):
            points.reverse()
        loops.append(points)
    return loops


class Body:
    """What one product's Body holds: closed solids (their faces), surfaces (their faces), and the counts of the
    faces and shells the file wrote for it."""

    def __init__(self):
        self.solids, self.surfaces = [], []
        self.faces = self.shells = self.closed = 0
        # Swept solids (extrusions, revolutions): closed bodies too, where a host element carries a closed shell.
        self.swept = 0
        self.maps = set()
        # The way each map's items stand in the world: the direction their z axis points to.
        self.tilts = {}
        self.measured = True
        # Points of items the box of the product's Body does not reach by itself.
        self.points = []
        # Convex pieces (lists of faces, each a cycle of points) of the clippings and Boolean results measured.
        self.pieces = []


def _collect(model, item, axes, body, depth=0):
    if depth > 32:
        raise StepError(f"#{item}: representation items nest too deep")
    entity, a = model[item]
    if entity == "IFCEXTRUDEDAREASOLID":
        body.solids.append(_extrusion_faces(model, a, axes))
        body.swept += 1
    elif entity == "IFCREVOLVEDAREASOLID":
        body.swept += 1
        faces = _revolution_faces(model, a, axes)
        body.solids.append(faces)
        # The shared box reader knows no revolutions: their points join the box here.
        body.points += [p for face in faces for loop in face for p in loop]
    elif entity in ("IFCFACETEDBREP", "IFCFACETEDBREPWITHVOIDS"):
        faces = [_face_loops(model, f, axes) for f in model[a["Outer"]][1]["CfsFaces"]]
        body.solids.append(faces)
        body.faces += len(faces)
        body.shells += 1
        body.closed += 1
    elif entity in ("IFCSHELLBASEDSURFACEMODEL", "IFCFACEBASEDSURFACEMODEL"):
        for shell in a.get("SbsmBoundary", a.get("FbsmFaces")) or []:
            faces = [_face_loops(model, f, axes) for f in model[shell][1]["CfsFaces"]]
            closed = model[shell][0] == "IFCCLOSEDSHELL"
            (body.solids if closed else body.surfaces).append(faces)
            body.faces += len(faces)
            body.shells += 1
            body.closed += int(closed)
    elif entity == "IFCMAPPEDITEM":
        source = model[a["MappingSource"]][1]
        body.maps.add(a["MappingSource"])
        target = _within(axes, _transformation(model, a["MappingTarget"]))
        mapped = _within(target, _axes(model, source["MappingOrigin"]))
        body.tilts.setdefault(a["MappingSource"], _direction(mapped[3]))
        for sub in model[source["MappedRepresentation"]][1]["Items"]:
            _collect(model, sub, mapped, body, depth + 1)
    elif entity == "IFCSTYLEDITEM":
        _collect(model, a["Item"], axes, body, depth + 1)
    elif entity in BOOLEANS and _convex_pieces(model, item, axes) is not None:
        pieces = _convex_pieces(model, item, axes)
        body.pieces += pieces
        body.points += [p for piece in pieces for face in piece for p in face]
    else:
        # Clippings and Boolean results of what is not measured as pieces, curves: boxed, not measured.
        body.measured = False


BOOLEANS = ("IFCBOOLEANCLIPPINGRESULT", "IFCBOOLEANRESULT")
# Pieces thinner than this (cubic metres in the file's unit) that clipping leaves at a face are dropped.
SLIVER = 1e-12
# Points this near a plane (in the file's unit) lie in it.
PLANE_TOLERANCE = 1e-9


def _planes(piece):
    """The planes of a convex polyhedron's faces as (outward normal, offset): a point p lies outside a face where
    normal . p > offset."""
    points = [p for face in piece for p in face]
    centre = [sum(p[i] for p in points) / len(points) for i in range(3)]
    out = []
    for face in piece:
        n = [0.0, 0.0, 0.0]
        for p, q in zip(face, face[1:] + face[:1]):
            n = [n[0] + (p[1] - q[1]) * (p[2] + q[2]), n[1] + (p[2] - q[2]) * (p[0] + q[0]),
                 n[2] + (p[0] - q[0]) * (p[1] + q[1])]
        length = math.sqrt(sum(c * c for c in n))
        if length <= 1e-15:
            continue
        n = [c / length for c in n]
        offset = sum(n[i] * face[0][i] for i in range(3))
        if sum(n[i] * centre[i] for i in range(3)) > offset:
            n, offset = [-c for c in n], -offset
        out.append((n, offset))
    return out


def _minus(pieces, cutter):
    """Convex pieces less a convex cutter: what of each piece lies outside each of the cutter's faces in turn."""
    out = []
    for piece in pieces:
        inside = piece
        for normal, offset in _planes(cutter):
            sides = [sum(n * c for n, c in zip(normal, p)) - offset for face in inside for p in face]
            # A piece on one side of a face's plane (a face of its own in that plane, or touching it) is not cut
            # there: a cut would add the face again as a cap.
            if min(sides) >= -PLANE_TOLERANCE:
                out.append(inside)
                break
            if max(sides) <= PLANE_TOLERANCE:
                continue
            outside = _clip_convex(inside, [-c for c in normal], -offset)
            if len(outside) >= 4 and _convex_volume(outside) > SLIVER:
                out.append(outside)
            inside = _clip_convex(inside, normal, offset)
            if len(inside) < 4 or _convex_volume(inside) <= SLIVER:
                break
    return out


def _convex_pieces(model, item, axes, depth=0):
    """A solid item as convex polyhedra in the frame of axes, or None where it is not measured: an extrusion of a
    profile without holes as the prisms over its profile's triangles; a clipping as its first operand's pieces less
    its half-spaces (plain or bounded by a convex polygon extruded up, see wall_bodies.py); a Boolean difference as
    the first operand's pieces less each piece of the second, a union as the first's pieces and the second's less
    them."""
    if depth > 32:
        raise StepError(f"#{item}: Boolean operands nest too deep")
    entity, a = model[item]
    if entity == "IFCEXTRUDEDAREASOLID":
        loops = _profile_loops(model, a["SweptArea"])
        if len(loops) != 1:
            return None
        solid = _within(axes, _axes(model, a["Position"]))
        d = _vec(model, a["ExtrudedDirection"], (0, 0, 1))
        length = math.sqrt(sum(c * c for c in d))
        sweep = _direct_sweep(solid, [c * float(a["Depth"]) / length for c in d])
        pieces = []
        for triangle in _triangles(loops[0]):
            low = [_place(solid, [p[0], p[1], 0.0]) for p in triangle]
            high = [[p[i] + sweep[i] for i in range(3)] for p in low]
            pieces.append([low, high] + [[low[k], low[(k + 1) % 3], high[(k + 1) % 3], high[k]] for k in range(3)])
        return pieces
    if entity == "IFCBOOLEANCLIPPINGRESULT":
        try:
            first, removed = _half_spaces(model, item, axes)
        except StepError:
            return None
        pieces = _convex_pieces(model, first, axes, depth + 1)
        return None if pieces is None else [p for piece in pieces for p in _clip_pieces(piece, removed)]
    if entity == "IFCBOOLEANRESULT":
        first = _convex_pieces(model, a["FirstOperand"], axes, depth + 1)
        second = _convex_pieces(model, a["SecondOperand"], axes, depth + 1)
        operator = _literal(a["Operator"])
        if first is None or second is None or operator not in ("DIFFERENCE", "UNION"):
            return None
        for cutter in second:
            first = _minus(first, cutter) if operator == "DIFFERENCE" else first
        if operator == "UNION":
            for cutter in list(first):
                second = _minus(second, cutter)
            first = first + second
        return first
    return None


_PREFIXES = {"EXA": 1e18, "PETA": 1e15, "TERA": 1e12, "GIGA": 1e9, "MEGA": 1e6, "KILO": 1e3, "HECTO": 1e2,
             "DECA": 1e1, "DECI": 1e-1, "CENTI": 1e-2, "MILLI": 1e-3, "MICRO": 1e-6, "NANO": 1e-9, "PICO": 1e-12,
             "FEMTO": 1e-15, "ATTO": 1e-18}


def _metres(model, unit):
    """How many metres one length unit of the file is: an SI unit with its prefix, or a conversion-based one."""
    entity, a = model[unit]
    if entity == "IFCSIUNIT":
        return _PREFIXES.get(str(a.get("Prefix") or "").upper(), 1.0)
    if entity == "IFCCONVERSIONBASEDUNIT":
        factor = model[a["ConversionFactor"]][1]
        value = factor["ValueComponent"]
        value = float(value.value if hasattr(value, "value") else value)
        return value * _metres(model, factor["UnitComponent"])
    raise StepError(f"#{unit}: length unit {entity} is not known")


def length_unit(model):
    """The file's length unit in metres (1 without a unit assignment naming one)."""
    for entity, a in model.values():
        if entity != "IFCUNITASSIGNMENT":
            continue
        for unit in a["Units"]:
            u_entity, u = model[unit]
            if u_entity in ("IFCSIUNIT", "IFCCONVERSIONBASEDUNIT") and str(u.get("UnitType")).upper() == "LENGTHUNIT":
                return _metres(model, unit)
    return 1.0


def angle_unit(model):
    """The file's plane angle unit in radians (1 without a unit assignment naming one)."""
    for entity, a in model.values():
        if entity != "IFCUNITASSIGNMENT":
            continue
        for unit in a["Units"]:
            u_entity, u = model[unit]
            if str(u.get("UnitType")).upper() != "PLANEANGLEUNIT":
                continue
            if u_entity == "IFCCONVERSIONBASEDUNIT":
                value = model[u["ConversionFactor"]][1]["ValueComponent"]
                return float(value.value if hasattr(value, "value") else value)
            return 1.0
    return 1.0


def measure(model, schema):
    """{GlobalId: {entity, name, box, volume, area, faces, shells, closed, maps}} of the products with a Body, in
    metres."""
    out = {}
    metre = length_unit(model)
    # The first product of a shared geometry may show the map's representation itself.
    map_of = {a["MappedRepresentation"]: ident for ident, (entity, a) in model.items()
              if entity == "IFCREPRESENTATIONMAP"}
    for ident, (entity, a) in model.items():
        if not is_a(schema, entity, "IFCPRODUCT") or a.get("Representation") is None:
            continue
        world = _world_origin(model, a.get("ObjectPlacement"))
        if world[1] is None:
            continue
        body = Body()
        found = False
        for rep in model[a["Representation"]][1]["Representations"]:
            if model[rep][1].get("RepresentationIdentifier") != "Body":
                continue
            found = True
            if rep in map_of:
                body.maps.add(map_of[rep])
                origin = _axes(model, model[map_of[rep]][1]["MappingOrigin"])
                body.tilts.setdefault(map_of[rep], _direction(_within(world, origin)[3]))
            for item in model[rep][1]["Items"]:
                _collect(model, item, world, body)
        if not found:
            continue
        # The clippings and Boolean results measured reach their box by their pieces' points alone.
        box = _body_box(model, a["Representation"], world,
                        skip=lambda ref: model[ref][0] in BOOLEANS and _convex_pieces(model, ref, world) is not None)
        if body.points:
            points = body.points + ([box[:3], box[3:]] if box else [])
            box = [min(p[i] for p in points) for i in range(3)] + [max(p[i] for p in points) for i in range(3)]
        out[a["GlobalId"]] = {
            "entity": entity, "name": a.get("Name"), "box": None if box is None else [c * metre for c in box],
            "volume": (sum(_solid_volume(s) for s in body.solids) + sum(_convex_volume(p) for p in body.pieces)) *
                      metre ** 3 if body.measured else None,
            "area": sum(_face_area(f) for s in body.surfaces for f in s) * metre ** 2 if body.measured else None,
            "faces": body.faces, "shells": body.shells, "closed": body.closed, "swept": body.swept,
            "maps": body.maps, "tilts": body.tilts}
    return out


def _values(value):
    """The references an attribute value holds, however deep in lists and typed values."""
    if isinstance(value, Ref):
        yield value
    elif isinstance(value, (list, tuple)):
        for v in value:
            yield from _values(v)
    elif hasattr(value, "value"):
        yield from _values(value.value)


def body_bytes(path, model, schema):
    """The bytes the file spends on bodies: every instance the products' Body representations reach (maps, items,
    faces, points), each counted once."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    # Each instance's statement as the one STEP reader cuts it (its comments left out), with its ';'.
    sizes = {int(m.group(1)): len(statement) + 1 for statement in step_statements(text)
             for m in [re.match(r"#(\d+)\s*=", statement)] if m}
    seen, stack = set(), []
    for entity, a in model.values():
        if is_a(schema, entity, "IFCPRODUCT") and a.get("Representation") is not None:
            stack += [rep for rep in model[a["Representation"]][1]["Representations"]
                      if model[rep][1].get("RepresentationIdentifier") == "Body"]
    while stack:
        ref = stack.pop()
        if ref in seen or ref not in model:
            continue
        seen.add(ref)
        for value in model[ref][1].values():
            stack.extend(_values(value))
    return sum(sizes.get(ref, 0) for ref in seen)


def entity_counts(model, names):
    counts = dict.fromkeys(names, 0)
    for entity, _ in model.values():
        if entity in counts:
            counts[entity] += 1
    return counts


# ---------------------------------------------------------------------------------------------------------
# Comparing a file with its export

def _near(a, b, share):
    return abs(a - b) <= share * max(abs(a), abs(b)) + 1e-9


def compare(source, export):
    """Lines naming each body the export did not keep."""
    lines = []
    for gid, s in sorted(source.items()):
        label = f"{gid} ({s['entity']} '{s['name']}')"
        e = export.get(gid)
        if e is None:
            lines.append(f"{label}: no Body in the export")
            continue
        if s["box"] is None or e["box"] is None or any(abs(p - q) > TOLERANCE for p, q in zip(s["box"], e["box"])):
            lines.append(f"{label}: box {_fmt(s['box'])} became {_fmt(e['box'])}")
        for what in ("volume", "area"):
            if s[what] is not None and e[what] is not None and not _near(s[what], e[what], SHARE):
                lines.append(f"{label}: {what} {s[what]:.6f} became {e[what]:.6f}")
            elif s[what] is not None and s[what] > 0 and e[what] is None:
                lines.append(f"{label}: {what} {s[what]:.6f} cannot be measured in the export")
        if s["faces"]:
            if e["faces"] > s["faces"]:
                lines.append(f"{label}: {s['faces']} faces became {e['faces']}")
            # A host element (a slab, a roof) may carry a closed shell as a swept solid, closed as well.
            if e["closed"] + e["swept"] < s["closed"]:
                lines.append(f"{label}: {s['closed']} closed shells became {e['closed']}")
    # Products that share a representation map in the file, standing alike, share one in the export. The host
    # turns an object about the vertical only: what tilts it otherwise is kept in its part's parameters, so
    # products of one map tilted differently are objects of different parameters, which share no map.
    sharing = {}
    for gid, s in source.items():
        for m in s["maps"]:
            sharing.setdefault((m, s["tilts"].get(m)), []).append(gid)
    for (m, tilt), gids in sorted(sharing.items(), key=lambda kv: (kv[0][0], str(kv[0][1]))):
        maps = set()
        for gid in gids:
            maps |= export.get(gid, {}).get("maps", set()) or {None}
        if len(gids) > 1 and len(maps) != 1:
            lines.append(f"the {len(gids)} products of map #{m} standing alike map {len(maps)} maps in the export")
    return lines


def element_aggregations(model, schema):
    """{GlobalId: (entity, set of part GlobalIds)} of the elements that aggregate others (a curtain wall of its
    members and panels, a roof of its slabs); spatial structure left out."""
    out = {}
    for entity, a in model.values():
        if entity != "IFCRELAGGREGATES" or a.get("RelatingObject") not in model:
            continue
        whole_entity, whole = model[a["RelatingObject"]]
        if not is_a(schema, whole_entity, "IFCELEMENT"):
            continue
        parts = out.setdefault(whole["GlobalId"], (whole_entity, set()))[1]
        parts.update(model[p][1].get("GlobalId") for p in a.get("RelatedObjects") or [] if p in model)
    return out


def compare_aggregations(source, export):
    """Lines naming each aggregating element of the file that the export lost, or whose parts it changed."""
    lines = []
    for gid, (entity, parts) in sorted(source.items()):
        got = export.get(gid)
        if got is None:
            lines.append(f"{gid} ({entity} of {len(parts)} parts): not in the export")
        elif got[0] != entity:
            lines.append(f"{gid} ({entity}): became {got[0]}")
        elif got[1] != parts:
            lines.append(f"{gid} ({entity}): parts {sorted(parts - got[1])} lost, {sorted(got[1] - parts)} added")
    return lines


def _fmt(box):
    return None if box is None else "[" + ", ".join(f"{c:.4f}" for c in box) + "]"


def _run(command, what):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise StepError(f"{what} exited {done.returncode}:\n{done.stdout}{done.stderr}")
    return done.stdout


# Profile modes of a host wall whose faces lean: both alike, or each by its own angle.
SLANTED_PROFILE_MODES = 2 | 4


def imported_kind(element):
    """What a host element of a project file is, in the terms of --kind."""
    if element.get("type") == "wall":
        return "slanted" if element.get("profileMode", 0) & SLANTED_PROFILE_MODES else "wall"
    if element.get("type") == "object":
        return "part"
    return element.get("type")


def check_kinds(project, expected):
    """The differences between the kinds the imported project's elements took and those expected (GlobalId to
    kind); an element is found by the GlobalId its add-on data keeps."""
    with open(project, encoding="utf-8") as f:
        elements = json.load(f).get("elements", [])
    found = {}
    for element in elements:
        data = base64.b64decode(element.get("userData", {}).get("data", "") or "")
        for gid in expected:
            if gid.encode("ascii") in data:
                found[gid] = imported_kind(element)
    lines = []
    for gid, kind in sorted(expected.items()):
        if gid not in found:
            lines.append(f"{gid}: no element of the imported project keeps it")
        elif found[gid] != kind:
            lines.append(f"{gid}: imported as {found[gid]}, not {kind}")
    return lines


def report_lines_missing(report, gid, product):
    """A line when the import's report names the product (entity, GlobalId, Name) on no line of its own."""
    if product is None:
        return [f"{gid}: --reported names no product with a Body in the file"]
    entity = product["entity"].lower()
    for line in report.splitlines():
        if gid in line and entity in line.lower() and f"'{product['name'] or ''}'" in line:
            return []
    return [f"{gid} ({product['entity']} '{product['name']}'): no line of the import's report names it"]


COUNTED = ("IFCFACE", "IFCCLOSEDSHELL", "IFCOPENSHELL", "IFCFACETEDBREP", "IFCREPRESENTATIONMAP", "IFCMAPPEDITEM")


def trip(opts, schema):
    ifc2x2 = opts.ifc2x2.split("|")
    stem = os.path.join(opts.out, os.path.splitext(os.path.basename(opts.file))[0])
    project, export = stem + "-imported.json", stem + "-again.ifc"
    for path in (project, export):
        if os.path.exists(path):
            os.remove(path)
    if "--home" in ifc2x2[:-1]:
        shutil.rmtree(ifc2x2[ifc2x2.index("--home") + 1], ignore_errors=True)
    into = []
    if opts.library:
        into = [stem + "-new.json"]
        with open(into[0], "w", encoding="utf-8") as f:
            json.dump({"format": "ifc2x2-host-project", "version": 1, "libraries": [os.path.abspath(opts.library)]}, f)
    imported = _run(ifc2x2 + ["import", opts.file] + into + ["-o", project], "the import")
    _run(ifc2x2 + ["export", project, "-o", export], "the export")
    _run([sys.executable, opts.ifccheck, "--schema", opts.schema, export], "the checker on the export")
    source_model, export_model = read_model(opts.file, schema), read_model(export, schema)
    source = measure(source_model, schema)
    lines = compare(source, measure(export_model, schema))
    for gid in opts.reported:
        lines = [line for line in lines if not line.startswith(gid + " ")]
        lines += report_lines_missing(imported, gid, source.get(gid))
    lines += check_kinds(project, dict(k.split("=", 1) for k in opts.kind))
    lines += compare_aggregations(element_aggregations(source_model, schema),
                                  element_aggregations(export_model, schema))
    sizes = os.path.getsize(opts.file), os.path.getsize(export)
    bodies = body_bytes(opts.file, source_model, schema), body_bytes(export, export_model, schema)
    counts = entity_counts(source_model, COUNTED), entity_counts(export_model, COUNTED)
    print(f"{os.path.basename(opts.file)}: {sizes[0]} bytes, exported again {sizes[1]} bytes "
          f"({sizes[1] / sizes[0]:.2f} times); its bodies {bodies[0]} bytes, exported again {bodies[1]} bytes "
          f"({bodies[1] / max(bodies[0], 1):.2f} times)")
    for name in COUNTED:
        print(f"  {name.lower()}: {counts[0][name]} -> {counts[1][name]}")
    file_growth = opts.file_growth or opts.growth
    if sizes[1] > file_growth * sizes[0]:
        lines.append(f"the export is {sizes[1] / sizes[0]:.2f} times the file's size, more than {file_growth}")
    if bodies[1] > opts.growth * bodies[0]:
        lines.append(f"the export's bodies are {bodies[1] / max(bodies[0], 1):.2f} times the file's, "
                     f"more than {opts.growth}")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=("trip", "measure"))
    parser.add_argument("file")
    parser.add_argument("--schema", required=True)
    parser.add_argument("--ifc2x2")
    parser.add_argument("--out")
    parser.add_argument("--ifccheck")
    parser.add_argument("--growth", type=float, default=1.5)
    parser.add_argument("--file-growth", type=float)
    parser.add_argument("--library")
    parser.add_argument("--reported", action="append", default=[],
                        help="GLOBALID: a product the import must name in its report, whose body may then differ")
    parser.add_argument("--kind", action="append", default=[],
                        help="GLOBALID=KIND: what the product became in the imported project (slanted, wall, part)")
    opts = parser.parse_args()
    try:
        schema = read_schema(opts.schema)
        if opts.command == "measure":
            model = read_model(opts.file, schema)
            for gid, m in sorted(measure(model, schema).items(), key=lambda kv: kv[1]["name"] or ""):
                volume = "-" if m["volume"] is None else f"{m['volume']:.6f}"
                area = "-" if m["area"] is None else f"{m['area']:.6f}"
                print(f"{gid} {m['entity']} '{m['name']}': box {_fmt(m['box'])} volume {volume} area {area} "
                      f"faces {m['faces']} shells {m['shells']} closed {m['closed']} maps {len(m['maps'])}")
            print(f"{os.path.getsize(opts.file)} bytes;",
                  ", ".join(f"{k.lower()} {v}" for k, v in entity_counts(model, COUNTED).items()))
            return 0
        if not (opts.ifc2x2 and opts.out and opts.ifccheck):
            parser.error("trip needs --ifc2x2, --out and --ifccheck")
        os.makedirs(opts.out, exist_ok=True)
        lines = trip(opts, schema)
    except StepError as e:
        print(e)
        return 2
    for line in lines:
        print(line)
    return 1 if lines else 0


if __name__ == "__main__":
    sys.exit(main())
