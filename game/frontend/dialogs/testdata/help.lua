-- A help blueprint: two pages and the three buttons; "help_bare" lacks the second page and the
-- previous button.
dialogs = dialogs or {}
dialogs.help = {
    class = "DialogHelp",
    width = 400,
    height = 300,
    components = {
        { class = "Sprite", name = "BACK_1" },
        { class = "Sprite", name = "BACK_2" },
        { class = "Button", name = "BUTTON_PREV", x = 10, y = 250 },
        { class = "Button", name = "BUTTON_NEXT", x = 300, y = 250 },
        { class = "Button", name = "BUTTON_OK", x = 150, y = 250 },
    },
}
dialogs.help_bare = {
    class = "DialogHelp",
    components = {
        { class = "Sprite", name = "BACK_1" },
        { class = "Button", name = "BUTTON_NEXT" },
    },
}
