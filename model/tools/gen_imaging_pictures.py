#!/usr/bin/env python3
"""Writes the Imaging panel's detail-view pictures and icons of the sample model package.

Pictures: Pict/Imaging/<type>.tif and <type>_Mono.tif, 150 x 150 RGBA TIFF, one
colour per image type (a grey one for the _Mono form) so tests can tell them
apart by a pixel. Icons: Icons/iq/fileExist650.icns, the mark of profiles the
printer holds.

    model/tools/gen_imaging_pictures.py            # rewrites model/V380/Pict/Imaging and Icons/iq
    model/tools/gen_imaging_pictures.py --out DIR
"""

import argparse
import os
import sys

from gen_preview_pictures import Canvas, icns_bytes, icon_canvas, tiff_bytes, write

# Image type -> colour of its picture.
TYPES = {
    "Auto": (0xD0, 0x40, 0x40, 255),
    "DTP": (0x40, 0xA0, 0x40, 255),
    "CAD": (0x40, 0x60, 0xD0, 255),
    "Photo": (0xE0, 0xA0, 0x20, 255),
    "Presen": (0xA0, 0x40, 0xC0, 255),
    "Web": (0x20, 0xB0, 0xB0, 255),
    "Custom": (0x80, 0x80, 0x20, 255),
}


def picture(colour, mono):
    c = Canvas()
    if mono:
        grey = (colour[0] * 30 + colour[1] * 59 + colour[2] * 11) // 100
        colour = (grey, grey, grey, 255)
    c.fill(0, 0, 150, 150, (0xFF, 0xFF, 0xFF, 255))
    c.fill(25, 25, 125, 125, colour)
    c.frame(0, 0, 150, 150, (0x40, 0x40, 0x40, 255), 2)
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=os.path.join(here, "..", "V380"))
    args = parser.parse_args()
    for name, colour in TYPES.items():
        write(os.path.join(args.out, "Pict", "Imaging", name + ".tif"), tiff_bytes(picture(colour, False)))
        write(os.path.join(args.out, "Pict", "Imaging", name + "_Mono.tif"), tiff_bytes(picture(colour, True)))
    write(os.path.join(args.out, "Icons", "iq", "fileExist650.icns"), icns_bytes(icon_canvas("fileExist650")))
    print(f"{2 * len(TYPES)} pictures, 1 icon in {os.path.normpath(args.out)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
