-- Descriptions of the dialogs the scenes open by name.

dialogs = dialogs or {}

-- A panel in the middle of the screen that the mouse can move, over everything behind it
-- darkened by half; built from the engine's classes alone.
dialogs.panel = {
    class = "Dialog",
    name = "panel",
    movable = true,
    autoCenter = true,
    painter = "panel_painter",
    coverColor = { a = 0.5, r = 0, g = 0, b = 0 },
    minWidth = 360,
    minHeight = 240,
    tooltip = "TOOLTIP_PANEL",
}
