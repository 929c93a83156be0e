#!/usr/bin/python3
"""Draws the payment pictures: the pay icon and the counter's bag.

Run by hand with Debian's python3-pil:
    tools/make_payment_art.py --out data/images
writes effects/pay_icon.png (four 40 x 40 frames side by side: a gold coin whose face goes from
cross to beaming, the icon over a group that waits to pay, one frame per mood from annoyed to
delighted) and kitchen/counter_bag.png (a 32 x 40 paper take-away bag, shown on the counter
for each delivered counter order). The build never runs it; data/resources/resources.lua lists
the icon in the section "icons" and the bag in "room1".

Shapes are drawn four times larger and scaled down, so their edges are smooth.
"""

import argparse
import os

from PIL import Image, ImageDraw

SCALE = 4


def coin_frame(mood):
    size = 40 * SCALE
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    rim = (150, 105, 20, 255)
    face = [(214, 160, 60, 255), (232, 186, 60, 255), (246, 206, 70, 255), (255, 222, 90, 255)][mood]
    d.ellipse([2 * SCALE, 2 * SCALE, 38 * SCALE, 38 * SCALE], fill=rim)
    d.ellipse([5 * SCALE, 5 * SCALE, 35 * SCALE, 35 * SCALE], fill=face)
    ink = (90, 60, 10, 255)
    # Eyes.
    for x in (14, 26):
        d.ellipse([(x - 2) * SCALE, 14 * SCALE, (x + 2) * SCALE, 19 * SCALE], fill=ink)
    # Brows slant down inwards when cross.
    if mood == 0:
        d.line([11 * SCALE, 10 * SCALE, 17 * SCALE, 13 * SCALE], fill=ink, width=2 * SCALE)
        d.line([23 * SCALE, 13 * SCALE, 29 * SCALE, 10 * SCALE], fill=ink, width=2 * SCALE)
    # The mouth: a frown, a flat line, a smile, a wide open smile.
    box = [12 * SCALE, 22 * SCALE, 28 * SCALE, 31 * SCALE]
    if mood == 0:
        d.arc([12 * SCALE, 25 * SCALE, 28 * SCALE, 34 * SCALE], 200, 340, fill=ink, width=2 * SCALE)
    elif mood == 1:
        d.line([14 * SCALE, 27 * SCALE, 26 * SCALE, 27 * SCALE], fill=ink, width=2 * SCALE)
    elif mood == 2:
        d.arc(box, 20, 160, fill=ink, width=2 * SCALE)
    else:
        d.chord(box, 0, 180, fill=ink)
    return img.resize((40, 40), Image.LANCZOS)


def bag():
    w, h = 32 * SCALE, 40 * SCALE
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    paper = (196, 150, 98, 255)
    shade = (160, 116, 70, 255)
    d.polygon([(3 * SCALE, 12 * SCALE), (29 * SCALE, 12 * SCALE), (30 * SCALE, 39 * SCALE), (2 * SCALE, 39 * SCALE)],
              fill=paper, outline=shade)
    # The folded top and a handle.
    d.rectangle([3 * SCALE, 12 * SCALE, 29 * SCALE, 16 * SCALE], fill=shade)
    d.arc([10 * SCALE, 3 * SCALE, 22 * SCALE, 20 * SCALE], 180, 360, fill=shade, width=2 * SCALE)
    # A red label.
    d.ellipse([12 * SCALE, 22 * SCALE, 20 * SCALE, 30 * SCALE], fill=(200, 60, 50, 255))
    return img.resize((32, 40), Image.LANCZOS)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(os.path.join(args.out, "effects"), exist_ok=True)
    os.makedirs(os.path.join(args.out, "kitchen"), exist_ok=True)
    strip = Image.new("RGBA", (160, 40), (0, 0, 0, 0))
    for mood in range(4):
        strip.paste(coin_frame(mood), (40 * mood, 0))
    strip.save(os.path.join(args.out, "effects", "pay_icon.png"), optimize=True)
    bag().save(os.path.join(args.out, "kitchen", "counter_bag.png"), optimize=True)


if __name__ == "__main__":
    main()
