#!/usr/bin/python3
"""Draws the pictures of the stock effects: the sparkle's frame strip, the big heart and the count.

Run by hand with Debian's python3-pil:
    tools/make_effect_art.py --out data/images/effects
writes sparkle.png (six 24 x 24 frames side by side: a four-pointed star that flares up and
dies down again, drawn additively, so its dark pixels add nothing) and big_heart.png (a 40 x 36
heart with a rim and a highlight), thunder.png (two 40 x 36 frames side by side: a dark cloud,
then the same with a bolt, the icon of a group at its worst mood), think_icon.png (36 x 36
thought bubbles over a guest who chooses) and item_count.png (ten 20 x 20 frames side by side: the
digits 0 to 9 on a round badge, the count an object shows of its stock). With --event-bar it
also writes the HUD's event bar: event_bar_empty.png and event_bar_closed.png (200 x 16 troughs,
open and striped shut), event_bar_border_left.png and event_bar_border_right.png (3 x 16 segment
edges), event_bar_fill.png (the white fill the bar tints) and event_callout.png (a 48 x 32
speech bubble). With --hud it writes the score HUD: score_bar.png (200 x 20), the two-frame
target and expert indicators (frame 0 below, frame 1 reached, side by side), clock_frame.png,
clock_pointer.png, clock_ring.png (a grey ramp the threshold sprite empties) and its red twin,
the four crossing banners and rotate_coin.png (eight 24 x 24 frames of a turning coin). With
--story it writes skip_movie_button.png (the story's skip button, four 96 x 32 states in a
column) and unlock_animaton.png (four 176 x 176 frames of the introduction badge). With --tray
it writes the tray's three pieces: tray_left.png and tray_right.png (16 x 64 rounded ends) and
tray_middle.png (64 x 64, one product place with a faint plate ring); the tray puts them side
by side, one middle piece per place. With --kitchen it writes the kitchen's ingredient
buttons: coffee_machine.png (four 64 x 80 frames side by side, one per state: switched off,
brewing with its lamp amber, a full cup with its lamp green, and burnt with its lamp red) and
cake_display.png (six 72 x 64 frames side by side: the glass case holding 0 to 5 cakes, one
frame per unit of stock). With --tray-products it writes what the tray shows of its
products: delete.png (four 48 x 48 frames of a puff that bursts and fades, played when a
product is thrown away), compound_merge_plus.png (a 20 x 20 plus of the start popup) and the
products' icons product_coffee.png and product_cake.png (40 x 40). The build never runs it; data/resources/resources.lua
lists the files, the heart
and the count in the section "icons", the event bar in "gamescene", as the game names them.

Shapes are drawn four times larger and scaled down, so their edges are smooth.
"""

import argparse
import math
import os

from PIL import Image, ImageDraw, ImageFont

from make_front_art import text_mid

SUPER = 4
OUTLINE_DARK = (60, 50, 45, 255)

SPARKLE_SIZE = 24
# How far the star's points reach and how bright its core is, frame by frame.
SPARKLE_FRAMES = [(0.35, 0.6), (0.7, 0.9), (1.0, 1.0), (0.85, 0.9), (0.6, 0.7), (0.35, 0.45)]
SPARKLE_COLOR = (255, 240, 170)

HEART_SIZE = (40, 36)
HEART_FILL = (225, 45, 70, 255)
HEART_RIM = (150, 20, 45, 255)
HEART_SHINE = (255, 170, 185, 255)


def star(draw, cx, cy, reach, waist, color):
    """A four-pointed star: points reach out on the axes, the sides pinched to waist."""
    points = []
    for i in range(8):
        angle = math.pi / 4 * i - math.pi / 2
        r = reach if i % 2 == 0 else waist
        points.append((cx + r * math.cos(angle), cy + r * math.sin(angle)))
    draw.polygon(points, fill=color)


def sparkle_frame(reach, brightness):
    """One frame: a dim wide star under a bright narrow one and a round core."""
    size = SPARKLE_SIZE * SUPER
    big = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    c = size / 2
    full = (size / 2 - SUPER) * reach
    glow = tuple(int(v * brightness * 0.45) for v in SPARKLE_COLOR) + (int(255 * brightness * 0.6),)
    core = tuple(int(v * brightness) for v in SPARKLE_COLOR) + (int(255 * brightness),)
    star(d, c, c, full, full * 0.3, glow)
    star(d, c, c, full * 0.8, full * 0.12, core)
    dot = full * 0.18
    d.ellipse((c - dot, c - dot, c + dot, c + dot), fill=(255, 255, 255, int(255 * brightness)))
    return big.resize((SPARKLE_SIZE, SPARKLE_SIZE), Image.LANCZOS)


