#!/usr/bin/env python3
"""A real property made on the IFC page of the wall tool's settings keeps every digit typed for it.

For each value of a table, runs `ifc2x2 settings 1 PROJECT -o SAVED` with answers that make a property "Tiny" of
type Real in a new property set "Q" (the page's "Create New Property" dialog), type the value into its real
field and close with OK; then reads the wall default's stored page data (base64 in the saved project) and checks
that the value text stored for "Tiny" reads back as the value typed.

usage: settings_real_property_digits.py --ifc2x2 PROGRAM --project FILE --out FOLDER
"""
import base64
import json
import os
import struct
import subprocess
import sys

from script_arguments import required_arguments

PAGE_ANSWERS = """dialog 32426
  click 4
  select 3 5
  select 13 1
  real 9 {value}
  ok
dialog 32425
  text 6 "Q"
  text 8 "Tiny"
  select 10 3
  ok
"""
VALUES = ["1.23456789", "0.0000004", "-2.5", "123456.000001"]
DATA_TYPE = b"\x07\x00\x00\x00IfcReal"  # the stored data type of the value, a text of its own length


def stored_value(project):
    """The value text stored for the property Tiny in the wall default's page data, or None."""
    with open(project, encoding="utf-8") as f:
        data = json.load(f)
    for block in data.get("defaults", {}).get("wall", [{}])[0].get("addOnData", []):
        raw = base64.b64decode(block["data"])
        start = raw.find(b"Tiny")
        end = raw.find(DATA_TYPE, start) if start >= 0 else -1
        # The value text just before its data type, after its four-byte length.
        for length in range(1, 64):
            if end - length - 4 > start and struct.unpack_from("<i", raw, end - length - 4)[0] == length:
                return raw[end - length:end].decode("latin-1")
    return None


def main():
    args = required_arguments("--ifc2x2", "--project", "--out")
    failures = []
    for n, value in enumerate(VALUES):
        answers = os.path.join(args.out, f"answers-{n}.txt")
        saved = os.path.join(args.out, f"saved-{n}.json")
        with open(answers, "w") as f:
            f.write(PAGE_ANSWERS.format(value=value))
        run = subprocess.run([args.ifc2x2, "--home", os.path.join(args.out, "home"), "--answers", answers,
                              "settings", "1", args.project, "-o", saved],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
        if run.returncode != 0:
            failures.append(f"{value}: settings exited {run.returncode}: {run.stderr}")
            continue
        text = stored_value(saved)
        if text is None:
            failures.append(f"{value}: no value stored for the property Tiny")
            continue
        try:
            got = float(text)
        except ValueError:
            failures.append(f"{value}: the stored value {text!r} is no number")
            continue
        if abs(got - float(value)) > 1e-12 * max(1.0, abs(float(value))):
            failures.append(f"{value}: stored as {text!r}")
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
