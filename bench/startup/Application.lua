-- The game's manifest as the start-up benchmark runs it: the same components in the same
-- order, frames as fast as they come, and a probe that reports the first present and ends
-- the program. The benchmark puts the game's own manifest beside it as Application.game.lua.
local components = dofile("script/Application.game.lua")
for _, component in ipairs(components) do
    if component.name == "Lua" then
        table.insert(component.files, { file = "script/StartupProbe.lua" })
    elseif component.name == "TaskManager" then
        component.maxFps = 1000
    end
end
return components
