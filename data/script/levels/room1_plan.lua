-- Room 1's level functions: what every level of the room's four shifts shares on top of the
-- room's layout (room1.lua): the rest of the furniture and kitchen, the helper chosen in the
-- second shift, the story scenes, the courier event and the hooks the game calls by name. A
-- level file runs this and hands room1Level a short table of what differs.

loadfile("script/levels/room1.lua")
loadfile("script/animations/room1_animations.lua")

-- ----- The rest of the room ---------------------------------------------------------------

-- Shown only by the levels that name them in "shows".
local optional = {
    juice = true,
    cakes = true,
    oven = true,
    cream = true,
    berries = true,
    hatch = true,
}

-- Where a guest sits, from the chair's foot: its feet hang a little above the floor, so that it
-- sits on the seat rather than in it.
local seat = { x = 0, y = -8 }

-- A table and its two chairs, both standing on the middle of their bottom edge; the chairs
-- face the table from its sides, a little behind it, so that the table and its seated
-- guests' upper halves (the table's copies of them) are drawn in front of the chairs' backs.
-- The extra keys go to all three: a bought table's chairs are variants of the same upgrade,
-- or they would take the upgrade's appearance without being one, and show no picture.
local function tableWithChairs(name, x, y, extra)
    local table = {
        class = "Table",
        name = name,
        x = x,
        y = y,
        anchor = "bottom",
        image = "table:room1",
        workPos = { x = x, y = y + 64 },
        sparklePosition = { x = x, y = y - 42 },
        entertainPosition = { x = x, y = y + 64 },
        cleanDirection = "up",
        hintDialogPosition = tableHintPosition,
    }
    local chairs = {
        {
            class = "Chair",
            name = name .. "_chair1",
            x = x - 80,
            y = y - 4,
            anchor = "bottom",
            image = "chair:room1",
            characterPos = seat,
            direction = "right",
            platePosition = { x = 48, y = -56 },
            workPos = { x = x - 80, y = y + 64 },
        },
        {
            class = "Chair",
            name = name .. "_chair2",
            x = x + 80,
            y = y - 4,
            anchor = "bottom",
            image = "chair:room1",
            characterPos = seat,
            direction = "left",
            platePosition = { x = -48, y = -56 },
            workPos = { x = x + 80, y = y + 64 },
        },
    }
    for _, part in ipairs({ table, chairs[1], chairs[2] }) do
        for key, value in pairs(extra or {}) do
            part[key] = value
        end
    end
    return table, chairs
end

