#!/usr/bin/env python3
"""Checks the release zip against what it must hold, as a CTest test.

usage: check-release.py --zip ZIP --version VERSION --changelog CHANGELOG.md
                        --build BUILD --cmake CMAKE --results XML
                        [--version-info EXE] [--emulator RUNNER]
                        [--tools --objdump OBJDUMP]

The zip holds exactly one folder named as the zip, and in it the two module
libraries, their descriptions, README.md, CHANGELOG.md, LICENSE,
docs/text-file-details.md and docs/modules/ with one picture per described
module (<name>.svg, as docs/module-pictures.py names them); with --tools also
tools/velmo-host.exe and tools/examples/ with one script per module the
descriptions name, <name>.velmo from the module's name as the pictures are
named ("Texts to List": texts-to-list.velmo). The version names one build
(packaging/release-version.py's rule): the zip is Velmo-VERSION-<flavour>.zip;
the source tree's CHANGELOG.md makes that version; a release (X.Y.Z) has no
entries under "## Unreleased", its CHANGELOG's top release is X.Y.Z and its
README names its zip; a pre-release (X.Y.Z-dev) has X.Y.Z among no released
versions. Each description names its
library and carries the version; the README is the users' part, names the
LICENSE, shows every picture, and speaks of no place the zip lacks (a
repository, a tracker); no relative link in the README, the CHANGELOG or the
docs page leads to a file the zip does not hold; the CHANGELOG has an
Unreleased section and a dated section for every release, with headings
that plain Markdown shows as written (no [brackets]) and no Development
subsection; the LICENSE is MIT's. With --version-info (Windows)
the version resource of each library (and with --tools of velmo-host.exe),
read by that program, carries the version (numbers X.Y.Z.0, texts VERSION, a
pre-release flagged as one), its own file name and the LICENSE's copyright
line. With --tools,
velmo-host.exe imports only Windows system DLLs (read by OBJDUMP), reports the
version, and each example runs as its comment prints it, from the unpacked
folder, printing what its comment says. `cmake --install BUILD --prefix TMP`
puts the same files, byte for byte, under TMP. Each check is one test case in
the JUnit-style XML. RUNNER runs the Windows programs (Wine).
"""
import argparse
import importlib.util
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile


def _load(name, file_name):
    """The module of a script beside this one."""
    here = os.path.dirname(os.path.abspath(__file__))
    found = importlib.util.spec_from_file_location(name, os.path.join(here, file_name))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


release_version = _load("release_version", "release-version.py")
example_comment = _load("example_comment", "example-comment.py")

LIBRARIES = ["Velmo-File", "Velmo-ToList"]
FILES = sorted([f"{name}.sem" for name in LIBRARIES] + [f"{name}.json" for name in LIBRARIES]
               + ["README.md", "CHANGELOG.md", "LICENSE", "docs/text-file-details.md"])
TOOL = "tools/velmo-host.exe"
TEXTS = ["README.md", "CHANGELOG.md", "docs/text-file-details.md"]
# What a program may import on any Windows machine.
SYSTEM_DLLS = re.compile(r"^(kernel32|user32|shell32|msvcrt)\.dll$|^api-ms-win-crt-[a-z0-9-]+\.dll$")


class Failure(Exception):
    pass


def require(condition, message):
    if not condition:
        raise Failure(message)


def picture_name(module):
    """The picture docs/module-pictures.py draws for a module."""
    return "docs/modules/" + re.sub(r"[^a-z0-9]+", "-", module["name"].lower()).strip("-") + ".svg"


def described_pictures(archive, folder):
    """The picture of every module the zip's descriptions describe."""
    pictures = []
    for name in LIBRARIES:
        try:
            description = json.loads(archive.read(f"{folder}/{name}.json").decode("utf-8"))
        except (KeyError, ValueError):
            continue  # the listing and the description checks say so
        pictures += [picture_name(module) for module in description.get("modules", [])]
    return sorted(pictures)


def example_name(module):
    """The example script of a module: its name in lower case, each run of
    other characters than letters and digits one '-'."""
    return re.sub(r"[^a-z0-9]+", "-", module["name"].lower()).strip("-") + ".velmo"


def examples_of(archive, folder):
    """The example scripts of the modules the zip's descriptions name."""
    examples = []
    for name in LIBRARIES:
        try:
            description = json.loads(archive.read(f"{folder}/{name}.json").decode("utf-8"))
        except KeyError:
            continue  # the listing names the missing description
        examples += [f"tools/examples/{example_name(module)}" for module in description.get("modules", [])]
    return examples


