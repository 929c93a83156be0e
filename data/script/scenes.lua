-- Descriptions of the scenes the scene manager creates by name.

scenes = scenes or {}

-- The first scene: the dining-room floor over the whole design area, its middle on the
-- screen, and the panel dialog over it.
scenes.splash = {
    class = "Scene",
    screenAlign = "center",
    sceneComponents = {
        { class = "Sprite", name = "background", draw = "color", width = 1024, height = 768,
          color = { r = 0.24, g = 0.16, b = 0.11 } },
    },
    onActivate = function(self)
        self.panel = self.panel or self:createDialog("panel")
        self:openDialog(self.panel)
    end,
}
