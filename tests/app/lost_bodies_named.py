#!/usr/bin/env python3
"""An element whose library part the host builds no body of is named by the export that leaves it out.

    lost_bodies_named.py FILE.ifc --ifc2x2 CMD --out DIR --schema S.exp --ifccheck ifccheck.py

imports FILE into a new project (the import generates a library part for each body of faces), makes the 3D script
of every generated part longer than the host's interpreter takes (a comment of PAD bytes at its end, as a part of
tens of thousands of faces is), exports the project and compares the two files by GlobalId: every product of the
file with a Body that the export lacks must be named (by its GlobalId) on a line of the export's output. The
export must still pass the checker, and a run that succeeds prints no "Error:" line (the lines are warnings). Exit 0 when every lost product is named and at least one was lost; 1 with the
unnamed ones listed; 2 when a run failed.
"""
import argparse
import glob
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bodies_kept import measure  # noqa: E402
from roundtrip_compare import StepError, read_model, read_schema  # noqa: E402

# More than the 8 MiB a 3D script of the host may hold.
PAD = 9 << 20


def _run(command, what):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise StepError(f"{what} exited {done.returncode}:\n{done.stdout}{done.stderr}")
    return done.stdout + done.stderr


def pad_generated_parts(project):
    """Pads the 3D script of every part in the project's libraries; the number of parts padded."""
    with open(project, encoding="utf-8") as f:
        libraries = json.load(f).get("libraries", [])
    padded = 0
    for folder in libraries:
        for path in glob.glob(os.path.join(folder, "IFC2X*.libpart")):
            with open(path, encoding="utf-8") as f:
                part = json.load(f)
            for section in part.get("sections", []):
                if section.get("code") == "3DSC":
                    section["text"] += "\n!" + "x" * PAD + "\n"
                    padded += 1
            with open(path, "w", encoding="utf-8") as f:
                json.dump(part, f)
    return padded


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("file")
    parser.add_argument("--ifc2x2", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--schema", required=True)
    parser.add_argument("--ifccheck", required=True)
    opts = parser.parse_args()
    ifc2x2 = opts.ifc2x2.split("|")
    if "--home" in ifc2x2[:-1]:
        shutil.rmtree(ifc2x2[ifc2x2.index("--home") + 1], ignore_errors=True)
    os.makedirs(opts.out, exist_ok=True)
    stem = os.path.join(opts.out, os.path.splitext(os.path.basename(opts.file))[0])
    project, export = stem + "-imported.json", stem + "-again.ifc"
    try:
        schema = read_schema(opts.schema)
        _run(ifc2x2 + ["import", opts.file, "-o", project], "the import")
        if pad_generated_parts(project) == 0:
            print("the import generated no library part")
            return 1
        said = _run(ifc2x2 + ["export", project, "-o", export], "the export")
        _run([sys.executable, opts.ifccheck, "--schema", opts.schema, export], "the checker on the export")
        source, again = measure(read_model(opts.file, schema), schema), measure(read_model(export, schema), schema)
    except StepError as e:
        print(e)
        return 2
    lost = sorted(gid for gid in source if gid not in again)
    lines = [f"{gid} ({source[gid]['entity']} '{source[gid]['name']}'): left out of the export, named on no line"
             for gid in lost if not any(gid in line for line in said.splitlines())]
    print(f"{len(lost)} products left out of the export, {len(lost) - len(lines)} of them named")
    lines += [f"the export succeeded and printed: {line}" for line in said.splitlines() if line.startswith("Error")]
    if not lost:
        lines.append("no product was left out: the padded parts did not reach the host's limit")
    for line in lines:
        print(line)
    return 1 if lines else 0


if __name__ == "__main__":
    sys.exit(main())
