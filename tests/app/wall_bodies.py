#!/usr/bin/env python3
"""Measures the walls of a STEP file by their bodies, and checks that walls joined at their ends come back from an
import and an export as they went in.

Each wall's "Body" (an extruded or revolved area solid of a rectangle or an arbitrary closed profile, whose outline
is a polyline or a composite curve of lines and circular arcs, possibly clipped by plain half-spaces of planes) is
measured in the world: the box around it, its volume (profile area times depth, arcs sampled finely; a clipped one as
the prisms of its profile's triangles, each clipped; a revolved one as the wedges its profile's triangles sweep between
stations REVOLVE_STEP apart, each clipped) and its plan outline (a section revolved about a vertical axis covers the
ring sector between its nearest and farthest points from the axis, less what vertical half-spaces take off). Two
walls overlap when their outlines share more than OVERLAP_AREA of plan and their heights meet.

    wall_bodies.py measure FILE.ifc --schema S.exp
        prints each wall's length along its placement's X axis, its box and its volume, and the overlaps.
    wall_bodies.py roundtrip --ifc2x2 CMD --fixture F.ifc --out DIR --schema S.exp --ifccheck ifccheck.py
                             [--unjoined NAME ...] [--uncut-net-volume NAME ...] [--growth G]
        imports the fixture into a new project, exports that project to STEP and compares the walls of both files by
        GlobalId: every wall of the fixture comes back with its box within BOX_TOLERANCE and its volume within
        VOLUME_TOLERANCE, its axis running the same way (a curved one from the same begin over the same middle to
        the same end, a straight one along the same line) and its path connections with the same walls at the same
        ends (but for walls whose bodies are sections swept along them, which go out without connections, and the
        walls named by --unjoined), and no
        two walls of either file overlap; the export passes the checker; with --growth, the export is at most G
        times the fixture's size, both counted without their element quantities (the export's are those of its
        "Area/Volume calculation", which this run turns on to check NetVolume). Prints the figures of each wall
        (source and re-export) and both sizes, whole and without element quantities; no area or volume of the export
        is written past QUANTITY_DIGITS significant digits.
Exit 0: as said; 1: differences (listed); 2: a file could not be read or a command failed.
"""
import argparse
import math
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from roundtrip_compare import (Ref, StepError, _axes, _direct, _literal, _place, _value, _vec, _within,  # noqa: E402
                               _world_origin,
                               is_a, named, read_schema, read_step, step_statements)

BOX_TOLERANCE = 0.001       # metres
VOLUME_TOLERANCE = 0.01     # share of the source's volume
OVERLAP_AREA = 1e-4         # square metres of plan two walls may share (sampling at the outlines' edges)
ARC_SAMPLES = 64            # straight pieces per arc when an outline is sampled
GRID_STEP = 0.005           # metres between the plan points the overlap is sampled at
REVOLVE_STEP = math.radians(0.25)  # turn between the stations a revolved body is measured at
QUANTITY_DIGITS = 12        # significant digits an exported area or volume is written with at most


def _arc_points(model, trimmed):
    """The points of a trimmed circle from its first trim to its second, the way its sense says."""
    circle_entity, circle = model[trimmed["BasisCurve"]]
    if circle_entity != "IFCCIRCLE":
        raise StepError(f"trimmed {circle_entity} not measured")
    origin, x, y, _ = _axes(model, circle["Position"])
    radius = float(_value(circle["Radius"]))

    def angle_of(trim):
        points = [t for t in trim if isinstance(t, Ref) and model[t][0] == "IFCCARTESIANPOINT"]
        if points:
            p = _vec(model, points[0], (0, 0, 0))
            d = [p[i] - origin[i] for i in range(2)]
            return math.atan2(d[0] * y[0] + d[1] * y[1], d[0] * x[0] + d[1] * x[1])
        return float(_value(next(t for t in trim if not isinstance(t, Ref))))
    a1, a2 = angle_of(trimmed["Trim1"]), angle_of(trimmed["Trim2"])
    forward = _literal(trimmed["SenseAgreement"]) == "T"
    sweep = (a2 - a1) % (2 * math.pi) if forward else -((a1 - a2) % (2 * math.pi))
    return [_place((origin, x, y, [0, 0, 1.0]), (radius * math.cos(a1 + sweep * k / ARC_SAMPLES),
                                                   radius * math.sin(a1 + sweep * k / ARC_SAMPLES)))
            for k in range(ARC_SAMPLES + 1)]


