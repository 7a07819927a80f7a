#!/usr/bin/env python3
"""Compares two files (STEP or ifcXML) the add-on wrote for the same project, element by element.

Each file is summarised on its own, by GlobalId: every product (IfcProduct and its subtypes, the spatial structure
included) with its entity type, name, what holds it (storey, space, building, site), the origin of its placement
chain in the world (for a door or window also its axes), the extruded solids of its shape (depth and profile sizes,
looked for through clippings and mapped items), the single values of its property sets and the GlobalIds of those
sets (but not of its element quantity sets), its element quantities' values by set and name (when the file holds
any), its material (a material's name, a material list's
names, or a layer set's name with its layers' materials and thicknesses in order and the usage's direction and
sense), its type object (entity and name), for a door or window its hand (its style's operation type and its
panels' operations and positions), its lining depth and the mirroring its extended properties give, when
it has them, the fillings of its openings (by the fillings' GlobalIds), the box in
the world around the points that mark its Body (polyline and loop points, an extrusion's profile points at both
ends, through clippings and mapped items) and its path connections (the other element's GlobalId and the two
connection types); spaces also with their boundaries (the bounding element, physical or virtual, internal or
external); grids with their axes (tags, senses and the curves' points in the world); a product placed on a grid
with the crossing it is placed at (the axes' tags and the offsets); stories also with their elevations.
Two summaries must agree: the same GlobalIds, types, stories, names and property values, and numbers
within TOLERANCE.

    roundtrip_compare.py compare FIRST.ifc SECOND.ifc --schema IFC2X2_FINAL.exp
    roundtrip_compare.py roundtrip --ifc2x2 CMD --project P.json --format ifc|ifcxml --out DIR
                         --schema S.exp --ifccheck ifccheck.py [--library example|none] [--quantities]
                         [--xml-validate VALIDATOR|SCHEMA.xsd|COMMON.xsd|MARKS]
        exports the project to the format, imports that file into a new project, exports that project to STEP and
        compares the two files; both STEP files must pass the checker (and an ifcXML first file the validator), and
        in both files every door and window
        stands where its body is (see fillings). The new project has the example's library
        loaded (example, the default), or no library at all (none: what a user has who receives the file from
        elsewhere, so the import generates every part it needs). With --quantities the first export switches the
        option "Area/Volume calculation" on (the host keeps it for the import and the second export), so both
        files carry element quantities.
    roundtrip_compare.py fillings FILE... --schema S.exp
        names each door and window whose placement's origin lies outside the box of its body: a filling is placed
        where the host draws it (on its body's face at its width's edge and sill, or in front of it by its lining
        depth).
    roundtrip_compare.py counts FILE.ifc --schema S.exp --reader PROGRAM
        runs an outside reader (which prints "type count" lines for the products it read) and compares its
        counts with the product instances written in the file.
    roundtrip_compare.py places FILE.ifc --schema S.exp
        prints one line per product with a name, sorted by name: the name, the origin of its placement in the world
        and the box of its Body in the world (as the summary has them), tab-separated, the numbers in the file's
        units, for tests that check where elements stand.
Exit 0: the same; 1: differences (listed); 2: a file could not be read or a command failed.
"""
import argparse
import hashlib
import json
import math
import os
import re
import shutil
import subprocess
import sys
from xml.etree import ElementTree
from collections import Counter

# Lengths are written in metres: a thousandth is far below what any conversion should lose.
TOLERANCE = 0.001

# Property sets made anew at every export, each time with a new GlobalId: the draughting set of layer and colour.
# Element quantity sets are too (they are computed from the element's body at each export, and an import keeps no
# quantities): they are compared by their names and values only.
FRESH_PROPERTY_SETS = {"PSet_Draughting"}
# So are the extended properties (the relation so described): their sets are compared by their names only, and
# what they say of a door's or window's mirroring as part of its hand.
EXTENDED_PROPERTIES = "ExtendedProperties"

# Products derived anew at every export, each time with new GlobalIds: openings and the virtual elements of space
# boundaries.
FRESH_ENTITIES = {"IFCOPENINGELEMENT", "IFCVIRTUALELEMENT"}

# Known losses of an export, import and export again, left out of the comparison one by one, each with why.
# Keys: (entity type, what): what is "lost", "added", "type", "name", "origin", "shape", "container",
# "elevation", "hand", "body box", "property PSET.NAME" or "quantity SET.NAME", as compare() reports it.
_PART_NAMES = ("a lamp or a building element proxy is named after its library part, and the part the import "
               "generates for it has a generated name, not the element's")
_CURTAIN_WALL_AXIS = ("a curtain wall gets its \"Axis\" only when its part derives from the host library's "
                      "curtain-wall part, which the part the import generates does not")
_TYPE_NAMES = ("a door's or window's style and the type object of a library-part object are named after its library "
               "part, and the part the import generates for it has a generated name")
_SANITARY_TYPE = (_TYPE_NAMES + "; a sanitary terminal's type object is written only for a part derived from the "
                  "host's standard sanitary part, which the generated part is not, so it comes back without one")
_FRESH_IDS = ("openings and the virtual elements of space boundaries are derived at each export and get new "
              "GlobalIds every time")
_UNFIT_COMPOSITE = ("a wall whose composite does not add up to its thickness is written as IfcWall without a "
                    "material; the import gives it a fill, and the next export writes an IfcWallStandardCase")
_UNFIT_COMPOSITE_MATERIAL = ("the same wall: the fill the import gives it goes out as a one-layer set of that fill")
_UNFIT_COMPOSITE_LAYERS = ("the same wall: its per-layer volumes, one set per skin named after the skin's fill, are "
                           "shares of a composite that the file does not carry (it has no layer set), so the wall "
                           "comes back with a fill and only its whole volume")
SKIPPED = {
    # On purpose: a generated part is named after its content, and a lamp's or proxy's name is its part's.
    ("IFCFLOWTERMINAL", "name"): _PART_NAMES,
    ("IFCBUILDINGELEMENTPROXY", "name"): _PART_NAMES,
    # On purpose: only a part derived from the host's curtain-wall part gives its curtain wall an axis.
    ("IFCCURTAINWALL", "axis"): _CURTAIN_WALL_AXIS,
    # On purpose: styles and type objects are named after the part, a generated one after its content (the hand of
    # a door's or window's style is compared on its own, as "hand").
    **{(entity, "type object"): _TYPE_NAMES
       for entity in ("IFCDOOR", "IFCWINDOW", "IFCFURNISHINGELEMENT", "IFCCOVERING", "IFCRAILING")},
    # On purpose: a sanitary terminal's type object is written only for a part derived from the host's sanitary part.
    ("IFCFLOWTERMINAL", "type object"): _SANITARY_TYPE,
    # On purpose: openings and virtual elements are derived anew at every export, with new GlobalIds.
    **{(entity, what): _FRESH_IDS for entity in ("IFCOPENINGELEMENT", "IFCVIRTUALELEMENT")
       for what in ("lost", "added")},
}
# Known losses of some products only, each with the test that tells them (on the product's summaries in the first
# and the second file) and why.
_WITHOUT_MATERIAL = lambda a, b: "material" not in a
SKIPPED_WHEN = {
    # On purpose: a composite that does not fit its wall's thickness gets no layer set, so the file carries no
    # material for that wall, and a host wall always has one after the import.
    ("IFCWALL", "type"): (_WITHOUT_MATERIAL, _UNFIT_COMPOSITE),
    ("IFCWALL", "material"): (_WITHOUT_MATERIAL, _UNFIT_COMPOSITE_MATERIAL),
    # The same wall with quantities on: its per-layer volumes are shares of the composite the file does not carry.
    **{("IFCWALL", f"quantity {fill}.NetVolume"): (_WITHOUT_MATERIAL, _UNFIT_COMPOSITE_LAYERS)
       for fill in ("Brick", "Insulation")},
}

# Known losses of the trip into a new project without the example's library, beyond SKIPPED: none today (the
# parts such a project lacks, grid markers, doors and windows among them, are generated by the import).
SKIPPED_WITHOUT_LIBRARY = {
}


class StepError(Exception):
    pass


# ---------------------------------------------------------------------------------------------------------
# Reading the files

class Ref(int):
    """A reference #n to another instance."""


class Enum(str):
    """An enumeration literal (.X.), also .T. and .F."""


class Typed:
    """A typed parameter such as IFCLABEL('x')."""

    def __init__(self, name, value):
        self.name, self.value = name, value

    def __repr__(self):
        return f"{self.name}({self.value!r})"


_token = re.compile(r"""
    (?P<ws>\s+)
  | (?P<str>'(?:[^']|'')*')
  | (?P<ref>\#\d+)
  | (?P<enum>\.[A-Z0-9_]+\.)
  | (?P<num>[+-]?(?:\d+\.?\d*(?:E[+-]?\d+)?|\.\d+(?:E[+-]?\d+)?))
  | (?P<kw>[A-Z][A-Z0-9_]*)
  | (?P<bin>"[0-9A-F]*")
  | (?P<p>[(),$*])
""", re.VERBOSE | re.IGNORECASE)


