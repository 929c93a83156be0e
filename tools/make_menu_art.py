#!/usr/bin/python3
"""Draws the art of the pause menu, the options, the help and the profile dialogs.

Run by hand with Debian's python3-pil:
    tools/make_menu_art.py --root data
writes the files of the table ROWS below under data/images/menus and prints their
resource-list entries (all in the section "default", loaded with the dialogs; paste what
changed into data/resources/resources.lua). The build never runs it.

Buttons and switches have the states buttons show, in this order: normal, highlight, pressed,
disabled; a switch has them twice, unchecked then checked. Notes and birds are frame loops the
name dialog plays. The look and the picture helpers are those of tools/make_front_art.py.
"""

import argparse

from make_front_art import CREAM, GOLD, GREEN, GREY, OUTLINE, PAPER, WOOD, button, plank, star_points, \
    text_mid, write_rows

SKY = (150, 200, 240, 255)
YELLOW = (255, 214, 60, 255)
TRACK = (120, 84, 52, 255)
PLANK_FILLS = [(236, 196, 120, 255), (250, 216, 140, 255), (206, 160, 92, 255), GREY]


def menu_button(d, w, h, f):
    sink = 2 if f == 2 else 0
    plank(d, (3, 3 + sink, w - 4, h - 4), PLANK_FILLS[f], 14)
    # Two nails, so the planks read as one set.
    for x in (14, w - 20):
        d.ellipse((x, h // 2 - 3 + sink, x + 6, h // 2 + 3 + sink), fill=OUTLINE)


def arrow_button(pointing):
    def paint(d, w, h, f):
        sink = 2 if f == 2 else 0
        plank(d, (3, 3 + sink, w - 4, h - 4), PLANK_FILLS[f], 14)
        mid, reach = h // 2 + sink, w // 4
        tip, base = (w // 2 - reach, w // 2 + reach // 2) if pointing < 0 else (w // 2 + reach, w // 2 - reach // 2)
        colour = OUTLINE if f != 3 else (130, 124, 116, 255)
        d.polygon([(tip, mid), (base, mid - 12), (base, mid + 12)], fill=colour)
    return paint


def switch(d, w, h, f):
    box = (4, 4, w - 5, h - 5)
    d.rounded_rectangle(box, radius=8, fill=[CREAM, PAPER, (226, 210, 180, 255), GREY][f % 4], outline=OUTLINE,
                        width=3)
    if f >= 4:
        d.line((w * 0.25, h * 0.5, w * 0.45, h * 0.72, w * 0.78, h * 0.26), fill=GREEN, width=6)


def track(d, w, h, f):
    d.rounded_rectangle((1, 4, w - 2, h - 5), radius=(h - 8) // 2, fill=TRACK, outline=OUTLINE, width=2)


def yellow_bar(d, w, h, f):
    d.rounded_rectangle((1, 4, w - 2, h - 5), radius=(h - 8) // 2, fill=YELLOW, outline=OUTLINE, width=2)
    d.line((8, 8, w - 9, 8), fill=(255, 240, 170, 255), width=2)


def knob(d, w, h, f):
    sink = 2 if f == 2 else 0
    d.rounded_rectangle((2, 2 + sink, w - 3, h - 3), radius=8, fill=PLANK_FILLS[f], outline=OUTLINE, width=3)
    for y in (h // 2 - 6, h // 2, h // 2 + 6):
        d.line((9, y + sink, w - 10, y + sink), fill=OUTLINE, width=2)


def help_page(kind):
    def paint(d, w, h, f):
        d.rounded_rectangle((2, 2, w - 3, h - 3), radius=16, fill=PAPER, outline=OUTLINE, width=3)
        if kind == 1:
            # A guest at a table, a speech bubble with a cup: seat, take the order, serve.
            d.ellipse((60, 60, 110, 110), fill=CREAM, outline=OUTLINE, width=3)
            d.rounded_rectangle((50, 110, 120, 170), radius=10, fill=SKY, outline=OUTLINE, width=3)
            d.rectangle((150, 115, 290, 130), fill=WOOD, outline=OUTLINE, width=3)
            d.rectangle((210, 130, 230, 160), fill=WOOD, outline=OUTLINE, width=3)
            d.rounded_rectangle((130, 30, 230, 90), radius=14, fill=(255, 255, 255, 255), outline=OUTLINE, width=3)
            d.rounded_rectangle((160, 45, 195, 78), radius=6, fill=WOOD, outline=OUTLINE, width=3)
            d.polygon([(320, 90), (380, 90), (380, 70), (420, 105), (380, 140), (380, 120), (320, 120)], fill=GREEN,
                      outline=OUTLINE)
        else:
            # Coins and a star: quick service pays and reaches the target.
            for k in range(4):
                x = 60 + k * 34
                d.ellipse((x, 80 - k * 8, x + 50, 130 - k * 8), fill=GOLD, outline=OUTLINE, width=3)
            d.polygon(star_points(320, 100, 60, 25), fill=GOLD, outline=OUTLINE)
        text_mid(d, (0, h - 32, w, h - 4), "%d / 2" % kind)
    return paint


def note(d, w, h, f):
    # A quaver leaning a little further on each frame.
    lean = (0, 2, 4, 2)[f]
    d.ellipse((4, h - 16, 18, h - 4), fill=OUTLINE)
    d.line((17, h - 10, 17 + lean, 4), fill=OUTLINE, width=3)
    d.polygon([(17 + lean, 4), (w - 4, 12 + lean), (w - 6, 18 + lean), (17 + lean, 12)], fill=OUTLINE)


def birds(d, w, h, f):
    # Two birds beating their wings: up, level, down, level.
    lift = (-12, 0, 12, 0)[f]
    for x0, y0, size in ((10, 30, 26), (70, 18, 20)):
        body = (x0 + size - 6, y0 - 4, x0 + size + 10, y0 + 8)
        d.ellipse(body, fill=SKY, outline=OUTLINE, width=2)
        d.line((x0, y0 + lift, x0 + size, y0), fill=OUTLINE, width=3)
        d.line((x0 + size, y0, x0 + 2 * size, y0 + lift), fill=OUTLINE, width=3)


def name_field(d, w, h, f):
    d.rounded_rectangle((2, 2, w - 3, h - 3), radius=10, fill=(255, 255, 255, 255), outline=OUTLINE, width=3)


def caret(d, w, h, f):
    d.rectangle((0, 0, w - 1, h - 1), fill=OUTLINE)


def profile_border(d, w, h, f):
    d.rounded_rectangle((2, 2, w - 3, h - 3), radius=16, fill=(255, 226, 120, 160), outline=(230, 150, 30, 255),
                        width=5)


# ----- The table: section, id, file (under the root), frame width, height, frames, painter -------

ROWS = [
    ("default", "MENU_BUTTON", "images/menus/menu_button.png", 240, 52, 4, menu_button),
    ("default", "HELP_PREV", "images/menus/help_prev.png", 72, 52, 4, arrow_button(-1)),
    ("default", "HELP_NEXT", "images/menus/help_next.png", 72, 52, 4, arrow_button(1)),
    ("default", "MENU_SWITCH", "images/menus/switch.png", 40, 40, 8, switch),
    ("default", "SLIDER_TRACK", "images/menus/slider_track.png", 220, 28, 1, track),
    ("default", "SLIDER_KNOB", "images/menus/slider_knob.png", 28, 40, 4, knob),
    ("default", "YELLOW_BAR", "images/menus/yellow_bar.png", 220, 28, 1, yellow_bar),
    ("default", "HELP_PAGE_1", "images/menus/help_page_1.png", 440, 200, 1, help_page(1)),
    ("default", "HELP_PAGE_2", "images/menus/help_page_2.png", 440, 200, 1, help_page(2)),
    ("default", "MUSIC_NOTE", "images/menus/note.png", 32, 40, 4, note),
    ("default", "AUDIO_BIRDS", "images/menus/birds.png", 130, 50, 4, birds),
    ("default", "NAME_FIELD", "images/menus/name_field.png", 320, 44, 1, name_field),
    ("default", "NAME_CARET", "images/menus/name_caret.png", 3, 26, 1, caret),
    ("default", "PROFILE_ROW", "images/menus/profile_row.png", 300, 44, 4,
     button("", [PAPER, (255, 250, 236, 255), CREAM, GREY])),
    ("default", "PROFILE_BORDER", "images/menus/profile_border.png", 316, 60, 1, profile_border),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default="data")
    write_rows(ROWS, parser.parse_args().root)


if __name__ == "__main__":
    main()
