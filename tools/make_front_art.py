#!/usr/bin/python3
"""Draws the front end's art: the logo, the calendar, the shop and a few shared buttons.

Run by hand with Debian's python3-pil:
    tools/make_front_art.py --root data
writes the files of the table ROWS below under data/ and prints their resource-list entries
(paste what changed into data/resources/resources.lua). The build never runs it.

One table row per picture: section, id, file, frame size, frame count and a painter. Frames
are stacked in one column (the list's "frames"). Flat colours with dark outlines; the few
random touches come from one seeded generator, so a second run writes the same bytes.
"""

import argparse
import math
import os
import random

from PIL import Image, ImageDraw, ImageFont

OUTLINE = (58, 36, 20, 255)
CREAM = (246, 234, 206, 255)
PAPER = (252, 246, 230, 255)
WOOD = (186, 128, 72, 255)
GOLD = (244, 196, 64, 255)
GREEN = (96, 170, 90, 255)
GREY = (170, 164, 156, 255)
RNG = random.Random(100)

# Text on pictures is a player's to read: capitals at least MIN_CAP_HEIGHT pixels tall, in
# DejaVu Sans Condensed Bold (Debian's fonts-dejavu-extra), as large as the box allows up to
# MAX_TEXT_SIZE. A text that does not fit its box at the smallest readable size stops the tool.
TEXT_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"
MIN_CAP_HEIGHT = 14
MAX_TEXT_SIZE = 26
TEXT_MARGIN = (8, 5)
# Every text drawn, as (text, box, ink box, capital height): what the art's test checks.
DRAWN_TEXTS = []
_FONTS = {}


def text_font(size):
    if size not in _FONTS:
        _FONTS[size] = ImageFont.truetype(TEXT_FONT_FILE, size)
    return _FONTS[size]


def cap_height(font):
    left, top, right, bottom = font.getbbox("H")
    return bottom - top


def smallest_text_size():
    size = 8
    while cap_height(text_font(size)) < MIN_CAP_HEIGHT:
        size += 1
    return size


def fitted_font(text, box, largest=MAX_TEXT_SIZE):
    """The largest readable font (at most largest) whose ink of text fits inside box."""
    x0, y0, x1, y1 = box
    room_w, room_h = x1 - x0 - 2 * TEXT_MARGIN[0], y1 - y0 - 2 * TEXT_MARGIN[1]
    smallest = smallest_text_size()
    for size in range(max(largest, smallest), smallest - 1, -1):
        l, t, r, b = text_font(size).getbbox(text)
        if r - l <= room_w and b - t <= room_h:
            return text_font(size)
    raise SystemExit("text %r does not fit its box %r at %d px capitals" % (text, box, MIN_CAP_HEIGHT))


def text_mid(d, box, text, fill=OUTLINE, largest=MAX_TEXT_SIZE):
    """The text centred in box, by its ink, at the largest readable size that fits."""
    x0, y0, x1, y1 = box
    font = fitted_font(text, box, largest)
    l, t, r, b = d.textbbox((0, 0), text, font=font)
    x, y = (x0 + x1 - (r - l)) // 2 - l, (y0 + y1 - (b - t)) // 2 - t
    d.text((x, y), text, font=font, fill=fill)
    DRAWN_TEXTS.append((text, tuple(box), (x + l, y + t, x + r, y + b), cap_height(font)))


def plank(d, box, fill, radius=10):
    d.rounded_rectangle(box, radius=radius, fill=fill, outline=OUTLINE, width=3)


# ----- Painters: (draw, width, height, frame) --------------------------------------------------