def _decode_string(text):
    # The add-on writes \X2\...\X0\ for characters beyond ASCII and \X\hh for Latin-1 ones.
    body = text[1:-1].replace("''", "'")

    def x2(m):
        hexes = m.group(1)
        return "".join(chr(int(hexes[i:i + 4], 16)) for i in range(0, len(hexes), 4))
    body = re.sub(r"\\X2\\([0-9A-F]*)\\X0\\", x2, body)
    body = re.sub(r"\\X\\([0-9A-F]{2})", lambda m: chr(int(m.group(1), 16)), body)
    return body.replace("\\\\", "\\")


def _parse_params(text, where):
    pos, stack, current = 0, [], []
    pending_kw = None
    while pos < len(text):
        m = _token.match(text, pos)
        if not m:
            raise StepError(f"{where}: cannot read '{text[pos:pos + 20]}'")
        pos = m.end()
        kind, value = m.lastgroup, m.group()
        if kind == "ws":
            continue
        if kind == "kw":
            pending_kw = value.upper()
            continue
        if kind == "p" and value == "(":
            stack.append((current, pending_kw))
            current, pending_kw = [], None
            continue
        if pending_kw is not None:
            raise StepError(f"{where}: '{pending_kw}' without its parameter")
        if kind == "p" and value == ")":
            if not stack:
                raise StepError(f"{where}: unbalanced ')'")
            done = current
            current, kw = stack.pop()
            if kw is not None:
                if len(done) != 1:
                    raise StepError(f"{where}: typed parameter {kw} holds {len(done)} values")
                current.append(Typed(kw, done[0]))
            else:
                current.append(done)
            continue
        if kind == "p" and value == ",":
            continue
        if kind == "str":
            current.append(_decode_string(value))
        elif kind == "ref":
            current.append(Ref(int(value[1:])))
        elif kind == "enum":
            current.append(Enum(value[1:-1].upper()))
        elif kind == "num":
            current.append(float(value) if any(c in value for c in ".Ee") else int(value))
        elif value == "$":
            current.append(None)
        elif value == "*":
            current.append("*")
        else:
            current.append(value)
    if stack or len(current) != 1:
        raise StepError(f"{where}: unbalanced parentheses")
    return current[0]


_instance = re.compile(r"#(\d+)\s*=\s*([A-Z][A-Z0-9_]*)\s*(\(.*\))\s*$", re.DOTALL | re.IGNORECASE)
# What a statement is cut at: a string (an apostrophe inside a comment starts none), a comment (a ';' or an
# apostrophe inside a string is no comment) and the ';' that ends the statement. An unclosed string or comment runs
# to the end of the file.
_statement_part = re.compile(r"'(?:[^']|'')*(?:'|\Z)|/\*.*?(?:\*/|\Z)|;", re.DOTALL)


def step_statements(text):
    """The statements of a STEP file in order, comments left out, each without its ';' and stripped."""
    statements, pieces, begin = [], [], 0
    for m in _statement_part.finditer(text):
        token = m.group()
        if token.startswith("'"):
            continue
        pieces.append(text[begin:m.start()])
        begin = m.end()
        if token == ";":
            statements.append("".join(pieces).strip())
            pieces = []
        else:
            pieces.append(" ")
    pieces.append(text[begin:])
    tail = "".join(pieces).strip()
    if tail:
        statements.append(tail)
    return statements


def read_step_text(text, where):
    """{id: (ENTITY, [attributes])} of the DATA section of a STEP file's text."""
    statements = step_statements(text)
    try:
        start = next(k for k, s in enumerate(statements) if s.upper() == "DATA")
        end = next(k for k in range(start + 1, len(statements)) if statements[k].upper() == "ENDSEC")
    except StopIteration:
        raise StepError(f"{where}: no DATA section")
    model = {}
    for s in statements[start + 1:end]:
        if not s:
            continue
        m = _instance.match(s)
        if not m:
            raise StepError(f"{where}: cannot read instance '{s[:60]}'")
        ident = int(m.group(1))
        model[ident] = (m.group(2).upper(), _parse_params(m.group(3), f"{where}: #{ident}"))
    return model


def read_step(path):
    """Returns {id: (ENTITY, [attributes])} of the file's DATA section."""
    try:
        with open(path, encoding="latin-1") as f:
            text = f.read()
    except OSError as e:
        raise StepError(f"{path}: {e.strerror}")
    return read_step_text(text, path)


class Schema:
    """What the comparison needs of an EXPRESS schema: each entity's supertype and explicit attributes
    (inherited ones first), and which defined types are numbers."""

    def __init__(self, path):
        with open(path, encoding="latin-1") as f:
            text = re.sub(r"\(\*.*?\*\)", "", f.read(), flags=re.DOTALL)
        self.supertype, own, self.spelling = {}, {}, {}
        for m in re.finditer(r"\bENTITY\s+(\w+)(.*?)\bEND_ENTITY\s*;", text, re.DOTALL | re.IGNORECASE):
            name, body = m.group(1).upper(), m.group(2)
            self.spelling[name] = m.group(1)
            header, _, rest = body.partition(";")
            sub = re.search(r"SUBTYPE\s+OF\s*\(\s*(\w+)", header, re.IGNORECASE)
            self.supertype[name] = sub.group(1).upper() if sub else None
            # The clauses after the explicit attributes open their lines ("OF UNIQUE" inside a type does not).
            explicit = re.split(r"\n\s*(?:DERIVE|INVERSE|UNIQUE|WHERE)\b", rest)[0]
            own[name] = [(a.group(1), a.group(2).strip().upper())
                         for a in re.finditer(r"(\w+)\s*:\s*(?:OPTIONAL\s+)?([^;]+);", explicit)]
        self.attributes = {}
        for name in self.supertype:
            chain, entity = [], name
            while entity is not None:
                chain.append(entity)
                entity = self.supertype.get(entity)
            self.attributes[name] = [a for e in reversed(chain) for a in own.get(e, [])]
        self.numbers = {"REAL", "INTEGER", "NUMBER"}
        types = dict((t.group(1).upper(), t.group(2).strip().upper())
                     for t in re.finditer(r"\bTYPE\s+(\w+)\s*=\s*([^;]+);", text, re.IGNORECASE))
        for _ in range(4):
            self.numbers |= {t for t, under in types.items() if under in self.numbers}

    def is_number(self, type_text):
        return type_text.split()[-1] in self.numbers


def read_schema(path):
    return Schema(path)


def named(model, schema):
    """The model with each instance's attributes by name: {id: (ENTITY, {attribute: value})}."""
    out = {}
    for ident, (entity, args) in model.items():
        attributes = schema.attributes.get(entity)
        if attributes is None:
            raise StepError(f"#{ident}: entity {entity} is not in the schema")
        out[ident] = (entity, {name: value for (name, _), value in zip(attributes, args)})
    return out


def read_ifcxml(path, schema):
    """An ifcXML file (entities as elements, attributes as their children) as {id: (ENTITY, {attribute: value})}."""
    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError) as e:
        raise StepError(f"{path}: {e}")
    local = lambda tag: tag.rsplit("}", 1)[-1]
    ids, model = {}, {}

    def ident(text):
        return ids.setdefault(text, Ref(len(ids) + 1))

    def scalar(text, type_text):
        text = (text or "").strip()
        kind = type_text.split()[-1].upper()
        if schema.is_number(kind) or kind == "DOUBLE-WRAPPER":
            return float(text)
        if kind in ("IFCBOOLEAN", "BOOLEAN", "IFCLOGICAL", "LOGICAL") or text.lower() in ("true", "false"):
            return Enum({"true": "T", "false": "F"}.get(text.lower(), text.upper()))
        return text

    def value(element, type_text):
        name = local(element.tag)
        if element.get("ref") is not None:
            return ident(element.get("ref"))
        if name.upper() in schema.attributes:
            return instance(element)
        if name == "double-wrapper":
            return float(element.text)
        if name.upper() == type_text.split()[-1]:
            return scalar(element.text, name)
        return Typed(name.upper(), scalar(element.text, name))

    def instance(element):
        entity = local(element.tag).upper()
        declared = schema.attributes.get(entity)
        if declared is None:
            raise StepError(f"{path}: entity {entity} is not in the schema")
        types = dict(declared)
        attributes = {}
        for child in element:
            name = local(child.tag)
            if name not in types:
                raise StepError(f"{path}: {entity} has no attribute {name}")
            parts = list(child)
            aggregate = re.match(r"(LIST|SET|BAG|ARRAY)\b", types[name]) is not None
            if aggregate:
                attributes[name] = [value(p, types[name]) for p in parts]
            elif parts:
                attributes[name] = value(parts[0], types[name])
            elif child.get("{http://www.w3.org/2001/XMLSchema-instance}nil") == "true":
                attributes[name] = None
            else:
                attributes[name] = scalar(child.text, types[name])
        key = ident(element.get("id")) if element.get("id") else Ref(-len(model) - 1)
        model[key] = (entity, attributes)
        return key

    for uos in root:
        if local(uos.tag) != "uos":
            continue
        for element in uos:
            instance(element)
    missing = set(ids.values()) - model.keys()
    if missing:
        raise StepError(f"{path}: {len(missing)} references lead nowhere")
    return model


