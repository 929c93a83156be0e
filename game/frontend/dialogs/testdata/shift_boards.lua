-- The two shift boards: a board of 400 x 200 centred at (512, 300) with its caption drawn
-- over it, 40 lower, as a sibling until the animation moves it under the board; on the board
-- the day's name and goal the board fills in.
dialogs = dialogs or {}
local function board(class, caption)
    return {
        class = class,
        width = 1024,
        height = 768,
        autoEnlarge = false,
        components = {
            { class = "Sprite", name = "back", x = 512, y = 300, width = 400, height = 200, children = {
                { class = "Label", name = "title", y = -80 },
                { class = "Label", name = "goal", y = 70 },
            } },
            { class = "Sprite", name = caption, x = 512, y = 340, width = 200, height = 40 },
        },
    }
end
dialogs.shift_start = board("DialogShiftStart", "level_starts")
dialogs.shift_close = board("DialogShiftClose", "level_closed")
