-- The shop's offers per room: where each item stands and how it unlocks (shopInfo), and its
-- price, its picture and the upgrade group buying it selects (shopDesc). Prices have a tag
-- image each, "pricetag_<price>:shop_scene"; the pictures are tools/make_shop_art.py's.
-- An item spans 22 px above its point (the tag's top) to 260 px below it (the buy button).

local giftWrap = { class = "Sprite", name = "gift", image = "gift_wrap:shop_scene", visible = false }

shopInfo = {
    {
        { x = 112, y = 140 },
        { x = 412, y = 140 },
        { x = 712, y = 140, unlockInShift = 3, gift = giftWrap },
        { x = 112, y = 426 },
        { x = 412, y = 426 },
        { x = 712, y = 426, unlockWithEpisode = 2, gift = giftWrap },
    },
}

-- What each item does once bought: factors and summands of the levels' values (on the level,
-- or on the named objects), and object variants chosen by the group's selection "upgrade"
-- (the levels' "objects" list those).
shopDesc = {
    {
        -- Brews sooner, and the deluxe machine stands in the kitchen.
        {
            price = 100,
            upgradeGroup = "coffee_machine",
            picture = "item_espresso_machine:shop_scene",
            valueMultipliers = { prepareDuration = { value = 0.6, object = "coffee" } },
        },
        -- Holds three more cakes and bakes them sooner.
        {
            price = 100,
            upgradeGroup = "cake_display",
            picture = "item_cake_display:shop_scene",
            valueAdders = { maxCakes = { value = 3, object = "cakes" } },
            valueMultipliers = { restockMs = { value = 0.75, object = "cakes" } },
        },
        -- The third table (a variant of the levels' slot "T3").
        { price = 200, upgradeGroup = "tables", picture = "item_third_table:shop_scene" },
        -- One more product on the tray.
        {
            price = 200,
            upgradeGroup = "tray",
            picture = "item_bigger_tray:shop_scene",
            valueAdders = { maxTraySize = { value = 1 } },
        },
        -- The new style: guests keep their patience longer in a nicer room.
        {
            price = 300,
            upgradeGroup = "floor",
            picture = "item_new_style:shop_scene",
            valueMultipliers = { moodDropTime = { value = 1.25 } },
        },
        -- Unwrapped once day 2 is won: plants and lamps, and happier guests tip more.
        {
            price = 300,
            upgradeGroup = "decoration",
            picture = "item_decoration:shop_scene",
            valueAdders = { tipHappy = { value = 5 }, tipExstatic = { value = 5 } },
        },
    },
}
