-- The bunnymark in the reference engine, step for step as ../script/bunnymark.lua does it:
-- for each count, that many sprites of ../images/bunny.png bounce around the window, moved by
-- the wall-clock time between frames and drawn one love.graphics.draw each ("draw" mode); the
-- frames of a fixed time are counted and the same line is printed.
--
-- Run by ../run --reference (interleaved with the engine's run): love <this folder>
-- [--counts N,N,...] [--seconds S] [--fixed-clock] [--callgrind].
--   --fixed-clock  the clock advances 1/60 s a frame, as the engine driver's --fixed-clock
--   --callgrind    run by ../callgrind under valgrind: the frames draw into a 1 x 1 viewport (as
--                  the driver's --cpu), and the counted frames of each count are marked for
--                  callgrind by two libc calls no other code makes in the loop: os.difftime
--                  (callgrind's --zero-before=difftime) when counting starts and os.clock
--                  (--dump-before=clock) when it ends

local counts = { 1000, 5000, 10000, 20000, 50000 }
local seconds = 2
local maxX, maxY = 774, 563
local fixedClock, callgrind = false, false
local fixedNow = 0
local glViewport = nil

local image
local sprites, xs, ys, vxs, vys = {}, {}, {}, {}, {}
local count = 0
local countIndex = 0
local phase = "start"
local t0, last, frames = 0, 0, 0
local drawCalls = 0

local function readOptions(args)
    local i = 1
    while args[i] do
        if args[i] == "--counts" and args[i + 1] then
            counts = {}
            for n in args[i + 1]:gmatch("%d+") do
                counts[#counts + 1] = tonumber(n)
            end
            i = i + 1
        elseif args[i] == "--seconds" and args[i + 1] then
            seconds = tonumber(args[i + 1]) or seconds
            i = i + 1
        elseif args[i] == "--fixed-clock" then
            fixedClock = true
        elseif args[i] == "--callgrind" then
            callgrind = true
        end
        i = i + 1
    end
end

-- The picture lies outside this folder, which is all love.filesystem reads.
local function loadImage(path)
    local file = assert(io.open(path, "rb"))
    local bytes = file:read("*a")
    file:close()
    return love.graphics.newImage(love.image.newImageData(love.filesystem.newFileData(bytes, "bunny.png")))
end

local function makeSprites(n)
    for i = 1, n do
        xs[i], ys[i] = math.random(0, maxX), math.random(0, maxY)
        vxs[i], vys[i] = math.random(-200, 200), math.random(-200, 200)
    end
    for i = n + 1, count do
        xs[i], ys[i], vxs[i], vys[i] = nil, nil, nil, nil
    end
    count = n
end

local function move(dt)
    local xs, ys, vxs, vys = xs, ys, vxs, vys
    for i = 1, count do
        local x = xs[i] + vxs[i] * dt
        local y = ys[i] + vys[i] * dt
        if x < 0 or x > maxX then
            vxs[i] = -vxs[i]
        end
        if y < 0 or y > maxY then
            vys[i] = -vys[i]
        end
        xs[i] = x
        ys[i] = y
    end
end

local function nextCount()
    countIndex = countIndex + 1
    local n = counts[countIndex]
    if not n then
        love.event.quit()
        phase = "done"
        return
    end
    makeSprites(n)
    phase = "created"
end

function love.load(args)
    io.stdout:setvbuf("line")
    readOptions(args or arg or {})
    local here = love.filesystem.getSource()
    image = loadImage(here .. "/../images/bunny.png")
    math.randomseed(12345)
    if callgrind then
        -- LÖVE sets no viewport smaller than its target: the GL call is made through the FFI.
        local ffi = require("ffi")
        ffi.cdef("void glViewport(int x, int y, int width, int height);")
        glViewport = ffi.load("libGL.so.1").glViewport
    end
end

function love.update()
    local now = love.timer.getTime()
    if fixedClock then
        now = fixedNow
        fixedNow = fixedNow + 1 / 60
    end
    if phase == "start" then
        local _, version, vendor, device = love.graphics.getRendererInfo()
        print("GL vendor:   " .. vendor)
        print("GL renderer: " .. device)
        print("GL version:  " .. version)
        nextCount()
        return
    end
    if phase == "created" then
        t0, last, frames = now, now, 0
        phase = "counting"
        if callgrind then
            os.difftime(0, 0)
        end
        return
    end
    if phase ~= "counting" then
        return
    end
    move(now - last)
    last = now
    frames = frames + 1
    if now - t0 >= seconds then
        if callgrind then
            os.clock()
            print(string.format("callgrind N=%d frames=%d", count, frames))
        end
        print(string.format("%-6s N=%6d  %7.1f fps  drawcalls/frame=%d", "draw", count, frames / (now - t0), drawCalls))
        nextCount()
    end
end

function love.draw()
    if glViewport then
        glViewport(0, 0, 1, 1)
    end
    local draw, xs, ys = love.graphics.draw, xs, ys
    for i = 1, count do
        draw(image, xs[i], ys[i])
    end
    drawCalls = love.graphics.getStats().drawcalls
end

-- The stock loop without its 1 ms sleep per frame: the engine's run paces nothing either.
function love.run()
    if love.load then
        love.load(love.arg.parseGameArguments(arg), arg)
    end
    if love.timer then
        love.timer.step()
    end
    return function()
        love.event.pump()
        for name, a, b, c, d, e, f in love.event.poll() do
            if name == "quit" then
                return a or 0
            end
            love.handlers[name](a, b, c, d, e, f)
        end
        if love.timer then
            love.timer.step()
        end
        love.update()
        if love.graphics.isActive() then
            love.graphics.origin()
            love.graphics.clear(0.1, 0.1, 0.1)
            love.draw()
            love.graphics.present()
        end
    end
end
