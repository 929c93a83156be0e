#!/usr/bin/python3
"""Draws what the first room adds to the people and the furniture: its staff, the hero at work,
the shadow of a person, the room itself, its kitchen, its products and the story's choice.

Run by hand with Debian's python3-pil, from the repository's root:
    tools/make_room_art.py
writes, beside the pictures of tools/make_character_art.py, make_table_art.py and
make_effect_art.py whose drawing it reuses:
- data/images/characters (section "chars", 40 x 80 frames side by side): the staff types cleaner
  (grey overalls, yellow gloves, a cap) and entertainer (striped shirt, bow tie, bowler hat)
  standing, walking (four frames), fidgeting (four) and seated (two) as the guests are; the
  cleaner's and the hero's wiping strips cleaner_clean and hero_clean and the entertainer's
  juggling entertainer_entertain (four frames, without a facing); the hero's walking strips
  hero_walk_<facing>, also holding a plate (hero_walk_plate_<facing>); and character_shadow, a
  flat ellipse at the bottom of a frame of the people's size, so it shares their anchor. Every
  facing "left" is the "right" picture mirrored frame by frame.
- data/images/room1 (section "room1"): the room's floor and walls, plain and restyled
  (room1_floor, room1_floor_fancy, 1024 x 768), the kitchen's worktop (kitchen_counter), the
  shadows of the table and the desk, the corner plants, and the delivery hatch (shut, open)
  with its cursor.
- data/images/kitchen: the kitchen's further ingredient buttons (section "gamescene"): the
  deluxe coffee machine and the oven (off, working, ready, burnt), the big cake display (0 to 8
  cakes), the juice tap and the bowls of cream and berries; and the icons of the room's further
  products and part-made stacks (section "room1_icons").
- data/images/choice (section "room1_icons"): the story choice's cloud, its two sets of lights,
  the light beam, the heroine (arms folded, a hand raised) and the option pictures (normal,
  highlighted).
data/resources/resources.lua lists the files. Everything is flat colours with dark outlines and
comes out byte for byte the same on every run.
"""

import argparse
import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageOps

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_character_art as people  # noqa: E402
import make_effect_art as effects  # noqa: E402

SUPER = 4
OUTLINE = people.OUTLINE
W, H = people.W, people.H

# Body, trousers and skin, as make_character_art.TYPES.
STAFF = {
    "cleaner": ((150, 155, 165, 255), (110, 115, 125, 255), (225, 180, 140, 255)),
    "entertainer": ((245, 245, 245, 255), (40, 40, 50, 255), (200, 150, 115, 255)),
}
GLOVES = (250, 215, 40, 255)
CAP = (60, 110, 170, 255)
STRIPES = (215, 50, 60, 255)
HAT = (40, 35, 35, 255)
CLOTH = (120, 190, 230, 255)
BUCKET = (70, 130, 200, 255)
BALLS = [(230, 60, 60, 255), (60, 140, 230, 255), (250, 220, 60, 255)]
WALK_STEPS = (0, 1, 0, -1)
FIDGET = ((0, 0), (1, -2), (1, 2), (0, 0))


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


def mirrored(strip, width):
    """A strip of frames each turned to face the other way, in the same order."""
    out = Image.new("RGBA", strip.size, (0, 0, 0, 0))
    for x in range(0, strip.size[0], width):
        out.paste(ImageOps.mirror(strip.crop((x, 0, x + width, strip.size[1]))), (x, 0))
    return out


# ----- People ---------------------------------------------------------------------------------


