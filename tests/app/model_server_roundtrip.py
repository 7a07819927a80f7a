#!/usr/bin/env python3
"""The model-server commands of the menu end to end, with the server dialog filled by its labels.

"Export to Product Model Server" (menu item 12) exports PROJECT into the local database and uploads it to a
running edmserver; "Copy from Product Model Server to Local EDM database" (item 16) downloads it into another
local model, which "Import from Local EDM database" (item 13) reads into an empty project: the project that
comes back holds what PROJECT holds. A server that is not there fails the command with a non-zero exit and a
line that names what failed.
"""
import argparse
import os
import pathlib
import re
import select
import shutil
import signal
import subprocess
import sys

USER = "builder"
PASSWORD = "pw-of-the-test"

def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def start_server(program, data):
    env = dict(os.environ, EDMSERVER_PASSWORD=PASSWORD)
    server = subprocess.Popen([program, "--data", str(data), "--user", USER, "--port", "0"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    ready, _, _ = select.select([server.stdout], [], [], 10)
    line = server.stdout.readline().decode() if ready else ""
    if not line.strip().isdigit():
        server.kill()
        fail("the model server did not start: " + server.stderr.read().decode())
    return server, int(line)


def labels_of_server_dialog(stderr):
    """The label texts of the server dialog as the command line printed them, by item number."""
    block = stderr.split('dialog 32412 "', 1)
    if len(block) < 2:
        fail("the server dialog did not open:\n" + stderr)
    labels = {}
    for line in block[1].splitlines()[1:]:
        if not line.startswith("ifc2x2:  "):
            break
        m = re.match(r"ifc2x2:\s+(\d+) (\w+)(?:: ?(.*))?$", line)
        if m:  # not a pop-up's or a tree's entry
            labels[int(m.group(1))] = m.group(3) or ""
    return labels


def server_answers(path, labels, port, local_model):
    """Answers that type each value into the item after its label."""
    by_label = {text: item + 1 for item, text in labels.items()}
    values = {"Server host:": "127.0.0.1", "Server port:": str(port), "Server user:": USER,
              "Server password:": PASSWORD, "Server repository:": "Projects", "Server model:": "House",
              "Local repository:": "IfcRep1", "Local model:": local_model}
    lines = ["dialog 32412"]
    for label, value in values.items():
        if label not in by_label:
            fail("the server dialog has no label '%s': %s" % (label, labels))
        lines.append('  text %d "%s"' % (by_label[label], value))
    lines.append("  select %d 2" % by_label["Communication:"])
    lines.append("  ok")
    path.write_text("\n".join(lines) + "\n")


def run(command, what, expect_ok=True):
    done = subprocess.run(command, capture_output=True, text=True)
    if expect_ok and done.returncode != 0:
        fail("%s exited %d\n%s%s" % (what, done.returncode, done.stdout, done.stderr))
    return done


def arguments():
    """The command line of the model-server scripts, and their output folder made empty."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--ifc2x2", required=True)
    parser.add_argument("--edmserver", required=True)
    parser.add_argument("--project", required=True)
    parser.add_argument("--empty", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    out = pathlib.Path(args.out)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    return args, out


def main():
    args, out = arguments()
    home = out / "home"
    home.mkdir()
    base = [args.ifc2x2, "--home", str(home)]

    # The labels as the command line shows them (a cancelled dialog changes nothing).
    cancel = out / "cancel.txt"
    cancel.write_text("dialog 32412\n  cancel\n")
    shown = run(base + ["--verbose", "--answers", str(cancel), "menu", "16", args.empty], "the cancelled dialog",
                False)
    labels = labels_of_server_dialog(shown.stderr)

    server, port = start_server(args.edmserver, out / "server")
    try:
        upload = out / "upload.txt"
        server_answers(upload, labels, port, "HouseModel")
        run(base + ["--answers", str(upload), "menu", "12", args.project], "the export to the server")
        download = out / "download.txt"
        server_answers(download, labels, port, "Copied")
        run(base + ["--answers", str(download), "menu", "16", args.empty], "the copy from the server")
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait(10)

    local = out / "local.txt"
    local.write_text('dialog 32415\n  text 12 "Copied"\n  ok\n')
    imported = out / "from-server.json"
    run(base + ["--answers", str(local), "menu", "13", args.empty, "-o", str(imported)], "the import of the copy")
    counts = run(base + ["check", str(imported)], "the check of the imported project").stdout
    original = run(base + ["check", args.project], "the check of the project").stdout
    for kind in ("stories", "wall", "window", "door", "slab", "zone"):
        want = re.search(r"(\d+) %s|%s +(\d+)" % (kind, kind), original)
        got = re.search(r"(\d+) %s|%s +(\d+)" % (kind, kind), counts)
        if not want or not got or want.group(0) != got.group(0):
            fail("the project back from the server differs in '%s':\n%s\nwanted:\n%s" % (kind, counts, original))

    # The server is gone now: the export fails, and says so.
    server_answers(upload, labels, port, "HouseModel")
    failed = run(base + ["--answers", str(upload), "menu", "12", args.project], "the export to no server", False)
    if failed.returncode == 0 or "menu item 12 failed" not in failed.stderr:
        fail("the export to a server that is not there exited %d\n%s" % (failed.returncode, failed.stderr))
    print("round trip through the model server on port %d passed" % port)


if __name__ == "__main__":
    main()
