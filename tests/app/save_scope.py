#!/usr/bin/env python3
"""The "Save element" choice of the options dialog, through the command line: the example house, with one of its
layers hidden, another story current and a wall, a window and a zone selected, is exported once with each of the
five choices. Which of the host's elements each file holds is judged against the project file itself: "All"
writes every element; "All visible" leaves out those on the hidden layer; "All on current story" those of the
other stories; "All visible on current story" both; "All selected" writes the selected elements alone. An element
is found in a file by its tag (the host GUID) or, for a zone, by the space of its number. Every file passes the
checker.

usage: save_scope.py --ifc2x2 PROGRAM --project FILE --out FOLDER --ifccheck CHECKER --schema SCHEMA
"""
import json
import os
import re
import subprocess
import sys

from concurrent_home import checker_rejections
from script_arguments import required_arguments

# The radio buttons under "Save element:" (the options dialog's items), in the order of the choices.
SCOPES = (("all", 47), ("all visible", 48), ("all on current story", 49), ("all visible on current story", 50),
          ("all selected", 51))
HIDDEN_LAYER = "Structure"
CURRENT_STORY = 1
SELECTED = ("00000000-0000-4000-8000-000000000005", "00000000-0000-4000-8000-000000000043",
            "00000000-0000-4000-8000-000000000093")
TAG = re.compile(r"'([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{2}-[0-9A-Fa-f]{2}-[0-9A-Fa-f]{12})'")
SPACE = re.compile(r"^#\d+=IFCSPACE\('[^']*',#\d+,'([^']*)'", re.M)
ELEMENT_LINE = re.compile(r"^#\d+=IFC(?!REL|OPENINGELEMENT)\w+\(.*$", re.M)


def key(guid):
    return guid.replace("-", "").upper()


def written_elements(step, project):
    """The host elements (by GUID key) that the file holds: by the tag of an element, a zone by its space."""
    tags = {key(tag) for line in ELEMENT_LINE.findall(step) for tag in TAG.findall(line)}
    numbers = set(SPACE.findall(step))
    found = set()
    for element in project["elements"]:
        if key(element["guid"]) in tags or (element["type"] == "zone" and element.get("number") in numbers):
            found.add(key(element["guid"]))
    return found


def main():
    args = required_arguments("--ifc2x2", "--project", "--out", "--ifccheck", "--schema")

    with open(args.project, encoding="utf-8") as f:
        project = json.load(f)
    folder = os.path.dirname(os.path.abspath(args.project))
    project["libraries"] = [os.path.join(folder, library) for library in project["libraries"]]
    layers = project["attributes"]["layers"]
    hidden = next(i for i, layer in enumerate(layers) if layer["name"] == HIDDEN_LAYER) + 1
    layers[hidden - 1]["hidden"] = True
    project["currentStory"] = CURRENT_STORY
    project["selection"] = list(SELECTED)
    variant = os.path.join(args.out, "house-hidden-layer-story-1-selection.json")
    with open(variant, "w", encoding="utf-8") as f:
        json.dump(project, f, indent=1)

    def passes(element, scope):
        visible = element["layer"] != hidden
        on_story = element["story"] == CURRENT_STORY
        return {"all": True, "all visible": visible, "all on current story": on_story,
                "all visible on current story": visible and on_story,
                "all selected": element["guid"] in SELECTED}[scope]

    failures = []
    written = {}
    for scope, item in SCOPES:
        answers = os.path.join(args.out, f"answers-{item}.txt")
        with open(answers, "w") as f:
            f.write(f"dialog 32590\n  click {item}\n  ok\n")
        target = os.path.join(args.out, f"scope-{item}.ifc")
        run = subprocess.run([args.ifc2x2, "--home", os.path.join(args.out, f"home-{item}"), "--quiet",
                              "--answers", answers, "export", variant, "-o", target],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            print(f"the export with '{scope}' failed:\n{run.stdout}{run.stderr}")
            return 1
        failures += checker_rejections(args.ifccheck, args.schema, [target])
        with open(target, encoding="latin-1") as f:
            written[scope] = written_elements(f.read(), project)

    every = written["all"]
    if len(every) < 40:
        failures.append(f"the export of everything holds only {len(every)} of the house's elements")
    by_key = {key(e["guid"]): e for e in project["elements"]}
    for scope, _ in SCOPES[1:]:
        wanted = {k for k in every if passes(by_key[k], scope)}
        if not wanted:
            failures.append(f"'{scope}' leaves no element to judge it by")
        for k in sorted(wanted - written[scope]):
            failures.append(f"'{scope}' leaves out the {by_key[k]['type']} {by_key[k]['guid']}")
        for k in sorted(written[scope] - wanted):
            failures.append(f"'{scope}' writes the {by_key[k]['type']} {by_key[k]['guid']} (story "
                            f"{by_key[k]['story']}, layer {by_key[k]['layer']})")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
