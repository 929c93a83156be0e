-- The week ends: the hero looks back on it.
loadfile("script/levels/room1_plan.lua")

room1Level({
    name = "room1_shift4_story",
    shift = 4,
    story = "weekDone",
    helpers = "chosen",
    shows = { "juice", "cakes", "oven", "cream", "berries" },
    targets = { target = 0, expert = 0 },
})