def logo(d, w, h, f):
    d.rectangle((0, 0, w - 1, h - 1), fill=(60, 40, 28, 255))
    d.ellipse((w // 2 - 150, h // 2 - 150, w // 2 + 150, h // 2 + 150), fill=CREAM, outline=OUTLINE, width=6)
    # A cup with steam: the studio's mark.
    d.rounded_rectangle((w // 2 - 70, h // 2 - 30, w // 2 + 50, h // 2 + 70), radius=16, fill=WOOD,
                        outline=OUTLINE, width=5)
    d.ellipse((w // 2 + 30, h // 2 - 10, w // 2 + 90, h // 2 + 50), outline=OUTLINE, width=8)
    for k in range(3):
        x = w // 2 - 40 + 35 * k
        d.line((x, h // 2 - 50, x + 10, h // 2 - 80, x, h // 2 - 110), fill=OUTLINE, width=5)
    text_mid(d, (0, h // 2 + 150, w, h // 2 + 200), "CUVOLA GAMES", CREAM)


def sheet(tint):
    def paint(d, w, h, f):
        d.rounded_rectangle((2, 2, w - 3, h - 3), radius=14, fill=tint, outline=OUTLINE, width=4)
        for k in range(6):
            x = 40 + k * (w - 80) // 5
            d.ellipse((x - 8, 8, x + 8, 24), fill=GREY, outline=OUTLINE, width=2)
    return paint


def episode(sky, roof):
    def paint(d, w, h, f):
        d.rectangle((0, 0, w - 1, h - 1), fill=sky, outline=OUTLINE, width=3)
        d.rectangle((0, h * 2 // 3, w - 1, h - 1), fill=(120, 170, 90, 255), outline=OUTLINE, width=3)
        d.rectangle((w // 4, h // 3, w * 3 // 4, h * 5 // 6), fill=CREAM, outline=OUTLINE, width=4)
        d.polygon([(w // 4 - 20, h // 3), (w // 2, h // 8), (w * 3 // 4 + 20, h // 3)], fill=roof, outline=OUTLINE)
        d.rectangle((w // 2 - 25, h * 3 // 5, w // 2 + 25, h * 5 // 6), fill=WOOD, outline=OUTLINE, width=3)
        for _ in range(5):
            x, y = RNG.randrange(10, w - 30), RNG.randrange(10, h // 4)
            d.ellipse((x, y, x + 24, y + 12), fill=(255, 255, 255, 255))
    return paint


# The switch: normal, highlight, pressed, disabled; then the same checked (the current day).
SWITCH_FILLS = [(226, 200, 150, 255), (240, 218, 170, 255), (206, 178, 128, 255), GREY,
                (250, 206, 90, 255), (255, 222, 120, 255), (230, 186, 70, 255), GREY]


def play_day(day):
    def paint(d, w, h, f):
        sink = 2 if f in (2, 6) else 0
        plank(d, (3, 3 + sink, w - 4, h - 4), SWITCH_FILLS[f])
        text_mid(d, (0, sink, w, h + sink), "DAY %d" % day, OUTLINE if f % 4 != 3 else (110, 104, 96, 255))
    return paint


def day_selected(d, w, h, f):
    d.rounded_rectangle((1, 1, w - 2, h - 2), radius=14, outline=(255, 170, 40, 255), width=5)


def star_points(cx, cy, outer, inner, turn=0.0):
    """A five-pointed star's ten corners, the first point straight up (turned by turn radians)."""
    pts = []
    for k in range(10):
        r = outer if k % 2 == 0 else inner
        a = -math.pi / 2 + k * math.pi / 5 + turn
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def star(d, w, h, f):
    d.polygon(star_points(w / 2, h / 2, w / 2 - 3, w / 5), fill=GOLD if f == 1 else (210, 150, 60, 255),
              outline=OUTLINE)


def mouse(d, w, h, f):
    # From hidden (a hole) to found (the whole mouse).
    d.ellipse((6, h - 16, w - 6, h - 4), fill=(70, 50, 40, 255))
    if f == 0:
        return
    top = h - 12 - f * (h - 16) // 3
    d.ellipse((12, top, w - 12, h - 8), fill=GREY, outline=OUTLINE, width=2)
    d.ellipse((10, top - 6, 22, top + 6), fill=(230, 170, 170, 255), outline=OUTLINE, width=2)
    d.ellipse((w - 22, top - 6, w - 10, top + 6), fill=(230, 170, 170, 255), outline=OUTLINE, width=2)


def flat(colour, stripes=None):
    def paint(d, w, h, f):
        d.rectangle((0, 0, w - 1, h - 1), fill=colour)
        if stripes:
            for x in range(0, w, 64):
                d.rectangle((x, 0, x + 31, h - 1), fill=stripes)
    return paint


def header(d, w, h, f):
    plank(d, (3, 3, w - 4, h - 4), WOOD, 20)
    text_mid(d, (0, 0, w, h), "THE SHOP", CREAM)


def pricetag(price):
    def paint(d, w, h, f):
        plank(d, (3, 3, w - 4, h - 4), PAPER, 16)
        d.ellipse((w // 2 - 8, 10, w // 2 + 8, 26), fill=WOOD, outline=OUTLINE, width=2)
        # The item's own picture (shop_item's "picture") stands at the top, its name under it,
        # the price above the buy button, which overlaps the tag's foot.
        text_mid(d, (0, 182, w, 214), "$%d" % price)
    return paint


def price_top(d, w, h, f):
    d.rounded_rectangle((3, 3, w - 4, h + 10), radius=12, fill=GOLD, outline=OUTLINE, width=3)


def price_collapse(d, w, h, f):
    d.polygon([(w // 2 - 12, 4), (w // 2 + 12, 4), (w // 2, h - 4)], fill=OUTLINE)


def pixel(d, w, h, f):
    d.rectangle((0, 0, w - 1, h - 1), fill=GOLD)


BUTTON_FILLS = [(120, 190, 100, 255), (140, 210, 120, 255), (100, 165, 82, 255), GREY]


def button(caption, fills=BUTTON_FILLS):
    def paint(d, w, h, f):
        sink = 2 if f == 2 else 0
        plank(d, (3, 3 + sink, w - 4, h - 4), fills[f], 12)
        text_mid(d, (0, sink, w, h + sink), caption, OUTLINE)
    return paint


def bought(d, w, h, f):
    d.ellipse((3, 3, w - 4, h - 4), fill=GREEN, outline=OUTLINE, width=3)
    d.line((w * 0.25, h * 0.5, w * 0.45, h * 0.7, w * 0.75, h * 0.3), fill=CREAM, width=6)


def gift(d, w, h, f):
    plank(d, (3, 3, w - 4, h - 4), (200, 70, 80, 255), 16)
    d.rectangle((w // 2 - 10, 3, w // 2 + 10, h - 4), fill=GOLD, outline=OUTLINE, width=2)
    d.rectangle((3, h // 2 - 10, w - 4, h // 2 + 10), fill=GOLD, outline=OUTLINE, width=2)


def back(d, w, h, f):
    button("", [(226, 200, 150, 255), (240, 218, 170, 255), (206, 178, 128, 255), GREY])(d, w, h, f)
    # The arrow alone: the shop writes the button's caption ("Back") right of it.
    d.polygon([(40, h // 2), (64, h // 2 - 14), (64, h // 2 + 14)], fill=OUTLINE)


def pot(d, w, h, f):
    d.rounded_rectangle((8, 20, w - 8, h - 6), radius=10, fill=(90, 90, 100, 255), outline=OUTLINE, width=3)
    d.rectangle((2, 26, 10, 32), fill=OUTLINE)
    d.rectangle((w - 10, 26, w - 2, 32), fill=OUTLINE)
    d.rectangle((12, 14, w - 12, 20), fill=(120, 120, 130, 255), outline=OUTLINE, width=2)


# ----- The table: section, id, file (under the root), frame width, height, frames, painter -------

PRICES = (100, 200, 300)

ROWS = [
    ("", "", "branding/ios_publisher_qv.jpg", 1024, 768, 1, logo),
    ("", "", "branding/ios_publisher_vantu.jpg", 1024, 768, 1, logo),
    ("calendar_scene", "ep1", "images/calendar/ep1.png", 460, 600, 1, sheet((252, 244, 224, 255))),
    ("calendar_scene", "ep2", "images/calendar/ep2.png", 460, 600, 1, sheet((236, 244, 252, 255))),
    ("calendar_scene", "episode_1", "images/calendar/episode_1.png", 420, 300, 1,
     episode((150, 200, 240, 255), (190, 80, 60, 255))),
    ("calendar_scene", "episode_2", "images/calendar/episode_2.png", 420, 300, 1,
     episode((240, 180, 130, 255), (80, 110, 170, 255))),
    ("calendar_scene", "play_day1", "images/calendar/play_day1.png", 260, 56, 8, play_day(1)),
    ("calendar_scene", "play_day2", "images/calendar/play_day2.png", 260, 56, 8, play_day(2)),
    ("calendar_scene", "day_selected", "images/calendar/day_selected.png", 276, 68, 1, day_selected),
    ("calendar_scene", "star", "images/calendar/star.png", 48, 48, 2, star),
    ("calendar_scene", "mouse", "images/calendar/mouse.png", 48, 48, 4, mouse),
    ("shop_scene", "room1_background", "images/shop/room1_background.png", 1024, 768, 1,
     flat((232, 214, 180, 255), (222, 202, 166, 255))),
    ("shop_scene", "room1_header", "images/shop/room1_header.png", 480, 80, 1, header),
] + [
    ("shop_scene", "pricetag_%d" % p, "images/shop/pricetag_%d.png" % p, 200, 236, 1, pricetag(p)) for p in PRICES
] + [
    ("shop_scene", "price_top", "images/shop/price_top.png", 200, 24, 1, price_top),
    ("shop_scene", "price_collapse", "images/shop/price_collapse.png", 200, 24, 1, price_collapse),
    ("shop_scene", "price_pixel", "images/shop/price_pixel.png", 4, 4, 1, pixel),
    ("shop_scene", "buy", "images/shop/buy.png", 160, 48, 4, button("BUY")),
    ("shop_scene", "bought", "images/shop/bought.png", 64, 64, 1, bought),
    ("shop_scene", "gift_wrap", "images/shop/gift_wrap.png", 200, 236, 1, gift),
    ("default", "button_back", "images/widgets/button_back.png", 200, 56, 4, back),
    ("default", "BUTTON_OK", "images/widgets/button_ok.png", 160, 48, 4, button("OK")),
    ("gamescene", "pot", "images/kitchen/pot.png", 64, 64, 1, pot),
]


def draw(width, height, frames, painter):
    out = Image.new("RGBA", (width, height * frames), (0, 0, 0, 0))
    for f in range(frames):
        frame = Image.new("RGBA", (width, height), (0, 0, 0, 0))
        painter(ImageDraw.Draw(frame), width, height, f)
        out.paste(frame, (0, f * height))
    return out


def write_rows(rows, root):
    """Draws and saves every row's picture under root and prints the resource-list entries."""
    for section, ident, name, width, height, frames, painter in rows:
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        picture = draw(width, height, frames, painter)
        if name.endswith(".jpg"):
            picture.convert("RGB").save(path, quality=85, optimize=True)
        else:
            picture.save(path, optimize=True)
        if section:
            extra = ", frames = %d" % frames if frames > 1 else ""
            print('    ["%s"] = { class = "Image", id = "%s", sections = "%s"%s },' % (name, ident, section, extra))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default="data")
    write_rows(ROWS, parser.parse_args().root)


if __name__ == "__main__":
    main()
