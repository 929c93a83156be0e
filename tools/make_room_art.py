#!/usr/bin/python3
"""Draws what the first room adds to the people and the furniture: its staff, the hero at work,
shadows, the room itself, its kitchen, its products and the story's choice.

Run by hand with Debian's python3-pil, from the repository's root:
    tools/make_room_art.py
writes, beside the pictures of tools/make_character_art.py and tools/make_table_art.py whose
drawing it reuses:
- data/images/characters: the staff types cleaner and entertainer (standing, fidgeting and
  walking, as the guests), the cleaner's <type>_clean_<facing> and the entertainer's
  entertainer_entertain_down (four frames each), the hero's walking strips hero_walk_<facing>,
  the same holding a plate (hero_walk_plate_<facing>) and wiping a table (hero_clean_<facing>),
  and one <type>_shadow per type, a flat ellipse under the feet in a frame of the people's size.
  Only "down", "up" and "right" are drawn for what is new: the game mirrors "right" to face left.
- data/images/room1: the room's floor and walls (room_floor, 1024 x 768), the shadows of the
  table and the desk, and the kitchen's oven (four states, as the coffee machine).
- data/images/kitchen: the icons of the room's further products and ingredients.
- data/images/choice: the story choice's cloud, its two sets of lights, the light beam, the
  heroine (two frames) and the option pictures (two frames: normal, highlighted).
data/resources/resources.lua lists the files and their sections. Everything is flat colours
with dark outlines and comes out byte for byte the same on every run.
"""

import argparse
import math
import os
import random
import sys

from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_character_art as people  # noqa: E402
import make_effect_art as effects  # noqa: E402
import make_table_art as furniture  # noqa: E402

SUPER = 4
OUTLINE = people.OUTLINE
W, H = people.W, people.H

# Body, trousers and skin, as make_character_art.TYPES.
STAFF = {
    "cleaner": ((90, 170, 120, 255), (60, 70, 60, 255), (225, 180, 140, 255)),
    "entertainer": ((245, 200, 60, 255), (120, 60, 150, 255), (200, 150, 115, 255)),
}
FACINGS = ("down", "up", "right")
CLOTH = (120, 190, 230, 255)
BALLS = [(230, 60, 60, 255), (60, 140, 230, 255), (250, 220, 60, 255)]


def canvas(width, height):
    image = Image.new("RGBA", (width * SUPER, height * SUPER), (0, 0, 0, 0))
    return image, ImageDraw.Draw(image)


def box(*values):
    return [v * SUPER for v in values]


def overlay(picture, draw_on):
    """The picture with shapes drawn by draw_on(draw) at four times the size laid over it."""
    big, d = canvas(*picture.size)
    draw_on(d)
    out = picture.copy()
    out.alpha_composite(big.resize(picture.size, Image.LANCZOS))
    return out


def save(image, folder, name):
    os.makedirs(folder, exist_ok=True)
    image.save(os.path.join(folder, name + ".png"), optimize=True)


# ----- People ---------------------------------------------------------------------------------


def wiping(colors, facing, phase):
    """Standing with an arm out and a cloth that sweeps from side to side (phase 0 to 3)."""
    sweep = (-6, 0, 6, 0)[phase]
    if facing == "up":
        # Seen from behind the cloth is over the table, above the shoulders.
        cx, cy = W / 2 + sweep, 30
    elif facing == "down":
        cx, cy = W / 2 + sweep, 50
    else:
        cx, cy = W / 2 + 14, 42 + sweep / 2

    def draw(d):
        d.rounded_rectangle(box(cx - 6, cy - 4, cx + 6, cy + 4), radius=2 * SUPER, fill=CLOTH,
                            outline=OUTLINE, width=SUPER)
        d.ellipse(box(cx - 3, cy - 3, cx + 3, cy + 3), fill=colors[2], outline=OUTLINE, width=SUPER)

    return overlay(people.person(colors, facing), draw)


def juggling(colors, phase):
    """Facing the guests with three balls in the air, each a quarter turn further per frame."""

    def draw(d):
        for i, colour in enumerate(BALLS):
            angle = math.pi * 2 * (phase / 4 + i / 3)
            x, y = W / 2 + 14 * math.cos(angle), 12 - 8 * abs(math.sin(angle))
            d.ellipse(box(x - 3.5, y - 3.5, x + 3.5, y + 3.5), fill=colour, outline=OUTLINE, width=SUPER)
        for side in (-1, 1):
            d.ellipse(box(W / 2 + side * 12 - 3, 26, W / 2 + side * 12 + 3, 32), fill=colors[2],
                      outline=OUTLINE, width=SUPER)

    return overlay(people.person(colors, "down", look=(0, 1, 0, -1)[phase]), draw)


