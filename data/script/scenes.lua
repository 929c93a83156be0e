-- Descriptions of the scenes the scene manager creates by name, and of the transitions
-- between them.
--
-- A scene is built on its first showing. A scene left through a fading transition loses its
-- content: its children are destroyed at black (or at the end of a cross-fade) to free memory
-- before the next scene is made. It stays registered unless its afterHide removes it, as the
-- game's scenes do, so coming back to it later shows an empty scene (and the log says so).
-- Scripts change scenes with qvf.setTransition (optional), qvf.createScene and qvf.gotoScene;
-- the change happens at the start of the next frame.

scenes = scenes or {}

-- How long the splash stays before the game moves on to the calendar, in ms.
local SPLASH_TIME = 3000

-- Leaves the splash for the calendar through the fade with the loading screen.
local function leaveSplash()
    qvf.setTransition("splashTransition")
    qvf.gotoScene(qvf.createScene("calendar"))
end

-- The first scene: the dining-room floor over the whole design area, its middle on the
-- screen, and the panel dialog over it; a few seconds later the calendar follows.
scenes.splash = {
    class = "Scene",
    screenAlign = "center",
    sceneComponents = {
        { class = "Sprite", name = "background", draw = "color", width = 1024, height = 768,
          color = { r = 0.24, g = 0.16, b = 0.11 } },
    },
    onActivate = function(self)
        self.panel = self.panel or self:createDialog("panel")
        self:openDialog(self.panel)
        -- The panel's entrance: it fades in while it slides down into place.
        local panel = self.panel
        local restY = panel.y
        panel.alpha = 0
        panel.y = restY - 40
        animate(panel, {
            { alpha = 1, y = restY, duration = 400 },
        }, "splashEntrance")
        animate(self, {
            { delay = SPLASH_TIME },
            { call = leaveSplash },
        }, "leaveSplash")
    end,
}

-- The calendar of working days; for now a plain page that says what it is.
scenes.calendar = {
    class = "Scene",
    screenAlign = "center",
    sceneComponents = {
        { class = "Sprite", name = "background", draw = "color", width = 1024, height = 768,
          color = { r = 0.93, g = 0.87, b = 0.74 } },
        { class = "Label", name = "title", textID = "CALENDAR_TITLE", font = "sansBold24", section = "fonts",
          anchor = "center", align = "center", x = 512, y = 384, color = { r = 0.35, g = 0.22, b = 0.12 } },
    },
}

-- From the splash: the screen fades to black over the splash, the loading screen (the
-- picture and "Loading" with running dots) stays at least showTime ms while the calendar is
-- made, then the black fades away over the calendar.
scenes.splashTransition = {
    class = "FadeBlackTransition",
    showDelay = 0,
    showTime = 1000,
    children = {
        { class = "Sprite", name = "LOADING_SPRITE", image = "LOADING_SPRITE:loading", anchor = "center" },
        { class = "Label", name = "LOADING_LABEL", textID = "LOADING", font = "sans16", section = "fonts",
          anchor = "left", color = { r = 0.98, g = 0.94, b = 0.84 } },
    },
    -- The transition covers the window's visible area: the picture goes in its middle, the
    -- label under it, its dots growing to the right.
    onInitialize = function(self)
        local sprite = self:child("LOADING_SPRITE")
        local label = self:child("LOADING_LABEL")
        if sprite then
            sprite.x = self.width / 2
            sprite.y = self.height / 2 - 16
        end
        if label then
            label.x = self.width / 2 - label.width / 2
            label.y = self.height / 2 + 56
        end
    end,
}

-- Between the other scenes: a cross-fade.
scenes.defaultTransition = {
    class = "AlphaTransition",
}
