"""Plays each velmo-host example through a velmo-host of this build and
compares what it prints with the lines after "It prints:" in its comment, so
that a broken module or a stale example fails the build's own tests.

play-examples.py LIBRARY_FOLDER EXAMPLE... -- VELMO_HOST [ARGUMENT...]

The library and module come from the command in the example's comment
("#   tools\\velmo-host.exe LIBRARY MODULE tools\\examples\\NAME.velmo"); the
library is taken from LIBRARY_FOLDER. Each example runs in a temporary folder
of its own, which is removed afterwards: whatever it writes lands there."""
import os
import re
import subprocess
import sys
import tempfile


def expected_run(path):
    with open(path, encoding="utf-8") as file:
        comment = [line[1:].rstrip("\n") for line in file if line.startswith("#")]
    commands = [line.strip() for line in comment if line.startswith("   tools\\velmo-host.exe ")]
    if len(commands) != 1:
        raise ValueError("no single '#   tools\\velmo-host.exe ...' line in its comment")
    printed = [i for i, line in enumerate(comment) if line.endswith("It prints:")]
    if len(printed) != 1:
        raise ValueError("no single line ending in 'It prints:'")
    expected = []
    for line in comment[printed[0] + 1:]:
        if not line.startswith("   "):
            break
        expected.append(line[3:] + "\n")
    # The words of a Windows command line: quoted ones, or runs of non-blanks.
    words = [quoted or plain for quoted, plain in re.findall(r'"([^"]*)"|(\S+)', commands[0])]
    if len(words) != 4:
        raise ValueError(f"'{commands[0]}' is not 'tools\\velmo-host.exe LIBRARY MODULE SCRIPT'")
    return words[1], words[2], "".join(expected)


def main():
    separator = sys.argv.index("--")
    library_folder, examples = sys.argv[1], sys.argv[2:separator]
    host = sys.argv[separator + 1:]
    failures = 0
    for example in examples:
        name = os.path.basename(example)
        try:
            library, module, expected = expected_run(example)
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