def sparkle_strip():
    strip = Image.new("RGBA", (SPARKLE_SIZE * len(SPARKLE_FRAMES), SPARKLE_SIZE), (0, 0, 0, 0))
    for i, (reach, brightness) in enumerate(SPARKLE_FRAMES):
        strip.paste(sparkle_frame(reach, brightness), (i * SPARKLE_SIZE, 0))
    return strip


def heart_outline(w, h, inset):
    """Points of a heart filling w x h, pulled in by inset: the classic parametric curve."""
    points = []
    for i in range(200):
        t = 2 * math.pi * i / 200
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        # x runs -16..16 and y about -17..12; map onto the box, y pointing down.
        px = w / 2 + x / 16 * (w / 2 - inset)
        py = (12 - y) / 29.5 * (h - 2 * inset) + inset
        points.append((px, py))
    return points


def big_heart():
    w, h = HEART_SIZE[0] * SUPER, HEART_SIZE[1] * SUPER
    big = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    d.polygon(heart_outline(w, h, SUPER), fill=HEART_RIM)
    d.polygon(heart_outline(w, h, 3 * SUPER), fill=HEART_FILL)
    # A highlight on the upper left lobe.
    d.ellipse((w * 0.22, h * 0.16, w * 0.36, h * 0.3), fill=HEART_SHINE)
    return big.resize(HEART_SIZE, Image.LANCZOS)

THUNDER_SIZE = (40, 36)
CLOUD = (95, 95, 110, 255)
CLOUD_RIM = (50, 50, 60, 255)
BOLT = (255, 220, 60, 255)


def thunder_strip():
    """A dark cloud, twice: plain, then with a lightning bolt under it."""
    w, h = THUNDER_SIZE[0] * SUPER, THUNDER_SIZE[1] * SUPER
    strip = Image.new("RGBA", (THUNDER_SIZE[0] * 2, THUNDER_SIZE[1]), (0, 0, 0, 0))
    for frame in range(2):
        big = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        d = ImageDraw.Draw(big)
        for grow, colour in ((SUPER, CLOUD_RIM), (0, CLOUD)):
            for cx, cy, r in ((0.3, 0.38, 0.2), (0.55, 0.3, 0.24), (0.75, 0.42, 0.18), (0.5, 0.48, 0.2)):
                d.ellipse((w * (cx - r) - grow, h * (cy - r) - grow, w * (cx + r) + grow, h * (cy + r) + grow),
                          fill=colour)
        if frame == 1:
            d.polygon([(w * 0.52, h * 0.55), (w * 0.4, h * 0.78), (w * 0.5, h * 0.78), (w * 0.42, h * 0.98),
                       (w * 0.64, h * 0.7), (w * 0.54, h * 0.7), (w * 0.62, h * 0.55)], fill=BOLT)
        strip.paste(big.resize(THUNDER_SIZE, Image.LANCZOS), (frame * THUNDER_SIZE[0], 0))
    return strip


def think_icon():
    """Three rising thought bubbles, the last one large: a guest making up its mind."""
    w, h = 36 * SUPER, 36 * SUPER
    big = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    for cx, cy, r in ((0.2, 0.85, 0.07), (0.33, 0.7, 0.1), (0.6, 0.38, 0.34)):
        d.ellipse((w * (cx - r) - SUPER, h * (cy - r) - SUPER, w * (cx + r) + SUPER, h * (cy + r) + SUPER),
                  fill=CLOUD_RIM)
        d.ellipse((w * (cx - r), h * (cy - r), w * (cx + r), h * (cy + r)), fill=(250, 250, 250, 255))
    for i in range(3):
        x = w * (0.45 + 0.15 * i)
        d.ellipse((x - 2 * SUPER, h * 0.38 - 2 * SUPER, x + 2 * SUPER, h * 0.38 + 2 * SUPER), fill=CLOUD_RIM)
    return big.resize((36, 36), Image.LANCZOS)


COUNT_SIZE = 20
COUNT_BADGE = (250, 245, 225, 255)
COUNT_RIM = (120, 80, 40, 255)
COUNT_DIGIT = (70, 40, 20, 255)


