#!/usr/bin/env python3
"""The example house exported with a conversion configuration whose doors get two area quantities in square inches
and a length quantity: each door's quantities are one element quantity, the square-inch unit is made once for the
whole export and every area quantity of every door refers to it, and the written file passes the checker.

usage: configured_area_unit.py --ifc2x2 PROGRAM --project FILE --out FOLDER --checker SCRIPT --schema FILE
"""
import os
import re
import subprocess
import sys

from script_arguments import required_arguments

CONFIG = """<Ifc_Pset_Config>
  <Groups>
    <Group Name="Doors">
      <LibName Type="Door" Name="*"/>
    </Group>
  </Groups>
  <Mapping>
    <Command Name="Save">
      <Group Name="Doors">
        <IfcElementQuantity MethodOfMeasurement="QtoDoor">
          <IfcQuantityArea Name="AreaOne" Type="IfcAreaMeasure" QVPARAMNAME="A" QVPARAMTYPE="Length" Unit="SQUARE_INCH"/>
          <IfcQuantityArea Name="AreaTwo" Type="IfcAreaMeasure" QVPARAMNAME="B" QVPARAMTYPE="Length" Unit="SQUARE_INCH"/>
          <IfcQuantityLength Name="Len" Type="IfcLengthMeasure" QVPARAMNAME="A" QVPARAMTYPE="Length"/>
        </IfcElementQuantity>
      </Group>
    </Command>
  </Mapping>
</Ifc_Pset_Config>
"""


def main():
    args = required_arguments("--ifc2x2", "--project", "--out", "--checker", "--schema")
    config = os.path.join(args.out, "config.xml")
    with open(config, "w") as f:
        f.write(CONFIG)
    answers = os.path.join(args.out, "answers.txt")
    # Custom Property Set page: item 35 switches the configuration on, item 37 holds its path.
    with open(answers, "w") as f:
        f.write(f'dialog 32590\n  check 35 on\n  text 37 "{config}"\n  ok\n')
    exported = os.path.join(args.out, "house.ifc")
    run = subprocess.run([args.ifc2x2, "--home", os.path.join(args.out, "home"), "--answers", answers, "export",
                          args.project, "-o", exported], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        sys.exit(f"the export exited {run.returncode}\n{run.stdout}{run.stderr}")
    checked = subprocess.run(["python3", args.checker, "--schema", args.schema, exported], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    if checked.returncode != 0:
        sys.exit(f"the checker refused {exported}:\n{checked.stdout}{checked.stderr}")

    instances = {}
    with open(exported) as f:
        for line in f:
            match = re.match(r"#(\d+)=(\w+)\((.*)\);\s*$", line)
            if match:
                instances[match.group(1)] = (match.group(2), match.group(3))
    failures = []
    units = [n for n, (entity, body) in instances.items()
             if entity == "IFCCONVERSIONBASEDUNIT" and ".AREAUNIT.,'SQUARE_INCH'" in body]
    if len(units) != 1:
        failures.append(f"{len(units)} square-inch units were written, expected 1")
    quantity_sets = [body for entity, body in instances.values()
                     if entity == "IFCELEMENTQUANTITY" and ",'QtoDoor',$,'QtoDoor'," in body]
    if len(quantity_sets) != 2:
        failures.append(f"{len(quantity_sets)} door quantity sets were written, expected 2 (one per door)")
    for body in quantity_sets:
        members = [instances[n] for n in re.findall(r"#(\d+)", body.rsplit("(", 1)[1])]
        names = [re.match(r"'([^']*)'", b).group(1) for _, b in members]
        if names != ["AreaOne", "AreaTwo", "Len"]:
            failures.append(f"a door's quantity set holds {names}, expected AreaOne, AreaTwo, Len")
        for entity, b in members:
            if entity == "IFCQUANTITYAREA":
                unit = re.match(r"'[^']*',\$,#(\d+),", b)
                if not unit or unit.group(1) not in units:
                    failures.append(f"the area quantity {b} does not refer to the one square-inch unit")
    if failures:
        sys.exit("\n".join(failures))
    print("OK")


if __name__ == "__main__":
    main()