def dressed(kind, picture, facing, sway=0.0, drop=0.0):
    """A staff member's marks over a plain person: the cleaner's cap and gloves, the
    entertainer's stripes, bow tie and bowler hat."""
    cx = W / 2 + sway
    hy = 16 + drop

    def draw(d):
        if kind == "cleaner":
            d.chord(box(cx - 10, hy - 13, cx + 10, hy + 3), 180, 360, fill=CAP, outline=OUTLINE, width=SUPER)
            if facing != "up":
                peak = {"down": (cx - 7, cx + 7), "right": (cx, cx + 13), "left": (cx - 13, cx)}[facing]
                d.rectangle(box(peak[0], hy - 6, peak[1], hy - 3), fill=CAP, outline=OUTLINE, width=SUPER)
            hands = [cx - 13, cx + 13] if facing in ("down", "up") else [cx]
            for x in hands:
                d.ellipse(box(x - 3, 28 + drop + 21, x + 3, 28 + drop + 27), fill=GLOVES, outline=OUTLINE,
                          width=SUPER)
        else:
            for y in (36, 44, 52):
                d.line(box(cx - 10, y + drop * 0.8, cx + 10, y + drop * 0.8), fill=STRIPES, width=2 * SUPER)
            if facing != "up":
                d.polygon(box(cx - 5, 27 + drop, cx + 5, 33 + drop, cx + 5, 27 + drop, cx - 5, 33 + drop),
                          fill=STRIPES, outline=OUTLINE)
            d.rectangle(box(cx - 13, hy - 9, cx + 13, hy - 6), fill=HAT, outline=OUTLINE, width=SUPER)
            d.rounded_rectangle(box(cx - 8, hy - 19, cx + 8, hy - 7), radius=3 * SUPER, fill=HAT, outline=OUTLINE,
                                width=SUPER)

    return overlay(picture, draw)


def wiping(colors, phase, kind=None):
    """Seen from behind, an arm out over the table with a cloth that sweeps from side to side."""
    sweep = (-6, 0, 6, 0)[phase]
    cx, cy = W / 2 + sweep, 30
    picture = people.person(colors, "up")
    if kind:
        picture = dressed(kind, picture, "up")

    def draw(d):
        d.rounded_rectangle(box(cx - 7, cy - 4, cx + 7, cy + 4), radius=2 * SUPER, fill=CLOTH,
                            outline=OUTLINE, width=SUPER)
        d.ellipse(box(cx - 3, cy - 3, cx + 3, cy + 3), fill=GLOVES if kind else colors[2], outline=OUTLINE,
                  width=SUPER)

    return overlay(picture, draw)


def juggling(phase):
    """The entertainer facing the guests with three balls in the air, a quarter turn further per frame."""
    colors = STAFF["entertainer"]

    def draw(d):
        for side in (-1, 1):
            d.ellipse(box(W / 2 + side * 12 - 3, 26, W / 2 + side * 12 + 3, 32), fill=colors[2],
                      outline=OUTLINE, width=SUPER)
        for i, colour in enumerate(BALLS):
            angle = math.pi * 2 * (phase / 4 + i / 3)
            x, y = W / 2 + 15 * math.cos(angle), 22 - 6 * abs(math.sin(angle))
            d.ellipse(box(x - 3.5, y - 3.5, x + 3.5, y + 3.5), fill=colour, outline=OUTLINE, width=SUPER)

    person = dressed("entertainer", people.person(colors, "down", look=(0, 1, 0, -1)[phase]), "down")
    return overlay(person, draw)


def with_bucket(picture, facing):
    """The cleaner's bucket, held low at the side it walks toward (in front when walking down)."""
    if facing == "up":
        return picture
    x = W / 2 + (10 if facing == "right" else 12)

    def draw(d):
        d.polygon(box(x - 6, 54, x + 6, 54, x + 5, 66, x - 5, 66), fill=BUCKET, outline=OUTLINE)
        d.arc(box(x - 6, 48, x + 6, 60), 180, 360, fill=OUTLINE, width=SUPER)

    return overlay(picture, draw)


def with_mop(picture):
    """A mop held upright in the left hand, its head on the floor."""

    def draw(d):
        d.line(box(7, 30, 7, 74), fill=(150, 96, 52, 255), width=2 * SUPER)
        d.rounded_rectangle(box(2, 72, 12, 79), radius=2 * SUPER, fill=(235, 235, 225, 255), outline=OUTLINE,
                            width=SUPER)

    return overlay(picture, draw)


def shadow():
    """A soft dark ellipse 36 x 12 at the feet, in a frame of the people's size."""
    image, d = canvas(W, H)
    d.ellipse(box(2, 68, W - 2, 80), fill=(0, 0, 0, 70))
    return image.resize((W, H), Image.LANCZOS)


def both_sides(out, name, right_strip):
    """Writes <name>_right and its mirror <name>_left."""
    save(right_strip, out, f"{name}_right")
    save(mirrored(right_strip, W), out, f"{name}_left")


