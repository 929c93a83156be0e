-- Descriptions of the objects the game creates by name: dialogs name their background
-- painters here, and the data manager makes objects from the other entries.

blueprints = blueprints or {}

-- A cream card with a brown rim: corners placed once, the rim and the card tiled.
blueprints.panel_painter = {
    class = "DialogPainter",
    section = "painters",
    images = {
        "PANEL_TOP_LEFT", "PANEL_TOP", "PANEL_TOP_RIGHT",
        "PANEL_LEFT", "PANEL_CENTER", "PANEL_RIGHT",
        "PANEL_BOTTOM_LEFT", "PANEL_BOTTOM", "PANEL_BOTTOM_RIGHT",
    },
}

-- A wooden frame around one picture; the picture reaches half way under the frame, whose
-- inner half fades out over it.
blueprints.framed_painter = {
    class = "CuvPainter",
    section = "painters",
    images = {
        "FRAME_TOP_LEFT", "FRAME_TOP", "FRAME_TOP_RIGHT",
        "FRAME_LEFT", "FRAME_CENTER", "FRAME_RIGHT",
        "FRAME_BOTTOM_LEFT", "FRAME_BOTTOM", "FRAME_BOTTOM_RIGHT",
    },
    sides_offset_x = 12,
    sides_offset_y = 12,
}

-- The game's one tooltip: a cream box with a dark rim that waits a second on a sprite, stays
-- ten seconds and wraps long texts at 240 pixels.
blueprints.tooltip = {
    class = "Tooltip",
    showDelay = 1000,
    removeDelay = 10000,
    renderer = {
        class = "ToolTipLabel",
        font = "sans16",
        section = "fonts",
        maxWidth = 240,
        padding = 4,
        backgroundColor = { r = 1, g = 0.96, b = 0.84 },
        borderColor = { r = 0.35, g = 0.22, b = 0.14 },
        color0 = { r = 0.2, g = 0.13, b = 0.08 },
    },
}

-- Floating labels (the money a customer pays, a tip, a penalty): centred on the point they
-- rise from, in the font whose fill (layer 0) and rim (layer 1) the floaters colour.
blueprints.label_floater = {
    class = "Label",
    font = "floater24",
    section = "fonts",
    anchor = "center",
}

-- The score floater, whose letters spin in and out one by one.
blueprints.sprite_label_floater = {
    class = "LabelLetters",
    font = "floater24",
    section = "fonts",
    anchor = "center",
}

-- The dialogs' button: the plank with its click and hover sounds and a caption in the bold
-- font, darker while pressed and grey when disabled. Dialogs give it a name, a place, a text
-- and an "onClick".
blueprints.button = {
    class = "Button",
    image = "BUTTON:widgets",
    clickSound = "SOUND_BUTTON_CLICK",
    overSound = "SOUND_BUTTON_OVER",
    soundSection = "sound",
    label = {
        class = "Label",
        font = "sansBold24:fonts",
        normal = { color = { r = 0.35, g = 0.2, b = 0.08 } },
        highlight = { color = { r = 0.45, g = 0.26, b = 0.1 } },
        pressed = { color = { r = 0.3, g = 0.16, b = 0.06 } },
        disabled = { color = { r = 0.5, g = 0.48, b = 0.45 } },
    },
}

-- A plank of blueprints.button with its caption, name and place; the dialogs and scenes build
-- their buttons with it.
function captionButton(name, textId, x, y)
    local desc = table.copy_into({}, blueprints.button, -1)
    desc.name = name
    desc.x = x
    desc.y = y
    desc.label.textId = textId
    return desc
end

-- A button that is its picture alone, without a caption.
function pictureButton(name, image, x, y)
    local desc = table.copy_into({}, blueprints.button, -1)
    desc.label = nil
    desc.name = name
    desc.image = image
    desc.x = x
    desc.y = y
    return desc
end

