#!/usr/bin/python3
"""Draws the art of a played day: the shift boards, the episode card, the hint frame and arrow,
the day-end screen and the calendar's game-completed announcement.

Run by hand with Debian's python3-pil:
    tools/make_score_art.py --root data
writes the files of the table ROWS below under data/ and prints their resource-list entries
(paste what changed into data/resources/resources.lua). The build never runs it.

It shares the look and the helpers of make_front_art.py: flat colours, dark outlines, frames
stacked in one column, one seeded generator for the few random touches.
"""

import argparse
import math
import random

from make_front_art import CREAM, GOLD, GREEN, GREY, OUTLINE, PAPER, BUTTON_FILLS, button, plank, \
    star_points, text_mid, write_rows

RNG = random.Random(106)
RED = (200, 70, 60, 255)
ORANGE = (240, 150, 50, 255)
BLUE = (80, 120, 200, 255)
SILVER = (200, 206, 220, 255)


# ----- Boards and the episode card -----------------------------------------------------------

def board(fill):
    def paint(d, w, h, f):
        plank(d, (4, 4, w - 5, h - 5), fill, 28)
        plank(d, (20, 20, w - 21, h - 21), CREAM, 18)
        for x in (40, w - 40):
            d.ellipse((x - 8, 8, x + 8, 24), fill=GREY, outline=OUTLINE, width=2)
    return paint


