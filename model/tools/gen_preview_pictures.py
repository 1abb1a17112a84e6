#!/usr/bin/env python3
"""Writes the sample model package's sheet-preview pictures and setting icons.

Layer pictures are 150 x 150 RGBA TIFF files (Deflate) under
Pict/pv_tif/<layer folder>/; every layer but the background is transparent
outside what it adds, so the layers stack.  Icons are 32 x 32 icon-family
files holding one PNG entry, under Icons/pv/<folder>/.  Run it after changing
a shape:

    model/tools/gen_preview_pictures.py            # rewrites model/V380/Pict and Icons
    model/tools/gen_preview_pictures.py --out DIR  # writes DIR/Pict and DIR/Icons instead

The colours are fixed so tests can sample the drawn preview.
"""

import argparse
import os
import struct
import sys
import zlib

SIZE = 150

# RGBA colours of the shapes.
BACKGROUND = (0xE8, 0xE8, 0xE8, 255)
SHEET = (0xFF, 0xFF, 0xFF, 255)
OUTLINE = (0x40, 0x40, 0x40, 255)
SPINE = (0x20, 0x40, 0x80, 255)
CELL_COLOR = (0x30, 0x70, 0xD0, 255)
CELL_COLOR_TURNED = (0x70, 0xA0, 0xE0, 255)
CELL_MONO = (0x80, 0x80, 0x80, 255)
CELL_MONO_TURNED = (0xB0, 0xB0, 0xB0, 255)
POSTER_LINE = (0xD0, 0x30, 0x30, 255)
BORDER = (0x00, 0x00, 0x00, 255)
DUPLEX = (0x90, 0x90, 0x90, 255)
BINDING = (0x30, 0xA0, 0x30, 255)
PUNCH = (0x10, 0x10, 0x10, 255)
STAPLE = (0xC0, 0x60, 0x00, 255)

# The sheet's rectangle [x0, y0, x1, y1) (top-left origin) by direction.
SHEETS = {"V": (40, 20, 110, 130), "H": (20, 40, 130, 110)}
CELL_MARGIN = 6
CELL_GAP = 4

# Columns x rows of the cells by direction and n-up piece.
GRIDS = {
    ("V", "1up"): (1, 1), ("H", "1up"): (1, 1),
    ("V", "2up"): (1, 2), ("H", "2up"): (2, 1),
    ("V", "4up"): (2, 2), ("H", "4up"): (2, 2),
    ("V", "6up"): (2, 3), ("H", "6up"): (3, 2),
    ("V", "9up"): (3, 3), ("H", "9up"): (3, 3),
    ("V", "16up"): (4, 4), ("H", "16up"): (4, 4),
}
NUP = ["1up", "2up", "4up", "6up", "9up", "16up"]
POSTERS = {"2x2": 2, "3x3": 3, "4x4": 4}
SIDES = ["L", "R", "T", "B"]


class Canvas:
    def __init__(self, width=SIZE, height=SIZE):
        self.width, self.height = width, height
        self.pixels = bytearray(width * height * 4)

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = (y * self.width + x) * 4
            self.pixels[i:i + 4] = bytes(colour)

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            row = (y * self.width) * 4
            for x in range(max(0, x0), min(self.width, x1)):
                self.pixels[row + x * 4:row + x * 4 + 4] = bytes(colour)

    def frame(self, x0, y0, x1, y1, colour, width=1):
        self.fill(x0, y0, x1, y0 + width, colour)
        self.fill(x0, y1 - width, x1, y1, colour)
        self.fill(x0, y0, x0 + width, y1, colour)
        self.fill(x1 - width, y0, x1, y1, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, colour)


def cells(d, cols, rows):
    x0, y0, x1, y1 = SHEETS[d]
    x0, y0, x1, y1 = x0 + CELL_MARGIN, y0 + CELL_MARGIN, x1 - CELL_MARGIN, y1 - CELL_MARGIN
    w = (x1 - x0 - CELL_GAP * (cols - 1)) // cols
    h = (y1 - y0 - CELL_GAP * (rows - 1)) // rows
    out = []
    for r in range(rows):
        for c in range(cols):
            cx = x0 + c * (w + CELL_GAP)
            cy = y0 + r * (h + CELL_GAP)
            out.append((cx, cy, cx + w, cy + h))
    return out


