#!/usr/bin/env python3
"""Draws each module of the module descriptions as a patch author meets it:
one SVG picture per module, a box titled with the name a host shows and the
module's id beneath, with its pins, inputs on the left and outputs on the
right (a pin that is both shows on both sides), each with its id, name and
type; a repeating pin is drawn twice and then as "...".

usage: module-pictures.py write FOLDER DESCRIPTION.json ...
       module-pictures.py check FOLDER DESCRIPTION.json ...
  write: writes <module>.svg into FOLDER for every module, and removes any
         other .svg there;
  check: writes nothing; exits 1, naming the files, when FOLDER's .svg files
         are not exactly those that write would make.
The picture of "Velmo-Texts to List" is texts-to-list.svg.
"""
import json
import os
import re
import sys
from xml.sax.saxutils import escape

ROW = 26          # height of one pin row
TOP = 56          # height of the title band: the name, the id beneath
WIRE = 34         # length of a pin's wire outside the box
CHAR = 7.2        # width of a character at font-size 13, roughly
CAPTION = "inputs on the left, outputs on the right; in/out pins on both"
CAPTION_CHAR = 6.3  # width of a character of the caption (font-size 11), roughly
TYPE_COLOURS = {"text": "#2f6f9f", "bool": "#9f4f2f", "int": "#5f7f2f", "float": "#7f4f9f"}


def picture_name(module):
    return re.sub(r"[^a-z0-9]+", "-", module["name"].lower()).strip("-") + ".svg"


def rows_of(module):
    """(id label, name, type, takes input, sends output, repeated) per drawn row."""
    rows = []
    for pin in module["pins"]:
        inward = pin["direction"] in ("in", "inout")
        outward = pin["direction"] in ("out", "inout")
        if pin.get("repeats"):
            first = pin["id"]
            rows.append((str(first), f"{pin['name']} 1", pin["type"], inward, outward, False))
            rows.append((str(first + 1), f"{pin['name']} 2", pin["type"], inward, outward, False))
            rows.append(("...", f"{pin['name']} 3, 4, ... as many as wired", pin["type"], inward, outward, True))
        else:
            rows.append((str(pin["id"]), pin["name"], pin["type"], inward, outward, False))
    return rows


def draw(library, module):
    rows = rows_of(module)
    text_width = max(len(name) + len(kind) for _, name, kind, *_ in rows) * CHAR
    box_width = int(max(260, text_width + 90, len(module["name"]) * 8.4 + 40, len(module["id"]) * 6.6 + 40))
    left = WIRE + 16
    # Wide enough for the wires on the right and for the caption below.
    width = int(max(left + box_width + WIRE + 16, left + len(CAPTION) * CAPTION_CHAR + 16))
    height = TOP + ROW * len(rows) + 40
    box_height = TOP + ROW * len(rows) + 6
    out = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}" font-family="sans-serif" font-size="13">',
        f'  <title>{escape(module["name"])} (id {escape(module["id"])}, {escape(library)}.sem): pins</title>',
        f'  <rect x="{left}" y="8" width="{box_width}" height="{box_height}" rx="6" '
        f'fill="#f7f7f2" stroke="#333" stroke-width="1.5"/>',
        f'  <text x="{left + box_width / 2:g}" y="28" text-anchor="middle" font-weight="bold">'
        f'{escape(module["name"])}</text>',
        f'  <text x="{left + box_width / 2:g}" y="46" text-anchor="middle" font-size="11" fill="#555">'
        f'{escape(module["id"])}</text>',
        f'  <line x1="{left}" y1="{TOP}" x2="{left + box_width}" y2="{TOP}" stroke="#999"/>',
    ]
    for index, (label, name, kind, inward, outward, repeated) in enumerate(rows):
        y = TOP + ROW * index + ROW / 2 + 4
        colour = TYPE_COLOURS.get(kind, "#333")
        dash = ' stroke-dasharray="4 3"' if repeated else ""
        if inward:
            out.append(f'  <line x1="{left - WIRE}" y1="{y:g}" x2="{left}" y2="{y:g}" stroke="{colour}" '
                       f'stroke-width="2"{dash}/>')
            out.append(f'  <path d="M{left - 9} {y - 5:g} L{left - 1} {y:g} L{left - 9} {y + 5:g} Z" fill="{colour}"/>')
        if outward:
            right = left + box_width
            out.append(f'  <line x1="{right}" y1="{y:g}" x2="{right + WIRE}" y2="{y:g}" stroke="{colour}" '
                       f'stroke-width="2"{dash}/>')
            out.append(f'  <path d="M{right + WIRE - 8} {y - 5:g} L{right + WIRE} {y:g} L{right + WIRE - 8} {y + 5:g} Z" '
                       f'fill="{colour}"/>')
        style = ' font-style="italic" fill="#555"' if repeated else ""
        out.append(f'  <text x="{left + 10}" y="{y + 4:g}" fill="#777">{escape(label)}</text>')
        out.append(f'  <text x="{left + 40}" y="{y + 4:g}"{style}>{escape(name)}</text>')
        out.append(f'  <text x="{left + box_width - 10}" y="{y + 4:g}" text-anchor="end" fill="{colour}">'
                   f'{escape(kind)}</text>')
    out.append(f'  <text x="{left}" y="{height - 10}" font-size="11" fill="#555">{CAPTION}</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def pictures(descriptions):
    made = {}
    for path in descriptions:
        with open(path, encoding="utf-8") as file:
            description = json.load(file)
        for module in description["modules"]:
            made[picture_name(module)] = draw(description["library"], module)
    return made


def main(arguments):
    if len(arguments) < 3 or arguments[0] not in ("write", "check"):
        print(__doc__, file=sys.stderr)
        return 2
    mode, folder, descriptions = arguments[0], arguments[1], arguments[2:]
    made = pictures(descriptions)
    present = {name for name in os.listdir(folder) if name.endswith(".svg")} if os.path.isdir(folder) else set()
    if mode == "write":
        os.makedirs(folder, exist_ok=True)
        for name in present - made.keys():
            os.remove(os.path.join(folder, name))
        for name, svg in made.items():
            path = os.path.join(folder, name)
            if not os.path.exists(path) or open(path, encoding="utf-8", newline="").read() != svg:
                with open(path, "w", encoding="utf-8", newline="\n") as file:
                    file.write(svg)
        return 0
    stale = sorted(name for name in made if name not in present
                   or open(os.path.join(folder, name), encoding="utf-8", newline="").read() != made[name])
    stale += sorted(f"{name} (no module has it)" for name in present - made.keys())
    for name in stale:
        print(f"{os.path.join(folder, name)}: not what the module descriptions draw now")
    if stale:
        print("update them with: cmake --build --preset linux-x64 --target module-pictures")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
