#!/usr/bin/env python3
"""Checks the add-on's layering: every folder of addon/ includes only folders below it, never one above it
and never in a circle. The order is the add-on's layer order, bottom first; folders on one line are side by
side and may not include each other. Inside elements/ the element families follow an order of their own by
the same rule."""
import pathlib
import re
import sys

LAYERS = [
    ["hostlayer", "math", "resources"],
    ["foundation"],
    ["services"],
    ["shell"],
    ["edm"],
    ["binding"],
    ["geometry"],
    ["psets"],
    ["tree"],
    ["export", "import"],
    ["libparts"],
    ["elements"],
    ["ui"],
    ["zones"],
    ["fuzz"],  # the fuzz targets of the stored-data readers sit on top and may reach any layer
]
# The element families inside elements/, bottom first: the opening and recess import that the wall, slab, roof
# and object importers call; the steps every element converter shares (objects/); the families; the roofs,
# which read the slab family's root-type reference. Files at the root of elements/ (the converter table, which
# the families fill, and the record steps below them) and the fuzz targets stand outside this order.
FAMILIES = [
    ["openings"],
    ["objects"],
    ["grids", "site", "slabs", "spaces", "walls"],
    ["roofs"],
]
# Headers of the platform stand-ins and of the standard library are outside the check.
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def level_of(folder):
    for level, names in enumerate(LAYERS):
        if folder in names:
            return level
    return None


def family_of(parts):
    """The element family of a path inside addon/ (parts without the file name's folder split), or None."""
    if len(parts) < 3 or parts[0] != "elements":
        return None
    for level, names in enumerate(FAMILIES):
        if parts[1] in names:
            return level, parts[1]
    return None


def family_faults(path, parts, targets):
    own = family_of(parts)
    if own is None:
        return []
    faults = []
    for target in targets:
        other = family_of(tuple(target.split("/")))
        if other is None or other[1] == own[1]:
            continue
        if other[0] >= own[0]:
            faults.append(f"{path}: the family '{own[1]}' includes \"{target}\" from a family above or beside it")
    return faults


def main(root):
    addon = pathlib.Path(root) / "addon"
    faults = []
    for path in sorted(addon.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".inc") or not path.is_file():
            continue
        parts = path.relative_to(addon).parts
        if len(parts) < 2:
            continue  # the library's own files at the top may include everything
        folder = parts[0]
        own = level_of(folder)
        if own is None:
            faults.append(f"{path}: folder '{folder}' has no place in the layer order")
            continue
        targets = INCLUDE.findall(path.read_text(errors="replace"))
        faults.extend(family_faults(path, parts, targets))
        for target in targets:
            head = target.split("/")[0]
            if head == folder or "/" not in target:
                continue
            other = level_of(head)
            if other is None:
                continue  # a platform header (hostkit/, win/, edmkit/) or a generated one
            if other > own or (other == own and head != folder):
                faults.append(f"{path}: includes \"{target}\" from the layer above or beside it")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} layering faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
