#!/usr/bin/env python3
"""The round-trip oracle: host projects generated from seeds (oracle_project) go through the whole system, and
properties that must hold for every project are checked; a failure is shrunk to the smallest project that still
fails.

A seed picks the project (its stories and items, see tests/support/OracleProject.h) and the export options (length
and angle unit, the site choices, the check boxes of the options dialog's Export page, the export filter, STEP or
ifcXML, a new project with or without the example's library). For each seed:

  roundtrip  export, the checker (and for ifcXML the validator), import into a new project, export again:
             the same host elements by type, and roundtrip_compare.py's comparison of the two files (products by
             GlobalId with their places, boxes within 1 mm, materials, properties, quantities, fillings,
             connections, containment, space boundaries), less the losses it names and those LIMITS and
             DESIGNED below name;
  twice      the project exported twice gives the same file up to time stamps and the GlobalIds each export
             makes anew (compared by their order of first use);
  units      the export in millimetres is the export in metres, scaled: every place, box and elevation;
  order      the same elements drawn in another order give the same products, places and relations;
  change     the project imported into a new project (which keeps the GlobalIds) and exported; one column, beam,
             object, lamp, slab or roof of it moved and exported again: exactly one product differs;
  building   the export read by an independent geometry engine (--reader) is the host's own 3D model of the
             project (--host-model): every product's box and volume, the storeys' levels, the grids' axes and
             placements, the openings through their elements, the space boundaries in their zones' faces, the
             property values' types (building_check.py); in the seed's length unit and in inches (its volume
             and area quantities in cubic and square feet); the import of the export in the seed's unit makes its doors and windows
             mirrored as the file says.

    roundtrip_oracle.py run (--seeds 1,2,3 | --random N [--first S]) --ifc2x2 CMD --generator GEN --out DIR
                        --schema S.exp --ifccheck ifccheck.py [--xml-validate V] [--shrink] [--properties P,...]
                        [--reader ifcpp_product_geometry --host-model host_model3d]
    roundtrip_oracle.py replay FIXTURE.json... --ifc2x2 CMD --out DIR --schema S.exp --ifccheck ifccheck.py
        runs roundtrip, twice and units on kept smallest projects; each FIXTURE.options beside its project gives
        the options ("option NAME VALUE", blanks in NAME as _), the items ("item NUMBER WORDS..."), the
        properties it runs ("property NAME"; those three when none is named; change and building only when
        named) and the
        seed that picks the element change moves ("seed N", 0 when not given)

Exit 0: every property holds; 1: a property failed (the seed, the property, the differences and, with --shrink,
the smallest project are printed); 2: a command could not run.
"""
import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import building_check  # noqa: E402
import roundtrip_compare  # noqa: E402

PROPERTIES = ("roundtrip", "twice", "units", "order", "change", "building")

# Differences that IFC 2x2 itself cannot avoid, each with why; they are left out of every comparison here, in this
# one place, as the rules below are (`when`, `types`, `skip`).
_SOLID_OPERATION = ("IFC 2x2 relates a void to its element only through an opening element: an element subtracted "
                    "from a wall by a solid operation goes out as an element of its own, the wall's body without "
                    "the subtraction and its quantities with it, so the import cannot restore the operation and the "
                    "next export gives the wall's whole volume")
_PROJECT_OFFSET = ("the export places the site at the project's offset, and the host offers the add-on no way to set a "
                   "project's offset: the import leaves the elements where the file places them in the world, in a "
                   "project without an offset, so the next export places the site, the building and the storeys at "
                   "the origin while every element keeps its place")
# Limits of the whole project: (what the project has, the (entity, what) differences left out, why).
PROJECT_LIMITS = [
    (lambda project: any(abs(v) > 1e-5 for v in project.get("offset", [0, 0])),
     {(e, "origin") for e in ("IFCSITE", "IFCBUILDING", "IFCBUILDINGSTOREY")}, _PROJECT_OFFSET),
]
LIMITS = [
    {"when": lambda words, o: words[:1] == ["solid"], "why": _SOLID_OPERATION, "types": {},
     "skip": {(e, "quantity *Volume") for e in ("IFCWALL", "IFCWALLSTANDARDCASE")}},
]

# What the system does on purpose with some items, each with why: what the import makes of them and what the
# comparison then leaves out. `when` takes the item's words (kind, variant and its fillings, as the generator
# describes it) and the options; `types` is how many host elements of each type the item's import adds or removes;
# `skip` the (entity, what) differences of the item's products left out.
_RISING_BEAM = ("a beam that rises comes back as a host beam with its slant, its rectangle as the beam's own section "
                "drawing (the host sweeps a drawn section up the slope, a standard one level): the next export "
                "writes that section as a polyline profile of the same rectangle")
_ROOF_HOLE = ("the hole of a roof comes back as an opening object (a library part on the hidden layer "
              "\"IfcOpening2Hide\") that subtracts from the roof, so the host has one object more and the opening "
              "goes out again named after that part")
_STANDARD_FILLING = ("a door or window whose file carries no lining (written without a body, of the default type, "
                     "or drawn from an IFC2x standard part, as a double door or window is) comes back, in a project with the example's library, as the IFC2x standard part of its "
                     "operation type with that part's frame of 0.1 m: the next export writes that lining and places "
                     "the filling by it, its body where it was (without a library its part keeps what the style gave)")
_HOST_GROUP = ("a grouping element of the host goes out as an IfcGroup of its members, and the import makes an IFC "
               "group a group of the model tree, not a host grouping element: the members come back in the same "
               "groups, which the next export writes again, and the host has no grouping elements of them")
_MIRRORED_PART = ("a mirrored object in a project without its library comes back as a part generated from its body, "
                  "which the file holds mirrored: the element itself is not mirrored, so its extended properties "
                  "say so at the next export, its body where it was")
_OBJECT_ENTITIES = ("IFCFURNISHINGELEMENT", "IFCBUILDINGELEMENTPROXY", "IFCFLOWTERMINAL", "IFCROOF", "IFCRAILING",
                    "IFCSTAIR", "IFCCOVERING", "IFCCURTAINWALL")
