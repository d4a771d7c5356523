"""Plays each velmo-host example through a velmo-host of this build and
compares what it prints with the lines after "It prints:" in its comment, so
that a broken module or a stale example fails the build's own tests.

play-examples.py LIBRARY_FOLDER EXAMPLE... -- VELMO_HOST [ARGUMENT...]

The library and module come from the command in the example's comment
("#   tools\\velmo-host.exe LIBRARY MODULE tools\\examples\\NAME.velmo"); the
library is taken from LIBRARY_FOLDER. Each example runs in a temporary folder
of its own, which is removed afterwards: whatever it writes lands there."""
import importlib.util
import os
import subprocess
import sys
import tempfile

_found = importlib.util.spec_from_file_location(
    "example_comment",
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "example-comment.py"))
example_comment = importlib.util.module_from_spec(_found)
_found.loader.exec_module(example_comment)


def main():
    separator = sys.argv.index("--")
    library_folder, examples = sys.argv[1], sys.argv[2:separator]
    host = sys.argv[separator + 1:]
    failures = 0
    for example in examples:
        name = os.path.basename(example)
        try:
            (_, library, module, _), expected = example_comment.expected_run(example)
            with tempfile.TemporaryDirectory(prefix="velmo-example-") as folder:
                run = subprocess.run(host + [os.path.join(os.path.abspath(library_folder), library), module,
                                             os.path.abspath(example)],
                                     cwd=folder, capture_output=True, timeout=120)
            out = run.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
            err = run.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
            if run.returncode != 0 or err:
                raise ValueError(f"exit {run.returncode}, standard error {err!r}")
            if out != expected:
                raise ValueError(f"printed\n{out}instead of\n{expected}")
            print(f"ok: {name}")
        except (ValueError, OSError, subprocess.SubprocessError) as error:
            failures += 1
            print(f"FAILED: {name}: {error}")
    if not examples:
        print("FAILED: no examples given")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
