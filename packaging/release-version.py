#!/usr/bin/env python3
"""The version a build names itself, from the version being prepared and the
CHANGELOG: one rule for the build (CMakeLists.txt runs this at configure),
the release-zip test and scripts/release.

  - project(Velmo VERSION X.Y.Z) in CMakeLists.txt is the version being
    prepared, or the one just released.
  - A CHANGELOG whose "## Unreleased" section has entries (lines that start
    with "- ", in any subsection) describes a build that is no release yet:
    it is "X.Y.Z-dev", a pre-release of X.Y.Z, and X.Y.Z must be above every
    released version (the "## A.B.C - YYYY-MM-DD" headings).
  - Without such entries, a build whose version is the CHANGELOG's top
    release is that release, "X.Y.Z"; one whose version is above it (nothing
    recorded yet since) is "X.Y.Z-dev" too.
  - Anything else (a released version with new entries, a version below the
    top release) is an error: the two disagree on what the build is.

usage: release-version.py CHANGELOG.md X.Y.Z
Prints the build's version; exits 1 with the reason on standard error when
the CHANGELOG and the version disagree.
"""
import re
import sys

DEV = "-dev"


def unreleased_entries(changelog):
    """The entry lines of the '## Unreleased' section (none without one)."""
    section = re.search(r"^## Unreleased[ \t]*\n(.*?)(?=^## |\Z)", changelog, re.MULTILINE | re.DOTALL)
    if not section:
        return []
    return [line for line in section.group(1).split("\n") if line.startswith("- ")]


def released_versions(changelog):
    """The versions of the dated '## X.Y.Z - YYYY-MM-DD' headings, top first."""
    return re.findall(r"^## (\d+\.\d+\.\d+) - \d{4}-\d{2}-\d{2}[ \t]*$", changelog, re.MULTILINE)


def parts(version):
    return tuple(int(part) for part in version.split("."))


def build_version(changelog, version):
    """(the build's version, None), or (None, why the two disagree)."""
    if not re.fullmatch(r"\d+\.\d+\.\d+", version):
        return None, f"the version {version!r} is not X.Y.Z"
    released = released_versions(changelog)
    entries = unreleased_entries(changelog)
    top = released[0] if released else None
    if top is not None and parts(version) < parts(top):
        return None, f"the version {version} is below the CHANGELOG's latest release, {top}"
    if version == top:
        if entries:
            return None, (f"entries under '## Unreleased', but {version} is released already: "
                          "set the version being prepared in CMakeLists.txt (project(Velmo VERSION ...))")
        return version, None
    if version in released:
        return None, f"{version} is released, but the CHANGELOG's latest release is {top}"
    return version + DEV, None


def main(path, version):
    with open(path, encoding="utf-8") as file:
        changelog = file.read()
    built, error = build_version(changelog, version)
    if error:
        print(f"release-version.py: {path}: {error}", file=sys.stderr)
        return 1
    print(built)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