def is_a(schema, entity, ancestor):
    while entity is not None:
        if entity == ancestor:
            return True
        entity = schema.supertype.get(entity)
    return False


# ---------------------------------------------------------------------------------------------------------
# Summarising a file

def _vec(model, ref, default):
    if ref is None:
        return list(default)
    entity, attributes = model[ref]
    values = attributes.get("Coordinates", attributes.get("DirectionRatios"))
    values = [float(_value(v)) for v in values]
    return values + [0.0] * (3 - len(values))


def _normalise(v):
    n = math.sqrt(sum(c * c for c in v))
    return [c / n for c in v] if n > 0 else v


def _cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def _axes(model, ref):
    """(origin, x, y, z) of an IfcAxis2Placement2D or 3D."""
    entity, a = model[ref]
    origin = _vec(model, a["Location"], (0, 0, 0))
    if entity == "IFCAXIS2PLACEMENT3D":
        z = _normalise(_vec(model, a.get("Axis"), (0, 0, 1)))
        x = _vec(model, a.get("RefDirection"), (1, 0, 0))
        dot = sum(p * q for p, q in zip(x, z))
        x = _normalise([p - dot * q for p, q in zip(x, z)])
    elif entity == "IFCAXIS2PLACEMENT2D":
        z = [0.0, 0.0, 1.0]
        x = _normalise(_vec(model, a.get("RefDirection"), (1, 0, 0)))
    else:
        raise StepError(f"#{ref}: placement {entity} not known")
    return origin, x, _cross(z, x), z


def _world_origin(model, placement, depth=0):
    """The world position of a placement's origin, and its axes (None for a grid placement)."""
    if placement is None:
        return [0.0, 0.0, 0.0], [1.0, 0, 0], [0, 1.0, 0], [0, 0, 1.0]
    if depth > 64:
        raise StepError(f"#{placement}: placement chain too long or looped")
    entity, a = model[placement]
    if entity == "IFCGRIDPLACEMENT":
        return _grid_origin(model, a, depth), None, None, None
    if entity != "IFCLOCALPLACEMENT":
        raise StepError(f"#{placement}: placement {entity} not known")
    parent = _world_origin(model, a.get("PlacementRelTo"), depth + 1)
    if parent[1] is None:
        raise StepError(f"#{placement}: placed relative to a grid placement")
    o, x, y, z = _axes(model, a["RelativePlacement"])
    po, px, py, pz = parent
    world = lambda v: [px[i] * v[0] + py[i] * v[1] + pz[i] * v[2] for i in range(3)]
    origin = [po[i] + w for i, w in enumerate(world(o))]
    return origin, world(x), world(y), world(z)


def _grid_origin(model, placement, depth):
    """Where a grid placement puts its object: the crossing of its two axes, in the world. A placement with
    offsets from the crossing is named by its axis tags and offsets instead."""
    crossing = model[placement["PlacementLocation"]][1]
    axes = crossing["IntersectingAxes"]
    offsets = [float(_value(v)) for v in crossing["OffsetDistances"]]
    if any(abs(v) > TOLERANCE for v in offsets):
        return ["grid"] + [model[axis][1]["AxisTag"] for axis in axes] + offsets
    grid = next((a for e, a in model.values() if e == "IFCGRID"
                 and any(axes[0] in (a.get(k) or []) for k in ("UAxes", "VAxes", "WAxes"))), None)
    if grid is None:
        raise StepError("a grid placement names an axis of no grid")
    lines = []
    for axis in axes:
        curve_entity, curve = model[model[axis][1]["AxisCurve"]]
        if curve_entity != "IFCPOLYLINE":
            raise StepError(f"grid axis curve {curve_entity} not known")
        p, q = (_vec(model, point, (0, 0, 0)) for point in curve["Points"][:2])
        lines.append((p, [q[0] - p[0], q[1] - p[1]]))
    (p, d), (q, e) = lines
    det = d[0] * e[1] - d[1] * e[0]
    if abs(det) < 1e-12:
        raise StepError("a grid placement names two parallel axes")
    t = ((q[0] - p[0]) * e[1] - (q[1] - p[1]) * e[0]) / det
    local = [p[0] + t * d[0], p[1] + t * d[1], 0.0]
    go, gx, gy, gz = _world_origin(model, grid.get("ObjectPlacement"), depth + 1)
    if gx is None:
        raise StepError("a grid placed on a grid")
    return [go[i] + gx[i] * local[0] + gy[i] * local[1] for i in range(3)]


def _place(axes, point):
    """A point given in the axes (origin, x, y, z) in the frame they are given in."""
    o, x, y, z = axes
    p = list(point) + [0.0] * (3 - len(point))
    return [o[i] + x[i] * p[0] + y[i] * p[1] + z[i] * p[2] for i in range(3)]


def _curve_points(model, ref, depth=0):
    """The points that mark a curve: a polyline's points, a trimmed curve's trimming points (or its basis curve's),
    a composite curve's segments' points, a circle's extreme points along its axes, a line's point."""
    if depth > 32:
        raise StepError(f"#{ref}: curves nest too deep")
    entity, a = model[ref]
    if entity == "IFCPOLYLINE":
        return [_vec(model, p, (0, 0, 0)) for p in a["Points"]]
    if entity == "IFCCOMPOSITECURVE":
        return [p for segment in a["Segments"]
                for p in _curve_points(model, model[segment][1]["ParentCurve"], depth + 1)]
    if entity == "IFCTRIMMEDCURVE":
        trims = [_vec(model, t, (0, 0, 0)) for trim in (a["Trim1"], a["Trim2"]) for t in trim
                 if isinstance(t, Ref) and model[t][0] == "IFCCARTESIANPOINT"]
        return trims if len(trims) == 2 else _curve_points(model, a["BasisCurve"], depth + 1)
    if entity in ("IFCCIRCLE", "IFCELLIPSE"):
        axes = _axes(model, a["Position"])
        r1 = float(a.get("Radius", a.get("SemiAxis1")))
        r2 = float(a.get("Radius", a.get("SemiAxis2")))
        return [_place(axes, (sx * r1, sy * r2)) for sx, sy in ((1, 0), (-1, 0), (0, 1), (0, -1))]
    if entity == "IFCLINE":
        return [_vec(model, a["Pnt"], (0, 0, 0))]
    raise StepError(f"#{ref}: curve {entity} not known")


def _grid_axes(model, grid):
    """A grid's axes by direction (U, V, W): each axis's tag, sense and its curve's points in the world."""
    axes = _world_origin(model, grid.get("ObjectPlacement"))
    if axes[1] is None:
        raise StepError("a grid placed on a grid")
    return {direction: [(model[axis][1].get("AxisTag"), _literal(model[axis][1].get("SameSense")),
                         [_place(axes, p) for p in _curve_points(model, model[axis][1]["AxisCurve"])])
                        for axis in grid.get(f"{direction}Axes") or []]
            for direction in ("U", "V", "W")}


def _grid_placement(model, placement):
    """A grid placement's crossing (its axes' tags and the offsets from it) and the crossing that gives its
    direction, if any."""
    crossing = lambda ref: None if ref is None else (
        tuple(model[axis][1].get("AxisTag") for axis in model[ref][1]["IntersectingAxes"]),
        tuple(float(_value(v)) for v in model[ref][1]["OffsetDistances"]))
    return crossing(placement["PlacementLocation"]), crossing(placement.get("PlacementRefDirection"))


def _profile(model, ref):
    entity, a = model[ref]
    if entity == "IFCRECTANGLEPROFILEDEF":
        return ("rectangle", float(a["XDim"]), float(a["YDim"]))
    if entity == "IFCCIRCLEPROFILEDEF":
        return ("circle", float(a["Radius"]))
    if entity == "IFCARBITRARYCLOSEDPROFILEDEF":
        curve_entity, curve = model[a["OuterCurve"]]
        if curve_entity == "IFCPOLYLINE":
            points = [_vec(model, p, (0, 0, 0))[:2] for p in curve["Points"]]
            area = 0.5 * abs(sum(p[0] * q[1] - q[0] * p[1] for p, q in zip(points, points[1:] + points[:1])))
            return ("polyline", len(points), area)
        return ("curve", curve_entity)
    # Other profiles: their numbers.
    return (entity.lower(),) + tuple(float(v) for k, v in sorted(a.items())
                                     if isinstance(v, (int, float)) and not isinstance(v, Ref))


def _swept_area(solid):
    """(depth, area) of an extrusion's signature (_solids): a rectangle's, a circle's or a polyline's area."""
    kind = solid[2]
    area = {"rectangle": lambda: solid[3] * solid[4], "circle": lambda: math.pi * solid[3] ** 2,
            "polyline": lambda: solid[4]}.get(kind)
    return (round(solid[1], 4), round(area(), 4) if area else kind)


