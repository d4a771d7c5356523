#!/usr/bin/env python3
"""Holds the README's "Adding a module" to the tree, so that the section
cannot go stale: what it shows of its example module, "Velmo-Test Text
Length", is what the example's files hold (a block quoted as "the whole of
FILE after its first comment" is that file exactly, as the build compiles
it); the files, folders and tests it names exist; the example is written in
the places the section names and named nowhere else; and every module the
shipped libraries register has each file of the section's checklist: its
table in a header its library's module list includes, its class's source
beside it and in its folder's CMakeLists.txt, its example script, its
picture, its section in the README's users' part showing the picture, and a
line under the CHANGELOG's "## Unreleased" until its description is in
tests/validation/released-descriptions/.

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


def after_first_comment(text):
    """The text without the comment lines it starts with."""
    lines = text.split("\n")
    while lines and lines[0].startswith("//"):
        lines.pop(0)
    return "\n".join(lines).strip("\n") + "\n"


def code_blocks(section):
    """(file the block is quoted from or None, whether it is quoted whole,
    block text) for each indented block of the section's list items (seven
    spaces in)."""
    blocks = []
    source = None
    whole = False
    current = None
    previous_blank = True
    paragraph = ""
    for line in section.split("\n"):
        if line.startswith("       ") and (current is not None or previous_blank):
            if current is None:
                current = []
            current.append(line[7:])
        elif line.strip() == "" and current is not None:
            current.append("")
        else:
            if current is not None:
                blocks.append((source, whole, "\n".join(current).strip("\n") + "\n"))
                current = None
            if re.match(r"^\d+\. ", line):
                source = None  # each step names its own file
            paragraph = (paragraph + " " + line.strip()) if line.strip() else ""
            quoted = re.search(r"From `([^`]+)`:$", paragraph) or \
                re.search(r"[Tt]he whole of `([^`]+)` after its first comment:$", paragraph)
            if quoted:
                source = quoted.group(1)
                whole = quoted.group(0).lower().startswith("the whole")
        previous_blank = line.strip() == ""
    if current is not None:
        blocks.append((source, whole, "\n".join(current).strip("\n") + "\n"))
    return blocks


def check_section(root, section, faults):
    blocks = code_blocks(section)
    if not any(source for source, _, _ in blocks):
        faults.append("README.md: 'Adding a module' quotes no file of its example")
    for source, whole, block in blocks:
        if source is None:
            continue
        path = os.path.join(root, source)
        if not os.path.isfile(path):
            faults.append(f"README.md quotes {source}, which does not exist")
            continue
        with open(path, encoding="utf-8") as file:
            text = file.read()
        if whole and block != after_first_comment(text):
            faults.append(f"README.md quotes {source} whole, but the file after its first comment is "
                          f"not:\n{block}")
        elif not whole and block not in text:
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
    for suite, case in re.findall(r"`([A-Z]\w*)\.([A-Z]\w*)`", section):
        if not re.search(rf"TEST\w*\(\s*{suite}\s*,\s*{case}\s*\)", everything):
            faults.append(f"README.md's 'Adding a module' names the test {suite}.{case}, which does not exist")
    verbs = r"(?:compares|fails|passes|plays|drives|checks|holds)"
    for found in re.findall(rf"[Tt]he test `([a-z][a-z-]+)`|`([a-z][a-z-]+)`(?: \([^)]*\))? {verbs}", section):
        name = found[0] or found[1]
        if not re.search(rf"(add_test\(NAME|velmo_test\()\s*{re.escape(name)}\s", everything):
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


def users_part(readme):
    end = readme.find("<!-- The users' part ends here")
    return readme[:end if end >= 0 else len(readme)]


def unreleased_section(changelog):
    found = re.search(r"^## Unreleased[ \t]*\n(.*?)(?=^## |\Z)", changelog, re.MULTILINE | re.DOTALL)
    return found.group(1) if found else ""


def check_module_files(root, descriptions, faults):
    """Each registered module has each file of the section's checklist."""
    with open(os.path.join(root, "README.md"), encoding="utf-8") as file:
        users = users_part(file.read())
    with open(os.path.join(root, "CHANGELOG.md"), encoding="utf-8") as file:
        unreleased = unreleased_section(file.read())
    for path in descriptions:
        with open(path, encoding="utf-8") as file:
            description = json.load(file)
        library = description["library"]
        folder = library.lower()
        modules_header = f"libraries/{folder}/{folder}-modules.h"
        try:
            with open(os.path.join(root, modules_header), encoding="utf-8") as file:
                tables = re.findall(r'^#include "([\w/-]+-table\.h)"', file.read(), re.MULTILINE)
        except OSError:
            faults.append(f"{library}: no module list {modules_header}")
            continue
        released_ids = set()
        released_path = os.path.join(root, "tests/validation/released-descriptions", f"{library}.json")
        if os.path.isfile(released_path):
            with open(released_path, encoding="utf-8") as file:
                released_ids = {module["id"] for module in json.load(file)["modules"]}
        for module in description["modules"]:
            module_id, name = module["id"], module["name"]
            table = None
            for header in tables:
                with open(os.path.join(root, header), encoding="utf-8") as file:
                    if re.search(rf'^\s*u{re.escape(json.dumps(module_id))},\s*$', file.read(), re.MULTILINE):
                        table = header
            if table is None:
                faults.append(f"{module_id}: no table in the headers {modules_header} includes")
            else:
                stem = table[:-len("-table.h")]
                gui = f"{stem}-gui.cpp"
                cmake = os.path.join(os.path.dirname(table), "CMakeLists.txt")
                if not os.path.isfile(os.path.join(root, gui)):
                    faults.append(f"{module_id}: its table is {table}, but there is no class source {gui}")
                else:
                    with open(os.path.join(root, cmake), encoding="utf-8") as file:
                        if not re.search(rf"\b{re.escape(os.path.basename(gui))}\b", file.read()):
                            faults.append(f"{module_id}: {cmake} does not build {os.path.basename(gui)}")
            picture = f"docs/modules/{example_name(name)[:-len('.velmo')]}.svg"
            if not os.path.isfile(os.path.join(root, picture)):
                faults.append(f"{module_id}: no picture {picture}")
            heading = f"### {name} (`{description['fileName']}`, id `{module_id}`)"
            if heading not in users:
                faults.append(f"{module_id}: README.md's users' part has no section '{heading}'")
            elif f"]({picture})" not in users[users.index(heading):].split("\n### ")[0]:
                faults.append(f"{module_id}: its README section does not show {picture}")
            if module_id not in released_ids and name not in unreleased:
                faults.append(f"{module_id} is not in tests/validation/released-descriptions/{library}.json and "
                              "CHANGELOG.md's '## Unreleased' does not name it: a new module gets a CHANGELOG "
                              "line, and a released one its released description")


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
    check_module_files(root, descriptions, faults)
    for fault in faults:
        print(f"FAILED: {fault}")
    if not faults:
        print("'Adding a module' holds: its quotes, its example's places, every module's files")
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
