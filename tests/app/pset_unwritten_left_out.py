#!/usr/bin/env python3
"""A wall's property sets imported and exported again, whose values are partly of a kind the export does not write
(compound plane angles): a set none of whose properties is written and a complex property none of whose members is
written are left out (the schema wants one property in each), while the written values stay where the file had
them. The export succeeds and the written file passes the checker.

usage: pset_unwritten_left_out.py --ifc2x2 PROGRAM --ifc FILE --out FOLDER --checker SCRIPT --schema FILE
"""
import re
import sys

from pset_trip import trip


def main():
    instances = trip()
    failures = []

    def members(body):
        return [instances[n] for n in re.findall(r"#(\d+)", body.rsplit("(", 1)[1])]

    def sets_named(name):
        return [body for entity, body in instances.values()
                if entity == "IFCPROPERTYSET" and f",'{name}'," in body]

    # What the file holds, by set: the values the export writes (labels, booleans) and nothing else.
    expected = {
        "Only_Unset": None,
        "Mixed": ["IFCPROPERTYSINGLEVALUE 'Kept',$,IFCLABEL('K'),$"],
        "Pset_WallCommon": ["IFCPROPERTYSINGLEVALUE 'FireRating',$,IFCLABEL('REI 90'),$",
                            "IFCPROPERTYSINGLEVALUE 'IsExternal',$,IFCBOOLEAN(.T.),$"],
    }
    for name, properties in expected.items():
        written = sets_named(name)
        if properties is None:
            if written:
                failures.append(f"the set {name} is written ({written}); none of its properties can be")
            continue
        if len(written) != 1:
            failures.append(f"{len(written)} sets named {name} were written, expected 1")
            continue
        got = [f"{entity} {body}" for entity, body in members(written[0])]
        if got != properties:
            failures.append(f"the set {name} holds {got}, expected {properties}")
    complexes = [body for entity, body in instances.values()
                 if entity == "IFCCOMPLEXPROPERTY" and re.match(r"'(Hollow|Outer|Inner)'", body)]
    if complexes:
        failures.append(f"complex properties without a written member are written: {complexes}")
    # No relation is left pointing at a set that is not there.
    for entity, body in instances.values():
        if entity == "IFCRELDEFINESBYPROPERTIES":
            target = re.search(r"#(\d+)\s*$", body).group(1)
            if instances.get(target, ("",))[0] != "IFCPROPERTYSET":
                failures.append(f"a property relation points at #{target}, which is no property set")
    if failures:
        sys.exit("\n".join(failures))
    print("OK")


if __name__ == "__main__":
    main()
