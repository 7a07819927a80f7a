#!/usr/bin/env python3
"""Writes IFC files that make an import do much work for their size: the files of the bounded-work tests and of
the timed command bench/bounded.

usage: bounded_files.py KIND COUNT FILE

KIND:
  storeys          a STEP file of COUNT building storeys, 3 m apart, in one building
  brep-loop        a STEP file of one proxy whose faceted brep is a closed shell of two faces, each one loop of
                   COUNT points (a flat polygon and its reverse)
  assembly-depth   a STEP file of COUNT element assemblies, each the only part of the one before it, the first in
                   a storey and a beam in the last
  group-depth      a STEP file of COUNT groups, each the only member of the one before it, and a proxy (a disc
                   as brep-loop makes it, of 8 points) in the last
  shared-element   a STEP file of a proxy (a disc as brep-loop makes it, of 8 points) contained in each of COUNT
                   storeys
  shared-assembly  a STEP file of COUNT element assemblies in a storey, each aggregating the same assembly, whose
                   only part is a proxy (a disc of 8 points)
  assembly-lattice a STEP file of COUNT levels of two element assemblies, each aggregating both of the next level,
                   the two of the first in a storey, and both of the last aggregating one proxy (a disc of 8 points)
  brep-faces       a STEP file of one proxy whose faceted brep is a closed prism of COUNT side faces (and its two
                   caps)
  brep-triangles   a STEP file of one proxy whose faceted brep is a closed torus of COUNT triangles (as near as a
                   grid of rings and segments comes; exactly COUNT when COUNT / 2 has a divisor near its root), the
                   mesh that modellers write for furniture and fittings
  brep-triangle-items  the same torus, each triangle a faceted brep of its own (one closed shell of one face): a
                   body of COUNT items, as some modellers write a mesh
  property-sets    a STEP file of one proxy defined by COUNT property sets of one property each (the work is in
                   the export of the imported project: bounded_bench.py exports it again)
  set-properties   a STEP file of one proxy defined by one property set of COUNT properties (the work is in the
                   export of the imported project: bounded_bench.py exports it again)
  long-string      a STEP file of one proxy (a disc of 8 points) whose name is a string of COUNT million characters
  folded-string    the same as long-string, its name folded over lines of 80 characters, each with a quote in
                   it (written doubled): a string the reader has to decode
  long-property    a STEP file of one proxy (a disc of 8 points) defined by a property set whose one property is
                   a text of COUNT million characters
  wall-property-sets  a STEP file of one straight wall defined by COUNT property sets of one property each (the
                   work is in the export of the imported project: bounded_bench.py exports it again)
  xml-default      an ifcXML file whose DTD gives the measure element an attribute default of 1,000,000
                   characters, and COUNT measures (the coordinates of COUNT / 3 points)
  entities         an ifcXML file whose internal entity of 100,000 characters is referenced COUNT times (by
                   the family names of COUNT people)
  walls-at-one-spot  a STEP file of COUNT straight walls 5 m long, 0.2 m thick, all beginning at one point and
                   running out from it at COUNT angles, with one path connection between each wall and the next
  walls-on-one-another  a STEP file of COUNT straight walls 5 m long, 0.2 m thick, all at one place (each drawn
                   over the others), with one path connection between each wall and the next
  wall-per-storey  a STEP file of COUNT storeys 3 m apart, each holding one straight wall 5 m long at one plan
                   position
"""
import math
import sys

_GUID_CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$"


def global_id(n):
    """A GlobalId of 22 characters that no other n gives."""
    chars = []
    for _ in range(21):
        chars.append(_GUID_CHARS[n % 64])
        n //= 64
    return "1" + "".join(reversed(chars))


