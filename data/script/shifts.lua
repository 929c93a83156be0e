-- The story: for each room its shifts, for each shift its levels in the order they are played
-- (the level's file; "story" marks a level that is told, not played). Room 1 is the first
-- week: four shifts, the second opened by the helper's choice, the last closed by the story.
shifts = {
    {
        { { "script/levels/room1_shift1.lua" } },
        { { "script/levels/room1_shift2_story.lua", story = true }, { "script/levels/room1_shift2.lua" } },
        { { "script/levels/room1_shift3.lua" } },
        { { "script/levels/room1_shift4.lua" }, { "script/levels/room1_shift4_story.lua", story = true } },
    },
}

-- The choices of the story: each option's picture (normal, highlighted), title and
-- description, and what the level's setUpgradeSelection receives.
choiceGroups = {
    room1_helper_type = {
        { img = "choice_cleaner:room1_icons", text = "CHOICE_CLEANER", desc = "CHOICE_CLEANER_DESC", id = "cleaner" },
        {
            img = "choice_entertainer:room1_icons",
            text = "CHOICE_ENTERTAINER",
            desc = "CHOICE_ENTERTAINER_DESC",
            id = "entertainer",
        },
    },
}
