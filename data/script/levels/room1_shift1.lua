-- Day 1: only counter guests, coffee and juice.
loadfile("script/levels/room1_plan.lua")

room1Level({
    name = "room1_shift1",
    shift = 1,
    shows = { "juice" },
    targets = { target = 150, expert = 260 },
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
    -- Ordering, the coffee, and taking the money once the first guest is ready to pay.
    hints = {
        { id = "ORDER", subject = "counter" },
        { id = "COFFEE", subject = "coffee" },
        -- The box below right of the counter and the arrow at its left, clear of the guests'
        -- balloons over it.
        { id = "PAY", subject = "counter", on = "Paying", pointAt = { x = 112, y = 64 },
          arrow = { type = "right", x = -2, y = 32 } },
    },
})
