#!/usr/bin/python3
"""Draws the dining room's furniture: the table, its chairs, the desks, the plate and the icon.

Run by hand with Debian's python3-pil:
    tools/make_table_art.py --out data/images/room1
writes table.png (a 128 x 72 round-cornered wooden top on legs), chair.png (40 x 56),
desk.png (112 x 64, the entry and counter desks), plate_right.png (two 32 x 20 frames side by
side: 0 a plate with food, 1 the same plate emptied and smeared) and icon_exclamation.png (a
24 x 40 red exclamation badge the table shows while it is dirty). The build never runs it;
data/resources/resources.lua lists the files in the section "room1", the level's own.

Shapes are drawn four times larger and scaled down, so their edges are smooth.
"""

import argparse
import os

from PIL import Image, ImageDraw

SUPER = 4

WOOD = (150, 96, 52, 255)
WOOD_DARK = (100, 60, 30, 255)
WOOD_LIGHT = (190, 132, 80, 255)
PLATE = (245, 245, 240, 255)
PLATE_RIM = (190, 190, 185, 255)
FOOD = [(220, 120, 40, 255), (90, 160, 60, 255), (200, 60, 50, 255)]
CRUMBS = (150, 120, 90, 255)
BADGE = (215, 40, 40, 255)
WHITE = (255, 255, 255, 255)


def canvas(width, height):
    image = Image.new("RGBA", (width * SUPER, height * SUPER), (0, 0, 0, 0))
    return image, ImageDraw.Draw(image)


def box(*values):
    return [v * SUPER for v in values]


def finish(image, width, height):
    return image.resize((width, height), Image.LANCZOS)


def table():
    image, draw = canvas(128, 72)
    for x in (10, 110):
        draw.rectangle(box(x, 30, x + 8, 72), fill=WOOD_DARK)
    draw.rounded_rectangle(box(0, 8, 128, 44), radius=12 * SUPER, fill=WOOD_DARK)
    draw.rounded_rectangle(box(0, 0, 128, 38), radius=12 * SUPER, fill=WOOD)
    draw.rounded_rectangle(box(8, 4, 120, 14), radius=5 * SUPER, fill=WOOD_LIGHT)
    return finish(image, 128, 72)


def chair():
    image, draw = canvas(40, 56)
    draw.rounded_rectangle(box(4, 0, 36, 30), radius=6 * SUPER, fill=WOOD)
    draw.rectangle(box(4, 28, 36, 36), fill=WOOD_LIGHT)
    for x in (6, 30):
        draw.rectangle(box(x, 36, x + 4, 56), fill=WOOD_DARK)
    return finish(image, 40, 56)


def desk():
    image, draw = canvas(112, 64)
    draw.rectangle(box(0, 16, 112, 64), fill=WOOD_DARK)
    draw.rectangle(box(4, 20, 108, 60), fill=WOOD)
    draw.rectangle(box(0, 0, 112, 18), fill=WOOD_LIGHT)
    return finish(image, 112, 64)


def plate_frame(draw, left, dirty):
    draw.ellipse(box(left + 1, 1, left + 31, 19), fill=PLATE_RIM)
    draw.ellipse(box(left + 4, 3, left + 28, 17), fill=PLATE)
    if dirty:
        for x, y in ((10, 8), (17, 11), (21, 7), (13, 13)):
            draw.ellipse(box(left + x, y, left + x + 2, y + 2), fill=CRUMBS)
        draw.arc(box(left + 8, 5, left + 24, 15), 200, 320, fill=CRUMBS, width=SUPER)
    else:
        for (x, y), colour in zip(((9, 5), (16, 8), (12, 10)), FOOD):
            draw.ellipse(box(left + x, y, left + x + 8, y + 6), fill=colour)


def plate():
    image, draw = canvas(64, 20)
    plate_frame(draw, 0, False)
    plate_frame(draw, 32, True)
    return finish(image, 64, 20)


def exclamation():
    image, draw = canvas(24, 40)
    draw.rounded_rectangle(box(0, 0, 24, 34), radius=8 * SUPER, fill=BADGE)
    draw.polygon(box(8, 34, 16, 34, 12, 40), fill=BADGE)
    draw.rounded_rectangle(box(9, 5, 15, 21), radius=3 * SUPER, fill=WHITE)
    draw.ellipse(box(9, 24, 15, 30), fill=WHITE)
    return finish(image, 24, 40)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, make in (("table", table), ("chair", chair), ("desk", desk), ("plate_right", plate),
                       ("icon_exclamation", exclamation)):
        make().save(os.path.join(args.out, name + ".png"), optimize=True)


if __name__ == "__main__":
    main()