def _curve_outline(model, ref):
    """A closed curve's points in order (without repeating the first)."""
    entity, a = model[ref]
    if entity == "IFCPOLYLINE":
        points = [_vec(model, p, (0, 0, 0)) for p in a["Points"]]
    elif entity == "IFCCOMPOSITECURVE":
        points = []
        for segment in a["Segments"]:
            seg = model[segment][1]
            curve_entity, curve = model[seg["ParentCurve"]]
            if curve_entity == "IFCTRIMMEDCURVE" and model[curve["BasisCurve"]][0] == "IFCCIRCLE":
                piece = _arc_points(model, curve)
            elif curve_entity == "IFCTRIMMEDCURVE":
                piece = [_vec(model, t, (0, 0, 0)) for trim in (curve["Trim1"], curve["Trim2"]) for t in trim
                         if isinstance(t, Ref) and model[t][0] == "IFCCARTESIANPOINT"]
            elif curve_entity == "IFCPOLYLINE":
                piece = [_vec(model, p, (0, 0, 0)) for p in curve["Points"]]
            else:
                raise StepError(f"#{seg['ParentCurve']}: segment {curve_entity} not measured")
            if _literal(seg["SameSense"]) == "F":
                piece.reverse()
            points += piece
    else:
        raise StepError(f"#{ref}: outline {entity} not measured")
    out = []
    for p in points:
        if not out or math.dist(p[:2], out[-1][:2]) > 1e-9:
            out.append(p)
    if len(out) > 1 and math.dist(out[0][:2], out[-1][:2]) <= 1e-9:
        out.pop()
    return out


def _profile_outline(model, ref):
    entity, a = model[ref]
    if entity == "IFCRECTANGLEPROFILEDEF":
        axes = _axes(model, a["Position"])
        dx, dy = float(_value(a["XDim"])) / 2, float(_value(a["YDim"])) / 2
        return [_place(axes, (sx * dx, sy * dy)) for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
    if entity == "IFCARBITRARYCLOSEDPROFILEDEF":
        return _curve_outline(model, a["OuterCurve"])
    raise StepError(f"#{ref}: profile {entity} not measured")


def _hull(points):
    """The convex hull in plan of points, counter-clockwise."""
    ordered = sorted({(round(p[0], 9), round(p[1], 9)) for p in points})
    if len(ordered) < 3:
        return ordered

    def half(sequence):
        chain = []
        for p in sequence:
            while len(chain) >= 2 and ((chain[-1][0] - chain[-2][0]) * (p[1] - chain[-2][1]) -
                                       (chain[-1][1] - chain[-2][1]) * (p[0] - chain[-2][0])) <= 0:
                chain.pop()
            chain.append(p)
        return chain[:-1]
    return half(ordered) + half(reversed(ordered))


def _triangles(outline):
    """The triangles of a simple polygon (x, y, ...) by ear clipping, whichever way it runs."""
    points = [tuple(p[:2]) for p in outline]
    if _area(points) < 0:
        points.reverse()
    left = list(range(len(points)))

    def cross(a, b, c):
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])

    def inside(p, a, b, c):
        return cross(a, b, p) >= 0 and cross(b, c, p) >= 0 and cross(c, a, p) >= 0
    out = []
    while len(left) > 3:
        for k in range(len(left)):
            i, j, m = left[k - 1], left[k], left[(k + 1) % len(left)]
            a, b, c = points[i], points[j], points[m]
            if cross(a, b, c) <= 1e-15:
                continue
            if any(inside(points[q], a, b, c) for q in left if q not in (i, j, m)):
                continue
            out.append((a, b, c))
            left.pop(k)
            break
        else:
            raise StepError("a profile outline that is not a simple polygon")
    out.append(tuple(points[q] for q in left))
    return out


def _clip_convex(faces, normal, offset):
    """A convex polyhedron (faces, each a cycle of 3D points) without its part where normal . p > offset."""
    side = lambda p: sum(n * c for n, c in zip(normal, p)) - offset
    kept, cap = [], []
    for face in faces:
        clipped = []
        for p, q in zip(face, face[1:] + face[:1]):
            sp, sq = side(p), side(q)
            if sp <= 0:
                clipped.append(p)
            if (sp < 0 < sq) or (sq < 0 < sp):
                t = sp / (sp - sq)
                point = [p[i] + t * (q[i] - p[i]) for i in range(3)]
                clipped.append(point)
                cap.append(point)
            elif sp == 0:
                cap.append(p)
        if len(clipped) >= 3:
            kept.append(clipped)
    if len(cap) >= 3:
        centre = [sum(p[i] for p in cap) / len(cap) for i in range(3)]
        u = _unit([cap[0][i] - centre[i] for i in range(3)] if math.dist(cap[0], centre) > 1e-12 else _across(normal))
        v = _cross(normal, u)
        angle = lambda p: math.atan2(sum((p[i] - centre[i]) * v[i] for i in range(3)),
                                     sum((p[i] - centre[i]) * u[i] for i in range(3)))
        kept.append(sorted(cap, key=angle))
    return kept


