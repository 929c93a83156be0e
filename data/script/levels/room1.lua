-- Room 1, the first dining room: a 16 x 12 floor of 64-pixel cells walled on three sides,
-- the kitchen along the top, one door on the left to come in and one on the right to leave.
-- The hero works behind the counter; guests come at the trigger times.

-- The staff go home when their class asks them to, unless work waits for them: a new walk
-- would cancel it. The follow character's home is the spot nearest the hero.
local function walkHome(self)
    if not taskSystem or taskSystem:hasTaskFor(self) then
        return
    end
    taskSystem:addTask({ class = "WalkToTask", actor = self, target = self.waitPosition })
end

-- The cleaner takes the dirty tables once the shift has begun; until then the hero cleans.
local function cleanerWorks(self)
    return self.onDuty == true
end

-- Where a tip's box points at a thing of the room, in the thing's own coordinates: the box
-- hangs from that point away from it (below a point in the window's upper half, above one in
-- the lower half), so the point lies outside the thing, on the side the box takes. A machine
-- of the kitchen along the top is pointed at from just below the worktop it stands on; a
-- table (standing on the middle of its bottom edge) from above its seated guests' heads,
-- still in the lower half, so that the box stays above them.
machineHintPosition = { x = 0, y = 110 }
tableHintPosition = { x = 40, y = -120 }