def count_strip():
    """Ten badges with the digits 0 to 9, one frame each."""
    size = COUNT_SIZE * SUPER
    font = ImageFont.load_default()
    strip = Image.new("RGBA", (COUNT_SIZE * 10, COUNT_SIZE), (0, 0, 0, 0))
    for digit in range(10):
        big = Image.new("RGBA", (size, size), (0, 0, 0, 0))
        d = ImageDraw.Draw(big)
        d.ellipse((SUPER, SUPER, size - SUPER, size - SUPER), fill=COUNT_RIM)
        d.ellipse((3 * SUPER, 3 * SUPER, size - 3 * SUPER, size - 3 * SUPER), fill=COUNT_BADGE)
        frame = big.resize((COUNT_SIZE, COUNT_SIZE), Image.LANCZOS)
        # The bitmap font is drawn at its own size, so the digit stays crisp.
        d = ImageDraw.Draw(frame)
        text = str(digit)
        left, top, right, bottom = d.textbbox((0, 0), text, font=font)
        d.text(((COUNT_SIZE - (right - left)) / 2 - left, (COUNT_SIZE - (bottom - top)) / 2 - top), text,
               font=font, fill=COUNT_DIGIT)
        strip.paste(frame, (digit * COUNT_SIZE, 0))
    return strip


BAR_SIZE = (200, 16)
BAR_TROUGH = (60, 45, 35, 255)
BAR_INNER = (95, 75, 60, 255)
BAR_STRIPE = (130, 120, 110, 255)
BORDER_SIZE = (3, 16)
BORDER_DARK = (40, 28, 20, 255)
BORDER_LIGHT = (200, 180, 150, 255)
CALLOUT_SIZE = (48, 32)
CALLOUT_FILL = (255, 250, 235, 255)
CALLOUT_RIM = (90, 60, 40, 255)