def staff_art(out, kind):
    colors = STAFF[kind]
    for facing in ("down", "up", "right"):
        standing = dressed(kind, people.person(colors, facing), facing)
        strides = []
        for step in WALK_STEPS:
            frame = dressed(kind, people.walking(colors, facing, step), facing)
            strides.append(with_bucket(frame, facing) if kind == "cleaner" else frame)
        if facing == "right":
            both_sides(out, kind, standing)
            both_sides(out, f"{kind}_walk", people.strip(strides))
        else:
            save(standing, out, f"{kind}_{facing}")
            save(people.strip(strides), out, f"{kind}_walk_{facing}")
    fidget = [dressed(kind, people.person(colors, "down", sway, look), "down", sway) for sway, look in FIDGET]
    save(people.strip(fidget), out, f"{kind}_fidget_down")
    seated = [dressed(kind, people.person(colors, "right", seated=s), "right", drop=10 * s) for s in (0.5, 1.0)]
    both_sides(out, f"{kind}_sit", people.strip(seated))


def character_art(out):
    for kind in STAFF:
        staff_art(out, kind)
    save(people.strip([wiping(STAFF["cleaner"], p, "cleaner") for p in range(4)]), out, "cleaner_clean")
    save(people.strip([juggling(p) for p in range(4)]), out, "entertainer_entertain")
    hero = people.TYPES["hero"]
    save(people.strip([wiping(hero, p) for p in range(4)]), out, "hero_clean")
    for plate, name in ((False, "hero_walk"), (True, "hero_walk_plate")):
        for facing in ("down", "up", "right"):
            frames = [people.walking(hero, facing, step) for step in WALK_STEPS]
            if plate:
                frames = [people.with_plate(frame, facing) for frame in frames]
            if facing == "right":
                both_sides(out, name, people.strip(frames))
            else:
                save(people.strip(frames), out, f"{name}_{facing}")
    save(shadow(), out, "character_shadow")


# ----- The room -------------------------------------------------------------------------------

ROOM = (1024, 768)
CELL = 64
KITCHEN_DEPTH = 256
DOOR_TOP, DOOR_BOTTOM = 320, 384

# Floor (two shades), walls, the kitchen's wall tiles and the wall's top edge, per style.
STYLES = {
    "plain": {
        "floor": [(214, 160, 110, 255), (200, 146, 98, 255)],
        "boards": True,
        "wall": (245, 232, 200, 255),
        "wall_top": (200, 180, 140, 255),
        "tiles": [(236, 240, 244, 255), (214, 222, 230, 255)],
        "lamps": False,
    },
    "fancy": {
        "floor": [(245, 245, 240, 255), (40, 40, 45, 255)],
        "boards": False,
        "wall": (60, 150, 150, 255),
        "wall_top": (30, 100, 105, 255),
        "tiles": [(220, 236, 236, 255), (170, 210, 210, 255)],
        "lamps": True,
    },
}
BRASS = (200, 160, 60, 255)