-- The kitchen's machines stand against its back wall, so whoever walks the walkway in front
-- of them (its cells' middle row is y 160, the work spots y 188) passes in front, never behind:
-- their depth is taken this far above their feet, above the walkway's top.
machineFloor = -64

levelDesc = {
    class = "CuvLevel",
    layoutId = "room1",
    areaId = 1,
    heroId = "hero",
    -- The section of the room's own pictures: furniture, plates, icons; its product icons are
    -- in "room1_icons".
    resourceSection = "room1",
    -- A click on the kitchen's floor sends the hero back here, to where the day starts: at the
    -- back of the walkway, in front of the oven and the cream bowl (machineFloor), his feet
    -- clear of the balloons over the counter's line.
    heroPosition = { x = 320, y = 160 },
    kitchenAreaTopLeft = { x = 64, y = 64 },
    kitchenAreaBottomRight = { x = 960, y = 256 },
    grid = {
        class = "Grid",
        gridWidth = 16,
        gridHeight = 12,
        cellWidth = 64,
        cellHeight = 64,
        -- "#" walls and furniture, "*" the slow rug by the door. The top two rows are the HUD's
        -- strip and the kitchen's back wall: nobody stands there, or they would be drawn over
        -- the HUD.
        cells = {
            "################",
            "################",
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
            queueIn = "entry",
            queueOut = "counter",
            entranceList = { { x = 32, y = 352 } },
            exitList = { { x = 992, y = 352 } },
        },
    },
    objects = {
        -- The hero carries a plate while the tray holds products.
        { class = "Hero", name = "hero", base = "hero", x = 320, y = 160 },
        -- The cleaner waits by the kitchen's right end and cleans the dirty tables.
        {
            class = "StationaryCharacter",
            name = "cleaner",
            base = "cleaner",
            x = 832,
            y = 160,
            isWorkActive = cleanerWorks,
            backToWaitPosition = walkHome,
        },
        -- The entertainer keeps near the hero, at one of the kitchen's spots.
        {
            class = "FollowCharacter",
            name = "entertainer",
            base = "entertainer",
            x = 448,
            y = 160,
            followObject = "hero",
            waitPositions = { { x = 448, y = 160 }, { x = 704, y = 160 }, { x = 448, y = 288 } },
            backToWaitPosition = walkHome,
        },
        -- Guests pay here, lining up to the right of it.
        {
            class = "Counter",
            name = "counter",
            x = 128,
            y = 224,
            image = "desk:room1",
            -- Some 1.6 places apart, so that the order balloons of neighbours in the line (one
            -- guest's, 80 wide, beside a pair's, 112) stand a little apart, not over each other.
            queueDesc = {
                class = "Queue",
                positions = { { { x = 224, y = 320 }, { x = 328, y = 320 }, { x = 432, y = 320 } } },
            },
            workPositions = { { x = 128, y = 160 } },
            -- The bag a served counter order leaves on the counter, one per queue line.
            bag1 = "counter_bag1",
        },
        { class = "SpriteExt", name = "counter_bag1", x = 160, y = 200, image = "counter_bag:room1", visible = false },
        -- Guests coming in wait here to be seated, in two lines from the door.
        {
            class = "Desk",
            name = "entry",
            x = 160,
            y = 480,
            image = "desk:room1",
            queueDesc = {
                class = "Queue",
                autoSort = true,
                positions = {
                    { { x = 224, y = 416 }, { x = 160, y = 416 }, { x = 96, y = 416 } },
                    { { x = 224, y = 544 }, { x = 160, y = 544 }, { x = 96, y = 544 } },
                },
            },
            workPositions = { { x = 288, y = 416 }, { x = 288, y = 544 } },
        },
        -- The one table and its two chairs; the hero cleans it from below. Tables and chairs
        -- stand on the middle of their bottom edge, as the characters do: overheads go to the
        -- middle of the table's top, a seated guest's feet just above the chair's foot. The
        -- chairs stand a little behind the table, which draws its guests' upper halves.
        {
            class = "Table",
            name = "T",
            x = 640,
            y = 512,
            anchor = "bottom",
            image = "table:room1",
            workPos = { x = 640, y = 576 },
            entertainPosition = { x = 640, y = 576 },
            sparklePosition = { x = 640, y = 470 },
            cleanDirection = "up",
            hintDialogPosition = tableHintPosition,
        },
        {
            class = "Chair",
            name = "T_chair1",
            x = 560,
            y = 508,
            anchor = "bottom",
            image = "chair:room1",
            characterPos = { x = 0, y = -8 },
            direction = "right",
            platePosition = { x = 48, y = -56 },
            workPos = { x = 560, y = 576 },
        },
        {
            class = "Chair",
            name = "T_chair2",
            x = 720,
            y = 508,
            anchor = "bottom",
            image = "chair:room1",
            characterPos = { x = 0, y = -8 },
            direction = "left",
            platePosition = { x = -48, y = -56 },
            workPos = { x = 720, y = 576 },
        },
        -- The kitchen's ingredient buttons (script/kitchen.lua). The hero works at each from
        -- the kitchen's walkway just in front of it: below the HUD's strip, and drawn over the
        -- machine rather than behind it (machineFloor).
        { class = "CoffeeMachine", name = "coffee", x = 576, y = 104, image = "COFFEE_MACHINE", section = "gamescene",
          workPos = { x = 608, y = 188 }, floor = machineFloor, hintDialogPosition = machineHintPosition },
        { class = "CakeDisplay", name = "cakes", x = 704, y = 104, image = "CAKE_DISPLAY", section = "gamescene",
          workPos = { x = 740, y = 188 }, floor = machineFloor, hintDialogPosition = machineHintPosition },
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
        -- The guests' pace, in ms: how long they read the menu before ordering, how long they
        -- eat, how long they wait at a dirty table before giving up (the wait stands still
        -- while someone cleans it); and the frame times of their seated strips, which play
        -- only with one.
        cust1 = {
            baseAnimation = "cust1",
            thinkTime = 3000,
            eatTime = 5000,
            waitAtDirtyTableTime = 10000,
            readFrameTime = 700,
            orderFrameTime = 400,
            drinkFrameTime = 450,
        },
        cust2 = {
            baseAnimation = "cust2",
            thinkTime = 2500,
            eatTime = 6000,
            waitAtDirtyTableTime = 10000,
            readFrameTime = 800,
            orderFrameTime = 350,
            drinkFrameTime = 500,
        },
        -- The staff wear the guests' pictures until they have their own.
        cleaner = { baseAnimation = "cust2" },
        entertainer = { baseAnimation = "cust1" },
    },
    -- How a guest at a table takes each product: a cup lifted or a fork to the mouth.
    productSettings = {
        ["#coffee"] = { consumeAnimation = "drink" },
        ["#juice"] = { consumeAnimation = "drink" },
        ["#cake"] = { consumeAnimation = "eat" },
        ["#pie"] = { consumeAnimation = "eat" },
        ["#pie#cream#berries"] = { consumeAnimation = "eat" },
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
        cleanDuration = 1500,
        entertainDuration = 3000,
        -- The guests' patience: a mood step lost every 12 seconds of waiting (14 easy, 10
        -- hard), longer at a table and in the pay queue.
        moodDropTime = { 14000, 12000, 10000 },
        tableStartMoodDropTimeMultiplier = 2,
        queueMoodDurationMultiplier = 1.5,
        -- Money: per product, the bonuses of a whole order at once and of orders in a row, and
        -- the tips by mood ("Exstatic" the best); a penalty when a group leaves angry.
        moneyPerProduct = 10,
        moneyFloaterDelay = 400,
        moneyFullOrderAtOncePerProduct = 5,
        moneyCustomerChain2 = 5,
        moneyCustomerChain3 = 10,
        moneyCustomerChain4 = 15,
        moneyCustomerChain5 = 20,
        tipExstatic = 15,
        tipHappy = 10,
        tipNormal = 5,
        moneyAngryCustomerLeaves = -10,
    },
}

