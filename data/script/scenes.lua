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

-- How long a game dialog takes to fade in or out, in ms.
DIALOG_FADE_TIME = 250

-- The scenes' buttons (captionButton) send their names to the scene as commands.

-- The first scene: the publisher's logo fades in and out (branding/), then the calendar
-- follows through "splashTransition".
scenes.splash = {
    class = "SceneSplash",
}

-- The calendar of working days: two sheets of two days each, made by the scene from the
-- blueprints "calendar_item" and "calendar_day_item"; the shop and the way out below them.
scenes.calendar = {
    class = "CalendarScene",
    screenAlign = "center",
    sceneComponents = {
        { class = "Sprite", name = "background", draw = "color", width = 1024, height = 768,
          color = { r = 0.93, g = 0.87, b = 0.74 } },
        captionButton("shop", "BUTTON_SHOP", 300, 700),
        captionButton("exit", "BUTTON_EXIT", 564, 700),
    },
}

-- The shop of the current room: the scene shows the room's background and header itself and
-- adds the six items and the checkbook; "continue" leaves it (the back arrow from the calendar).
scenes.shop = {
    class = "ShopScene",
    screenAlign = "center",
    width = 1024,
    height = 768,
    sceneComponents = {
        { class = "Sprite", name = "header", x = 272, y = 16 },
        captionButton("continue", "BUTTON_CONTINUE", 820, 700),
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

-- Into and out of a shift: a fade through black without a loading picture.
scenes.gameTransition = {
    class = "FadeBlackTransition",
    showDelay = 0,
    showTime = 300,
}

-- Between the parts of a shift: a cross-fade.
scenes.ingameTransition = {
    class = "AlphaTransition",
}

-- The calendar's way to the profiles: its button opens the player list over the calendar.
do
    local players = captionButton("players", "BUTTON_PLAYERS", 36, 700)
    players.onClick = function()
        local calendar = qvf.getScene("calendar")
        if calendar then
            calendar:openDialog(calendar:createDialog("player_select"))
        end
    end
    table.insert(scenes.calendar.sceneComponents, players)
end

-- ----- A played day ----------------------------------------------------------------------------

-- The game scene's HUD: the HUD of blueprints.lua and the round menu button at the top right,
-- which pauses the shift with the menu (the level switches it off during story scenes).
local hudWithMenu = table.copy_into({}, gameHud, 1)
table.insert(hudWithMenu.children, {
    class = "Button",
    name = "menu_button_round",
    image = "menu_button_round:gamescene",
    x = 952,
    y = 8,
    clickSound = "SOUND_BUTTON_CLICK",
    overSound = "SOUND_BUTTON_OVER",
    soundSection = "sound",
    command = "menu",
})

-- Where a shift is played: the scene loads the player's level, which builds the HUD ("gui").
scenes.game = {
    class = "SceneGame",
    screenAlign = "center",
    gui = hudWithMenu,
}

-- The calendar's game-completed announcement: confetti strips falling across the screen and
-- sparkle clouds flying out from behind the picture (the dialog's middle).
scenes.calendar.confettiSettings = {
    num_confetti = 24,
    confetti_min_frame_time = 60,
    confetti_max_frame_time = 120,
    confetti_min_duration_top_to_bottom = 3000,
    confetti_max_duration_top_to_bottom = 6000,
    confetti_min_movement_x = -80,
    confetti_max_movement_x = 80,
}
scenes.calendar.sparkleSettings = {
    sparkles_center_position = { x = 512, y = 330 },
    sparkles_min_radius = 120,
    sparkles_max_radius = 260,
    sparkles_min_duration = 1200,
    sparkles_max_duration = 2400,
    num_initial_sparkles = 6,
    num_continious_sparkles = 4,
}