def _solids(model, item, out, depth=0):
    """Appends a signature of each solid under a representation item."""
    if depth > 32:
        raise StepError(f"#{item}: representation items nest too deep")
    entity, a = model[item]
    if entity == "IFCEXTRUDEDAREASOLID":
        out.append(("extrusion", float(a["Depth"])) + _profile(model, a["SweptArea"]))
    elif entity in ("IFCBOOLEANCLIPPINGRESULT", "IFCBOOLEANRESULT"):
        _solids(model, a["FirstOperand"], out, depth + 1)
    elif entity == "IFCMAPPEDITEM":
        source = model[a["MappingSource"]][1]
        for sub in model[source["MappedRepresentation"]][1]["Items"]:
            _solids(model, sub, out, depth + 1)
    elif entity == "IFCFACETEDBREP":
        out.append(("brep", len(model[a["Outer"]][1]["CfsFaces"])))
    else:
        out.append((entity.lower(),))


def _direct(axes, v):
    """A direction given in the axes in the frame they are given in."""
    o, x, y, z = axes
    return [x[i] * v[0] + y[i] * v[1] + z[i] * v[2] for i in range(3)]


def _within(outer, inner):
    """Axes given in the axes outer, in outer's frame."""
    return (_place(outer, inner[0]),) + tuple(_direct(outer, v) for v in inner[1:])


def _profile_points(model, ref):
    """The points that mark a profile's outline, in the profile's plane."""
    entity, a = model[ref]
    if entity in ("IFCARBITRARYCLOSEDPROFILEDEF", "IFCARBITRARYPROFILEDEFWITHVOIDS"):
        return _curve_points(model, a["OuterCurve"])
    if entity in ("IFCRECTANGLEPROFILEDEF", "IFCCIRCLEPROFILEDEF"):
        axes = _axes(model, a["Position"]) if a.get("Position") is not None else _axes_identity()
        if entity == "IFCRECTANGLEPROFILEDEF":
            dx, dy = float(a["XDim"]) / 2, float(a["YDim"]) / 2
        else:
            dx = dy = float(a["Radius"])
        return [_place(axes, (sx * dx, sy * dy)) for sx in (-1, 1) for sy in (-1, 1)]
    return []


def _axes_identity():
    return [0.0, 0.0, 0.0], [1.0, 0, 0], [0, 1.0, 0], [0, 0, 1.0]


def _transformation(model, ref):
    """The axes of a cartesian transformation operator, scaled (a non-uniform one axis by axis). The axes are
    completed and squared as the schema's base-axis rule does: Axis3 (the z axis when not given) first, Axis1
    taken square to it (x, or y when z is x, when not given), Axis2 square to both (z x x when not given)."""
    entity, a = model[ref]
    scale = float(a.get("Scale") or 1.0)
    scales = (scale, float(a.get("Scale2") or scale), float(a.get("Scale3") or scale))
    square = lambda v, u: [p - sum(c * d for c, d in zip(v, u)) * q for p, q in zip(v, u)]
    z = _normalise(_vec(model, a.get("Axis3"), (0, 0, 1)))
    x = _vec(model, a.get("Axis1"), (1, 0, 0) if z != [1.0, 0.0, 0.0] else (0, 1, 0))
    x = _normalise(square(x, z))
    y = _cross(z, x) if a.get("Axis2") is None else _normalise(square(square(_vec(model, a["Axis2"], ()), z), x))
    return (_vec(model, a["LocalOrigin"], (0, 0, 0)),) + tuple([c * s for c in v] for v, s in zip((x, y, z), scales))


def _item_points(model, item, axes, out, depth=0):
    """Appends the points that mark a representation item, in the frame of axes: a polyline's or a loop's points,
    a faceted brep's or a face set's vertices, an extrusion's profile points at both ends, a clipping's first operand,
    a mapped item's items where its target puts them."""
    if depth > 32:
        raise StepError(f"#{item}: representation items nest too deep")
    entity, a = model[item]
    if entity == "IFCEXTRUDEDAREASOLID":
        solid = _within(axes, _axes(model, a["Position"]))
        # The depth runs along the direction made a unit vector: a file may write it at any length.
        direction = _vec(model, a["ExtrudedDirection"], (0, 0, 1))
        norm = math.sqrt(sum(c * c for c in direction)) or 1.0
        sweep = [c * float(a["Depth"]) / norm for c in direction]
        for p in _profile_points(model, a["SweptArea"]):
            out += [_place(solid, p), _place(solid, [p[i] + sweep[i] for i in range(3)])]
    elif entity in ("IFCFACETEDBREP", "IFCFACETEDBREPWITHVOIDS"):
        _item_points(model, a["Outer"], axes, out, depth + 1)
    elif entity in ("IFCCLOSEDSHELL", "IFCOPENSHELL", "IFCCONNECTEDFACESET"):
        for face in a["CfsFaces"]:
            _item_points(model, face, axes, out, depth + 1)
    elif entity in ("IFCFACE", "IFCFACESURFACE"):
        for bound in a["Bounds"]:
            _item_points(model, model[bound][1]["Bound"], axes, out, depth + 1)
    elif entity == "IFCPOLYLOOP":
        out += [_place(axes, _vec(model, p, (0, 0, 0))) for p in a["Polygon"]]
    elif entity in ("IFCFACEBASEDSURFACEMODEL", "IFCSHELLBASEDSURFACEMODEL"):
        for shell in a.get("FbsmFaces", a.get("SbsmBoundary")):
            _item_points(model, shell, axes, out, depth + 1)
    elif entity in ("IFCGEOMETRICSET", "IFCGEOMETRICCURVESET"):
        for element in a["Elements"]:
            _item_points(model, element, axes, out, depth + 1)
    elif entity == "IFCCARTESIANPOINT":
        out.append(_place(axes, _vec(model, item, (0, 0, 0))))
    elif entity in ("IFCPOLYLINE", "IFCCOMPOSITECURVE", "IFCTRIMMEDCURVE", "IFCCIRCLE", "IFCELLIPSE"):
        out += [_place(axes, p) for p in _curve_points(model, item)]
    elif entity == "IFCBOOLEANCLIPPINGRESULT":
        _item_points(model, a["FirstOperand"], axes, out, depth + 1)
    elif entity == "IFCBOOLEANRESULT":
        _item_points(model, a["FirstOperand"], axes, out, depth + 1)
        if _literal(a.get("Operator")) != "DIFFERENCE":
            _item_points(model, a["SecondOperand"], axes, out, depth + 1)
    elif entity == "IFCMAPPEDITEM":
        source = model[a["MappingSource"]][1]
        target = _within(axes, _transformation(model, a["MappingTarget"]))
        mapped = _within(target, _axes(model, source["MappingOrigin"]))
        for sub in model[source["MappedRepresentation"]][1]["Items"]:
            _item_points(model, sub, mapped, out, depth + 1)
    elif entity == "IFCBOUNDINGBOX":
        corner = _vec(model, a["Corner"], (0, 0, 0))
        size = [float(a["XDim"]), float(a["YDim"]), float(a["ZDim"])]
        out += [_place(axes, [corner[i] + size[i] * ((k >> i) & 1) for i in range(3)]) for k in range(8)]


def _body_box(model, shape, axes, skip=None):
    """The box in the world around all points that mark the items of a product's Body representations (see
    _item_points) but those skip(item) names, as [lowest x, y, z, highest x, y, z]; None without a Body or
    points."""
    if shape is None:
        return None
    points = []
    for rep in model[shape][1]["Representations"]:
        if model[rep][1].get("RepresentationIdentifier") == "Body":
            for item in model[rep][1]["Items"]:
                if skip is None or not skip(item):
                    _item_points(model, item, axes, points)
    if not points:
        return None
    return [min(p[i] for p in points) for i in range(3)] + [max(p[i] for p in points) for i in range(3)]


_QUANTITY_VALUES = ("LengthValue", "AreaValue", "VolumeValue", "CountValue", "WeightValue", "TimeValue")


def _quantities(model, quantities, prefix):
    """(SET.NAME, value) of each quantity of an element quantity set; a complex quantity's own ones as
    SET.NAME.OWN."""
    for ref in quantities:
        entity, a = model[ref]
        name = f"{prefix}.{a.get('Name')}"
        if entity == "IFCPHYSICALCOMPLEXQUANTITY":
            yield from _quantities(model, a["HasQuantities"], name)
        else:
            yield name, next((float(_value(a[k])) for k in _QUANTITY_VALUES if a.get(k) is not None), None)


def _property_values(model, properties, prefix, depth=0):
    """(SET.NAME, value) of each single value of a property set; the members of a complex property as
    SET.COMPLEX.NAME, nested as deep as the complex properties nest (its usage name beside its name)."""
    if depth > 32:
        raise StepError(f"{prefix}: complex properties nest too deep")
    for ref in properties:
        entity, a = model[ref]
        if entity == "IFCPROPERTYSINGLEVALUE":
            yield f"{prefix}.{a['Name']}", _value(a.get("NominalValue"))
        elif entity == "IFCCOMPLEXPROPERTY":
            yield from _property_values(model, a["HasProperties"], f"{prefix}.{a['Name']}[{a.get('UsageName')}]",
                                        depth + 1)


