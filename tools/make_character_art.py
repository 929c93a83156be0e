#!/usr/bin/python3
"""Draws the people of the restaurant: the hero and the customer types, standing, idle and seated.

Run by hand with Debian's python3-pil:
    tools/make_character_art.py --out data/images/characters
writes, for each type (hero, cust1, cust2), the standing pictures <type>_down, <type>_up,
<type>_left and <type>_right (one 40 x 80 frame each), the idle strip <type>_fidget_down (four
frames side by side: a look to one side and back while shifting the weight) and the seated
strips <type>_sit_left and <type>_sit_right (two frames: settling down, then seated), which a
table copy clips at the table top; the customer types also get the walking strips
<type>_walk_<facing> (four frames of striding legs) and, seated to each side, the two-frame strips
<type>_order_<side> (a hand raised), <type>_read_<side> (a menu held), <type>_eat_<side> (a
fork to the mouth) and <type>_drink_<side> (a cup lifted); the hero also gets <type>_plate_<facing> for each facing,
standing with a plate held before it while the tray carries products. The build never runs it; data/resources/resources.lua lists
the files in the section "chars", where the game's characters look for their pictures.

Shapes are drawn four times larger and scaled down, so their edges are smooth.
"""

import argparse
import os

from PIL import Image, ImageDraw

SUPER = 4
W, H = 40, 80

# Body, trousers and skin of each type.
TYPES = {
    "hero": ((245, 245, 240, 255), (60, 60, 70, 255), (240, 200, 165, 255)),
    "cust1": ((70, 120, 200, 255), (50, 50, 60, 255), (230, 185, 150, 255)),
    "cust2": ((200, 80, 110, 255), (90, 70, 60, 255), (190, 140, 105, 255)),
}
OUTLINE = (30, 25, 25, 255)
EYE = (20, 20, 20, 255)


