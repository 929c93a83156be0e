-- Day 2 opens: two helpers try out and the player keeps one.
loadfile("script/levels/room1_plan.lua")

room1Level({
    name = "room1_shift2_story",
    shift = 2,
    story = "helperChoice",
    helpers = "both",
    shows = { "juice", "cakes" },
    targets = { target = 0, expert = 0 },
})
