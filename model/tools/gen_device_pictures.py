#!/usr/bin/env python3
"""Writes the sample model package's printer pictures for the device window.

Each layer is a 200 x 150 RGBA PNG under Pict/dv/, transparent outside what
it adds, so the layers stack over the body: the body, a finisher (two
kinds) on its left and the third tray unit below it.  Run it after changing
a shape:

    model/tools/gen_device_pictures.py            # rewrites model/V380/Pict/dv
    model/tools/gen_device_pictures.py --out DIR  # writes DIR/Pict/dv instead
"""

import argparse
import os
import struct
import zlib

WIDTH, HEIGHT = 200, 150

BODY = (0xF0, 0xF0, 0xF0, 255)
OUTLINE = (0x40, 0x40, 0x40, 255)
PANEL = (0x30, 0x70, 0xD0, 255)
FINISHER_1 = (0xD8, 0xD8, 0xD0, 255)
FINISHER_2 = (0xC0, 0xC8, 0xD8, 255)
TRAY = (0xE0, 0xE0, 0xE0, 255)

# Layer name -> list of (colour, [x0, y0, x1, y1)) boxes, each with an outline.
LAYERS = {
    "body.png": [(BODY, (70, 20, 170, 110)), (PANEL, (140, 26, 164, 36))],
    "finisher_fs1.png": [(FINISHER_1, (20, 50, 70, 110))],
    "finisher_fs2.png": [(FINISHER_2, (10, 30, 70, 110)), (FINISHER_2, (2, 60, 10, 70))],
    "tray3.png": [(TRAY, (70, 110, 170, 135))],
}


def render(boxes):
    pixels = bytearray(WIDTH * HEIGHT * 4)
    for colour, (x0, y0, x1, y1) in boxes:
        for y in range(y0, y1):
            for x in range(x0, x1):
                edge = x in (x0, x1 - 1) or y in (y0, y1 - 1)
                i = (y * WIDTH + x) * 4
                pixels[i:i + 4] = bytes(OUTLINE if edge else colour)
    return pixels


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\0" + bytes(pixels[y * WIDTH * 4:(y + 1) * WIDTH * 4]) for y in range(HEIGHT))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "V380"))
    folder = os.path.join(parser.parse_args().out, "Pict", "dv")
    os.makedirs(folder, exist_ok=True)
    for name, boxes in LAYERS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png(render(boxes)))


if __name__ == "__main__":
    main()
