-- A hint dialog blueprint: 200 x 100 with the OK button 30 above the bottom edge; a frame
-- painter whose corner slots the dialog swaps.
dialogs = dialogs or {}
dialogs.hint = {
    class = "DialogHint",
    name = "DIALOG_HINT",
    width = 200,
    height = 100,
    autoEnlarge = false,
    painter = { class = "DialogPainter", section = "p",
                images = { "corner", "edge", "corner", "edge", "", "edge", "corner", "edge", "corner" } },
    components = {
        { class = "Label", name = "TIP_HEADER", x = 10, y = 10 },
        { class = "Label", name = "TIP_TEXT", x = 10, y = 30 },
        { class = "Button", name = "BUTTON_OK", x = 80, y = 70, width = 40, height = 20 },
    },
}
-- The same without a name: not recognised as an open hint.
dialogs.plain_hint = {
    class = "DialogHint",
    width = 200,
    height = 100,
}