def _value(v):
    if isinstance(v, Typed):
        return _value(v.value)
    if isinstance(v, list):
        return tuple(_value(x) for x in v)
    return v


def _literal(value):
    """An enumeration's literal as STEP writes it (ifcXML writes it in lower case)."""
    return None if value is None else str(_value(value)).upper()


def _material(model, ref):
    """A signature of a material select: the material's name, a list's names, a layer set (its name and its layers'
    materials and thicknesses in order) or a layer-set usage (the set, its direction, sense and offset)."""
    entity, a = model[ref]
    if entity == "IFCMATERIAL":
        return ("material", a.get("Name"))
    if entity == "IFCMATERIALLIST":
        return ("list",) + tuple(model[m][1].get("Name") for m in a["Materials"])
    if entity == "IFCMATERIALLAYERSET":
        layers = tuple((model[model[layer][1]["Material"]][1].get("Name")
                        if model[layer][1].get("Material") is not None else None,
                        float(_value(model[layer][1]["LayerThickness"]))) for layer in a["MaterialLayers"])
        return ("layer set", a.get("LayerSetName"), layers)
    if entity == "IFCMATERIALLAYERSETUSAGE":
        return ("usage", _material(model, a["ForLayerSet"]), _literal(a.get("LayerSetDirection")),
                _literal(a.get("DirectionSense")),
                float(_value(a.get("OffsetFromReferenceLine") or 0)))
    return (entity.lower(),)


def _hand(model, style):
    """What a door or window style says of the filling's hand: its operation type (a door's names the side of its
    hinges or the way it slides or folds) and each panel's operation and position (a side-hung or tilt-and-turn
    window panel names its hand), the panels in order of their signatures."""
    panels = []
    for ref in style.get("HasPropertySets") or []:
        entity, a = model[ref]
        if entity == "IFCDOORPANELPROPERTIES":
            panels.append((_literal(a.get("PanelOperation")), _literal(a.get("PanelPosition"))))
        elif entity == "IFCWINDOWPANELPROPERTIES":
            panels.append((_literal(a.get("OperationType")), _literal(a.get("PanelPosition"))))
    return (_literal(style.get("OperationType")), tuple(sorted(panels, key=repr)))


def _lining_depth(model, style):
    """The LiningDepth of a door or window style's lining properties (None without one)."""
    for ref in style.get("HasPropertySets") or []:
        entity, a = model[ref]
        if entity in ("IFCDOORLININGPROPERTIES", "IFCWINDOWLININGPROPERTIES") and a.get("LiningDepth") is not None:
            return float(_value(a["LiningDepth"]))
    return None


def _group_chains(model):
    """{GlobalId: [GlobalIds]} of the objects that groups (IfcGroup itself, not zones) assign: the group each is in,
    then the group that one is in, outwards."""
    holder = {}
    for entity, a in model.values():
        if entity == "IFCRELASSIGNSTOGROUP" and model[a["RelatingGroup"]][0] == "IFCGROUP":
            for obj in a["RelatedObjects"]:
                holder.setdefault(obj, a["RelatingGroup"])
    chains = {}
    for obj, group in holder.items():
        chain = []
        while group is not None and len(chain) <= len(holder):
            chain.append(model[group][1]["GlobalId"])
            group = holder.get(group)
        chains[model[obj][1]["GlobalId"]] = chain
    return chains


def summarise(model, schema):
    """{GlobalId: {what: value}} of a model's products and project; model is by attribute name."""
    products = {}
    for ident, (entity, a) in model.items():
        if not (is_a(schema, entity, "IFCPRODUCT") or entity == "IFCPROJECT"):
            continue
        gid = a["GlobalId"]
        if gid in products:
            raise StepError(f"GlobalId {gid} is used twice")
        record = {"type": entity, "name": a.get("Name"), "_id": ident, "_tag": a.get("Tag"), "properties": {}}
        if entity != "IFCPROJECT":
            world = _world_origin(model, a.get("ObjectPlacement"))
            record["origin"] = world[0]
            if entity in ("IFCDOOR", "IFCWINDOW"):
                # Which way a door or window is turned in its opening: its X and Z axes in the world.
                record["axes"] = (world[1], world[3])
            shapes, identifiers, axis = [], [], []
            if a.get("Representation") is not None:
                for rep in model[a["Representation"]][1]["Representations"]:
                    rep_a = model[rep][1]
                    for item in rep_a["Items"]:
                        if rep_a.get("RepresentationIdentifier") == "Axis":
                            _solids(model, item, axis)
                            continue
                        identifiers.append(rep_a.get("RepresentationIdentifier"))
                        _solids(model, item, shapes)
            # The representations by their identifiers (one per item) and their solids, the axis apart; the
            # solids' swept areas (a profile's area and its sweep's depth), whatever the profile's kind.
            if axis:
                record["axis"] = sorted(axis, key=repr)
            record["representations"] = sorted(identifiers, key=repr)
            record["shape"] = sorted(shapes, key=repr)
            record["swept areas"] = sorted(_swept_area(solid) for solid in shapes if solid[0] == "extrusion")
            if world[1] is not None or all(isinstance(c, float) for c in world[0]):
                box = _body_box(model, a.get("Representation"),
                                world if world[1] is not None else (world[0], [1.0, 0, 0], [0, 1.0, 0], [0, 0, 1.0]))
                if box is not None:
                    record["body box"] = box
        if entity == "IFCPROJECT":
            # The direction of true north in plan, from the model's contexts.
            record["true north"] = sorted({tuple(round(v, 6) for v in _normalise(
                _vec(model, model[c][1].get("TrueNorth"), [0.0, 1.0, 0.0]))[:2])
                for c in a.get("RepresentationContexts") or [] if model[c][0] == "IFCGEOMETRICREPRESENTATIONCONTEXT"})
        if entity == "IFCBUILDINGSTOREY":
            record["elevation"] = a.get("Elevation")
        if entity == "IFCGRID":
            record["grid axes"] = _grid_axes(model, a)
        placement = a.get("ObjectPlacement")
        if placement is not None and model[placement][0] == "IFCGRIDPLACEMENT":
            record["grid placement"] = _grid_placement(model, model[placement][1])
        products[gid] = record
    by_id = {r["_id"]: gid for gid, r in products.items()}
    for gid, chain in _group_chains(model).items():
        if gid in products:
            products[gid]["groups"] = chain
    for ident, (entity, a) in model.items():
        if entity == "IFCRELCONTAINEDINSPATIALSTRUCTURE":
            for element in a["RelatedElements"]:
                if element in by_id:
                    products[by_id[element]]["container"] = by_id.get(a["RelatingStructure"])
        elif entity == "IFCRELAGGREGATES":
            for part in a["RelatedObjects"]:
                if part in by_id:
                    products[by_id[part]]["container"] = by_id.get(a["RelatingObject"])
        elif entity == "IFCRELASSOCIATESMATERIAL":
            for obj in a["RelatedObjects"]:
                if obj in by_id:
                    products[by_id[obj]]["material"] = _material(model, a["RelatingMaterial"])
        elif entity == "IFCRELDEFINESBYTYPE":
            type_entity, type_a = model[a["RelatingType"]]
            for obj in a["RelatedObjects"]:
                if obj in by_id:
                    products[by_id[obj]]["type object"] = (type_entity, type_a.get("Name"))
                    if type_entity in ("IFCDOORSTYLE", "IFCWINDOWSTYLE"):
                        products[by_id[obj]]["hand"] = _hand(model, type_a)
                        products[by_id[obj]]["lining depth"] = _lining_depth(model, type_a)
        elif entity == "IFCRELCONNECTSPATHELEMENTS":
            relating, related = _literal(a["RelatingConnectionType"]), _literal(a["RelatedConnectionType"])
            ends = ((a["RelatingElement"], relating, a["RelatedElement"], related),
                    (a["RelatedElement"], related, a["RelatingElement"], relating))
            for own, own_type, other, other_type in ends:
                if own in by_id:
                    products[by_id[own]].setdefault("connections", []).append((by_id.get(other), own_type, other_type))
        elif entity == "IFCRELDEFINESBYPROPERTIES":
            pset_entity, pset = model[a["RelatingPropertyDefinition"]]
            for obj in a["RelatedObjects"]:
                if obj in by_id and pset.get("GlobalId") is not None and pset.get("Name") not in FRESH_PROPERTY_SETS \
                        and pset_entity != "IFCELEMENTQUANTITY" and a.get("Description") != EXTENDED_PROPERTIES:
                    products[by_id[obj]].setdefault("property sets", []).append((pset.get("Name"), pset["GlobalId"]))
            if pset_entity == "IFCELEMENTQUANTITY":
                for name, value in _quantities(model, pset["Quantities"], pset.get("Name")):
                    for obj in a["RelatedObjects"]:
                        if obj in by_id:
                            products[by_id[obj]].setdefault("quantities", {}).setdefault(name, []).append(value)
            if pset_entity != "IFCPROPERTYSET":
                continue
            if a.get("Description") == EXTENDED_PROPERTIES:
                flags = {model[member][1].get("Name"): _value(model[member][1].get("NominalValue"))
                         for prop in pset["HasProperties"] if model[prop][0] == "IFCCOMPLEXPROPERTY"
                         for member in model[prop][1]["HasProperties"]
                         if model[member][0] == "IFCPROPERTYSINGLEVALUE"}
                mirrored = flags.get("REFLECTED")
                if "HINGE AT START" in flags and "SWING TO INTERIOR" in flags:
                    mirrored = int((flags["HINGE AT START"] != 0) != (flags["SWING TO INTERIOR"] != 0))
                for obj in a["RelatedObjects"]:
                    if obj in by_id and mirrored is not None:
                        products[by_id[obj]]["mirrored"] = mirrored
            # An extended set is the host record's fields as they are (its GUID, its place in the project's own
            # coordinates): only its single values are compared, its records' complex properties not.
            members = pset["HasProperties"] if a.get("Description") != EXTENDED_PROPERTIES else [
                prop for prop in pset["HasProperties"] if model[prop][0] == "IFCPROPERTYSINGLEVALUE"]
            for key, value in _property_values(model, members, pset.get("Name")):
                for obj in a["RelatedObjects"]:
                    if obj in by_id:
                        products[by_id[obj]]["properties"][key] = value
    # The fillings of an element's openings, by their GlobalIds (openings get new ones at every export).
    fills = {a["RelatingOpeningElement"]: a["RelatedBuildingElement"]
             for entity, a in model.values() if entity == "IFCRELFILLSELEMENT"}
    for entity, a in model.values():
        if entity == "IFCRELVOIDSELEMENT" and a["RelatingBuildingElement"] in by_id:
            filling = fills.get(a["RelatedOpeningElement"])
            element = products[by_id[a["RelatingBuildingElement"]]]
            element.setdefault("fillings", []).append(by_id.get(filling) if filling is not None else None)
            # Its openings (new GlobalIds at every export) by their fillings: each one's body, shape and depth.
            opening = products.get(by_id.get(a["RelatedOpeningElement"]), {})
            element.setdefault("openings", []).append(
                (by_id.get(filling) if filling is not None else None, opening.get("body box"),
                 opening.get("shape"), opening.get("swept areas")))
    # The boundaries of a space: the bounding element's GlobalId (for an element derived anew at every export, a
    # virtual one, its entity and the GlobalIds of all spaces it bounds), physical or virtual, internal or external.
    bounded = {}
    for entity, a in model.values():
        if entity == "IFCRELSPACEBOUNDARY" and a.get("RelatedBuildingElement") is not None:
            bounded.setdefault(a["RelatedBuildingElement"], set()).add(by_id.get(a["RelatingSpace"]))
    for entity, a in model.values():
        if entity != "IFCRELSPACEBOUNDARY" or a["RelatingSpace"] not in by_id:
            continue
        element = a.get("RelatedBuildingElement")
        if element is None:
            label = None
        elif model[element][0] in FRESH_ENTITIES:
            label = (model[element][0], tuple(sorted(str(s) for s in bounded[element])))
        else:
            label = by_id.get(element)
        products[by_id[a["RelatingSpace"]]].setdefault("space boundaries", []).append(
            (label, _literal(a.get("PhysicalOrVirtualBoundary")), _literal(a.get("InternalOrExternalBoundary"))))
    for record in products.values():
        for key in ("connections", "property sets", "fillings", "space boundaries"):
            if key in record:
                record[key] = sorted(record[key], key=repr)
        if "openings" in record:
            record["openings"] = sorted(record["openings"], key=lambda o: (
                str(o[0]), [round(v, 2) for v in o[1] or []], repr(o[2])))
        # Two sets of one name may each hold a quantity of one name: the values of a name, in order.
        for name, values in record.get("quantities", {}).items():
            record["quantities"][name] = sorted(values, key=lambda v: (v is None, v or 0))
    return products