DESIGNED = [
    {"when": lambda words, o: "mirrored" in words and words[:1] != ["wall"] and words[:1] != ["junction"]
     and o["library"] == "none", "why": _MIRRORED_PART, "types": {},
     "skip": {(e, "mirrored") for e in _OBJECT_ENTITIES}},
    {"when": lambda words, o: words[:2] == ["beam", "slanted"], "why": _RISING_BEAM, "types": {},
     "skip": {("IFCBEAM", "shape")}},   # its swept area and depth ("swept areas") stay compared
    {"when": lambda words, o: words[:1] == ["group"], "why": _HOST_GROUP,
     "types": lambda words: {"group": -2 if "nested" in words else -1}, "skip": set()},
    {"when": lambda words, o: (o["fillings as brep"] == "off" or o["default filling type"] == "on" or "double" in words)
     and o["library"] == "example" and ("door" in words or "window" in words), "why": _STANDARD_FILLING, "types": {},
     "skip": {(e, w) for e in ("IFCDOOR", "IFCWINDOW") for w in ("lining depth", "origin")}},
    {"when": lambda words, o: words[:2] == ["roof", "hole"] and "shallow" not in words, "why": _ROOF_HOLE,
     "types": {"object": +1}, "skip": {("IFCOPENINGELEMENT", "name"), ("IFCOPENINGELEMENT", "mirrored")}},
]
# Faults the oracle found that are not mended yet, each kept as a failing project (tests/app/fixtures/oracle/,
# expected to fail in CTest). With --open-faults a random run leaves out what they explain and names them; the CI
# seeds and the fixtures never do.
_WALL_WORDS = lambda words: words[:1] in (["wall"], ["junction"])
OPEN_FAULTS = []

# Meshes go out as the site's geometry only when the site option names them, and come back as meshes only from a
# geometric set; a surface model or a boundary representation of them comes back as one library part of the whole
# site, and the other site choices write no mesh at all.
_MESH_SITES = {3, 5}
_SITE_BODY = ("the site's body of meshes as a surface model or a boundary representation comes back as one library "
              "part, which the next export writes as a proxy beside a site without a body")
# The site's part is the one proxy that no generated element tags: its Tag is the GUID the import gives it.
_SITE_PART = lambda a, b: not _generated_tag((a or b).get("_tag"))
_SITE_BODY_AS_PART = {**{("IFCSITE", what): _SITE_BODY for what in ("shape", "representations", "swept areas",
                                                                     "body box")},
                      ("IFCBUILDINGELEMENTPROXY", "added"): (_SITE_PART, _SITE_BODY)}


def _generated_tag(tag):
    """Whether a product's Tag is the GUID of an element the generator made (its item's number in it)."""
    return isinstance(tag, str) and re.match(r"0AC1E[0-9A-F]{3}", tag, re.IGNORECASE) is not None


def _names(line, what):
    """Whether a comparison's line is the difference `what` names: an entry ("origin"), a product lost, or the
    quantities whose names end alike ("quantity *Volume": every set's NetVolume and GrossVolume)."""
    if what == "lost":
        return line.endswith(": missing from the second file")
    if what.startswith("quantity *"):
        return re.search(r": quantity \S*" + re.escape(what[len("quantity *"):]) + " ", line) is not None
    return f": {what} " in line


def _rules(options):
    return LIMITS + DESIGNED + (OPEN_FAULTS if options.get("_open") is not None else [])


def expected_types(counts, items, options):
    """The host elements by type that the import should bring back of a project with these counts and items."""
    expected = dict(counts)
    for words in items:
        for rule in _rules(options):
            if rule["when"](words, options):
                changes = rule["types"](words) if callable(rule["types"]) else rule["types"]
                for kind, change in changes.items():
                    expected[kind] = expected.get(kind, 0) + change
    meshes = expected.pop("mesh", 0)
    if meshes and options["site"] in _MESH_SITES:
        if options["site as"] == 1:
            expected["mesh"] = meshes
        else:
            expected["object"] = expected.get("object", 0) + 1
    return {kind: count for kind, count in expected.items() if count}


# The options a seed chooses from: the dialog item of the options dialog (32590) and its values; the first value
# is the dialog's default. Popups are chosen by their entry, check boxes on or off.
OPTIONS = {
    "length": ("select", 9, [2, 1, 3]),          # Millimeter, Meter, Inch (the dialog offers no foot)
    "angle": ("select", 11, [1, 2]),             # Degree, Radian
    "area": ("select", 13, [1, 2]),              # Square Meter, Square Foot
    "volume": ("select", 15, [1, 2]),            # Cubic Meter, Cubic Foot
    "site": ("select", 18, [5, 1, 2, 3, 4]),     # Meshes & site objects, No site, Site with no geometry, ...
    "site as": ("select", 20, [1, 2, 3]),        # Geometric set, Surface based, BREP
    "objects as brep": ("check", 21, ["on", "off"]),
    "fillings as brep": ("check", 22, ["on", "off"]),
    "quantities": ("check", 23, ["off", "on"]),
    "extended": ("check", 24, ["off", "on"]),
    "default filling type": ("check", 25, ["off", "on"]),
    "space boundaries": ("check", 26, ["on", "off"]),
    "space containment": ("check", 27, ["on", "off"]),
    "filter": ("click", None, [47, 48, 49, 50, 51]),  # All, All visible (every generated element is visible), All
                                                      # on current story, All visible on current story, All selected
    # The Exterior page: walls on the layers it names are exterior or interior ones. The generator draws every wall
    # on the layer "Walls", the first the layer chooser (32601) offers.
    "wall layers": ("layers", None, ["unnamed", "exterior", "interior"]),
}
_LATER_OPTIONS = ("area", "volume", "wall layers")
# The Exterior page's check box and its two Edit buttons, and the layer chooser's list of layers and Add button.
_LAYERS_CHECK, _LAYERS_EDIT = 39, {"exterior": 42, "interior": 45}
_LAYER_CHOOSER = "dialog 32601\n  select 5 1\n  click 7\n  ok\n"
# The export filter of the exports after an import: the imported project holds what the first export saved, on
# stories and in a selection of the import's own, so it is saved whole (all visible, where the first export
# saved the visible elements only).
_FILTER_AFTER_IMPORT = {47: 47, 48: 48, 49: 47, 50: 48, 51: 47}
# Choices beside the dialog: the format of the first export and the library of the new project.
CHOICES = {"format": ["ifc", "ifcxml"], "library": ["example", "none"]}
LENGTH_SCALE = {1: 1.0, 2: 1000.0, 3: 1 / 0.0254}


