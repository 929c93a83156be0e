-- The reference harness's window: 800 x 600, vsync off, nothing the benchmark does not use.
function love.conf(t)
    t.identity = "bunnymark-reference"
    t.window.title = "bunnymark (reference)"
    t.window.width = 800
    t.window.height = 600
    t.window.vsync = 0
    t.window.resizable = false
    t.window.highdpi = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.physics = false
    t.modules.joystick = false
    t.modules.video = false
end