-- Values are plain numbers, or a list by difficulty (easy, normal, hard) of which the player's
-- is used; a shorter list gives its last entry.
function levelDesc:getDifficultyValue(entry)
    if type(entry) ~= "table" then
        return entry
    end
    local index = 2
    if player and type(player.difficultyFrac) == "number" then
        index = math.floor(player.difficultyFrac * 2 + 0.5) + 1
    end
    return entry[math.min(math.max(index, 1), #entry)] or 0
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
    -- The room vetoes no task and needs no word of their ends.
    function tasks:onTaskStart(task)
    end
    function tasks:onTaskFinish(task)
    end
    function tasks:onTaskCancel(task)
    end
end

function levelDesc:onLevelInitialized()
    local room = self.currentRoom
    if room then
        room:onLevelInitialized()
    end
    -- The desks' queues and the tables' chairs are found by name, now that everything exists:
    -- every desk and table of the level, the ones a level adds to the layout included.
    for _, object in ipairs(self:getObjects() or {}) do
        if isKindOf(object, "Desk") or isKindOf(object, "Table") then
            object:onLevelInitialized()
        end
    end
    if taskSystem then
        addStoryScenes(taskSystem)
    end
    self.cleaner = self:getObject("cleaner")
    self.entertainer = self:getObject("entertainer")
end

function levelDesc:onProductsInitialized()
end

-- As the first shift starts the hero greets the room in a speech balloon for a few seconds;
-- the hero keeps it in its "messageDialogs" until it has popped out. A place, when given,
-- moves the balloon's tip from over the speaker's head ("offset"), hangs the tip at a side
-- of the frame ("tipSide") and wraps the text narrower ("textWidth", "maxLineCount").
local function say(speaker, textId, dialogId, showMs, place)
    local desc = table.copy_into({}, blueprints.speech_balloon, -1)
    desc.textId = textId
    if place then
        desc.offset = place.offset
        desc.tipSide = place.tipSide
        desc.maxLineCount = place.maxLineCount or desc.maxLineCount
        for _, child in ipairs(desc.children or {}) do
            if child.name == "message" then
                child.maxWidth = place.textWidth or child.maxWidth
            end
        end
    end
    local balloon = speaker:newChild(desc)
    if not balloon then
        return nil
    end
    speaker.messageDialogs = speaker.messageDialogs or {}
    speaker.messageDialogs[dialogId] = balloon
    speaker.removeMessageDialog = speaker.removeMessageDialog or function(self, id)
        self.messageDialogs[id] = nil
    end
    balloon.owner = speaker
    balloon.dialogId = dialogId
    -- Once popped in, it stays a while and pops out.
    balloon.onShowEnd = function(self)
        getClass("BalloonDialog").onShowEnd(self)
        self:onHide(showMs)
    end
    balloon:onShow()
    speaker:calcMessagePosition()
    return balloon
end

-- The story scenes of the room's levels speak through it too.
levelDesc.say = say

-- The hero opens the shift behind the counter, right under the HUD strip: over the head there
-- is no room, and a balloon kept below the strip would sit on the head and the juice machine.
-- The greeting stands left of the hero instead, in three short lines, its tip at the frame's
-- right end pointing down beside the hero's feet (the tip hangs 36 in from that end). Where
-- the oven stands left of the hero (x 224 on), the balloon keeps left of the oven, in four
-- narrower lines and lower, its tip on the counter's edge.
local greetingPlace = { offset = { x = -56, y = 90 }, tipSide = "right", maxLineCount = 3, textWidth = 200 }
local greetingBesideOven = { offset = { x = -132, y = 120 }, tipSide = "right", maxLineCount = 4, textWidth = 168 }

function levelDesc:onShiftStartBegin()
    getClass("CuvLevel").onShiftStartBegin(self)
    local cleaner = self:getObject("cleaner")
    if cleaner then
        cleaner.onDuty = true
    end
    -- Only a played shift opens with the greeting: a story level's speech is the story's own.
    if self.isGamePlayLevel and not self.heroGreeted and hero and blueprints and blueprints.speech_balloon then
        self.heroGreeted = true
        say(hero, "HERO_GREETING", "greeting", 3000, self:getObject("oven") and greetingBesideOven or greetingPlace)
    end
end

-- A "group" trigger brings in a counter group of its size at the door, the customer types
-- taking turns; the group is made through the object factory under the game layer (a group is
-- a plain node, not one of the level's objects) and starts looking out once it is in place.
-- Other triggers (the groups' own "orderCreated" ones among them) ask nothing of the room.
local door = { x = 32, y = 352 }
local guestTypes = { "cust1", "cust2" }

function levelDesc:fireTrigger(name, params)
    if name ~= "group" or type(params) ~= "table" or not self.gameLayer then
        return
    end
    local customers = {}
    for i = 1, math.max(params.size or 1, 1) do
        self.guestsMade = (self.guestsMade or 0) + 1
        local base = guestTypes[(self.guestsMade - 1) % #guestTypes + 1]
        customers[i] = { class = "Customer", base = base, x = door.x, y = door.y, walkSpeed = 160 }
    end
    local group = self.gameLayer:newChild({
        class = "CustomerGroup",
        place = params.place or "counter",
        customers = customers,
        orderSteps = 1,
        orderSize = 1,
    })
    if group and group.main then
        group:onInitialized()
    end
end

-- After the shift everyone is asked out once more (the staff, and whoever a script brought in
-- late), and once the last guest has gone the shift finishes.
function levelDesc:createPostShiftAnimation()
    if not taskSystem then
        self:onShiftFinish()
        return
    end
    local level = self
    local scene = taskSystem:newAnimation({ name = "postShift" }, {})
    scene
        :add({ class = "ExitAllCharactersTask" })
        :add({ class = "WaitTask", waitForCustomersGone = true })
        :add({
            class = "LuaTask",
            start = function(task)
                level:onShiftFinish()
            end,
        })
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

-- The level takes no work over: each start is left to the object worked at ("false").
function levelDesc:onWorkStart(task)
    return false
end

-- Nor does it follow the ends of work: the objects worked at do.
function levelDesc:onWorkFinish(task)
end

-- A click on a guest waiting to pay cashes the group; on an ordering guest it sends the hero
-- to serve it, and the end of the work delivers. A click on a table sends whoever works there
-- now: the hero (or the cleaner) wipes a dirty one, a selected entertainer entertains its
-- guests, the hero serves its ordering guests. Guests who take nothing now (eating, reading
-- the menu) send nobody: the level refuses the click with the tray's shake.
function levelDesc:onClick(object)
    if object and isKindOf(object, "Customer") then
        local group = object.group
        if group and group.state == "Paying" then
            group:handleCustomerPay(0)
            return true
        end
        if not (group and group.state == "Ordering" and hero and taskSystem) then
            return false
        end
        taskSystem:addTask({ class = "WorkTask", actor = hero, target = object })
        return true
    end
    if not (object and isKindOf(object, "Table")) then
        return false
    end
    local worker = object:cpp_getWorkCharacter()
    if not (worker and taskSystem and object:allowWork(worker)) then
        return false
    end
    local group = object.group
    if worker == hero and object.plateState ~= "dirty" and group and group.state ~= "Ordering" then
        return false
    end
    taskSystem:addTask({ class = "WorkTask", actor = worker, target = object })
    return true
end