class Failure(Exception):
    pass


def seed_options(seed):
    """The options a seed picks: each one its default half of the time, else any of its values."""
    pick = random.Random(seed * 7919 + 17)
    chosen = {}
    for name, (_, _, values) in list(OPTIONS.items()) + [(k, (None, None, v)) for k, v in CHOICES.items()]:
        if name not in _LATER_OPTIONS:
            chosen[name] = values[0] if pick.random() < 0.5 else pick.choice(values)
    # Options the oracle came to vary later are drawn apart, so that a seed keeps the other options it picked.
    later = random.Random(seed * 7919 + 29)
    for name in _LATER_OPTIONS:
        values = OPTIONS[name][2]
        chosen[name] = values[0] if later.random() < 0.5 else later.choice(values)
    return chosen


def answers_text(options):
    lines = ["dialog 32590"]
    for name, (action, item, values) in OPTIONS.items():
        value = options.get(name, values[0])
        if action == "select":
            lines.append(f"  select {item} {value}")
        elif action == "check":
            lines.append(f"  check {item} {value}")
        elif action == "layers":
            if value != values[0]:
                lines += [f"  check {_LAYERS_CHECK} on", f"  click {_LAYERS_EDIT[value]}"]
        else:
            lines.append(f"  check {value} on")
    lines.append("  ok")
    chooser = _LAYER_CHOOSER if options.get("wall layers", "unnamed") != "unnamed" else ""
    return "\n".join(lines) + "\n" + chooser


