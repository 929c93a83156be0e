-- A calendar sheet and a day item with the parts the calendar looks for; the star has three
-- frames and the mouse four (the images are the test's).
blueprints = blueprints or {}
blueprints.calendar_item = {
    class = "Sprite",
    width = 400,
    height = 600,
    children = { { class = "Sprite", name = "image", x = 20, y = 20 } },
}
blueprints.calendar_day_item = {
    class = "Sprite",
    width = 300,
    height = 60,
    children = {
        { class = "Switch", name = "play", x = 10, y = 10, width = 100, height = 40 },
        { class = "Sprite", name = "day_selected", visible = false },
        { class = "Sprite", name = "star", image = "star:cal", x = 150 },
        { class = "Sprite", name = "mouse", image = "mouse:cal", x = 200 },
    },
}
