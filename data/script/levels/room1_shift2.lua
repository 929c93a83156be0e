-- Day 2: the first table guests, and cake from the display.
loadfile("script/levels/room1_plan.lua")

room1Level({
    name = "room1_shift2",
    shift = 2,
    shows = { "juice", "cakes" },
    -- The marks by difficulty (easy, normal, hard). The target at normal is what serving every
    -- group at a slow steady pace earns, whatever products a seed draws: 10 a product and a tip of
    -- 5 a group that pays before its patience has run down twice. Here 8 groups with 9 products
    -- make 9 x 10 + 8 x 5 = 130; the target is 10 below it, easy 30 below that and hard 20 above.
    -- The expert mark is the week as a skilled player plays it.
    targets = { target = { 90, 120, 140 }, expert = { 200, 230, 240 } },
    triggers = {
        { trigger = "group", delay = 2000, size = 1 },
        { trigger = "group", delay = 8000, size = 2, place = "table" },
        { trigger = "group", delay = 9000, size = 1 },
        { trigger = "group", delay = 10000, size = 2, place = "table", products = 2 },
        { trigger = "group", delay = 9000, size = 1 },
        { trigger = "group", delay = 10000, size = 1, place = "table" },
        { trigger = "group", delay = 9000, size = 2 },
        { trigger = "group", delay = 10000, size = 2, place = "table" },
    },
    -- Each when it first matters: the table guests coming in, the first cake asked for, the
    -- first table left dirty.
    hints = {
        { id = "TABLE", when = "tableGuests" },
        { id = "CAKES", when = "asks", product = "#cake" },
        { id = "DIRTY", when = "dirtyTable" },
    },
})