def _unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return [c / n for c in v]


def _cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def _across(n):
    return _unit(_cross(n, [1.0, 0, 0] if abs(n[0]) < 0.9 else [0, 1.0, 0]))


def _convex_volume(faces):
    """The volume of a convex polyhedron: a pyramid from its points' centre over each face."""
    points = [p for face in faces for p in face]
    if not points:
        return 0.0
    centre = [sum(p[i] for p in points) / len(points) for i in range(3)]
    volume = 0.0
    for face in faces:
        twice = [0.0, 0.0, 0.0]
        for p, q in zip(face, face[1:] + face[:1]):
            twice = [twice[i] + c for i, c in enumerate(_cross(p, q))]
        area = math.sqrt(sum(c * c for c in twice)) / 2
        if area <= 0:
            continue
        n = _unit(twice)
        volume += area * abs(sum(n[i] * (centre[i] - face[0][i]) for i in range(3))) / 3
    return volume


def _half_spaces(model, ref, frame):
    """The half-spaces an IfcBooleanClippingResult takes off its first operand, as (normal, offset, boundary, prism)
    of the removed side (normal . p > offset) in frame, limited to the prism over a convex polygon (prism: its side
    planes as (outward normal, offset); boundary: the polygon in plan, counter-clockwise, when the prism stands
    upright) or not (both None), and that first operand; only half-spaces of a plane, plain or bounded by a
    polygon extruded along its position's z axis, are measured."""
    removed = []
    for _ in range(200):
        entity, a = model[ref]
        if entity != "IFCBOOLEANCLIPPINGRESULT":
            return ref, removed
        if _literal(a["Operator"]) != "DIFFERENCE":
            raise StepError(f"#{ref}: clipping {_literal(a['Operator'])} not measured")
        space_entity, space = model[a["SecondOperand"]]
        if space_entity not in ("IFCHALFSPACESOLID", "IFCPOLYGONALBOUNDEDHALFSPACE"):
            raise StepError(f"#{a['SecondOperand']}: {space_entity} not measured")
        plane_entity, plane = model[space["BaseSurface"]]
        if plane_entity != "IFCPLANE":
            raise StepError(f"#{space['BaseSurface']}: {plane_entity} not measured")
        origin, _, _, z = _within(frame, _axes(model, plane["Position"]))
        # With AgreementFlag false the half-space lies on the side its plane's normal points to.
        normal = z if _literal(space["AgreementFlag"]) == "F" else [-c for c in z]
        boundary = prism = None
        if space_entity == "IFCPOLYGONALBOUNDEDHALFSPACE":
            axes = _within(frame, _axes(model, space["Position"]))
            # The polygon in its own plane, counter-clockwise seen from its z axis.
            polygon = [tuple(q[:2]) for q in _curve_outline(model, space["PolygonalBoundary"])]
            if _area(polygon) < 0:
                polygon.reverse()
            if any((q[0] - p[0]) * (r[1] - q[1]) - (q[1] - p[1]) * (r[0] - q[0]) < -1e-12
                   for p, q, r in zip(polygon, polygon[1:] + polygon[:1], polygon[2:] + polygon[:2])):
                raise StepError(f"#{a['SecondOperand']}: a boundary that is not convex is not measured")
            placed = [_place(axes, q) for q in polygon]
            prism = []
            for p, q in zip(placed, placed[1:] + placed[:1]):
                edge = _cross([q[i] - p[i] for i in range(3)], axes[3])
                prism.append((edge, sum(e * c for e, c in zip(edge, p))))
            if abs(axes[3][2]) > 1 - 1e-9:
                boundary = [tuple(p[:2]) for p in placed]
                if _area(boundary) < 0:
                    boundary.reverse()
        removed.append((normal, sum(n * c for n, c in zip(normal, origin)), boundary, prism))
        ref = a["FirstOperand"]
    raise StepError(f"#{ref}: clippings nest too deep")


def _clip_pieces(faces, removed):
    """A convex polyhedron less the half-spaces removed: a list of convex polyhedra. A bounded half-space takes off
    only what lies over its boundary: the part outside each of the boundary's edges in turn is kept whole."""
    pieces = [faces]
    for normal, offset, _, prism in removed:
        out = []
        for piece in pieces:
            if not any(sum(n * c for n, c in zip(normal, p)) > offset for face in piece for p in face):
                out.append(piece)
                continue
            inside = piece
            for edge, at in prism or []:
                outside = _clip_convex(inside, [-c for c in edge], -at)
                if len(outside) >= 4:
                    out.append(outside)
                inside = _clip_convex(inside, edge, at)
                if len(inside) < 4:
                    break
            else:
                kept = _clip_convex(inside, normal, offset)
                if len(kept) >= 4:
                    out.append(kept)
        pieces = out
    return pieces