_STEP_HEAD = """ISO-10303-21;
HEADER;
FILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');
FILE_NAME('{name}','2026-01-01T00:00:00',('Architect'),('Office'),'PreProc','Generator','');
FILE_SCHEMA(('IFC2X2_FINAL'));
ENDSEC;
DATA;
#1=IFCPERSON($,'Doe','Jane',$,$,$,$,$);
#2=IFCORGANIZATION($,'Office',$,$,$);
#3=IFCPERSONANDORGANIZATION(#1,#2,$);
#4=IFCAPPLICATION(#2,'1.0','Generator','GEN');
#5=IFCOWNERHISTORY(#3,#4,$,.ADDED.,$,$,$,1700000000);
#6=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);
#7=IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.);
#8=IFCSIUNIT(*,.VOLUMEUNIT.,$,.CUBIC_METRE.);
#9=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);
#10=IFCUNITASSIGNMENT((#6,#7,#8,#9));
#11=IFCCARTESIANPOINT((0.,0.,0.));
#12=IFCDIRECTION((0.,0.,1.));
#13=IFCDIRECTION((1.,0.,0.));
#14=IFCAXIS2PLACEMENT3D(#11,#12,#13);
#15=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#14,$);
#16=IFCPROJECT('{project}',#5,'Generated',$,$,$,$,(#15),#10);
#17=IFCLOCALPLACEMENT($,#14);
#18=IFCSITE('{site}',#5,'Site',$,$,#17,$,$,.ELEMENT.,$,$,$,$,$);
#19=IFCLOCALPLACEMENT(#17,#14);
#20=IFCBUILDING('{building}',#5,'Building',$,$,#19,$,$,.ELEMENT.,$,$,$);
#21=IFCRELAGGREGATES('{site_rel}',#5,$,$,#16,(#18));
#22=IFCRELAGGREGATES('{building_rel}',#5,$,$,#18,(#20));
"""
_STEP_TAIL = "ENDSEC;\nEND-ISO-10303-21;\n"


class Step:
    """Numbers instances from #100 and GlobalIds from 100 on, after the fixed head (#1 to #22)."""

    def __init__(self, out, name):
        self.out = out
        self.next = 100
        self.guid = 100
        out.write(_STEP_HEAD.format(name=name, project=global_id(1), site=global_id(2), building=global_id(3),
                                    site_rel=global_id(4), building_rel=global_id(5)))

    def add(self, text):
        n = self.next
        self.next += 1
        self.out.write("#%d=%s;\n" % (n, text))
        return n

    def gid(self):
        self.guid += 1
        return global_id(self.guid)

    def storey(self, name, elevation):
        point = self.add("IFCCARTESIANPOINT((0.,0.,%s))" % step_real(elevation))
        axes = self.add("IFCAXIS2PLACEMENT3D(#%d,#12,#13)" % point)
        place = self.add("IFCLOCALPLACEMENT(#19,#%d)" % axes)
        return self.add("IFCBUILDINGSTOREY('%s',#5,'%s',$,$,#%d,$,$,.ELEMENT.,%s)" %
                        (self.gid(), name, place, step_real(elevation)))

    def storeys_of_building(self, storeys):
        for first in range(0, len(storeys), 10000):  # lists of a modest length
            members = ",".join("#%d" % s for s in storeys[first:first + 10000])
            self.add("IFCRELAGGREGATES('%s',#5,$,$,#20,(%s))" % (self.gid(), members))

    def contained(self, elements, storey):
        members = ",".join("#%d" % e for e in elements)
        self.add("IFCRELCONTAINEDINSPATIALSTRUCTURE('%s',#5,$,$,(%s),#%d)" % (self.gid(), members, storey))

    def end(self):
        self.out.write(_STEP_TAIL)


def step_real(x):
    text = repr(float(x))
    return text if "e" in text or "E" in text else text.rstrip("0")


def storeys(out, count):
    s = Step(out, "storeys.ifc")
    made = [s.storey("Storey %d" % k, 3.0 * k) for k in range(count)]
    s.storeys_of_building(made)
    s.end()


