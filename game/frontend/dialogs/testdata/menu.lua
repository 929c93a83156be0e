-- In-game menu blueprints: the full one, one without BUTTON_HELP whose BUTTON_RETRY is a
-- sprite, and small settings and help dialogs for it to open.
dialogs = dialogs or {}
dialogs.ingame_menu = {
    class = "DialogMenu",
    width = 300,
    height = 300,
    components = {
        { class = "Button", name = "BUTTON_RESUME", y = 0 },
        { class = "Button", name = "BUTTON_SETTINGS", y = 40 },
        { class = "Button", name = "BUTTON_HELP", y = 80 },
        { class = "Button", name = "BUTTON_CALENDAR", y = 120 },
        { class = "Button", name = "BUTTON_RETRY", y = 160 },
    },
}
dialogs.menu_partial = {
    class = "DialogMenu",
    components = {
        { class = "Button", name = "BUTTON_RESUME" },
        { class = "Sprite", name = "BUTTON_RETRY" },
    },
}
dialogs.settings = { class = "DialogSettings", components = {} }
dialogs.help = { class = "DialogHelp", components = {} }
