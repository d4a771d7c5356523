#!/usr/bin/env python3
"""Checks the release zip against what it must hold, as a CTest test.

usage: check-release.py --zip ZIP --version X.Y.Z --build BUILD --cmake CMAKE
                        --results XML [--version-info EXE [--emulator RUNNER]]

The zip holds exactly one folder named as the zip, and in it the two module
libraries, their descriptions, README.md and CHANGELOG.md. Each description
names its library and carries the version; the README is the users' part; the
CHANGELOG has a section for the version; with --version-info (Windows) each
library's version resource, read by that program, carries the version and its
own file name. `cmake --install BUILD --prefix TMP` puts the same files, byte
for byte, under TMP. Each check is one test case in the JUnit-style XML.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile

LIBRARIES = ["Velmo-File", "Velmo-ToList"]
FILES = sorted([f"{name}.sem" for name in LIBRARIES] + [f"{name}.json" for name in LIBRARIES]
               + ["README.md", "CHANGELOG.md"])


class Failure(Exception):
    pass


def require(condition, message):
    if not condition:
        raise Failure(message)


def check_listing(archive, folder):
    names = sorted(archive.namelist())
    expected = sorted([f"{folder}/{name}" for name in FILES])
    files = [name for name in names if not name.endswith("/")]
    folders = [name for name in names if name.endswith("/")]
    require(files == expected, f"the zip holds {files}, expected {expected}")
    require(folders in ([], [f"{folder}/"]), f"unexpected folders in the zip: {folders}")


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
    require("](docs/" not in readme, "README.md links to pictures the zip does not hold")
    with open(os.path.join(unpacked, "CHANGELOG.md"), encoding="utf-8") as file:
        changelog = file.read()
    require(f"## [{version}]" in changelog, f"CHANGELOG.md has no section '## [{version}]'")


def check_version_resources(unpacked, version, reader, emulator):
    paths = [os.path.join(unpacked, f"{name}.sem") for name in LIBRARIES]
    # Under Wine the Unix root is drive Z:.
    arguments = ["Z:" + path.replace("/", "\\") if emulator and path.startswith("/") else path for path in paths]
    command = ([emulator] if emulator else []) + [reader] + arguments
    run = subprocess.run(command, capture_output=True, text=True, timeout=300)
    lines = [line.rstrip("\r") for line in run.stdout.splitlines() if "|" in line]
    require(len(lines) == len(paths), f"{' '.join(command)} printed {run.stdout!r} {run.stderr!r}")
    for path, line in zip(paths, lines):
        name = os.path.basename(path)
        fields = line.split("|")[1:]
        require(len(fields) == 5, f"{name}: {fields[0] if fields else line}")
        expected = [f"{version}.0", f"{version}.0", version, version, name]
        labels = ["file version", "product version", "FileVersion", "ProductVersion", "OriginalFilename"]
        for label, got, want in zip(labels, fields, expected):
            require(got == want, f"{name}: {label} is {got!r}, expected {want!r}")


def check_install(cmake, build, unpacked):
    with tempfile.TemporaryDirectory() as prefix:
        run = subprocess.run([cmake, "--install", build, "--prefix", prefix], capture_output=True, text=True)
        require(run.returncode == 0, f"cmake --install failed: {run.stdout}{run.stderr}")
        installed = sorted(os.path.relpath(os.path.join(folder, name), prefix)
                           for folder, _, names in os.walk(prefix) for name in names)
        require(installed == FILES, f"cmake --install put {installed}, expected {FILES}")
        for name in FILES:
            with open(os.path.join(prefix, name), "rb") as a, open(os.path.join(unpacked, name), "rb") as b:
                require(a.read() == b.read(), f"{name}: the installed file differs from the zip's")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--results", required=True)
    parser.add_argument("--version-info")
    parser.add_argument("--emulator")
    arguments = parser.parse_args()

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
                case("ZipHoldsTheReleaseFilesOnly", check_listing, archive, folder)
                archive.extractall(temporary)
        except (OSError, zipfile.BadZipFile) as error:
            cases.append(("ZipOpens", f"{arguments.zip}: {error}"))
            print(f"FAILED: {arguments.zip}: {error}")
        else:
            case("DescriptionsCarryTheVersion", check_descriptions, unpacked, arguments.version)
            case("ReadmeIsTheUsersPartAndChangelogHasTheVersion", check_texts, unpacked, arguments.version)
            if arguments.version_info:
                case("VersionResourcesCarryTheVersion", check_version_resources, unpacked, arguments.version,
                     arguments.version_info, arguments.emulator)
            case("InstallPutsTheSameFiles", check_install, arguments.cmake, arguments.build, unpacked)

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
