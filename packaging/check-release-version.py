#!/usr/bin/env python3
"""The version a build names itself (release-version.py), as a CTest test: a
table of CHANGELOGs and versions, then the tree's own CHANGELOG as it stands
and as the next step makes it. While it has entries under "## Unreleased" the
build is a pre-release of the project version, and cutting the release (the
entries under "## X.Y.Z - date", an empty "## Unreleased" above) makes it
X.Y.Z; once released, a new entry needs a new project version.

usage: check-release-version.py CHANGELOG.md X.Y.Z
Prints each fault and exits 1 when there is one.
"""
import importlib.util
import os
import re
import sys

_found = importlib.util.spec_from_file_location(
    "release_version", os.path.join(os.path.dirname(os.path.abspath(__file__)), "release-version.py"))
release_version = importlib.util.module_from_spec(_found)
_found.loader.exec_module(release_version)

HEAD = "# Changelog\n\nIntroduction.\n\n"
RELEASED = "## 1.2.0 - 2026-12-15\n\n### Added\n\n- b\n\n## 1.1.0 - 2026-12-01\n\n- a\n"

# (what the case shows, CHANGELOG, project version, the build's version or
# None for an error)
CASES = [
    ("entries: a pre-release", HEAD + "## Unreleased\n\n### Fixed\n\n- c\n\n" + RELEASED, "1.3.0", "1.3.0-dev"),
    ("developers' entries only: a pre-release too",
     HEAD + "## Unreleased\n\n### Development\n\n- c\n\n" + RELEASED, "1.2.1", "1.2.1-dev"),
    ("an entry wrapped over lines", HEAD + "## Unreleased\n\n- c\n  d\n\n" + RELEASED, "2.0.0", "2.0.0-dev"),
    ("cut: empty Unreleased, top release the version", HEAD + "## Unreleased\n\n" + RELEASED, "1.2.0", "1.2.0"),
    ("cut: subsections without entries", HEAD + "## Unreleased\n\n### Added\n\n### Fixed\n\n" + RELEASED,
     "1.2.0", "1.2.0"),
    ("cut: no Unreleased section", HEAD + RELEASED, "1.2.0", "1.2.0"),
    ("nothing recorded since the release: a pre-release", HEAD + "## Unreleased\n\n" + RELEASED, "1.3.0",
     "1.3.0-dev"),
    ("no release yet", HEAD + "## Unreleased\n\n- a\n", "0.1.0", "0.1.0-dev"),
    ("entries on a released version", HEAD + "## Unreleased\n\n- c\n\n" + RELEASED, "1.2.0", None),
    ("a version below the top release", HEAD + "## Unreleased\n\n" + RELEASED, "1.1.5", None),
    ("an older release's version", HEAD + "## Unreleased\n\n" + RELEASED, "1.1.0", None),
    ("a version that is no X.Y.Z", HEAD + "## Unreleased\n\n- c\n\n" + RELEASED, "1.3", None),
    ("a bracketed heading is no release", HEAD + "## Unreleased\n\n## [1.2.0] - 2026-12-15\n\n- b\n", "1.2.0",
     "1.2.0-dev"),
]


def cut(changelog, version, date):
    """The CHANGELOG with its Unreleased entries released as version."""
    return re.sub(r"^## Unreleased[ \t]*\n", f"## Unreleased\n\n## {version} - {date}\n", changelog, count=1,
                  flags=re.MULTILINE)


def next_minor(version):
    major, minor, _ = version.split(".")
    return f"{major}.{int(minor) + 1}.0"


def with_entry(changelog):
    return re.sub(r"^## Unreleased[ \t]*\n", "## Unreleased\n\n### Fixed\n\n- a fix\n", changelog, count=1,
                  flags=re.MULTILINE)


def main(path, version):
    faults = []

    def expect(what, changelog, project, wanted):
        made, error = release_version.build_version(changelog, project)
        if made != wanted or (wanted is None) != (error is not None):
            faults.append(f"{what}: version {project} makes {made!r} ({error}), expected {wanted!r}")
        else:
            print(f"ok: {what}: {project} -> {made if made else 'refused: ' + error}")

    for what, changelog, project, wanted in CASES:
        expect(what, changelog, project, wanted)

    with open(path, encoding="utf-8") as file:
        tree = file.read()
    if release_version.unreleased_entries(tree):
        # Before the cut: a pre-release; the cut makes the release.
        expect("this tree", tree, version, version + release_version.DEV)
        released = cut(tree, version, "2026-12-18")
        expect("this tree after the cut", released, version, version)
        expect("this tree after the cut, a new entry", with_entry(released), version, None)
    else:
        # Just released: the release; a new entry needs the next version.
        expect("this tree", tree, version, version)
        expect("this tree with a new entry", with_entry(tree), version, None)
        expect("this tree with a new entry and the next version", with_entry(tree), next_minor(version),
               next_minor(version) + release_version.DEV)
    for fault in faults:
        print(f"FAILED: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
