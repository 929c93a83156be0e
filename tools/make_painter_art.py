#!/usr/bin/python3
"""Draws the pieces of the two dialog backgrounds: a nine-piece panel and a frame set with a centre picture.

Run by hand with Debian's python3-pil:
    tools/make_painter_art.py --out data/images/painters
writes panel_*.png (corners, tiling edges and a tiling centre for the nine-piece painter) and
frame_*.png (corners, tiling edges and one centre picture for the framed painter). The build
never runs it; data/resources/resources.lua lists the files in the section "painters".

Shapes are drawn four times larger and scaled down, so their edges are smooth. Edges tile: each
edge piece is one repeat of a pattern whose ends meet.
"""

import argparse
import os

from PIL import Image, ImageDraw

SUPER = 4

# The panel: a cream card with a brown rim; corners 16 pixels, rims 8 pixels thick.
PANEL_CORNER = 16
PANEL_RIM = 8
PANEL_TILE = 8
PANEL_FILL = (250, 240, 215, 255)
PANEL_RIM_COLOR = (120, 80, 45, 255)
PANEL_RIM_LIGHT = (170, 120, 70, 255)

# The frame: a wooden frame 24 pixels thick around a picture that reaches under its inner half.
FRAME_CORNER = 24
FRAME_THICK = 24
FRAME_TILE = 12
FRAME_WOOD = (150, 95, 50, 255)
FRAME_GRAIN = (115, 70, 35, 255)
FRAME_BEVEL = (205, 150, 95, 255)


def smooth(size, draw_fn):
    """An RGBA image of size drawn at SUPER times the size by draw_fn(draw, scale), then reduced."""
    w, h = size
    big = Image.new("RGBA", (w * SUPER, h * SUPER), (0, 0, 0, 0))
    draw_fn(ImageDraw.Draw(big), SUPER)
    return big.resize((w, h), Image.LANCZOS)


def panel_corner():
    """The top-left corner: a quarter ring of rim (a dark outer line, then lighter wood) around
    a quarter disc of the card."""
    def draw(d, k):
        c = PANEL_CORNER * k
        r = PANEL_RIM * k
        d.ellipse((0, 0, 2 * c - 1, 2 * c - 1), fill=PANEL_RIM_COLOR)
        d.ellipse((2 * k, 2 * k, 2 * c - 1 - 2 * k, 2 * c - 1 - 2 * k), fill=PANEL_RIM_LIGHT)
        d.ellipse((r, r, 2 * c - 1 - r, 2 * c - 1 - r), fill=PANEL_FILL)

    return smooth((PANEL_CORNER, PANEL_CORNER), draw)


def panel_top_edge():
    """One repeat of the top rim: the dark outer line, the lighter wood and a rivet."""
    def draw(d, k):
        w = PANEL_TILE * k
        d.rectangle((0, 0, w, PANEL_RIM * k), fill=PANEL_RIM_LIGHT)
        d.rectangle((0, 0, w, 2 * k - 1), fill=PANEL_RIM_COLOR)
        d.ellipse((w // 2 - k, 4 * k, w // 2 + k, 6 * k), fill=PANEL_RIM_COLOR)

    return smooth((PANEL_TILE, PANEL_RIM), draw)


def panel_centre():
    """A tile of the card with a faint woven dot."""
    img = Image.new("RGBA", (PANEL_TILE, PANEL_TILE), PANEL_FILL)
    img.putpixel((2, 2), (240, 228, 200, 255))
    img.putpixel((6, 6), (240, 228, 200, 255))
    return img


def frame_corner():
    """The top-left corner of the frame: a square block with a bevel and a carved boss."""
    def draw(d, k):
        n = FRAME_CORNER * k
        d.rectangle((0, 0, n, n), fill=FRAME_WOOD)
        d.rectangle((0, 0, n, 2 * k), fill=FRAME_BEVEL)
        d.rectangle((0, 0, 2 * k, n), fill=FRAME_BEVEL)
        d.ellipse((6 * k, 6 * k, n - 6 * k, n - 6 * k), fill=FRAME_GRAIN)
        d.ellipse((9 * k, 9 * k, n - 9 * k, n - 9 * k), fill=FRAME_BEVEL)

    return smooth((FRAME_CORNER, FRAME_CORNER), draw)


def frame_top_edge():
    """One repeat of the top bar: opaque wood outside, fading to nothing over its inner half,
    so the centre picture shows through where it reaches under the frame."""
    img = Image.new("RGBA", (FRAME_TILE, FRAME_THICK), (0, 0, 0, 0))
    for y in range(FRAME_THICK):
        for x in range(FRAME_TILE):
            base = FRAME_BEVEL if y < 2 else (FRAME_GRAIN if (x + y // 3) % 6 == 0 else FRAME_WOOD)
            alpha = 255 if y < FRAME_THICK // 2 else int(255 * (FRAME_THICK - y) / (FRAME_THICK // 2 + 1))
            img.putpixel((x, y), base[:3] + (alpha,))
    return img


def frame_centre():
    """The picture inside the frame: a sunrise over hills, 256 x 192."""
    w, h = 256, 192

    def draw(d, k):
        for y in range(h * k):
            t = y / (h * k)
            d.line((0, y, w * k, y), fill=(int(255 - 80 * t), int(190 + 40 * t), int(120 + 120 * t), 255))
        d.ellipse((90 * k, 60 * k, 166 * k, 136 * k), fill=(255, 215, 90, 255))
        d.ellipse((-60 * k, 120 * k, 160 * k, 300 * k), fill=(90, 150, 70, 255))
        d.ellipse((100 * k, 130 * k, 330 * k, 320 * k), fill=(70, 125, 60, 255))

    return smooth((w, h), draw)


def rotations(top_left, top):
    """The eight frame pieces from one corner and one edge, named by grid position."""
    return {
        "top_left": top_left,
        "top": top,
        "top_right": top_left.transpose(Image.FLIP_LEFT_RIGHT),
        "left": top.transpose(Image.TRANSPOSE),
        "right": top.transpose(Image.TRANSPOSE).transpose(Image.FLIP_LEFT_RIGHT),
        "bottom_left": top_left.transpose(Image.FLIP_TOP_BOTTOM),
        "bottom": top.transpose(Image.FLIP_TOP_BOTTOM),
        "bottom_right": top_left.transpose(Image.ROTATE_180),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="folder for the PNG files")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    pieces = {}
    for name, img in rotations(panel_corner(), panel_top_edge()).items():
        pieces["panel_" + name] = img
    pieces["panel_center"] = panel_centre()
    for name, img in rotations(frame_corner(), frame_top_edge()).items():
        pieces["frame_" + name] = img
    pieces["frame_center"] = frame_centre()

    for name, img in sorted(pieces.items()):
        path = os.path.join(args.out, name + ".png")
        img.save(path, optimize=True)
        print(path, "%dx%d" % img.size)


if __name__ == "__main__":
    main()
