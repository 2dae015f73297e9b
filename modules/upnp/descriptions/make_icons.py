#!/usr/bin/python3
"""Draws the server's icons for TVs from the application's icon: PNG and JPEG (on white, as
JPEG has no transparency) at each side given. Usage: make_icons.py ICON.svg FOLDER SIDE..."""
import os
import sys

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402


def main(svg, folder, sides):
    os.makedirs(folder, exist_ok=True)
    for side in sides:
        icon = GdkPixbuf.Pixbuf.new_from_file_at_size(svg, side, side)
        icon.savev(os.path.join(folder, f"icon-{side}.png"), "png", [], [])
        white = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, False, 8, side, side)
        white.fill(0xFFFFFFFF)
        icon.composite(white, 0, 0, side, side, 0, 0, 1, 1, GdkPixbuf.InterpType.BILINEAR, 255)
        white.savev(os.path.join(folder, f"icon-{side}.jpg"), "jpeg", ["quality"], ["90"])


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], [int(side) for side in sys.argv[3:]])
