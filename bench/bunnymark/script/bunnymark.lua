-- The bunnymark: for each sprite count, that many sprites of one picture fly around the window,
-- moved every frame by one controller node's onTick; the frames of a fixed time are counted and
-- one line per count is printed. The reference harness (reference/main.lua) does the same.
--
-- The driver program hands over the global "bunnymark": clock() (a steady wall clock in
-- seconds), drawCalls() (GL draw calls of the previous frame), glStrings() (vendor, renderer,
-- version) and options (counts, seconds, cpu); with options.cpu also the CPU probes
-- (cpuStart, scriptBegin, scriptWrites, scriptEnd, cpuSummary).

local driver = bunnymark
local options = driver.options
local counts = options.counts
local seconds = options.seconds

-- The picture is 26 x 37 in an 800 x 600 window.
local maxX, maxY = 774, 563

-- Positions are written through the x and y properties: the bridge benchmark of node scripts
-- measured the property write cheaper than the setX / setY methods.
local sprites, xs, ys, vxs, vys = {}, {}, {}, {}, {}
local count = 0
local container = nil
local countIndex = 0

-- "start": nothing made yet; "created": the sprites were made this frame; "counting": frames are
-- counted from t0 on.
local phase = "start"
local t0, last, frames = 0, 0, 0

local function makeSprites(n)
    if container then
        container:removeFromParent()
    end
    container = gameTree:newChild({ class = "GameNode", name = "bunnies" })
    for i = 1, n do
        local x, y = math.random(0, maxX), math.random(0, maxY)
        xs[i], ys[i] = x, y
        vxs[i], vys[i] = math.random(-200, 200), math.random(-200, 200)
        sprites[i] = container:newChild({ class = "Sprite", image = "bunny:bunnymark", anchor = "topLeft",
                                          x = x, y = y })
    end
    for i = n + 1, count do
        sprites[i], xs[i], ys[i], vxs[i], vys[i] = nil, nil, nil, nil, nil
    end
    count = n
end

local function move(dt)
    local sprites, xs, ys, vxs, vys = sprites, xs, ys, vxs, vys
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
        local sprite = sprites[i]
        sprite.x = x
        sprite.y = y
    end
end

-- The same move in two passes for the --cpu split: the Lua of the move, then the writes into the
-- nodes through the bridge, each timed by the driver.
local function moveInTwoPasses(dt)
    local sprites, xs, ys, vxs, vys = sprites, xs, ys, vxs, vys
    driver.scriptBegin()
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
    driver.scriptWrites()
    for i = 1, count do
        local sprite = sprites[i]
        sprite.x = xs[i]
        sprite.y = ys[i]
    end
    driver.scriptEnd()
end

-- The next count's sprites, or the end after the last count.
local function nextCount()
    countIndex = countIndex + 1
    local n = counts[countIndex]
    if not n then
        qvf.exitApp()
        phase = "done"
        return
    end
    makeSprites(n)
    phase = "created"
end

local function onTick(self, ms)
    local now = driver.clock()
    if phase == "start" then
        local gl = driver.glStrings()
        print("GL vendor:   " .. gl.vendor)
        print("GL renderer: " .. gl.renderer)
        print("GL version:  " .. gl.version)
        nextCount()
        return
    end
    if phase == "created" then
        -- The frame that drew the new sprites for the first time is not counted.
        t0, last, frames = now, now, 0
        if options.cpu then
            driver.cpuStart()
        end
        phase = "counting"
        return
    end
    if phase ~= "counting" then
        return
    end
    if options.cpu and options.oneLoop then
        driver.scriptBegin()
        move(now - last)
        driver.scriptEnd()
    elseif options.cpu then
        moveInTwoPasses(now - last)
    else
        move(now - last)
    end
    last = now
    frames = frames + 1
    if now - t0 >= seconds then
        print(string.format("%-6s N=%6d  %7.1f fps  drawcalls/frame=%d", "draw", count, frames / (now - t0),
                            driver.drawCalls()))
        if options.cpu then
            print(driver.cpuSummary(count))
        end
        nextCount()
    end
end

-- Seeded once, so every run places and moves the same sprites.
math.randomseed(12345)
gameTree:newChild({ class = "GameNode", name = "controller", onTick = onTick })
