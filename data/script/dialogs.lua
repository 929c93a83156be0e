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

local function caption(name, textId, x, y)
    return { class = "Label", name = name, font = "sans16:fonts", textId = textId, x = x, y = y,
             color = { r = 0.35, g = 0.22, b = 0.12 } }
end

-- A dialog's title over its content.
local function header(name, textId, x, y)
    local desc = caption(name, textId, x, y)
    desc.font = "sansBold24:fonts"
    return desc
end

-- A plank of the pause menu: wider than a dialog button, its caption the same.
local function menuButton(name, textId, x, y)
    local desc = captionButton(name, textId, x, y)
    desc.image = "MENU_BUTTON:default"
    return desc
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
        header("MENU_HEADER", "TEXT_MENU_HEADER", 40, 24),
        menuButton("BUTTON_RESUME", "BUTTON_RESUME", 60, 70),
        menuButton("BUTTON_SETTINGS", "BUTTON_SETTINGS", 60, 130),
        menuButton("BUTTON_HELP", "BUTTON_HELP", 60, 190),
        menuButton("BUTTON_CALENDAR", "BUTTON_CALENDAR", 60, 250),
        menuButton("BUTTON_RETRY", "BUTTON_RETRY", 60, 310),
    },
}

-- A check box; in a group (a number) it is one of a set of which one is checked.
local function switch(name, x, y, group)
    local desc = pictureButton(name, "MENU_SWITCH:default", x, y)
    desc.class = "Switch"
    desc.group = group
    return desc
end

-- A volume slider from 0 to 1: the knob slides along the track, the yellow bar the dialog
-- lays behind the knob shows the level up to it.
local function slider(name, x, y)
    return {
        class = "Slider", name = name, image = "SLIDER_TRACK:default", x = x, y = y,
        minX = 0, maxX = 192, minY = -6, maxY = -6, minValue = 0, maxValue = 1,
        button = { class = "Button", name = name .. "_KNOB", image = "SLIDER_KNOB:default" },
    }
end

-- Placed in the slider's own coordinates once the dialog has moved it behind the knob.
local function yellowBar(name)
    return { class = "Sprite", name = name, image = "YELLOW_BAR:default", x = 0, y = 0 }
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
        header("SETTINGS_HEADER", "TEXT_SETTINGS_HEADER", 40, 24),
        switch("SWITCH_SHOWHINTS", 40, 64), caption("LABEL_SHOWHINTS", "TEXT_SHOW_HINTS", 96, 74),
        switch("SWITCH_FULLSCREEN", 40, 108), caption("LABEL_FULLSCREEN", "TEXT_FULLSCREEN", 96, 118),
        caption("LABEL_MUSICVOL", "TEXT_MUSIC_VOLUME", 40, 162), slider("SLIDER_MUSICVOL", 220, 158),
        yellowBar("YELLOW_BACK_1"),
        caption("LABEL_FXVOL", "TEXT_SOUND_VOLUME", 40, 206), slider("SLIDER_FXVOL", 220, 202),
        yellowBar("YELLOW_BACK_2"),
        caption("LABEL_DIFFICULTY", "TEXT_DIFFICULTY", 40, 244),
        switch("D0", 40, 270, 1), caption("LABEL_D0", "TEXT_DIFFICULTY_EASY", 96, 280),
        switch("D1", 180, 270, 1), caption("LABEL_D1", "TEXT_DIFFICULTY_NORMAL", 236, 280),
        switch("D2", 320, 270, 1), caption("LABEL_D2", "TEXT_DIFFICULTY_HARD", 376, 280),
        captionButton("BUTTON_OK", "BUTTON_OK", 60, 370),
        captionButton("BUTTON_CANCEL", "BUTTON_CANCEL", 260, 370),
    },
}

-- A page of the help: its picture with the words under it; the dialog shows one at a time.
local function helpPage(name, image, textId)
    return {
        class = "Sprite", name = name, image = image, x = 40, y = 60,
        children = {
            { class = "Label", name = name .. "_TEXT", font = "sans16:fonts", textId = textId, x = 0, y = 208,
              maxWidth = 440, wrapStyle = "word", color = { r = 0.3, g = 0.2, b = 0.1 } },
        },
    }
end