def person(colors, facing, sway=0.0, look=0.0, seated=0.0):
    """One 40 x 80 frame standing on the bottom edge: legs, body, arms, head and eyes.
    sway moves the body sideways, look the eyes, seated (0 to 1) bends the legs under a seat."""
    body, legs, skin = colors
    big = Image.new("RGBA", (W * SUPER, H * SUPER), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    s = SUPER
    cx = W / 2 + sway
    drop = 10 * seated
    # Legs: straight when standing, a short bent stump toward the facing side when seated.
    if seated > 0:
        reach = 10 if facing == "right" else -10 if facing == "left" else 0
        d.rounded_rectangle(
            [((cx - 8 + min(0, reach)) * s, 58 * s), ((cx + 8 + max(0, reach)) * s, 68 * s)],
            radius=3 * s, fill=legs, outline=OUTLINE, width=s)
        d.rectangle([((cx - 7 + reach) * s, 66 * s), ((cx - 1 + reach) * s, 79 * s)], fill=legs)
    else:
        d.rectangle([((cx - 8) * s, 56 * s), ((cx - 2) * s, 79 * s)], fill=legs, outline=OUTLINE, width=s)
        d.rectangle([((cx + 2) * s, 56 * s), ((cx + 8) * s, 79 * s)], fill=legs, outline=OUTLINE, width=s)
    # Body and arms.
    top = 28 + drop
    d.rounded_rectangle([((cx - 11) * s, top * s), ((cx + 11) * s, (60 + drop * 0.2) * s)],
                        radius=5 * s, fill=body, outline=OUTLINE, width=s)
    if facing in ("down", "up"):
        for side in (-1, 1):
            x = cx + side * 13
            d.rounded_rectangle([((x - 3) * s, (top + 2) * s), ((x + 3) * s, (top + 24) * s)],
                                radius=3 * s, fill=body, outline=OUTLINE, width=s)
    else:
        d.rounded_rectangle([((cx - 3) * s, (top + 4) * s), ((cx + 3) * s, (top + 24) * s)],
                            radius=3 * s, fill=body, outline=OUTLINE, width=s)
    # Head and eyes.
    hy = 16 + drop
    d.ellipse([((cx - 10) * s, (hy - 12) * s), ((cx + 10) * s, (hy + 10) * s)], fill=skin, outline=OUTLINE, width=s)
    if facing == "down":
        for side in (-1, 1):
            ex = cx + side * 4 + look
            d.ellipse([((ex - 1.5) * s, (hy - 2) * s), ((ex + 1.5) * s, (hy + 1) * s)], fill=EYE)
    elif facing in ("left", "right"):
        ex = cx + (5 if facing == "right" else -5) + look
        d.ellipse([((ex - 1.5) * s, (hy - 2) * s), ((ex + 1.5) * s, (hy + 1) * s)], fill=EYE)
    return big.resize((W, H), Image.LANCZOS)


def strip(frames):
    """Frames side by side."""
    out = Image.new("RGBA", (W * len(frames), H), (0, 0, 0, 0))
    for i, frame in enumerate(frames):
        out.paste(frame, (i * W, 0))
    return out


def walking(colors, facing, step):
    """A standing frame whose legs stride: step -1 or 1 moves one leg ahead, 0 keeps them together."""
    out = person(colors, facing)
    if step == 0:
        return out
    big = Image.new("RGBA", (W * SUPER, H * SUPER), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    s = SUPER
    cx = W / 2
    # Clear the legs, then draw them apart.
    out.paste(Image.new("RGBA", (W, H - 61), (0, 0, 0, 0)), (0, 61))
    legs = colors[1]
    for side, lift in ((-1, step), (1, -step)):
        x = cx + side * 5 + (lift * 3 if facing in ("left", "right") else 0)
        top = 60 + (2 if lift > 0 and facing in ("down", "up") else 0)
        d.rectangle([((x - 3) * s, top * s), ((x + 3) * s, 79 * s)], fill=legs, outline=OUTLINE, width=s)
    out.alpha_composite(big.resize((W, H), Image.LANCZOS))
    return out


def seated_with(colors, facing, thing, raised):
    """A seated frame with a small thing held before the face: "hand", "menu", "fork" or "cup";
    raised (0 to 1) lifts it toward the mouth."""
    out = person(colors, facing, seated=1.0)
    big = Image.new("RGBA", (W * SUPER, H * SUPER), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    s = SUPER
    ahead = 1 if facing == "right" else -1
    cx = W / 2 + ahead * 12
    cy = 44 - 12 * raised
    skin = colors[2]
    if thing == "hand":
        d.ellipse([((cx - 3) * s, (cy - 14) * s), ((cx + 3) * s, (cy - 8) * s)], fill=skin, outline=OUTLINE, width=s)
        d.rectangle([((cx - 1.5) * s, (cy - 9) * s), ((cx + 1.5) * s, cy * s)], fill=colors[0])
    elif thing == "menu":
        d.rectangle([((cx - 5) * s, (cy - 8) * s), ((cx + 5) * s, (cy + 6) * s)], fill=(240, 230, 200, 255),
                    outline=OUTLINE, width=s)
        d.line([((cx - 3) * s, (cy - 4 + 2 * raised) * s), ((cx + 3) * s, (cy - 4 + 2 * raised) * s)],
               fill=OUTLINE, width=s)
    elif thing == "fork":
        d.line([(cx * s, (cy + 6) * s), ((cx - ahead * 4) * s, (cy - 6) * s)], fill=(170, 170, 180, 255), width=2 * s)
        d.ellipse([((cx - 2) * s, (cy + 4) * s), ((cx + 2) * s, (cy + 8) * s)], fill=skin, outline=OUTLINE, width=s)
    else:
        d.rounded_rectangle([((cx - 4) * s, (cy - 5) * s), ((cx + 4) * s, (cy + 5) * s)], radius=s,
                            fill=(250, 250, 250, 255), outline=OUTLINE, width=s)
        d.rectangle([((cx - 3) * s, (cy - 4) * s), ((cx + 3) * s, (cy - 2) * s)], fill=(120, 70, 40, 255))
    out.alpha_composite(big.resize((W, H), Image.LANCZOS))
    return out


def with_plate(picture, facing):
    """The picture with a white plate held at waist height; seen from behind the body hides it."""
    if facing == "up":
        return picture
    out = picture.copy()
    big = Image.new("RGBA", (W * SUPER, H * SUPER), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    cx = {"down": W / 2, "left": W / 2 - 8, "right": W / 2 + 8}[facing]
    cy = H * 0.5
    s = SUPER
    d.ellipse(((cx - 13) * s, (cy - 4) * s, (cx + 13) * s, (cy + 4) * s), fill=OUTLINE)
    d.ellipse(((cx - 12) * s, (cy - 3) * s, (cx + 12) * s, (cy + 3) * s), fill=(250, 250, 250, 255))
    d.ellipse(((cx - 7) * s, (cy - 1.5) * s, (cx + 7) * s, (cy + 1.5) * s), fill=(225, 225, 230, 255))
    out.alpha_composite(big.resize((W, H), Image.LANCZOS))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default="data/images/characters")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, colors in TYPES.items():
        for facing in ("down", "up", "left", "right"):
            person(colors, facing).save(os.path.join(args.out, f"{name}_{facing}.png"), optimize=True)
        fidget = [person(colors, "down", sway, look) for sway, look in ((0, 0), (1, -2), (1, 2), (0, 0))]
        strip(fidget).save(os.path.join(args.out, f"{name}_fidget_down.png"), optimize=True)
        for facing in ("left", "right"):
            seated = [person(colors, facing, seated=0.5), person(colors, facing, seated=1.0)]
            strip(seated).save(os.path.join(args.out, f"{name}_sit_{facing}.png"), optimize=True)
        if name != "hero":
            for facing in ("down", "up", "left", "right"):
                strides = [walking(colors, facing, step) for step in (0, 1, 0, -1)]
                strip(strides).save(os.path.join(args.out, f"{name}_walk_{facing}.png"), optimize=True)
            for facing in ("left", "right"):
                for animation, thing in (("order", "hand"), ("read", "menu"), ("eat", "fork"), ("drink", "cup")):
                    frames = [seated_with(colors, facing, thing, raised) for raised in (0.0, 1.0)]
                    strip(frames).save(os.path.join(args.out, f"{name}_{animation}_{facing}.png"), optimize=True)
        if name == "hero":
            for facing in ("down", "up", "left", "right"):
                with_plate(person(colors, facing), facing).save(
                    os.path.join(args.out, f"{name}_plate_{facing}.png"), optimize=True)


if __name__ == "__main__":
    main()