def _clip_plan(polygon, normal, offset, boundary=None):
    """A plan polygon without its part where normal . p > offset (normal horizontal) and, when given, inside the
    boundary, by Sutherland and Hodgman (a point outside the boundary is kept): a polygon the line cuts in two keeps
    both pieces, joined along the line."""
    true_side = lambda p: normal[0] * p[0] + normal[1] * p[1] - offset
    side = lambda p: true_side(p) if boundary is None or _inside(p, boundary) else -1.0
    out = []
    for p, q in zip(polygon, polygon[1:] + polygon[:1]):
        sp, sq = side(p), side(q)
        if sp <= 0:
            out.append(p)
        if (sp < 0 < sq) or (sq < 0 < sp):
            tp, tq = true_side(p), true_side(q)
            t = tp / (tp - tq) if (tp < 0 < tq) or (tq < 0 < tp) else sp / (sp - sq)
            out.append((p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])))
    return out


def _revolved(model, solid, frame, removed, angle_unit):
    """A revolved area solid in frame, less the half-spaces removed: the points of its pieces, its volume and its
    plan (None when its axis is not vertical). Each triangle of the profile, turned from one station to the next,
    sweeps a convex wedge (its three side faces are planar: the chords of points turned alike run parallel), which
    the half-spaces clip one by one."""
    axes = _within(frame, _axes(model, solid["Position"]))
    outline = _profile_outline(model, solid["SweptArea"])
    axis = model[solid["Axis"]][1]
    pivot = _place(axes, _vec(model, axis["Location"], (0, 0, 0)))
    turn_axis = _unit(_direct(axes, _vec(model, axis.get("Axis"), (0, 0, 1))))
    angle = float(_value(solid["Angle"])) * angle_unit
    steps = max(1, math.ceil(abs(angle) / REVOLVE_STEP))
    turns = [(math.cos(angle * k / steps), math.sin(angle * k / steps)) for k in range(steps + 1)]

    def turned(p, turn):
        c, s = turn
        v = [p[i] - pivot[i] for i in range(3)]
        k_v = _cross(turn_axis, v)
        along = sum(turn_axis[i] * v[i] for i in range(3)) * (1 - c)
        return [pivot[i] + v[i] * c + k_v[i] * s + turn_axis[i] * along for i in range(3)]
    points, volume = [], 0.0
    for triangle in _triangles(outline):
        corners = [_place(axes, p) for p in triangle]
        stations = [[turned(p, turn) for p in corners] for turn in turns]
        for low, high in zip(stations, stations[1:]):
            faces = [low, high] + [[low[k], low[(k + 1) % 3], high[(k + 1) % 3], high[k]] for k in range(3)]
            for piece in _clip_pieces(faces, removed):
                volume += _convex_volume(piece)
                points += [p for face in piece for p in face]
    plan = None
    if abs(turn_axis[2]) > 1 - 1e-9:
        placed = [_place(axes, p) for p in outline]
        radii = [math.hypot(p[0] - pivot[0], p[1] - pivot[1]) for p in placed]
        far = placed[radii.index(max(radii))]
        start = math.atan2(far[1] - pivot[1], far[0] - pivot[0])
        sweep = angle if turn_axis[2] > 0 else -angle
        ring = lambda r, k: (pivot[0] + r * math.cos(start + sweep * k / steps),
                             pivot[1] + r * math.sin(start + sweep * k / steps))
        plan = [ring(max(radii), k) for k in range(steps + 1)] + [ring(min(radii), k) for k in range(steps, -1, -1)]
        for normal, offset, boundary, prism in removed:
            if prism and not boundary:
                raise StepError("a revolved body clipped within a prism that does not stand upright is not measured")
            if abs(normal[2]) < 1e-9:
                plan = _clip_plan(plan, normal, offset, boundary)
    return points, volume, plan


def plane_angle_unit(model):
    """Radians per plane angle unit of the file: its unit assignment's radian, or a unit converted from it."""
    for entity, a in model.values():
        if entity != "IFCUNITASSIGNMENT":
            continue
        for ref in a["Units"]:
            unit_entity, unit = model[ref]
            if _literal(unit.get("UnitType")) != "PLANEANGLEUNIT":
                continue
            if unit_entity == "IFCCONVERSIONBASEDUNIT":
                return float(_value(model[unit["ConversionFactor"]][1]["ValueComponent"]))
            return 1.0
    return 1.0


