#!/usr/bin/python3
"""Draws the bunnymark's one sprite: a 26 x 37 RGBA picture whose colours tell its pixels apart.

Run by hand with Debian's python3-pil:
    tools/make_bunny_image.py --out bench/bunnymark/images/bunny.png
The build never runs it; bench/bunnymark/resources/bunnymark.lua lists the file. The reference
harness (bench/bunnymark/reference/) draws the same file, so both engines move the same pixels.

Pixel (x, y): red 9x mod 255, green 7y mod 255, blue 204; opaque in the columns 3 to 22, fully
transparent in the three columns on either side, so blending is exercised at the edges.
"""

import argparse

from PIL import Image

WIDTH = 26
HEIGHT = 37


def pixel(x, y):
    alpha = 255 if 3 <= x <= 22 else 0
    return (9 * x % 255, 7 * y % 255, 204, alpha)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default="bench/bunnymark/images/bunny.png")
    args = parser.parse_args()
    image = Image.new("RGBA", (WIDTH, HEIGHT))
    image.putdata([pixel(x, y) for y in range(HEIGHT) for x in range(WIDTH)])
    image.save(args.out, optimize=True)


if __name__ == "__main__":
    main()