class Runner:
    def __init__(self, opts):
        self.opts = opts
        self.ifc2x2 = opts.ifc2x2.split("|")
        self.schema = roundtrip_compare.read_schema(opts.schema)

    def run(self, command, what):
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode != 0:
            raise Failure(f"{what} exited {done.returncode}:\n{done.stdout}{done.stderr}")
        return done.stdout

    def generate(self, seed, path, keep=None, order_seed=0):
        command = [self.opts.generator, "--seed", str(seed), "-o", path, "--describe"]
        if keep is not None:
            command += ["--keep", ",".join(map(str, sorted(keep))) or ","]
        if order_seed:
            command += ["--order-seed", str(order_seed)]
        return self.run(command, "the generator")

    def export(self, home, project, options, path):
        """Exports the project with the options answered, from a home folder of its own (the options persist there
        for the import and the next export)."""
        answers = os.path.join(home + "-answers.txt")
        with open(answers, "w", encoding="utf-8") as f:
            f.write(answers_text(options))
        self.run(self.ifc2x2 + ["--home", home, "--quiet", "--answers", answers, "export", project, "-o", path],
                 f"the export of {project}")
        if path.endswith(".ifc"):
            self.check_step(path)
        else:
            self.check_xml(path)

    def export_imported(self, home, project, options, path, what):
        """Exports a project that an import made, from the home of the first export, with the filter that saves it
        whole (_FILTER_AFTER_IMPORT)."""
        command = self.ifc2x2 + ["--home", home, "--quiet"]
        if _FILTER_AFTER_IMPORT[options["filter"]] != options["filter"]:
            answers = os.path.join(home + "-answers-after-import.txt")
            with open(answers, "w", encoding="utf-8") as f:
                f.write(answers_text(dict(options, filter=_FILTER_AFTER_IMPORT[options["filter"]])))
            command += ["--answers", answers]
        self.run(command + ["export", project, "-o", path], what)

    def check_step(self, path):
        done = subprocess.run([sys.executable, self.opts.ifccheck, "--schema", self.opts.schema, path],
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise Failure(f"{path} does not pass the checker:\n{done.stdout[-3000:]}{done.stderr}")

    def check_xml(self, path):
        if self.opts.xml_validate:
            lines = roundtrip_compare._xml_validation(path, self.opts.xml_validate)
            if lines:
                raise Failure("\n".join(lines))

    def summary(self, path):
        return roundtrip_compare.summarise(roundtrip_compare.read_model(path, self.schema), self.schema)


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def item_by_global_id(r, path):
    """The generator's item number of each product of a file, by GlobalId, from the host GUID its Tag carries (the
    generator numbers its GUIDs by item)."""
    items = {}
    for entity, attributes in roundtrip_compare.read_model(path, r.schema).values():
        tag, gid = attributes.get("Tag"), attributes.get("GlobalId")
        if isinstance(tag, str) and isinstance(gid, str) and re.match(r"0AC1E[0-9A-F]{3}-", tag, re.IGNORECASE):
            items[gid] = int(tag[5:8], 16)
    return items


def _item_number(element):
    """The generator's item number of an element, from its GUID (None for an element it did not make)."""
    match = re.match(r"0AC1E([0-9A-F]{3})-", element["guid"], re.IGNORECASE)
    return int(match.group(1), 16) if match else None


def _saved_by_filter(project, options):
    """Whether the export filter of the options saves an element of the project (a generated element is always
    visible): all of them, those on the current story, or those selected."""
    chosen = options.get("filter", 47)
    if chosen in (49, 50):
        story = project.get("currentStory", 0)
        return lambda element: element.get("story", 0) == story
    if chosen == 51:
        selected = set(project.get("selection", []))
        return lambda element: element["guid"] in selected
    return lambda element: True


def element_counts(project_path, options=None):
    """The project's host elements by type, of those the export filter of the options saves (all without)."""
    with open(project_path, encoding="utf-8") as f:
        project = json.load(f)
    saved = _saved_by_filter(project, options or {})
    counts = {}
    for element in project.get("elements", []):
        if saved(element):
            counts[element["type"]] = counts.get(element["type"], 0) + 1
    return counts


def saved_items(project_path, items, options):
    """The items of the project whose elements the export filter of the options saves (the generator numbers its
    GUIDs by item, and draws an item whole on one story and in the selection or not)."""
    with open(project_path, encoding="utf-8") as f:
        project = json.load(f)
    saved = _saved_by_filter(project, options)
    numbers = {_item_number(e) for e in project.get("elements", []) if saved(e)}
    return {n: words for n, words in items.items() if n in numbers}


# ---------------------------------------------------------------------------------------------------------
# The properties. Each takes the runner, a folder of its own, the project file, its options and the seed, and
# raises Failure with the differences.

def skipped_for(items, options):
    """The (entity, what) differences left out of a comparison of this project's files, with why."""
    skipped = {}
    for holds, what, why in PROJECT_LIMITS:
        if holds(options.get("_project", {})):
            skipped.update({key: why for key in what})
    if any(words[:1] == ["mesh"] for words in items.values()) and options["site"] in _MESH_SITES \
            and options["site as"] != 1:
        skipped.update(_SITE_BODY_AS_PART)
        # The site's part has no GlobalId of its own to keep: each export gives its proxy a new one.
        skipped[("IFCBUILDINGELEMENTPROXY", "lost")] = (_SITE_PART, _SITE_BODY)
    if options["library"] == "none":
        skipped.update(roundtrip_compare.SKIPPED_WITHOUT_LIBRARY)
    return skipped


def new_project(folder, project, options):
    """The arguments that name the new project an import goes into: one with the project's libraries (the
    example's) in the folder, or none (a new project without a library)."""
    if options["library"] != "example":
        return []
    with open(project, encoding="utf-8") as f:
        libraries = [os.path.join(os.path.dirname(os.path.abspath(project)), library)
                     for library in json.load(f).get("libraries", [])]
    into = os.path.join(folder, "new.json")
    with open(into, "w", encoding="utf-8") as f:
        json.dump({"format": "ifc2x2-host-project", "version": 1, "libraries": libraries}, f)
    return [into]


def prop_roundtrip(r, folder, project, options, seed):
    home = os.path.join(folder, "home")
    first = os.path.join(folder, f"first.{options['format']}")
    imported = os.path.join(folder, "imported.json")
    second = os.path.join(folder, "second.ifc")
    r.export(home, project, options, first)
    r.run(r.ifc2x2 + ["--home", home, "--quiet", "import", first] + new_project(folder, project, options)
          + ["-o", imported], "the import")
    r.export_imported(home, imported, options, second, "the second export")
    r.check_step(second)
    lines = []
    items = saved_items(project, options["_items"], options)
    before = expected_types(element_counts(project, options), items.values(), options)
    after = element_counts(imported)
    if before != after:
        lines.append(f"host elements by type: {sorted(before.items())} expected, {sorted(after.items())} came back")
    skipped = skipped_for(items, options)
    item_of = item_by_global_id(r, first)
    for line in roundtrip_compare.compare(r.summary(first), r.summary(second), skipped):
        gid = line.split(" ", 1)[0]
        words = items.get(item_of.get(gid), [])
        explained = [rule for rule in _rules(options) if rule["when"](words, options) and any(
            f"({entity} " in line and _names(line, what) for entity, what in rule["skip"])]
        if not explained:
            lines.append(line)
        elif "name" in explained[0] and options.get("_open") is not None:
            options["_open"].add(explained[0]["name"])
    if options.get("_open") is not None:
        for words in items.values():
            options["_open"].update(rule["name"] for rule in OPEN_FAULTS
                                    if rule["types"] and rule["when"](words, options))
    if lines:
        raise Failure("\n".join(lines))


_GLOBAL_ID = re.compile(r"'[0-9A-Za-z_$]{22}'")


def canonical_step(path):
    """The file's text with its time stamps taken out and each GlobalId replaced by its order of first use."""
    with open(path, encoding="latin-1") as f:
        text = f.read()
    text = re.sub(r"FILE_NAME\('([^']*)','[^']*'", r"FILE_NAME('\1','TIME'", text)
    text = re.sub(r"(=IFCOWNERHISTORY\([^;]*,)\d+\);", r"\1TIME);", text)
    ids = {}
    return _GLOBAL_ID.sub(lambda m: ids.setdefault(m.group(), f"'ID{len(ids)}'"), text)


def prop_twice(r, folder, project, options, seed):
    one, two = os.path.join(folder, "one.ifc"), os.path.join(folder, "two.ifc")
    r.export(os.path.join(folder, "home"), project, options, one)
    r.export(os.path.join(folder, "home"), project, options, two)
    a, b = canonical_step(one).splitlines(), canonical_step(two).splitlines()
    if a != b:
        changed = [f"line {i + 1}: {x[:160]} became {y[:160]}" for i, (x, y) in enumerate(zip(a, b)) if x != y]
        if len(a) != len(b):
            changed.append(f"{len(a)} lines became {len(b)}")
        raise Failure("\n".join(changed[:20]))


def _strip_numbers(value):
    if isinstance(value, bool) or value is None or isinstance(value, str):
        return value
    if isinstance(value, (int, float)):
        return "#"
    if isinstance(value, dict):
        return {k: _strip_numbers(v) for k, v in value.items()}
    return [_strip_numbers(v) for v in value]


# What a summary holds in lengths alone, compared scaled; every other entry is compared without its numbers.
_LENGTH_ENTRIES = ("origin", "body box", "elevation")
# What holds lengths beside names: compared scaled number by number, and alike without the numbers.
_ENTRIES_WITH_LENGTHS = ("grid axes", "grid placement")


def _numbers(value):
    if isinstance(value, bool) or value is None or isinstance(value, str):
        return []
    if isinstance(value, (int, float)):
        return [float(value)]
    return [n for v in (value.values() if isinstance(value, dict) else value) for n in _numbers(v)]


def prop_units(r, folder, project, options, seed):
    metres = dict(options, length=1, quantities="off", format="ifc")
    millimetres = dict(metres, length=2)
    a_path, b_path = os.path.join(folder, "metre.ifc"), os.path.join(folder, "millimetre.ifc")
    r.export(os.path.join(folder, "home-m"), project, metres, a_path)
    r.export(os.path.join(folder, "home-mm"), project, millimetres, b_path)
    a, b = r.summary(a_path), r.summary(b_path)
    lines = []
    # GlobalIds are new at each export: products are paired by their order in the files.
    pa = sorted(a.values(), key=lambda x: x["_id"])
    pb = sorted(b.values(), key=lambda x: x["_id"])
    if [x["type"] for x in pa] != [x["type"] for x in pb]:
        raise Failure(f"the products differ: {[x['type'] for x in pa]} and {[x['type'] for x in pb]}")
    for x, y in zip(pa, pb):
        label = f"#{x['_id']} {x['type']} '{x['name']}'"
        for key in _LENGTH_ENTRIES:
            if key not in x and key not in y:
                continue
            u = x.get(key)
            v = y.get(key)
            if (u is None) != (v is None):
                lines.append(f"{label}: {key} {u} in metres, {v} in millimetres")
                continue
            u, v = (u, v) if isinstance(u, list) else ([u], [v])
            if len(u) != len(v) or any(abs(p * 1000.0 - q) > 1.0 for p, q in zip(u, v)):
                lines.append(f"{label}: {key} {x.get(key)} in metres, {y.get(key)} in millimetres")
        for key in _ENTRIES_WITH_LENGTHS:
            u, v = x.get(key), y.get(key)
            if _strip_numbers(u) != _strip_numbers(v) or any(
                    abs(p * 1000.0 - q) > 1.0 for p, q in zip(_numbers(u), _numbers(v))):
                lines.append(f"{label}: {key} {u} in metres, {v} in millimetres")
        for key in ("material", "type object", "hand", "connections"):
            if _strip_numbers(_strip_ids(x.get(key))) != _strip_numbers(_strip_ids(y.get(key))):
                lines.append(f"{label}: {key} {x.get(key)} in metres, {y.get(key)} in millimetres")
    if lines:
        raise Failure("\n".join(lines))


def _by_tag(path, r):
    """A file's products by the host GUID each carries as its Tag (GlobalIds are new at each export), spaces by their
    names, with their summaries."""
    model = roundtrip_compare.read_model(path, r.schema)
    summary = roundtrip_compare.summarise(model, r.schema)
    by_step = {record["_id"]: record for record in summary.values()}
    products = {}
    for number, (entity, attributes) in model.items():
        tag = attributes.get("Tag") if isinstance(attributes, dict) else None
        # Spaces have no Tag: the generator names each zone uniquely (its item's number and a letter).
        if entity == "IFCSPACE" and isinstance(attributes.get("Name"), str):
            tag = "space " + attributes["Name"]
        if number in by_step and isinstance(tag, str) and tag:
            record = dict(by_step[number])
            record.pop("_id", None)
            record.pop("_tag", None)
            products[tag] = record
    return products


def _guid_key(text):
    """A host GUID as text, comparable whichever way its digits are grouped (a Tag groups them otherwise)."""
    return text.replace("-", "").upper()


def _entities_by_tag(path, r):
    """The entity of each product of a file by the host GUID its Tag carries (_guid_key)."""
    return {_guid_key(attributes["Tag"]): entity for entity, attributes in roundtrip_compare.read_model(path, r.schema)
            .values() if isinstance(attributes, dict) and isinstance(attributes.get("Tag"), str)
            and attributes["Tag"]}


def _comparable(record):
    """A product's summary without what names other products by GlobalId (new at each export)."""
    keep = {}
    for key, value in record.items():
        # A property set the export merges into an element (a wall's IsExternal, from the layers the Exterior page
        # names) is made anew at each export, with a new GlobalId: sets are compared by their names.
        if key in ("container", "fillings", "connections", "space boundaries", "properties", "groups",
                   "property sets", "openings"):
            keep[key] = _strip_ids(value)
        else:
            keep[key] = value
    return keep


def _strip_ids(value):
    if isinstance(value, str) and len(value) == 22 and re.fullmatch(r"[0-9A-Za-z_$]{22}", value):
        return "ID"
    if isinstance(value, dict):
        return {k: _strip_ids(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return sorted((_strip_ids(v) for v in value), key=repr)
    return value


def _tagged_differences(a, b):
    lines = []
    for tag in sorted(a.keys() | b.keys()):
        if tag not in a or tag not in b:
            lines.append(f"{tag}: only in the {'first' if tag in a else 'second'} file")
            continue
        x, y = _comparable(a[tag]), _comparable(b[tag])
        for key in sorted(x.keys() | y.keys()):
            if not roundtrip_compare._same(x.get(key), y.get(key)):
                lines.append(f"{tag} ({x.get('type')}): {key} {x.get(key)!r} became {y.get(key)!r}")
    return lines


def prop_order(r, folder, project, options, seed):
    shuffled = os.path.join(folder, "shuffled.json")
    r.generate(seed, shuffled, keep=options.get("_keep"), order_seed=seed + 1)
    plain = dict(options, format="ifc")
    a_path, b_path = os.path.join(folder, "drawn.ifc"), os.path.join(folder, "shuffled.ifc")
    r.export(os.path.join(folder, "home-a"), project, plain, a_path)
    r.export(os.path.join(folder, "home-b"), shuffled, plain, b_path)
    lines = _tagged_differences(_by_tag(a_path, r), _by_tag(b_path, r))
    if lines:
        raise Failure("\n".join(lines))


# Elements that the change property moves: none of them carries others along (fillings, boundaries of spaces).
_MOVABLE = ("column", "beam", "object", "lamp", "slab", "roof")


# The points that place an element of each movable type. A project file leaves out a field that holds its type's
# default, so an element standing at the project's origin (an opening object or a generated part placed there)
# has none of them written: it is moved from the origin.
_PLACED_BY = {"column": ("position",), "object": ("position",), "lamp": ("position",), "beam": ("begin", "end"),
              "roof": ("pivotBegin", "pivotEnd")}


def _moved(element, by):
    for key in _PLACED_BY.get(element["type"], ()):
        element.setdefault(key, [0.0, 0.0])
    for key in ("begin", "end", "position", "pivotBegin", "pivotEnd"):
        if key in element:
            element[key][0] += by
    for point in element.get("memo", {}).get("coords", []):
        point[0] += by


# What the change property changes of an element's body, by type: the field and by how much (metres). Objects and
# lamps take their bodies from their library parts and are only moved.
_RESHAPED_BY = {"column": ("height", 0.1), "beam": ("height", 0.1), "slab": ("thickness", 0.1),
                "roof": ("thickness", 0.05)}
# What may differ of an element moved (its place, and the places of what it carries: its openings, its crossing of
# a grid) and of an element whose body changed (its body and what follows from it: its openings, its layer's
# thickness, its quantities, and its place where the body grows downwards from it).
_MOVED_KEYS = {"origin", "body box", "openings", "grid placement"}
_RESHAPED_KEYS = {"body box", "shape", "swept areas", "openings", "origin", "material"}


def _differing_keys(lines, gid):
    """The entries of one product that the comparison's lines name ("property" and "quantity" lines by their kind)."""
    keys = set()
    for line in lines:
        if line.startswith(gid + " "):
            what = line.split("): ", 1)[1]
            keys.add(what.split(" ", 1)[0] if what.split(" ", 1)[0] in ("property", "quantity") else
                     next((k for k in sorted(_MOVED_KEYS | _RESHAPED_KEYS | {"grid axes", "swept areas"},
                                             key=len, reverse=True) if what.startswith(k + " ")), what))
    return keys


def prop_change(r, folder, project, options, seed):
    """The project comes back from its export into a new project, which keeps the GlobalIds; that project exported,
    one of its elements moved and exported again into the same home: only that element's product differs, moved by
    the vector it was moved by, its shape alike. Then another export, of the project where one element's body
    changed instead (the export writes a product it already holds anew): only that product's body differs."""
    home = os.path.join(folder, "home")
    first = os.path.join(folder, "first.ifc")
    imported = os.path.join(folder, "imported.json")
    r.export(home, project, dict(options, format="ifc"), first)
    r.run(r.ifc2x2 + ["--home", home, "--quiet", "import", first, "-o", imported], "the import")
    with open(imported, encoding="utf-8") as f:
        text = f.read()
    before, after = os.path.join(folder, "before.ifc"), os.path.join(folder, "after.ifc")
    r.export_imported(home, imported, options, before, "the export before the change")
    skipped = skipped_for(options["_items"], options)
    # Only an element that goes out as a product of its own, tagged with its GUID, with the GlobalId the first
    # export gave it, can show its move; the site's part goes out as a proxy that each export makes anew (another
    # Tag, another GlobalId).
    kept = {attributes.get("GlobalId") for _, attributes in roundtrip_compare.read_model(first, r.schema).values()
            if isinstance(attributes, dict)}
    compared = {_guid_key(attributes["Tag"]) for entity, attributes in roundtrip_compare.read_model(before, r.schema)
                .values() if isinstance(attributes, dict) and isinstance(attributes.get("Tag"), str)
                and attributes.get("GlobalId") in kept and entity not in roundtrip_compare.FRESH_ENTITIES}
    model = json.loads(text)
    # (A column, beam, slab or roof, never the site's part, keeps the Tag the first file gave it, and the import
    # gives it a new GUID: it is not told by its Tag.)
    taken = lambda e: e.get("variation") != "GREL" and not e.get("ownerGuid") and (
        e["type"] in _RESHAPED_BY or _guid_key(e["guid"]) in compared)
    movable = [e for e in model.get("elements", []) if e["type"] in _MOVABLE and taken(e)]
    if not movable:
        return
    chosen = movable[seed % len(movable)]
    _moved(chosen, 0.1)
    changed = os.path.join(folder, "changed.json")
    with open(changed, "w", encoding="utf-8") as f:
        json.dump(model, f)
    r.export_imported(home, changed, options, after, "the export after the change")
    r.check_step(after)
    a, b = r.summary(before), r.summary(after)
    lines = roundtrip_compare.compare(a, b, skipped)
    changed_ids = sorted({line.split(" ", 1)[0] for line in lines})
    if len(changed_ids) != 1:
        raise Failure(f"one {chosen['type']} moved, and {len(changed_ids)} products changed:\n" + "\n".join(lines))
    gid = changed_ids[0]
    scale = LENGTH_SCALE[options["length"]]
    # An element's place among its extended properties (its position's x in metres, or in the file's unit) moves
    # with it.
    moved_values = lambda line: re.search(r": property .+ (-?[0-9.e+-]+) became (-?[0-9.e+-]+)$", line)
    lines = [line for line in lines if not (moved_values(line) and any(
        abs(float(moved_values(line).group(2)) - float(moved_values(line).group(1)) - by) < 1e-6
        for by in (0.1, 0.1 * scale)))]
    problems = [f"{k} changed" for k in sorted(_differing_keys(lines, gid) - _MOVED_KEYS)]
    # (A product placed by a grid has its crossing's offsets for its origin, which "grid placement" compares.)
    places = [(a.get(gid) or {}).get("origin") or [], (b.get(gid) or {}).get("origin") or []]
    numeric = all(isinstance(v, float) for place in places for v in place)
    moved = [(q - p) / scale for p, q in zip(*places)] if numeric else [0.1, 0.0, 0.0]
    if not moved or any(abs(d - w) > 0.001 for d, w in zip(moved, (0.1, 0.0, 0.0))):
        problems.append(f"moved by {moved} m, not by [0.1, 0, 0]")
    box, box2 = (a.get(gid) or {}).get("body box"), (b.get(gid) or {}).get("body box")
    if box and box2 and any(abs((q - p) / scale - (0.1 if k % 3 == 0 else 0.0)) > 0.001
                            for k, (p, q) in enumerate(zip(box, box2))):
        problems.append(f"its body box {box} became {box2}, not moved by [0.1, 0, 0]")
    if problems:
        raise Failure(f"one {chosen['type']} moved by [0.1, 0, 0] m, and its product {gid}: " + "; ".join(problems)
                      + "\n" + "\n".join(lines))
    # The body changed: the export writes the product it holds with the new body.
    model = json.loads(text)
    # (A beam drawn from its own section, as a rising one comes back, takes no height from its record.)
    reshapable = [e for e in model.get("elements", []) if e["type"] in _RESHAPED_BY and taken(e)
                  and _RESHAPED_BY[e["type"]][0] in e and not e.get("customSection")]
    if not reshapable:
        return
    chosen = reshapable[seed % len(reshapable)]
    field, by = _RESHAPED_BY[chosen["type"]]
    chosen[field] += by
    reshaped, written = os.path.join(folder, "reshaped.json"), os.path.join(folder, "reshaped.ifc")
    with open(reshaped, "w", encoding="utf-8") as f:
        json.dump(model, f)
    r.export_imported(home, reshaped, options, written, "the export after the body's change")
    r.check_step(written)
    lines = roundtrip_compare.compare(a, r.summary(written), skipped)
    changed_ids = sorted({line.split(" ", 1)[0] for line in lines})
    keys = _differing_keys(lines, changed_ids[0]) if len(changed_ids) == 1 else set()
    if len(changed_ids) != 1 or "body box" not in keys or keys - _RESHAPED_KEYS - {"quantity"}:
        raise Failure(f"the {field} of one {chosen['type']} ({chosen['guid']}) grew by {by} m, and "
                      f"{len(changed_ids)} products changed ({', '.join(sorted(keys))}):\n" + "\n".join(lines))


def _bodiless(product, options):
    """Whether the options write the product without a body: a door or window with "Door/Window as BREP" off
    goes out as its opening and lining properties only."""
    return product["entity"] in ("IfcDoor", "IfcWindow") and options["fillings as brep"] == "off"


def prop_building(r, folder, project, options, seed):
    """The export, read by an independent engine, is the host's 3D model of the project: in the seed's length
    unit and in inches, the inch export with its quantities in square and cubic feet (the engine reads every unit
    in metres, and each volume and area quantity is what its body measures); the doors and
    windows that the import of the export in the seed's unit makes are mirrored as the file says."""
    if not (r.opts.reader and r.opts.host_model):
        raise Failure("the building property needs --reader and --host-model")
    try:
        stories, elements = building_check.read_host(r.opts.host_model, project)
    except building_check.ToolError as e:
        raise OSError(str(e))
    lines = []
    for length in sorted({options["length"], 3}):
        path = os.path.join(folder, f"building-{length}.ifc")
        # In inches, with the quantities in square and cubic feet.
        feet = {"quantities": "on", "area": 2, "volume": 2} if length == 3 else {}
        r.export(os.path.join(folder, f"home-{length}"), project, dict(options, length=length, format="ifc", **feet),
                 path)
        try:
            products, openings, boundaries = building_check.read_file(r.opts.reader, path)
        except building_check.ToolError as e:
            raise Failure(str(e))
        unit = {1: "metres", 2: "millimetres", 3: "inches"}[length]
        if length == options["length"]:
            # The doors and windows an import makes of the file, against what the file says of them.
            imported = os.path.join(folder, "imported.json")
            r.run(r.ifc2x2 + ["--home", os.path.join(folder, f"home-{length}"), "--quiet", "import", path]
                  + new_project(folder, project, options) + ["-o", imported], "the import")
            lines += [f"{unit}, imported: {line}"
                      for line in building_check.compare_imported_fillings(path, r.opts.schema, imported)]
        lines += [f"{unit}: {line}" for line in building_check.compare(products, openings, stories, elements,
                                                                      lambda p: _bodiless(p, options), boundaries)
                  + building_check.compare_records(path, r.opts.schema, project)
                  + building_check.compare_quantities(path, r.opts.schema, products)]
        if options["space boundaries"] == "on":
            lines += [f"{unit}: {line}" for line in building_check.compare_spaces_bounded(products, boundaries)]
    if lines:
        raise Failure("\n".join(lines))


PROPERTY_CHECKS = {"roundtrip": prop_roundtrip, "twice": prop_twice, "units": prop_units, "order": prop_order,
                   "change": prop_change, "building": prop_building}


def check(r, seed, options, keep, properties, folder, project=None):
    """The properties that fail for the seed's project (its items in keep, all when None) with the options:
    {property: text}. A kept project (`project`, with its items in the options) is taken as it is."""
    fresh(folder)
    if project is None:
        project = os.path.join(folder, "project.json")
        described = r.generate(seed, project, keep=keep)
        items = {int(n): words.split() for n, words in (line.split(" ", 1) for line in described.splitlines())}
        options = dict(options, _keep=keep, _items={n: w for n, w in items.items() if keep is None or n in keep})
    with open(project, encoding="utf-8") as f:
        place = json.load(f)
    options = dict(options, _project={key: place[key] for key in ("offset", "place") if key in place})
    failed = {}
    for name in properties:
        try:
            PROPERTY_CHECKS[name](r, fresh(os.path.join(folder, name)), project, options, seed)
        except Failure as e:
            failed[name] = str(e)
    return failed


def shrink(r, seed, options, properties, folder):
    """Drops items and then options (back to their defaults) while the same property still fails; answers the
    smallest items, options and failure."""
    items = [int(line.split(" ", 1)[0]) for line in r.generate(seed, os.path.join(fresh(folder), "all.json"))
             .splitlines()]
    failing = check(r, seed, options, None, properties, folder)
    keep = set(items)
    changed = True
    while changed:
        changed = False
        for item in sorted(keep):
            trial = keep - {item}
            got = check(r, seed, options, trial, list(failing), folder)
            if got:
                keep, failing, changed = trial, got, True
    for name, (_, _, values) in list(OPTIONS.items()) + [(k, (None, None, v)) for k, v in CHOICES.items()]:
        if options[name] != values[0]:
            trial = dict(options, **{name: values[0]})
            got = check(r, seed, trial, keep, list(failing), folder)
            if got:
                options, failing = trial, got
    return keep, options, failing


def describe_options(options):
    return ", ".join(f"{k}={v}" for k, v in options.items() if not k.startswith("_"))


def run_seeds(opts, seeds):
    r = Runner(opts)
    properties = opts.properties.split(",") if opts.properties else list(PROPERTIES)
    failures = 0
    known = {}
    for seed in seeds:
        options = seed_options(seed)
        if opts.open_faults:
            options["_open"] = set()
        for setting in opts.set or []:
            name, value = setting.split("=", 1)
            name = name.replace("_", " ")
            if name not in options:
                raise OSError(f"no option '{name}'")
            options[name] = value if name in CHOICES or not value.isdigit() else int(value)
        folder = os.path.join(opts.out, f"seed-{seed}")
        started = time.time()
        failed = check(r, seed, options, opts.keep, properties, folder)
        if not failed and options.get("_open"):
            for name in options["_open"]:
                known[name] = known.get(name, 0) + 1
            print(f"seed {seed}: ok but for the open faults {', '.join(sorted(options['_open']))}", flush=True)
        if not failed:
            if not opts.keep_files:
                shutil.rmtree(folder, ignore_errors=True)
            if opts.verbose:
                print(f"seed {seed}: ok ({time.time() - started:.1f} s; {describe_options(options)})", flush=True)
            continue
        failures += 1
        print(f"seed {seed} FAILED ({describe_options(options)}):")
        for name, text in failed.items():
            print(f"  {name}:\n    " + text.replace("\n", "\n    ")[:6000])
        if opts.shrink:
            keep, small, still = shrink(r, seed, options, list(failed), os.path.join(opts.out, f"shrink-{seed}"))
            smallest = os.path.join(opts.out, f"smallest-{seed}.json")
            r.generate(seed, smallest, keep=keep)
            with open(smallest, encoding="utf-8") as f:
                project = json.load(f)
            items = r.generate(seed, os.path.join(opts.out, "scratch.json"), keep=keep)
            print(f"  smallest: seed {seed}, items {sorted(keep)}, options {describe_options(small)}")
            print("  its items:\n    " + "\n    ".join(
                line for line in items.splitlines() if int(line.split(" ", 1)[0]) in keep))
            print(f"  its project: {smallest} ({len(project.get('elements', []))} elements); it fails:")
            for name, text in still.items():
                print(f"  {name}:\n    " + text.replace("\n", "\n    ")[:3000])
        sys.stdout.flush()
    if known:
        print("open faults met: " + ", ".join(f"{name} ({count} seeds)" for name, count in sorted(known.items())))
    print(f"{len(seeds)} seeds, {failures} failed", flush=True)
    return 1 if failures else 0


def read_fixture(path):
    """A kept smallest project's options and items from the ".options" file beside it: lines "option NAME VALUE"
    (NAME with blanks written with _) and "item NUMBER WORDS..."."""
    options = {name: values[0] for name, (_, _, values) in OPTIONS.items()}
    options.update({name: values[0] for name, values in CHOICES.items()})
    items, properties, seed = {}, [], 0
    with open(os.path.splitext(path)[0] + ".options", encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] == "option" and len(words) == 3:
                name = words[1].replace("_", " ")
                options[name] = words[2] if name in ("format", "library", "wall layers") or not words[2].isdigit() \
                    else int(words[2])
            elif words[0] == "item" and len(words) >= 3:
                items[int(words[1])] = words[2:]
            elif words[0] == "property" and len(words) == 2 and words[1] in PROPERTIES:
                properties.append(words[1])
            elif words[0] == "seed" and len(words) == 2 and words[1].isdigit():
                seed = int(words[1])
            else:
                raise OSError(f"{path}: cannot read the line '{line.strip()}' of its options")
    # The host reads a project's libraries from their folders as its file names them, relative to the project's
    # own: one that is not there leaves its doors, windows and objects without parts, and the host and the
    # export draw nothing of them to compare.
    with open(path, encoding="utf-8") as f:
        for library in json.load(f).get("libraries", []):
            if not os.path.isdir(os.path.join(os.path.dirname(os.path.abspath(path)), library)):
                raise OSError(f"{path}: its library {library} is not there")
    return dict(options, _items=items, _keep=None, _properties=properties, _seed=seed)


def replay(opts):
    """Runs the properties that need no generator (roundtrip, twice, units, and change where the kept project names
    it) on kept projects."""
    r = Runner(opts)
    properties = [p for p in (opts.properties.split(",") if opts.properties else PROPERTIES)
                  if p in ("roundtrip", "twice", "units", "change", "building")]
    failures = 0
    for fixture in opts.fixtures:
        options = read_fixture(fixture)
        name = os.path.splitext(os.path.basename(fixture))[0]
        named = options["_properties"]
        chosen = [p for p in properties if (p in named if named else p not in ("change", "building"))]
        failed = check(r, options["_seed"], options, None, chosen, os.path.join(opts.out, f"fixture-{name}"),
                       project=fixture)
        for prop, text in failed.items():
            print(f"{fixture}: {prop}:\n    " + text.replace("\n", "\n    ")[:6000])
        failures += bool(failed)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("command", choices=["run", "replay"])
    parser.add_argument("fixtures", nargs="*", help="replay: kept projects (FIXTURE.json beside FIXTURE.options)")
    parser.add_argument("--seeds", help="comma-separated seeds")
    parser.add_argument("--random", type=int, help="this many seeds, from --first on")
    parser.add_argument("--first", type=int, default=None)
    parser.add_argument("--ifc2x2", required=True, help="the command line and its options, words separated by |")
    parser.add_argument("--generator")
    parser.add_argument("--schema", required=True)
    parser.add_argument("--ifccheck", required=True)
    parser.add_argument("--xml-validate")
    parser.add_argument("--reader", help="ifcpp_product_geometry, for the building property")
    parser.add_argument("--host-model", help="host_model3d, for the building property")
    parser.add_argument("--out", required=True)
    parser.add_argument("--properties", help=f"comma-separated, of {', '.join(PROPERTIES)} (default: all)")
    parser.add_argument("--shrink", action="store_true")
    parser.add_argument("--set", action="append", help="NAME=VALUE: an option whatever the seed picks (blanks as _)")
    parser.add_argument("--keep", type=lambda text: {int(n) for n in text.split(",") if n},
                        help="I,J,...: only these items of the seed's project")
    parser.add_argument("--keep-files", action="store_true")
    parser.add_argument("--open-faults", action="store_true",
                        help="leave out what the open faults (OPEN_FAULTS) explain, and name them")
    parser.add_argument("--verbose", action="store_true")
    opts = parser.parse_intermixed_args()
    os.makedirs(opts.out, exist_ok=True)
    if opts.command == "replay":
        try:
            return replay(opts)
        except (roundtrip_compare.StepError, OSError) as e:
            print(f"roundtrip_oracle.py: {e}", file=sys.stderr)
            return 2
    if not opts.generator:
        parser.error("run needs --generator")
    if opts.seeds:
        seeds = [int(s) for s in opts.seeds.split(",") if s]
    elif opts.random:
        first = opts.first if opts.first is not None else random.SystemRandom().randrange(1, 1 << 31)
        seeds = range(first, first + opts.random)
        print(f"seeds {first} to {first + opts.random - 1}", flush=True)
    else:
        parser.error("give --seeds or --random")
    os.makedirs(opts.out, exist_ok=True)
    try:
        return run_seeds(opts, seeds)
    except (roundtrip_compare.StepError, OSError) as e:
        print(f"roundtrip_oracle.py: {e}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