# ---------------------------------------------------------------------------------------------------------
# Comparing two summaries

def _same(a, b):
    if isinstance(a, (int, float)) and isinstance(b, (int, float)) and not isinstance(a, bool):
        return abs(a - b) <= TOLERANCE
    if isinstance(a, (list, tuple)) and isinstance(b, (list, tuple)):
        return len(a) == len(b) and all(_same(x, y) for x, y in zip(a, b))
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(_same(a[k], b[k]) for k in a)
    return a == b


def compare(first, second, more_skipped=None):
    """Lines naming each difference between two summaries, leaving out the known losses (SKIPPED and
    more_skipped; an entry of those whose value is a (test, why) pair leaves out only the products whose summaries
    in the first and the second file pass the test, None for a product lost or added)."""
    skipped = {**SKIPPED, **SKIPPED_WHEN, **(more_skipped or {})}

    def _skipped(entity, what):
        rule = skipped.get((entity, what))
        return rule is not None and (not isinstance(rule, tuple) or rule[0](a, b))
    lines = []
    for gid in sorted(first.keys() - second.keys()):
        a, b = first[gid], None
        if not _skipped(first[gid]["type"], "lost"):
            lines.append(f"{gid} ({first[gid]['type']} '{first[gid]['name']}'): missing from the second file")
    for gid in sorted(second.keys() - first.keys()):
        a, b = None, second[gid]
        if not _skipped(second[gid]["type"], "added"):
            lines.append(f"{gid} ({second[gid]['type']} '{second[gid]['name']}'): only in the second file")
    for gid in sorted(first.keys() & second.keys()):
        a, b = first[gid], second[gid]
        label = f"{gid} ({a['type']} '{a['name']}')"
        keys = (a.keys() | b.keys()) - {"_id", "_tag", "properties", "quantities"}
        for key in sorted(keys):
            if _skipped(a["type"], key):
                continue
            if not _same(a.get(key), b.get(key)):
                lines.append(f"{label}: {key} {a.get(key)!r} became {b.get(key)!r}")
        # Property and quantity values one by one, by set and name.
        for values, what in (("properties", "property"), ("quantities", "quantity")):
            pa, pb = a.get(values, {}), b.get(values, {})
            for key in sorted(pa.keys() | pb.keys()):
                if _skipped(a["type"], f"{what} {key}"):
                    continue
                if not _same(pa.get(key), pb.get(key)):
                    lines.append(f"{label}: {what} {key} {pa.get(key)!r} became {pb.get(key)!r}")
    return lines


def read_model(path, schema):
    """A STEP or an ifcXML file as {id: (ENTITY, {attribute: value})}."""
    if path.lower().endswith(".ifcxml"):
        return read_ifcxml(path, schema)
    return named(read_step(path), schema)


def compare_files(first, second, schema, more_skipped=None):
    return compare(summarise(read_model(first, schema), schema), summarise(read_model(second, schema), schema),
                   more_skipped)


def fillings_off_their_bodies(path, schema):
    """Lines naming each door or window of a file whose placement's origin lies outside its body box, also when
    taken back across the wall by its style's lining depth (a filling is placed that much nearer to the face of
    its wall that it opens to)."""
    lines = []
    for gid, record in summarise(read_model(path, schema), schema).items():
        box = record.get("body box")
        if record["type"] not in ("IFCDOOR", "IFCWINDOW") or box is None:
            continue
        x, z = record["axes"]
        y = _cross(z, x)
        lining = record.get("lining depth") or 0.0
        inside = lambda point: all(box[i] - TOLERANCE <= point[i] <= box[i + 3] + TOLERANCE for i in range(3))
        if not inside(record["origin"]) and not inside([o - lining * d for o, d in zip(record["origin"], y)]):
            lines.append(f"{path}: {gid} ({record['type']}) is placed at {record['origin']}, off its body {box}")
    return lines


# ---------------------------------------------------------------------------------------------------------
# Counting products for an outside reader

def product_counts(model, schema):
    return Counter(entity for entity, _ in model.values() if is_a(schema, entity, "IFCPRODUCT"))


def read_counts(text):
    counts = Counter()
    for line in text.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[1].isdigit():
            counts[parts[0].upper()] += int(parts[1])
    return counts


# ---------------------------------------------------------------------------------------------------------
# Commands

def _run(command, what):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise StepError(f"{what} exited {done.returncode}:\n{done.stdout}{done.stderr}")
    return done.stdout