def shadow():
    """A soft dark ellipse at the feet, in a frame of the people's size so both share one anchor."""
    image, d = canvas(W, H)
    d.ellipse(box(4, 72, W - 4, 84), fill=(0, 0, 0, 70))
    return image.resize((W, H), Image.LANCZOS)


def walk_strip(colors, facing, plate=False):
    frames = [people.walking(colors, facing, step) for step in (0, 1, 0, -1)]
    if plate:
        frames = [people.with_plate(frame, facing) for frame in frames]
    return people.strip(frames)


def character_art(out):
    for name, colors in STAFF.items():
        for facing in FACINGS:
            save(people.person(colors, facing), out, f"{name}_{facing}")
            save(walk_strip(colors, facing), out, f"{name}_walk_{facing}")
        fidget = [people.person(colors, "down", sway, look) for sway, look in ((0, 0), (1, -2), (1, 2), (0, 0))]
        save(people.strip(fidget), out, f"{name}_fidget_down")
    for facing in FACINGS:
        save(people.strip([wiping(STAFF["cleaner"], facing, p) for p in range(4)]), out, f"cleaner_clean_{facing}")
    save(people.strip([juggling(STAFF["entertainer"], p) for p in range(4)]), out, "entertainer_entertain_down")
    hero = people.TYPES["hero"]
    for facing in FACINGS:
        save(walk_strip(hero, facing), out, f"hero_walk_{facing}")
        save(walk_strip(hero, facing, plate=True), out, f"hero_walk_plate_{facing}")
        save(people.strip([wiping(hero, facing, p) for p in range(4)]), out, f"hero_clean_{facing}")
    for name in list(people.TYPES) + list(STAFF):
        save(shadow(), out, f"{name}_shadow")


# ----- The room -------------------------------------------------------------------------------

ROOM = (1024, 768)
CELL = 64
FLOOR = [(236, 214, 176, 255), (224, 198, 158, 255)]
WALL = (176, 120, 96, 255)
WALL_TOP = (134, 84, 66, 255)
KITCHEN_FLOOR = (200, 206, 212, 255)
KITCHEN_TILE = (184, 190, 198, 255)
COUNTER = (120, 124, 136, 255)
COUNTER_TOP = (170, 174, 186, 255)
RUG = (170, 60, 60, 255)
DOOR = (110, 70, 40, 255)


def room_floor():
    """The room seen from above and in front: a checked wooden floor, the kitchen's tiles and
    its work top along the top, walls on three sides and a door on each side at row 5."""
    w, h = ROOM
    image = Image.new("RGBA", ROOM, WALL)
    d = ImageDraw.Draw(image)
    for row in range(1, 11):
        for col in range(1, 15):
            x, y = col * CELL, row * CELL
            if row <= 3:
                colour = KITCHEN_FLOOR if (row + col) % 2 else KITCHEN_TILE
            else:
                colour = FLOOR[(row + col) % 2]
            d.rectangle((x, y, x + CELL - 1, y + CELL - 1), fill=colour)
    # The kitchen's work top, where its machines stand.
    d.rectangle((CELL, CELL + 8, w - CELL - 1, CELL + 56), fill=COUNTER, outline=OUTLINE, width=2)
    d.rectangle((CELL, CELL + 8, w - CELL - 1, CELL + 20), fill=COUNTER_TOP, outline=OUTLINE, width=2)
    # The walls' top edge and the doors with the rug before the left one.
    d.rectangle((0, 0, w - 1, CELL - 12), fill=WALL_TOP)
    d.line((CELL, CELL - 1, w - CELL, CELL - 1), fill=OUTLINE, width=2)
    d.line((CELL - 1, CELL, CELL - 1, h - CELL), fill=OUTLINE, width=2)
    d.line((w - CELL, CELL, w - CELL, h - CELL), fill=OUTLINE, width=2)
    d.line((CELL, h - CELL, w - CELL, h - CELL), fill=OUTLINE, width=2)
    for x in (0, w - CELL):
        d.rectangle((x, 5 * CELL, x + CELL - 1, 6 * CELL - 1), fill=DOOR, outline=OUTLINE, width=2)
    d.rounded_rectangle((CELL + 4, 5 * CELL + 4, 2 * CELL - 4, 7 * CELL - 4), radius=6, fill=RUG, outline=OUTLINE,
                        width=2)
    return image