def check_listing(archive, folder, files_expected):
    names = sorted(archive.namelist())
    expected = sorted([f"{folder}/{name}" for name in files_expected])
    files = [name for name in names if not name.endswith("/")]
    folders = [name for name in names if name.endswith("/")]
    require(files == expected, f"the zip holds {files}, expected {expected}")
    allowed = {f"{folder}/"}
    for name in files_expected:
        parts = name.split("/")[:-1]
        allowed |= {f"{folder}/{'/'.join(parts[:i])}/" for i in range(1, len(parts) + 1)}
    require(set(folders) <= allowed, f"unexpected folders in the zip: {folders}")


def check_descriptions(unpacked, version):
    for name in LIBRARIES:
        with open(os.path.join(unpacked, f"{name}.json"), encoding="utf-8") as file:
            description = json.load(file)
        require(description.get("format") == "velmo-module-description", f"{name}.json: not a module description")
        require(description.get("library") == name, f"{name}.json names the library {description.get('library')!r}")
        require(description.get("fileName") == f"{name}.sem",
                f"{name}.json names the file {description.get('fileName')!r}")
        require(description.get("version") == version,
                f"{name}.json has the version {description.get('version')!r}, the project {version}")


def check_texts(unpacked, version):
    with open(os.path.join(unpacked, "README.md"), encoding="utf-8") as file:
        readme = file.read()
    require(readme.startswith("# Velmo"), "README.md does not start with the title")
    require("users' part ends here" not in readme, "README.md goes past the users' part")
    require("scripts/build" not in readme, "README.md holds developer commands (scripts/build)")
    require("LICENSE" in readme, "README.md does not name the LICENSE")
    with open(os.path.join(unpacked, "CHANGELOG.md"), encoding="utf-8") as file:
        changelog = file.read()
    headings = re.findall(r"^## (\S*)(.*)$", changelog, re.MULTILINE)
    require(headings and headings[0] == ("Unreleased", ""), "CHANGELOG.md does not start with '## Unreleased'")
    for name, rest in headings[1:]:
        require(re.fullmatch(r"\d+\.\d+\.\d+", name) and re.fullmatch(r" - \d{4}-\d{2}-\d{2}", rest),
                f"CHANGELOG.md: '## {name}{rest}' is not '## X.Y.Z - YYYY-MM-DD'")
    require(not re.search(r"^### Development", changelog, re.MULTILINE),
            "CHANGELOG.md holds a Development subsection, which is for developers only")
    with open(os.path.join(unpacked, "LICENSE"), encoding="utf-8") as file:
        license_text = file.read()
    require(license_text.startswith("MIT License") and "the Velmo authors" in license_text,
            "LICENSE is not the MIT License of the Velmo authors")


def check_version_names_one_build(zip_path, unpacked, version, source_changelog):
    named = re.fullmatch(r"Velmo-(.+)-([a-z0-9]+-x64)\.zip", os.path.basename(zip_path))
    require(named and named.group(1) == version, f"{os.path.basename(zip_path)} is not Velmo-{version}-<flavour>.zip")
    base = version[:-len(release_version.DEV)] if version.endswith(release_version.DEV) else version
    with open(source_changelog, encoding="utf-8") as file:
        made, error = release_version.build_version(file.read(), base)
    require(error is None, f"{source_changelog}: {error}")
    require(made == version, f"{source_changelog} with the version {base} makes {made}, but the zip is {version}")
    with open(os.path.join(unpacked, "CHANGELOG.md"), encoding="utf-8") as file:
        changelog = file.read()
    released = release_version.released_versions(changelog)
    if version == base:
        entries = release_version.unreleased_entries(changelog)
        require(not entries, f"the release {version} has entries under '## Unreleased': {entries[:1]}")
        require(released and released[0] == version,
                f"the release {version}: its CHANGELOG.md's top release is {released[0] if released else None}")
        with open(os.path.join(unpacked, "README.md"), encoding="utf-8") as file:
            readme = file.read()
        # Users download the Windows zip whatever flavour is checked here.
        download = f"Velmo-{version}-windows-x64.zip"
        require(download in readme, f"the release's README.md does not name its zip, {download}")
    else:
        require(base not in released, f"{version} is a pre-release of {base}, which its CHANGELOG.md has released")


def relative_links(markdown):
    """The targets of the Markdown links, images and link definitions that are
    relative paths (no scheme, no #anchor), outside code."""
    text = re.sub(r"^```.*?^```", "", markdown, flags=re.MULTILINE | re.DOTALL)
    text = "\n".join(line for line in text.splitlines() if not line.startswith("    "))
    text = re.sub(r"`[^`\n]*`", "", text)
    targets = re.findall(r"\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)", text)
    targets += re.findall(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s|$)", text, re.MULTILINE)
    return [target for target in targets
            if not re.match(r"^[A-Za-z][A-Za-z0-9+.-]*:", target) and not target.startswith("#")]


