#!/usr/bin/env python3
"""Writes an IFC 2x2 STEP file with the shape of a real building, sized by --size (1 is about 25 MB).

    real_building.py [--size S] [--seed N] -o FILE

What a modelling program of office buildings writes: storeys of rooms on a grid, each room walled (extruded
walls with their axes, window and door openings filled by windows and doors) with a floor slab per storey;
furniture and equipment as mapped items of a few hundred representation maps (faceted breps of boxes and round
legs) used thousands of times; built-in objects whose bodies are faceted breps of merged polygonal faces (many
vertices per face, holes as inner loops, closed shells); canopies and terrain patches as open shells of
shell-based and face-based surface models; a curtain wall per storey of upright, lying and tilted members and
panels; spaces whose bodies are extrusions or closed face-based surface models; property sets on walls,
furniture and spaces. The same size and seed give the same bytes.
"""
import argparse
import math
import random
import sys

ROOM_X, ROOM_Y, STOREY_HEIGHT = 4.2, 5.4, 3.2
WALL_THICKNESS, SLAB_THICKNESS = 0.2, 0.25
ROOMS_PER_STOREY_AT_1 = 42
STOREYS_AT_1 = 8
MAPS_AT_1 = 300
GLOBAL_ID_CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$"


def real(value):
    """A STEP real: shortest round-trip digits, always with a point."""
    text = repr(round(value, 9) + 0.0)
    if "e" in text or "E" in text:
        mantissa, exponent = text.lower().split("e")
        if "." not in mantissa:
            mantissa += "."
        return f"{mantissa}E{int(exponent)}"
    if text.endswith(".0"):
        return text[:-1]
    return text


class Writer:
    def __init__(self, out):
        self.out = out
        self.next_id = 1
        self.guid_count = 0
        self.points = {}
        self.directions = {}

    def add(self, text):
        number = self.next_id
        self.next_id += 1
        self.out.write(f"#{number}={text};\n")
        return number

    def comment(self, text):
        self.out.write(f"/* {text} */\n")

    def guid(self):
        self.guid_count += 1
        value, chars = self.guid_count, []
        for _ in range(22):
            chars.append(GLOBAL_ID_CHARS[value % 64])
            value //= 64
        return "'" + "3Rb" + "".join(reversed(chars))[3:] + "'"

    def point(self, *coordinates):
        return self.add(f"IFCCARTESIANPOINT(({','.join(real(c) for c in coordinates)}))")

    def shared_point(self, *coordinates):
        key = tuple(round(c, 9) for c in coordinates)
        if key not in self.points:
            self.points[key] = self.point(*coordinates)
        return self.points[key]

    def direction(self, *ratios):
        key = tuple(round(r, 9) for r in ratios)
        if key not in self.directions:
            self.directions[key] = self.add(f"IFCDIRECTION(({','.join(real(r) for r in ratios)}))")
        return self.directions[key]


def refs(numbers):
    return "(" + ",".join(f"#{n}" for n in numbers) + ")"


