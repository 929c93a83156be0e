-- The animations of room 1: the sound each plays at the start of a cycle, the pause between
-- cycles (drawn from the points at random) and whether it runs during story scenes.

animationsDesc = {
    hero_idle = { holdCycleDuration = { { 0, 1500 }, { 1, 4000 } } },
    counter_bell = { sound = "SOUND_BELL:gamescene", shouldPlayInStoryMode = false },
}

if levelDesc then
    levelDesc.animationDescs = animationsDesc
end
