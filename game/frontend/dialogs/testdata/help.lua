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
-- "help_days": four pages, the third from shift 2 on and the fourth from shift 3 on.
dialogs.help_days = {
    class = "DialogHelp",
    pages = { "BACK_1", { name = "BACK_2" }, { name = "BACK_3", fromShift = 2 }, { name = "BACK_4", fromShift = 3 } },
    components = {
        { class = "Sprite", name = "BACK_1" },
        { class = "Sprite", name = "BACK_2" },
        { class = "Sprite", name = "BACK_3" },
        { class = "Sprite", name = "BACK_4" },
        { class = "Button", name = "BUTTON_PREV" },
        { class = "Button", name = "BUTTON_NEXT" },
    },
}
-- "help_one_day": three pages, the second on shift 3 alone.
dialogs.help_one_day = {
    class = "DialogHelp",
    pages = { "BACK_1", { name = "BACK_2", fromShift = 3, toShift = 3 }, "BACK_3" },
    components = {
        { class = "Sprite", name = "BACK_1" },
        { class = "Sprite", name = "BACK_2" },
        { class = "Sprite", name = "BACK_3" },
        { class = "Button", name = "BUTTON_PREV" },
        { class = "Button", name = "BUTTON_NEXT" },
    },
}