def bar_trough(closed):
    """The bar's background: a dark rounded trough, or the same striped shut."""
    w, h = BAR_SIZE[0] * SUPER, BAR_SIZE[1] * SUPER
    big = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    d.rounded_rectangle((0, 0, w - 1, h - 1), radius=h // 2, fill=BAR_TROUGH)
    d.rounded_rectangle((2 * SUPER, 2 * SUPER, w - 2 * SUPER, h - 2 * SUPER), radius=h // 2 - 2 * SUPER,
                        fill=BAR_STRIPE if closed else BAR_INNER)
    if closed:
        for x in range(-h, w, 6 * SUPER):
            d.line((x, h, x + h, 0), fill=BAR_TROUGH, width=2 * SUPER)
    return big.resize(BAR_SIZE, Image.LANCZOS)


def bar_border(left):
    """A segment edge: a dark line with a light one on the side towards the segment."""
    image = Image.new("RGBA", BORDER_SIZE, (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    dark, light = (0, 1) if left else (2, 1)
    d.line((dark, 1, dark, BORDER_SIZE[1] - 2), fill=BORDER_DARK)
    d.line((light, 2, light, BORDER_SIZE[1] - 3), fill=BORDER_LIGHT)
    return image


def bar_fill():
    """White, so the bar's colour shows as it is; rounded like the trough's inside."""
    w, h = BAR_SIZE[0] * SUPER, BAR_SIZE[1] * SUPER
    big = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    d.rounded_rectangle((2 * SUPER, 2 * SUPER, w - 2 * SUPER, h - 2 * SUPER), radius=h // 2 - 2 * SUPER,
                        fill=(255, 255, 255, 255))
    return big.resize(BAR_SIZE, Image.LANCZOS)


def callout_bubble():
    """A rounded bubble with its tail at the bottom left."""
    w, h = CALLOUT_SIZE[0] * SUPER, CALLOUT_SIZE[1] * SUPER
    big = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    body = (SUPER, SUPER, w - SUPER, h * 0.75)
    tail = [(w * 0.2, h * 0.7), (w * 0.12, h - SUPER), (w * 0.38, h * 0.7)]
    d.rounded_rectangle(body, radius=8 * SUPER, fill=CALLOUT_RIM)
    d.polygon(tail, fill=CALLOUT_RIM)
    inner = (body[0] + 2 * SUPER, body[1] + 2 * SUPER, body[2] - 2 * SUPER, body[3] - 2 * SUPER)
    d.rounded_rectangle(inner, radius=6 * SUPER, fill=CALLOUT_FILL)
    d.polygon([(x, y - 2 * SUPER) for x, y in tail[:1]] + [(w * 0.15, h - 4 * SUPER), (w * 0.34, h * 0.7 - 2 * SUPER)],
              fill=CALLOUT_FILL)
    return big.resize(CALLOUT_SIZE, Image.LANCZOS)


def event_bar_art(out):
    bar_trough(False).save(os.path.join(out, "event_bar_empty.png"), optimize=True)
    bar_trough(True).save(os.path.join(out, "event_bar_closed.png"), optimize=True)
    bar_border(True).save(os.path.join(out, "event_bar_border_left.png"), optimize=True)
    bar_border(False).save(os.path.join(out, "event_bar_border_right.png"), optimize=True)
    bar_fill().save(os.path.join(out, "event_bar_fill.png"), optimize=True)
    callout_bubble().save(os.path.join(out, "event_callout.png"), optimize=True)


HUD_BAR_SIZE = (200, 20)
INDICATOR_SIZE = 20
CLOCK_SIZE = 48
BANNER_SIZE = (320, 72)
COIN_SIZE = 24
COIN_FRAMES = 8


def hud_bar():
    """The score bar's golden fill; the HUD clips it to the score."""
    w, h = HUD_BAR_SIZE[0] * SUPER, HUD_BAR_SIZE[1] * SUPER
    big = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    d.rounded_rectangle((0, 0, w - 1, h - 1), radius=h // 2, fill=(230, 170, 40, 255))
    d.rounded_rectangle((2 * SUPER, 2 * SUPER, w - 2 * SUPER, h // 2), radius=h // 4, fill=(250, 215, 110, 255))
    return big.resize(HUD_BAR_SIZE, Image.LANCZOS)


def indicator(star_color):
    """Two frames: a grey star below the score, a coloured one once it is reached."""
    strip = Image.new("RGBA", (2 * INDICATOR_SIZE, INDICATOR_SIZE), (0, 0, 0, 0))
    for frame, color in enumerate(((120, 120, 120, 255), star_color)):
        big = Image.new("RGBA", (INDICATOR_SIZE * SUPER,) * 2, (0, 0, 0, 0))
        c = INDICATOR_SIZE * SUPER / 2
        star(ImageDraw.Draw(big), c, c, c * 0.95, c * 0.4, color)
        strip.paste(big.resize((INDICATOR_SIZE,) * 2, Image.LANCZOS), (frame * INDICATOR_SIZE, 0))
    return strip


def clock_frame():
    size = CLOCK_SIZE * SUPER
    big = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    d.ellipse((0, 0, size - 1, size - 1), outline=(90, 60, 40, 255), width=4 * SUPER)
    return big.resize((CLOCK_SIZE,) * 2, Image.LANCZOS)


def clock_pointer():
    size = CLOCK_SIZE * SUPER
    big = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    d.polygon([(size / 2 - 2 * SUPER, size / 2), (size / 2, 6 * SUPER), (size / 2 + 2 * SUPER, size / 2)],
              fill=(60, 40, 30, 255))
    return big.resize((CLOCK_SIZE,) * 2, Image.LANCZOS)


def clock_ring(red):
    """A ring whose grey level rises clockwise from the top: the threshold empties it in turn."""
    image = Image.new("RGBA", (CLOCK_SIZE, CLOCK_SIZE), (0, 0, 0, 0))
    c = (CLOCK_SIZE - 1) / 2
    for y in range(CLOCK_SIZE):
        for x in range(CLOCK_SIZE):
            r = math.hypot(x - c, y - c)
            if c - 10 <= r <= c - 3:
                level = int(255 * ((math.atan2(x - c, c - y) / (2 * math.pi)) % 1.0))
                image.putpixel((x, y), (255, level, level, 255) if red else (level, level, level, 255))
    return image


def banner(text, color):
    w, h = BANNER_SIZE[0] * SUPER, BANNER_SIZE[1] * SUPER
    big = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    d.rounded_rectangle((0, 0, w - 1, h - 1), radius=16 * SUPER, fill=(90, 60, 40, 255))
    d.rounded_rectangle((3 * SUPER, 3 * SUPER, w - 3 * SUPER, h - 3 * SUPER), radius=13 * SUPER, fill=color)
    image = big.resize(BANNER_SIZE, Image.LANCZOS)
    text_mid(ImageDraw.Draw(image), (0, 0) + BANNER_SIZE, text, (255, 255, 255, 255))
    return image


def coin_strip():
    """A coin turning about its upright axis, narrowing and widening again."""
    strip = Image.new("RGBA", (COIN_SIZE * COIN_FRAMES, COIN_SIZE), (0, 0, 0, 0))
    for frame in range(COIN_FRAMES):
        size = COIN_SIZE * SUPER
        big = Image.new("RGBA", (size, size), (0, 0, 0, 0))
        half = max(SUPER, abs(math.cos(math.pi * frame / COIN_FRAMES)) * (size / 2 - SUPER))
        d = ImageDraw.Draw(big)
        d.ellipse((size / 2 - half, SUPER, size / 2 + half, size - SUPER), fill=(200, 140, 20, 255))
        d.ellipse((size / 2 - half * 0.7, 4 * SUPER, size / 2 + half * 0.7, size - 4 * SUPER), fill=(250, 205, 60, 255))
        strip.paste(big.resize((COIN_SIZE,) * 2, Image.LANCZOS), (frame * COIN_SIZE, 0))
    return strip


def hud_art(out):
    def save(image, name):
        image.save(os.path.join(out, name), optimize=True)

    save(hud_bar(), "score_bar.png")
    save(indicator((240, 200, 40, 255)), "target_indicator.png")
    save(indicator((250, 120, 200, 255)), "expert_indicator.png")
    save(clock_frame(), "clock_frame.png")
    save(clock_pointer(), "clock_pointer.png")
    save(clock_ring(False), "clock_ring.png")
    save(clock_ring(True), "clock_ring_red.png")
    save(banner("Target reached!", (60, 160, 60, 255)), "target_reached.png")
    save(banner("Expert reached!", (200, 80, 160, 255)), "expert_reached.png")
    save(banner("Target lost", (170, 60, 50, 255)), "target_lost.png")
    save(banner("Expert lost", (170, 60, 50, 255)), "expert_lost.png")
    save(coin_strip(), "rotate_coin.png")


TRAY_HEIGHT = 64
TRAY_END_WIDTH = 16
TRAY_PLACE_WIDTH = 64
TRAY_WOOD = (150, 95, 50, 255)
TRAY_RIM = (105, 60, 30, 255)
TRAY_SHINE = (185, 130, 80, 255)


def tray_piece(width, rounded_left, rounded_right):
    """One piece of the tray: the wooden board with its rim, rounded where it ends."""
    w, h = width * SUPER, TRAY_HEIGHT * SUPER
    # Drawn wider so a straight side runs on into the next piece.
    pad = 8 * SUPER
    big = Image.new("RGBA", (w + 2 * pad, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    left = pad if rounded_left else 0
    right = w + pad - 1 if rounded_right else w + 2 * pad - 1
    d.rounded_rectangle((left, 6 * SUPER, right, h - 6 * SUPER), radius=12 * SUPER, fill=TRAY_RIM)
    d.rounded_rectangle((left + 3 * SUPER, 9 * SUPER, right - 3 * SUPER, h - 9 * SUPER), radius=9 * SUPER,
                        fill=TRAY_WOOD)
    d.rectangle((left + 8 * SUPER, 12 * SUPER, right - 8 * SUPER, 15 * SUPER), fill=TRAY_SHINE)
    if not rounded_left and not rounded_right:
        cx, cy, r = pad + w // 2, h // 2, 22 * SUPER
        d.ellipse((cx - r, cy - r, cx + r, cy + r), outline=TRAY_SHINE, width=2 * SUPER)
    return big.crop((pad, 0, pad + w, h)).resize((width, TRAY_HEIGHT), Image.LANCZOS)


def tray_art(out):
    tray_piece(TRAY_END_WIDTH, True, False).save(os.path.join(out, "tray_left.png"), optimize=True)
    tray_piece(TRAY_PLACE_WIDTH, False, False).save(os.path.join(out, "tray_middle.png"), optimize=True)
    tray_piece(TRAY_END_WIDTH, False, True).save(os.path.join(out, "tray_right.png"), optimize=True)


COFFEE_SIZE = (64, 80)
# The machine's lamp and the cup's contents by state: off, brewing, ready, burnt.
COFFEE_STATES = [
    ((70, 70, 70, 255), None),
    ((255, 170, 40, 255), (120, 75, 40, 255)),
    ((80, 220, 90, 255), (90, 50, 25, 255)),
    ((230, 50, 40, 255), (30, 20, 15, 255)),
]
CAKE_FRAME = (72, 64)
CAKE_MAX = 5


def coffee_frame(state):
    """The coffee machine in one state: a steel body, its spout, a cup and the state lamp."""
    lamp, coffee = COFFEE_STATES[state]
    w, h = COFFEE_SIZE[0] * SUPER, COFFEE_SIZE[1] * SUPER
    big = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    s = SUPER
    d.rounded_rectangle((6 * s, 4 * s, 58 * s, 76 * s), radius=6 * s, fill=(90, 95, 105, 255))
    d.rounded_rectangle((10 * s, 8 * s, 54 * s, 30 * s), radius=4 * s, fill=(150, 155, 165, 255))
    d.ellipse((42 * s, 12 * s, 50 * s, 20 * s), fill=lamp)
    d.rectangle((28 * s, 30 * s, 36 * s, 40 * s), fill=(60, 60, 66, 255))
    d.rectangle((14 * s, 70 * s, 50 * s, 74 * s), fill=(60, 60, 66, 255))
    # The cup, with what it holds.
    d.rounded_rectangle((22 * s, 52 * s, 42 * s, 70 * s), radius=3 * s, fill=(245, 245, 240, 255))
    d.arc((38 * s, 56 * s, 48 * s, 66 * s), 270, 90, fill=(245, 245, 240, 255), width=2 * s)
    if coffee:
        d.rectangle((24 * s, 54 * s, 40 * s, 58 * s), fill=coffee)
    if state == 1:
        d.line((32 * s, 40 * s, 32 * s, 54 * s), fill=coffee, width=2 * s)
    if state in (2, 3):
        # Steam, or smoke when it burnt.
        puff = (235, 235, 235, 160) if state == 2 else (60, 55, 50, 200)
        for i, x in enumerate((26, 32, 38)):
            y = 40 - 3 * (i % 2)
            d.ellipse(((x - 3) * s, (y - 3) * s, (x + 3) * s, (y + 3) * s), fill=puff)
    return big.resize(COFFEE_SIZE, Image.LANCZOS)


def cake_frame(count):
    """The glass cake case holding count cakes."""
    w, h = CAKE_FRAME[0] * SUPER, CAKE_FRAME[1] * SUPER
    big = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    s = SUPER
    d.rounded_rectangle((2 * s, 6 * s, 70 * s, 62 * s), radius=6 * s, fill=(120, 80, 50, 255))
    d.rounded_rectangle((6 * s, 10 * s, 66 * s, 54 * s), radius=4 * s, fill=(200, 230, 240, 255))
    d.line((6 * s, 32 * s, 66 * s, 32 * s), fill=(150, 110, 80, 255), width=2 * s)
    # Three cakes on the top shelf, two below.
    places = [(16, 28), (36, 28), (56, 28), (24, 50), (48, 50)]
    for x, y in places[:count]:
        d.rounded_rectangle(((x - 8) * s, (y - 12) * s, (x + 8) * s, y * s), radius=3 * s,
                            fill=(240, 190, 200, 255))
        d.rectangle(((x - 8) * s, (y - 6) * s, (x + 8) * s, (y - 4) * s), fill=(150, 80, 60, 255))
        d.ellipse(((x - 2) * s, (y - 16) * s, (x + 2) * s, (y - 12) * s), fill=(220, 30, 50, 255))
    d.line((10 * s, 12 * s, 20 * s, 22 * s), fill=(255, 255, 255, 200), width=s)
    return big.resize(CAKE_FRAME, Image.LANCZOS)


def strip(frames):
    """Frames of one size side by side."""
    w, h = frames[0].size
    out = Image.new("RGBA", (w * len(frames), h), (0, 0, 0, 0))
    for i, frame in enumerate(frames):
        out.paste(frame, (i * w, 0))
    return out


def kitchen_art(out):
    strip([coffee_frame(state) for state in range(4)]).save(os.path.join(out, "coffee_machine.png"), optimize=True)
    strip([cake_frame(n) for n in range(CAKE_MAX + 1)]).save(os.path.join(out, "cake_display.png"), optimize=True)


DELETE_SIZE = 48
DELETE_FRAMES = 4
PRODUCT_ICON = 40


def delete_strip():
    """A grey puff that bursts out and fades, frame by frame."""
    frames = []
    for frame in range(DELETE_FRAMES):
        size = DELETE_SIZE * SUPER
        big = Image.new("RGBA", (size, size), (0, 0, 0, 0))
        d = ImageDraw.Draw(big)
        c = size / 2
        reach = (0.35 + 0.2 * frame) * c
        alpha = int(230 - 50 * frame)
        for i in range(7):
            angle = math.pi * 2 * i / 7 + frame * 0.3
            x, y = c + reach * math.cos(angle), c + reach * math.sin(angle)
            r = c * (0.28 - 0.04 * frame)
            d.ellipse((x - r, y - r, x + r, y + r), fill=(200, 200, 205, alpha))
        d.ellipse((c - reach * 0.6, c - reach * 0.6, c + reach * 0.6, c + reach * 0.6), fill=(235, 235, 240, alpha))
        frames.append(big.resize((DELETE_SIZE,) * 2, Image.LANCZOS))
    return strip(frames)


def merge_plus():
    """The start popup's plus between the product so far and the next ingredient."""
    size = 20 * SUPER
    big = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    d.rounded_rectangle((7 * SUPER, 1 * SUPER, 13 * SUPER, 19 * SUPER), radius=2 * SUPER, fill=(40, 150, 60, 255))
    d.rounded_rectangle((1 * SUPER, 7 * SUPER, 19 * SUPER, 13 * SUPER), radius=2 * SUPER, fill=(40, 150, 60, 255))
    return big.resize((20, 20), Image.LANCZOS)


def coffee_icon():
    size = PRODUCT_ICON * SUPER
    big = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    s = SUPER
    d.ellipse((4 * s, 28 * s, 36 * s, 36 * s), fill=(235, 235, 235, 255), outline=OUTLINE_DARK, width=s)
    d.rounded_rectangle((9 * s, 12 * s, 29 * s, 32 * s), radius=4 * s, fill=(250, 250, 250, 255),
                        outline=OUTLINE_DARK, width=s)
    d.ellipse((27 * s, 16 * s, 35 * s, 26 * s), outline=OUTLINE_DARK, width=2 * s)
    d.ellipse((11 * s, 13 * s, 27 * s, 17 * s), fill=(110, 60, 30, 255))
    for x in (14, 19, 24):
        d.arc(((x - 2) * s, 2 * s, (x + 2) * s, 10 * s), 90, 270, fill=(200, 200, 200, 255), width=s)
    return big.resize((PRODUCT_ICON,) * 2, Image.LANCZOS)


def cake_icon():
    size = PRODUCT_ICON * SUPER
    big = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    s = SUPER
    d.ellipse((3 * s, 30 * s, 37 * s, 37 * s), fill=(235, 235, 235, 255), outline=OUTLINE_DARK, width=s)
    d.rounded_rectangle((8 * s, 14 * s, 32 * s, 32 * s), radius=3 * s, fill=(240, 190, 200, 255),
                        outline=OUTLINE_DARK, width=s)
    d.rectangle((8 * s, 22 * s, 32 * s, 25 * s), fill=(150, 80, 60, 255))
    d.ellipse((17 * s, 8 * s, 23 * s, 14 * s), fill=(220, 30, 50, 255))
    return big.resize((PRODUCT_ICON,) * 2, Image.LANCZOS)


def tray_product_art(out):
    delete_strip().save(os.path.join(out, "delete.png"), optimize=True)
    merge_plus().save(os.path.join(out, "compound_merge_plus.png"), optimize=True)
    coffee_icon().save(os.path.join(out, "product_coffee.png"), optimize=True)
    cake_icon().save(os.path.join(out, "product_cake.png"), optimize=True)


SKIP_SIZE = (96, 32)
BADGE_SIZE = 176
BADGE_FRAMES = 4


def skip_button():
    """The story's skip button: normal, highlight, pressed and disabled stacked in one column."""
    w, h = SKIP_SIZE
    column = Image.new("RGBA", (w, h * 4), (0, 0, 0, 0))
    fills = [(70, 70, 70, 230), (110, 110, 110, 240), (40, 40, 40, 240), (60, 60, 60, 120)]
    for state, fill in enumerate(fills):
        big = Image.new("RGBA", (w * SUPER, h * SUPER), (0, 0, 0, 0))
        d = ImageDraw.Draw(big)
        d.rounded_rectangle((0, 0, w * SUPER - 1, h * SUPER - 1), radius=10 * SUPER, fill=(230, 230, 230, 255))
        d.rounded_rectangle((2 * SUPER, 2 * SUPER, (w - 2) * SUPER, (h - 2) * SUPER), radius=8 * SUPER, fill=fill)
        # Two arrow heads: skip ahead.
        for x in (w - 30, w - 18):
            d.polygon([(x * SUPER, 9 * SUPER), ((x + 10) * SUPER, 16 * SUPER), (x * SUPER, 23 * SUPER)],
                      fill=(255, 255, 255, 255 if state != 3 else 120))
        image = big.resize(SKIP_SIZE, Image.LANCZOS)
        d = ImageDraw.Draw(image)
        text_mid(d, (2, 0, w - 30, h), "SKIP", (255, 255, 255, 255 if state != 3 else 120))
        column.paste(image, (0, state * h))
    return column


def badge_strip():
    """The introduction badge: a golden rosette whose rays turn a little with each frame.

    The caption written over it is white bold type, turned and skewed, about 120 wide: the
    middle is a deep red disc wide enough to hold it, so the white reads."""
    strip = Image.new("RGBA", (BADGE_SIZE * BADGE_FRAMES, BADGE_SIZE), (0, 0, 0, 0))
    for frame in range(BADGE_FRAMES):
        size = BADGE_SIZE * SUPER
        big = Image.new("RGBA", (size, size), (0, 0, 0, 0))
        d = ImageDraw.Draw(big)
        c = size / 2
        points = []
        for i in range(32):
            angle = math.pi * 2 * i / 32 + frame * math.pi / 64
            r = c - SUPER if i % 2 == 0 else c * 0.8
            points.append((c + r * math.cos(angle), c + r * math.sin(angle)))
        d.polygon(points, fill=(235, 180, 40, 255))
        d.ellipse((c * 0.22, c * 0.22, size - c * 0.22, size - c * 0.22), fill=(255, 240, 200, 255))
        d.ellipse((c * 0.26, c * 0.26, size - c * 0.26, size - c * 0.26), fill=(190, 50, 35, 255))
        strip.paste(big.resize((BADGE_SIZE,) * 2, Image.LANCZOS), (frame * BADGE_SIZE, 0))
    return strip


def story_art(out):
    skip_button().save(os.path.join(out, "skip_movie_button.png"), optimize=True)
    badge_strip().save(os.path.join(out, "unlock_animaton.png"), optimize=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default="data/images/effects")
    parser.add_argument("--event-bar", metavar="DIR", help="also write the event bar's pictures there")
    parser.add_argument("--hud", metavar="DIR", help="also write the score HUD's pictures there")
    parser.add_argument("--tray", metavar="DIR", help="also write the tray's three pieces there")
    parser.add_argument("--story", metavar="DIR", help="also write the story's skip button and the introduction badge there")
    parser.add_argument("--kitchen", metavar="DIR", help="also write the coffee machine and the cake display there")
    parser.add_argument("--tray-products", metavar="DIR",
                        help="also write the thrown-away puff, the popup's plus and the product icons there")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    sparkle_strip().save(os.path.join(args.out, "sparkle.png"), optimize=True)
    big_heart().save(os.path.join(args.out, "big_heart.png"), optimize=True)
    count_strip().save(os.path.join(args.out, "item_count.png"), optimize=True)
    thunder_strip().save(os.path.join(args.out, "thunder.png"), optimize=True)
    think_icon().save(os.path.join(args.out, "think_icon.png"), optimize=True)
    if args.event_bar:
        os.makedirs(args.event_bar, exist_ok=True)
        event_bar_art(args.event_bar)
    if args.hud:
        os.makedirs(args.hud, exist_ok=True)
        hud_art(args.hud)
    if args.tray:
        os.makedirs(args.tray, exist_ok=True)
        tray_art(args.tray)
    if args.story:
        os.makedirs(args.story, exist_ok=True)
        story_art(args.story)
    if args.kitchen:
        os.makedirs(args.kitchen, exist_ok=True)
        kitchen_art(args.kitchen)
    if args.tray_products:
        os.makedirs(args.tray_products, exist_ok=True)
        tray_product_art(args.tray_products)


if __name__ == "__main__":
    main()
