-- The English texts of the user interface, looked up by key.

texts = {
    GAME_TITLE = "Cuvola",
    CTEXT_DIGIT_GROUPING_SYMBOL = ",",
    CTEXT_FRACTION_SYMBOL = ".",

    -- The score HUD: the caption of the score, the money the crossings bring and the penalty
    -- of an angry group ("%d" takes the amount).
    SCORE_TEXT = "Score:",
    TEXT_MONEY_TARGET_REACHED = "Target reached!",
    TEXT_MONEY_EXPERT_REACHED = "Expert!",
    TEXT_MONEY_ANGRY_CUSTOMER_LEAVES = "%d",
    -- The bonuses of a served order: the whole order in one delivery ("%d" the bonus), the
    -- n-th order in a row ("%d" n, then the bonus) and a quick service ("%d" the bonus).
    TEXT_MONEY_FULL_ORDER_AT_ONCE = "Full order! +%d",
    TEXT_MONEY_CUSTOMER_CHAIN = "%dx chain! +%d",
    TEXT_MONEY_QUICK_BONUS = "Quick! +%d",
    EVENT = "Event",

    -- Story scenes and the badges of what is new at a shift's start.
    CTEXT_CLICK_TO_CONTINUE = "Click to continue",
    BIGGER_TRAY = "Bigger tray!",
    NEW_STYLE = "New style!",

    -- Tooltips.
    TOOLTIP_PANEL = "Drag the panel by any part of it.",

    -- The loading screen between scenes; dots run after it.
    LOADING = "Loading",
    CALENDAR_TITLE = "Calendar",

    -- What the hero says in a speech balloon.
    HERO_GREETING = "Good morning! The doors are open, let's make our guests happy.",

    -- The hardware check's message box; the code for support follows the help text.
    CTEXT_ERROR = "Cuvola cannot start",
    CTEXT_ERROR_HELP = "If you contact support, please quote this code:",
    CTEXT_ERROR_NO_DRIVER = "No display or display driver was found. Please start the game on a desktop, or install the driver for your graphics card.",
    CTEXT_ERROR_WRONG_DIRECTX = "OpenGL could not be loaded. Please install the driver for your graphics card.",
    CTEXT_ERROR_NO_HARDWARESUPPORT = "Your graphics card lacks features the game needs (OpenGL 3.3 with 1024 x 1024 textures).",
    CTEXT_ERROR_WRONG_DRIVER = "Your graphics driver failed a drawing test. Please update the driver for your graphics card.",
}
