-- The bunnymark's manifest: one 800 x 600 window where one unit is one pixel, frames as fast as
-- they come, the two trees the sprites and the controller live in, and nothing else (no sound,
-- no particles, no scenes). The driver program `bunnymark` starts the engine on this folder.

return {
    { name = "Application", gameId = "Bunnymark", widescreenContent = true, suppressAssert = true },
    -- A fixed seed for the engine's own generator; the script seeds math.random itself.
    { name = "Random", seed = { value = 1 } },
    { name = "GameTree" },
    { name = "AnimTree" },
    -- The built-for size equals the unit size equals the window: no scaling, no letterbox.
    { name = "GameWindow", width = 800, height = 600, unitWidth = 800, unitHeight = 600,
      builtForWidth = 800, builtForHeight = 600, fullScreenAllowed = false, fullScreen = false },
    { name = "InputHandler" },
    -- The engine reads no "vsync" key: the driver reads it from this entry and turns the swap
    -- interval off itself. The batch is as large as 16-bit indices reach (16,384 sprites), the
    -- size the reference harness batches to, so that both draw in the same number of calls.
    { name = "Renderer", vsync = false, vertices = 65536, clearColor = { r = 0.1, g = 0.1, b = 0.1 } },
    { name = "ResourceManager", files = {
        { file = "resources/bunnymark.lua" },
    } },
    -- 1000 / 2000 is 0 ms: no pacing between frames.
    { name = "TaskManager", maxFps = 2000 },
    -- Last, so that the controller it makes finds every component in place.
    { name = "Lua", files = {
        { file = "script/bunnymark.lua" },
    } },
}
