#!/usr/bin/env python3
"""A wall's property set imported and exported again, whose complex property has a member named as one of the set's
single values but in other letter case: property names are compared ignoring case, so the member is left out of
the written complex property and the set's single value stays as it was. The written file passes the checker.

usage: pset_names_case.py --ifc2x2 PROGRAM --ifc FILE --out FOLDER --checker SCRIPT --schema FILE
"""
import re
import sys

from pset_trip import trip


def main():
    instances = trip()

    def members(references):
        return [instances[n] for n in re.findall(r"#(\d+)", references)]

    sets = [body for entity, body in instances.values()
            if entity == "IFCPROPERTYSET" and ",'Office_Special'," in body]
    if len(sets) != 1:
        sys.exit(f"{len(sets)} sets named Office_Special were written, expected 1")
    listed = members(sets[0].rsplit("(", 1)[1])
    singles = [body for entity, body in listed if entity == "IFCPROPERTYSINGLEVALUE"]
    complexes = [body for entity, body in listed if entity == "IFCCOMPLEXPROPERTY"]
    failures = []
    if singles != ["'Width',$,IFCLABEL('A'),$"]:
        failures.append(f"the set's single values are {singles}, expected only 'Width' with 'A'")
    if len(complexes) != 1 or not complexes[0].startswith("'Frame',$,'Usage',"):
        failures.append(f"the set's complex properties are {complexes}, expected 'Frame'")
    else:
        inside = [body for entity, body in members(complexes[0].rsplit("(", 1)[1])]
        if inside != ["'Depth',$,IFCLABEL('D'),$"]:
            failures.append(f"the complex property holds {inside}, expected only 'Depth' with 'D'")
    if failures:
        sys.exit("\n".join(failures))
    print("OK")


if __name__ == "__main__":
    main()