def furniture_shadow(width, height):
    image, d = canvas(width, height)
    d.ellipse(box(2, height - 18, width - 2, height), fill=(0, 0, 0, 60))
    return image.resize((width, height), Image.LANCZOS)


OVEN_SIZE = (72, 80)
# The lamp and what the window shows, for off, baking, done and burnt.
OVEN_STATES = [
    ((90, 90, 90, 255), None),
    ((240, 170, 40, 255), (230, 200, 140, 255)),
    ((60, 200, 80, 255), (210, 140, 60, 255)),
    ((230, 50, 40, 255), (60, 40, 30, 255)),
]


def oven_frame(state):
    lamp, bake = OVEN_STATES[state]
    image, d = canvas(*OVEN_SIZE)
    d.rounded_rectangle(box(4, 6, 68, 78), radius=6 * SUPER, fill=(200, 80, 60, 255), outline=OUTLINE, width=SUPER)
    d.rectangle(box(10, 12, 62, 20), fill=(150, 60, 45, 255))
    for i, x in enumerate((16, 26)):
        d.ellipse(box(x - 3, 13, x + 3, 19), fill=(230, 230, 230, 255), outline=OUTLINE, width=SUPER)
    d.ellipse(box(52, 13, 58, 19), fill=lamp, outline=OUTLINE, width=SUPER)
    glow = (255, 190, 90, 255) if state in (1, 2) else (50, 45, 45, 255)
    d.rounded_rectangle(box(12, 28, 60, 66), radius=4 * SUPER, fill=glow, outline=OUTLINE, width=SUPER)
    if bake:
        for x in (24, 48):
            d.ellipse(box(x - 9, 46, x + 9, 60), fill=bake, outline=OUTLINE, width=SUPER)
    d.rectangle(box(14, 70, 58, 74), fill=(60, 60, 66, 255))
    return image.resize(OVEN_SIZE, Image.LANCZOS)


def room_art(out):
    save(room_floor(), out, "room_floor")
    save(furniture_shadow(128, 72), out, "table_shadow")
    save(furniture_shadow(112, 64), out, "desk_shadow")
    save(effects.strip([oven_frame(state) for state in range(4)]), out, "oven")


# ----- Products and ingredients ---------------------------------------------------------------

ICON = effects.PRODUCT_ICON
SAUCER = (235, 235, 235, 255)


def icon(draw_on):
    image, d = canvas(ICON, ICON)
    draw_on(d)
    return image.resize((ICON, ICON), Image.LANCZOS)


def saucer(d):
    d.ellipse(box(4, 29, 36, 37), fill=SAUCER, outline=OUTLINE, width=SUPER)


def tea(d):
    saucer(d)
    d.rounded_rectangle(box(9, 14, 29, 32), radius=5 * SUPER, fill=(200, 230, 200, 255), outline=OUTLINE, width=SUPER)
    d.ellipse(box(27, 17, 35, 27), outline=OUTLINE, width=2 * SUPER)
    d.ellipse(box(11, 15, 27, 19), fill=(190, 130, 50, 255))
    d.line(box(24, 6, 24, 16), fill=OUTLINE, width=SUPER)
    d.rectangle(box(21, 4, 27, 8), fill=(250, 240, 120, 255), outline=OUTLINE, width=SUPER)


def croissant(d):
    d.pieslice(box(4, 8, 36, 40), 180, 360, fill=(220, 160, 70, 255), outline=OUTLINE, width=SUPER)
    for x in (12, 20, 28):
        d.line(box(x, 12, x, 24), fill=(170, 110, 40, 255), width=SUPER)


def croissant_jam(d):
    croissant(d)
    d.ellipse(box(14, 16, 26, 24), fill=(200, 30, 60, 255), outline=OUTLINE, width=SUPER)


