#!/usr/bin/python3
"""Draws the picture of the loading screen: a serving dome on a plate, in the panel's cream and wood.

Run by hand with Debian's python3-pil:
    tools/make_loading_art.py --out data/images/loading
writes loading.png (96 x 96, transparent around the dome). The build never runs it;
data/resources/resources.lua lists it as LOADING_SPRITE in the section "loading", and the
scene "splashTransition" shows it in the middle of the black.

Shapes are drawn four times larger and scaled down, so their edges are smooth.
"""

import argparse
import os

from PIL import Image, ImageDraw

SUPER = 4
SIZE = 96

CREAM = (250, 240, 215, 255)
SHADE = (215, 195, 160, 255)
WOOD = (150, 95, 50, 255)
SHINE = (255, 252, 240, 255)


def loading_picture():
    """The dome (a half disc with a shaded rim and a shine), its knob, and the plate under it."""
    k = SUPER
    big = Image.new("RGBA", (SIZE * k, SIZE * k), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    # The plate: a flat ellipse of wood with a cream top.
    d.ellipse((6 * k, 66 * k, 90 * k, 84 * k), fill=WOOD)
    d.ellipse((9 * k, 67 * k, 87 * k, 80 * k), fill=CREAM)
    # The dome: the upper half of a disc resting on the plate, with a shaded outline.
    d.pieslice((14 * k, 26 * k, 82 * k, 102 * k), 180, 360, fill=SHADE)
    d.pieslice((17 * k, 29 * k, 79 * k, 99 * k), 180, 360, fill=CREAM)
    d.rectangle((14 * k, 62 * k, 82 * k, 66 * k), fill=SHADE)
    # A shine on the upper left of the dome.
    d.arc((24 * k, 36 * k, 60 * k, 80 * k), 200, 250, fill=SHINE, width=3 * k)
    # The knob on top.
    d.ellipse((42 * k, 18 * k, 54 * k, 30 * k), fill=WOOD)
    return big.resize((SIZE, SIZE), Image.LANCZOS)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="folder for the PNG file")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    path = os.path.join(args.out, "loading.png")
    img = loading_picture()
    img.save(path, optimize=True)
    print(path, "%dx%d" % img.size)


if __name__ == "__main__":
    main()
