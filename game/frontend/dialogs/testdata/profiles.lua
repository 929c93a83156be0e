-- The name dialog and the player list laid out for the tests: a 400 x 300 list whose rows
-- start at y = 40, 30 apart; a name dialog whose notes 1, 3 and 4 exist (2 is missing).
dialogs = dialogs or {}
dialogs.new_player = {
    class = "DialogNameInput",
    width = 400,
    height = 300,
    components = {
        { class = "LabelInput", name = "INPUT_NAME", x = 200, y = 60, width = 200, height = 20 },
        { class = "Button", name = "BUTTON_OK", x = 100, y = 200 },
        { class = "Button", name = "BUTTON_CANCEL", x = 300, y = 200 },
        { class = "Switch", name = "D0", x = 50, y = 120, group = 1 },
        { class = "Switch", name = "D1", x = 150, y = 120, group = 1 },
        { class = "Switch", name = "D2", x = 250, y = 120, group = 1 },
        { class = "Sprite", name = "LABEL_D0", x = 60, y = 120 },
        { class = "Sprite", name = "LABEL_D1", x = 160, y = 120 },
        { class = "Sprite", name = "LABEL_D2", x = 260, y = 120 },
        { class = "Sprite", name = "NOTE1", x = 10, y = 10 },
        { class = "Sprite", name = "NOTE3", x = 30, y = 10 },
        { class = "Sprite", name = "NOTE4", x = 40, y = 10 },
        { class = "Sprite", name = "AUDIO_BIRDS", x = 350, y = 10 },
    },
}
dialogs.player_select = {
    class = "DialogPlayerSelect",
    width = 401,
    height = 300,
    buttonSpacing = 30,
    nameButton = { class = "Button", y = 40, width = 200, height = 24 },
    nameLabel = { class = "Label" },
    components = {
        { class = "Sprite", name = "BORDER" },
        { class = "Button", name = "BUTTON_ADD", x = 50, y = 250 },
        { class = "Button", name = "BUTTON_REMOVE", x = 150, y = 250 },
        { class = "Button", name = "BUTTON_OK", x = 250, y = 250 },
    },
}
