#!/usr/bin/env python3
"""Checks the add-on's layering: every folder of addon/ includes only folders below it, never one above it
and never in a circle. The order is the add-on's layer order, bottom first; folders on one line are side by
side and may not include each other."""
import pathlib
import re
import sys

LAYERS = [
    ["hostlayer", "math", "resources"],
    ["foundation"],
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
# Headers of the platform stand-ins and of the standard library are outside the check.
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def level_of(folder):
    for level, names in enumerate(LAYERS):
        if folder in names:
            return level
    return None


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
        for target in INCLUDE.findall(path.read_text(errors="replace")):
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
