-- Day 1: only counter guests, coffee and juice.
loadfile("script/levels/room1_plan.lua")

room1Level({
    name = "room1_shift1",
    shift = 1,
    shows = { "juice" },
    -- The marks by difficulty (easy, normal, hard). The target at normal is what serving every
    -- group at a slow steady pace earns, whatever products a seed draws: 10 a product and a tip of
    -- 5 a group that pays before its patience has run down twice. Here 8 groups of one product each
    -- make 8 x 10 + 8 x 5 = 120; the target is 10 below it, easy 30 below that and hard 20 above.
    -- The expert mark is the week as a skilled player plays it.
    targets = { target = { 80, 110, 130 }, expert = { 180, 200, 200 } },
    triggers = {
        { trigger = "group", delay = 2000, size = 1 },
        { trigger = "group", delay = 9000, size = 1 },
        { trigger = "group", delay = 9000, size = 2 },
        { trigger = "group", delay = 10000, size = 1 },
        { trigger = "group", delay = 9000, size = 1 },
        { trigger = "group", delay = 10000, size = 2 },
        { trigger = "group", delay = 9000, size = 1 },
        { trigger = "group", delay = 10000, size = 1 },
    },
    -- The loop a day is made of, one step at a time: a guest orders, the hero fetches what the
    -- guest asked for (the coffee or the juice tip, whichever comes first), the player serves,
    -- then takes the money; the other drink's tip waits until the loop is through.
    hints = {
        { id = "ORDER", when = "ordering" },
        { id = "COFFEE", key = "MAKE", when = "asks", product = "#coffee", after = "ORDER", again = "PAY" },
        { id = "JUICE", key = "MAKE", when = "asks", product = "#juice", after = "ORDER", again = "PAY" },
        { id = "SERVE", when = "serving", after = "MAKE" },
        -- The box below right of the counter and the arrow at its left, clear of the guests'
        -- balloons over it; the arrow stays while a guest waits to pay, until the money is taken.
        { id = "PAY", when = "paying", after = "SERVE", pointAt = { x = 112, y = 64 },
          arrow = { type = "right", x = -2, y = 32 } },
    },
})
