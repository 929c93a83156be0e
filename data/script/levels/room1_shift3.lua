-- Day 3: the helper works, the oven bakes pies, and a courier shouts orders at the hatch.
loadfile("script/levels/room1_plan.lua")

room1Level({
    name = "room1_shift3",
    shift = 3,
    helpers = "chosen",
    shows = { "juice", "cakes", "oven", "hatch" },
    -- The marks by difficulty (easy, normal, hard). The target at normal is what serving every
    -- group at a slow steady pace earns, whatever products a seed draws: 10 a product and a tip of
    -- 5 a group that pays before its patience has run down twice. Here 8 groups with 10 products
    -- make 10 x 10 + 8 x 5 = 140; the target is 10 below it, easy 30 below that and hard 20 above.
    -- The expert mark is the week as a skilled player plays it.
    targets = { target = { 100, 130, 150 }, expert = { 300, 330, 350 } },
    event = "courier",
    triggers = {
        { trigger = "group", delay = 2000, size = 2, place = "table" },
        { trigger = "group", delay = 7000, size = 1 },
        { trigger = "group", delay = 9000, size = 2, place = "table", products = 2 },
        { trigger = "group", delay = 9000, size = 1 },
        { trigger = "group", delay = 9000, size = 1, place = "table" },
        { trigger = "group", delay = 9000, size = 2 },
        { trigger = "group", delay = 9000, size = 2, place = "table", products = 2 },
        { trigger = "group", delay = 10000, size = 1 },
    },
    -- The helper at work (pointed at the table it works at, for the helper chosen), the first
    -- pie asked for, the courier's first shout.
    hints = {
        { id = "CLEANER", when = "dirtyTable", needs = "cleaner" },
        { id = "ENTERTAINER", when = "seated", needs = "entertainer" },
        { id = "OVEN", when = "asks", product = "#pie" },
        { id = "EVENT", when = "shouted" },
    },
})