def caption(text, fill):
    def paint(d, w, h, f):
        d.rounded_rectangle((2, 2, w - 3, h - 3), radius=h // 2, fill=fill, outline=OUTLINE, width=3)
        text_mid(d, (0, 0, w, h), text, CREAM)
    return paint


def episode_caption(d, w, h, f):
    plank(d, (3, 3, w - 4, h - 4), GOLD, 16)
    text_mid(d, (0, 0, w, h), "EPISODE %d" % (f + 1))


def episode_title(d, w, h, f):
    # A ribbon with the episode's title, red for the first, blue for the second.
    d.polygon([(0, 10), (w - 1, 10), (w - 30, h // 2), (w - 1, h - 10), (0, h - 10), (30, h // 2)],
              fill=(RED if f == 0 else BLUE), outline=OUTLINE)
    text_mid(d, (0, 0, w, h), ("THE GRAND OPENING", "A SWEET SURPRISE")[f], CREAM)


def episode_back(d, w, h, f):
    d.rounded_rectangle((2, 2, w - 3, h - 3), radius=24, fill=(60, 40, 28, 220), outline=OUTLINE, width=4)


def round_button(d, w, h, f):
    sink = 2 if f == 2 else 0
    d.ellipse((3, 3 + sink, w - 4, h - 4), fill=BUTTON_FILLS[f], outline=OUTLINE, width=3)
    for k in range(3):
        y = h // 2 - 10 + 10 * k + sink
        d.line((w // 2 - 12, y, w // 2 + 12, y), fill=OUTLINE, width=4)


# ----- The hint: frame pieces, arrow corners and the bobbing arrow -----------------------------

HINT_FILL = (255, 250, 220, 255)
HINT_RIM = (120, 80, 45, 255)
PIECE = 32


def hint_piece(kind):
    """kind: centre, an edge (top, bottom, left, right) or a corner (tl, tr, bl, br)."""
    def paint(d, w, h, f):
        # A corner is a quarter of a rounded frame on a clear ground.
        corners = {"tl": (0, 0, 2 * w, 2 * h), "tr": (-w, 0, w - 1, 2 * h), "bl": (0, -h, 2 * w, h - 1),
                   "br": (-w, -h, w - 1, h - 1)}
        if kind in corners:
            d.rounded_rectangle(corners[kind], radius=w - 4, fill=HINT_FILL, outline=HINT_RIM, width=6)
            return
        d.rectangle((0, 0, w - 1, h - 1), fill=HINT_FILL)
        rim = {"top": (0, 0, w - 1, 5), "bottom": (0, h - 6, w - 1, h - 1), "left": (0, 0, 5, h - 1),
               "right": (w - 6, 0, w - 1, h - 1)}
        if kind in rim:
            d.rectangle(rim[kind], fill=HINT_RIM)
    return paint


def hint_arrow_corner(kind):
    """The frame's rounded corner with a pointed tail whose tip is the piece's outer corner: the
    dialog hangs off the point it shows. (A plain square corner there read as the rounded one
    cut off.)"""
    def paint(d, w, h, f):
        hint_piece(kind)(d, w, h, f)
        left = kind in ("tl", "bl")
        top = kind in ("tl", "tr")

        def at(x, y):
            return (x if left else w - 1 - x, y if top else h - 1 - y)
        # The tail leaves the rim on both sides of the corner's middle and meets at the tip.
        d.polygon([at(0, 0), at(16, 5), at(5, 16)], fill=HINT_RIM)
    return paint


def hint_arrow(axis):
    """The bobbing arrow pointing down (VER) or right (HOR); its frames pulse its glow."""
    def paint(d, w, h, f):
        glow = (255, 220 - 20 * f, 80, 255)
        if axis == "VER":
            d.polygon([(w // 2 - 10, 2), (w // 2 + 10, 2), (w // 2 + 10, h // 2), (w - 4, h // 2),
                       (w // 2, h - 3), (3, h // 2), (w // 2 - 10, h // 2)], fill=glow, outline=OUTLINE)
        else:
            d.polygon([(2, h // 2 - 10), (w // 2, h // 2 - 10), (w // 2, 3), (w - 3, h // 2), (w // 2, h - 4),
                       (w // 2, h // 2 + 10), (2, h // 2 + 10)], fill=glow, outline=OUTLINE)
    return paint


# ----- The day-end screen ----------------------------------------------------------------------

def banner(text, fill):
    def paint(d, w, h, f):
        d.polygon([(0, 14), (w - 1, 14), (w - 40, h // 2), (w - 1, h - 14), (0, h - 14), (40, h // 2)],
                  fill=fill, outline=OUTLINE)
        d.rounded_rectangle((60, 4, w - 61, h - 5), radius=18, fill=fill, outline=OUTLINE, width=4)
        text_mid(d, (0, 0, w, h), text, CREAM)
    return paint


def bar(d, w, h, f):
    d.rounded_rectangle((0, 0, w - 1, h - 1), radius=h // 2, fill=GREEN)
    d.rectangle((6, 4, w - 7, h // 3), fill=(150, 210, 140, 255))


def bar_frame(d, w, h, f):
    d.rounded_rectangle((2, 2, w - 3, h - 3), radius=h // 2, fill=(90, 60, 40, 255), outline=OUTLINE, width=4)


def star_mark(fill):
    # A still star, then a turn through its glint: the frame run when the bar passes it.
    def paint(d, w, h, f):
        d.polygon(star_points(w / 2, h / 2, w / 2 - 3, w / 5, f * math.pi / 10), fill=fill if f else GREY,
                  outline=OUTLINE)
    return paint


def big_star(fill):
    def paint(d, w, h, f):
        d.polygon(star_points(w / 2, h / 2, w / 2 - 4, w / 4.5), fill=fill, outline=OUTLINE)
        d.polygon(star_points(w / 2, h / 2, w / 4, w / 9), fill=(255, 250, 220, 255))
    return paint


def badge(text, fill):
    def paint(d, w, h, f):
        d.ellipse((3, 3, w - 4, h - 4), fill=fill, outline=OUTLINE, width=4)
        text_mid(d, (2, 0, w - 2, h), text, CREAM)
    return paint


def info_bg(d, w, h, f):
    plank(d, (3, 3, w - 4, h - 4), PAPER, 24)
    d.rectangle((24, 60, w - 25, 62), fill=(220, 200, 160, 255))


def slider(d, w, h, f):
    d.polygon([(w // 2, h - 2), (2, 2), (w - 3, 2)], fill=GOLD, outline=OUTLINE)


def achieved(fill, text):
    def paint(d, w, h, f):
        d.rounded_rectangle((2, 2, w - 3, h - 3), radius=10, fill=fill, outline=OUTLINE, width=3)
        text_mid(d, (0, 0, w, h), text, CREAM, largest=20)
    return paint


def fbpost(ep, result):
    def paint(d, w, h, f):
        d.rectangle((0, 0, w - 1, h - 1), fill=(150, 200, 240, 255) if ep == 1 else (240, 190, 140, 255),
                    outline=OUTLINE, width=3)
        d.rectangle((w // 4, h // 4, w * 3 // 4, h - 34), fill=CREAM, outline=OUTLINE, width=3)
        d.polygon(star_points(w - 26, 26, 20, 8), fill=GOLD if result == "target" else SILVER, outline=OUTLINE)
        text_mid(d, (0, h - 32, w, h - 2), "EPISODE %d" % ep)
    return paint


def panel(d, w, h, f):
    plank(d, (3, 3, w - 4, h - 4), (220, 232, 250, 255), 20)


# ----- The calendar's announcement -------------------------------------------------------------

def confetti(fill):
    # A strip turning over: its width narrows and widens through the frames.
    def paint(d, w, h, f):
        half = max(1, int((w / 2 - 1) * abs(math.cos(f * math.pi / 4))))
        d.rectangle((w // 2 - half, 1, w // 2 + half, h - 2), fill=fill)
    return paint


def announcement(d, w, h, f):
    plank(d, (4, 4, w - 5, h - 5), GOLD, 30)
    plank(d, (24, 24, w - 25, h - 25), CREAM, 20)
    # High on the card: the dialog's header and text stand under it.
    text_mid(d, (0, 30, w, 100), "EPISODE 2 COMPLETE!")
    # The stars strew the band between the dialog's text (down to about 180) and its buttons
    # (from 250 down): over the buttons they looked like confetti dropped on them.
    for _ in range(12):
        x, y = RNG.randrange(40, w - 40), RNG.randrange(194, 230)
        d.polygon(star_points(x, y, 10, 4), fill=GOLD, outline=OUTLINE)


# ----- The table: section, id, file (under the root), frame width, height, frames, painter -------

ROWS = [
    ("gamescene", "store_opens_board", "images/boards/store_opens_board.png", 480, 260, 1, board(GREEN)),
    ("gamescene", "store_opens_caption", "images/boards/store_opens_caption.png", 320, 56, 1,
     caption("WE ARE OPEN!", (90, 150, 80, 255))),
    ("gamescene", "store_closes_board", "images/boards/store_closes_board.png", 480, 260, 1, board(RED)),
    ("gamescene", "store_closes_caption", "images/boards/store_closes_caption.png", 320, 56, 1,
     caption("CLOSING TIME", (170, 60, 50, 255))),
    ("gamescene", "episode_caption", "images/boards/episode_caption.png", 280, 56, 2, episode_caption),
    ("gamescene", "episode_titles1", "images/boards/episode_titles1.png", 560, 90, 2, episode_title),
    ("gamescene", "episode_back", "images/boards/episode_back.png", 640, 280, 1, episode_back),
    ("gamescene", "menu_button_round", "images/hud/menu_button_round.png", 56, 56, 4, round_button),
    ("default", "HINT_ARROW", "images/hints/hint_arrow.png", 48, 48, 1, hint_arrow("VER")),
    ("default", "HINT_ARROW_VER", "images/hints/hint_arrow_ver.png", 48, 48, 4, hint_arrow("VER")),
    ("default", "HINT_ARROW_HOR", "images/hints/hint_arrow_hor.png", 48, 48, 4, hint_arrow("HOR")),
] + [
    ("default", "BORDER_HINT_" + name, "images/hints/border_hint_%s.png" % name.lower(), PIECE, PIECE, 1,
     hint_piece(kind))
    for name, kind in (("TOP_LEFT", "tl"), ("TOP", "top"), ("TOP_RIGHT", "tr"), ("LEFT", "left"),
                       ("CENTER", "centre"), ("RIGHT", "right"), ("BOT_LEFT", "bl"), ("BOT", "bottom"),
                       ("BOT_RIGHT", "br"))
] + [
    ("default", "BORDER_HINT_%s_ARROW" % name, "images/hints/border_hint_%s_arrow.png" % name.lower(), PIECE,
     PIECE, 1, hint_arrow_corner(kind))
    for name, kind in (("TOP_LEFT", "tl"), ("TOP_RIGHT", "tr"), ("BOT_LEFT", "bl"), ("BOT_RIGHT", "br"))
] + [
    ("score_dialog", "day_completed", "images/score/day_completed.png", 520, 110, 1,
     banner("DAY COMPLETED", (90, 150, 80, 255))),
    ("score_dialog", "day_failed", "images/score/day_failed.png", 520, 110, 1, banner("DAY FAILED", RED)),
    ("score_dialog", "bar", "images/score/bar.png", 440, 28, 1, bar),
    ("score_dialog", "bar_frame", "images/score/bar_frame.png", 480, 44, 1, bar_frame),
    ("score_dialog", "star_target", "images/score/star_target.png", 40, 40, 6, star_mark(GOLD)),
    ("score_dialog", "star_expert", "images/score/star_expert.png", 40, 40, 6, star_mark(ORANGE)),
    ("score_dialog", "star_target_big", "images/score/star_target_big.png", 128, 128, 1, big_star(GOLD)),
    ("score_dialog", "star_expert_big", "images/score/star_expert_big.png", 128, 128, 1, big_star(ORANGE)),
    ("score_dialog", "target_reached", "images/score/target_reached.png", 96, 96, 1, badge("TARGET", GREEN)),
    ("score_dialog", "expert_score", "images/score/expert_score.png", 96, 96, 1, badge("EXPERT", ORANGE)),
    ("score_dialog", "INFO_BG", "images/score/info_bg.png", 560, 300, 1, info_bg),
    ("score_dialog", "score_slider", "images/score/score_slider.png", 20, 16, 1, slider),
    ("score_dialog", "target_achieved", "images/score/target_achieved.png", 120, 32, 1,
     achieved(GREEN, "TARGET")),
    ("score_dialog", "expert_achieved", "images/score/expert_achieved.png", 120, 32, 1,
     achieved(ORANGE, "EXPERT")),
    ("score_dialog", "panel", "images/score/panel.png", 560, 150, 1, panel),
    ("score_dialog", "fb_post", "images/score/fb_post.png", 160, 48, 4, button("SHARE")),
] + [
    ("score_dialog", "p3_story_fbpost_ep%d-%s" % (ep, result), "images/score/p3_story_fbpost_ep%d-%s.png" % (ep, result),
     128, 100, 1, fbpost(ep, result))
    for ep in (1, 2) for result in ("target", "expert")
] + [
    ("calendar_scene", "confetti_stroke_green", "images/calendar/confetti_stroke_green.png", 12, 20, 8,
     confetti((90, 190, 90, 255))),
    ("calendar_scene", "confetti_stroke_orange", "images/calendar/confetti_stroke_orange.png", 12, 20, 8,
     confetti(ORANGE)),
    ("calendar_scene", "announcement_ep2", "images/calendar/announcement_ep2.png", 600, 360, 1, announcement),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default="data")
    write_rows(ROWS, parser.parse_args().root)


if __name__ == "__main__":
    main()
