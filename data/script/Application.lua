-- The application manifest: the components the program creates, in this order.
-- Texts come before anything that shows them; "Application" comes before every archive
-- that uses the language.

defaultMusicVolume = 0.7
defaultSoundVolume = 0.8

return {
    { name = "Application", gameId = "Cuvola", widescreenContent = true, suppressAssert = false },
    { name = "ArchiveManager", archives = {
        { id = "images", path = "%w/images" },
        { id = "sounds", path = "%w/sounds" },
        { id = "music", path = "%w/music" },
    } },
    { name = "Random" },
    { name = "Lua", files = {
        { file = "texts.lua" },
    } },
    { name = "TaskManager", maxFps = 60 },
}