def check_links(unpacked, pictures):
    for name in TEXTS:
        with open(os.path.join(unpacked, name), encoding="utf-8") as file:
            text = file.read()
        for target in relative_links(text):
            path = target.split("#")[0]
            linked = os.path.normpath(os.path.join(unpacked, os.path.dirname(name), *path.split("/")))
            require(os.path.isfile(linked) and linked.startswith(os.path.join(unpacked, "")),
                    f"{name} links to {target}, which the zip does not hold")
        if name == "README.md":
            shown = set(relative_links(text))
            missing = [picture for picture in pictures if picture not in shown]
            require(not missing, f"README.md shows no {missing}")
            places = [word for word in ["repository", "tracker"] if word in text]
            require(not places, f"README.md speaks of a {' and a '.join(places)}, which the zip does not hold")


def check_pictures(unpacked, pictures):
    for picture in pictures:
        with open(os.path.join(unpacked, picture), encoding="utf-8") as file:
            svg = file.read()
        require(svg.lstrip().startswith("<svg") and svg.rstrip().endswith("</svg>"), f"{picture} is no SVG picture")


def run_windows(emulator, command, folder):
    run = subprocess.run(([emulator] if emulator else []) + command, cwd=folder, capture_output=True, timeout=300)
    return run.returncode, run.stdout.decode("utf-8", "replace").replace("\r\n", "\n"), \
        run.stderr.decode("utf-8", "replace").replace("\r\n", "\n")


def check_tool(unpacked, version, objdump, emulator):
    tool = os.path.join(unpacked, TOOL)
    dump = subprocess.run([objdump, "-p", tool], capture_output=True, text=True)
    require(dump.returncode == 0, f"{objdump} -p {TOOL} failed: {dump.stderr}")
    imports = re.findall(r"^\s*DLL Name:\s*(\S+)", dump.stdout, re.MULTILINE)
    require(imports, f"{TOOL}: no import table found")
    foreign = [name for name in imports if not SYSTEM_DLLS.match(name.lower())]
    require(not foreign, f"{TOOL} imports DLLs that are not Windows system DLLs: {foreign}")
    code, out, err = run_windows(emulator, [tool, "--version"], unpacked)
    require((code, out, err) == (0, f"velmo-host {version}\n", ""),
            f"{TOOL} --version: exit {code}, stdout {out!r}, stderr {err!r}")


def check_examples(unpacked, emulator, examples):
    """Each example's comment gives the command that runs it from the unpacked
    folder and, after the line that ends in "It prints:", the lines it prints."""
    for example in examples:
        try:
            words, expected = example_comment.expected_run(os.path.join(unpacked, example))
        except ValueError as error:
            require(False, f"{example}: {error}")
        command = " ".join(f'"{word}"' if " " in word else word for word in words)
        program = os.path.join(unpacked, *words[0].split("\\"))
        code, out, err = run_windows(emulator, [program] + words[1:], unpacked)
        require(code == 0 and err == "", f"{example}: {command} gave exit {code}, stderr {err!r}")
        require(out == expected, f"{example}: {command} printed\n{out}instead of\n{expected}")


def check_version_resources(unpacked, version, reader, emulator, tools):
    with open(os.path.join(unpacked, "LICENSE"), encoding="utf-8") as file:
        copyright_lines = [line.rstrip("\n") for line in file if line.startswith("Copyright ")]
    require(copyright_lines, "LICENSE has no copyright line")
    paths = [os.path.join(unpacked, f"{name}.sem") for name in LIBRARIES]
    if tools:
        paths.append(os.path.join(unpacked, TOOL))
    # Under Wine the Unix root is drive Z:.
    arguments = ["Z:" + path.replace("/", "\\") if emulator and path.startswith("/") else path for path in paths]
    command = ([emulator] if emulator else []) + [reader] + arguments
    run = subprocess.run(command, capture_output=True, text=True, timeout=300)
    lines = [line.rstrip("\r") for line in run.stdout.splitlines() if "|" in line]
    require(len(lines) == len(paths), f"{' '.join(command)} printed {run.stdout!r} {run.stderr!r}")
    for path, line in zip(paths, lines):
        name = os.path.basename(path)
        fields = line.split("|")[1:]
        require(len(fields) == 7, f"{name}: {fields[0] if fields else line}")
        base = version[:-len(release_version.DEV)] if version.endswith(release_version.DEV) else version
        expected = [f"{base}.0", f"{base}.0", version, version, name, copyright_lines[0],
                    "release" if version == base else "prerelease"]
        labels = ["file version", "product version", "FileVersion", "ProductVersion", "OriginalFilename",
                  "LegalCopyright", "pre-release flag"]
        for label, got, want in zip(labels, fields, expected):
            require(got == want, f"{name}: {label} is {got!r}, expected {want!r}")


