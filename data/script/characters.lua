-- The game's characters: what they do now and then while they stand idle. Every character
-- the levels make is a CuvCharacter, so the class's method serves them all; a type may
-- give its own.

local CuvCharacter = getClass("CuvCharacter")

-- The type's fidget once, then back to standing; a type without the pictures stays as it is.
function CuvCharacter:playIdleAnimation()
    if self:canPlayAnimation("fidget") then
        self:playAnimation({ name = "fidget", cycles = 1, frameTime = 180, whenFinished = "default" })
    end
end
