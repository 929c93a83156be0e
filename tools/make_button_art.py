#!/usr/bin/python3
"""Draws the dialogs' button: one strip of four frames, normal, highlight, pressed and disabled.

Run by hand with Debian's python3-pil:
    tools/make_button_art.py --out data/images/widgets
writes button.png, four 160 x 48 frames stacked in one column (160 x 192): a rounded plank in
the colours of the dialog panel, lighter under the pointer, darker and sunk by two pixels while
pressed, and greyed out when disabled. The build never runs it; data/resources/resources.lua
lists the file in the section "widgets" with frames = 4, the order buttons show their states in.

Shapes are drawn four times larger and scaled down, so their edges are smooth.
"""

import argparse
import os

from PIL import Image, ImageDraw

SUPER = 4

WIDTH = 160
HEIGHT = 48
RADIUS = 12
RIM = 3

# (fill, rim, shine, sink): the plank's face, its rim, the highlight along its top and how far
# the face sinks, per state.
STATES = [
    ((236, 196, 120, 255), (120, 80, 45, 255), (250, 228, 170, 255), 0),  # normal
    ((250, 216, 140, 255), (140, 95, 52, 255), (255, 242, 200, 255), 0),  # highlight
    ((206, 160, 92, 255), (105, 68, 38, 255), (222, 184, 120, 255), 2),  # pressed
    ((190, 184, 172, 255), (130, 124, 116, 255), (206, 202, 194, 255), 0),  # disabled
]
SHADOW = (60, 38, 20, 110)


def plank(fill, rim, shine, sink):
    """One frame: a soft shadow, the rimmed plank and a shine along its upper third."""
    w, h = WIDTH * SUPER, HEIGHT * SUPER
    big = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    r = RADIUS * SUPER
    s = 3 * SUPER
    # The shadow stays where the plank rests; a pressed plank sinks onto it.
    d.rounded_rectangle((s, 2 * s, w - s, h - 1), radius=r, fill=SHADOW)
    top = s + sink * SUPER
    bottom = h - 2 * s + sink * SUPER
    d.rounded_rectangle((s, top, w - s, bottom), radius=r, fill=rim)
    inset = RIM * SUPER
    d.rounded_rectangle((s + inset, top + inset, w - s - inset, bottom - inset), radius=r - inset, fill=fill)
    third = (bottom - top) // 3
    d.rounded_rectangle((s + 2 * inset, top + inset + SUPER, w - s - 2 * inset, top + third),
                        radius=(third - SUPER) // 2, fill=shine)
    return big.resize((WIDTH, HEIGHT), Image.LANCZOS)


def strip():
    out = Image.new("RGBA", (WIDTH, HEIGHT * len(STATES)), (0, 0, 0, 0))
    for i, state in enumerate(STATES):
        out.paste(plank(*state), (0, i * HEIGHT))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default="data/images/widgets", help="folder to write button.png into")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    strip().save(os.path.join(args.out, "button.png"), optimize=True)


if __name__ == "__main__":
    main()
