-- Descriptions of the dialogs the scenes open by name.

dialogs = dialogs or {}

-- A panel in the middle of the screen that the mouse can move, over everything behind it
-- darkened by half; built from the engine's classes alone.
dialogs.panel = {
    class = "Dialog",
    name = "panel",
    movable = true,
    autoCenter = true,
    painter = "panel_painter",
    coverColor = { a = 0.5, r = 0, g = 0, b = 0 },
    minWidth = 360,
    minHeight = 240,
    tooltip = "TOOLTIP_PANEL",
}

-- A dialog button: the plank of blueprints.button with its caption, name and place.
local function dialogButton(name, textId, x, y)
    local desc = table.copy_into({}, blueprints.button, -1)
    desc.name = name
    desc.x = x
    desc.y = y
    desc.label = table.copy_into({}, blueprints.button.label, -1)
    desc.label.textId = textId
    return desc
end

local function caption(name, textId, x, y)
    return { class = "Label", name = name, font = "sans16:fonts", textId = textId, x = x, y = y }
end

-- The pause menu of a shift: the game scene opens it by this name and holds the level paused
-- while it is listed.
dialogs.ingame_menu = {
    class = "DialogMenu",
    name = "ingame_menu",
    autoCenter = true,
    painter = "panel_painter",
    minWidth = 360,
    minHeight = 400,
    components = {
        caption("MENU_HEADER", "TEXT_MENU_HEADER", 40, 24),
        dialogButton("BUTTON_RESUME", "BUTTON_RESUME", 60, 70),
        dialogButton("BUTTON_SETTINGS", "BUTTON_SETTINGS", 60, 130),
        dialogButton("BUTTON_HELP", "BUTTON_HELP", 60, 190),
        dialogButton("BUTTON_CALENDAR", "BUTTON_CALENDAR", 60, 250),
        dialogButton("BUTTON_RETRY", "BUTTON_RETRY", 60, 310),
    },
}

-- A switch drawn with the button plank; checked shows its pressed frame.
local function switch(name, x, y, group)
    return { class = "Switch", name = name, image = "BUTTON:widgets", x = x, y = y, scale = 0.25, group = group }
end

-- A volume slider: the knob is a small plank, the yellow bar behind it shows the level.
local function slider(name, x, y)
    return {
        class = "Slider", name = name, x = x, y = y, width = 200, height = 24, maxX = 180,
        button = { class = "Button", name = name .. "_KNOB", image = "BUTTON:widgets", scale = 0.15 },
    }
end

local function yellowBar(name, x, y)
    return { class = "Sprite", name = name, x = x, y = y, width = 200, height = 24,
             color = { r = 1, g = 0.85, b = 0.2 } }
end

-- The options: hints, full screen, the two volumes and the difficulty (one of three).
dialogs.settings = {
    class = "DialogSettings",
    name = "settings",
    autoCenter = true,
    painter = "panel_painter",
    minWidth = 480,
    minHeight = 440,
    components = {
        caption("SETTINGS_HEADER", "TEXT_SETTINGS_HEADER", 40, 24),
        switch("SWITCH_SHOWHINTS", 40, 70), caption("LABEL_SHOWHINTS", "TEXT_SHOW_HINTS", 100, 74),
        switch("SWITCH_FULLSCREEN", 40, 110), caption("LABEL_FULLSCREEN", "TEXT_FULLSCREEN", 100, 114),
        caption("LABEL_MUSICVOL", "TEXT_MUSIC_VOLUME", 40, 160), slider("SLIDER_MUSICVOL", 200, 156),
        yellowBar("YELLOW_BACK_1", 0, 0),
        caption("LABEL_FXVOL", "TEXT_SOUND_VOLUME", 40, 200), slider("SLIDER_FXVOL", 200, 196),
        yellowBar("YELLOW_BACK_2", 0, 0),
        switch("D0", 40, 250, 1), caption("LABEL_D0", "TEXT_DIFFICULTY_EASY", 100, 254),
        switch("D1", 40, 290, 1), caption("LABEL_D1", "TEXT_DIFFICULTY_NORMAL", 100, 294),
        switch("D2", 40, 330, 1), caption("LABEL_D2", "TEXT_DIFFICULTY_HARD", 100, 334),
        dialogButton("BUTTON_OK", "BUTTON_OK", 40, 380),
        dialogButton("BUTTON_CANCEL", "BUTTON_CANCEL", 250, 380),
    },
}

-- The help: two pages of text, one shown at a time.
dialogs.help = {
    class = "DialogHelp",
    name = "help",
    autoCenter = true,
    painter = "panel_painter",
    minWidth = 520,
    minHeight = 400,
    components = {
        { class = "Label", name = "BACK_1", font = "sans16:fonts", textId = "TEXT_HELP_PAGE_1", x = 40, y = 40,
          maxWidth = 440 },
        { class = "Label", name = "BACK_2", font = "sans16:fonts", textId = "TEXT_HELP_PAGE_2", x = 40, y = 40,
          maxWidth = 440 },
        dialogButton("BUTTON_PREV", "BUTTON_PREV", 20, 330),
        dialogButton("BUTTON_OK", "BUTTON_OK", 180, 330),
        dialogButton("BUTTON_NEXT", "BUTTON_NEXT", 340, 330),
    },
}

