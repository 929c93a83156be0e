-- Modifier classes written in Lua whose onTick is a class method, one for each kind of
-- result the update reads. Each counts its ticks in self.ticks.

local function counted(name, body)
    createClass(name, "Modifier")
    getClass(name).onTick = function(self, dt)
        self.ticks = (self.ticks or 0) + 1
        return body(self, dt)
    end
end

counted("TickNil", function(self, dt) end)
counted("TickFalse", function(self, dt) return false end)
counted("TickFive", function(self, dt) return 5 end)
counted("TickFinishForty", function(self, dt) self:finish() return 40 end)
counted("TickFinishText", function(self, dt) self:finish() return " 7" end)
counted("TickTrue", function(self, dt) return true end)
counted("TickTable", function(self, dt) return {} end)
counted("TickError", function(self, dt) error("a broken onTick") end)
-- Finished by its status bits, not by finish.
counted("TickSetStatus", function(self, dt) self:setStatus(2) end)

-- Links a recorder below itself on its first tick, then ends, so the recorder is in the list
-- the same frame goes on to.
counted("TickLinker", function(self, dt)
    if not self.linked then
        self.linked = self:atEnd({ class = "TickRecorder" })
    end
    return false
end)

-- Records every step it is given in the global list "recorded".
counted("TickRecorder", function(self, dt)
    recorded[#recorded + 1] = dt
end)