-- The help: a page for each thing the days bring, shown from the day it comes (the counter,
-- the coffee and paying from day 1, the tables and the cakes from day 2, the oven and the
-- helpers from day 3, the toppings on day 4) and, for the courier, who calls on day 3 only,
-- on that day alone; the arrows between them and OK.
dialogs.help = {
    class = "DialogHelp",
    name = "help",
    autoCenter = true,
    painter = "panel_painter",
    minWidth = 520,
    minHeight = 420,
    pages = { "BACK_1", "BACK_2", { name = "BACK_3", fromShift = 2 }, { name = "BACK_4", fromShift = 2 },
              { name = "BACK_5", fromShift = 3 }, { name = "BACK_6", fromShift = 3 },
              { name = "BACK_8", fromShift = 3, toShift = 3 }, { name = "BACK_7", fromShift = 4 } },
    components = {
        header("HELP_HEADER", "TEXT_HELP_HEADER", 40, 24),
        helpPage("BACK_1", "HELP_PAGE_1:default", "TEXT_HELP_PAGE_1"),
        helpPage("BACK_2", "HELP_PAGE_2:default", "TEXT_HELP_PAGE_2"),
        helpPage("BACK_3", "HELP_PAGE_3:default", "TEXT_HELP_PAGE_3"),
        helpPage("BACK_4", "HELP_PAGE_4:default", "TEXT_HELP_PAGE_4"),
        helpPage("BACK_5", "HELP_PAGE_5:default", "TEXT_HELP_PAGE_5"),
        helpPage("BACK_6", "HELP_PAGE_6:default", "TEXT_HELP_PAGE_6"),
        helpPage("BACK_7", "HELP_PAGE_7:default", "TEXT_HELP_PAGE_7"),
        helpPage("BACK_8", "HELP_PAGE_8:default", "TEXT_HELP_PAGE_8"),
        pictureButton("BUTTON_PREV", "HELP_PREV:default", 40, 340),
        captionButton("BUTTON_OK", "BUTTON_OK", 180, 342),
        pictureButton("BUTTON_NEXT", "HELP_NEXT:default", 408, 340),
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
          wrapStyle = "word", color = { r = 0.3, g = 0.2, b = 0.1 } },
        captionButton("BUTTON_YES", "BUTTON_YES", 40, 96),
        captionButton("BUTTON_NO", "BUTTON_NO", 240, 96),
    },
}

-- A note floating over the name dialog; the dialog plays its frames and waves it about.
local function note(name, x, y)
    return { class = "Sprite", name = name, image = "MUSIC_NOTE:default", x = x, y = y }
end

-- A new profile: the name (at most 20 characters), the difficulty and OK. Cancel goes away
-- while there is no profile yet, and OK then stands alone under the field.
dialogs.new_player = {
    class = "DialogNameInput",
    name = "new_player",
    autoCenter = true,
    painter = "panel_painter",
    minWidth = 520,
    minHeight = 420,
    components = {
        header("NEW_PLAYER_HEADER", "TEXT_NEW_PLAYER_HEADER", 40, 24),
        caption("NAME_PROMPT", "TEXT_ENTER_NAME", 100, 64),
        {
            class = "LabelInput", name = "INPUT_NAME", image = "NAME_FIELD:default", anchor = "top",
            x = 260, y = 92,
            -- A string: the field reads its limit only from one.
            maxLength = "20",
            topOffset = 8,
            cursorImage = "NAME_CARET:default", cursorY = 9,
            -- The field's children stand from its anchor, the middle of its top edge.
            label = { class = "Label", font = "sansBold24:fonts", x = -148, y = 4,
                      color = { r = 0.3, g = 0.2, b = 0.1 } },
        },
        caption("LABEL_DIFFICULTY", "TEXT_DIFFICULTY", 40, 164),
        switch("D0", 40, 190, 1), caption("LABEL_D0", "TEXT_DIFFICULTY_EASY", 96, 200),
        switch("D1", 200, 190, 1), caption("LABEL_D1", "TEXT_DIFFICULTY_NORMAL", 256, 200),
        switch("D2", 360, 190, 1), caption("LABEL_D2", "TEXT_DIFFICULTY_HARD", 416, 200),
        note("NOTE1", 40, 250), note("NOTE2", 90, 280), note("NOTE3", 140, 256), note("NOTE4", 190, 284),
        { class = "Sprite", name = "AUDIO_BIRDS", image = "AUDIO_BIRDS:default", x = 340, y = 262 },
        captionButton("BUTTON_OK", "BUTTON_OK", 80, 350),
        captionButton("BUTTON_CANCEL", "BUTTON_CANCEL", 280, 350),
    },
}

