#!/usr/bin/env python3
"""Where the bytes of an IFC file go: the instances of each kind of content the export writes of every element
whatever its source carried, each with what it names, and the rest.

    export_bytes.py FILE.ifc|FILE.ifcxml ...

Kinds, each counted once, in this order: space boundaries (the relationships with their connection geometry),
bodies written as faceted breps (doors and windows with "door/window as BREP" on, library parts whose body is
faces; in place of a body the file may have given otherwise), "PSet_Draughting" sets with their members and
relationships, bounding-box representations with their boxes, material associations with the layer-set usages,
sets and layers they name, door and window styles, the units, and the connection curves of wall connections.
"header" is the STEP header (or, in ifcXML, the text outside the instances), "rest" everything else. Shared
instances (points, directions, contexts, the owner history) count under the first kind that reaches them, or under
"rest" when they stop the walk or the rest names them too.
"""
import collections
import re
import sys

_ELEMENTS = {"IFCWALLSTANDARDCASE", "IFCWALL", "IFCSLAB", "IFCCOLUMN", "IFCBEAM", "IFCDOOR", "IFCWINDOW",
             "IFCSPACE", "IFCBUILDINGSTOREY", "IFCOPENINGELEMENT", "IFCROOF", "IFCSTAIR", "IFCCOVERING",
             "IFCBUILDINGELEMENTPROXY", "IFCFURNISHINGELEMENT"}
_SHARED = {"IFCOWNERHISTORY", "IFCGEOMETRICREPRESENTATIONCONTEXT", "IFCDIRECTION", "IFCAXIS2PLACEMENT3D"}


def read(path):
    """({id: (ENTITY, text of its attributes, bytes)}, ids named by a text, bytes outside the instances)."""
    text = open(path, encoding="utf-8", errors="replace").read()
    instances = {}
    if path.lower().endswith(".ifcxml"):
        for m in re.finditer(r"\n[ \t]*<(Ifc\w+) id=\"([^\"]+)\"[^>]*>(.*?)</\1>", text, re.S):
            instances[m.group(2)] = (m.group(1).upper(), m.group(3), len(m.group(0)))
        names = lambda body: re.findall(r"ref=\"([^\"]+)\"", body)
    else:
        for m in re.finditer(r"^#(\d+)=(\w+)\((.*)\);$", text, re.M):
            instances[m.group(1)] = (m.group(2), m.group(3), len(m.group(0)) + 1)
        names = lambda body: re.findall(r"#(\d+)", body)
    return instances, names, len(text) - sum(n for _, _, n in instances.values())


def account(path):
    instances, names, outside = read(path)
    kind_of, roots_of_kinds = {}, set()

    def walk(roots, stop, kind):
        roots_of_kinds.update(roots)
        todo = list(roots)
        while todo:
            i = todo.pop()
            if i in kind_of or i not in instances or instances[i][0] in stop:
                continue
            kind_of[i] = kind
            todo += names(instances[i][1])

    def of(entity, holding=None):
        return [i for i, (e, body, _) in instances.items() if e == entity and (holding is None or holding in body)]

    def relating(sets):
        return [i for i in of("IFCRELDEFINESBYPROPERTIES") if any(r in sets for r in names(instances[i][1]))]

    walk(of("IFCRELSPACEBOUNDARY"), _SHARED | _ELEMENTS, "space boundaries")
    walk(of("IFCSHAPEREPRESENTATION", "Brep"), _SHARED, "breps")
    draughting = of("IFCPROPERTYSET", "PSet_Draughting")
    walk(relating(draughting) + draughting, _SHARED | _ELEMENTS, "draughting sets")
    walk(of("IFCSHAPEREPRESENTATION", "BoundingBox"), _SHARED, "bounding boxes")
    walk(of("IFCRELASSOCIATESMATERIAL"), _SHARED | _ELEMENTS, "materials")
    walk(of("IFCDOORSTYLE") + of("IFCWINDOWSTYLE"), _SHARED | _ELEMENTS, "door/window styles")
    walk(of("IFCUNITASSIGNMENT"), set(), "units")
    walk([r for i in of("IFCRELCONNECTSPATHELEMENTS") for r in names(instances[i][1])
          if instances.get(r, ("",))[0] == "IFCCONNECTIONCURVEGEOMETRY"], _SHARED, "connection curves")
    # An instance that the rest names as well (a point of a wall's profile that a connection curve ends on) is the
    # rest's: the kinds above hold only what would go with them.
    named_by_rest = {r for i, (_, body, _) in instances.items() if i not in kind_of for r in names(body)}
    for i in named_by_rest - roots_of_kinds:
        kind_of.pop(i, None)
    bytes_of = collections.Counter({"header": outside})
    for i, (_, _, n) in instances.items():
        bytes_of[kind_of.get(i, "rest")] += n
    return bytes_of


def main(paths):
    if not paths:
        print(__doc__)
        return 2
    for path in paths:
        bytes_of = account(path)
        print(f"{path}: {sum(bytes_of.values())} bytes")
        for kind, n in bytes_of.most_common():
            print(f"  {kind:<20}{n:8d}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
