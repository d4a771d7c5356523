#!/usr/bin/env python3
"""Holds the sources to the README's table of names ("Source layout"): every
name a .h or .cpp file declares at namespace scope stands in a namespace its
folder's row lists (or one nested in it, an anonymous one included), or is one
of the names the row lists outside any namespace; a source's own names may
also stand in an anonymous namespace at the top of a .cpp file. Each folder of
sources has a row, and each namespace and name a row lists is used there, so
that the table says exactly what is where.

usage: source-namespaces.py SOURCE_DIR
Prints each fault and exits 1 when there is one.

The reading is a C++ reader's first pass, enough for this tree: comments,
literals and preprocessor lines are dropped (of an #if ... #else, the first
branch is read), macro calls in capitals (TEST_F, BENCHMARK) declare nothing,
and a declaration's name is the last identifier before its parameters, its
initialiser or its semicolon.
"""
import os
import re
import sys

HEADING = "## Source layout\n"
SKIPPED_FOLDERS = {".git", "build", "dist"}
NOT_NAMES = {"const", "constexpr", "inline", "static", "extern", "noexcept", "override", "final", "template",
             "typename", "unsigned", "signed", "int", "char", "void", "bool", "auto", "default", "delete"}


def first_branches(text):
    """The text with preprocessor lines blanked, and of each #if the first
    branch only (the others blanked)."""
    lines = []
    skipping = []  # per open #if: whether its current branch is dropped
    for line in re.sub(r"\\\n", " ", text).split("\n"):
        directive = re.match(r"\s*#\s*(\w+)", line)
        if directive:
            word = directive.group(1)
            if word.startswith("if"):
                skipping.append(any(skipping))
            elif word in ("else", "elif") and skipping:
                skipping[-1] = True
            elif word == "endif" and skipping:
                skipping.pop()
            lines.append("")
        else:
            lines.append("" if any(skipping) else line)
    return "\n".join(lines)


def stripped(text):
    """The source without comments and literals (a string becomes "", a
    character 0), then first_branches."""
    text = re.sub(r'R"(\w*)\(.*?\)\1"', '""', text, flags=re.S)
    out = []
    i, n = 0, len(text)
    while i < n:
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            out.append(" " + "\n" * text.count("\n", i, n if end < 0 else end))
            i = n if end < 0 else end + 2
        elif text[i] == "'" and re.search(r"(?<![\w.])\d[\w.']*$", text[max(0, i - 40):i]):
            i += 1  # a digit separator: 1'000
        elif text[i] in "\"'":
            quote = text[i]
            j = i + 1
            while j < n and text[j] != quote and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append('""' if quote == '"' else "0")
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return first_branches("".join(out))


def declared_name(statement):
    """What a statement at namespace scope declares, or None: using
    directives and declarations, static_asserts, macro calls and the
    definitions of members declared elsewhere (A::b) declare nothing here."""
    s = " ".join(statement.split())
    s = re.sub(r"^(template\s*<(?:[^<>]|<(?:[^<>]|<[^<>]*>)*>)*>\s*)+", "", s)
    if not s or re.match(r"^(using namespace|using [\w:]+::\w+$|static_assert|friend |[A-Z][A-Z0-9_]*\s*\()", s):
        return None
    found = re.match(r"^using (\w+)\s*=", s) or \
        re.match(r"^(?:enum\s+class|enum|class|struct|union)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)", s)
    if found:
        return found.group(1)
    head = re.split(r"\s*(?:=|\{)", s, maxsplit=1)[0]
    found = re.search(r"\boperator\s*(new|delete)(\s*\[\s*\])?\s*\(", head)
    if found:
        return "operator " + found.group(1) + ("[]" if found.group(2) else "")
    found = re.search(r"(~?[\w:]+)\s*\(", head) or re.search(r"([\w:]+)\s*(?:\[[^\]]*\])?\s*$", head)
    if not found or "::" in found.group(1) or found.group(1) in NOT_NAMES:
        return None
    return found.group(1)


