-- A settings blueprint with every control; "settings_bare" has only OK.
dialogs = dialogs or {}
local function switch(name, y) return { class = "Switch", name = name, x = 20, y = y } end
local function label(name, y) return { class = "Sprite", name = name, x = 60, y = y } end
local function slider(name, y)
    return { class = "Slider", name = name, x = 20, y = y, maxX = 100,
             button = { class = "Button", name = name .. "_KNOB" } }
end
dialogs.settings = {
    class = "DialogSettings",
    width = 400,
    height = 400,
    components = {
        switch("SWITCH_SHOWHINTS", 10), label("LABEL_SHOWHINTS", 10),
        switch("SWITCH_FULLSCREEN", 40), label("LABEL_FULLSCREEN", 40),
        slider("SLIDER_MUSICVOL", 80), slider("SLIDER_FXVOL", 120),
        { class = "Sprite", name = "YELLOW_BACK_1" }, { class = "Sprite", name = "YELLOW_BACK_2" },
        switch("D0", 200), switch("D1", 230), switch("D2", 260),
        label("LABEL_D0", 200), label("LABEL_D1", 230), label("LABEL_D2", 260),
        { class = "Button", name = "BUTTON_OK", x = 40, y = 350 },
        { class = "Button", name = "BUTTON_CANCEL", x = 200, y = 350 },
    },
}
dialogs.settings_bare = {
    class = "DialogSettings",
    components = { { class = "Button", name = "BUTTON_OK" } },
}
