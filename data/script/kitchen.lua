-- The kitchen's ingredient buttons as the rooms use them. Each is a class on the native
-- "IngredientButton": the native side runs the states, timers and restock, these tables give
-- the timings, sounds, pictures and the ingredients each one supplies.

-- How long a product flies to the tray, and from the tray to a guest, in ms.
throwDuration = 500

-- How long the hero works at a button to take what it gives, in ms.
local TAKE_DURATION = 300

-- What every button of the kitchen shares: it names its ingredient to the tray, a click on it
-- sends the hero there when the tray can take the ingredient, and the ingredient goes onto
-- the tray when the hero's work ends.
local function ingredientOf(button)
    return button.ingredientName
end

-- Whether an ingredient makes a product of its own or starts one: each such fetch takes a
-- place on the tray (a topping goes onto the pie before it).
local function takesAPlace(name)
    return level ~= nil and level:isValidProductOrStart(name, false)
end

-- The products the tray will hold once the hero's fetches are done: those on it, the one
-- being put together on its stack, and one for each fetch under way that takes a place.
local function productsToCome()
    local count = #tray.products
    if tray:getCurrentIngredientCount() > 0 then
        count = count + 1
    end
    for _, object in ipairs(level:getObjects() or {}) do
        if object.getIngredientNameForLogic == ingredientOf and takesAPlace(object.ingredientName) then
            count = count + object.pendingWorkTaskCount
        end
    end
    return count
end

-- A refused click gets the tray's "no" (its shake and sound), so the player sees why the hero
-- stays.
local function refuse()
    if tray then
        tray:refuse()
    end
    return false
end

-- The tray still takes a product on a full tray (it stands beside the tray, past its places):
-- the kitchen sends the hero for one only while a place is left for it, counting what the
-- hero is already on his way to fetch. A topping goes only onto the pie being put together or
-- on its way: one clicked once the pie has gone onto the tray (or with no pie at all) would be
-- thrown away as it landed, so it is refused at the click.
local function sendHero(button)
    local name = button.ingredientName
    if not hero or not taskSystem or not tray then
        return false
    end
    if not tray:isValidNextIngredient(name) then
        return refuse()
    end
    if takesAPlace(name) and productsToCome() >= tray.maxSize then
        return refuse()
    end
    taskSystem:addTask({ class = "WorkTask", actor = hero, target = button, duration = TAKE_DURATION })
    return true
end

-- What lands on the tray's stack and can start no product (a topping with no pie under it) is
-- given up at once, or it would hold up every later ingredient. The clicks refuse such a
-- fetch; should one land all the same, the tray shakes as it is thrown away.
local function commitToTray(button)
    if tray then
        tray:commitIngredient(button.screenLocation, button)
        if tray:getCurrentIngredientCount() > 0 and not tray:makesValidProductOrStart("") then
            tray:clearCurrentIngredients()
            refuse()
        end
    end
end

local function kitchenButton(class)
    class.getIngredientNameForLogic = ingredientOf
    class.getIngredientNameForTrayIcon = ingredientOf
end

-- The coffee machine brews, keeps the coffee hot for a while, lets it burn and switches off;
-- a click on a switched-off machine (or a burnt pot) starts a new brew. Its picture has one
-- frame per state, in the order of the states.
createClass("CoffeeMachine", "IngredientButton")
local CoffeeMachine = getClass("CoffeeMachine")
CoffeeMachine.prepareLoop = "SOUND_COFFEE_BREWING:sound"
CoffeeMachine.availableSound = "SOUND_COFFEE_READY:sound"
CoffeeMachine.decaySound = "SOUND_COFFEE_BURNT:sound"
CoffeeMachine.ingredientName = "#coffee"
-- In ms; a room or a difficulty may scale them through its value multipliers.
CoffeeMachine.values = { prepareDuration = 4000, decayDelay = 12000, decayDuration = 5000 }

local COFFEE_FRAMES = { inactive = 0, prepare = 1, available = 2, decay = 3 }

local function showState(machine)
    machine.frame = COFFEE_FRAMES[machine.state] or 0
end

function CoffeeMachine:init(desc)
    -- The picture follows the state, not the pointer.
    self.doButtonBehavior = false
    -- The factory made it "available" before this class was attached: start brewing now.
    self.state = "prepare"
end

kitchenButton(CoffeeMachine)

-- Ready coffee is fetched by the hero, which empties the pot; an empty or burnt pot is
-- brewed again. The hero stays where he is for that, so the machine answers the click itself:
-- it bounces and clicks as it starts again, or the light turning from red to orange would be
-- the only sign that the click was taken.
CoffeeMachine.restartSound = "SOUND_BUTTON_CLICK:sound"

