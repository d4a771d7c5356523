#!/usr/bin/env python3
"""Copies a module library's description out of the object file of its
library-description.cpp, where the compiler wrote it: no code of the target
runs on the build machine, so the Windows flavour needs no Wine here.

usage: extract-description.py OBJCOPY OBJECT JSON RC_HEADER
  JSON:      section .vdesc, the library's description, as it stands;
  RC_HEADER: section .vrcdesc as '#define VELMO_RC_DESCRIPTION "..."' for the
             version resource.
The zero bytes some object
formats pad a section with (COFF rounds it up) are dropped: the texts hold none.
"""
import os
import subprocess
import sys
import tempfile


def section(objcopy, obj, name, scratch):
    dumped = os.path.join(scratch, name.strip(".") + ".bin")
    subprocess.run([objcopy, f"--dump-section={name}={dumped}", obj, os.path.join(scratch, "copy.o")],
                   check=True)
    with open(dumped, "rb") as file:
        return file.read().rstrip(b"\0")


def write(path, content):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as file:
        file.write(content)


def main(objcopy, obj, json_path, rc_header):
    with tempfile.TemporaryDirectory() as scratch:
        description = section(objcopy, obj, ".vdesc", scratch)
        file_description = section(objcopy, obj, ".vrcdesc", scratch)
    write(json_path, description)
    escaped = file_description.replace(b"\\", b"\\\\").replace(b'"', b'""')
    write(rc_header, b'#define VELMO_RC_DESCRIPTION "' + escaped + b'"\n')
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
