-- The shop's offers per room: where each item stands and how it unlocks (shopInfo), and its
-- price and the upgrade group buying it selects (shopDesc). Prices have a tag image each,
-- "pricetag_<price>:shop_scene".

local giftWrap = { class = "Sprite", name = "gift", image = "gift_wrap:shop_scene", visible = false }

shopInfo = {
    {
        { x = 112, y = 160 },
        { x = 412, y = 160 },
        { x = 712, y = 160, unlockInShift = 3, gift = giftWrap },
        { x = 112, y = 440 },
        { x = 412, y = 440 },
        { x = 712, y = 440, unlockWithEpisode = 2, gift = giftWrap },
    },
}

shopDesc = {
    {
        { price = 100, upgradeGroup = "coffee_machine" },
        { price = 100, upgradeGroup = "cake_display" },
        { price = 200, upgradeGroup = "tables" },
        { price = 200, upgradeGroup = "chairs" },
        { price = 300, upgradeGroup = "floor" },
        { price = 300, upgradeGroup = "decoration" },
    },
}
