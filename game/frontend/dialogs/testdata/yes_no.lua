-- A message box blueprint laid out for an empty message: the box is 200 high, the buttons
-- stand at its bottom.
dialogs = dialogs or {}
dialogs.yes_no = {
    class = "DialogYesNo",
    width = 300,
    height = 200,
    components = {
        { class = "Label", name = "HEADER", x = 10, y = 10 },
        { class = "Label", name = "MESSAGE", x = 10, y = 40 },
        { class = "Button", name = "BUTTON_YES", x = 40, y = 150 },
        { class = "Button", name = "BUTTON_NO", x = 200, y = 150 },
    },
}