def _area(points):
    return 0.5 * sum(p[0] * q[1] - q[0] * p[1] for p, q in zip(points, points[1:] + points[:1]))


def _inside(point, polygon):
    x, y = point
    inside = False
    for (x1, y1), (x2, y2) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


class WallBody:
    def __init__(self, name, box, volume, plan, length):
        self.name, self.box, self.volume, self.plan, self.length = name, box, volume, plan, length
        self.net_volume = None   # the "NetVolume" of its unnamed element quantity set, in cubic metres
        self.axis = None         # its "Axis" curve's begin, middle and end in the world (plan), in metres
        self.upright = True      # its body a plan outline extruded up (not a section swept along the wall)


def _axis_points(model, representation, world):
    """The begin, middle and end of a wall's axis curve in the world (x, y): a polyline's first and last points
    (and the point half-way), a trimmed circle's ends and the point half-way along it the way its sense runs, so
    that a curve run backwards, or bowing to the other side, differs."""
    items = model[representation][1]["Items"]
    if len(items) != 1:
        return None
    entity, curve = model[items[0]]
    if entity == "IFCPOLYLINE":
        first, last = (_vec(model, p, (0, 0, 0)) for p in (curve["Points"][0], curve["Points"][-1]))
        points = [first, [(a + b) / 2 for a, b in zip(first, last)], last]
    elif entity == "IFCTRIMMEDCURVE" and model[curve["BasisCurve"]][0] == "IFCCIRCLE":
        arc = _arc_points(model, curve)
        points = [arc[0], arc[len(arc) // 2], arc[-1]]
    else:
        raise StepError(f"#{items[0]}: axis {entity} not measured")
    return [tuple(_place(world, p)[:2]) for p in points]


def connections(model):
    """The path connections between walls: a set of {(GlobalId, connection type), (GlobalId, connection type)}, the
    same whichever of the two walls the file made the relating one."""
    found = set()
    for entity, a in model.values():
        if entity != "IFCRELCONNECTSPATHELEMENTS":
            continue
        ends = []
        for element, kind in (("RelatingElement", "RelatingConnectionType"),
                              ("RelatedElement", "RelatedConnectionType")):
            ends.append((model[a[element]][1]["GlobalId"], _literal(a[kind])))
        found.add(frozenset(ends))
    return found


_PREFIXES = {None: 1.0, "MILLI": 0.001, "CENTI": 0.01, "DECI": 0.1, "KILO": 1000.0}


def si_unit(model, kind, power):
    """Metres (to the power) per unit of a kind of the file (an SI unit with its prefix)."""
    for entity, a in model.values():
        if entity == "IFCSIUNIT" and _literal(a.get("UnitType")) == kind:
            return _PREFIXES[_literal(a.get("Prefix"))] ** power
    return 1.0


def _read_axis(model, wall, world, unit, body):
    """Gives the wall's body the begin, middle and end of its "Axis" curve, when it has one."""
    axis = [rep for rep in model[wall["Representation"]][1]["Representations"]
            if model[rep][1].get("RepresentationIdentifier") == "Axis"]
    if axis:
        points = _axis_points(model, axis[0], world)
        body.axis = points and [(p[0] * unit, p[1] * unit) for p in points]


def measure(path, schema):
    """{GlobalId: WallBody} of the walls of a STEP file, in metres."""
    model = named(read_step(path), schema)
    unit = si_unit(model, "LENGTHUNIT", 1)
    volume_unit = si_unit(model, "VOLUMEUNIT", 3)
    angle_unit = plane_angle_unit(model)
    walls = {}
    for ident, (entity, a) in model.items():
        if not is_a(schema, entity, "IFCWALL") or a.get("Representation") is None:
            continue
        world = _world_origin(model, a.get("ObjectPlacement"))
        solids = [item for rep in model[a["Representation"]][1]["Representations"]
                  if model[rep][1].get("RepresentationIdentifier") == "Body" for item in model[rep][1]["Items"]]
        if len(solids) != 1 or model[solids[0]][0] not in ("IFCEXTRUDEDAREASOLID", "IFCREVOLVEDAREASOLID",
                                                           "IFCBOOLEANCLIPPINGRESULT"):
            raise StepError(f"{path}: wall {a['GlobalId']}: its body is not one extruded or revolved solid: "
                            f"{[model[s][0] for s in solids]}")
        swept, removed = _half_spaces(model, solids[0], world)
        if model[swept][0] == "IFCREVOLVEDAREASOLID":
            points, volume, plan = _revolved(model, model[swept][1], world, removed, angle_unit)
            if not points:
                raise StepError(f"{path}: wall {a['GlobalId']}: its clippings leave nothing of its body")
            box = [min(p[i] for p in points) for i in range(3)] + [max(p[i] for p in points) for i in range(3)]
            along = [p[0] * world[1][0] + p[1] * world[1][1] for p in points]
            walls[ident] = WallBody(a.get("Name"), [v * unit for v in box], volume * unit ** 3,
                                    [(p[0] * unit, p[1] * unit) for p in (plan or _hull(points))],
                                    (max(along) - min(along)) * unit)
            walls[ident].upright = False
            _read_axis(model, a, world, unit, walls[ident])
            continue
        if model[swept][0] != "IFCEXTRUDEDAREASOLID":
            raise StepError(f"{path}: wall {a['GlobalId']}: its clipped body is not an extruded or revolved solid")
        solid = model[swept][1]
        axes = _within(world, _axes(model, solid["Position"]))
        outline = _profile_outline(model, solid["SweptArea"])
        direction = _vec(model, solid["ExtrudedDirection"], (0, 0, 1))
        norm = math.sqrt(sum(c * c for c in direction))
        depth = float(_value(solid["Depth"]))
        sweep = [c * depth / norm for c in direction]
        bottom = [_place(axes, p) for p in outline]
        top = [_place(axes, [p[i] + sweep[i] for i in range(3)]) for p in outline]
        points = bottom + top
        box = [min(p[i] for p in points) for i in range(3)] + [max(p[i] for p in points) for i in range(3)]
        volume = abs(_area(outline)) * depth * abs(direction[2]) / norm
        if removed:
            # A clipped sweep: each triangle of its profile swept is a convex prism, clipped plane by plane.
            points, volume = [], 0.0
            for triangle in _triangles(outline):
                low = [_place(axes, p) for p in triangle]
                high = [_place(axes, [p[0] + sweep[0], p[1] + sweep[1], sweep[2]]) for p in triangle]
                faces = [low, high] + [[low[k], low[(k + 1) % 3], high[(k + 1) % 3], high[k]] for k in range(3)]
                for piece in _clip_pieces(faces, removed):
                    volume += _convex_volume(piece)
                    points += [p for face in piece for p in face]
            if not points:
                raise StepError(f"{path}: wall {a['GlobalId']}: its clippings leave nothing of its body")
            box = [min(p[i] for p in points) for i in range(3)] + [max(p[i] for p in points) for i in range(3)]
        x = world[1]
        along = [p[0] * x[0] + p[1] * x[1] for p in (points if removed else bottom)]
        # A section swept along the wall (not up) covers in plan the hull of its two ends' points.
        upward = _direct(axes, [c / norm for c in direction])[2]
        plan = bottom if abs(upward) > 1 - 1e-9 else _hull(points)
        walls[ident] = WallBody(a.get("Name"), [v * unit for v in box], volume * unit ** 3,
                                [(p[0] * unit, p[1] * unit) for p in plan], (max(along) - min(along)) * unit)
        walls[ident].upright = plan is bottom
        _read_axis(model, a, world, unit, walls[ident])
    for entity, a in model.values():
        if entity != "IFCRELDEFINESBYPROPERTIES" or model[a["RelatingPropertyDefinition"]][0] != "IFCELEMENTQUANTITY":
            continue
        quantities = model[a["RelatingPropertyDefinition"]][1]
        if quantities.get("Name") is not None:
            continue
        for ref in quantities["Quantities"]:
            q = model[ref][1]
            if model[ref][0] == "IFCQUANTITYVOLUME" and q.get("Name") == "NetVolume":
                for wall in a["RelatedObjects"]:
                    if wall in walls:
                        walls[wall].net_volume = float(_value(q["VolumeValue"])) * volume_unit
    return {model[ident][1]["GlobalId"]: wall for ident, wall in walls.items()}


def quantity_bytes(path, schema):
    """The bytes a STEP file spends on element quantities: each IfcElementQuantity, its quantities and the
    relations that give it to elements, with their ';'."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    sizes = {int(m.group(1)): len(statement) + 1 for statement in step_statements(text)
             for m in [re.match(r"#(\d+)\s*=", statement)] if m}
    model = named(read_step(path), schema)
    counted = set()
    for ident, (entity, a) in model.items():
        if entity == "IFCRELDEFINESBYPROPERTIES" and model[a["RelatingPropertyDefinition"]][0] == "IFCELEMENTQUANTITY":
            quantities = a["RelatingPropertyDefinition"]
            counted |= {ident, quantities} | set(model[quantities][1]["Quantities"])
    return sum(sizes.get(ref, 0) for ref in counted)


def long_quantities(path):
    """The areas and volumes of a STEP file written with more than QUANTITY_DIGITS significant digits (what the
    arithmetic of a measure leaves in its last digits: 15.299999999999999 for 5.1 by 3)."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    found = []
    for statement in step_statements(text):
        m = re.search(r"=\s*IFCQUANTITY(?:AREA|VOLUME)\(.*,\s*([-+0-9.Ee]+)\s*\)\s*$", statement, re.S)
        if m:
            digits = re.sub(r"[Ee].*$", "", m.group(1)).lstrip("+-").replace(".", "").lstrip("0").rstrip("0")
            if len(digits) > QUANTITY_DIGITS:
                found.append(m.group(1))
    return found


def overlap_area(a, b):
    """The plan area two walls share (sampled on a grid), 0 when their heights do not meet."""
    if a.box[5] <= b.box[2] or b.box[5] <= a.box[2]:
        return 0.0
    x0, y0 = max(a.box[0], b.box[0]), max(a.box[1], b.box[1])
    x1, y1 = min(a.box[3], b.box[3]), min(a.box[4], b.box[4])
    if x1 <= x0 or y1 <= y0:
        return 0.0
    count = 0
    nx, ny = int((x1 - x0) / GRID_STEP) + 1, int((y1 - y0) / GRID_STEP) + 1
    for i in range(nx):
        for j in range(ny):
            p = (x0 + (i + 0.5) * GRID_STEP, y0 + (j + 0.5) * GRID_STEP)
            if _inside(p, a.plan) and _inside(p, b.plan):
                count += 1
    return count * GRID_STEP * GRID_STEP


def overlaps(walls, path):
    lines = []
    ids = sorted(walls)
    for k, first in enumerate(ids):
        for second in ids[k + 1:]:
            shared = overlap_area(walls[first], walls[second])
            if shared > OVERLAP_AREA:
                lines.append(f"{path}: walls '{walls[first].name}' and '{walls[second].name}' overlap by "
                             f"{shared:.4f} m2 of plan")
    return lines


def figures(label, wall):
    box = ", ".join(f"{v:.4f}" for v in wall.box)
    return f"  {label:<10} length {wall.length:.4f} m  volume {wall.volume:.5f} m3  box [{box}]"


def _run(command, what):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise StepError(f"{what} exited {done.returncode}:\n{done.stdout}{done.stderr}")


def roundtrip(opts, schema):
    ifc2x2 = opts.ifc2x2.split("|")
    if "--home" in ifc2x2[:-1]:
        shutil.rmtree(ifc2x2[ifc2x2.index("--home") + 1], ignore_errors=True)
    os.makedirs(opts.out, exist_ok=True)
    stem = os.path.join(opts.out, os.path.splitext(os.path.basename(opts.fixture))[0])
    project, second = f"{stem}-imported.json", f"{stem}-reexported.ifc"
    for path in (project, second):
        if os.path.exists(path):
            os.remove(path)
    _run(ifc2x2 + ["import", opts.fixture, "-o", project], "the import")
    # The export with "Area/Volume calculation" on (the options dialog's Export page, item 23): each wall's
    # NetVolume is computed from the body the host draws, and must be the body's.
    answers = f"{stem}-options.txt"
    with open(answers, "w", encoding="utf-8") as f:
        f.write("dialog 32590\n  check 23 on\n  ok\n")
    _run(ifc2x2 + ["--answers", answers, "export", project, "-o", second], "the export of the imported project")
    lines = []
    checked = subprocess.run([sys.executable, opts.ifccheck, "--schema", opts.schema, second],
                             capture_output=True, text=True)
    if checked.returncode != 0:
        lines.append(f"{second} does not pass the checker:\n{checked.stdout}{checked.stderr}")
    lines += [f"{second} writes the quantity {value} past its {QUANTITY_DIGITS} significant digits"
              for value in long_quantities(second)]
    source, back = measure(opts.fixture, schema), measure(second, schema)
    lines += overlaps(source, opts.fixture) + overlaps(back, second)
    for gid in sorted(source):
        a = source[gid]
        print(f"{a.name} ({gid})")
        print(figures("source", a))
        b = back.get(gid)
        if b is None:
            lines.append(f"wall '{a.name}' ({gid}) is missing from {second}")
            continue
        print(figures("re-export", b))
        if any(abs(p - q) > BOX_TOLERANCE for p, q in zip(a.box, b.box)):
            lines.append(f"wall '{a.name}': its box {a.box} became {b.box}")
        if a.name in (opts.uncut_net_volume or []):
            pass
        elif b.net_volume is None or abs(b.net_volume - b.volume) > VOLUME_TOLERANCE * b.volume:
            lines.append(f"wall '{a.name}': its NetVolume {b.net_volume} is not its body's {b.volume:.5f}")
        if abs(b.volume - a.volume) > VOLUME_TOLERANCE * a.volume:
            lines.append(f"wall '{a.name}': its volume {a.volume:.5f} became {b.volume:.5f} "
                         f"({100 * (b.volume / a.volume - 1):+.2f} %)")
        if a.axis and not same_axis(a.axis, b.axis):
            lines.append(f"wall '{a.name}': its axis (begin, middle, end) {_points(a.axis)} became "
                         f"{_points(b.axis) if b.axis else None}")
    sizes = os.path.getsize(opts.fixture), os.path.getsize(second)
    bare = sizes[0] - quantity_bytes(opts.fixture, schema), sizes[1] - quantity_bytes(second, schema)
    print(f"{os.path.basename(opts.fixture)}: {sizes[0]} bytes, exported again {sizes[1]} bytes "
          f"({sizes[1] / sizes[0]:.2f} times); without element quantities {bare[0]} and {bare[1]} bytes "
          f"({bare[1] / bare[0]:.2f} times)")
    if opts.growth is not None and bare[1] > opts.growth * bare[0]:
        lines.append(f"the export without its element quantities is {bare[1] / bare[0]:.2f} times the fixture's "
                     f"size, more than {opts.growth}")
    names = {gid: wall.name for gid, wall in source.items()}
    # A wall drawn from a section (its own or a leaning one) goes out without its connections.
    # So does a wall the file names as one the host does not join (--unjoined).
    unjoined = set(opts.unjoined or [])
    upright = lambda joint: all(source[gid].upright and source[gid].name not in unjoined
                                for gid, _ in joint if gid in source)
    before = {j for j in connections(named(read_step(opts.fixture), schema)) if upright(j)}
    after = {j for j in connections(named(read_step(second), schema)) if upright(j)}
    for joint, change in [(j, "is missing from") for j in before - after] + [(j, "is new in") for j in after - before]:
        ends = " and ".join(f"'{names.get(gid, gid)}' {kind}" for gid, kind in sorted(joint))
        lines.append(f"the connection of {ends} {change} {second}")
    return lines


def same_axis(source, back):
    """Whether an axis came back running the same way: a curved one with its begin, middle and end; a straight one
    along the same line and the same way, its ends where they were or moved along that line (the import moves an
    end that stops at a neighbour's face onto the crossing of the two reference lines)."""
    if not back:
        return False
    (b0, bm, b1), (r0, rm, r1) = source, back
    chord = (b1[0] - b0[0], b1[1] - b0[1])
    length = math.hypot(*chord)
    bow = abs(chord[0] * (bm[1] - b0[1]) - chord[1] * (bm[0] - b0[0])) / length if length > 0 else 0
    if bow > BOX_TOLERANCE:
        return all(math.dist(p, q) <= BOX_TOLERANCE for p, q in zip(source, back))
    off_line = lambda p: abs(chord[0] * (p[1] - b0[1]) - chord[1] * (p[0] - b0[0])) / length
    same_way = chord[0] * (r1[0] - r0[0]) + chord[1] * (r1[1] - r0[1]) > 0
    return length > 0 and same_way and all(off_line(p) <= BOX_TOLERANCE for p in back)


def _points(points):
    return "[" + ", ".join(f"({p[0]:.4f}, {p[1]:.4f})" for p in points) + "]"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("command", choices=["measure", "roundtrip"])
    parser.add_argument("files", nargs="*")
    parser.add_argument("--schema", required=True)
    parser.add_argument("--ifc2x2")
    parser.add_argument("--fixture")
    parser.add_argument("--out")
    parser.add_argument("--ifccheck")
    parser.add_argument("--unjoined", action="append",
                        help="the name of a wall whose connections the round trip is known to lose")
    parser.add_argument("--uncut-net-volume", action="append",
                        help="the name of a wall whose NetVolume the host computes without its sloped cut planes "
                             "(the host's 3D model draws no wall gables), so not checked against its body")
    parser.add_argument("--growth", type=float,
                        help="the most times the fixture's size that its export may take")
    opts = parser.parse_args()
    try:
        schema = read_schema(opts.schema)
        if opts.command == "measure":
            lines = []
            for path in opts.files:
                walls = measure(path, schema)
                for gid in sorted(walls):
                    print(f"{walls[gid].name} ({gid})")
                    print(figures("", walls[gid]))
                lines += overlaps(walls, path)
        else:
            if not (opts.ifc2x2 and opts.fixture and opts.out and opts.ifccheck):
                parser.error("roundtrip needs --ifc2x2, --fixture, --out and --ifccheck")
            lines = roundtrip(opts, schema)
    except StepError as e:
        print(f"error: {e}", file=sys.stderr)
        return 2
    for line in lines:
        print(line)
    return 1 if lines else 0


if __name__ == "__main__":
    sys.exit(main())
