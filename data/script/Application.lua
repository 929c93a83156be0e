-- The application manifest: the components the program creates, in this order.
-- "Application" comes first: the single-instance guard is named by its game id and archives
-- use its language. Texts come before anything that shows them.

defaultMusicVolume = 0.7
defaultSoundVolume = 0.8
-- Overheads (thoughts, moods, signs over sprites) are drawn at this multiple of their size.
additionalOverheadScale = 1
-- How a level switches its music, in ms: the old tune fades out, the new one waits, then
-- fades in; "quick" when the level asks for a quick switch.
musicFadeOut_slow = 1500
musicFadeDelay_slow = 500
musicFadeIn_slow = 1500
musicFadeOut_quick = 400
musicFadeDelay_quick = 0
musicFadeIn_quick = 400
-- The money the decorations bring after a won shift, and the extra for an expert result.
decorationMoneyTarget = 50
decorationMoneyExpert = 25
-- The HUD's strip along the top of the game screen: speech balloons of the room stay below it.
hudStripHeight = 64
-- Story scenes: the black bars' heights, how far the skip button stands from the right
-- edge, and in ms a full fade of the game under the story and the bars' slide.
storyBarsTopHeight = 60
storyBarsBottomHeight = 80
storyBarsSkipX = 20
storyFadeDuration = 500
storyBarsDuration = 400
-- How walks smooth the paths found on the grid: runs of small jogs become slight slants,
-- corners become arcs. A character's own table may set any of these keys for itself.
pathSettings = {
    doSlanting = true,
    maxAxisDelta = 10,
    maxPointDelta = 12,
    maxSlope = 1 / 12,
    doRounding = true,
    roundingRadius = 25,
    anglePerArcPoint = 0.3926991,
}

-- Sharing: the address a share opens (with its query added) and the invite page, both on the
-- documentation domain until the game has its own; the language numbers and the game's name
-- the share pages take.
facebookPostURL = "https://www.example.org/share"
facebookRequestURL = "https://www.example.org/invite"
languageId = { English = 1 }
onlineGameName = "cuvola"
-- The days of each room: per shift, its levels in order, each the script that builds it.
shifts = {
    {
        { { "script/levels/room1.lua" } },
    },
}

return {
    { name = "Application", gameId = "Cuvola", widescreenContent = true, suppressAssert = false },
    -- A second start hands its command line to the running game and ends before it shows a window.
    { name = "CheckInstance" },
    -- Packed content, when a release build made one; the loose files serve otherwise.
    { name = "ArchiveManager", archives = {
        { id = "content", path = "%w/content%L.dat" },
    } },
    { name = "Random" },
    { name = "GameTree" },
    -- Before the input handler and the scene manager, whose modifier roots hang below it.
    { name = "AnimTree" },
    { name = "Lua", files = {
        { file = "texts.lua" },
        { file = "script/blueprints.lua" },
        { file = "script/dialogs.lua" },
        { file = "script/scenes.lua" },
        { file = "script/interpolation.lua" },
        { file = "script/characters.lua" },
        { file = "script/objects.lua" },
        { file = "script/kitchen.lua" },
        { file = "script/shop.lua" },
        -- The story's shifts and choices.
        { file = "script/shifts.lua" },
    } },
    -- Below the game tree and the animation tree; makes scenes from the tables loaded above.
    -- The game switches to "splash" itself once everything is made.
    { name = "SceneManager" },
    -- Needs the texts for its message box; a failed check ends the start-up.
    { name = "HardwareCheck", usingBuffering = true },
    { name = "SettingsManager" },
    { name = "HighscoreManager", version = "1" },
    { name = "PlayerManager", version = "1" },
    -- Full screen as the settings say; always when the desktop is no larger than the game.
    { name = "GameWindow", width = 1024, height = 768, fullScreenAllowed = true, fullScreen = false },
    { name = "InputHandler" },
    -- Listens to the input handler for its key.
    { name = "CheatManager" },
    -- What shows around the scenes, in the colour of the dining-room floor.
    { name = "Renderer", clearColor = { r = 0.24, g = 0.16, b = 0.11 } },
    -- At the saved volumes, so after the settings; before the resources, so that sounds load
    -- into the running audio kit.
    { name = "SoundManager" },
    -- After the renderer, which its textures are made with; before the resources it loads.
    { name = "ParticleManager" },
    -- Resources load when first asked for; the lists name them by section.
    { name = "ResourceManager", files = {
        { file = "resources/resources.lua" },
    } },
    { name = "TaskManager", maxFps = 60 },
}
