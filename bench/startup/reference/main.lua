-- One textured draw and one text a frame; the second update runs after the first frame was
-- presented: it says so on standard output and ends the program.
local ticks = 0
local canvas

function love.load()
    canvas = love.graphics.newCanvas(64, 64)
end

function love.update()
    ticks = ticks + 1
    if ticks == 2 then
        io.stdout:write("first frame presented\n")
        io.stdout:flush()
        love.event.quit()
    end
end

function love.draw()
    love.graphics.draw(canvas, 10, 10)
    love.graphics.print("start-up", 10, 80)
end
