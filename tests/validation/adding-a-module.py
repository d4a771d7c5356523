#!/usr/bin/env python3
"""Holds the README's "Adding a module" to the tree, so that the section
cannot go stale: what it shows of its example module, "Velmo-Test Text
Length", is what the example's files hold; the example is written in the
places the section names and named nowhere else; and the shipped libraries'
modules follow the section's rule for example scripts.

usage: adding-a-module.py SOURCE_DIR DESCRIPTION.json ...
  SOURCE_DIR: the top of the tree; DESCRIPTION.json: the descriptions the
  build wrote from the shipped libraries' module lists.
Prints each fault and exits 1 when there is one.
"""
import json
import os
import re
import sys

SECTION = "## Adding a module\n"
# What the section names as the example's four places (the test library has no
# example script: it ships nothing), the README itself, and the CHANGELOG.
EXAMPLE_FILES = {
    "tests/support/text-length-table.h",    # the table
    "tests/support/text-length-gui.cpp",    # the class
    "tests/support/CMakeLists.txt",         # the class's source in its folder's target
    "tests/support/test-module-library.cpp",  # the one line in the library's list
    "README.md",
    "CHANGELOG.md",
}
# What names the example: its id, its table, its class's files.
EXAMPLE_NAMES = ["Velmo-Test Text Length", "textLengthTable", "text-length-table.h", "text-length-gui"]
SKIPPED_FOLDERS = {".git", "build", "dist"}


def section_text(readme):
    start = readme.index(SECTION)
    end = readme.find("\n## ", start + len(SECTION))
    return readme[start:end if end >= 0 else len(readme)]


def code_blocks(section):
    """(file the block is quoted from or None, block text) for each indented
    block of the section's list items (seven spaces in)."""
    blocks = []
    source = None
    current = None
    previous_blank = True
    for line in section.split("\n"):
        if line.startswith("       ") and (current is not None or previous_blank):
            if current is None:
                current = []
            current.append(line[7:])
        elif line.strip() == "" and current is not None:
            current.append("")
        else:
            if current is not None:
                blocks.append((source, "\n".join(current).strip("\n") + "\n"))
                current = None
            if re.match(r"^\d+\. ", line):
                source = None  # each step names its own file
            quoted = re.search(r"From `([^`]+)`:", line)
            if quoted:
                source = quoted.group(1)
        previous_blank = line.strip() == ""
    if current is not None:
        blocks.append((source, "\n".join(current).strip("\n") + "\n"))
    return blocks


def check_section(root, section, faults):
    blocks = code_blocks(section)
    if not any(source for source, _ in blocks):
        faults.append("README.md: 'Adding a module' quotes no file of its example")
    for source, block in blocks:
        if source is None:
            continue
        path = os.path.join(root, source)
        if not os.path.isfile(path):
            faults.append(f"README.md quotes {source}, which does not exist")
            continue
        with open(path, encoding="utf-8") as file:
            if block not in file.read():
                faults.append(f"README.md quotes from {source} what it does not hold:\n{block}")
    # Every file and folder of the tree the section names exists.
    for name in sorted(set(re.findall(r"`([\w./-]+/[\w.-]*)`", section))):
        if "<" not in name and not os.path.exists(os.path.join(root, name)):
            faults.append(f"README.md's 'Adding a module' names {name}, which does not exist")
    # The example's line in its library's list.
    lines = re.findall(r"`(&[\w:]+,)`", section)
    with open(os.path.join(root, "tests/support/test-module-library.cpp"), encoding="utf-8") as file:
        library = file.read()
    if not lines or any(re.search(rf"^\s*{re.escape(line)}\s*$", library, re.MULTILINE) is None for line in lines):
        faults.append(f"the example's line {lines} is not a line of the test library's module list")
    # The tests it names exist: GoogleTest cases and CTest tests.
    sources = []
    for folder, folders, files in os.walk(root):
        folders[:] = [f for f in folders if f not in SKIPPED_FOLDERS and not f.startswith(".")]
        sources += [os.path.join(folder, name) for name in files if name.endswith(".cpp") or name == "CMakeLists.txt"]
    everything = ""
    for path in sources:
        with open(path, encoding="utf-8") as file:
            everything += file.read()
    for suite, case in re.findall(r"`(\w+)\.(\w+)`", section):
        if not re.search(rf"TEST\w*\(\s*{suite}\s*,\s*{case}\s*\)", everything):
            faults.append(f"README.md's 'Adding a module' names the test {suite}.{case}, which does not exist")
    for found in re.findall(r"[Tt]he test `([a-z][a-z-]+)`|`([a-z][a-z-]+)` (?:compares|fails)", section):
        name = found[0] or found[1]
        if not re.search(rf"add_test\(NAME {re.escape(name)}\s", everything):
            faults.append(f"README.md's 'Adding a module' names the test {name}, which does not exist")


def check_example_named_nowhere_else(root, faults):
    for folder, folders, files in os.walk(root):
        folders[:] = [f for f in folders if f not in SKIPPED_FOLDERS and not f.startswith(".")]
        for name in files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            try:
                with open(path, encoding="utf-8") as file:
                    text = file.read()
            except (UnicodeDecodeError, OSError):
                continue
            if relative == "tests/validation/adding-a-module.py":
                continue
            named = [n for n in EXAMPLE_NAMES if n in text]
            # A test may drive the example; nothing else may need to name it.
            if named and relative not in EXAMPLE_FILES and not name.endswith("-tests.cpp"):
                faults.append(f"{relative} names the example module ({', '.join(named)}): adding a module "
                              "would have to touch it too")


def example_name(module_name):
    return re.sub(r"[^a-z0-9]+", "-", module_name.lower()).strip("-") + ".velmo"


def check_examples(root, descriptions, faults):
    folder = os.path.join(root, "velmo-host", "examples")
    expected = set()
    for path in descriptions:
        with open(path, encoding="utf-8") as file:
            description = json.load(file)
        for module in description["modules"]:
            name = example_name(module["name"])
            expected.add(name)
            script = os.path.join(folder, name)
            if not os.path.isfile(script):
                faults.append(f"{module['id']} has no example script velmo-host/examples/{name}")
                continue
            with open(script, encoding="utf-8") as file:
                comment = [line[1:].rstrip("\n") for line in file if line.startswith("#")]
            commands = [line.strip() for line in comment if line.startswith("   tools\\velmo-host.exe ")]
            if len(commands) != 1 or description["fileName"] not in commands[0] or \
                    f"tools\\examples\\{name}" not in commands[0]:
                faults.append(f"velmo-host/examples/{name}: no single line '#   tools\\velmo-host.exe "
                              f"{description['fileName']} ... tools\\examples\\{name}'")
            if sum(1 for line in comment if line.endswith("It prints:")) != 1:
                faults.append(f"velmo-host/examples/{name}: no single line ending in 'It prints:'")
    present = {name for name in os.listdir(folder) if name.endswith(".velmo")}
    for name in sorted(present - expected):
        faults.append(f"velmo-host/examples/{name} is the example of no module the libraries register")


def main(root, *descriptions):
    faults = []
    with open(os.path.join(root, "README.md"), encoding="utf-8") as file:
        readme = file.read()
    if SECTION not in readme:
        faults.append("README.md has no section 'Adding a module'")
    else:
        check_section(root, section_text(readme), faults)
    check_example_named_nowhere_else(root, faults)
    check_examples(root, descriptions, faults)
    for fault in faults:
        print(f"FAILED: {fault}")
    if not faults:
        print("'Adding a module' holds: its quotes, its example's places, the examples of every module")
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
