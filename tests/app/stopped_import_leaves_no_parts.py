#!/usr/bin/env python3
"""An import stopped after it generated library parts leaves none of them in the home: a run stopped by SIGINT or
SIGTERM takes them away on its way out, and the parts of a run killed outright (SIGKILL) are taken away by the next
import in that home, which keeps its own. No journal of the made files stays either. The file imported has many
representation maps, each of which makes a part of its own, so the run is stopped while it makes them.

usage: stopped_import_leaves_no_parts.py --ifc2x2 PROGRAM --fixtures FOLDER --out FOLDER --ifccheck CHECKER
                                        --schema SCHEMA
"""
import os
import signal
import subprocess
import sys
import time

from script_arguments import required_arguments

MAPS = 3000
JOURNAL_PREFIX = ".ifc2x2-made-"


def many_maps(fixtures):
    """A STEP file of MAPS leaning boxes, each of its own lean, each its own representation map placed by one piece of
    furniture: the project, site, building and storey of shared-furniture.ifc (its entities up to #25) above."""
    with open(os.path.join(fixtures, "shared-furniture.ifc"), encoding="ascii") as f:
        head = f.read()
    head = head[:head.index("#26=")]
    lines = [head.replace("shared-furniture.ifc", "many-maps.ifc")]
    at = 100
    elements = []
    for i in range(MAPS):
        # The top leans along x by a different amount in each: no two are the same shape at another size.
        lean = 0.001 * (i + 1)
        corners = [(x + lean * z, y, z) for z in (0., 0.5) for y in (0., 0.5) for x in (0., 0.5)]
        points = []
        for x, y, z in corners:
            lines.append(f"#{at}=IFCCARTESIANPOINT(({x:.4f},{y:.4f},{z:.4f}));")
            points.append(at)
            at += 1
        p = points
        faces = []
        for loop in ((0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (1, 3, 7, 5), (3, 2, 6, 7), (2, 0, 4, 6)):
            lines.append(f"#{at}=IFCPOLYLOOP(({','.join('#%d' % p[k] for k in loop)}));")
            lines.append(f"#{at + 1}=IFCFACEOUTERBOUND(#{at},.T.);")
            lines.append(f"#{at + 2}=IFCFACE((#{at + 1}));")
            faces.append(at + 2)
            at += 3
        shell = at
        lines += [f"#{shell}=IFCCLOSEDSHELL(({','.join('#%d' % f for f in faces)}));",
                  f"#{shell + 1}=IFCFACETEDBREP(#{shell});",
                  f"#{shell + 2}=IFCSHAPEREPRESENTATION(#15,'Body','Brep',(#{shell + 1}));",
                  f"#{shell + 3}=IFCAXIS2PLACEMENT3D(#13,$,$);",
                  f"#{shell + 4}=IFCREPRESENTATIONMAP(#{shell + 3},#{shell + 2});",
                  f"#{shell + 5}=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#13,1.,$);",
                  f"#{shell + 6}=IFCMAPPEDITEM(#{shell + 4},#{shell + 5});",
                  f"#{shell + 7}=IFCSHAPEREPRESENTATION(#15,'Body','MappedRepresentation',(#{shell + 6}));",
                  f"#{shell + 8}=IFCPRODUCTDEFINITIONSHAPE($,$,(#{shell + 7}));",
                  f"#{shell + 9}=IFCCARTESIANPOINT(({2. * (i % 60):.1f},{2. * (i // 60):.1f},0.));",
                  f"#{shell + 10}=IFCAXIS2PLACEMENT3D(#{shell + 9},#11,#12);",
                  f"#{shell + 11}=IFCLOCALPLACEMENT(#23,#{shell + 10});",
                  f"#{shell + 12}=IFCFURNISHINGELEMENT('3Oh{i:019d}',#5,'Box {i}',$,$,#{shell + 11},"
                  f"#{shell + 8},$);"]
        elements.append(shell + 12)
        at = shell + 13
    lines.append(f"#{at}=IFCRELCONTAINEDINSPATIALSTRUCTURE('3Og0000000000000000001',#5,$,$,"
                 f"({','.join('#%d' % e for e in elements)}),#24);")
    lines += ["ENDSEC;", "END-ISO-10303-21;", ""]
    return "\n".join(lines)


def made_in(home):
    """The library parts and journals of made files below home, relative to it."""
    found = []
    for root, _, names in os.walk(home):
        found += [os.path.relpath(os.path.join(root, name), home) for name in names
                  if name.endswith(".libpart") or name.startswith(JOURNAL_PREFIX)]
    return sorted(found)


def parts_in(home):
    return [f for f in made_in(home) if f.endswith(".libpart")]


def stopped_run(program, home, ifc, project, stop):
    """Starts the import and sends `stop` once it has made some parts; answers the exit status and the parts seen
    just before the stop, or a problem."""
    # The run meets the signal as a user's process does, whatever this process ignores.
    run = subprocess.Popen([program, "--home", home, "--quiet", "import", ifc, "-o", project],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           preexec_fn=lambda: [signal.signal(s, signal.SIG_DFL) for s in (signal.SIGINT, signal.SIGTERM)])
    seen = []
    while run.poll() is None and len(seen) < 5:
        seen = parts_in(home)
        time.sleep(0.005)
    if run.poll() is not None:
        return run.returncode, seen
    run.send_signal(stop)
    return run.wait(), seen


def main():
    args = required_arguments("--ifc2x2", "--fixtures", "--out", "--ifccheck", "--schema")
    ifc = os.path.join(args.out, "many-maps.ifc")
    with open(ifc, "w", encoding="ascii") as f:
        f.write(many_maps(args.fixtures))
    problems = []
    check = subprocess.run([sys.executable, args.ifccheck, "--schema", args.schema, ifc],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if check.returncode != 0:
        problems.append(f"the checker rejects {ifc}: {check.stdout[-500:]}")

    for stop in (signal.SIGINT, signal.SIGTERM):
        name = signal.Signals(stop).name
        home = os.path.join(args.out, "home-" + name)
        project = os.path.join(args.out, name + ".json")
        status, seen = stopped_run(args.ifc2x2, home, ifc, project, stop)
        if status != -stop:
            problems.append(f"{name}: the run was not stopped while it made parts (exit {status}, "
                            f"{len(seen)} parts seen)")
            continue
        if made_in(home):
            problems.append(f"{name}: the stopped import left in the home: " + ", ".join(made_in(home)[:10]))
        if os.path.exists(project):
            problems.append(f"{name}: the stopped import wrote its project")

    # Killed outright: its parts and journal stay until the next import in that home, which removes them and keeps
    # the parts of its own file.
    home = os.path.join(args.out, "home-SIGKILL")
    status, seen = stopped_run(args.ifc2x2, home, ifc, os.path.join(args.out, "killed.json"), signal.SIGKILL)
    left = made_in(home)
    if status != -signal.SIGKILL:
        problems.append(f"SIGKILL: the run was not killed while it made parts (exit {status})")
    elif not [f for f in left if f.endswith(".libpart")]:
        problems.append("SIGKILL: the killed run left no part to take away: the check shows nothing")
    else:
        # A journal of another gone run names files outside the home, directly and by a step up: they stay.
        gone = subprocess.Popen(["true"])
        gone.wait()
        outside = [os.path.join(args.out, name) for name in ("outside.txt", "outside-by-a-step-up.txt")]
        for name in outside:
            with open(name, "w", encoding="ascii") as f:
                f.write("kept")
        planted = os.path.join(home, f"{JOURNAL_PREFIX}{gone.pid}-a1B2c3")
        with open(planted, "w", encoding="ascii") as f:
            f.write(os.path.abspath(outside[0]) + "\n" + os.path.abspath(home) + "/../" +
                    os.path.basename(outside[1]) + "\n")
        left.append(os.path.relpath(planted, home))
        own = os.path.join(args.out, "own-home")
        small = os.path.join(args.fixtures, "terminal-and-desk-of-one-map.ifc")
        for where in (own, home):
            nxt = subprocess.run([args.ifc2x2, "--home", where, "--quiet", "import", small, "-o",
                                  os.path.join(where + ".json")],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
            if nxt.returncode != 0:
                problems.append(f"the import after the killed run exited {nxt.returncode}: {nxt.stderr[-500:]}")
        for name in outside:
            if not os.path.exists(name):
                problems.append(f"the next import took away {name}, outside the home, that a journal named")
        # Part names carry the moment they were made: the next run's own are told by their number alone.
        expected = parts_in(own)
        if not expected:
            problems.append("the next import's file made no part: the check shows nothing")
        still = sorted(set(left) & set(made_in(home)))
        if still:
            problems.append("the next import left the killed run's " + ", ".join(still[:10]))
        if len(made_in(home)) != len(expected) or set(made_in(home)) != set(parts_in(home)):
            problems.append("after the next import the home holds " + ", ".join(made_in(home)[:10]) +
                            f"; expected its own {len(expected)} parts alone")

    for p in problems:
        print("FAILED: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
