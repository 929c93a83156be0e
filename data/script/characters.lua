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

-- A group's mood as the part of its guests' animation names, from 0 (worst) to 4 (best).
moodStrings = { "angry", "annoyed", "neutral", "happy", "ecstatic" }

-- Guests come in to their place in the entry queue and go out by the exit their group drew.
local Customer = getClass("Customer")
if Customer then
    function Customer:enterRoom(index, count, position)
        if taskSystem then
            taskSystem:addTask({ class = "WalkToTask", actor = self, target = position })
        end
    end

    function Customer:leaveRoom(index, exit)
        if taskSystem then
            taskSystem:addTask({ class = "ExitTask", actor = self, exit = exit })
        end
    end
end