-- The profiles: up to five rows, each a plank with the name on it; the frame marks the
-- current one. The dialog makes the rows from "nameButton" and "nameLabel", centred, one
-- under the other.
dialogs.player_select = {
    class = "DialogPlayerSelect",
    name = "player_select",
    autoCenter = true,
    painter = "panel_painter",
    width = 540,
    height = 460,
    minWidth = 540,
    minHeight = 460,
    buttonSpacing = 56,
    nameButton = {
        class = "Button", image = "PROFILE_ROW:default", anchor = "top", y = 72,
        clickSound = "SOUND_BUTTON_CLICK", overSound = "SOUND_BUTTON_OVER", soundSection = "sound",
    },
    -- A row's children stand from its anchor, the middle of its top edge.
    nameLabel = { class = "Label", font = "sansBold24:fonts", x = -130, y = 4, maxWidth = 260,
                  color = { r = 0.35, g = 0.2, b = 0.08 } },
    components = {
        header("PLAYER_SELECT_HEADER", "TEXT_PLAYER_SELECT_HEADER", 40, 24),
        -- Behind the current row's name once the dialog has moved it into that row.
        { class = "Sprite", name = "BORDER", image = "PROFILE_BORDER:default", x = -158, y = -8 },
        captionButton("BUTTON_ADD", "BUTTON_ADD_PLAYER", 20, 380),
        captionButton("BUTTON_REMOVE", "BUTTON_REMOVE_PLAYER", 190, 380),
        captionButton("BUTTON_OK", "BUTTON_OK", 360, 380),
    },
}

-- ----- A played day: the shift boards, the episode card, the hint and the last announcement ---

-- A board over the whole screen: the board and its caption, both centred on their places; the
-- caption moves under the board once it has landed. On the board, from its centre, the day's
-- name over the caption and the day's goal under it (the board fills both in), so they zoom
-- with it.
local boardTextColour = { r = 0.35, g = 0.22, b = 0.12 }
local function shiftBoard(class, board, captionName, captionImage)
    return {
        class = class,
        width = 1024,
        height = 768,
        autoEnlarge = false,
        components = {
            { class = "Sprite", name = "back", image = board, x = 512, y = 300, anchor = "center", children = {
                { class = "Label", name = "title", font = "sansBold24:fonts", y = -74, anchor = "top",
                  color = boardTextColour },
                { class = "Label", name = "goal", font = "sans16:fonts", y = 62, anchor = "top",
                  color = boardTextColour },
            } },
            { class = "Sprite", name = captionName, image = captionImage, x = 512, y = 320, anchor = "center" },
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
-- recognises an open hint. Kept compact: a box of three lines fits between the bottoms of the
-- kitchen's machines and the orders over the tables.
dialogs.hint = {
    class = "DialogHint",
    name = "DIALOG_HINT",
    painter = "hint_painter",
    autoEnlarge = false,
    width = 320,
    height = 132,
    components = {
        { class = "Label", name = "TIP_HEADER", font = "sansBold24:fonts", x = 24, y = 12,
          color = { r = 0.35, g = 0.22, b = 0.12 } },
        { class = "Label", name = "TIP_TEXT", font = "sans16:fonts", x = 24, y = 48, maxWidth = 272,
          wrapStyle = "word", color = { r = 0.3, g = 0.2, b = 0.1 } },
        pictureButton("BUTTON_OK", "BUTTON_OK:default", 80, 72),
    },
}

-- The announcement after the last day: over the whole screen, so that the calendar's confetti
-- can fall across it; the picture (the sparkles go behind it), a word of thanks and the buttons
-- on the picture's lower part, clear of the calendar's day buttons that show through the cover.
dialogs.gamecompleted = {
    class = "CuvDialog",
    name = "gamecompleted",
    width = 1024,
    height = 768,
    autoEnlarge = false,
    coverColor = { a = 0.5, r = 0, g = 0, b = 0 },
    components = {
        { class = "Sprite", name = "announcement_ep2", image = "announcement_ep2:calendar_scene", x = 212, y = 150 },
        { class = "Label", name = "HEADER", font = "sansBold24:fonts", textId = "GAME_COMPLETED_HEADER",
          x = 512, y = 260, anchor = "center", color = { r = 0.35, g = 0.22, b = 0.12 } },
        { class = "Label", name = "TEXT", font = "sans16:fonts", textId = "GAME_COMPLETED_TEXT", x = 512, y = 320,
          anchor = "center", color = { r = 0.3, g = 0.2, b = 0.1 } },
        captionButton("share", "BUTTON_SHARE", 252, 400),
        captionButton("invite", "BUTTON_INVITE", 432, 400),
        captionButton("back", "BUTTON_BACK", 612, 400),
    },
}