def jam(d):
    d.rounded_rectangle(box(10, 12, 30, 36), radius=4 * SUPER, fill=(200, 30, 60, 255), outline=OUTLINE, width=SUPER)
    d.rectangle(box(9, 6, 31, 12), fill=(240, 240, 235, 255), outline=OUTLINE, width=SUPER)
    d.rectangle(box(14, 20, 26, 28), fill=(250, 240, 220, 255))


def juice(d):
    d.polygon(box(11, 8, 29, 8, 26, 36, 14, 36), fill=(250, 170, 40, 255), outline=OUTLINE)
    d.line(box(22, 2, 26, 14), fill=(60, 160, 80, 255), width=2 * SUPER)


# Product name (after "product") or ingredient name (after "icon") and how it is drawn.
ICONS = {
    "product#tea": tea,
    "product#croissant": croissant,
    "product#croissant#jam": croissant_jam,
    "product#juice": juice,
    "icon#croissant": croissant,
    "icon#jam": jam,
}


def product_art(out):
    for name, draw_on in ICONS.items():
        save(icon(draw_on), out, name.replace("#", "_"))


# ----- The story choice -----------------------------------------------------------------------

CLOUD = (890, 660)
CLOUD_FILL = (250, 246, 236, 255)
CLOUD_SHADE = (226, 220, 240, 255)
BULB = (255, 220, 90, 255)


def cloud_bumps(seed):
    """The cloud's outline as circles along the edge of its middle, drawn from one seed."""
    rng = random.Random(seed)
    w, h = CLOUD
    circles = []
    for i in range(14):
        x = 60 + (w - 120) * i / 13
        circles.append((x, 70 + rng.uniform(-10, 10), 60 + rng.uniform(0, 20)))
        circles.append((x, h - 70 + rng.uniform(-10, 10), 60 + rng.uniform(0, 20)))
    for i in range(1, 8):
        y = 70 + (h - 140) * i / 8
        circles.append((60 + rng.uniform(-8, 8), y, 55 + rng.uniform(0, 15)))
        circles.append((w - 60 + rng.uniform(-8, 8), y, 55 + rng.uniform(0, 15)))
    return circles


