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
    -- The shift boards: the day's name ("%d" the day on its episode's calendar sheet) and its
    -- goal (the target, then the expert score).
    SHIFT_BOARD_DAY = "Day %d",
    SHIFT_BOARD_GOAL = "Target %s  \194\183  Expert %s",

    -- The hardware check's message box; the code for support follows the help text.
    CTEXT_ERROR = "Cuvola cannot start",
    CTEXT_ERROR_HELP = "If you contact support, please quote this code:",
    CTEXT_ERROR_NO_DRIVER = "No display or display driver was found. Please start the game on a desktop, or install the driver for your graphics card.",
    CTEXT_ERROR_WRONG_DIRECTX = "OpenGL could not be loaded. Please install the driver for your graphics card.",
    CTEXT_ERROR_NO_HARDWARESUPPORT = "Your graphics card lacks features the game needs (OpenGL 3.3 with 1024 x 1024 textures).",
    CTEXT_ERROR_WRONG_DRIVER = "Your graphics driver failed a drawing test. Please update the driver for your graphics card.",

    -- The pause menu, its questions, the options and the help.
    TEXT_MENU_HEADER = "Paused",
    BUTTON_RESUME = "Resume",
    BUTTON_SETTINGS = "Options",
    BUTTON_HELP = "Help",
    BUTTON_CALENDAR = "Calendar",
    BUTTON_RETRY = "Retry",
    TEXT_GOTO_CALENDAR = "Leave this shift and go back to the calendar?",
    TEXT_GOTO_CALENDAR_HEADER = "Calendar",
    TEXT_RETRY_LEVEL = "Start this shift again from the beginning?",
    TEXT_RETRY_LEVEL_HEADER = "Retry",
    TEXT_SETTINGS_HEADER = "Options",
    TEXT_SHOW_HINTS = "Show hints",
    TEXT_FULLSCREEN = "Full screen",
    TEXT_MUSIC_VOLUME = "Music",
    TEXT_SOUND_VOLUME = "Sound effects",
    TEXT_DIFFICULTY_EASY = "Relaxed",
    TEXT_DIFFICULTY_NORMAL = "Normal",
    TEXT_DIFFICULTY_HARD = "Hectic",
    BUTTON_OK = "OK",
    BUTTON_CANCEL = "Cancel",
    BUTTON_PREV = "Back",
    BUTTON_NEXT = "Next",
    -- The help's pages: serving and paying from day 1, the tables and the cakes from day 2,
    -- the oven and the helpers from day 3, the toppings on day 4.
    TEXT_HELP_PAGE_1 = "Guests order at the counter: the balloon shows what they want. Click the coffee machine or the juice tap, then the guest to serve.",
    TEXT_HELP_PAGE_2 = "A served guest waits to pay: click the counter to take the money. The day ends when the clock runs out; reach the target by then.",
    TEXT_HELP_PAGE_3 = "Table guests sit at a free table and order there; after eating they pay at the counter. Click a dirty table to clear it.",
    TEXT_HELP_PAGE_4 = "Click the cake display for a cake; it bakes more by itself. Your tray holds only a few things: click one on the tray to throw it away.",
    TEXT_HELP_PAGE_5 = "The oven bakes pies by itself. Click it when a pie is ready, before it burns.",
    TEXT_HELP_PAGE_6 = "Your helper: click a dirty table and the cleaner clears it; or click the entertainer, then a table, to cheer its guests up.",
    TEXT_HELP_PAGE_7 = "For the best pie, click a ready oven, then at once the cream and the berries: the pie is topped on its way to the tray.",

    -- The front end: the calendar's and the shop's buttons, the message box's answers, the
    -- quit question and the first question to a new player.
    BUTTON_SHOP = "Shop",
    BUTTON_EXIT = "Quit",
    BUTTON_CONTINUE = "Continue",
    BUTTON_YES = "Yes",
    BUTTON_NO = "No",
    CTEXT_QUIT_HEADER = "Quit",
    CTEXT_QUESTION_QUIT = "Do you really want to quit the game?",
    NEW_PLAYER_HEADER = "Welcome!",
    NEW_PLAYER = "Have you played Cuvola before?",
    -- The shop: the caption of the player's money; room 1's items, each a title and a description.
    SHOP_MONEY = "Money:",
    SHOP_ROOM1_ITEM1_Title = "Espresso Machine",
    SHOP_ROOM1_ITEM1_Description = "Coffee is ready sooner.",
    SHOP_ROOM1_ITEM2_Title = "Cake Display",
    SHOP_ROOM1_ITEM2_Description = "Holds three more cakes and bakes them sooner.",
    SHOP_ROOM1_ITEM3_Title = "Third Table",
    SHOP_ROOM1_ITEM3_Description = "One more table with two chairs: more guests at once.",
    SHOP_ROOM1_ITEM4_Title = "Bigger Tray",
    SHOP_ROOM1_ITEM4_Description = "Carry one more product at a time.",
    SHOP_ROOM1_ITEM5_Title = "New Style",
    SHOP_ROOM1_ITEM5_Description = "A fresh new look: guests wait longer before they lose their patience.",
    SHOP_ROOM1_ITEM6_Title = "Decoration",
    SHOP_ROOM1_ITEM6_Description = "A gift for finishing the first week: happy guests tip more.",
    -- The profiles: the calendar's button, the player list, the name dialog and their questions.
    BUTTON_PLAYERS = "Players",
    TEXT_PLAYER_SELECT_HEADER = "Who is playing?",
    BUTTON_ADD_PLAYER = "New",
    BUTTON_REMOVE_PLAYER = "Remove",
    TEXT_NEW_PLAYER_HEADER = "New player",
    TEXT_ENTER_NAME = "Please type your name:",
    TEXT_DIFFICULTY = "Difficulty",
    TEXT_HELP_HEADER = "How to play",
    CTEXT_PLAYER_EXISTS_HEADER = "Name taken",
    CTEXT_PLAYER_EXISTS = "There is already a player of this name. Please choose another one.",
    CTEXT_REMOVE_PLAYER_HEADER = "Remove player",
    CTEXT_REMOVE_PLAYER = "Remove this player and all of their progress?",

    -- Hints: the header of every hint box, and one text per hint id ("HINT_" and the id).
    HINT_HEAD = "Tip",
    HINT_WrongItemOnTray = "That is not what this guest ordered. Click a product on the tray to throw it away.",
    HINT_SpecialTreatGroup = "This group would love a special treat. Bring it to their table for a happy surprise.",
    HINT_CupcakeBurn = "Take the cakes out in time, or they burn!",
    HINT_DirtyTables = "Guests will not sit at a dirty table. Click it to clean it.",
    HINT_NoTables = "All tables are taken. Serve quickly so that the waiting guests get a seat.",
    HINT_SpecialTreatEffect = "The treat made the whole group happy: they will wait longer and tip more.",

    -- The end of a day: the caption of today's score, the tips after a failed day (one per
    -- failed day, in turn), the hint to the shop, the share panel ("%d" the episode) and the
    -- message when sharing failed ("%s" the reason).
    SCORE_SCORE_TODAY = "Today's score: ",
    DAY_FAIL_TIP1 = "Tip: serve a whole order at once for a bonus.",
    DAY_FAIL_TIP2 = "Tip: guests who wait too long leave angry. Serve them quickly.",
    DAY_FAIL_TIP3 = "Tip: the shop's upgrades make every shift easier.",
    -- Each day of the first week has tips of its own, about what that day brings.
    DAY1_FAIL_TIP1 = "Tip: a served guest waits to pay. Click the counter to take the money.",
    DAY1_FAIL_TIP2 = "Tip: guests who wait too long leave angry. Serve them quickly and take their money.",
    DAY2_FAIL_TIP1 = "Tip: click a free table to seat the guests who wait by the door.",
    DAY2_FAIL_TIP2 = "Tip: the cake display bakes new cakes by itself. Serve a whole order at once for a bonus.",
    DAY3_FAIL_TIP1 = "Tip: take the pie out of the oven in time, or it burns.",
    DAY3_FAIL_TIP2 = "Tip: the courier at the hatch waits too. Make the order and click the hatch.",
    DAY4_FAIL_TIP1 = "Tip: cream and berries on a pie make the finest product of the house.",
    DAY4_FAIL_TIP2 = "Tip: the shop's upgrades make every shift easier.",
    DAY_SHOP_TIP = "You can afford something new in the shop!",
    DAY_TARGET_ACHIEVED = "Target",
    DAY_EXPERT_ACHIEVED = "Expert",
    FACEBOOK_EPISODE_END = "You finished episode %d! Tell your friends.",
    FACEBOOK_ERROR = "Sharing did not work: %s",
    FACEBOOK_ERROR_HEADER = "Sharing",
    BUTTON_SHARE = "Share",
    BUTTON_INVITE = "Invite",
    BUTTON_BACK = "Back",
    GAME_COMPLETED_HEADER = "You did it!",
    GAME_COMPLETED_TEXT = "The restaurant is a success. Thank you for playing!",
    -- Room 1's levels: what is new at a shift's start, the products, the courier event, the
    -- story balloons, the helper choice and the hints of the day ("%d" takes the amount).
    NEW_PRODUCT = "New product!",
    NEW_TABLE = "New table!",
    PRODUCT_COFFEE = "Coffee",
    PRODUCT_JUICE = "Orange juice",
    PRODUCT_CAKE = "Cake",
    PRODUCT_PIE = "Warm pie",
    PRODUCT_PIE_CREAM_BERRIES = "Pie with cream and berries",
    INTRO_PIE_CREAM_BERRIES = "Take a pie, then cream, then berries: the finest thing on the menu.",
    TEXT_MONEY_EVENT = "Courier! +%d",
    EVENT_COURIER = "Courier orders",
    EVENT_COURIER_SHOUT = "Order up, to go!",
    EVENT_COURIER_DONE = "All the courier's orders went out!",
    STORY_R1S2_HELP = "We are getting busy. Two people came to help today; let's see them work.",
    STORY_R1S2_CLEANER = "A clean table is a free table. I'll keep them all shining!",
    STORY_R1S2_ENTERTAINER = "Waiting guests are bored guests. I'll keep them smiling!",
    STORY_R1S2_CHOSEN = "Welcome aboard! Let's open the doors.",
    STORY_R1S4_DONE = "What a week! The guests keep coming back.",
    STORY_R1S4_NEXT = "Next week we open the terrace. Rest well!",
    CHOICE_CLEANER = "The cleaner",
    CHOICE_CLEANER_DESC = "Cleans the dirty tables for you, so new guests sit down sooner.",
    CHOICE_ENTERTAINER = "The entertainer",
    CHOICE_ENTERTAINER_DESC = "Click the entertainer, then a table: its waiting guests cheer up.",
    HINT_ORDER = "A guest has come to the counter. The balloon over them shows what they would like.",
    HINT_COFFEE = "This guest wants coffee. Click the coffee machine when a cup is ready: it goes on your tray.",
    HINT_JUICE = "This guest wants juice. Click the juice tap: a glass goes on your tray.",
    HINT_SERVE = "The order is on your tray. Click the guest to hand it over.",
    HINT_PAY = "This guest is ready to pay. Click the counter to take the money, before the guest loses patience!",
    HINT_TABLE = "These guests sit at a free table by themselves. Serve them there when they order; they pay at the counter.",
    HINT_CAKES = "This guest wants cake. Click the cake display for one; it bakes new cakes by itself.",
    HINT_DIRTY = "Guests left a dirty table. Click it to clear it: nobody sits at a dirty table.",
    HINT_CLEANER = "Your cleaner is here: click a dirty table and the cleaner clears it while you serve.",
    HINT_ENTERTAINER = "Click the entertainer, then a table with guests: the guests there cheer up.",
    HINT_OVEN = "This guest wants pie. The oven bakes one by itself: click it when the pie is ready, before it burns!",
    HINT_EVENT = "A courier shouts orders at the hatch. Make them and click the hatch to hand them over.",
    HINT_TOPPING = "This guest wants pie with cream and berries. Click a ready oven, then at once the cream and the berries.",
    ["HINT_#pie#cream#berries"] = "This guest wants the pie with cream and berries: follow the arrows.",
}
