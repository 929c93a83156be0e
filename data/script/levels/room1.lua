-- Room 1, the first dining room: a 16 x 12 floor of 64-pixel cells walled on three sides,
-- the kitchen along the top, one door on the left to come in and one on the right to leave.
-- The hero works behind the counter; guests come at the trigger times.

levelDesc = {
    class = "CuvLevel",
    layoutId = "room1",
    areaId = 1,
    heroId = "hero",
    -- The room's product icons are in "room1_icons"; they name the products it offers.
    resourceSection = "room1",
    kitchenAreaTopLeft = { x = 64, y = 64 },
    kitchenAreaBottomRight = { x = 960, y = 256 },
    grid = {
        class = "Grid",
        gridWidth = 16,
        gridHeight = 12,
        cellWidth = 64,
        cellHeight = 64,
        -- "#" walls and furniture, "*" the slow rug by the door.
        cells = {
            "################",
            "#..............#",
            "#..............#",
            "#.####.........#",
            "#..............#",
            "*..............*",
            "**.............*",
            "#..............#",
            "#..............#",
            "#..............#",
            "#..............#",
            "################",
        },
    },
    areas = {
        {
            class = "Room",
            name = "dining",
            areaId = 1,
            areas = { { x = 0, y = 0, width = 1024, height = 768 } },
            roomHeight = 64,
            queueOut = "counter",
            entranceList = { { x = 32, y = 352 } },
            exitList = { { x = 992, y = 352 } },
        },
    },
    objects = {
        -- The hero carries a plate while the tray holds products.
        { class = "Hero", name = "hero", base = "hero", x = 320, y = 160 },
        { class = "Counter", name = "counter", x = 128, y = 224 },
        -- The kitchen's ingredient buttons (script/kitchen.lua).
        { class = "CoffeeMachine", name = "coffee", x = 576, y = 104, image = "COFFEE_MACHINE", section = "gamescene" },
        { class = "CakeDisplay", name = "cakes", x = 704, y = 104, image = "CAKE_DISPLAY", section = "gamescene" },
    },
    view = { class = "View" },
    -- What every character starts from ("default"), then its "base" type: its pictures, the
    -- pause before it fidgets and how much of it a table hides while it sits.
    characterTypes = {
        default = {
            defaultSection = "chars",
            idleAnimTimeoutMin = 4000,
            idleAnimTimeoutMax = 9000,
            tableClipHeight = 30,
            sitOffset = { x = 0, y = 0 },
        },
        hero = { baseAnimation = "hero", idleAnimTimeoutMin = 6000, idleAnimTimeoutMax = 12000 },
        cust1 = { baseAnimation = "cust1" },
        cust2 = { baseAnimation = "cust2" },
    },
    trigger = {
        class = "TriggerSystem",
        triggers = {
            { trigger = "group", delay = 2000, size = 1 },
            { trigger = "group", delay = 8000, size = 2 },
            { trigger = "group", delay = 9000, size = 1 },
        },
    },
    -- By room, then by shift.
    storyTargetScores = {
        [1] = {
            [1] = { target = 300, expert = 500 },
            [2] = { target = 400, expert = 650 },
        },
    },
    -- More counted wins (or losses) in a row than these move the player's difficulty.
    levelsWonForHigherDifficulty = 2,
    levelsLostForLowerDifficulty = 2,
    values = {
        closeDelay = 60000,
        maxTraySize = 3,
    },
}

-- Values are plain numbers, or a list by difficulty of which this room uses the first.
function levelDesc:getDifficultyValue(entry)
    if type(entry) == "table" then
        return entry[1] or 0
    end
    return entry
end

-- Story scenes the task system asks for by name. Before the shift the room settles for a
-- moment; the other scenes are not written yet.
local storyScenes = {
    preShift = function(tasks)
        local scene = tasks:newAnimation({ name = "preShift" }, {})
        scene:add({ class = "LuaTask", duration = 500 })
        return scene
    end,
}

local function addStoryScenes(tasks)
    function tasks:createAnimation(name, root, params)
        local make = storyScenes[name]
        if make then
            return make(self)
        end
        return nil
    end
    function tasks:onAnimationStarted(animation)
    end
    function tasks:onAnimationFinished(animation)
    end
end

function levelDesc:onLevelInitialized()
    local room = self.currentRoom
    if room then
        room:onLevelInitialized()
    end
    if taskSystem then
        addStoryScenes(taskSystem)
    end
end

function levelDesc:onProductsInitialized()
end

function levelDesc:fireTrigger(name, params)
end

-- What the room's guests ask for when the level has no products of its own yet.
local fallbackMenu = { "#coffee", "#tea", "#cake" }

-- An order description of orderSteps courses of orderSize products each, drawn from the
-- products this room can make.
function levelDesc:createOrder(orderSteps, orderSize, customer)
    local menu = self.possibleProducts
    if not menu or #menu == 0 then
        menu = fallbackMenu
    end
    local steps = {}
    for s = 1, math.max(orderSteps or 1, 1) do
        local step = {}
        for i = 1, math.max(orderSize or 1, 1) do
            step[i] = menu[math.random(#menu)]
        end
        steps[s] = step
    end
    return { steps = steps }
end