def disc_proxy(s, storey, count, name="Disc"):
    """A proxy in the storey (none: in no storey) whose faceted brep is a closed shell of two faces, each one loop
    of COUNT points."""
    points = []
    for k in range(count):
        angle = 2.0 * math.pi * k / count
        points.append(s.add("IFCCARTESIANPOINT((%s,%s,0.))" % (step_real(round(5.0 * math.cos(angle), 9)),
                                                                 step_real(round(5.0 * math.sin(angle), 9)))))
    faces = []
    for loop in (points, list(reversed(points))):
        poly = s.add("IFCPOLYLOOP((%s))" % ",".join("#%d" % p for p in loop))
        bound = s.add("IFCFACEOUTERBOUND(#%d,.T.)" % poly)
        faces.append(s.add("IFCFACE((#%d))" % bound))
    shell = s.add("IFCCLOSEDSHELL((#%d,#%d))" % tuple(faces))
    brep = s.add("IFCFACETEDBREP(#%d)" % shell)
    body = s.add("IFCSHAPEREPRESENTATION(#15,'Body','Brep',(#%d))" % brep)
    shape = s.add("IFCPRODUCTDEFINITIONSHAPE($,$,(#%d))" % body)
    place = s.add("IFCLOCALPLACEMENT(#19,#14)")
    proxy = s.add("IFCBUILDINGELEMENTPROXY('%s',#5,'%s',$,$,#%d,#%d,$,$)" % (s.gid(), name, place, shape))
    if storey is not None:
        s.contained([proxy], storey)
    return proxy