function CoffeeMachine:onClick()
    local state = self.state
    if state == "available" then
        -- One pot makes one cup: a second fetch would bring nothing, yet the tray would count
        -- it as a cup (or a pie) to come and send the toppings clicked meanwhile after it.
        if self.pendingWorkTaskCount > 0 then
            return refuse()
        end
        return sendHero(self)
    elseif state == "inactive" or state == "decay" then
        self.state = "prepare"
        self:pop({ popIn = false })
        self:playSample({ self.restartSound })
        return true
    end
    return false
end

function CoffeeMachine:onWorkFinish(task)
    if self.state == "available" then
        self.state = "inactive"
        commitToTray(self)
    end
end

function CoffeeMachine:onDeactivate()
    showState(self)
end

function CoffeeMachine:onStartPreparing()
    showState(self)
end

function CoffeeMachine:onBecomeAvailable()
    showState(self)
end

function CoffeeMachine:onDecay()
    showState(self)
end

function CoffeeMachine:listPossibleIngredients()
    return { self.ingredientName }
end

-- The cake display holds up to five cakes, shows as many as it has, and bakes one more
-- every restock interval; it is always available.
createClass("CakeDisplay", "IngredientButton")
local CakeDisplay = getClass("CakeDisplay")
CakeDisplay.ingredientName = "#cake"
CakeDisplay.maxCakes = 5
CakeDisplay.restockMs = 6000

function CakeDisplay:init(desc)
    self.doButtonBehavior = false
    self.matchStockFrame = true
    self.maxStock = self.maxCakes
    self.stock = self.maxCakes
    self.restockInterval = self.restockMs
    self.restockActive = false
end

-- The oven rests while the display is full.
function CakeDisplay:onStockChange()
    self.restockActive = self.stock < self.maxStock
end

kitchenButton(CakeDisplay)

-- A click sends the hero for a cake, when there is one; the cake leaves with the hero. Cakes
-- he is already on his way to fetch are spoken for: a click past them is refused.
function CakeDisplay:onClick()
    if not self:checkStock() then
        return false
    end
    if self.stock <= self.pendingWorkTaskCount then
        return refuse()
    end
    return sendHero(self)
end

function CakeDisplay:onWorkFinish(task)
    if self:checkStock() then
        self:decStock({ 1, true })
        commitToTray(self)
    end
end

function CakeDisplay:listPossibleIngredients()
    return { self.ingredientName }
end

-- ----- Room 1's further buttons ----------------------------------------------------------

-- The cake display shows its count: the picture follows the cakes held, nothing more to say.
function CakeDisplay:onDisplayStockChange()
end

-- A bigger display (a shop upgrade) holds more and bakes sooner: the room's values decide once
-- the level has folded the bought upgrades in, the class's numbers are the defaults.
function CakeDisplay:applyValues()
    if not level then
        return
    end
    self.maxStock = level:calcValueI({ "maxCakes", self.maxCakes, self })
    self.restockInterval = level:calcValueI({ "restockMs", self.restockMs, self })
    self:resetStock()
end

-- The oven bakes a pie, keeps it warm a while, then burns it; like the coffee machine, a click
-- on a cold or burnt oven bakes again. One frame per state.
createClass("Oven", "CoffeeMachine")
local Oven = getClass("Oven")
Oven.prepareLoop = "SOUND_OVEN_BAKING:sound"
Oven.availableSound = "SOUND_OVEN_READY:sound"
Oven.decaySound = "SOUND_OVEN_BURNT:sound"
Oven.ingredientName = "#pie"
Oven.values = { prepareDuration = 6000, decayDelay = 15000, decayDuration = 6000 }

-- A pie the player has asked to top stays on the tray's stack until its toppings are on: the
-- cream and berries asked for after it wait in the hero's work. Alone, a pie is a product of
-- its own and goes onto the tray at once.
function Oven:onCommit(name, x, y, isLast)
    if name ~= self.ingredientName or not level then
        return nil
    end
    for _, topping in ipairs({ "cream", "berries" }) do
        local bowl = level:getObject(topping)
        if bowl and bowl.visible and bowl.pendingWorkTaskCount > 0 then
            return false
        end
    end
    return nil
end

-- A plain supply: always there, never runs out (the juice tap, the cream and berry bowls).
createClass("Supply", "IngredientButton")
local Supply = getClass("Supply")

function Supply:init(desc)
    self.doButtonBehavior = false
end

kitchenButton(Supply)

function Supply:onClick()
    return sendHero(self)
end

function Supply:onWorkFinish(task)
    if self.takeSound then
        self:playSample({ self.takeSound })
    end
    commitToTray(self)
end

function Supply:listPossibleIngredients()
    return { self.ingredientName }
end

for class, ingredient in pairs({ JuiceTap = "#juice", CreamBowl = "#cream", BerryBowl = "#berries" }) do
    createClass(class, "Supply")
    getClass(class).ingredientName = ingredient
end
getClass("JuiceTap").takeSound = "SOUND_JUICE_POUR:sound"
getClass("CreamBowl").takeSound = "SOUND_TOPPING:sound"
getClass("BerryBowl").takeSound = "SOUND_TOPPING:sound"
