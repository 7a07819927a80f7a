#!/usr/bin/env python3
"""The wall tool's IFC page through the command line: the rows of Pset_WallCommon whose values come from a list.
A value chosen from a row's list becomes the wall default's data; a row whose value is not in its list takes the
list's first value when it is selected, without a notice, so closing the page then stores nothing; switching that
row on stores the value it took. The default's data is read as the texts its stream holds.

usage: settings_value_lists.py --ifc2x2 PROGRAM --project FILE --out FOLDER
"""
import base64
import json
import os
import re
import subprocess
import sys

from script_arguments import required_arguments

# The page (dialog 32426): item 3 the tree (entry 4: Pset_WallCommon), 13 the parameter list (rows in the set's
# order: 1 Reference, 2 AcousticRating, 3 FireRating), 12 the value-list pop-up of the selected row.
CASES = [
    ("a value chosen from FireRating's list", ["select 13 3", "select 12 3"], ["FireRating", "REI 90"]),
    ("AcousticRating selected only: its first value taken silently", ["select 13 2"], []),
    ("AcousticRating switched on after it took its first value", ["hit 13 2 1"], ["AcousticRating", "Rw 30 dB"]),
    ("FireRating switched on, then another value chosen", ["hit 13 3 1", "select 12 5"], ["FireRating", "REI 180"]),
]


def stored_texts(project):
    """The printable texts of the wall defaults' add-on data, without the stream's record marks."""
    texts = []
    for default in json.load(open(project)).get("defaults", {}).get("wall", []):
        for data in default.get("addOnData", []):
            raw = base64.b64decode(data["data"])
            texts += [t.decode("latin-1") for t in re.findall(rb"[ -~]{4,}", raw) if t not in (b"TSTA", b"RNTA")]
    return texts


def main():
    args = required_arguments("--ifc2x2", "--project", "--out")
    failures = []
    for n, (what, actions, expected) in enumerate(CASES, 1):
        answers = os.path.join(args.out, f"answers-{n}.txt")
        with open(answers, "w") as f:
            f.write("dialog 32426\n  select 3 4\n" + "".join(f"  {a}\n" for a in actions) + "  ok\n")
        saved = os.path.join(args.out, f"project-{n}.json")
        run = subprocess.run([args.ifc2x2, "--home", os.path.join(args.out, "home"), "--answers", answers,
                              "settings", "1", args.project, "-o", saved],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0 or "closed with OK" not in run.stderr:
            failures.append(f"{what}: the run exited {run.returncode}\n{run.stderr}")
            continue
        texts = stored_texts(saved)
        if expected:
            shown = texts[texts.index("Pset_WallCommon"):] if "Pset_WallCommon" in texts else []
            properties = [t for t in shown if t not in ("Pset_WallCommon", "VSRP") and not t.startswith("Ifc")]
            if properties != expected:
                failures.append(f"{what}: the default stores {texts}, expected {expected}")
        elif any(t in ("AcousticRating", "Rw 30 dB") for t in texts):
            failures.append(f"{what}: the default stores {texts}, expected nothing of the row")
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
