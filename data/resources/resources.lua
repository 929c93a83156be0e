-- The game's resources: what each one is, its file, and the sections it loads with.
resourceList = {
    ["fonts/sans16.xml"] = { class = "Font", id = "sans16", sections = "fonts" },
    ["fonts/sans-bold24.xml"] = { class = "Font", id = "sansBold24", sections = "fonts" },
}