def roundtrip(opts, schema):
    ifc2x2 = opts.ifc2x2.split("|")
    name = os.path.splitext(os.path.basename(opts.project))[0]
    without_library = opts.library == "none"
    stem = os.path.join(opts.out, f"roundtrip-{name}-{opts.format}" + ("-nolibrary" if without_library else "") +
                        ("-quantities" if opts.quantities else ""))
    first = f"{stem}-first.{opts.format}"
    imported = f"{stem}-imported.json"
    second = f"{stem}-second.ifc"
    for path in (first, imported, second):
        if os.path.exists(path):
            os.remove(path)
    # A host folder of the run's own, emptied: options and generated parts of an earlier run do not leak in.
    if "--home" in ifc2x2[:-1]:
        shutil.rmtree(ifc2x2[ifc2x2.index("--home") + 1], ignore_errors=True)
    # With the example's library the new project has it loaded; without, the import makes a project of its own.
    into = []
    if not without_library:
        with open(opts.project, encoding="utf-8") as f:
            folders = json.load(f).get("libraries", [])
        base = os.path.dirname(os.path.abspath(opts.project))
        into = [f"{stem}-new.json"]
        with open(into[0], "w", encoding="utf-8") as f:
            json.dump({"format": "ifc2x2-host-project", "version": 1,
                       "libraries": [os.path.join(base, folder) for folder in folders]}, f)
    answers = []
    if opts.quantities:
        # The options dialog before the export: its Export page's "Area/Volume calculation" (dialog item 23).
        answers = ["--answers", f"{stem}-options.txt"]
        with open(answers[1], "w", encoding="utf-8") as f:
            f.write("dialog 32590\n  check 23 on\n  ok\n")
    _run(ifc2x2 + answers + ["export", opts.project, "-o", first], "the export")
    _run(ifc2x2 + ["import", first] + into + ["-o", imported], "the import")
    _run(ifc2x2 + ["export", imported, "-o", second], "the export of the imported project")
    lines = []
    for written in ([first] if opts.format == "ifc" else []) + [second]:
        checked = subprocess.run([sys.executable, opts.ifccheck, "--schema", opts.schema, written],
                                 capture_output=True, text=True)
        if checked.returncode != 0:
            lines.append(f"{written} does not pass the checker:\n{checked.stdout}{checked.stderr}")
    if opts.format == "ifcxml" and opts.xml_validate:
        lines += _xml_validation(first, opts.xml_validate)
    lines += compare_files(first, second, schema, SKIPPED_WITHOUT_LIBRARY if without_library else {})
    lines += fillings_off_their_bodies(first, schema) + fillings_off_their_bodies(second, schema)
    lines += _planted_changes_seen(second, schema, f"{stem}-planted.ifc")
    return lines, (first, second)


def _xml_validation(path, validate):
    """What the ifcXML validator finds in `path` (nothing when it is valid). `validate` is "VALIDATOR|SCHEMA|COMMON|
    MARKS": a passed verdict is kept in MARKS under a hash of the file, the validator and the schemas, as the C++
    tests keep theirs, so that a file of the same bytes is validated once."""
    validator, xsd, common, marks = validate.split("|")
    key = hashlib.sha256()
    for part in (path, validator, xsd, common):
        with open(part, "rb") as f:
            key.update(hashlib.sha256(f.read()).digest())
    mark = os.path.join(marks, key.hexdigest() + ".passed")
    if os.path.exists(mark):
        return []
    done = subprocess.run([validator, "--schema", xsd, "--common", common, path], capture_output=True, text=True)
    if done.returncode != 0:
        return [f"{path} is no valid ifcXML file:\n{done.stdout}{done.stderr}"]
    os.makedirs(marks, exist_ok=True)
    with open(mark, "w", encoding="utf-8") as f:
        f.write(path + "\n")
    return []


def _first_compared_loop(model, schema):
    """The first polygon loop of a faceted body of a product whose body box the comparison does not leave out."""
    for entity, a in model.values():
        if not is_a(schema, entity, "IFCPRODUCT") or (entity, "body box") in SKIPPED \
                or a.get("Representation") is None:
            continue
        for rep in model[a["Representation"]][1]["Representations"]:
            if model[rep][1].get("RepresentationIdentifier") != "Body":
                continue
            for item in model[rep][1]["Items"]:
                if model[item][0] == "IFCFACETEDBREP":
                    face = model[model[item][1]["Outer"]][1]["CfsFaces"][0]
                    return model[model[face][1]["Bounds"][0]][1]["Bound"]
    return None


def _planted_changes_seen(path, schema, planted):
    """The comparison is not blind: a copy of the file with one extrusion deeper by 0.01, one storey renamed, one
    space given another GlobalId, one material layer thicker, one path connection at another place, one filling
    relation gone, one external physical space boundary made internal, the axis of a grid placement's crossing
    retagged, one vertex of a faceted body moved far away, one quantity changed (or, in a file without any, one
    quantity set added), one door style's operation type and one door lining's depth changed differs from it in
    those (the space missing, another one added, and what the space held or shared boundaries with now naming the
    other one) and in nothing else."""
    with open(path, encoding="latin-1") as f:
        text = f.read()
    depths = []

    def deepen(m):
        depths.append(float(m.group(2)) + 0.01)
        return f"{m.group(1)}{depths[-1]!r});"
    text, deeper = re.subn(r"(=IFCEXTRUDEDAREASOLID\([^;]*,)([-+0-9.E]+)\);", deepen, text, count=1)
    text, renamed = re.subn(r"(=IFCBUILDINGSTOREY\('[^']*',[^,]*,)'[^']*'", r"\1'Planted'", text, count=1)
    moved = "0000000000000000000000"
    space = re.search(r"=IFCSPACE\('([^']*)'", text)
    if not (deeper and renamed and space):
        return [f"{path}: holds no extrusion, storey or space to plant a change in"]
    text = text.replace(f"=IFCSPACE('{space.group(1)}'", f"=IFCSPACE('{moved}'", 1)
    text, thicker = re.subn(r"(=IFCMATERIALLAYER\(#\d+,)([-+0-9.E]+)",
                            lambda m: f"{m.group(1)}{float(m.group(2)) + 10.0!r}", text, count=1)
    text, reconnected = re.subn(r"(=IFCRELCONNECTSPATHELEMENTS\([^;]*),\.(?:ATSTART|ATEND)\.\);", r"\1,.ATPATH.);",
                                text, count=1)
    text, unfilled = re.subn(r"\n#\d+=IFCRELFILLSELEMENT\([^;]*\);", "", text, count=1)
    if not (thicker and reconnected and unfilled):
        return [f"{path}: holds no material layer, path connection or filling to plant a change in"]
    # A physical boundary of another space than the one given another GlobalId turns from external to internal.
    moved_space = re.search(r"#(\d+)=IFCSPACE\('" + moved, text).group(1)
    boundary = re.search(r"=IFCRELSPACEBOUNDARY\((?:[^,;]*,){4}#(?!" + moved_space + r",)\d+,#(\d+),[^,;]*,"
                         r"\.PHYSICAL\.,\.EXTERNAL\.\);", text)
    if not boundary:
        return [f"{path}: holds no external physical space boundary to plant a change in"]
    bounding = re.search(r"#" + boundary.group(1) + r"=IFC\w+\('([^']*)'", text).group(1)
    text = text[:boundary.start()] + boundary.group().replace(".EXTERNAL.);", ".INTERNAL.);") + text[boundary.end():]
    # The first axis of the crossing a product is placed at on a grid gets another tag.
    crossing = re.search(r"=IFCVIRTUALGRIDINTERSECTION\(\(#(\d+),", text)
    retagged = 0
    if crossing:
        text, retagged = re.subn(r"(#" + crossing.group(1) + r"=IFCGRIDAXIS\()'[^']*'", r"\1'Planted'", text, count=1)
    if not retagged:
        return [f"{path}: holds no grid placement to plant a change in"]
    # One vertex of a faceted body (of a product whose body is compared) moves far away.
    loop = _first_compared_loop(read_model(path, schema), schema)
    far = max(int(i) for i in re.findall(r"^#(\d+)=", text, re.MULTILINE)) + 1
    moved_vertex = 0
    if loop is not None:
        text, moved_vertex = re.subn(r"(\n#" + str(loop) + r"=IFCPOLYLOOP\(\()#\d+", rf"\1#{far}", text, count=1)
    end = text.rfind("ENDSEC;")
    if not moved_vertex or end < 0:
        return [f"{path}: holds no faceted body to plant a change in"]
    text = text[:end] + f"#{far}=IFCCARTESIANPOINT((1.E6,1.E6,1.E6));\n" + text[end:]
    # One quantity value grows by 1; in a file without quantities, one element gets a set of one length of 2.5.
    quantity_set = "0000000000000000000001"
    text, grown = re.subn(r"(=IFCQUANTITY(?:LENGTH|AREA|VOLUME|COUNT|WEIGHT|TIME)\((?:[^,;]*,){3})([-+0-9.E]+)\)",
                          lambda m: f"{m.group(1)}{float(m.group(2)) + 1.0!r})", text, count=1)
    if not grown:
        relation = re.search(r"=IFCRELDEFINESBYPROPERTIES\('[^']*',(#\d+),[^,;]*,[^,;]*,\((#(?!" + moved_space +
                             r"\b)\d+)", text)
        if not relation:
            return [f"{path}: holds no property set relation to plant a quantity beside"]
        end = text.rfind("ENDSEC;")
        text = (text[:end] + f"#{far + 1}=IFCQUANTITYLENGTH('Planted',$,$,2.5);\n"
                f"#{far + 2}=IFCELEMENTQUANTITY('{quantity_set}',{relation.group(1)},'Planted',$,$,(#{far + 1}));\n"
                f"#{far + 3}=IFCRELDEFINESBYPROPERTIES('0000000000000000000002',{relation.group(1)},$,$,"
                f"({relation.group(2)}),#{far + 2});\n" + text[end:])
    # The first door style turns to another operation: its door's hand changes.
    turned = "REVOLVING"

    def turn(m):
        return m.group(1) + (".NOTDEFINED." if m.group(2) == turned else f".{turned}.")
    text, handed = re.subn(r"(=IFCDOORSTYLE\((?:[^,;()]*,){5}(?:\([^)]*\)|\$),[^,;]*,[^,;]*,)\.([A-Z_]+)\.", turn, text,
                           count=1)
    # The first door lining gets another depth.
    text, lined = re.subn(r"(=IFCDOORLININGPROPERTIES\('[^']*',[^,;]*,[^,;]*,[^,;]*,)[^,;]*,",
                          lambda m: m.group(1) + ("51.," if m.group(0).endswith(",50.,") else "50.,"), text, count=1)
    if not handed or not lined:
        return [f"{path}: holds no door style or lining to plant a change in"]
    with open(planted, "w", encoding="latin-1") as f:
        f.write(text)
    found = compare_files(path, planted, schema)
    expected = {
        "deeper": lambda line: ": shape " in line and f"'extrusion', {depths[0]!r}" in line,
        "renamed": lambda line: "IFCBUILDINGSTOREY" in line and line.endswith("became 'Planted'"),
        "missing": lambda line: line.startswith(f"{space.group(1)} (IFCSPACE") and "missing" in line,
        "added": lambda line: line.startswith(f"{moved} (IFCSPACE") and "only in" in line,
        "thicker": lambda line: ": material " in line,
        "reconnected": lambda line: ": connections " in line and "'ATPATH'" in line,
        "unfilled": lambda line: ": fillings " in line and "None" in line,
        "internal": lambda line: ": space boundaries " in line and f"('{bounding}', 'PHYSICAL', 'INTERNAL')" in line,
        "retagged axis": lambda line: ": grid axes " in line and "('Planted', " in line,
        "retagged placement": lambda line: ": grid placement " in line and "(('Planted', " in line,
        "quantity": (lambda line: ": quantity " in line) if grown else
                    (lambda line: line.endswith(": quantity Planted.Planted None became [2.5]")),
        "hand": lambda line: ": hand " in line and (f"('{turned}', " in line or "('NOTDEFINED', " in line),
        "lining": lambda line: ": lining depth " in line and (line.endswith(" 50.0") or line.endswith(" 51.0")),
        "far vertex": lambda line: ": body box " in line and max(
            abs(float(v)) for v in line.rsplit(" became ", 1)[1].strip("[]").split(",")) > 9e5,
    }
    # The deeper extrusion also makes its product's body box bigger.
    deepened = {line.split(": shape ")[0] for line in found if expected["deeper"](line)}
    expected["deeper box"] = lambda line: line.split(": body box ")[0] in deepened
    expected["deeper area"] = lambda line: line.split(": swept areas ")[0] in deepened
    # The opening the unfilled door leaves is paired with no filling any more.
    expected["unfilled opening"] = lambda line: ": openings " in line and "(None, " in line
    seen = {name for name, test in expected.items() for line in found if test(line)}
    # Besides: what the space held is held by the other one, and the virtual boundaries it shares with other spaces
    # name the other one.
    unexplained = [line for line in found if not any(test(line) for test in expected.values())
                   and not line.endswith(f"container '{space.group(1)}' became '{moved}'")
                   and not (": space boundaries " in line and f"'{moved}'" in line)]
    if seen != expected.keys() or unexplained:
        return [f"the comparison does not see the changes planted in {planted} as planted:"] + found
    return []