def choice_cloud():
    w, h = CLOUD
    image = Image.new("RGBA", CLOUD, (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    circles = cloud_bumps(107)
    for x, y, r in circles:
        d.ellipse((x - r - 3, y - r - 3, x + r + 3, y + r + 3), fill=OUTLINE)
    d.rectangle((60, 70, w - 60, h - 70), fill=OUTLINE)
    for x, y, r in circles:
        d.ellipse((x - r, y - r, x + r, y + r), fill=CLOUD_SHADE)
    d.rounded_rectangle((40, 40, w - 40, h - 40), radius=40, fill=CLOUD_FILL)
    return image


def bulb_places():
    """Light bulbs all round the cloud's inner edge, clockwise from the top left."""
    w, h = CLOUD
    places = []
    for i in range(18):
        places.append((60 + (w - 120) * i / 17, 30))
    for i in range(1, 12):
        places.append((w - 30, 30 + (h - 60) * i / 12))
    for i in range(18):
        places.append((w - 60 - (w - 120) * i / 17, h - 30))
    for i in range(1, 12):
        places.append((30, h - 30 - (h - 60) * i / 12))
    return places


def choice_lights(which):
    """Every other bulb, lit: set 1 the even ones, set 2 the odd ones, so the two blink in turn."""
    image = Image.new("RGBA", CLOUD, (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    for i, (x, y) in enumerate(bulb_places()):
        if i % 2 == which - 1:
            d.ellipse((x - 10, y - 10, x + 10, y + 10), fill=(255, 240, 170, 110))
            d.ellipse((x - 6, y - 6, x + 6, y + 6), fill=BULB, outline=OUTLINE, width=2)
    return image


def light_beam():
    """A pale cone widening downwards; the overlay fades it in over the option under the mouse."""
    size = (260, 420)
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    for i, alpha in enumerate((40, 60, 90)):
        inset = i * 24
        d.polygon([(100 + inset / 3, 0), (160 - inset / 3, 0), (size[0] - inset, size[1]), (inset, size[1])],
                  fill=(255, 250, 200, alpha))
    return image


HEROINE = (160, 300)


def heroine(frame):
    """The owner of the restaurant: hair, a dress, an apron; frame 1 blinks and waves."""
    w, h = HEROINE
    image, d = canvas(w, h)
    s = SUPER
    skin, hair, dress, apron = (240, 200, 165, 255), (120, 60, 30, 255), (150, 60, 140, 255), (250, 250, 245, 255)
    cx = w / 2
    for side in (-1, 1):
        d.rectangle(box(cx + side * 18 - 8, 230, cx + side * 18 + 8, 296), fill=skin, outline=OUTLINE, width=s)
    d.polygon(box(cx - 30, 110, cx + 30, 110, cx + 58, 246, cx - 58, 246), fill=dress, outline=OUTLINE)
    d.rounded_rectangle(box(cx - 26, 150, cx + 26, 236), radius=8 * s, fill=apron, outline=OUTLINE, width=s)
    # Arms: the right one waves in frame 1.
    d.rounded_rectangle(box(cx - 46, 116, cx - 30, 200), radius=8 * s, fill=dress, outline=OUTLINE, width=s)
    if frame:
        d.rounded_rectangle(box(cx + 30, 50, cx + 46, 124), radius=8 * s, fill=dress, outline=OUTLINE, width=s)
        d.ellipse(box(cx + 28, 36, cx + 48, 56), fill=skin, outline=OUTLINE, width=s)
    else:
        d.rounded_rectangle(box(cx + 30, 116, cx + 46, 200), radius=8 * s, fill=dress, outline=OUTLINE, width=s)
        d.ellipse(box(cx + 28, 192, cx + 48, 212), fill=skin, outline=OUTLINE, width=s)
    d.ellipse(box(cx - 48, 192, cx - 28, 212), fill=skin, outline=OUTLINE, width=s)
    # Head, hair and face.
    d.ellipse(box(cx - 44, 4, cx + 44, 100), fill=hair, outline=OUTLINE, width=s)
    d.ellipse(box(cx - 34, 20, cx + 34, 106), fill=skin, outline=OUTLINE, width=s)
    d.chord(box(cx - 38, 8, cx + 38, 60), 180, 360, fill=hair)
    for side in (-1, 1):
        ex = cx + side * 14
        if frame:
            d.line(box(ex - 5, 62, ex + 5, 62), fill=OUTLINE, width=2 * s)
        else:
            d.ellipse(box(ex - 4, 56, ex + 4, 68), fill=people.EYE)
    d.arc(box(cx - 12, 74, cx + 12, 92), 20, 160, fill=OUTLINE, width=2 * s)
    return image.resize(HEROINE, Image.LANCZOS)


OPTION = (180, 220)
# Option picture name and the staff type it shows.
OPTIONS = {"choice_cleaner": "cleaner", "choice_entertainer": "entertainer"}


def option_frame(kind, highlighted):
    """A round-cornered card with the staff member on it; highlighted, the card glows."""
    w, h = OPTION
    image = Image.new("RGBA", OPTION, (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    card = (255, 236, 160, 255) if highlighted else (214, 232, 246, 255)
    if highlighted:
        d.rounded_rectangle((0, 0, w - 1, h - 1), radius=26, fill=(255, 230, 120, 120))
    d.rounded_rectangle((8, 8, w - 9, h - 9), radius=20, fill=card, outline=OUTLINE, width=4)
    picture = people.person(STAFF[kind], "down").resize((W * 2, H * 2), Image.NEAREST)
    if kind == "entertainer":
        picture = juggling(STAFF[kind], 1).resize((W * 2, H * 2), Image.NEAREST)
    else:
        picture = wiping(STAFF[kind], "down", 0).resize((W * 2, H * 2), Image.NEAREST)
    image.alpha_composite(picture, ((w - W * 2) // 2, h - 18 - H * 2))
    return image


def choice_art(out):
    save(choice_cloud(), out, "choice_cloud")
    for which in (1, 2):
        save(choice_lights(which), out, f"choice_cloud_lights{which}")
    save(light_beam(), out, "choice_cloud_lightbeam")
    save(effects.strip([heroine(0), heroine(1)]), out, "choice_ketria")
    for name, kind in OPTIONS.items():
        save(effects.strip([option_frame(kind, False), option_frame(kind, True)]), out, name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=".", help="the repository's root")
    args = parser.parse_args()
    images = os.path.join(args.root, "data", "images")
    character_art(os.path.join(images, "characters"))
    room_art(os.path.join(images, "room1"))
    product_art(os.path.join(images, "kitchen"))
    choice_art(os.path.join(images, "choice"))


if __name__ == "__main__":
    main()
