-- The game's additions to the native object classes.

-- Whether a character may work at an object. Objects take any worker; a class that is choosier
-- (a table out of play refusing the entertainer) asks this one through its class's super.
getClass("Object").allowWork = function(self, character)
    return true
end