-- The message box: a header, the message under it and the two answers. It is laid out for an
-- empty message; the box grows by the message's height and moves the buttons down with it.
dialogs.yes_no = {
    class = "DialogYesNo",
    name = "yes_no",
    autoCenter = true,
    painter = "panel_painter",
    coverColor = { a = 0.5, r = 0, g = 0, b = 0 },
    width = 440,
    height = 170,
    minWidth = 440,
    minHeight = 170,
    components = {
        { class = "Label", name = "HEADER", font = "sansBold24:fonts", x = 40, y = 30, maxWidth = 360,
          color = { r = 0.35, g = 0.22, b = 0.12 } },
        { class = "Label", name = "MESSAGE", font = "sans16:fonts", x = 40, y = 72, maxWidth = 360,
          color = { r = 0.3, g = 0.2, b = 0.1 } },
        dialogButton("BUTTON_YES", "BUTTON_YES", 40, 96),
        dialogButton("BUTTON_NO", "BUTTON_NO", 240, 96),
    },
}

-- ----- A played day: the shift boards, the episode card, the hint and the last announcement ---

-- A board over the whole screen: the board and its caption, both centred on their places; the
-- caption moves under the board once it has landed.
local function shiftBoard(class, board, captionName, captionImage)
    return {
        class = class,
        width = 1024,
        height = 768,
        autoEnlarge = false,
        components = {
            { class = "Sprite", name = "back", image = board, x = 512, y = 300, anchor = "center" },
            { class = "Sprite", name = captionName, image = captionImage, x = 512, y = 340, anchor = "center" },
        },
    }
end

-- The level opens these as its shift opens and closes.
dialogs.shift_start = shiftBoard("DialogShiftStart", "store_opens_board:gamescene", "level_starts",
                                 "store_opens_caption:gamescene")
dialogs.shift_close = shiftBoard("DialogShiftClose", "store_closes_board:gamescene", "level_closed",
                                 "store_closes_caption:gamescene")

-- The title card of a shift: the backdrop, the episode caption (one frame per episode) and the
-- title, whose picture ("episode_titles" and the room) and frame the card chooses.
dialogs.episode = {
    class = "EpisodeDialog",
    name = "episode",
    autoCenter = true,
    autoEnlarge = false,
    width = 640,
    height = 280,
    components = {
        { class = "Sprite", name = "back", image = "episode_back:gamescene" },
        { class = "Sprite", name = "episode", image = "episode_caption:gamescene", x = 180, y = 40 },
        { class = "Sprite", name = "title", image = "episode_titles1:gamescene", x = 40, y = 130 },
    },
}

-- A hint: the header, the text (the box grows with it) and OK, in a cream frame whose corner
-- the dialog turns into an arrow at the spot the hint is about. The name is how the game
-- recognises an open hint.
dialogs.hint = {
    class = "DialogHint",
    name = "DIALOG_HINT",
    painter = "hint_painter",
    autoEnlarge = false,
    width = 320,
    height = 140,
    components = {
        { class = "Label", name = "TIP_HEADER", font = "sansBold24:fonts", x = 24, y = 16,
          color = { r = 0.35, g = 0.22, b = 0.12 } },
        { class = "Label", name = "TIP_TEXT", font = "sans16:fonts", x = 24, y = 52, maxWidth = 272,
          wrapStyle = "word", color = { r = 0.3, g = 0.2, b = 0.1 } },
        { class = "Button", name = "BUTTON_OK", image = "BUTTON_OK:default", x = 80, y = 80,
          clickSound = "SOUND_BUTTON_CLICK", overSound = "SOUND_BUTTON_OVER", soundSection = "sound" },
    },
}

-- The announcement after the last day: over the whole screen, so that the calendar's confetti
-- can fall across it; the picture (the sparkles go behind it), a word of thanks and the buttons.
dialogs.gamecompleted = {
    class = "CuvDialog",
    name = "gamecompleted",
    width = 1024,
    height = 768,
    autoEnlarge = false,
    coverColor = { a = 0.5, r = 0, g = 0, b = 0 },
    components = {
        { class = "Sprite", name = "announcement_ep2", image = "announcement_ep2:calendar_scene", x = 212, y = 150 },
        { class = "Label", name = "HEADER", font = "font_iphone_big:default", textId = "GAME_COMPLETED_HEADER",
          x = 512, y = 260, anchor = "center", color = { r = 0.35, g = 0.22, b = 0.12 } },
        { class = "Label", name = "TEXT", font = "sans16:fonts", textId = "GAME_COMPLETED_TEXT", x = 512, y = 320,
          anchor = "center", color = { r = 0.3, g = 0.2, b = 0.1 } },
        dialogButton("share", "BUTTON_SHARE", 232, 540),
        dialogButton("invite", "BUTTON_INVITE", 432, 540),
        dialogButton("back", "BUTTON_BACK", 632, 540),
    },
}
