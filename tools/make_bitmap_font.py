#!/usr/bin/python3
"""Renders a TrueType font into a bitmap font: an atlas PNG and the font description beside it.

Run by hand with Debian's python3-pil (FreeType) and a font such as those of fonts-dejavu-core:
    tools/make_bitmap_font.py --ttf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \
        --size 16 --out data/fonts/sans16
writes data/fonts/sans16.xml and data/fonts/sans16.png. The build never runs it.

The atlas is white with the glyphs' coverage in alpha, so a layer's colour tints it. Every glyph
cell carries the padding on all sides; the description's single layer declares that padding.
With --outline N a second layer is drawn under the first: the same cells grown by N pixels, in
an atlas of its own (<out>_outline.png), so a label can colour the fill and the rim apart. The
padding must be at least N, so the rim stays inside its cell.
"""

import argparse
import os
import sys
from xml.sax.saxutils import quoteattr

from PIL import Image, ImageDraw, ImageFilter, ImageFont, features

# Latin-1 without the controls and the spaces (the engine makes its own spaces), plus the
# characters text nodes ask for by name: the ellipsis, the euro sign, dashes and quotes.
EXTRA_CHARACTERS = [0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x20AC]
KERNING_CHARACTERS = [chr(c) for c in range(0x21, 0x7F)]


def character_set():
    codes = list(range(0x21, 0x7F)) + list(range(0xA1, 0x100)) + EXTRA_CHARACTERS
    return [chr(c) for c in codes]


def attribute_char(ch):
    """The description's form of a character: itself when plainly safe, else "#" and hex."""
    if ch.isascii() and ch.isalnum():
        return ch
    return "#%X" % ord(ch)


def kerning_char(ch):
    """A character inside a kerning item: hex tokens end in ";"."""
    if ch.isascii() and ch.isalnum():
        return ch
    return "#%X;" % ord(ch)


def power_of_two(n):
    size = 1
    while size < n:
        size *= 2
    return size


def ink_box(font, ch, size):
    """The box of the pixels the character covers, relative to its origin at the ascender line."""
    margin = 2 * size
    canvas = Image.new("L", (5 * size, 5 * size), 0)
    ImageDraw.Draw(canvas).text((margin, margin), ch, font=font, fill=255, anchor="la")
    box = canvas.getbbox()
    if box is None:
        return 0, 0, 0, 0
    return box[0] - margin, box[1] - margin, box[2] - margin, box[3] - margin


def measure_glyphs(font, chars, size):
    glyphs = []
    for ch in chars:
        left, top, right, bottom = ink_box(font, ch, size)
        advance = int(round(font.getlength(ch)))
        glyphs.append({"ch": ch, "left": left, "top": top, "w": right - left, "h": bottom - top,
                       "advance": advance})
    return glyphs


def pack(glyphs, padding, atlas_width):
    """Shelf packing, tallest first; sets each drawn glyph's padded cell position."""
    x = y = shelf = 0
    for glyph in sorted(glyphs, key=lambda g: (-g["h"], g["ch"])):
        if glyph["w"] == 0 or glyph["h"] == 0:
            continue
        cell_w = glyph["w"] + 2 * padding
        cell_h = glyph["h"] + 2 * padding
        if x + cell_w > atlas_width:
            x = 0
            y += shelf
            shelf = 0
        glyph["cx"] = x
        glyph["cy"] = y
        x += cell_w
        shelf = max(shelf, cell_h)
    return power_of_two(y + shelf)


def render_atlas(font, glyphs, padding, width, height):
    coverage = Image.new("L", (width, height), 0)
    draw = ImageDraw.Draw(coverage)
    for glyph in glyphs:
        if "cx" not in glyph:
            continue
        origin = (glyph["cx"] + padding - glyph["left"], glyph["cy"] + padding - glyph["top"])
        draw.text(origin, glyph["ch"], font=font, fill=255, anchor="la")
    return coverage


def white_atlas(coverage):
    atlas = Image.new("RGBA", coverage.size, (255, 255, 255, 0))
    atlas.putalpha(coverage)
    return atlas


def outline_coverage(coverage, outline):
    """The coverage grown by outline pixels on every side."""
    return coverage.filter(ImageFilter.MaxFilter(2 * outline + 1))