def room_floor(style):
    """The room from above and in front: its floor, the kitchen's tiled back wall along the top,
    walls on the left and right, and a door gap in each side wall."""
    look = STYLES[style]
    w, h = ROOM
    image = Image.new("RGBA", ROOM, look["wall"])
    d = ImageDraw.Draw(image)
    # The kitchen's back wall: tiles above the worktop.
    for row in range(CELL // 32, KITCHEN_DEPTH // 32):
        for col in range(w // 32):
            colour = look["tiles"][(row + col) % 2]
            d.rectangle((col * 32, row * 32, col * 32 + 31, row * 32 + 31), fill=colour)
    d.rectangle((0, 0, w - 1, CELL - 1), fill=look["wall_top"])
    d.line((0, CELL - 1, w, CELL - 1), fill=OUTLINE, width=2)
    # The floor.
    for row in range(KITCHEN_DEPTH // CELL, h // CELL):
        for col in range(1, w // CELL - 1):
            x, y = col * CELL, row * CELL
            d.rectangle((x, y, x + CELL - 1, y + CELL - 1), fill=look["floor"][(row + col) % 2])
            if look["boards"]:
                d.line((x, y + CELL // 2, x + CELL - 1, y + CELL // 2), fill=look["floor"][1 - (row + col) % 2])
    d.line((0, KITCHEN_DEPTH, w, KITCHEN_DEPTH), fill=OUTLINE, width=2)
    # The side walls and their door gaps.
    for x in (0, w - CELL):
        d.rectangle((x, KITCHEN_DEPTH, x + CELL - 1, h - 1), fill=look["wall"])
        d.rectangle((x, DOOR_TOP, x + CELL - 1, DOOR_BOTTOM - 1), fill=look["floor"][0])
    d.line((CELL - 1, KITCHEN_DEPTH, CELL - 1, DOOR_TOP), fill=OUTLINE, width=2)
    d.line((CELL - 1, DOOR_BOTTOM, CELL - 1, h), fill=OUTLINE, width=2)
    d.line((w - CELL, KITCHEN_DEPTH, w - CELL, DOOR_TOP), fill=OUTLINE, width=2)
    d.line((w - CELL, DOOR_BOTTOM, w - CELL, h), fill=OUTLINE, width=2)
    if look["lamps"]:
        for x in range(128, w, 192):
            d.line((x, 0, x, 24), fill=OUTLINE, width=2)
            d.pieslice((x - 18, 16, x + 18, 48), 180, 360, fill=BRASS, outline=OUTLINE, width=2)
            d.ellipse((x - 6, 28, x + 6, 40), fill=(255, 240, 170, 255), outline=OUTLINE)
    return image


def kitchen_counter():
    """The worktop the kitchen's machines stand on: a steel top over a wooden front."""
    size = (896, 64)
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    d.rectangle((0, 12, size[0] - 1, size[1] - 1), fill=(150, 96, 52, 255), outline=OUTLINE, width=2)
    for x in range(112, size[0], 112):
        d.line((x, 16, x, size[1] - 4), fill=(100, 60, 30, 255), width=2)
    d.rectangle((0, 0, size[0] - 1, 14), fill=(190, 194, 204, 255), outline=OUTLINE, width=2)
    return image


def furniture_shadow(width, height):
    """A soft ellipse along the bottom of a frame of the furniture's size."""
    image, d = canvas(width, height)
    d.ellipse(box(2, height - 18, width - 2, height), fill=(0, 0, 0, 60))
    return image.resize((width, height), Image.LANCZOS)


def plants():
    image, d = canvas(96, 128)
    d.polygon(box(26, 84, 70, 84, 64, 126, 32, 126), fill=(190, 100, 60, 255), outline=OUTLINE)
    for x, y, r in ((48, 46, 22), (30, 60, 16), (66, 60, 16), (48, 72, 14)):
        d.ellipse(box(x - r, y - r, x + r, y + r), fill=(70, 150, 70, 255), outline=OUTLINE, width=SUPER)
    d.line(box(84, 30, 84, 126), fill=OUTLINE, width=2 * SUPER)
    d.pieslice(box(72, 14, 96, 38), 180, 360, fill=(250, 220, 120, 255), outline=OUTLINE, width=SUPER)
    return image.resize((96, 128), Image.LANCZOS)


def hatch(open_):
    image, d = canvas(96, 96)
    d.rectangle(box(4, 4, 92, 92), fill=(110, 70, 40, 255), outline=OUTLINE, width=SUPER)
    if open_:
        d.rectangle(box(12, 12, 84, 84), fill=(40, 30, 25, 255), outline=OUTLINE, width=SUPER)
        d.rounded_rectangle(box(20, 50, 70, 62), radius=5 * SUPER, fill=(70, 90, 160, 255), outline=OUTLINE,
                            width=SUPER)
        d.ellipse(box(62, 48, 76, 64), fill=(225, 180, 140, 255), outline=OUTLINE, width=SUPER)
        d.rectangle(box(58, 30, 82, 48), fill=(220, 190, 140, 255), outline=OUTLINE, width=SUPER)
    else:
        d.rectangle(box(12, 12, 84, 84), fill=(150, 96, 52, 255), outline=OUTLINE, width=SUPER)
        for y in (30, 48, 66):
            d.line(box(12, y, 84, y), fill=(100, 60, 30, 255), width=SUPER)
        d.ellipse(box(70, 44, 78, 52), fill=BRASS, outline=OUTLINE, width=SUPER)
    return image.resize((96, 96), Image.LANCZOS)


def bag_cursor():
    image, d = canvas(32, 32)
    d.polygon(box(6, 10, 26, 10, 28, 30, 4, 30), fill=(220, 190, 140, 255), outline=OUTLINE)
    d.arc(box(10, 2, 22, 16), 180, 360, fill=OUTLINE, width=2 * SUPER)
    return image.resize((32, 32), Image.LANCZOS)


def room_art(out):
    save(room_floor("plain"), out, "room1_floor")
    save(room_floor("fancy"), out, "room1_floor_fancy")
    save(kitchen_counter(), out, "kitchen_counter")
    save(furniture_shadow(128, 72), out, "table_shadow")
    save(furniture_shadow(112, 64), out, "desk_shadow")
    save(plants(), out, "decoration_plants")
    save(effects.strip([hatch(False), hatch(True)]), out, "delivery_hatch")
    save(bag_cursor(), out, "delivery_cursor")


# ----- The kitchen ----------------------------------------------------------------------------

OVEN_SIZE = (96, 80)
PIE = (225, 165, 70, 255)
CREAM = (252, 250, 240, 255)
BERRY = (200, 30, 60, 255)
JUICE = (250, 165, 40, 255)


def machine_frame(state, size, draw_body):
    """A machine in one of the four states of the coffee machine (off, working, ready, burnt):
    draw_body(d, lamp, state) draws it, with the lamp's colour of the state."""
    lamp = effects.COFFEE_STATES[state][0]
    image, d = canvas(*size)
    draw_body(d, lamp, state)
    return image.resize(size, Image.LANCZOS)


def deluxe_body(d, lamp, state):
    coffee = effects.COFFEE_STATES[state][1]
    d.rounded_rectangle(box(4, 4, 76, 84), radius=8 * SUPER, fill=(200, 205, 215, 255), outline=OUTLINE, width=SUPER)
    d.rounded_rectangle(box(10, 10, 70, 30), radius=4 * SUPER, fill=(235, 238, 244, 255), outline=OUTLINE,
                        width=SUPER)
    d.ellipse(box(58, 14, 66, 22), fill=lamp, outline=OUTLINE, width=SUPER)
    for x in (26, 54):
        d.rectangle(box(x - 4, 30, x + 4, 40), fill=(90, 95, 105, 255), outline=OUTLINE, width=SUPER)
        d.rounded_rectangle(box(x - 9, 58, x + 9, 76), radius=3 * SUPER, fill=CREAM, outline=OUTLINE, width=SUPER)
        if coffee:
            d.rectangle(box(x - 7, 60, x + 7, 64), fill=coffee)
        if state == 1:
            d.line(box(x, 40, x, 60), fill=coffee, width=2 * SUPER)
    d.rectangle(box(12, 78, 68, 82), fill=(90, 95, 105, 255))
    if state in (2, 3):
        puff = (235, 235, 235, 160) if state == 2 else (60, 55, 50, 200)
        for x in (22, 40, 58):
            d.ellipse(box(x - 4, 40, x + 4, 48), fill=puff)


def oven_body(d, lamp, state):
    d.rounded_rectangle(box(4, 6, 92, 78), radius=6 * SUPER, fill=(200, 80, 60, 255), outline=OUTLINE, width=SUPER)
    d.rectangle(box(10, 12, 86, 22), fill=(150, 60, 45, 255))
    for x in (18, 30):
        d.ellipse(box(x - 4, 13, x + 4, 21), fill=(230, 230, 230, 255), outline=OUTLINE, width=SUPER)
    d.ellipse(box(74, 13, 82, 21), fill=lamp, outline=OUTLINE, width=SUPER)
    glow = (255, 190, 90, 255) if state in (1, 2) else (50, 45, 45, 255)
    d.rounded_rectangle(box(14, 30, 82, 68), radius=4 * SUPER, fill=glow, outline=OUTLINE, width=SUPER)
    if state >= 1:
        crust = (60, 40, 30, 255) if state == 3 else PIE if state == 2 else (235, 210, 150, 255)
        d.ellipse(box(30, 48, 66, 62), fill=crust, outline=OUTLINE, width=SUPER)
    if state in (2, 3):
        puff = (235, 235, 235, 170) if state == 2 else (50, 45, 40, 210)
        for x in (34, 48, 62):
            d.ellipse(box(x - 5, 0, x + 5, 10), fill=puff)


def big_cake_frame(count):
    """The wide glass case holding count cakes, four on each shelf."""
    size = (96, 64)
    image, d = canvas(*size)
    d.rounded_rectangle(box(2, 6, 94, 62), radius=6 * SUPER, fill=(120, 80, 50, 255), outline=OUTLINE, width=SUPER)
    d.rounded_rectangle(box(6, 10, 90, 54), radius=4 * SUPER, fill=(200, 230, 240, 255))
    d.line(box(6, 32, 90, 32), fill=(150, 110, 80, 255), width=2 * SUPER)
    places = [(x, y) for y in (28, 50) for x in (18, 38, 58, 78)]
    for x, y in places[:count]:
        d.rounded_rectangle(box(x - 7, y - 11, x + 7, y), radius=3 * SUPER, fill=(240, 190, 200, 255))
        d.rectangle(box(x - 7, y - 6, x + 7, y - 4), fill=(150, 80, 60, 255))
        d.ellipse(box(x - 2, y - 15, x + 2, y - 11), fill=(220, 30, 50, 255))
    d.line(box(10, 12, 20, 22), fill=(255, 255, 255, 200), width=SUPER)
    return image.resize(size, Image.LANCZOS)


def juice_tap():
    image, d = canvas(64, 80)
    d.rounded_rectangle(box(8, 4, 56, 44), radius=8 * SUPER, fill=(210, 230, 240, 255), outline=OUTLINE, width=SUPER)
    d.rounded_rectangle(box(12, 16, 52, 40), radius=6 * SUPER, fill=JUICE)
    d.rectangle(box(14, 44, 50, 76), fill=(90, 95, 105, 255), outline=OUTLINE, width=SUPER)
    d.rectangle(box(28, 44, 36, 52), fill=(60, 60, 66, 255))
    d.polygon(box(24, 56, 40, 56, 38, 74, 26, 74), fill=(240, 250, 255, 200), outline=OUTLINE)
    d.rectangle(box(27, 62, 37, 73), fill=JUICE)
    return image.resize((64, 80), Image.LANCZOS)


def bowl(fill_with):
    image, d = canvas(56, 48)
    fill_with(d)
    d.chord(box(4, 8, 52, 44), 0, 180, fill=(245, 245, 250, 255), outline=OUTLINE, width=SUPER)
    return image.resize((56, 48), Image.LANCZOS)


def cream_in_bowl(d):
    for x, r in ((18, 9), (28, 12), (38, 9)):
        d.ellipse(box(x - r, 26 - r, x + r, 26 + r), fill=CREAM, outline=OUTLINE, width=SUPER)
    d.line(box(36, 4, 46, 24), fill=(170, 170, 180, 255), width=2 * SUPER)


def berries_in_bowl(d):
    for x, y in ((16, 24), (26, 20), (36, 24), (22, 28), (32, 28), (42, 28)):
        d.ellipse(box(x - 5, y - 5, x + 5, y + 5), fill=BERRY, outline=OUTLINE, width=SUPER)


ICON = effects.PRODUCT_ICON


def icon(*layers):
    image, d = canvas(ICON, ICON)
    for layer in layers:
        layer(d)
    return image.resize((ICON, ICON), Image.LANCZOS)


def juice_glass(d):
    d.polygon(box(11, 8, 29, 8, 26, 36, 14, 36), fill=(240, 250, 255, 255), outline=OUTLINE)
    d.polygon(box(12, 14, 28, 14, 26, 35, 14, 35), fill=JUICE)
    d.line(box(22, 2, 26, 16), fill=(60, 160, 80, 255), width=2 * SUPER)


def pie(d):
    d.ellipse(box(3, 22, 37, 37), fill=(235, 235, 235, 255), outline=OUTLINE, width=SUPER)
    d.ellipse(box(6, 16, 34, 32), fill=PIE, outline=OUTLINE, width=SUPER)
    for x in (13, 20, 27):
        d.line(box(x, 20, x, 28), fill=(170, 110, 40, 255), width=SUPER)


def cream_on_pie(d):
    d.ellipse(box(11, 10, 29, 24), fill=CREAM, outline=OUTLINE, width=SUPER)


def berries_on_pie(d):
    for x, y in ((15, 12), (21, 9), (26, 13)):
        d.ellipse(box(x - 3, y - 3, x + 3, y + 3), fill=BERRY, outline=OUTLINE, width=SUPER)


def cream_alone(d):
    for x, y, r in ((14, 26, 9), (26, 26, 9), (20, 16, 10)):
        d.ellipse(box(x - r, y - r, x + r, y + r), fill=CREAM, outline=OUTLINE, width=SUPER)


def berries_alone(d):
    for x, y in ((13, 24), (27, 24), (20, 14)):
        d.ellipse(box(x - 7, y - 7, x + 7, y + 7), fill=BERRY, outline=OUTLINE, width=SUPER)
    d.line(box(20, 4, 20, 8), fill=(60, 140, 60, 255), width=2 * SUPER)


# Resource name and how it is drawn; the file drops the "#".
ICONS = {
    "product#juice": (juice_glass,),
    "product#pie": (pie,),
    "product#pie#cream#berries": (pie, cream_on_pie, berries_on_pie),
    "icon#cream": (cream_alone,),
    "icon#berries": (berries_alone,),
    "icon#pie#cream": (pie, cream_on_pie),
}


def kitchen_art(out):
    save(effects.strip([machine_frame(s, (80, 88), deluxe_body) for s in range(4)]), out, "coffee_machine_deluxe")
    save(effects.strip([machine_frame(s, OVEN_SIZE, oven_body) for s in range(4)]), out, "oven")
    save(effects.strip([big_cake_frame(n) for n in range(9)]), out, "cake_display_big")
    save(juice_tap(), out, "juice_tap")
    save(bowl(cream_in_bowl), out, "cream_bowl")
    save(bowl(berries_in_bowl), out, "berry_bowl")
    for name, layers in ICONS.items():
        save(icon(*layers), out, name.replace("#", "_"))


# ----- The story choice -----------------------------------------------------------------------

CLOUD = (900, 640)
CLOUD_FILL = (252, 250, 244, 255)
CLOUD_RIM = (225, 185, 80, 255)
BULB = (255, 220, 90, 255)


def choice_cloud():
    """A white cloud with a gold rim: bumps of seeded sizes all round a rounded middle."""
    w, h = CLOUD
    rng = random.Random(107)
    bumps = []
    for i in range(12):
        x = 70 + (w - 140) * i / 11
        bumps += [(x, 60, rng.uniform(40, 58)), (x, h - 60, rng.uniform(40, 58))]
    for i in range(1, 8):
        y = 60 + (h - 120) * i / 8
        bumps += [(60, y, rng.uniform(40, 56)), (w - 60, y, rng.uniform(40, 56))]
    image = Image.new("RGBA", CLOUD, (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    for grow, colour in ((4, OUTLINE), (0, CLOUD_RIM)):
        for x, y, r in bumps:
            d.ellipse((x - r - grow, y - r - grow, x + r + grow, y + r + grow), fill=colour)
        d.rectangle((60 - grow, 60 - grow, w - 60 + grow, h - 60 + grow), fill=colour)
    d.rounded_rectangle((36, 36, w - 36, h - 36), radius=48, fill=CLOUD_FILL)
    return image


def bulb_places():
    """Bulbs along the cloud's rim, clockwise from the top left."""
    w, h = CLOUD
    top = [(50 + (w - 100) * i / 17, 22) for i in range(18)]
    right = [(w - 22, 22 + (h - 44) * i / 12) for i in range(1, 12)]
    bottom = [(w - 50 - (w - 100) * i / 17, h - 22) for i in range(18)]
    left = [(22, h - 22 - (h - 44) * i / 12) for i in range(1, 12)]
    return top + right + bottom + left


def choice_lights(which):
    """Every other bulb lit: set 1 the even ones, set 2 the odd ones, so the two blink in turn."""
    image = Image.new("RGBA", CLOUD, (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    for i, (x, y) in enumerate(bulb_places()):
        if i % 2 == which - 1:
            d.ellipse((x - 11, y - 11, x + 11, y + 11), fill=(255, 240, 170, 110))
            d.ellipse((x - 6, y - 6, x + 6, y + 6), fill=BULB, outline=OUTLINE, width=2)
    return image


def light_beam():
    """A pale cone widening downwards, fading out toward the bottom."""
    w, h = 220, 420
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    for y in range(0, h, 4):
        alpha = int(110 * (1 - y / h))
        half = 30 + (w / 2 - 30) * y / h
        d.rectangle((w / 2 - half, y, w / 2 + half, y + 3), fill=(255, 245, 180, alpha))
    return image


HEROINE = (200, 360)


def heroine(frame):
    """The hero's look, larger: white top, dark skirt, an apron; frame 0 arms folded, frame 1 a
    hand raised."""
    body, legs, skin = people.TYPES["hero"]
    hair, apron = (120, 60, 30, 255), (250, 230, 150, 255)
    w, h = HEROINE
    image, d = canvas(w, h)
    s = SUPER
    cx = w / 2
    for side in (-1, 1):
        d.rectangle(box(cx + side * 20 - 9, 280, cx + side * 20 + 9, 356), fill=skin, outline=OUTLINE, width=s)
    d.polygon(box(cx - 34, 196, cx + 34, 196, cx + 62, 296, cx - 62, 296), fill=legs, outline=OUTLINE)
    d.rounded_rectangle(box(cx - 38, 124, cx + 38, 206), radius=12 * s, fill=body, outline=OUTLINE, width=s)
    d.rounded_rectangle(box(cx - 26, 170, cx + 26, 270), radius=8 * s, fill=apron, outline=OUTLINE, width=s)
    if frame:
        d.rounded_rectangle(box(cx - 56, 130, cx - 38, 222), radius=9 * s, fill=body, outline=OUTLINE, width=s)
        d.ellipse(box(cx - 58, 214, cx - 36, 236), fill=skin, outline=OUTLINE, width=s)
        d.rounded_rectangle(box(cx + 38, 56, cx + 56, 140), radius=9 * s, fill=body, outline=OUTLINE, width=s)
        d.ellipse(box(cx + 36, 38, cx + 58, 60), fill=skin, outline=OUTLINE, width=s)
    else:
        for side in (-1, 1):
            d.rounded_rectangle(box(cx - 44, 150 + side * 6, cx + 44, 170 + side * 6), radius=10 * s, fill=body,
                                outline=OUTLINE, width=s)
    d.ellipse(box(cx - 52, 6, cx + 52, 118), fill=hair, outline=OUTLINE, width=s)
    d.ellipse(box(cx - 40, 24, cx + 40, 124), fill=skin, outline=OUTLINE, width=s)
    d.chord(box(cx - 44, 10, cx + 44, 70), 180, 360, fill=hair)
    for side in (-1, 1):
        ex = cx + side * 16
        if frame:
            d.line(box(ex - 6, 74, ex + 6, 74), fill=OUTLINE, width=2 * s)
        else:
            d.ellipse(box(ex - 5, 66, ex + 5, 80), fill=people.EYE)
    d.arc(box(cx - 14, 86, cx + 14, 106), 20, 160, fill=OUTLINE, width=2 * s)
    return image.resize(HEROINE, Image.LANCZOS)


OPTION = (200, 240)


def option_frame(picture, highlighted):
    """A card with the staff member at work on it, doubled in size; highlighted, the card is
    brighter and glows at the rim."""
    w, h = OPTION
    image = Image.new("RGBA", OPTION, (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    card = (255, 240, 175, 255) if highlighted else (214, 232, 246, 255)
    if highlighted:
        d.rounded_rectangle((0, 0, w - 1, h - 1), radius=28, fill=(255, 225, 110, 140))
    d.rounded_rectangle((8, 8, w - 9, h - 9), radius=22, fill=card, outline=OUTLINE, width=4)
    big = picture.resize((W * 2, H * 2), Image.NEAREST)
    image.alpha_composite(big, ((w - W * 2) // 2, h - 24 - H * 2))
    return image


def choice_art(out):
    save(choice_cloud(), out, "choice_cloud")
    for which in (1, 2):
        save(choice_lights(which), out, f"choice_cloud_lights{which}")
    save(light_beam(), out, "choice_cloud_lightbeam")
    save(effects.strip([heroine(0), heroine(1)]), out, "choice_ketria")
    cleaner = with_mop(with_bucket(dressed("cleaner", people.person(STAFF["cleaner"], "down"), "down"), "down"))
    for name, picture in (("choice_cleaner", cleaner), ("choice_entertainer", juggling(1))):
        save(effects.strip([option_frame(picture, False), option_frame(picture, True)]), out, name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=".", help="the repository's root")
    args = parser.parse_args()
    images = os.path.join(args.root, "data", "images")
    character_art(os.path.join(images, "characters"))
    room_art(os.path.join(images, "room1"))
    kitchen_art(os.path.join(images, "kitchen"))
    choice_art(os.path.join(images, "choice"))


if __name__ == "__main__":
    main()
