#!/bin/sh
# Draws the help pages that show the kitchen's own pictures (pages 4 to 8) with ImageMagick:
# the paper card of the other pages (tools/make_menu_art.py) with the game's art laid on it.
# Run from the repository's root: sh tools/make_help_pages.sh
set -eu
img=data/images
out=$img/menus
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The card: paper with the dark outline, rounded as the first three pages.
convert -size 440x200 xc:none -fill 'rgb(252,246,230)' -stroke 'rgb(58,36,20)' -strokewidth 3 \
    -draw 'roundrectangle 2,2 437,197 16,16' "$tmp/card.png"

# A frame of a picture cut in equal columns, scaled.
frame() { # file cols index scale out
    w=$(identify -format '%w' "$1"); h=$(identify -format '%h' "$1")
    cw=$((w / $2))
    convert "$1" -crop "${cw}x${h}+$(($3 * cw))+0" +repage -filter point -resize "$4%" "$5"
}
# The tray with products on it: its ends and one middle piece per product.
tray() { # out product...
    o=$1; shift
    set -- "$@"
    parts="$img/hud/tray_left.png"
    for _ in "$@"; do parts="$parts $img/hud/tray_middle.png"; done
    convert $parts "$img/hud/tray_right.png" +append "$tmp/tray.png"
    x=28
    for product in "$@"; do
        convert "$tmp/tray.png" "$img/kitchen/$product" -geometry "+$x+10" -composite "$tmp/tray.png"
        x=$((x + 64))
    done
    cp "$tmp/tray.png" "$o"
}
put() { # card picture x y
    convert "$1" "$2" -geometry "+$3+$4" -composite "$1"
}

# 4: the cake display full of cakes, and the tray with a cake and a coffee, one marked to go.
cp "$tmp/card.png" "$tmp/p4.png"
frame $img/kitchen/cake_display.png 6 5 200 "$tmp/cakes.png"
put "$tmp/p4.png" "$tmp/cakes.png" 30 36
tray "$tmp/tray4.png" product_cake.png product_coffee.png product_juice.png
put "$tmp/p4.png" "$tmp/tray4.png" 200 68
frame $img/kitchen/delete.png 4 0 100 "$tmp/delete.png"
put "$tmp/p4.png" "$tmp/delete.png" 348 76
convert "$tmp/p4.png" -depth 8 "PNG32:$out/help_page_4.png"

# 5: the oven with its pie ready, and the pie.
cp "$tmp/card.png" "$tmp/p5.png"
frame $img/kitchen/oven.png 4 2 200 "$tmp/oven.png"
put "$tmp/p5.png" "$tmp/oven.png" 60 20
convert $img/kitchen/product_pie.png -filter point -resize 200% "$tmp/pie.png"
put "$tmp/p5.png" "$tmp/pie.png" 300 60
convert "$tmp/p5.png" -depth 8 "PNG32:$out/help_page_5.png"

# 6: the cleaner and the entertainer either side of a table.
cp "$tmp/card.png" "$tmp/p6.png"
convert $img/characters/cleaner_down.png -filter point -resize 200% "$tmp/cleaner.png"
convert $img/characters/entertainer_down.png -filter point -resize 200% "$tmp/entertainer.png"
put "$tmp/p6.png" "$tmp/cleaner.png" 40 20
put "$tmp/p6.png" $img/room1/table.png 156 90
put "$tmp/p6.png" "$tmp/entertainer.png" 320 20
convert "$tmp/p6.png" -depth 8 "PNG32:$out/help_page_6.png"

# 7: a pie, plus cream, plus berries: the topped pie.
cp "$tmp/card.png" "$tmp/p7.png"
convert $img/kitchen/product_pie.png -filter point -resize 150% "$tmp/pie7.png"
convert $img/kitchen/product_pie_cream_berries.png -filter point -resize 200% "$tmp/topped.png"
put "$tmp/p7.png" "$tmp/pie7.png" 30 70
put "$tmp/p7.png" $img/kitchen/compound_merge_plus.png 100 90
put "$tmp/p7.png" $img/kitchen/cream_bowl.png 130 76
put "$tmp/p7.png" $img/kitchen/compound_merge_plus.png 196 90
put "$tmp/p7.png" $img/kitchen/berry_bowl.png 226 76
convert -size 40x24 xc:none -fill 'rgb(58,36,20)' -draw 'polygon 0,8 24,8 24,0 40,12 24,24 24,16 0,16' "$tmp/arrow.png"
put "$tmp/p7.png" "$tmp/arrow.png" 296 88
put "$tmp/p7.png" "$tmp/topped.png" 348 60
convert "$tmp/p7.png" -depth 8 "PNG32:$out/help_page_7.png"

# 8: the tray with a coffee and a juice, an arrow, and the hatch open with the courier's arm.
cp "$tmp/card.png" "$tmp/p8.png"
tray "$tmp/tray8.png" product_coffee.png product_juice.png
put "$tmp/p8.png" "$tmp/tray8.png" 30 68
put "$tmp/p8.png" "$tmp/arrow.png" 214 88
frame $img/room1/delivery_hatch.png 2 1 150 "$tmp/hatch.png"
put "$tmp/p8.png" "$tmp/hatch.png" 272 28
convert "$tmp/p8.png" -depth 8 "PNG32:$out/help_page_8.png"