def kerning_pairs(font, limit):
    """Pairs whose advance differs from the sum of their own, grouped by adjustment and left."""
    groups = {}
    widths = {ch: font.getlength(ch) for ch in KERNING_CHARACTERS}
    for left in KERNING_CHARACTERS:
        for right in KERNING_CHARACTERS:
            together = font.getlength(left + right, features=["-liga", "-clig", "-dlig"]) \
                if features.check("raqm") else font.getlength(left + right)
            k = int(round(together - widths[left] - widths[right]))
            if k != 0 and abs(k) <= limit:
                groups.setdefault(k, {}).setdefault(left, []).append(right)
    return groups


def write_description(path, image_name, font, glyphs, padding, space_width, kerning, outline_name=None):
    ascent, descent = font.getmetrics()
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<root>",
             '  <Node id="font" charspacing="0" lineheight="%d" maxpadding="0" baseline="%d" '
             'spacewidth="%d">' % (ascent + descent, ascent, space_width),
             '    <Node id="image" file=%s/>' % quoteattr(image_name),
             '    <Vector id="chars">']
    for glyph in sorted(glyphs, key=lambda g: ord(g["ch"])):
        cell = ""
        if "cx" in glyph:
            cell = ' sx="%d" sy="%d"' % (glyph["cx"], glyph["cy"])
        lines.append('      <g c=%s width="%d" sw="%d" sh="%d" bx="%d" by="%d"%s/>' % (
            quoteattr(attribute_char(glyph["ch"])), glyph["advance"], glyph["w"], glyph["h"],
            glyph["left"], glyph["top"], cell))
    lines.append("    </Vector>")
    lines.append('    <Vector id="newkerning">')
    for k in sorted(kerning):
        items = [kerning_char(left) + "".join(kerning_char(r) for r in rights)
                 for left, rights in sorted(kerning[k].items())]
        lines.append('      <k width="%d" chars=%s/>' % (k, quoteattr(",".join(items))))
    lines.append("    </Vector>")
    lines.append('    <Vector id="layers">')
    lines.append('      <l padding="%d" color="#FFFFFFFF"/>' % padding)
    if outline_name:
        lines.append('      <l padding="%d" color="#FFFFFFFF" file=%s/>' % (padding, quoteattr(outline_name)))
    lines.append("    </Vector>")
    lines.append("  </Node>")
    lines.append("</root>")
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ttf", required=True, help="TrueType or OpenType font file")
    parser.add_argument("--size", type=int, required=True, help="pixel size")
    parser.add_argument("--out", required=True, help="output path without extension")
    parser.add_argument("--padding", type=int, default=1, help="empty pixels around each glyph")
    parser.add_argument("--atlas-width", type=int, default=256)
    parser.add_argument("--outline", type=int, default=0, help="rim width of a second layer")
    args = parser.parse_args()
    if args.outline < 0 or args.outline > args.padding:
        sys.exit("the outline must be between 0 and the padding")

    font = ImageFont.truetype(args.ttf, args.size)
    glyphs = measure_glyphs(font, character_set(), args.size)
    too_wide = [g["ch"] for g in glyphs if g["w"] + 2 * args.padding > args.atlas_width]
    if too_wide:
        sys.exit("glyphs wider than the atlas: %s" % "".join(too_wide))
    height = pack(glyphs, args.padding, args.atlas_width)
    coverage = render_atlas(font, glyphs, args.padding, args.atlas_width, height)

    out_dir = os.path.dirname(args.out)
    if out_dir:
        os.makedirs(out_dir, exist_ok=True)
    image_name = os.path.basename(args.out) + ".png"
    white_atlas(coverage).save(args.out + ".png", optimize=True)
    outline_name = None
    if args.outline:
        outline_name = os.path.basename(args.out) + "_outline.png"
        white_atlas(outline_coverage(coverage, args.outline)).save(
            os.path.join(out_dir, outline_name), optimize=True)
    write_description(args.out + ".xml", image_name, font, glyphs, args.padding,
                      int(round(font.getlength(" "))), kerning_pairs(font, args.size // 2), outline_name)
    print("%s.xml, %s: %d glyphs in %dx%d" % (args.out, image_name, len(glyphs), args.atlas_width, height))


if __name__ == "__main__":
    main()