_HEAD = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition'),'2;1');\nENDSEC;\n"
# (what the file holds, its text, the instances a reader must find in it)
_READER_CASES = [
    ("an apostrophe in a comment between instances",
     _HEAD + "DATA;\n#1=IFCX('a');\n/* it's the second */\n#2=IFCY(#1,'b');\nENDSEC;\n",
     {1: ("IFCX", ["a"]), 2: ("IFCY", [Ref(1), "b"])}),
    ("an apostrophe in a comment inside an instance",
     _HEAD + "DATA;\n#1=IFCX(/* don't */ 'a', 1.5);\n#2=IFCY(#1);\nENDSEC;\n",
     {1: ("IFCX", ["a", 1.5]), 2: ("IFCY", [Ref(1)])}),
    ("a ';' and an apostrophe in a comment of the header",
     "ISO-10303-21;\nHEADER;\n/* the owner's file; hand written */\nFILE_NAME('x');\nENDSEC;\n"
     "DATA;\n#1=IFCX('a');\nENDSEC;\n",
     {1: ("IFCX", ["a"])}),
    ("a ';', a doubled apostrophe and a comment's opening in a string",
     _HEAD + "DATA;\n#1=IFCX('it''s; /* no comment');\n#2=IFCY('*/');\nENDSEC;\n",
     {1: ("IFCX", ["it's; /* no comment"]), 2: ("IFCY", ["*/"])}),
    ("the word DATA; in a string of the header",
     "ISO-10303-21;\nHEADER;\nFILE_NAME('DATA;');\nENDSEC;\nDATA;\n#1=IFCX('a');\nENDSEC;\n",
     {1: ("IFCX", ["a"])}),
]


def reader_self_test():
    """The STEP reader on small texts of what files hold around strings and comments: the differences."""
    lines = []
    for what, text, wanted in _READER_CASES:
        try:
            found = read_step_text(text, what)
        except StepError as e:
            lines.append(f"{what}: {e}")
            continue
        if repr(found) != repr(wanted):
            lines.append(f"{what}: read {found!r}, wanted {wanted!r}")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("command", choices=["compare", "roundtrip", "fillings", "counts", "places", "selftest"])
    parser.add_argument("files", nargs="*")
    parser.add_argument("--schema", required=True)
    parser.add_argument("--ifc2x2")
    parser.add_argument("--project")
    parser.add_argument("--format", choices=["ifc", "ifcxml"], default="ifc")
    parser.add_argument("--out")
    parser.add_argument("--ifccheck")
    parser.add_argument("--xml-validate", help="VALIDATOR|SCHEMA.xsd|COMMON.xsd|MARKS: validates a written ifcXML file")
    parser.add_argument("--reader")
    parser.add_argument("--library", choices=["example", "none"], default="example")
    parser.add_argument("--quantities", action="store_true")
    opts = parser.parse_args()
    try:
        schema = read_schema(opts.schema)
        if opts.command == "compare":
            if len(opts.files) != 2:
                parser.error("compare needs two files")
            lines = compare_files(opts.files[0], opts.files[1], schema)
            compared = opts.files
        elif opts.command == "roundtrip":
            if not (opts.ifc2x2 and opts.project and opts.out and opts.ifccheck):
                parser.error("roundtrip needs --ifc2x2, --project, --out and --ifccheck")
            lines, compared = roundtrip(opts, schema)
        elif opts.command == "selftest":
            lines, compared = reader_self_test(), ["the reader's cases"]
        elif opts.command == "places":
            if len(opts.files) != 1:
                parser.error("places needs one file")
            products = summarise(named(read_step(opts.files[0]), schema), schema)
            for record in sorted((r for r in products.values() if r.get("name")), key=lambda r: r["name"]):
                numbers = lambda values: " ".join(f"{v:.6f}" for v in values)
                print(f"{record['name']}\t{numbers(record.get('origin') or [])}\t"
                      f"{numbers(record.get('body box') or [])}")
            return 0
        elif opts.command == "fillings":
            if not opts.files:
                parser.error("fillings needs files")
            lines, compared = [line for path in opts.files for line in fillings_off_their_bodies(path, schema)], \
                opts.files
        else:
            if not opts.reader or not opts.files:
                parser.error("counts needs --reader and files")
            lines, compared = [], opts.files
            for path in opts.files:
                written = product_counts(read_step(path), schema)
                read = read_counts(_run([opts.reader, path], f"{opts.reader} {path}"))
                for entity in sorted(written.keys() | read.keys()):
                    if written[entity] != read[entity]:
                        lines.append(f"{path}: {entity}: {written[entity]} written, {read[entity]} read")
                print(f"{path}: {sum(written.values())} products of {len(written)} types")
    except StepError as e:
        print(f"error: {e}", file=sys.stderr)
        return 2
    except (KeyError, TypeError, ValueError, IndexError) as e:
        print(f"error: a file holds what the comparison cannot follow: {e!r}", file=sys.stderr)
        return 2
    for line in lines:
        print(line)
    if lines:
        print(f"{len(lines)} differences between {' and '.join(compared)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
