-- Scenes, dialogs, a day-end blueprint and the shifts for the game scene's tests. Room 1
-- shift 1 has two levels, every other shift one; a level script only names its class and
-- the properties a test needs.
scenes = scenes or {}
scenes.game = { class = "SceneGame" }
scenes.shop = { class = "Scene" }
scenes.calendar = { class = "Scene" }
dialogs = dialogs or {}
dialogs.ingame_menu = { class = "Dialog" }
dialogs.quit = { class = "Dialog", name = "CTEXT_QUESTION_QUIT" }
blueprints = blueprints or {}
blueprints.day_end = { class = "Sprite", name = "day_end" }
shifts = {
    { { { "levels/r1s1a.lua" }, { "levels/r1s1b.lua" } }, { { "levels/r1s2.lua" } },
      { { "levels/r1s3.lua" } }, { { "levels/r1s4.lua" } } },
    { { { "levels/r2s1.lua" } }, { { "levels/r2s2.lua" } }, { { "levels/r2s3.lua" } },
      { { "levels/r2s4.lua" } } },
}