def brep_loop(out, count):
    s = Step(out, "brep-loop.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    disc_proxy(s, storey, count)
    s.end()


def assembly_depth(out, count):
    s = Step(out, "assembly-depth.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    place = s.add("IFCLOCALPLACEMENT(#19,#14)")
    assemblies = [s.add("IFCELEMENTASSEMBLY('%s',#5,'Assembly %d',$,$,#%d,$,$,$,.TRUSS.)" % (s.gid(), k, place))
                  for k in range(count)]
    beam = s.add("IFCBEAM('%s',#5,'Innermost beam',$,$,#%d,$,$)" % (s.gid(), place))
    for whole, part in zip(assemblies, assemblies[1:] + [beam]):
        s.add("IFCRELAGGREGATES('%s',#5,$,$,#%d,(#%d))" % (s.gid(), whole, part))
    s.contained([assemblies[0]], storey)
    s.end()


def group_depth(out, count):
    s = Step(out, "group-depth.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    proxy = disc_proxy(s, storey, 8)
    groups = [s.add("IFCGROUP('%s',#5,'Group %d',$,$)" % (s.gid(), k)) for k in range(count)]
    for whole, part in zip(groups, groups[1:] + [proxy]):
        s.add("IFCRELASSIGNSTOGROUP('%s',#5,$,$,(#%d),$,#%d)" % (s.gid(), part, whole))
    s.end()


def walls_at_one_spot(out, count):
    s = Step(out, "walls-at-one-spot.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    origin = s.add("IFCCARTESIANPOINT((0.,0.))")
    axis_end = s.add("IFCCARTESIANPOINT((5.,0.))")
    axis = s.add("IFCPOLYLINE((#%d,#%d))" % (origin, axis_end))
    middle = s.add("IFCAXIS2PLACEMENT2D(#%d,$)" % s.add("IFCCARTESIANPOINT((2.5,0.))"))
    profile = s.add("IFCRECTANGLEPROFILEDEF(.AREA.,$,#%d,5.,0.2)" % middle)
    solid = s.add("IFCEXTRUDEDAREASOLID(#%d,#14,#12,3.)" % profile)
    walls = []
    for k in range(count):
        angle = 2.0 * math.pi * k / count
        direction = s.add("IFCDIRECTION((%s,%s,0.))" % (step_real(round(math.cos(angle), 12)),
                                                        step_real(round(math.sin(angle), 12))))
        axes = s.add("IFCAXIS2PLACEMENT3D(#11,#12,#%d)" % direction)
        place = s.add("IFCLOCALPLACEMENT(#%d,#%d)" % (storey - 1, axes))
        # A representation belongs to one product: the items they hold are shared.
        axis_rep = s.add("IFCSHAPEREPRESENTATION(#15,'Axis','Curve2D',(#%d))" % axis)
        body = s.add("IFCSHAPEREPRESENTATION(#15,'Body','SweptSolid',(#%d))" % solid)
        shape = s.add("IFCPRODUCTDEFINITIONSHAPE($,$,(#%d,#%d))" % (axis_rep, body))
        walls.append(s.add("IFCWALLSTANDARDCASE('%s',#5,'Wall %d',$,$,#%d,#%d,$)" % (s.gid(), k, place, shape)))
    for first in range(0, len(walls), 10000):  # lists of a modest length
        s.contained(walls[first:first + 10000], storey)
    for wall, following in zip(walls, walls[1:]):
        s.add("IFCRELCONNECTSPATHELEMENTS('%s',#5,$,$,$,#%d,#%d,(),(),.ATSTART.,.ATSTART.)" % (s.gid(), wall, following))
    s.end()


def straight_wall(s, storey, name):
    """A straight wall 5 m long and 0.2 m thick from the storey's origin along X, its axis and body of its own."""
    origin = s.add("IFCCARTESIANPOINT((0.,0.))")
    axis = s.add("IFCPOLYLINE((#%d,#%d))" % (origin, s.add("IFCCARTESIANPOINT((5.,0.))")))
    middle = s.add("IFCAXIS2PLACEMENT2D(#%d,$)" % s.add("IFCCARTESIANPOINT((2.5,0.))"))
    profile = s.add("IFCRECTANGLEPROFILEDEF(.AREA.,$,#%d,5.,0.2)" % middle)
    solid = s.add("IFCEXTRUDEDAREASOLID(#%d,#14,#12,3.)" % profile)
    place = s.add("IFCLOCALPLACEMENT(#%d,#14)" % (storey - 1))
    axis_rep = s.add("IFCSHAPEREPRESENTATION(#15,'Axis','Curve2D',(#%d))" % axis)
    body = s.add("IFCSHAPEREPRESENTATION(#15,'Body','SweptSolid',(#%d))" % solid)
    shape = s.add("IFCPRODUCTDEFINITIONSHAPE($,$,(#%d,#%d))" % (axis_rep, body))
    return s.add("IFCWALLSTANDARDCASE('%s',#5,'%s',$,$,#%d,#%d,$)" % (s.gid(), name, place, shape))


def walls_on_one_another(out, count):
    s = Step(out, "walls-on-one-another.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    walls = [straight_wall(s, storey, "Wall %d" % k) for k in range(count)]
    for first in range(0, len(walls), 10000):  # lists of a modest length
        s.contained(walls[first:first + 10000], storey)
    for wall, following in zip(walls, walls[1:]):
        s.add("IFCRELCONNECTSPATHELEMENTS('%s',#5,$,$,$,#%d,#%d,(),(),.ATSTART.,.ATSTART.)" % (s.gid(), wall, following))
    s.end()


def wall_per_storey(out, count):
    s = Step(out, "wall-per-storey.ifc")
    storeys = [s.storey("Storey %d" % k, 3.0 * k) for k in range(count)]
    s.storeys_of_building(storeys)
    for k, storey in enumerate(storeys):
        s.contained([straight_wall(s, storey, "Wall %d" % k)], storey)
    s.end()


def shared_element(out, count):
    s = Step(out, "shared-element.ifc")
    storeys = [s.storey("Storey %d" % k, 3.0 * k) for k in range(count)]
    s.storeys_of_building(storeys)
    proxy = disc_proxy(s, storeys[0], 8)
    for storey in storeys[1:]:
        s.contained([proxy], storey)
    s.end()


def shared_assembly(out, count):
    s = Step(out, "shared-assembly.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    place = s.add("IFCLOCALPLACEMENT(#19,#14)")
    shared = s.add("IFCELEMENTASSEMBLY('%s',#5,'Shared assembly',$,$,#%d,$,$,$,.TRUSS.)" % (s.gid(), place))
    proxy = disc_proxy(s, None, 8)
    s.add("IFCRELAGGREGATES('%s',#5,$,$,#%d,(#%d))" % (s.gid(), shared, proxy))
    wholes = [s.add("IFCELEMENTASSEMBLY('%s',#5,'Assembly %d',$,$,#%d,$,$,$,.TRUSS.)" % (s.gid(), k, place))
              for k in range(count)]
    for whole in wholes:
        s.add("IFCRELAGGREGATES('%s',#5,$,$,#%d,(#%d))" % (s.gid(), whole, shared))
    s.contained(wholes, storey)
    s.end()


def assembly_lattice(out, count):
    s = Step(out, "assembly-lattice.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    place = s.add("IFCLOCALPLACEMENT(#19,#14)")
    levels = [[s.add("IFCELEMENTASSEMBLY('%s',#5,'Assembly %d.%d',$,$,#%d,$,$,$,.TRUSS.)" %
                     (s.gid(), level, k, place)) for k in range(2)] for level in range(count)]
    for upper, lower in zip(levels, levels[1:]):
        for whole in upper:
            s.add("IFCRELAGGREGATES('%s',#5,$,$,#%d,(#%d,#%d))" % (s.gid(), whole, lower[0], lower[1]))
    proxy = disc_proxy(s, None, 8)
    for whole in levels[-1]:
        s.add("IFCRELAGGREGATES('%s',#5,$,$,#%d,(#%d))" % (s.gid(), whole, proxy))
    s.contained(levels[0], storey)
    s.end()


def brep_faces(out, count):
    s = Step(out, "brep-faces.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    rings = []
    for z in (0.0, 3.0):
        ring = []
        for k in range(count):
            angle = 2.0 * math.pi * k / count
            ring.append(s.add("IFCCARTESIANPOINT((%s,%s,%s))" % (step_real(round(5.0 * math.cos(angle), 9)),
                                                                 step_real(round(5.0 * math.sin(angle), 9)),
                                                                 step_real(z))))
        rings.append(ring)
    s.contained([prism_proxy(s, *rings, "Prism")], storey)
    s.end()


def torus_grid(count):
    """Rings and segments of a torus mesh of about COUNT triangles (two per grid cell)."""
    cells = max(count // 2, 1)
    rings = max(int(math.sqrt(cells)), 3)
    for divisor in range(rings, 2, -1):
        if cells % divisor == 0 and cells // divisor >= 3:
            return divisor, cells // divisor
    return rings, max((cells + rings - 1) // rings, 3)


def brep_triangles(out, count, items=False):
    s = Step(out, "brep-triangle-items.ifc" if items else "brep-triangles.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    rings, segments = torus_grid(count)
    grid = []
    for i in range(rings):
        u = 2.0 * math.pi * i / rings
        row = []
        for j in range(segments):
            v = 2.0 * math.pi * j / segments
            radius = 1.2 + 0.4 * math.cos(v)
            row.append(s.add("IFCCARTESIANPOINT((%s,%s,%s))" % (step_real(round(radius * math.cos(u), 9)),
                                                               step_real(round(radius * math.sin(u), 9)),
                                                               step_real(round(0.4 + 0.4 * math.sin(v), 9)))))
        grid.append(row)
    faces = []
    for i in range(rings):
        for j in range(segments):
            a, b = grid[i][j], grid[(i + 1) % rings][j]
            c, d = grid[(i + 1) % rings][(j + 1) % segments], grid[i][(j + 1) % segments]
            for loop in ((a, b, c), (a, c, d)):
                poly = s.add("IFCPOLYLOOP((%s))" % ",".join("#%d" % p for p in loop))
                bound = s.add("IFCFACEOUTERBOUND(#%d,.T.)" % poly)
                faces.append(s.add("IFCFACE((#%d))" % bound))
    shells = [[f] for f in faces] if items else [faces]
    breps = [s.add("IFCFACETEDBREP(#%d)" % s.add("IFCCLOSEDSHELL((%s))" % ",".join("#%d" % f for f in shell)))
             for shell in shells]
    body = s.add("IFCSHAPEREPRESENTATION(#15,'Body','Brep',(%s))" % ",".join("#%d" % b for b in breps))
    shape = s.add("IFCPRODUCTDEFINITIONSHAPE($,$,(#%d))" % body)
    place = s.add("IFCLOCALPLACEMENT(#19,#14)")
    proxy = s.add("IFCBUILDINGELEMENTPROXY('%s',#5,'%s',$,$,#%d,#%d,$,$)" % (s.gid(), "Mesh", place, shape))
    s.contained([proxy], storey)
    s.end()


def brep_triangle_items(out, count):
    brep_triangles(out, count, items=True)


def prism_proxy(s, bottom, top, name):
    """A proxy whose faceted brep is the prism between two rings of points of equal count."""
    n = len(bottom)
    loops = [list(reversed(bottom)), top] + [[bottom[k], bottom[(k + 1) % n], top[(k + 1) % n], top[k]]
                                            for k in range(n)]
    faces = []
    for loop in loops:
        poly = s.add("IFCPOLYLOOP((%s))" % ",".join("#%d" % p for p in loop))
        bound = s.add("IFCFACEOUTERBOUND(#%d,.T.)" % poly)
        faces.append(s.add("IFCFACE((#%d))" % bound))
    shell = s.add("IFCCLOSEDSHELL((%s))" % ",".join("#%d" % f for f in faces))
    brep = s.add("IFCFACETEDBREP(#%d)" % shell)
    body = s.add("IFCSHAPEREPRESENTATION(#15,'Body','Brep',(#%d))" % brep)
    shape = s.add("IFCPRODUCTDEFINITIONSHAPE($,$,(#%d))" % body)
    place = s.add("IFCLOCALPLACEMENT(#19,#14)")
    return s.add("IFCBUILDINGELEMENTPROXY('%s',#5,'%s',$,$,#%d,#%d,$,$)" % (s.gid(), name, place, shape))


def property_sets(out, count):
    s = Step(out, "property-sets.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    proxy = disc_proxy(s, storey, 8)
    for k in range(count):
        value = s.add("IFCPROPERTYSINGLEVALUE('Value',$,IFCLABEL('%d'),$)" % k)
        pset = s.add("IFCPROPERTYSET('%s',#5,'Pset_Generated_%d',$,(#%d))" % (s.gid(), k, value))
        s.add("IFCRELDEFINESBYPROPERTIES('%s',#5,$,$,(#%d),#%d)" % (s.gid(), proxy, pset))
    s.end()


def set_properties(out, count):
    s = Step(out, "set-properties.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    proxy = disc_proxy(s, storey, 8)
    values = [s.add("IFCPROPERTYSINGLEVALUE('Value_%d',$,IFCLABEL('%d'),$)" % (k, k)) for k in range(count)]
    pset = s.add("IFCPROPERTYSET('%s',#5,'Pset_Generated',$,(%s))" % (s.gid(), ",".join("#%d" % v for v in values)))
    s.add("IFCRELDEFINESBYPROPERTIES('%s',#5,$,$,(#%d),#%d)" % (s.gid(), proxy, pset))
    s.end()


def long_string(out, count):
    s = Step(out, "long-string.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    disc_proxy(s, storey, 8, "x" * (count * 1000000))
    s.end()


def folded_string(out, count):
    s = Step(out, "folded-string.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    line = "x" * 77 + "''"
    disc_proxy(s, storey, 8, "\n".join([line] * (count * 1000000 // 78)))
    s.end()


def long_property(out, count):
    s = Step(out, "long-property.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    proxy = disc_proxy(s, storey, 8)
    value = s.add("IFCPROPERTYSINGLEVALUE('Text',$,IFCTEXT('%s'),$)" % ("t" * (count * 1000000)))
    pset = s.add("IFCPROPERTYSET('%s',#5,'Pset_Long',$,(#%d))" % (s.gid(), value))
    s.add("IFCRELDEFINESBYPROPERTIES('%s',#5,$,$,(#%d),#%d)" % (s.gid(), proxy, pset))
    s.end()


def wall_property_sets(out, count):
    s = Step(out, "wall-property-sets.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    wall = straight_wall(s, storey, "Wall")
    s.contained([wall], storey)
    for k in range(count):
        value = s.add("IFCPROPERTYSINGLEVALUE('Value',$,IFCLABEL('%d'),$)" % k)
        pset = s.add("IFCPROPERTYSET('%s',#5,'Pset_Generated_%d',$,(#%d))" % (s.gid(), k, value))
        s.add("IFCRELDEFINESBYPROPERTIES('%s',#5,$,$,(#%d),#%d)" % (s.gid(), wall, pset))
    s.end()


# The head of an ifcXML file whose DTD holds the internal subset given (an entity, an attribute list).
_XML_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE ex:iso_10303_28 [{subset}]>
<ex:iso_10303_28 xmlns:ex="urn:iso.org:standard:10303:part(28):version(2):xmlschema:common" \
xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns="http://www.iai-tech.org/ifcXML/IFC2x2/FINAL" \
version="2.0">
<uos id="uos_1" configuration="i-ifc2x2">
"""


def xml_default(out, count):
    out.write(_XML_HEAD.format(subset='<!ATTLIST IfcLengthMeasure pad CDATA "%s">' % ("x" * 1000000)))
    for k in range((count + 2) // 3):
        out.write('<IfcCartesianPoint id="i%d"><Coordinates><IfcLengthMeasure>%d.</IfcLengthMeasure>'
                  '<IfcLengthMeasure>0.</IfcLengthMeasure><IfcLengthMeasure>0.</IfcLengthMeasure>'
                  '</Coordinates></IfcCartesianPoint>\n' % (k + 1, k))
    out.write("</uos>\n</ex:iso_10303_28>\n")


def entities(out, count):
    out.write(_XML_HEAD.format(subset='<!ENTITY big "%s">' % ("x" * 100000)))
    for k in range(count):
        out.write('<IfcPerson id="i%d"><FamilyName>&big;</FamilyName></IfcPerson>\n' % (k + 1))
    out.write("</uos>\n</ex:iso_10303_28>\n")


def l_prism_proxy(s, storey, inner):
    """A proxy whose faceted brep is an L prism 1 x 2 x 2 with its inner corner at x = INNER."""
    corners = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (inner, 1.0), (inner, 2.0), (0.0, 2.0)]
    rings = [[s.add("IFCCARTESIANPOINT((%s,%s,%s))" % (step_real(x), step_real(y), step_real(z))) for x, y in corners]
             for z in (0.0, 2.0)]
    return prism_proxy(s, *rings, "L prism")


def distinct_parts(out, count):
    """COUNT proxies, each an L prism of its own (its inner corner elsewhere): COUNT generated library parts."""
    s = Step(out, "distinct-parts.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    proxies = [l_prism_proxy(s, storey, round(0.1 + 0.8 * (k + 0.5) / count, 9)) for k in range(count)]
    for first in range(0, len(proxies), 10000):
        s.contained(proxies[first:first + 10000], storey)
    s.end()


def rectangle_solid(s, x0, y0, x1, y1, depth):
    """A product shape: the rectangle extruded up by DEPTH."""
    points = [s.add("IFCCARTESIANPOINT((%s,%s))" % (step_real(x), step_real(y)))
              for x, y in ((x0, y0), (x1, y0), (x1, y1), (x0, y1))]
    line = s.add("IFCPOLYLINE((%s))" % ",".join("#%d" % p for p in points + points[:1]))
    profile = s.add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#%d)" % line)
    solid = s.add("IFCEXTRUDEDAREASOLID(#%d,#14,#12,%s)" % (profile, step_real(depth)))
    body = s.add("IFCSHAPEREPRESENTATION(#15,'Body','SweptSolid',(#%d))" % solid)
    return s.add("IFCPRODUCTDEFINITIONSHAPE($,$,(#%d))" % body)


def opened_slab(s, x0, y0, width, length, holes):
    """A slab WIDTH x LENGTH, 0.25 thick, at (X0, Y0) with an opening 0.5 x 0.5 through it at each (x, y) of HOLES
    (openings across the slab's edge stay subtractions of their own; one inside it becomes a hole of its outline)."""
    place = s.add("IFCLOCALPLACEMENT(#19,#14)")
    slab = s.add("IFCSLAB('%s',#5,'Slab',$,$,#%d,#%d,$,.FLOOR.)" %
                 (s.gid(), place, rectangle_solid(s, x0, y0, x0 + width, y0 + length, 0.25)))
    for x, y in holes:
        shape = rectangle_solid(s, x, y, x + 0.5, y + 0.5, 0.25)
        opening = s.add("IFCOPENINGELEMENT('%s',#5,$,$,'Opening',#%d,#%d,$)" %
                        (s.gid(), s.add("IFCLOCALPLACEMENT(#%d,#14)" % place), shape))
        s.add("IFCRELVOIDSELEMENT('%s',#5,$,$,#%d,#%d)" % (s.gid(), slab, opening))
    return slab


def slab_openings(out, count):
    """One slab COUNT + 1 metres long with COUNT openings across its edge: COUNT subtractions from one slab."""
    s = Step(out, "slab-openings.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    holes = [(0.75 + k, -0.25) for k in range(count)]
    s.contained([opened_slab(s, 0.0, 0.0, count + 1.0, 2.0, holes)], storey)
    s.end()


def opened_slabs(out, count):
    """COUNT slabs side by side, each with one opening across its edge: COUNT subtractions from as many slabs."""
    s = Step(out, "opened-slabs.ifc")
    storey = s.storey("Ground Floor", 0.0)
    s.storeys_of_building([storey])
    row = int(math.ceil(math.sqrt(count)))
    slabs = []
    for k in range(count):
        x, y = 2.0 * (k % row), 2.0 * (k // row)
        slabs.append(opened_slab(s, x, y, 2.0, 2.0, [(x + 0.75, y - 0.25)]))
    for first in range(0, len(slabs), 10000):
        s.contained(slabs[first:first + 10000], storey)
    s.end()

KINDS = {"distinct-parts": distinct_parts, "slab-openings": slab_openings, "opened-slabs": opened_slabs,
         "storeys": storeys, "brep-loop": brep_loop, "assembly-depth": assembly_depth, "group-depth": group_depth,
         "shared-element": shared_element, "shared-assembly": shared_assembly, "assembly-lattice": assembly_lattice,
         "brep-faces": brep_faces, "brep-triangles": brep_triangles,
         "brep-triangle-items": brep_triangle_items, "property-sets": property_sets,
         "set-properties": set_properties, "long-string": long_string, "folded-string": folded_string,
         "long-property": long_property,
         "wall-property-sets": wall_property_sets,
         "xml-default": xml_default, "entities": entities, "walls-at-one-spot": walls_at_one_spot,
         "walls-on-one-another": walls_on_one_another, "wall-per-storey": wall_per_storey}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in KINDS or not sys.argv[2].isdigit() or int(sys.argv[2]) < 1:
        sys.stderr.write(__doc__)
        return 2
    with open(sys.argv[3], "w", encoding="utf-8", newline="\n") as out:
        KINDS[sys.argv[1]](out, int(sys.argv[2]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