class Building:
    def __init__(self, w, rng, size):
        self.w, self.rng, self.size = w, rng, size
        self.storeys_count = max(1, round(STOREYS_AT_1 * size))
        self.rooms_per_storey = max(2, round(ROOMS_PER_STOREY_AT_1 * STOREYS_AT_1 * size / self.storeys_count))
        self.columns = max(1, round(math.sqrt(self.rooms_per_storey * 1.5)))
        self.maps_count = max(12, round(MAPS_AT_1 * min(size, 1.0)))
        self.unique = 0

    def next_unique(self):
        """A number no other built-in body of the file uses: each is a body of its own, as in real files."""
        self.unique += 1
        return self.unique

    # --- the frame every file opens with --------------------------------------------------------------------
    def header(self):
        w = self.w
        w.add("IFCPERSON($,'Doe','Jane',$,$,$,$,$)")
        w.add("IFCORGANIZATION($,'Office',$,$,$)")
        w.add("IFCPERSONANDORGANIZATION(#1,#2,$)")
        w.add("IFCAPPLICATION(#2,'1.0','Generator','GENERATOR')")
        self.owner = w.add("IFCOWNERHISTORY(#3,#4,$,.ADDED.,$,$,$,1700000000)")
        units = [w.add("IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)"), w.add("IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.)"),
                 w.add("IFCSIUNIT(*,.VOLUMEUNIT.,$,.CUBIC_METRE.)"),
                 w.add("IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)")]
        assignment = w.add(f"IFCUNITASSIGNMENT({refs(units)})")
        self.z = w.direction(0., 0., 1.)
        self.x = w.direction(1., 0., 0.)
        self.origin = w.shared_point(0., 0., 0.)
        self.origin2 = w.shared_point(0., 0.)
        self.identity = w.add(f"IFCAXIS2PLACEMENT3D(#{self.origin},$,$)")
        self.context = w.add(f"IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#{self.identity},$)")
        o = self.owner
        project = w.add(f"IFCPROJECT({w.guid()},#{o},'Office building',$,$,$,$,(#{self.context}),#{assignment})")
        site_place = w.add(f"IFCLOCALPLACEMENT($,#{self.identity})")
        site = w.add(f"IFCSITE({w.guid()},#{o},'Site',$,$,#{site_place},$,$,.ELEMENT.,$,$,$,$,$)")
        self.building_place = w.add(f"IFCLOCALPLACEMENT(#{site_place},#{self.identity})")
        building = w.add(f"IFCBUILDING({w.guid()},#{o},'Building',$,$,#{self.building_place},$,$,.ELEMENT.,$,$,$)")
        w.add(f"IFCRELAGGREGATES({w.guid()},#{o},$,$,#{project},(#{site}))")
        w.add(f"IFCRELAGGREGATES({w.guid()},#{o},$,$,#{site},(#{building}))")
        self.site, self.site_place, self.building = site, site_place, building

    def placement(self, relative_to, x, y, z, axis=None, ref=None):
        w = self.w
        location = w.point(x, y, z)
        axis_ref = f"#{w.direction(*axis)}" if axis else "$"
        ref_ref = f"#{w.direction(*ref)}" if ref else "$"
        place = w.add(f"IFCAXIS2PLACEMENT3D(#{location},{axis_ref},{ref_ref})")
        return w.add(f"IFCLOCALPLACEMENT(#{relative_to},#{place})")

    def body(self, items, kind, axis_curve=None):
        w = self.w
        shape = w.add(f"IFCSHAPEREPRESENTATION(#{self.context},'Body','{kind}',{refs(items)})")
        reps = [shape] if axis_curve is None else [axis_curve, shape]
        return w.add(f"IFCPRODUCTDEFINITIONSHAPE($,$,{refs(reps)})")

    def extrusion(self, width, depth, height, cx=0., cy=0., direction=None):
        w = self.w
        centre = w.point(cx, cy)
        position = w.add(f"IFCAXIS2PLACEMENT2D(#{centre},$)")
        profile = w.add(f"IFCRECTANGLEPROFILEDEF(.AREA.,$,#{position},{real(width)},{real(depth)})")
        d = w.direction(*direction) if direction else self.z
        return w.add(f"IFCEXTRUDEDAREASOLID(#{profile},#{self.identity},#{d},{real(height)})")

    def pset(self, name, values, objects):
        w = self.w
        props = []
        for key, value in values:
            props.append(w.add(f"IFCPROPERTYSINGLEVALUE('{key}',$,{value},$)"))
        pset = w.add(f"IFCPROPERTYSET({w.guid()},#{self.owner},'{name}',$,{refs(props)})")
        w.add(f"IFCRELDEFINESBYPROPERTIES({w.guid()},#{self.owner},$,$,{refs(objects)},#{pset})")

    # --- faceted geometry -------------------------------------------------------------------------------------
    def face(self, outer, inners=(), shared=False):
        """A face of point lists: the outer loop and its holes."""
        w = self.w
        make = w.shared_point if shared else w.point
        bounds = []
        loop = w.add(f"IFCPOLYLOOP({refs([make(*p) for p in outer])})")
        bounds.append(w.add(f"IFCFACEOUTERBOUND(#{loop},.T.)"))
        for inner in inners:
            loop = w.add(f"IFCPOLYLOOP({refs([make(*p) for p in inner])})")
            bounds.append(w.add(f"IFCFACEBOUND(#{loop},.T.)"))
        return w.add(f"IFCFACE({refs(bounds)})")

    def prism_faces(self, outline, holes, bottom, top):
        """The faces of a prism over a counter-clockwise outline with clockwise holes: a bottom and a top face
        of many vertices with inner loops, and one side face per edge. Points are written once per prism."""
        w = self.w
        lower = {}
        upper = {}

        def at(level, p, z):
            if p not in level:
                level[p] = w.point(p[0], p[1], z)
            return level[p]

        def loop_face(loops):
            bounds = []
            for index, (points, z, level) in enumerate(loops):
                loop = w.add(f"IFCPOLYLOOP({refs([at(level, p, z) for p in points])})")
                kind = "IFCFACEOUTERBOUND" if index == 0 else "IFCFACEBOUND"
                bounds.append(w.add(f"{kind}(#{loop},.T.)"))
            return w.add(f"IFCFACE({refs(bounds)})")

        faces = [loop_face([(list(reversed(outline)), bottom, lower)] +
                           [(list(reversed(h)), bottom, lower) for h in holes]),
                 loop_face([(outline, top, upper)] + [(h, top, upper) for h in holes])]
        for ring in [outline] + list(holes):
            for i, p in enumerate(ring):
                q = ring[(i + 1) % len(ring)]
                loop = w.add(f"IFCPOLYLOOP({refs([at(lower, p, bottom), at(lower, q, bottom), at(upper, q, top), at(upper, p, top)])})")
                bound = w.add(f"IFCFACEOUTERBOUND(#{loop},.T.)")
                faces.append(w.add(f"IFCFACE((#{bound}))"))
        return faces

    def brep(self, faces):
        shell = self.w.add(f"IFCCLOSEDSHELL({refs(faces)})")
        return self.w.add(f"IFCFACETEDBREP(#{shell})")

    @staticmethod
    def circle(cx, cy, radius, sides, clockwise=False):
        points = [(round(cx + radius * math.cos(2 * math.pi * i / sides), 6),
                   round(cy + radius * math.sin(2 * math.pi * i / sides), 6)) for i in range(sides)]
        return list(reversed(points)) if clockwise else points

    @staticmethod
    def rectangle(x0, y0, x1, y1, clockwise=False):
        points = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
        return list(reversed(points)) if clockwise else points

    # --- the representation maps of furniture and equipment -------------------------------------------------
    def maps(self):
        """Tables, desks, chairs and cabinets, each a map of faceted breps in its own coordinates."""
        w, rng = self.w, self.rng
        self.map_ids = []
        transform = w.add(f"IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#{self.origin},1.,$)")
        self.transform = transform
        for index in range(self.maps_count):
            kind = index % 4
            w.comment(f"representation map {index + 1}: {['table', 'chair', 'cabinet', 'lamp'][kind]}")
            width = round(0.6 + 0.05 * rng.randrange(0, 20), 2)
            depth = round(0.5 + 0.05 * rng.randrange(0, 10), 2)
            sides = rng.choice([12, 16, 24])
            items = []
            if kind in (0, 1):
                height = 0.74 if kind == 0 else 0.45
                top = self.rectangle(0., 0., width, depth)
                items.append(self.brep(self.prism_faces(top, [], height - 0.04, height)))
                inset = 0.06
                for lx, ly in [(inset, inset), (width - inset, inset), (width - inset, depth - inset),
                               (inset, depth - inset)]:
                    items.append(self.brep(self.prism_faces(self.circle(lx, ly, 0.025, sides), [], 0., height - 0.04)))
                if kind == 1:
                    back = self.rectangle(0., depth - 0.04, width, depth)
                    items.append(self.brep(self.prism_faces(back, [], height, height + 0.45)))
            elif kind == 2:
                height = round(0.8 + 0.1 * rng.randrange(0, 12), 2)
                body = self.rectangle(0., 0., width, depth)
                handles = [self.circle(width * (i + 1) / 4, 0.1, 0.02, 8, clockwise=True) for i in range(3)]
                items.append(self.brep(self.prism_faces(body, handles, 0., height)))
            else:
                shade = self.circle(0., 0., 0.2 + 0.02 * rng.randrange(0, 5), sides)
                hole = self.circle(0., 0., 0.05, sides, clockwise=True)
                items.append(self.brep(self.prism_faces(shade, [hole], 1.6, 1.7)))
                items.append(self.brep(self.prism_faces(self.circle(0., 0., 0.015, 8), [], 0., 1.6)))
            shape = w.add(f"IFCSHAPEREPRESENTATION(#{self.context},'Body','Brep',{refs(items)})")
            origin = w.add(f"IFCAXIS2PLACEMENT3D(#{self.origin},$,$)")
            self.map_ids.append(w.add(f"IFCREPRESENTATIONMAP(#{origin},#{shape})"))

    def mapped_object(self, storey_place, x, y, z, angle, map_id, entity, name):
        w = self.w
        item = w.add(f"IFCMAPPEDITEM(#{map_id},#{self.transform})")
        shape = self.body([item], "MappedRepresentation")
        place = self.placement(storey_place, x, y, z, (0., 0., 1.), (round(math.cos(angle), 9),
                                                                        round(math.sin(angle), 9), 0.))
        return w.add(f"{entity}({w.guid()},#{self.owner},'{name}',$,$,#{place},#{shape},$)")

    # --- one storey -------------------------------------------------------------------------------------------
    def storey(self, level):
        w, rng, o = self.w, self.rng, self.owner
        elevation = level * STOREY_HEIGHT
        place = self.placement(self.building_place, 0., 0., elevation)
        storey = w.add(f"IFCBUILDINGSTOREY({w.guid()},#{o},'Level {level}',$,$,#{place},$,$,.ELEMENT.,{real(elevation)})")
        contained, spaces, walls, furniture = [], [], [], []
        rooms = self.rooms_per_storey
        columns = self.columns
        rows = (rooms + columns - 1) // columns
        w.comment(f"level {level}: {rooms} rooms in {rows} rows of {columns}")
        for room in range(rooms):
            rx, ry = (room % columns) * ROOM_X, (room // columns) * ROOM_Y
            walls += self.room_walls(place, contained, rx, ry, room)
            spaces.append(self.space(place, rx, ry, room, level))
            for piece in range(12):
                index = rng.randrange(len(self.map_ids))
                map_id = self.map_ids[index]
                px = rx + 0.4 + rng.random() * (ROOM_X - 1.6)
                py = ry + 0.4 + rng.random() * (ROOM_Y - 1.6)
                angle = rng.choice([0., math.pi / 2, math.pi, 3 * math.pi / 2, rng.random() * math.pi])
                # lamps are flow terminals, the rest furniture; every piece has a name of its own
                lamp = index % 4 == 3
                entity = "IFCFLOWTERMINAL" if lamp else "IFCFURNISHINGELEMENT"
                name = f"{'Lamp' if lamp else 'Item'} {level}.{room}.{piece}"
                furniture.append(self.mapped_object(place, px, py, 0., angle, map_id, entity, name))
            contained.append(self.built_in(place, rx, ry, room))
            contained.append(self.screen(place, rx, ry, room))
            if room % 4 == 0:
                contained.append(self.open_surface(place, rx, ry, room))
        contained.append(self.slab(place, columns * ROOM_X, rows * ROOM_Y))
        contained += self.curtain_wall(place, rows * ROOM_Y, columns * ROOM_X, level)
        contained += walls + furniture
        w.add(f"IFCRELCONTAINEDINSPATIALSTRUCTURE({w.guid()},#{o},'BuildingStoreyContainer',$,{refs(contained)},#{storey})")
        w.add(f"IFCRELAGGREGATES({w.guid()},#{o},$,$,#{storey},{refs(spaces)})")
        self.pset("Pset_WallCommon", [("IsExternal", "IFCBOOLEAN(.F.)"), ("FireRating", "IFCLABEL('EI 30')"),
                                      ("Reference", "IFCIDENTIFIER('W-200')")], walls)
        for start in range(0, len(furniture), 24):
            self.pset("Pset_FurnitureTypeCommon", [("Style", f"IFCLABEL('Series {start // 24 % 7}')"),
                                                   ("NominalHeight", "IFCPOSITIVELENGTHMEASURE(0.74)")],
                      furniture[start:start + 24])
        return storey

    def wall(self, storey_place, x, y, length, angle, name):
        w = self.w
        direction = (round(math.cos(angle), 9), round(math.sin(angle), 9), 0.)
        place = self.placement(storey_place, x, y, 0., (0., 0., 1.), direction)
        axis_line = w.add(f"IFCPOLYLINE((#{w.shared_point(0., 0.)},#{w.point(length, 0.)}))")
        axis = w.add(f"IFCSHAPEREPRESENTATION(#{self.context},'Axis','Curve2D',(#{axis_line}))")
        solid = self.extrusion(length, WALL_THICKNESS, STOREY_HEIGHT - SLAB_THICKNESS, length / 2, 0.)
        shape = self.body([solid], "SweptSolid", axis)
        wall = w.add(f"IFCWALLSTANDARDCASE({w.guid()},#{self.owner},'{name}',$,$,#{place},#{shape},$)")
        return wall, place

    def filling(self, wall, wall_place, along, width, sill, height, door, contained):
        w, o = self.w, self.owner
        opening_place = self.placement(wall_place, along, -WALL_THICKNESS / 2, sill, (0., 1., 0.), (1., 0., 0.))
        solid = self.extrusion(width, height, WALL_THICKNESS, width / 2, height / 2)
        opening = w.add(f"IFCOPENINGELEMENT({w.guid()},#{o},'Opening',$,'Opening',#{opening_place},"
                        f"#{self.body([solid], 'SweptSolid')},$)")
        w.add(f"IFCRELVOIDSELEMENT({w.guid()},#{o},$,$,#{wall},#{opening})")
        fill_place = self.placement(wall_place, along, 0., sill)
        panel = self.extrusion(width, 0.05, height, width / 2, 0.)
        entity = "IFCDOOR" if door else "IFCWINDOW"
        fill = w.add(f"{entity}({w.guid()},#{o},'{'Door' if door else 'Window'}',$,$,#{fill_place},"
                     f"#{self.body([panel], 'SweptSolid')},$,{real(height)},{real(width)})")
        w.add(f"IFCRELFILLSELEMENT({w.guid()},#{o},$,$,#{opening},#{fill})")
        contained.append(fill)

    def room_walls(self, storey_place, contained, rx, ry, room):
        south, south_place = self.wall(storey_place, rx, ry, ROOM_X, 0., f"Wall {room} S")
        west, west_place = self.wall(storey_place, rx, ry + ROOM_Y, ROOM_Y, -math.pi / 2, f"Wall {room} W")
        self.filling(south, south_place, 1.2, 1.4, 0.9, 1.3, False, contained)
        self.filling(south, south_place, 2.8, 0.9, 0.9, 1.3, False, contained)
        self.filling(west, west_place, 2.0, 0.9, 0., 2.1, True, contained)
        return [south, west]

    def space(self, storey_place, rx, ry, room, level):
        w, o = self.w, self.owner
        place = self.placement(storey_place, rx + WALL_THICKNESS / 2, ry + WALL_THICKNESS / 2, 0.)
        width, depth = ROOM_X - WALL_THICKNESS, ROOM_Y - WALL_THICKNESS
        height = STOREY_HEIGHT - SLAB_THICKNESS
        if room % 2 == 0:
            item = self.extrusion(width, depth, height, width / 2, depth / 2)
            shape = self.body([item], "SweptSolid")
        else:
            # an L-shaped room as a closed face set: one floor and one ceiling face of six corners
            outline = [(0., 0.), (width, 0.), (width, depth * 0.6), (width * 0.7, depth * 0.6),
                       (width * 0.7, depth), (0., depth)]
            faces = self.prism_faces(outline, [], 0., height)
            face_set = w.add(f"IFCCONNECTEDFACESET({refs(faces)})")
            model = w.add(f"IFCFACEBASEDSURFACEMODEL((#{face_set}))")
            shape = self.body([model], "SurfaceModel")
        space = w.add(f"IFCSPACE({w.guid()},#{o},'{level}{room:02d}','Office',$,#{place},#{shape},'Office {room}',"
                      f".ELEMENT.,.INTERNAL.,$)")
        self.pset("Pset_SpaceCommon", [("Reference", f"IFCIDENTIFIER('R{level}{room:02d}')"),
                                       ("IsExternal", "IFCBOOLEAN(.F.)")], [space])
        return space

    def built_in(self, storey_place, rx, ry, room):
        """A counter of a polygon outline of many corners with round cut-outs, as one closed shell."""
        w, rng = self.w, self.rng
        corners = 24 + 8 * rng.randrange(0, 4)
        radius = 0.6 + 0.0004 * self.next_unique()  # every counter a body of its own
        outline = [(round(radius * (1.0 + 0.25 * (i % 2)) * math.cos(2 * math.pi * i / corners), 6),
                    round(0.6 * radius * (1.0 + 0.25 * (i % 2)) * math.sin(2 * math.pi * i / corners), 6))
                   for i in range(corners)]
        holes = [self.circle(-radius * 0.4, 0., 0.12, 16, clockwise=True),
                 self.circle(radius * 0.4, 0., 0.12, 16, clockwise=True)]
        solid = self.brep(self.prism_faces(outline, holes, 0.86, 0.9))
        place = self.placement(storey_place, rx + ROOM_X / 2, ry + ROOM_Y - 1.2, 0.)
        return w.add(f"IFCBUILDINGELEMENTPROXY({w.guid()},#{self.owner},'Counter {room}',$,$,#{place},"
                     f"#{self.body([solid], 'Brep')},$,.ELEMENT.)")

    def screen(self, storey_place, rx, ry, room):
        """A perforated partition screen standing in the room: one slab of a stepped outline with rows of
        round holes, as one closed shell."""
        w = self.w
        width, height = 1.4 + 0.0004 * self.next_unique(), 1.5
        outline = [(0., 0.), (width, 0.), (width, height * 0.8), (width * 0.75, height * 0.8), (width * 0.75, height),
                   (width * 0.25, height), (width * 0.25, height * 0.8), (0., height * 0.8)]
        holes = [self.circle(0.2 + 0.3 * i, 0.25 + 0.3 * j, 0.08, 12, clockwise=True) for i in range(5)
                 for j in range(2)]
        # the outline stands in the xz plane: swap y and z of the prism's points by the placement's axes
        solid = self.brep(self.prism_faces(outline, holes, 0., 0.03))
        place = self.placement(storey_place, rx + 0.5, ry + 1.0, 0., (0., -1., 0.), (1., 0., 0.))
        return w.add(f"IFCBUILDINGELEMENTPROXY({w.guid()},#{self.owner},'Screen {room}',$,$,#{place},"
                     f"#{self.body([solid], 'Brep')},$,.ELEMENT.)")

    def open_surface(self, storey_place, rx, ry, room):
        """A folded ceiling panel of several faces in one open shell, or a patch of faces in face sets."""
        w = self.w
        folds = 6
        rise = 0.1 + 0.0004 * self.next_unique()
        faces = []
        for i in range(folds):
            x0, x1 = i * ROOM_X / folds, (i + 1) * ROOM_X / folds
            z0 = rise * (i % 2)
            z1 = rise * ((i + 1) % 2)
            faces.append(self.face([(x0, 0., z0), (x1, 0., z1), (x1, ROOM_Y * 0.5, z1), (x0, ROOM_Y * 0.5, z0)],
                                   shared=True))
        if room % 8 == 0:
            shell = w.add(f"IFCOPENSHELL({refs(faces)})")
            model = w.add(f"IFCSHELLBASEDSURFACEMODEL((#{shell}))")
        else:
            sets = [w.add(f"IFCCONNECTEDFACESET({refs(faces[:3])})"), w.add(f"IFCCONNECTEDFACESET({refs(faces[3:])})")]
            model = w.add(f"IFCFACEBASEDSURFACEMODEL({refs(sets)})")
        place = self.placement(storey_place, rx, ry + ROOM_Y * 0.25, STOREY_HEIGHT - SLAB_THICKNESS - 0.5)
        return w.add(f"IFCBUILDINGELEMENTPROXY({w.guid()},#{self.owner},'Ceiling {room}',$,$,#{place},"
                     f"#{self.body([model], 'SurfaceModel')},$,.ELEMENT.)")

    def slab(self, storey_place, length, depth):
        w = self.w
        points = [w.point(0., 0.), w.point(length, 0.), w.point(length, depth), w.point(0., depth)]
        line = w.add(f"IFCPOLYLINE({refs(points + points[:1])})")
        profile = w.add(f"IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#{line})")
        solid = w.add(f"IFCEXTRUDEDAREASOLID(#{profile},#{self.identity},#{self.z},{real(SLAB_THICKNESS)})")
        place = self.placement(storey_place, 0., 0., -SLAB_THICKNESS)
        return w.add(f"IFCSLAB({w.guid()},#{self.owner},'Floor',$,$,#{place},#{self.body([solid], 'SweptSolid')},"
                     f"$,.FLOOR.)")

    def curtain_wall(self, storey_place, y, length, level):
        """A curtain wall along the north side: upright mullions, lying transoms, a tilted brace per bay and
        glass panels, aggregated by the curtain wall."""
        w, o = self.w, self.owner
        place = self.placement(storey_place, 0., y + 0.3, 0.)
        wall = w.add(f"IFCCURTAINWALL({w.guid()},#{o},'Curtain wall {level}',$,$,#{place},$,$)")
        parts = []
        bays = max(1, int(length / 1.5))
        height = STOREY_HEIGHT
        for bay in range(bays + 1):
            x = bay * length / bays
            mullion = self.extrusion(0.05, 0.15, height)
            parts.append(w.add(f"IFCMEMBER({w.guid()},#{o},'Mullion',$,$,#{self.placement(place, x, 0., 0.)},"
                               f"#{self.body([mullion], 'SweptSolid')},$)"))
            if bay == bays:
                break
            span = length / bays
            transom = self.extrusion(0.05, 0.15, span)
            parts.append(w.add(f"IFCMEMBER({w.guid()},#{o},'Transom',$,$,"
                               f"#{self.placement(place, x, 0., height / 2, (1., 0., 0.), (0., 0., 1.))},"
                               f"#{self.body([transom], 'SweptSolid')},$)"))
            slope = math.hypot(span, height / 2)
            brace = self.extrusion(0.04, 0.04, slope, direction=(round(span / slope, 9), 0., round(height / 2 / slope, 9)))
            parts.append(w.add(f"IFCMEMBER({w.guid()},#{o},'Brace',$,$,#{self.placement(place, x, 0.1, 0.)},"
                               f"#{self.body([brace], 'SweptSolid')},$)"))
            for lower in (0., height / 2):
                glass = self.extrusion(span - 0.05, 0.02, height / 2 - 0.05, span / 2, 0.)
                parts.append(w.add(f"IFCPLATE({w.guid()},#{o},'Panel',$,$,"
                                   f"#{self.placement(place, x, 0., lower)},#{self.body([glass], 'SweptSolid')},$)"))
        w.add(f"IFCRELAGGREGATES({w.guid()},#{o},$,$,#{wall},{refs(parts)})")
        return [wall]

    def terrain(self):
        """The ground around the building: a grid of tilted faces, one open shell of the site."""
        w = self.w
        cells = 12
        faces = []
        for i in range(cells):
            for j in range(cells):
                corners = [(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)]
                faces.append(self.face([(5. * a - 10., 5. * b - 10., -0.5 + 0.05 * ((a * 7 + b * 3) % 5))
                                        for a, b in corners], shared=True))
        shell = w.add(f"IFCOPENSHELL({refs(faces)})")
        model = w.add(f"IFCSHELLBASEDSURFACEMODEL((#{shell}))")
        place = self.placement(self.site_place, 0., 0., 0.)
        terrain = w.add(f"IFCBUILDINGELEMENTPROXY({w.guid()},#{self.owner},'Terrain',$,$,#{place},"
                        f"#{self.body([model], 'SurfaceModel')},$,.ELEMENT.)")
        w.add(f"IFCRELCONTAINEDINSPATIALSTRUCTURE({w.guid()},#{self.owner},'SiteContainer',$,(#{terrain}),#{self.site})")

    def write(self):
        self.header()
        self.maps()
        storeys = [self.storey(level) for level in range(self.storeys_count)]
        self.w.add(f"IFCRELAGGREGATES({self.w.guid()},#{self.owner},$,$,#{self.building},{refs(storeys)})")
        self.terrain()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--size", type=float, default=1.0)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("-o", "--out", required=True)
    opts = parser.parse_args()
    if opts.size <= 0:
        parser.error("--size must be above 0")
    with open(opts.out, "w", encoding="ascii", newline="\n") as out:
        out.write("ISO-10303-21;\nHEADER;\n")
        out.write(f"/* an office building at size {opts.size} (seed {opts.seed}) */\n")
        out.write("FILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');\n")
        out.write("FILE_NAME('real-building.ifc','2026-01-01T00:00:00',('Architect'),('Office'),'Generator','Any','');\n")
        out.write("FILE_SCHEMA(('IFC2X2_FINAL'));\nENDSEC;\nDATA;\n")
        Building(Writer(out), random.Random(opts.seed), opts.size).write()
        out.write("ENDSEC;\nEND-ISO-10303-21;\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