def tiles(d, k):
    x0, y0, x1, y1 = SHEETS[d]
    out = []
    for r in range(k):
        for c in range(k):
            out.append((x0 + (x1 - x0) * c // k, y0 + (y1 - y0) * r // k,
                        x0 + (x1 - x0) * (c + 1) // k, y0 + (y1 - y0) * (r + 1) // k))
    return out


def edge_strip(d, side, inset, thickness, outside=False):
    """A strip along one edge of the sheet, inside it (or just outside)."""
    x0, y0, x1, y1 = SHEETS[d]
    if outside:
        return {"L": (x0 - inset - thickness, y0, x0 - inset, y1),
                "R": (x1 + inset, y0, x1 + inset + thickness, y1),
                "T": (x0, y0 - inset - thickness, x1, y0 - inset),
                "B": (x0, y1 + inset, x1, y1 + inset + thickness)}[side]
    return {"L": (x0 + inset, y0 + 4, x0 + inset + thickness, y1 - 4),
            "R": (x1 - inset - thickness, y0 + 4, x1 - inset, y1 - 4),
            "T": (x0 + 4, y0 + inset, x1 - 4, y0 + inset + thickness),
            "B": (x0 + 4, y1 - inset - thickness, x1 - 4, y1 - inset)}[side]


def points_along(d, side, count, inset):
    """count points evenly along one edge, inset pixels inside the sheet."""
    x0, y0, x1, y1 = SHEETS[d]
    if side in ("L", "R"):
        x = x0 + inset if side == "L" else x1 - 1 - inset
        return [(x, y0 + (y1 - y0) * (i + 1) // (count + 1)) for i in range(count)]
    y = y0 + inset if side == "T" else y1 - 1 - inset
    return [(x0 + (x1 - x0) * (i + 1) // (count + 1), y) for i in range(count)]


# ---- Layers ---------------------------------------------------------------------

def layer_background():
    c = Canvas()
    c.fill(0, 0, SIZE, SIZE, BACKGROUND)
    return c


def layer_base(d, spine=None):
    c = Canvas()
    x0, y0, x1, y1 = SHEETS[d]
    c.fill(x0, y0, x1, y1, SHEET)
    c.frame(x0, y0, x1, y1, OUTLINE)
    if spine:
        c.fill(*edge_strip(d, spine, 0, 3), SPINE)
    return c


def layer_print(d, piece, mono):
    c = Canvas()
    plain, turned = (CELL_MONO, CELL_MONO_TURNED) if mono else (CELL_COLOR, CELL_COLOR_TURNED)
    if piece in ("2upRR", "2up2R"):
        two = cells(d, *GRIDS[(d, "2up")])
        c.fill(*two[0], plain if piece == "2up2R" else turned)
        c.fill(*two[1], turned)
        return c
    for cell in cells(d, *GRIDS[(d, piece)]):
        c.fill(*cell, plain)
    return c


def layer_poster(d, k):
    c = Canvas()
    x0, y0, x1, y1 = SHEETS[d]
    for i in range(1, k):
        x = x0 + (x1 - x0) * i // k
        y = y0 + (y1 - y0) * i // k
        c.fill(x, y0, x + 1, y1, POSTER_LINE)
        c.fill(x0, y, x1, y + 1, POSTER_LINE)
    return c


def layer_border(d, rects, double):
    c = Canvas()
    for x0, y0, x1, y1 in rects:
        c.frame(x0 - 1, y0 - 1, x1 + 1, y1 + 1, BORDER)
        if double:
            c.frame(x0 + 1, y0 + 1, x1 - 1, y1 - 1, BORDER)
    return c


def layer_duplex(d, side):
    c = Canvas()
    c.fill(*edge_strip(d, side, 1, 3, outside=True), DUPLEX)
    return c


def layer_binding(d, side):
    c = Canvas()
    c.fill(*edge_strip(d, side, 1, 4), BINDING)
    return c


def layer_punch(d, holes, side):
    c = Canvas()
    for x, y in points_along(d, side, holes, 8):
        c.disc(x, y, 3, PUNCH)
    return c


def layer_staple(d, count, side):
    c = Canvas()
    x0, y0, x1, y1 = SHEETS[d]
    if count == 1:
        # One staple in the top corner of that side.
        if side == "L":
            c.fill(x0 + 3, y0 + 3, x0 + 13, y0 + 6, STAPLE)
        else:
            c.fill(x1 - 13, y0 + 3, x1 - 3, y0 + 6, STAPLE)
        return c
    for x, y in points_along(d, side, 2, 5):
        if side in ("L", "R"):
            c.fill(x - 1, y - 5, x + 2, y + 5, STAPLE)
        else:
            c.fill(x - 5, y - 1, x + 5, y + 2, STAPLE)
    return c


def layers():
    """(relative path without ".tif", canvas) for every layer picture."""
    yield "Background/Background", layer_background()
    for d in "HV":
        yield f"Base/Base_{d}", layer_base(d)
    for d, edges in (("H", "TB"), ("V", "RL")):
        for edge in edges:
            yield f"Base/Base_Booklet_{d}_{edge}", layer_base(d, spine={"T": "T", "B": "B", "R": "R", "L": "L"}[edge])
    for d in "HV":
        for folder, mono in (("Color", False), ("Mono", True)):
            for piece in NUP + ["2upRR", "2up2R"]:
                yield f"print/{folder}/{d}_{piece}", layer_print(d, piece, mono)
        for name, k in POSTERS.items():
            yield f"Poster/Poster_{d}_{name}", layer_poster(d, k)
            yield f"Borderline/Borderline1/Borderline1_{d}_{name}", layer_border(d, tiles(d, k), False)
        for piece in NUP:
            grid = cells(d, *GRIDS[(d, piece)])
            yield f"Borderline/Borderline1/Borderline1_{d}_{piece}", layer_border(d, grid, False)
            yield f"Borderline/Borderline2/Borderline2_{d}_{piece}", layer_border(d, grid, True)
        for side in SIDES:
            yield f"Duplex/Duplex_{d}_{side}", layer_duplex(d, side)
            yield f"Binding Position/Binding Position_{d}_{side}", layer_binding(d, side)
            for holes in (2, 3, 4):
                yield f"Punch/Punch_{d}_{holes}P_{side}", layer_punch(d, holes, side)
            yield f"Staple/Staple_{d}_2_{side}", layer_staple(d, 2, side)
        for side in "LR":
            yield f"Staple/Staple_{d}_1_{side}", layer_staple(d, 1, side)


# ---- Icons ----------------------------------------------------------------------

ICONS = {
    "Layout": ["PageLayout_LtoR", "PageLayout_RtoL", "PageLayout_TtoB"]
    + [f"PageLayout_{h}{n}" for h in ("", "H_") for n in
       ("SidewaysfromUpperLeft", "SidewaysfromUpperRight", "DownwardfromUpperLeft", "DownwardfromUpperRight")],
    "JobManage": [f"Jobmanagement_{m}" for m in
                  ("print", "Secure", "HDD", "p_HDD", "Temporary", "Proof", "AuthPrint")],
    "Combination": ["Combination_H_2in1", "Combination_H_2Repeat", "Combination_H_2RepeatReversalL",
                    "Combination_H_2RepeatReversalR", "Combination_2in1", "Combination_2Repeat",
                    "Combination_2RepeatReversalU", "Combination_2RepeatReversalD"],
    "Fold": ["CenterStaple", "Z_Fold", "CenterStapleandFold", "Half_Fold", "LetterFoldIn"],
    "Overlay": ["Watermark_transparent_on", "Overlay_on"],
    "Imaging": [f"{c}_{t}" for c in ("Color", "Mono") for t in
                ("Auto", "CAD", "Custom", "DTP", "Photo", "Presen", "Text", "Web")],
    "Authentication": ["Authentication_off", "Authentication_on"],
    "AccountTrack": ["Account_off", "Account_on"],
    "CopyProtect": ["CP_on_HIDE_off", "CP_on_HIDE_on", "CP2_Guard", "CP2_Password", "CP2_Protect",
                    "CP2_Stamp", "CP2_Off", "CP_off"],
}


def icon_canvas(name):
    """A rounded tile in a colour of its own with a light mark; "off" icons are grey."""
    c = Canvas(32, 32)
    h = zlib.crc32(name.encode())
    off = name.endswith("off") or name.endswith("Off")
    colour = (0x90, 0x90, 0x90, 255) if off else (0x40 + (h & 0x7F), 0x40 + ((h >> 8) & 0x7F),
                                                    0x40 + ((h >> 16) & 0x7F), 255)
    c.fill(3, 1, 29, 31, colour)
    c.fill(1, 3, 31, 29, colour)
    mark = (0xFF, 0xFF, 0xFF, 255)
    c.fill(9, 7, 23, 25, mark)
    c.fill(11, 9 + (h >> 24) % 10, 21, 11 + (h >> 24) % 10, colour)
    return c


def print_position(where):
    """The print-position dialog's picture: a sheet with the image at the top,
    the centre or the bottom."""
    c = Canvas()
    c.fill(0, 0, SIZE, SIZE, BACKGROUND)
    x0, y0, x1, y1 = SHEETS["V"]
    c.fill(x0, y0, x1, y1, SHEET)
    c.frame(x0, y0, x1, y1, OUTLINE)
    h = 40
    top = {"Left": y0 + CELL_MARGIN, "Center": (y0 + y1 - h) // 2, "Right": y1 - CELL_MARGIN - h}[where]
    c.fill(x0 + CELL_MARGIN, top, x1 - CELL_MARGIN, top + h, CELL_COLOR)
    return c


# The Finishing dialogs' own pictures and icons: (path under the package, canvas maker, form).
FINISHING_PICTURES = [
    (os.path.join("Pict", "PrintPosition", name + ".tif"), lambda n=name: print_position(n), "tif")
    for name in ("Left", "Center", "Right")
] + [
    (os.path.join("Icons", "pv", "PrintPosition", "arrow_L.icns"), lambda: icon_canvas("arrow_L"), "icns"),
    (os.path.join("Icons", "Hint.icns"), lambda: icon_canvas("Hint"), "icns"),
]


# ---- File forms -----------------------------------------------------------------

def tiff_bytes(canvas):
    data = zlib.compress(bytes(canvas.pixels), 9)
    entries = []  # (tag, type, count, value or bytes)
    w, h = canvas.width, canvas.height
    extra = bytearray()
    header = 8
    count = 14
    ifd_size = 2 + count * 12 + 4
    base = header + ifd_size
    bits_offset = base
    extra += struct.pack("<4H", 8, 8, 8, 8)
    xres_offset = base + len(extra)
    extra += struct.pack("<2I", 72, 1)
    yres_offset = base + len(extra)
    extra += struct.pack("<2I", 72, 1)
    strip_offset = base + len(extra)
    entries = [
        (256, 3, 1, w), (257, 3, 1, h), (258, 3, 4, bits_offset), (259, 3, 1, 8),
        (262, 3, 1, 2), (273, 4, 1, strip_offset), (277, 3, 1, 4), (278, 3, 1, h),
        (279, 4, 1, len(data)), (282, 5, 1, xres_offset), (283, 5, 1, yres_offset),
        (284, 3, 1, 1), (296, 3, 1, 2), (338, 3, 1, 2),
    ]
    assert len(entries) == count
    out = bytearray(b"II*\x00" + struct.pack("<I", header))
    out += struct.pack("<H", count)
    for tag, kind, n, value in entries:
        if kind == 3 and n == 1:
            out += struct.pack("<HHIHH", tag, kind, n, value, 0)
        else:
            out += struct.pack("<HHII", tag, kind, n, value)
    out += struct.pack("<I", 0)
    out += extra
    out += data
    return bytes(out)


def png_bytes(canvas):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = bytearray()
    stride = canvas.width * 4
    for y in range(canvas.height):
        raw.append(0)
        raw += canvas.pixels[y * stride:(y + 1) * stride]
    ihdr = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def icns_bytes(canvas):
    png = png_bytes(canvas)
    entry = b"icp5" + struct.pack(">I", len(png) + 8) + png  # 32 x 32 PNG
    return b"icns" + struct.pack(">I", len(entry) + 8) + entry


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=os.path.join(here, "..", "V380"),
                        help="package folder that receives Pict/ and Icons/")
    args = parser.parse_args()
    pictures = icons = 0
    for name, canvas in layers():
        write(os.path.join(args.out, "Pict", "pv_tif", name + ".tif"), tiff_bytes(canvas))
        pictures += 1
    for folder, names in ICONS.items():
        for name in names:
            write(os.path.join(args.out, "Icons", "pv", folder, name + ".icns"), icns_bytes(icon_canvas(name)))
            icons += 1
    for path, make, form in FINISHING_PICTURES:
        write(os.path.join(args.out, path), tiff_bytes(make()) if form == "tif" else icns_bytes(make()))
        pictures += 1
    print(f"{pictures} pictures, {icons} icons in {os.path.normpath(args.out)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
