-- Day 4: the whole kitchen, with the pie topped with cream and berries.
loadfile("script/levels/room1_plan.lua")

room1Level({
    name = "room1_shift4",
    shift = 4,
    helpers = "chosen",
    shows = { "juice", "cakes", "oven", "cream", "berries" },
    -- The marks by difficulty (easy, normal, hard). The target at normal is what serving every
    -- group at a slow steady pace earns, whatever products a seed draws: 10 a product and a tip of
    -- 5 a group that pays before its patience has run down twice. Here 9 groups with 12 products
    -- make 12 x 10 + 9 x 5 = 165; the target is 10 below it, easy 30 below that and hard 20 above.
    -- The expert mark is the week as a skilled player plays it.
    targets = { target = { 125, 155, 175 }, expert = { 280, 300, 320 } },
    triggers = {
        { trigger = "group", delay = 2000, size = 2, place = "table" },
        { trigger = "group", delay = 8000, size = 1 },
        { trigger = "group", delay = 9000, size = 2, place = "table", products = 2 },
        { trigger = "group", delay = 9000, size = 1 },
        { trigger = "group", delay = 9000, size = 2, place = "table", steps = 2 },
        { trigger = "group", delay = 9000, size = 2 },
        { trigger = "group", delay = 9000, size = 1, place = "table" },
        { trigger = "group", delay = 10000, size = 2, place = "table", products = 2 },
        { trigger = "group", delay = 10000, size = 1 },
    },
    -- When a topped pie is first asked for and the oven has a pie: by the guest who asks, leaving
    -- the oven, the cream and the berries it names in sight.
    hints = {
        { id = "TOPPING", when = "asks", product = "#pie#cream#berries", madeFrom = "#pie",
          names = { "oven", "cream", "berries" } },
    },
    levelsWonForHigherDifficulty = 1,
})