local function planObjects()
    local objects = {
        -- The room itself, behind everything; restyled once the new style is bought.
        {
            name = "floor",
            objects = {
                { class = "SpriteExt", upgradeGroup = "floor", upgradeChoice = "default", x = 0, y = 0,
                  image = "room1_floor:room1", floor = -10000, clickable = false },
                { class = "SpriteExt", upgradeGroup = "floor", upgradeChoice = "upgrade", x = 0, y = 0,
                  image = "room1_floor_fancy:room1", floor = -10000, clickable = false,
                  shopBoughtTextId = "NEW_STYLE" },
            },
        },
        { class = "SpriteExt", name = "worktop", x = 64, y = 200, image = "kitchen_counter:room1", floor = -5000,
          clickable = false },
        -- The plants and lamps of the first week's gift.
        {
            name = "decoration",
            objects = {
                { class = "SpriteExt", upgradeGroup = "decoration", upgradeChoice = "default", createItem = false },
                { class = "SpriteExt", upgradeGroup = "decoration", upgradeChoice = "upgrade", x = 960, y = 640,
                  image = "decoration_plants:room1", clickable = false },
            },
        },
        -- The kitchen's other buttons, left to right along the worktop; the coffee machine
        -- turns deluxe once bought, the cake display grows.
        { class = "Oven", name = "oven", x = 224, y = 104, image = "OVEN:gamescene", workPos = { x = 272, y = 188 },
          floor = machineFloor,
          hintDialogPosition = machineHintPosition },
        { class = "CreamBowl", name = "cream", x = 320, y = 112, image = "CREAM_BOWL:gamescene",
          workPos = { x = 348, y = 188 }, floor = machineFloor,
          hintDialogPosition = machineHintPosition },
        { class = "BerryBowl", name = "berries", x = 400, y = 112, image = "BERRY_BOWL:gamescene",
          workPos = { x = 428, y = 188 }, floor = machineFloor,
          hintDialogPosition = machineHintPosition },
        { class = "JuiceTap", name = "juice", x = 480, y = 104, image = "JUICE_TAP:gamescene",
          workPos = { x = 512, y = 188 }, floor = machineFloor,
          hintDialogPosition = machineHintPosition },
        -- The courier's hatch at the kitchen's right end: the third shift's event takes its orders
        -- here. It and the widest order's balloon over it stay inside the room's 1024 units, the
        -- part every window shows (a 4:3 or 5:4 screen shows no more). A tip's box hangs from just
        -- left of its top, down and to the left of it.
        { class = "EventObject", name = "hatch", x = 880, y = 160, image = "delivery_hatch:room1", numSteps = 3,
          hintDialogPosition = { x = -8, y = 16 } },
    }
    local t2, t2chairs = tableWithChairs("T2", 864, 512)
    objects[#objects + 1] = t2
    for _, chair in ipairs(t2chairs) do
        objects[#objects + 1] = chair
    end
    -- The third table is a shop upgrade: its slot makes nothing until the group is bought.
    local t3, t3chairs = tableWithChairs("T3", 448, 640, { upgradeGroup = "tables", upgradeChoice = "upgrade" })
    t3.cleanDirection = "up"
    t3.workPos = { x = 448, y = 576 }
    objects[#objects + 1] = {
        name = "T3",
        objects = { { class = "Table", upgradeGroup = "tables", upgradeChoice = "default", createItem = false }, t3 },
    }
    for _, chair in ipairs(t3chairs) do
        chair.workPos = { x = chair.x, y = 576 }
        objects[#objects + 1] = {
            name = chair.name,
            objects = {
                { class = "Chair", upgradeGroup = "tables", upgradeChoice = "default", createItem = false },
                chair,
            },
        }
    end
    return objects
end

-- The kitchen buttons by name, with the coffee machine and the cake display of the layout
-- given their upgraded variants.
local function upgradeKitchen(objects)
    for i, desc in ipairs(objects) do
        if desc.name == "coffee" then
            local plain = desc
            plain.upgradeGroup, plain.upgradeChoice, plain.name = "coffee_machine", "default", nil
            plain.image = "COFFEE_MACHINE:gamescene"
            local deluxe = table.copy_into({}, plain, -1)
            deluxe.upgradeChoice, deluxe.image = "upgrade", "COFFEE_MACHINE_DELUXE:gamescene"
            objects[i] = { name = "coffee", objects = { plain, deluxe } }
        elseif desc.name == "cakes" then
            local plain = desc
            plain.upgradeGroup, plain.upgradeChoice, plain.name = "cake_display", "default", nil
            plain.image = "CAKE_DISPLAY:gamescene"
            local big = table.copy_into({}, plain, -1)
            big.upgradeChoice, big.image = "upgrade", "CAKE_DISPLAY_BIG:gamescene"
            objects[i] = { name = "cakes", objects = { plain, big } }
        end
    end
end

-- The helper chosen in the second shift's story: each of the two slots makes its character
-- only when it was chosen; nothing before the choice.
local function helperSlot(desc)
    local chosen = desc
    chosen.upgradeGroup, chosen.upgradeChoice = "room1_helper_type", desc.name
    local none = { class = "SpriteExt", upgradeGroup = "room1_helper_type", upgradeChoice = "default",
                   createItem = false }
    return { name = desc.name, objects = { none, chosen } }
end

local function setHelpers(objects, mode)
    for i = #objects, 1, -1 do
        local name = objects[i].name
        if name == "cleaner" or name == "entertainer" then
            objects[i].allowAutoHorizontalFlip = true
            if mode == "chosen" then
                objects[i] = helperSlot(objects[i])
            elseif mode ~= "both" then
                table.remove(objects, i)
            end
        end
    end
end

-- ----- Groups -----------------------------------------------------------------------------

-- A trigger "group" with place "table" brings a group that asks for a table; its order has
-- orderSteps courses of orderSize products.
local function guestGroup(level, params)
    local customers = {}
    for i = 1, math.max(params.size or 1, 1) do
        level.guestsMade = (level.guestsMade or 0) + 1
        local base = (level.guestsMade % 2 == 1) and "cust1" or "cust2"
        customers[i] = { class = "Customer", base = base, x = 32, y = 352, walkSpeed = 160 }
    end
    local group = level.gameLayer:newChild({
        class = "CustomerGroup",
        place = params.place or "counter",
        customers = customers,
        orderSteps = params.steps or 1,
        orderSize = params.products or 1,
    })
    if group and group.main then
        group:onInitialized()
    end
end

-- ----- Stories ----------------------------------------------------------------------------

-- A speech balloon over the speaker for showMs; the next task waits for it. The balloon is
-- noted in the level's "storyBalloons" until it has popped out (see speechOverTask).
local function sayTask(level, speakerName, textId, showMs)
    return {
        class = "LuaTask",
        duration = showMs + 400,
        start = function(task)
            local speaker = speakerName == "hero" and hero or level:getObject(speakerName)
            if speaker and level.say then
                local balloon = level.say(speaker, textId, textId, showMs)
                if balloon then
                    level.storyBalloons = level.storyBalloons or {}
                    table.insert(level.storyBalloons, { speaker = speaker, id = textId, balloon = balloon })
                end
            end
        end,
    }
end

-- The story's last speech popping out before the story ends: what follows it (the day's
-- result, the shift's opening board) never opens over a fading balloon. A balloon has gone
-- once its speaker no longer lists it; a skip, or a balloon that never pops out, waits no
-- longer than the limit.
local speechOverLimitMs = 3000

local function speechOverTask(level)
    return {
        class = "LuaTask",
        start = function(task)
            task.waited = 0
        end,
        update = function(task, dt)
            task.waited = task.waited + dt
            local pending = {}
            for _, said in ipairs(level.storyBalloons or {}) do
                local listed = said.speaker.messageDialogs and said.speaker.messageDialogs[said.id]
                if listed == said.balloon then
                    table.insert(pending, said)
                end
            end
            level.storyBalloons = pending
            return #pending == 0 or task.waited >= speechOverLimitMs
        end,
    }
end

-- The helper choice: the cloud over the room until an option is clicked.
local function choiceTask(level)
    return {
        class = "LuaTask",
        start = function(task)
            local layer = level.topLayer
            if layer then
                task.moment = layer:newChild({
                    class = "ChoiceMoment",
                    name = "helperChoice",
                    choiceGroup = "room1_helper_type",
                    -- The options a column each, either side of the figure in the middle;
                    -- room under the titles for five lines of description.
                    spacing = 526,
                    choicesY = 330,
                    textsY = 360,
                    descriptionY = 398,
                    descriptionWidth = 280,
                    beamsY = 40,
                })
            end
            -- Without the overlay's class the story goes on with no helper chosen.
            return task.moment ~= nil
        end,
        update = function(task, dt)
            return level.helperChosen == true
        end,
    }
end

local function luaTask(call)
    return { class = "LuaTask", start = function(task) call() end }
end

-- Where the hero tells a story from: out in the room, so that the balloons over the hero
-- stand clear of the story's top bar (the kitchen is too close under it). The helpers keep
-- to their own spots; their balloons are kept below the bar by the balloons themselves.
local heroStorySpot = { x = 448, y = 416 }

local function heroToStorySpot(level)
    return { class = "WalkToTask", actor = level:getObject("hero"), target = heroStorySpot }
end

-- A scene's tasks one after the other: each added after the one before.
local function inTurn(scene, tasks)
    local step = scene
    for _, task in ipairs(tasks) do
        step = step:add(task)
    end
    return scene
end

local stories = {
    -- Shift 2 opens: two helpers try out, then the player keeps one.
    helperChoice = function(level, tasks)
        local cleaner, entertainer = level:getObject("cleaner"), level:getObject("entertainer")
        local steps = {
            luaTask(function() level:startStory(true, true) end),
            heroToStorySpot(level),
            sayTask(level, "hero", "STORY_R1S2_HELP", 2500),
        }
        if cleaner then
            steps[#steps + 1] = { class = "WorkTask", actor = cleaner, target = level:getObject("T"), duration = 1500 }
        end
        steps[#steps + 1] = sayTask(level, "cleaner", "STORY_R1S2_CLEANER", 2200)
        if entertainer then
            steps[#steps + 1] = { class = "EntertainTask", actor = entertainer, target = level:getObject("T"),
                                  duration = 1500 }
        end
        steps[#steps + 1] = sayTask(level, "entertainer", "STORY_R1S2_ENTERTAINER", 2200)
        steps[#steps + 1] = { class = "WaitTask", duration = 300 }
        steps[#steps + 1] = choiceTask(level)
        steps[#steps + 1] = sayTask(level, "hero", "STORY_R1S2_CHOSEN", 2000)
        steps[#steps + 1] = speechOverTask(level)
        steps[#steps + 1] = luaTask(function() level:endStory(true) end)
        return inTurn(tasks:newAnimation({ name = "preShift" }, {}), steps)
    end,
    -- After the fourth shift: the week is done.
    weekDone = function(level, tasks)
        return inTurn(tasks:newAnimation({ name = "preShift" }, {}), {
            luaTask(function() level:startStory(true, true) end),
            heroToStorySpot(level),
            sayTask(level, "hero", "STORY_R1S4_DONE", 2500),
            { class = "WaitTask", duration = 500 },
            sayTask(level, "hero", "STORY_R1S4_NEXT", 2500),
            speechOverTask(level),
            luaTask(function() level:endStory(true) end),
        })
    end,
}

-- ----- The courier event ------------------------------------------------------------------

-- Where the note of a missed order rises from, from the hatch's corner: the middle of its
-- door, a little below its top.
local courierNoteAt = { x = 48, y = 24 }

-- The names an order still wants, as a set.
local function wantedBy(order)
    local wanted = {}
    for _, name in ipairs(order.currentStep.productNames or {}) do
        wanted[name] = true
    end
    return wanted
end

-- Third shift: a courier shouts an order at the hatch three times; the player makes it and
-- clicks the hatch to hand it over. All three handed over win the event.
local courierEvent = {
    class = "ShoutAndMakeEvent",
    shoutTimes = { 12000, 35000, 58000 },
    menu = { { "#coffee", "#juice" }, { "#cake", "#pie" }, { "#juice", "#pie", "#coffee" } },
    reward = 30,
    -- The level calls this as it is set up: nothing is shouted before the shift starts.
    -- The HUD's event bar names the event and counts the orders handed over against the three
    -- to come from the start; it opens as the shift starts.
    onInitialized = function(self)
        self.shouted, self.handed, self.completed, self.awaitingFetch = 0, 0, false, false
        if eventBar then
            eventBar.description = "EVENT_COURIER"
            eventBar.showDescription, eventBar.showBar = true, true
            eventBar.showValue, eventBar.showTarget, eventBar.showAsInteger = true, true, true
            eventBar.targetValue = #self.shoutTimes
            eventBar.value = 0
        end
    end,
    onShiftStart = function(self)
        self.clock, self.shouted, self.handed, self.completed, self.awaitingFetch = 0, 0, 0, false, false
        if eventBar then
            eventBar.visible = true
            eventBar.value = 0
            eventBar:activate()
        end
    end,
    onTick = function(self, dt)
        if not self.clock or self.completed then
            return
        end
        self.clock = self.clock + dt
        if self.order and self.awaitingFetch then
            self:followClick()
        end
        local due = self.shoutTimes[self.shouted + 1]
        if due and self.clock >= due and not self.order then
            self:shout()
        end
    end,
    shout = function(self)
        self.shouted = self.shouted + 1
        local order = self:addOrder()
        for _, product in ipairs(self.menu[self.shouted]) do
            if level:isValidProduct(product, false) then
                order.currentStep:addProduct(product)
            end
        end
        -- An order of nothing the kitchen makes is never called out.
        if order.currentStep.numProducts == 0 then
            return
        end
        self.order = order
        local hatch = level:getObject("hatch")
        if hatch then
            hatch.frame = 1
            hatch:playSample({ "SOUND_EVENT_SHOUT:sound" })
            self:showOrder(hatch)
        end
    end,
    -- The level asks the event first about every press, release and move of the mouse; the
    -- courier only answers clicks on the hatch, so the room handles all of them.
    onMouseDown = function(self, x, y)
        return false
    end,
    onMouseUp = function(self, x, y)
        return false
    end,
    onMouseMoved = function(self, x, y, leftButtonDown)
        return false
    end,
    onGuiIconClick = function(self)
        return false
    end,
    -- A click on the hatch hands over what the tray holds of the order. The order is done when
    -- it wants nothing more, in one hand-over or several.
    onClick = function(self, object)
        if not (self.order and object and object.name == "hatch") then
            return false
        end
        self:handOver(object)
        -- What the hero is still on his way to fetch for the order follows the click into the
        -- hatch as it reaches the tray, as a guest clicked meanwhile is served after the fetch.
        self.awaitingFetch = self.order ~= nil and self:fetchingFor()
        return true
    end,
    -- The order's balloon over the hatch, its items in one row: the hatch stands right under
    -- the HUD's strip, which a second row reached into.
    showOrder = function(self, hatch)
        self:updateOrderOverhead({ obj = hatch, order = self.order, orderMaxHorizontalSlotCount = 3 })
    end,
    -- Hands what the tray holds of the order into the hatch; the last item in closes the order,
    -- counts and pays it.
    handOver = function(self, hatch)
        self.order:deliver(nil)
        self:showOrder(hatch)
        if self.order.currentStep.numProducts > 0 then
            return
        end
        self.order, self.awaitingFetch = nil, false
        self.handed = self.handed + 1
        hatch.frame = 0
        hatch.stepsDone = self.handed
        if eventBar then
            eventBar.value = self.handed
        end
        hatch:playSample({ "SOUND_EVENT_GOOD:sound" })
        level:handleScore({ self.reward, hatch.x, hatch.y - 60 })
        if self.handed >= #self.shoutTimes then
            self.completed, self.won = true, true
        end
    end,
    -- Whether a button that makes something the open order still wants has the hero's work
    -- queued or under way.
    fetchingFor = function(self)
        local wanted = wantedBy(self.order)
        for _, object in ipairs(level:getObjects() or {}) do
            if isKindOf(object, "IngredientButton") and wanted[object.ingredientName]
                    and object.pendingWorkTaskCount > 0 then
                return true
            end
        end
        return false
    end,
    -- After a click, each item of the order that reaches the tray goes on into the hatch, until
    -- the order is done or no fetch for it is left.
    followClick = function(self)
        local hatch = level:getObject("hatch")
        if not hatch then
            self.awaitingFetch = false
            return
        end
        local wanted = wantedBy(self.order)
        for _, product in ipairs(tray and tray.products or {}) do
            if wanted[product.name] then
                self:handOver(hatch)
                break
            end
        end
        if self.order and not self:fetchingFor() then
            self.awaitingFetch = false
        end
    end,
    -- The doors close on an order not handed over: the courier leaves without it, and says so
    -- as a guest left unserved does, with the sound of one leaving and a note over the hatch;
    -- its balloon pops out and the hatch closes behind him.
    onShiftClose = function(self)
        if not self.completed then
            self.completed, self.won = true, false
        end
        local hatch = level:getObject("hatch")
        if not hatch then
            return
        end
        self.awaitingFetch = false
        if self.order then
            self.order = nil
            hatch:playSample({ "SOUND_CUSTOMER_LEAVES_ANGRY:sound" })
            local layer = level.floaterLayer
            if layer and effects and effects.createDefaultFloater and qvf and qvf.getText then
                effects.createDefaultFloater(layer, qvf.getText("EVENT_COURIER_MISSED"), hatch.x + courierNoteAt.x,
                                             hatch.y + courierNoteAt.y, 0)
            end
        end
        hatch:removeOverhead(true)
        hatch.frame = 0
    end,
}

-- ----- Hooks ------------------------------------------------------------------------------

-- The compound products' hint: an arrow over the first button of the product, the next ones
-- following as each is taken; the arrows go when the group that asked leaves. The kitchen's
-- machines stand right under the HUD's strip: an arrow pointing down at one (48 long, swinging 8
-- up and down) keeps below the strip, its tip on the machine's top rather than above it.
local compoundArrowLength, compoundArrowSwing = 48, 8
function doCompoundArrow(name, button, x, y, kind)
    if hintManager and button then
        local tipAt = -8
        if kind == "down" then
            tipAt = math.max(tipAt, (hudStripHeight or 0) + compoundArrowLength + compoundArrowSwing - y)
        end
        hintManager:placeArrow({ hintId = name, parent = button, x = x - button.x, y = tipAt, type = kind })
    end
end

-- Whether the tray holds a product of that name.
local function trayHoldsProduct(name)
    for _, product in ipairs(tray and tray.products or {}) do
        if product.name == name then
            return true
        end
    end
    return false
end

-- The arrow points the way to the product while the group that asked waits for it: it goes
-- once the product is on the tray, once the group is served (or no longer orders) and when the
-- group leaves.
function switch_onCustomerGroupLeave(group, name)
    if not group then
        return
    end
    local function removeArrow()
        if hintManager then
            hintManager:removeArrows({ id = name, animated = true, neverShowAgain = true })
        end
    end
    local leave = group.groupLeave
    group.groupLeave = function(self)
        removeArrow()
        if leave then
            leave(self)
        end
    end
    local layer = level and level.gameLayer
    if not layer or not hintManager then
        return
    end
    layer:newChild({
        class = "GameNode",
        name = "compoundArrowWatch",
        onTick = function(node, dt)
            if not hintManager:hasArrow(name) then
                node.obsolete = true
            elseif group.state ~= "Ordering" or trayHoldsProduct(name) then
                removeArrow()
                node.obsolete = true
            end
        end,
    })
end

-- ----- The level's table -------------------------------------------------------------------

local function mergeInto(target, source)
    for key, value in pairs(source or {}) do
        target[key] = value
    end
end

-- Builds levelDesc from the layout and the plan of one level: name (its file's name), shift,
-- story (a scene of "stories": a level told, not played), shows (the optional objects it
-- shows), helpers ("both", "chosen" or none), triggers, duration (ms, 90 s unless given),
-- targets ({ target, expert }, each a number or a list by difficulty), values, event, hints (the tips of the shift, in the order they
-- may come: see the tips below).
function room1Level(plan)
    local desc = levelDesc
    desc.planName = plan.name
    desc.isGamePlayLevel = not plan.story
    local objects = desc.objects
    upgradeKitchen(objects)
    for _, extra in ipairs(planObjects()) do
        objects[#objects + 1] = extra
    end
    setHelpers(objects, plan.helpers)
    -- The staff wear their own pictures, drawn facing right.
    desc.characterTypes.cleaner = { baseAnimation = "cleaner" }
    desc.characterTypes.entertainer = { baseAnimation = "entertainer" }
    local shows = {}
    for _, name in ipairs(plan.shows or {}) do
        shows[name] = true
    end
    for _, object in ipairs(objects) do
        if optional[object.name] then
            object.defaultShow = shows[object.name] == true
            for _, variant in ipairs(object.objects or {}) do
                variant.defaultShow = object.defaultShow
            end
        end
    end
    desc.trigger.triggers = plan.triggers or {}
    -- A shift lasts its duration: the doors close that long after the first group was due,
    -- however the groups are spread.
    local due = 0
    for _, trigger in ipairs(desc.trigger.triggers) do
        due = due + (trigger.delay or 0)
    end
    desc.values.closeDelay = math.max((plan.duration or 90000) - due, 10000)
    -- The day's marks by difficulty go through the level's values, which pick the player's;
    -- the story's table holds the normal ones.
    local targets = plan.targets or { target = 0, expert = 0 }
    local function normal(mark)
        return type(mark) == "table" and (mark[2] or mark[1]) or mark
    end
    desc.storyTargetScores = { [1] = { [plan.shift] = { target = normal(targets.target), expert = normal(targets.expert) } } }
    desc.storyTargetScores_restocker = desc.storyTargetScores
    desc.values.targetScore = targets.target
    desc.values.expertScore = targets.expert
    mergeInto(desc.values, plan.values)
    desc.levelsWonForHigherDifficulty = plan.levelsWonForHigherDifficulty or 2
    desc.levelsLostForLowerDifficulty = plan.levelsLostForLowerDifficulty or 2
    desc.eventDesc = plan.event and courierEvent or nil
    desc.view = { class = "View", viewport = { 0, 0, 1024, 768 } }
    desc.story = plan.story
    desc.hints = plan.hints or {}
    if plan.story then
        desc.showTray = false
    end
    -- Once the doors are closed nobody comes in: the day ends when the last guest has left.
    desc.fireTrigger = function(self, name, params)
        if name == "group" and type(params) == "table" and self.gameLayer and not self.isShiftClosed then
            guestGroup(self, params)
        end
    end
    return desc
end

local base = levelDesc

local baseInitialized = base.onLevelInitialized
function base:onLevelInitialized()
    baseInitialized(self)
    if self.story then
        self.autoStartShift = true
        local tasks = taskSystem
        if tasks then
            local make = stories[self.story]
            tasks.createAnimation = function(system, name, root, params)
                if name == "preShift" and make then
                    return make(self, system)
                end
                return nil
            end
        end
    end
    -- Paying guests are cashed with a click on the counter, the courier's orders handed over
    -- with one on the hatch.
    for _, name in ipairs({ "counter", "hatch" }) do
        local object = self:getObject(name)
        if object then
            object.clickable = true
        end
    end
    -- In the room's kitchen a machine switched off (its pot taken, or burnt and cold) would
    -- be hidden and out of reach: it brews again at once.
    for _, name in ipairs({ "coffee", "oven" }) do
        local machine = self:getObject(name)
        if machine then
            machine.onDeactivate = function(button)
                getClass("CoffeeMachine").onDeactivate(button)
                button.state = "prepare"
            end
        end
    end
    local cakes = self:getObject("cakes")
    if cakes and cakes.applyValues then
        cakes:applyValues()
    end
    -- The day begins once the scene shows the level, its transition over: then the game
    -- starts (the episode card, the story or the shift start board open in this scene).
    local level = self
    if taskSystem then
        taskSystem:newAnimation({ name = "dayStart" }, {})
            :add({ class = "LuaTask", update = function(task, dt) return transition == nil end })
            :add({ class = "LuaTask", start = function(task) level:startGame() end })
    end
end

-- Story levels end when their scene has been told; played levels run the shift.
function base:onShiftStartEnd()
    getClass("CuvLevel").onShiftStartEnd(self)
    if self.story then
        self:onShiftFinish()
    else
        self:startTipCoach()
    end
end

-- ----- Tips -------------------------------------------------------------------------------

-- A shift's "hints" list the tips it teaches. Each opens when its subject matters on screen
-- ("when": one of tipWhen's names, "ordering" unless given) and points its box at its
-- subject: the object named by "subject" (no tip when the level has none), else what tipWhen
-- found (the guest, the button of the product asked for, the dirty table; a tip that speaks of
-- the guest who asks for it points at her instead). One that "needs"
-- an object comes only in a level that has it; "pointAt" moves the box's tip to that spot of
-- its subject; "names" lists the objects its text names (the machines a recipe goes through),
-- which its box leaves in sight. Only one box is on screen at a time and the next waits a
-- pause after the last one closed, so they come in turn. "after" names the tip that must have been done first (by
-- id, or by "key" when a few tips take one place in the order); a second tip of the same key
-- waits until the tip named by "again" is done. A tip is done when the player has done what
-- it asks (tipDone, by the kind of its "when"; otherwise once it has shown), and one done
-- before it showed never shows. A box shows once: one closed but not done does not come back
-- as a box, which would stop the shift again; one with "arrow" ({ type, x, y } in its
-- subject's coordinates) keeps reminding with an arrow by its subject while it matters and is
-- not done, as arrows do not pause.
local tipPauseMs = 1500

local function eachGroup(level, state)
    local list = {}
    for _, group in ipairs(level.customerGroups or {}) do
        if group.state == state then
            list[#list + 1] = group
        end
    end
    return list
end

-- The table of the first group in one of the states that has one, in the states' order.
local function tableOfGroupIn(level, states)
    for _, state in ipairs(states) do
        for _, group in ipairs(eachGroup(level, state)) do
            if group.table then
                return group.table
            end
        end
    end
    return nil
end

-- How many of each product the tray holds.
local function trayHolds()
    local held = {}
    for _, product in ipairs(tray and tray.products or {}) do
        held[product.name] = (held[product.name] or 0) + 1
    end
    return held
end

-- The products a group ordering waits for that the tray does not hold yet.
local function missingFor(group, held)
    local step = group.order and group.order.currentStep
    local missing = {}
    for _, name in ipairs(step and step.productNames or {}) do
        if (held[name] or 0) > 0 then
            held[name] = held[name] - 1
        else
            missing[#missing + 1] = name
        end
    end
    return missing, step ~= nil
end

-- What each kind of tip waits for: the object it is about while that matters, else nil.
local tipWhen = {
    -- A guest shows an order.
    ordering = function(level, tip)
        local group = eachGroup(level, "Ordering")[1]
        return group and group.main
    end,
    -- A guest waits for the tip's product and the tray lacks it: the button that makes it,
    -- once it has one ready (a click then fetches it), and that guest's group (the tip's text
    -- speaks of "this guest": its box stands by her). A topped product is made from its first
    -- part's button.
    asks = function(level, tip)
        for _, group in ipairs(eachGroup(level, "Ordering")) do
            for _, name in ipairs((missingFor(group, trayHolds()))) do
                if name == tip.product then
                    local button = level:getIngredientButton(tip.madeFrom or name)
                    if button and button.state == "available" then
                        return button, group
                    end
                    return nil
                end
            end
        end
        return nil
    end,
    -- The tray holds all a guest ordering waits for: that guest.
    serving = function(level, tip)
        for _, group in ipairs(eachGroup(level, "Ordering")) do
            local missing, ordered = missingFor(group, trayHolds())
            if ordered and #missing == 0 then
                return group.main
            end
        end
        return nil
    end,
    -- A guest waits to pay: the counter.
    paying = function(level, tip)
        return #eachGroup(level, "Paying") > 0 and level:getObject("counter") or nil
    end,
    -- Guests come for a table: the table they go to.
    tableGuests = function(level, tip)
        return tableOfGroupIn(level, { "WalkingToTable", "WaitingAtDirtyTable", "Thinking" })
    end,
    -- A table left dirty.
    dirtyTable = function(level, tip)
        for _, object in ipairs(level:getObjects() or {}) do
            if isKindOf(object, "Table") and object.usedInGameplay and object.plateState == "dirty" then
                return object
            end
        end
        return nil
    end,
    -- Guests seated at a table, waiting for their order or their food.
    seated = function(level, tip)
        return tableOfGroupIn(level, { "Thinking", "Ordering", "Eating" })
    end,
    -- The courier has shouted an order at the hatch.
    shouted = function(level, tip)
        local hatch = level:getObject("hatch")
        return hatch and hatch.frame == 1 and hatch or nil
    end,
}

-- When a tip is done, by the kind of its "when"; any other is done once it has shown.
local tipDone = {
    asks = function(level, tip, state)
        return (trayHolds()[tip.product] or 0) > 0
    end,
    serving = function(level, tip, state)
        return level.tipsServed == true
    end,
    paying = function(level, tip, state)
        return level.moneyTaken == true
    end,
    dirtyTable = function(level, tip, state)
        return state.shown == true and not state.open and state.subject.plateState ~= "dirty"
    end,
}

-- The coach: one node of the level that looks at the room each frame of the running level
-- (it stands still while the level is paused, as by an open box).
function base:startTipCoach()
    if not hintManager or self.story or #(self.hints or {}) == 0 or not self.gameLayer then
        return
    end
    self.tipStates = {}
    self.tipClock, self.tipClosedAt = 0, -tipPauseMs
    local level = self
    self.gameLayer:newChild({
        class = "GameNode",
        name = "tipCoach",
        onTick = function(node, dt)
            level:coachTips(dt)
        end,
    })
end

function base:tipState(tip)
    local state = self.tipStates[tip.id]
    if not state then
        state = {}
        self.tipStates[tip.id] = state
    end
    return state
end

-- Whether a tip, or one of the tips of that key, is done (or never to show).
function base:tipPassed(name)
    for _, tip in ipairs(self.hints or {}) do
        local state = self.tipStates[tip.id]
        if (tip.id == name or tip.key == name) and state and (state.done or state.refused) then
            return true
        end
    end
    return false
end

-- Whether another tip of the same key has shown.
function base:tipKeyTaken(tip)
    for _, other in ipairs(self.hints or {}) do
        local state = self.tipStates[other.id]
        if other ~= tip and tip.key and other.key == tip.key and state and state.shown then
            return true
        end
    end
    return false
end

function base:openTip(tip, subject, state, guests)
    local at = tip.pointAt
    -- Known before the box is placed: it leaves the guests its text speaks of in sight.
    state.subject, state.guests = subject, guests
    -- A tip that speaks of a guest ("This guest wants ...") stands by her, at the counter or at
    -- her table: by the machine instead, it would read as speaking of whoever stands there. The
    -- machine stays its subject: a click on it ("click the oven when the pie is ready") closes
    -- the box and reaches the machine at once.
    local by = guests and guests.main or subject
    local dialog = hintManager:openHint({ hintId = tip.id, subject = subject, target = by,
                                          x = at and at.x or 0, y = at and at.y or 0,
                                          onlyDuringGamePlay = true })
    if dialog then
        state.shown, state.open = true, true
        self.tipOpen = tip.id
    else
        -- Switched off, or seen on an earlier day: the tips after it need not wait.
        state.refused = true
    end
end

function base:coachTips(dt)
    self.tipClock = self.tipClock + dt
    local now = self.tipClock
    local free = hintManager:canShowHintNow(true) and now - self.tipClosedAt >= tipPauseMs
    for _, tip in ipairs(self.hints) do
        local state = self:tipState(tip)
        local when = tipWhen[tip.when or "ordering"]
        local subject, guests
        if when then
            subject, guests = when(self, tip)
        end
        if subject and tip.subject then
            subject = self:getObject(tip.subject)
        end
        if tip.needs and not self:getObject(tip.needs) then
            subject = nil
        end
        local doneBy = tipDone[tip.when or "ordering"]
        -- Done before it showed: the player knew, and it need not show.
        if not state.done then
            if doneBy then
                state.done = doneBy(self, tip, state)
            else
                state.done = state.shown and not state.open
            end
        end
        if tip.arrow then
            self:keepTipArrow(tip, subject, state)
        end
        if free and subject and not state.shown and not state.refused then
            local ready = (not tip.after or self:tipPassed(tip.after))
                and (not self:tipKeyTaken(tip) or self:tipPassed(tip.again or ""))
            if ready then
                self:openTip(tip, subject, state, guests)
                free = false
            end
        end
    end
end

-- The arrow stays while its subject matters until the tip is done.
function base:keepTipArrow(tip, subject, state)
    local name = tip.id .. "_ARROW"
    local wanted = subject ~= nil and not state.done
    local has = hintManager:hasArrow(name)
    if wanted and not has then
        hintManager:placeArrow({ hintId = name, parent = subject, type = tip.arrow.type, x = tip.arrow.x,
                                 y = tip.arrow.y, ignorePlayerSettings = true })
    elseif has and not wanted then
        hintManager:removeArrows({ id = name, animated = true, neverShowAgain = false })
    end
end

-- A served guest is what the serving tip asks for.
function base:onCustomerGroupStateEntered(group, state)
    if state == "Paying" or state == "Eating" then
        self.tipsServed = true
    end
end

-- Whether some group of the level is in that state.
function base:anyGroupIn(state)
    for _, each in ipairs(self.customerGroups or {}) do
        if each.state == state then
            return true
        end
    end
    return false
end

-- As the doors close on a won shift, the day's takings are the player's to spend.
function base:onShiftFinishStart()
    local finish = getClass("CuvLevel").onShiftFinishStart
    if finish then
        finish(self)
    end
    if player and player.earnMoney and self.targetScore > 0 and self.score >= self.targetScore then
        player:earnMoney(self.score)
    end
end

-- An object made from an upgrade's variant takes the group's choice as its appearance, which
-- finds no animation of that name and leaves it without its picture: it gets it back here.
function base:onObjectCreated(object, description)
    if type(description) == "table" and description.upgradeGroup and type(description.image) == "string" then
        object.image = description.image
    end
end

-- The choice moment hands over the chosen helper: it is the player's from now on.
function base:setUpgradeSelection(group, id)
    if player then
        player:setUpgradeSelection(group, id)
    end
    if group == "room1_helper_type" then
        self.helperChosen = true
    end
end

-- The objects of the room a tip's text names, by the tip's id ("names"), and the guest it
-- speaks of ("This guest wants ...": the group a tip of "asks" found) with the order balloon
-- over her or her table and the machine that makes what she asks for: the box leaves them in
-- sight. Nil for a tip that names nothing.
function base:thingsNamedByHint(id)
    for _, tip in ipairs(self.hints or {}) do
        local state = self.tipStates and self.tipStates[tip.id]
        local guests = state and state.guests
        if tip.id == id and (tip.names or guests) then
            local things = {}
            for _, name in ipairs(tip.names or {}) do
                things[#things + 1] = self:getObject(name)
            end
            if guests then
                things[#things + 1] = state.subject
                things[#things + 1] = guests.main
                local over = guests.overheadObject
                if over and over.overhead then
                    things[#things + 1] = over.overhead
                end
            end
            return things
        end
    end
    return nil
end

-- A closed box of the tips starts the pause before the next one.
function base:onHintClosed(id)
    self.tipClosedAt = self.tipClock
    local state = self.tipStates and self.tipStates[id]
    if state then
        state.open = false
    end
end

-- The button that supplies an ingredient, for the compound hint.
function base:getIngredientButton(name)
    for _, object in ipairs(self:getObjects() or {}) do
        if isKindOf(object, "IngredientButton") and object.ingredientName == name then
            return object
        end
    end
    return nil
end


-- A click on the counter (or on a guest waiting to pay) cashes every group that waits there
-- to pay; everything else is the layout's own handling.
local layoutClick = base.onClick
function base:onClick(object)
    local cashing = object and (isKindOf(object, "Counter")
        or (isKindOf(object, "Customer") and object.group and object.group.state == "Paying"))
    if cashing then
        local cashed = false
        for _, group in ipairs(self.customerGroups or {}) do
            if group.state == "Paying" then
                group:handleCustomerPay(0)
                cashed = true
            end
        end
        if cashed then
            self.moneyTaken = true
            return true
        end
    end
    return layoutClick(self, object)
end
