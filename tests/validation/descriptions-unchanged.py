#!/usr/bin/env python3
"""Holds the descriptions the build writes from the module tables to those
released before (released-descriptions/, with @PROJECT_VERSION@ for the
version), byte for byte: a host reads them, so what a released module says of
itself never changes unnoticed. A module added since is the one difference
allowed: with the modules the released description does not name left out,
the written description must be the released one exactly.

usage: descriptions-unchanged.py RELEASED_FOLDER VERSION DESCRIPTION.json ...
Exits 1 naming the first difference of each description that differs.
"""
import os
import re
import sys

HEAD_END = '  "modules": [\n'
TAIL = "  ]\n}\n"
BETWEEN = ",\n"


def split(text):
    """(head, module blocks, tail) of a description as the build writes it."""
    start = text.index(HEAD_END) + len(HEAD_END)
    if not text.endswith(TAIL):
        raise ValueError("does not end with the modules array and the closing brace")
    body = text[start:len(text) - len(TAIL)]
    blocks = re.split(r"(?<=\n    }),\n(?=    {\n)", body.rstrip("\n")) if body.strip() else []
    return text[:start], blocks, TAIL


def module_id(block):
    found = re.search(r'^      "id": "((?:[^"\\]|\\.)*)"', block, re.MULTILINE)
    return found.group(1) if found else None


def first_difference(a, b):
    for line, (x, y) in enumerate(zip(a.splitlines(True), b.splitlines(True)), 1):
        if x != y:
            return f"line {line}: {y!r}, released {x!r}"
    return f"the released one has {len(a)} characters, the written {len(b)}"


def check(released_path, version, written_path):
    with open(released_path, encoding="utf-8", newline="") as file:
        released = file.read().replace("@PROJECT_VERSION@", version)
    with open(written_path, encoding="utf-8", newline="") as file:
        written = file.read()
    released_ids = {module_id(block) for block in split(released)[1]}
    head, blocks, tail = split(written)
    kept = [block for block in blocks if module_id(block) in released_ids]
    comparable = head + BETWEEN.join(kept) + ("\n" if kept else "") + tail
    if comparable != released:
        return f"{written_path} differs from {released_path}: {first_difference(released, comparable)}"
    return None


def main(folder, version, *written):
    if not written:
        sys.exit(__doc__)
    faults = []
    for path in written:
        released = os.path.join(folder, os.path.basename(path))
        if not os.path.exists(released):
            continue  # a library not released yet
        fault = check(released, version, path)
        if fault:
            faults.append(fault)
    for fault in faults:
        print(fault)
    if not faults:
        print(f"{len(written)} descriptions as released")
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
