-- The game's additions to the native object classes.

-- Whether a character may work at an object. Objects take any worker; a class that is choosier
-- (a table out of play refusing the entertainer) asks this one through its class's super.
getClass("Object").allowWork = function(self, character)
    return true
end

-- What an object does when the stock it shows changes: by default nothing beyond the count
-- sprite and the sound; an object with more to show gives its own.
getClass("Object").onDisplayStockChange = function(self)
end
