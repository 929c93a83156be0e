-- The second frame's update runs after the first frame was presented: it says so on standard
-- output and ends the program.
local ticks = 0
local previous = gameTree.onTick
gameTree.onTick = function(self, ms)
    if previous then
        previous(self, ms)
    end
    ticks = ticks + 1
    if ticks == 2 then
        io.stdout:write("first frame presented\n")
        io.stdout:flush()
        qvf.exitApp()
    end
end
