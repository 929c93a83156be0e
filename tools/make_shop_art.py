#!/usr/bin/python3
"""Draws the shop's item pictures from the room's own art: what each offer puts in the room.

Run by hand with Debian's python3-pil, from the repository's root, after the tools whose
pictures it reuses (make_room_art.py, make_table_art.py, make_effect_art.py):
    tools/make_shop_art.py --root data
writes data/images/shop/item_<name>.png (160 x 96, section "shop_scene") for the rows of ITEMS
and prints their resource-list entries; data/script/shop.lua names each item's picture.
Each picture is the room's object scaled to fit on a round light ground, so the shop shows
the very machine, display or table that buying it brings. Same bytes on every run.
"""

import argparse
import os

from PIL import Image, ImageDraw

SIZE = (160, 96)
GROUND = (255, 250, 236, 255)
RIM = (214, 190, 150, 255)


def frame(path, cols, index):
    """Frame index of a strip of cols frames side by side."""
    strip = Image.open(path).convert("RGBA")
    w = strip.width // cols
    return strip.crop((index * w, 0, (index + 1) * w, strip.height))


def fit(picture, width, height):
    """Scaled down (never up past twice) to fit width x height, its proportions kept."""
    scale = min(width / picture.width, height / picture.height, 2.0)
    size = (max(1, round(picture.width * scale)), max(1, round(picture.height * scale)))
    return picture.resize(size, Image.LANCZOS)


def on_ground(*parts):
    """A light oval ground with the parts, (picture, centre x, bottom y), laid over it in turn."""
    image = Image.new("RGBA", SIZE, (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    d.ellipse((6, 58, SIZE[0] - 7, SIZE[1] - 3), fill=RIM)
    d.ellipse((10, 4, SIZE[0] - 11, SIZE[1] - 9), fill=GROUND)
    for picture, cx, bottom in parts:
        image.alpha_composite(picture, (int(cx - picture.width / 2), int(bottom - picture.height)))
    return image


def espresso(root):
    machine = fit(frame(os.path.join(root, "images/kitchen/coffee_machine_deluxe.png"), 4, 2), 120, 86)
    return on_ground((machine, SIZE[0] / 2, SIZE[1] - 6))


def cake_display(root):
    display = fit(frame(os.path.join(root, "images/kitchen/cake_display_big.png"), 9, 8), 140, 80)
    return on_ground((display, SIZE[0] / 2, SIZE[1] - 10))


def third_table(root):
    table = fit(Image.open(os.path.join(root, "images/room1/table.png")).convert("RGBA"), 100, 60)
    chair = fit(Image.open(os.path.join(root, "images/room1/chair.png")).convert("RGBA"), 30, 44)
    return on_ground((chair, 22, SIZE[1] - 12), (chair.transpose(Image.FLIP_LEFT_RIGHT), SIZE[0] - 22, SIZE[1] - 12),
                     (table, SIZE[0] / 2, SIZE[1] - 8))


def bigger_tray(root):
    left = Image.open(os.path.join(root, "images/hud/tray_left.png")).convert("RGBA")
    middle = Image.open(os.path.join(root, "images/hud/tray_middle.png")).convert("RGBA")
    right = Image.open(os.path.join(root, "images/hud/tray_right.png")).convert("RGBA")
    places = 3
    tray = Image.new("RGBA", (left.width + places * middle.width + right.width, middle.height), (0, 0, 0, 0))
    tray.alpha_composite(left, (0, 0))
    for k in range(places):
        tray.alpha_composite(middle, (left.width + k * middle.width, 0))
    tray.alpha_composite(right, (left.width + places * middle.width, 0))
    products = ["product_coffee.png", "product_cake.png", "product_juice.png"]
    for k, name in enumerate(products):
        product = Image.open(os.path.join(root, "images/kitchen", name)).convert("RGBA")
        x = left.width + k * middle.width + (middle.width - product.width) // 2
        tray.alpha_composite(product, (x, (middle.height - product.height) // 2))
    return on_ground((fit(tray, 140, 70), SIZE[0] / 2, SIZE[1] - 14))


def new_style(root):
    floor = Image.open(os.path.join(root, "images/room1/room1_floor_fancy.png")).convert("RGBA")
    # A corner of the restyled room where its wall meets its floor.
    piece = floor.crop((64, 96, 64 + 320, 96 + 192)).resize((120, 72), Image.LANCZOS)
    d = ImageDraw.Draw(piece)
    d.rectangle((0, 0, piece.width - 1, piece.height - 1), outline=(58, 36, 20, 255), width=3)
    return on_ground((piece, SIZE[0] / 2, SIZE[1] - 12))


def decoration(root):
    plants = fit(Image.open(os.path.join(root, "images/room1/decoration_plants.png")).convert("RGBA"), 60, 86)
    return on_ground((plants, SIZE[0] / 2 - 32, SIZE[1] - 6), (plants, SIZE[0] / 2 + 32, SIZE[1] - 6))


# id (also the file's name), painter: the items of room 1 in the shop's order.
ITEMS = [
    ("item_espresso_machine", espresso),
    ("item_cake_display", cake_display),
    ("item_third_table", third_table),
    ("item_bigger_tray", bigger_tray),
    ("item_new_style", new_style),
    ("item_decoration", decoration),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default="data")
    root = parser.parse_args().root
    for ident, painter in ITEMS:
        name = "images/shop/%s.png" % ident
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        painter(root).save(path, optimize=True)
        print('    ["%s"] = { class = "Image", id = "%s", sections = "shop_scene" },' % (name, ident))


if __name__ == "__main__":
    main()