-- The HUD's event bar: the caption over the bar and the value right of the icon, both in the
-- HUD's bold font and on the rows of the score's numbers and bar; the fill over its trough, a
-- curtain of the closed art over both until the event activates the bar (it stands at x 0,
-- where its moves go), the icon right of the bar and the call-out bubble under it (the bar
-- stands at the window's top edge: the bubble is turned over, its tail pointing up at the icon,
-- its foot on the HUD strip's bottom edge). Filled green, draining to red; the segment borders
-- stand on the trough.
blueprints.EVENTBAR = {
    class = "EventBar",
    name = "EVENTBAR",
    labelX1 = 0, labelY1 = 18, labelX2 = 100, labelY2 = 2,
    valuesX1 = 300, valuesX2 = 100,
    markersPos = { x = 0, y = 32 },
    children = {
        { class = "Label", name = "EVENT_TEXT", font = "sansBold24:fonts" },
        { class = "Label", name = "EVENT_VALUE", font = "sansBold24:fonts" },
        { class = "Sprite", name = "EVENT_BAR_EMPTY", y = 32, image = "event_bar_empty:gamescene" },
        { class = "Sprite", name = "EVENT_BAR", y = 32, image = "event_bar_fill:gamescene",
          startColor = 0xFF33CC33, endColor = 0xFFDD2222 },
        { class = "Sprite", name = "EVENT_CURTAIN", y = 32, image = "event_bar_closed:gamescene" },
        { class = "Sprite", name = "EVENT_ICON", x = 208, y = 8, width = 32, height = 32 },
        { class = "Sprite", name = "EVENT_CALLOUT", x = 202, y = 26, image = "event_callout:gamescene",
          anchor = "topLeft", flipVertical = true },
    },
}

-- The event bar where the game scene's HUD puts it.
local hudEventBar = {}
for key, value in pairs(blueprints.EVENTBAR) do
    hudEventBar[key] = value
end
hudEventBar.x, hudEventBar.y = 500, 8

-- The game scene's HUD ("gui"), a strip 64 high along the top, from left to right: the score
-- caption and value (the level sets the value's x after the caption), the score bar over its
-- trough (the bar fills from the left as the score grows, the trough shows its length) with the
-- target and expert indicators on it and their numbers centred above them, the shift clock,
-- the event bar and (the game scene's) menu button; and the tray at the bottom, whose
-- products stand under its "ICONS" from the middle of its first place on. The indicators
-- stand at the same places of the bar as ever: the level reads the fill's segments from them.
gameHud = {
    class = "Sprite",
    name = "HUD",
    children = {
        { class = "Label", name = "SCORE_TEXT", x = 16, y = 18, font = "sansBold24:fonts", textId = "SCORE_TEXT" },
        { class = "Label", name = "SCORE_VALUE", x = 96, y = 18, font = "sansBold24:fonts" },
        { class = "Sprite", name = "SCORE_BAR_TROUGH", x = 190, y = 40, image = "event_bar_empty:gamescene" },
        { class = "Sprite", name = "SCORE_BAR", x = 190, y = 38, image = "SCORE_BAR:gamescene" },
        { class = "Sprite", name = "TARGET_INDICATOR", x = 290, y = 48, image = "TARGET_INDICATOR:gamescene",
          anchor = "center" },
        { class = "Sprite", name = "EXPERT_INDICATOR", x = 360, y = 48, image = "EXPERT_INDICATOR:gamescene",
          anchor = "center" },
        { class = "Label", name = "TARGET_SCORE", x = 290, y = 10, font = "sansBold24:fonts", anchor = "top" },
        { class = "Label", name = "EXPERT_SCORE", x = 360, y = 10, font = "sansBold24:fonts", anchor = "top" },
        { class = "Sprite", name = "CLOCK_FRAME", x = 420, y = 8, image = "CLOCK_FRAME:gamescene" },
        { class = "ThresholdSprite", name = "CLOCK_RING", x = 420, y = 8, image = "CLOCK_RING:gamescene" },
        { class = "Sprite", name = "CLOCK_POINTER", x = 444, y = 32, image = "CLOCK_POINTER:gamescene",
          anchor = "center" },
        hudEventBar,
        { class = "Tray", name = "TRAY", x = 380, y = 690,
          children = { { class = "Sprite", name = "ICONS", x = 48, y = 32 } } },
    },
}

-- Speech balloons: the text scale on top of the label's own, and the balloon the hero says
-- things in (a label "message" over the painted balloon frame).
additionalMessageBalloonScale = 1

blueprints.speech_balloon = {
    class = "BalloonDialog",
    name = "speech_balloon",
    topPadding = 14,
    sidePadding = 18,
    bottomPadding = 22,
    maxLineCount = 2,
    children = {
        {
            class = "Label",
            name = "message",
            font = "sans16",
            section = "fonts",
            wrapStyle = "word",
            align = "center",
            maxWidth = 280,
            x = 18,
            color0 = { r = 0.2, g = 0.13, b = 0.08 },
        },
    },
}

-- The front end's parts, made by the calendar and the shop by these names.

-- A calendar sheet: the scene gives it the sheet image and "image" the episode's picture.
blueprints.calendar_item = {
    class = "Sprite",
    y = 60,
    children = {
        { class = "Sprite", name = "image", x = 20, y = 44 },
    },
}

-- A day on a sheet: the switch that plays it (its image is the scene's), the glow frame of
-- the current day, the star of the result (two frames) standing in the dark slot right of the
-- switch, and the mouse, from hidden (the slot) to found.
blueprints.calendar_day_item = {
    class = "Sprite",
    x = 20,
    width = 420,
    height = 68,
    children = {
        { class = "Sprite", name = "day_selected", image = "day_selected:calendar_scene", x = -8, y = -6,
          visible = false },
        { class = "Switch", name = "play", x = 0, y = 0 },
        { class = "Sprite", name = "star", image = "star:calendar_scene", x = 350, y = -2, visible = false },
        { class = "Sprite", name = "mouse", image = "mouse:calendar_scene", x = 350, y = 4 },
    },
}

-- A shop offer: the price tag is the item's own image (set from its price, 200 x 236); the top
-- of the tag, the item's picture, its name (wrapped to two lines at most), the description
-- shown above the tag while the mouse is on it, the buy button over the tag's foot and the
-- tick of a bought item on the foot's right corner, clear of the price painted on the tag
-- (centred in its rows 182 to 214). The item spans from 22 px above its point to 260 px below it.
blueprints.shop_item = {
    class = "ShopItem",
    width = 200,
    height = 236,
    children = {
        { class = "Button", name = "price_top", image = "price_top:shop_scene", x = 0, y = -22 },
        { class = "Sprite", name = "picture", x = 20, y = 24 },
        { class = "Label", name = "title", font = "sansBold24:fonts", x = 100, y = 151, anchor = "center",
          align = "center", maxWidth = 184, wrapStyle = "word", color = { r = 0.35, g = 0.22, b = 0.12 } },
        { class = "Label", name = "item_description", font = "sans16:fonts", x = 10, y = -60, maxWidth = 180,
          wrapStyle = "word", color = { r = 0.3, g = 0.2, b = 0.1 } },
        { class = "Button", name = "buy_button", image = "buy:shop_scene", x = 20, y = 212,
          clickSound = "SOUND_BUTTON_CLICK", overSound = "SOUND_BUTTON_OVER", soundSection = "sound" },
        { class = "Sprite", name = "bought_button", image = "bought:shop_scene", x = 140, y = 196 },
    },
}

-- The player's money in the corner of the shop and of the day-end screen: "Money: 260", the
-- caption from the texts; a brown fill on a cream rim (the floaters' two layers), so it reads on
-- the shop's paper and on the day-end's black band alike.
local moneyFill = { r = 0.35, g = 0.22, b = 0.12 }
local moneyRim = { r = 1, g = 0.96, b = 0.86 }
blueprints.checkbook = {
    class = "Checkbook",
    name = "checkbook",
    x = 24,
    y = 28,
    children = {
        { class = "Label", name = "money_caption", font = "floater24:fonts", textId = "SHOP_MONEY", x = 0, y = 0,
          color0 = moneyFill, color1 = moneyRim },
        { class = "Label", name = "money", font = "floater24:fonts", x = 0, y = 0, color0 = moneyFill,
          color1 = moneyRim },
    },
}

-- ----- A played day ----------------------------------------------------------------------------

-- The hint box's frame: cream with a brown rim; the hint turns one corner into an arrow.
blueprints.hint_painter = {
    class = "DialogPainter",
    section = "default",
    images = {
        "BORDER_HINT_TOP_LEFT", "BORDER_HINT_TOP", "BORDER_HINT_TOP_RIGHT",
        "BORDER_HINT_LEFT", "BORDER_HINT_CENTER", "BORDER_HINT_RIGHT",
        "BORDER_HINT_BOT_LEFT", "BORDER_HINT_BOT", "BORDER_HINT_BOT_RIGHT",
    },
}

-- The decoration money rising from a reached star: gold, over the day-end screen.
blueprints.label_floater_deco_money = {
    class = "Label",
    font = "floater24",
    section = "fonts",
    anchor = "center",
    color = { r = 1, g = 0.85, b = 0.2 },
}

-- A plank button of the day-end screen; the screen binds its click.
-- The day-end screen over the dimmed shift: the banner, the score panel with today's score
-- draining into the bar (target star at 65 %, expert star further right, the marker and number
-- riding the bar's edge, the marks' numbers under their stars), the badge stamped on the panel's
-- lower right corner (inside the panel's rim, clear of the bar's end, the number riding it and
-- the expert number, which are drawn over its see-through corner), the
-- tips (two lines at most, above them) and the two result marks, the share panel shown after an
-- episode's second day, and the buttons. Everything of the score panel is a child of its
-- background, so that it moves with it: after an episode's second day the banner and the panel
-- move up by 100 to make room for the share panel below, and the banner starts low enough to
-- stay in the window then. The screen places the stars, their numbers and the sliders.
local scoreColour = { r = 0.35, g = 0.22, b = 0.12 }
blueprints.day_end = {
    class = "DayWon",
    name = "day_end",
    children = {
        { class = "Sprite", name = "INFO_BG", image = "INFO_BG:score_dialog", x = 232, y = 204, alpha = 0,
          panelBackground = true, panelBorder = 6, children = {
            { class = "Sprite", name = "SPRITE_SCORE_CONTAINER", x = 40, y = 28, children = {
                { class = "Label", name = "LABEL_SCORE_TODAY", font = "sansBold24:fonts", color = scoreColour },
                { class = "Label", name = "LABEL_SCORE_TODAY_SCORE", font = "sansBold24:fonts",
                  color = scoreColour },
            } },
            { class = "Sprite", name = "SPRITE_SCOREBAR_BACK", image = "bar_frame:score_dialog", x = 40, y = 110,
              children = {
                { class = "Sprite", name = "SPRITE_SCOREBAR", image = "bar:score_dialog", x = 20, y = 8 },
                { class = "Sprite", name = "SPRITE_TARGET_REACHED", image = "target_reached:score_dialog",
                  x = 412, y = 84 },
                { class = "Sprite", name = "SPRITE_STAR_TARGET", image = "star_target:score_dialog", y = -4,
                  anchor = "top" },
                { class = "Sprite", name = "SPRITE_STAR_EXPERT", image = "star_expert:score_dialog", y = -4,
                  anchor = "top" },
                { class = "Label", name = "LABEL_SCORE_TARGET_LABEL", font = "sans16:fonts", y = 72,
                  anchor = "top", color = scoreColour },
                { class = "Label", name = "LABEL_SCORE_EXPERT_LABEL", font = "sans16:fonts", y = 72,
                  anchor = "top", color = scoreColour },
                { class = "Sprite", name = "SPRITE_SCORE_SLIDER", image = "score_slider:score_dialog", y = -14,
                  anchor = "top" },
                { class = "Label", name = "LABEL_SCORE_SLIDER", font = "sans16:fonts", y = 46, anchor = "top",
                  color = scoreColour },
            } },
            { class = "Label", name = "LABEL_DAY_FAILED_TIP", font = "sans16:fonts", x = 40, y = 212,
              maxWidth = 480, wrapStyle = "word", color = scoreColour },
            { class = "Label", name = "LABEL_SHOP_AVAILABLE_TIP", font = "sans16:fonts", textId = "DAY_SHOP_TIP",
              x = 40, y = 212, maxWidth = 480, visible = false, color = scoreColour },
            { class = "Sprite", name = "SPRITE_TARGET_ACHIEVED", image = "target_achieved:score_dialog", x = 148,
              y = 262, alpha = 0 },
            { class = "Sprite", name = "SPRITE_TARGET_EXPERT_ACHIEVED", image = "expert_achieved:score_dialog",
              x = 292, y = 262, alpha = 0 },
        } },
        { class = "Sprite", name = "SPRITE_WON_TEXT", image = "day_completed:score_dialog", x = 252, y = 104 },
        { class = "Sprite", name = "fb", image = "panel:score_dialog", x = 232, y = 430, visible = false, alpha = 0,
          panelBackground = true, children = {
            { class = "Sprite", name = "fb_icon", x = 16, y = 25 },
            { class = "Label", name = "fb_text", font = "sans16:fonts", x = 160, y = 24, maxWidth = 380,
              wrapStyle = "word", color = scoreColour },
            { class = "Button", name = "fb_post", image = "fb_post:score_dialog", x = 380, y = 90,
              clickSound = "SOUND_BUTTON_CLICK", soundSection = "sound" },
        } },
        captionButton("retry", "BUTTON_RETRY", 312, 680),
        captionButton("continue", "BUTTON_CONTINUE", 552, 680),
    },
}