def check_install(cmake, build, unpacked, files_expected):
    with tempfile.TemporaryDirectory() as prefix:
        run = subprocess.run([cmake, "--install", build, "--prefix", prefix], capture_output=True, text=True)
        require(run.returncode == 0, f"cmake --install failed: {run.stdout}{run.stderr}")
        installed = sorted(os.path.relpath(os.path.join(folder, name), prefix)
                           for folder, _, names in os.walk(prefix) for name in names)
        require(installed == files_expected, f"cmake --install put {installed}, expected {files_expected}")
        for name in files_expected:
            with open(os.path.join(prefix, name), "rb") as a, open(os.path.join(unpacked, name), "rb") as b:
                require(a.read() == b.read(), f"{name}: the installed file differs from the zip's")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--changelog", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--results", required=True)
    parser.add_argument("--version-info")
    parser.add_argument("--emulator")
    parser.add_argument("--tools", action="store_true")
    parser.add_argument("--objdump")
    arguments = parser.parse_args()
    files_expected = FILES
    examples = []

    folder = os.path.basename(arguments.zip)[:-len(".zip")]
    cases = []

    def case(name, check, *args):
        try:
            check(*args)
            cases.append((name, None))
            print(f"ok: {name}")
        except (Failure, OSError, ValueError, subprocess.SubprocessError, zipfile.BadZipFile) as error:
            cases.append((name, str(error)))
            print(f"FAILED: {name}: {error}")

    with tempfile.TemporaryDirectory() as temporary:
        unpacked = os.path.join(temporary, folder)
        try:
            with zipfile.ZipFile(arguments.zip) as archive:
                pictures = described_pictures(archive, folder)
                if arguments.tools:
                    examples = examples_of(archive, folder)
                    files_expected = FILES + [TOOL] + examples
                files_expected = sorted(files_expected + pictures)
                case("ZipHoldsTheReleaseFilesOnly", check_listing, archive, folder, files_expected)
                archive.extractall(temporary)
        except (OSError, zipfile.BadZipFile) as error:
            cases.append(("ZipOpens", f"{arguments.zip}: {error}"))
            print(f"FAILED: {arguments.zip}: {error}")
        else:
            case("VersionNamesOneBuild", check_version_names_one_build, arguments.zip, unpacked, arguments.version,
                 arguments.changelog)
            case("DescriptionsCarryTheVersion", check_descriptions, unpacked, arguments.version)
            case("ReadmeIsTheUsersPartAndChangelogHasTheVersion", check_texts, unpacked, arguments.version)
            case("PicturesAreShownAndNoLinkDangles", check_links, unpacked, pictures)
            case("PicturesAreSvg", check_pictures, unpacked, pictures)
            if arguments.version_info:
                case("VersionResourcesCarryTheVersionAndCopyright", check_version_resources, unpacked,
                     arguments.version, arguments.version_info, arguments.emulator, arguments.tools)
            if arguments.tools:
                case("ToolImportsSystemDllsOnlyAndHasTheVersion", check_tool, unpacked, arguments.version,
                     arguments.objdump, arguments.emulator)
                case("ExamplesRunAsTheirCommentsSay", check_examples, unpacked, arguments.emulator, examples)
            case("InstallPutsTheSameFiles", check_install, arguments.cmake, arguments.build, unpacked, files_expected)

    suite = ElementTree.Element("testsuite", name="ReleaseZip", tests=str(len(cases)),
                                failures=str(sum(1 for _, failure in cases if failure)))
    for name, failure in cases:
        element = ElementTree.SubElement(suite, "testcase", classname="ReleaseZip", name=name)
        if failure:
            ElementTree.SubElement(element, "failure", message=failure)
    os.makedirs(os.path.dirname(arguments.results), exist_ok=True)
    root = ElementTree.Element("testsuites")
    root.append(suite)
    ElementTree.ElementTree(root).write(arguments.results, encoding="utf-8", xml_declaration=True)
    return 1 if any(failure for _, failure in cases) else 0


if __name__ == "__main__":
    sys.exit(main())
