#!/usr/bin/env python3
"""The server dialog of the model-server commands, driven through the command line on a fresh home.

Its default transport reaches the server (an upload with nothing chosen in "Communication" goes through, and a
copy back from the server finds the model there), a successful upload prints no error, Cancel ends the command
as a cancel (exit 0, nothing failed), and what the server turns away is told for what it is: a model name
outside the server's rule as such (not as a password), a wrong password as a refused login, HTTP as a transport
the server does not speak.
"""
import pathlib
import signal
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from model_server_roundtrip import (PASSWORD, USER, arguments, fail, labels_of_server_dialog, run,  # noqa: E402
                                    start_server)


def answers(path, labels, port, model="House", password=PASSWORD, communication=None, local_model="HouseModel",
            repository="Projects"):
    """Answers that type each value into the item after its label; Communication stays as it opens unless given."""
    by_label = {text: item + 1 for item, text in labels.items()}
    values = {"Server host:": "127.0.0.1", "Server port:": str(port), "Server user:": USER,
              "Server password:": password, "Server repository:": repository, "Server model:": model,
              "Local repository:": "IfcRep1", "Local model:": local_model}
    lines = ["dialog 32412"]
    for label, value in values.items():
        lines.append('  text %d "%s"' % (by_label[label], value))
    if communication is not None:
        lines.append("  select %d %d" % (by_label["Communication:"], communication))
    lines.append("  ok")
    path.write_text("\n".join(lines) + "\n")


def main():
    args, out = arguments()

    def fresh_home(name):
        home = out / name
        home.mkdir()
        return [args.ifc2x2, "--home", str(home)]

    # Cancel: a cancel, not a failure, and no error with it.
    cancel = out / "cancel.txt"
    cancel.write_text("dialog 32412\n  cancel\n")
    base = fresh_home("home-cancel")
    shown = run(base + ["--verbose", "--answers", str(cancel), "menu", "12", args.project], "the cancelled dialog",
                False)
    told = shown.stdout + shown.stderr
    if shown.returncode != 0 or "cancelled" not in shown.stderr or "failed" in told or "Error" in told:
        fail("Cancel in the server dialog exited %d\n%s" % (shown.returncode, told))
    labels = labels_of_server_dialog(shown.stderr)

    server, port = start_server(args.edmserver, out / "server")
    try:
        # The transport as the dialog opens on a fresh home reaches the server; the successful upload prints no error.
        base = fresh_home("home-upload")
        upload = out / "upload.txt"
        answers(upload, labels, port)
        done = run(base + ["--answers", str(upload), "menu", "12", args.project], "the upload with the default transport",
                   False)
        told = done.stdout + done.stderr
        if done.returncode != 0 or "Error" in told or "EDMI" in told:
            fail("the upload with the dialog's default transport exited %d\n%s" % (done.returncode, told))
        copy = out / "copy.txt"
        answers(copy, labels, port, local_model="Copied")
        run(base + ["--answers", str(copy), "menu", "16", args.empty], "the copy back from the server")

        # What the server turns away is told for what it is.
        cases = [
            ("a model name with a space", dict(model="My House", repository="Spare"), "letters, digits",
             ["password", "malformed"]),
            ("a wrong password", dict(password="not-the-password"), "refused the login", ["malformed"]),
            ("HTTP", dict(communication=1), "speaks TCP", ["malformed", "password"]),
        ]
        for what, change, wanted, unwanted in cases:
            base = fresh_home("home-" + what.replace(" ", "-"))
            refused = out / "refused.txt"
            answers(refused, labels, port, **change)
            done = run(base + ["--answers", str(refused), "menu", "12", args.project], "the upload with " + what, False)
            told = done.stdout + done.stderr
            if done.returncode == 0 or wanted not in told or any(w in told.lower() for w in unwanted):
                fail("the upload with %s exited %d; wanted '%s' and none of %s:\n%s"
                     % (what, done.returncode, wanted, unwanted, told))

        # The refused upload left its repository without a model (so no listing shows it): an upload into it
        # goes through, with no error either.
        base = fresh_home("home-spare")
        answers(upload, labels, port, repository="Spare")
        done = run(base + ["--answers", str(upload), "menu", "12", args.project], "the upload into the spare repository",
                   False)
        told = done.stdout + done.stderr
        if done.returncode != 0 or "Error" in told or "EDMI" in told:
            fail("the upload into a repository without models exited %d\n%s" % (done.returncode, told))
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait(10)
    print("the server dialog's default transport, Cancel and refusals passed on port %d" % port)


if __name__ == "__main__":
    main()
