-- The reference engine's start-up as the benchmark runs it: a window, the sound device, frames
-- as fast as they come.
function love.conf(t)
    t.identity = "startup-reference"
    t.window.title = "start-up (reference)"
    t.window.width = 800
    t.window.height = 600
    t.window.vsync = 0
end