def declarations(text):
    """(namespace, name) of each name declared at namespace scope, the
    namespace as 'a::b', '(anonymous)' for an anonymous one, '' for none."""
    text = stripped(text)
    found = []
    scope = []      # the names of the open namespaces, outermost first
    braces = []     # per open brace at namespace scope: 'namespace' or 'linkage'
    statement = ""
    depth = 0       # depth inside a block that is no namespace
    after_block = False
    namespace_open = re.compile(r"\s*(?:inline\s+)?namespace\s*([\w:]*)\s*\{")
    linkage_open = re.compile(r'\s*extern\s*""\s*\{')

    def declare():
        name = declared_name(statement)
        if name:
            # A static name at the top of a file is the file's own, as in an
            # anonymous namespace.
            local = not scope and re.match(r"^\s*(template\s*<.*>\s*)?static\s", statement, re.S)
            found.append(("(anonymous)" if local else "::".join(scope), name))

    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if depth:
            depth += 1 if c == "{" else -1 if c == "}" else 0
            after_block = depth == 0
            i += 1
            continue
        if after_block and not c.isspace():
            after_block = False
            # A definition's block ends it, unless a variable of a class just
            # defined follows (struct {...} name;).
            if c == ";" or not re.match(r"^\s*(class|struct|union|enum)\b", statement) or not re.match(r"\w", c):
                statement = ""
            if c == ";":
                i += 1
                continue
        if not statement.strip():
            opened = namespace_open.match(text, i)
            if opened:
                scope.append(opened.group(1) or "(anonymous)")
                braces.append("namespace")
                statement = ""
                i = opened.end()
                continue
            opened = linkage_open.match(text, i)
            if opened:
                braces.append("linkage")
                statement = ""
                i = opened.end()
                continue
        if c == "{":
            declare()
            depth = 1
        elif c == "}":
            if braces and braces.pop() == "namespace":
                scope.pop()
            statement = ""
        elif c == ";":
            declare()
            statement = ""
        else:
            statement += c
        i += 1
    return found


def table(readme):
    """{folder: (namespaces, names outside any namespace)} from the table of
    the section 'Source layout' whose header row starts '| Folder | Namespaces'."""
    start = readme.index(HEADING)
    end = readme.find("\n## ", start + len(HEADING))
    section = readme[start:end if end >= 0 else len(readme)]
    rows = {}
    in_table = False
    for line in section.split("\n"):
        if line.startswith("| Folder | Namespaces"):
            in_table = True
            continue
        if not in_table or line.startswith("|---"):
            continue
        if not line.startswith("|"):
            break
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        namespaces = set(re.findall(r"`([\w:]+)`", cells[1]))
        names = set(re.findall(r"`(operator \w+(?:\[\])?|[\w]+)`", cells[2]))
        for folder in re.findall(r"`([\w./-]+/)`", cells[0]):
            rows[folder] = (namespaces, names, cells[0])
    return rows


def row_of(relative, rows):
    """The row of the longest folder that holds the file, or None."""
    folders = [folder for folder in rows if relative.startswith(folder)]
    return max(folders, key=len) if folders else None


def within(namespace, allowed):
    parts = [part for part in namespace.split("::") if part != "(anonymous)"]
    if not parts:
        return True  # an anonymous namespace at the top of a file
    return any(parts[:len(a.split("::"))] == a.split("::") for a in allowed)


def main(root):
    with open(os.path.join(root, "README.md"), encoding="utf-8") as file:
        readme = file.read()
    faults = []
    if HEADING not in readme:
        print("FAILED: README.md has no section 'Source layout'")
        return 1
    rows = table(readme)
    if not rows:
        faults.append("README.md's 'Source layout' has no table '| Folder | Namespaces | Outside any namespace |'")
    used = {row[2]: (set(), set()) for row in rows.values()}
    for folder, folders, files in os.walk(root):
        folders[:] = sorted(f for f in folders if f not in SKIPPED_FOLDERS and not f.startswith("."))
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            row = row_of(relative, rows)
            if row is None:
                faults.append(f"{relative}: its folder has no row in README.md's table of names")
                continue
            namespaces, outside, line = rows[row]
            with open(path, encoding="utf-8") as file:
                found = declarations(file.read())
            for namespace, declared in found:
                if namespace == "":
                    used[line][1].add(declared)
                    if declared not in outside:
                        faults.append(f"{relative}: {declared} stands outside any namespace, which the row "
                                      f"of {row} does not list")
                elif not within(namespace, namespaces):
                    faults.append(f"{relative}: {declared} stands in {namespace}, not in a namespace the row "
                                  f"of {row} lists")
                elif namespace.split("::")[0] != "(anonymous)":
                    used[line][0].update(a for a in namespaces if within(namespace, {a}))
    for namespaces, outside, line in {row[2]: row for row in rows.values()}.values():
        for namespace in sorted(namespaces - used[line][0]):
            faults.append(f"README.md lists {namespace} for {line}, whose sources declare nothing in it")
        for declared in sorted(outside - used[line][1]):
            faults.append(f"README.md lists {declared} outside any namespace in {line}, whose sources do not "
                          "declare it there")
    for fault in faults:
        print(f"FAILED: {fault}")
    if not faults:
        print(f"the sources' names stand where README.md's table says ({len(rows)} folders)")
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
