#!/usr/bin/python3
"""Draws the balloon frame pieces, the balloon tips and the order balloon's truncation mark.

Run by hand with Debian's python3-pil:
    tools/make_balloon_art.py --out data/images/balloons
writes balloon_*.png: four corners (24 x 24), the edges (16 long, 24 thick), a 16 x 16 middle,
three pointed tips of growing length and a bubble tip, all listed in the section "gamescene";
and order_truncate.png, three dots that stand for the products a balloon cannot show. The
build never runs it; data/resources/resources.lua lists the files.

A balloon is white with a dark rim 3 pixels thick lying 2 pixels inside each outer edge. The
frame painter lays a tip over the bottom edge, so a tip's top 24 rows repeat the bottom edge
with the rim opened where the point leaves it. Shapes are drawn four times larger and
scaled down, so their edges are smooth.
"""

import argparse
import os

from PIL import Image, ImageDraw

SUPER = 4
CORNER = 24
TILE = 16
RIM_OUT = 2
RIM = 3
FILL = (255, 255, 255, 255)
INK = (60, 60, 70, 255)


def smooth(size, draw_fn):
    """An RGBA image of size drawn at SUPER times the size by draw_fn(draw, scale), then reduced."""
    w, h = size
    big = Image.new("RGBA", (w * SUPER, h * SUPER), (0, 0, 0, 0))
    draw_fn(ImageDraw.Draw(big), SUPER)
    return big.resize((w, h), Image.LANCZOS)


def corner():
    """The top-left corner: a quarter disc of fill inside a quarter ring of rim."""
    def draw(d, k):
        r = (CORNER - RIM_OUT) * k
        c = CORNER * k
        d.ellipse((c - r, c - r, c + r, c + r), fill=INK)
        r -= RIM * k
        d.ellipse((c - r, c - r, c + r, c + r), fill=FILL)

    return smooth((CORNER, CORNER), draw)


def top_edge(length=TILE):
    """The top edge: transparent above the rim, fill below it."""
    def draw(d, k):
        d.rectangle((0, RIM_OUT * k, length * k, (RIM_OUT + RIM) * k), fill=INK)
        d.rectangle((0, (RIM_OUT + RIM) * k, length * k, CORNER * k), fill=FILL)

    return smooth((length, CORNER), draw)


def middle():
    return Image.new("RGBA", (TILE, TILE), FILL)


def pointer(length):
    """A tip of 24 x (24 + length): the bottom edge opened in the middle and a point below it."""
    w = 24
    h = CORNER + length

    def draw(d, k):
        rim_top = (CORNER - RIM_OUT - RIM) * k
        d.rectangle((0, 0, w * k, rim_top), fill=FILL)
        d.rectangle((0, rim_top, w * k, (CORNER - RIM_OUT) * k), fill=INK)
        apex = (w * k // 2, (h - 1) * k)
        d.polygon([(2 * k, rim_top), (w * k - 2 * k, rim_top), apex], fill=INK)
        inner = RIM * k
        d.polygon([(2 * k + inner, rim_top - k), (w * k - 2 * k - inner, rim_top - k),
                   (apex[0], apex[1] - 2 * inner)], fill=FILL)

    return smooth((w, h), draw)


def bubble():
    """A thought tip of 32 x 40: the bottom edge and two small bubbles trailing below it."""
    w, h = 32, 40

    def draw(d, k):
        rim_top = (CORNER - RIM_OUT - RIM) * k
        d.rectangle((0, 0, w * k, rim_top), fill=FILL)
        d.rectangle((0, rim_top, w * k, (CORNER - RIM_OUT) * k), fill=INK)
        for cx, cy, r in ((16, 28, 5), (20, 36, 3)):
            d.ellipse(((cx - r) * k, (cy - r) * k, (cx + r) * k, (cy + r) * k), fill=INK)
            q = r - 1.5
            d.ellipse(((cx - q) * k, (cy - q) * k, (cx + q) * k, (cy + q) * k), fill=FILL)

    return smooth((w, h), draw)


def truncate_mark():
    """Three dark dots in a row, 24 x 24."""
    def draw(d, k):
        for cx in (5, 12, 19):
            d.ellipse(((cx - 3) * k, 9 * k, (cx + 3) * k, 15 * k), fill=INK)

    return smooth((24, 24), draw)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="folder for the PNG files")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    top_left = corner()
    top = top_edge()
    pieces = {
        "balloon_topleft": top_left,
        "balloon_top": top,
        "balloon_topright": top_left.transpose(Image.FLIP_LEFT_RIGHT),
        "balloon_left": top.transpose(Image.TRANSPOSE),
        "balloon_middle": middle(),
        "balloon_right": top.transpose(Image.TRANSPOSE).transpose(Image.FLIP_LEFT_RIGHT),
        "balloon_bottomleft": top_left.transpose(Image.FLIP_TOP_BOTTOM),
        "balloon_bottom": top.transpose(Image.FLIP_TOP_BOTTOM),
        "balloon_bottomright": top_left.transpose(Image.ROTATE_180),
        "balloon_pointer1": pointer(12),
        "balloon_pointer2": pointer(24),
        "balloon_pointer3": pointer(36),
        "balloon_bubble": bubble(),
        "order_truncate": truncate_mark(),
    }
    for name, img in sorted(pieces.items()):
        path = os.path.join(args.out, name + ".png")
        img.save(path, optimize=True)
        print(path, "%dx%d" % img.size)


if __name__ == "__main__":
    main()
