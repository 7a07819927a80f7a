#!/usr/bin/env python3
"""A project whose stored model tree is damaged still exports its site.

Imports a file with one IfcSite into a new project, cuts the stored tree's record ('TREE') of that project short
and exports it: the load says the record is damaged, once in the report on a line of its own and once as an alert
(the export's options dialog reads the stored tree again, and says nothing of it), and the written file still
holds the file's one IfcSite (the damaged tree must not be taken for a tree that was stored without a site). Every
written file passes the checker.

usage: damaged_tree_keeps_site.py --ifc2x2 PROGRAM --ifc FILE --out FOLDER --schema EXP --ifccheck SCRIPT
"""
import base64
import json
import os
import re
import struct
import subprocess
import sys

from script_arguments import required_arguments

TREE_TAG = b"EERT"  # the record's four-character key as the module data stores it
KEPT_BYTES = 300    # of the record's body: the header and a few slots


def sites(path):
    with open(path, encoding="latin-1") as f:
        return len(re.findall(r"=\s*IFCSITE\s*\(", f.read()))


def cut_tree_record(project, damaged):
    with open(project, encoding="utf-8") as f:
        data = json.load(f)
    cut = False
    for block in data.get("moduleData", []):
        raw = base64.b64decode(block["data"])
        count = struct.unpack_from("<i", raw, 0)[0]
        offset, out = 4, bytearray(struct.pack("<i", count))
        for _ in range(count):
            # sign (4 bytes), key (4), record version (4), record size with this header (4), body
            size = struct.unpack_from("<i", raw, offset + 12)[0]
            header, body = bytearray(raw[offset:offset + 16]), raw[offset + 16:offset + size]
            if header[4:8] == TREE_TAG and len(body) > KEPT_BYTES:
                body = body[:KEPT_BYTES]
                struct.pack_into("<i", header, 12, 16 + len(body))
                cut = True
            out += header + body
            offset += size
        block["data"] = base64.b64encode(bytes(out)).decode()
    with open(damaged, "w", encoding="utf-8") as f:
        json.dump(data, f)
    return cut


def main():
    args = required_arguments("--ifc2x2", "--ifc", "--out", "--schema", "--ifccheck")
    home = os.path.join(args.out, "home")

    def run(*words):
        return subprocess.run([args.ifc2x2, "--home", home, *words], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, errors="replace")

    failures = []
    expected = sites(args.ifc)
    if expected != 1:
        failures.append(f"{args.ifc} holds {expected} IfcSite instances, the check needs one")
    project = os.path.join(args.out, "imported.json")
    damaged = os.path.join(args.out, "damaged-tree.json")
    written = os.path.join(args.out, "damaged-tree.ifc")
    imported = run("import", args.ifc, "-o", project)
    if imported.returncode != 0:
        failures.append(f"import exited {imported.returncode}: {imported.stderr}")
    elif not cut_tree_record(project, damaged):
        failures.append("the imported project holds no stored tree to damage")
    else:
        exported = run("export", damaged, "-o", written)
        said = exported.stdout + exported.stderr
        if exported.returncode != 0 or not os.path.exists(written):
            failures.append(f"export exited {exported.returncode}: {said}")
        else:
            # The report goes to standard output, the alert to standard error.
            lines = re.findall(r"^Error:   Module data is corrupted in state:\d+/\d+$", exported.stdout, re.M)
            alerts = re.findall(r"Module data is corrupted in state:", exported.stderr)
            if len(lines) != 1 or len(alerts) != 1:
                failures.append(f"the damaged tree was told in {len(lines)} report lines of its own and "
                                f"{len(alerts)} alerts, once each expected:\n{said}")
            got = sites(written)
            if got != expected:
                failures.append(f"{written} holds {got} IfcSite instances, the imported file {expected}")
            check = subprocess.run([sys.executable, args.ifccheck, "--schema", args.schema, written],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if check.returncode != 0:
                failures.append(f"{written} does not pass the checker:\n{check.stdout}")
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
