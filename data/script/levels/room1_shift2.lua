-- Day 2: the first table guests, and cake from the display.
loadfile("script/levels/room1_plan.lua")

room1Level({
    name = "room1_shift2",
    shift = 2,
    shows = { "juice", "cakes" },
    -- The marks by difficulty (easy, normal, hard), from the week as a skilled player plays it.
    targets = { target = { 130, 160, 180 }, expert = { 200, 230, 240 } },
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
