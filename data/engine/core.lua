-- The engine's own script library, run first at start-up.

-- ===== Saved tables =====================================================================
-- serializeTable and serializeToJSON live in files of their own; keep these lines at the top.
loadfile("engine/serialize.lua")
loadfile("engine/json.lua")
-- ===== End of saved tables ==============================================================

-- The engine's Lua class library. Native classes and classes written in Lua are class
-- tables kept by name; an instance is a table whose metatable is its class. Reading a key of
-- an instance runs the property getter of that name when the class chain has one, else finds
-- a method through the class chain; writing runs the property setter, else stores the value in
-- the instance itself. The engine does both lookups natively (instanceAccess): one read
-- decides whether a key is a property, and methods are read from the class tables as they are,
-- so replacing one on a class or an instance takes effect at once. Getters and setters are
-- added by assigning into "__getters" and "__setters" (not with rawset), which is how the
-- engine learns of new property names. Every class table's "super" is its parent class
-- table (nil for a root class).
--
-- The engine runs this file again when it re-runs its remembered scripts, so nothing here
-- may wipe classes that are already bound.

__classes = __classes or {}
local classes = __classes

local rawget, rawset, setmetatable, getmetatable = rawget, rawset, setmetatable, getmetatable
local pairs, type = pairs, type
local instanceAccess = instanceAccess

-- The class table registered under name, or nil.
function getClass(name)
    return classes[name]
end

-- Gives a class its instance behaviour and links its lookups to the parent class: methods
-- through the class table, properties through "__getters" and "__setters".
local function linkClass(class, parent)
    local getters = rawget(class, "__getters")
    if not getters then
        getters = {}
        rawset(class, "__getters", getters)
    end
    local setters = rawget(class, "__setters")
    if not setters then
        setters = {}
        rawset(class, "__setters", setters)
    end
    rawset(class, "__parent", parent)
    -- The parent class table, so code can reach the methods a class overrides.
    rawset(class, "super", parent)
    local propertyAdded = instanceAccess.propertyAdded
    if parent then
        setmetatable(class, { __index = parent })
        setmetatable(getters, { __index = parent.__getters, __newindex = propertyAdded })
        setmetatable(setters, { __index = parent.__setters, __newindex = propertyAdded })
    else
        setmetatable(class, nil)
        setmetatable(getters, { __newindex = propertyAdded })
        setmetatable(setters, { __newindex = propertyAdded })
        -- A root class ("LuaObject") carries the description copier every object reaches.
        if rawget(class, "copySetupTable") == nil then
            rawset(class, "copySetupTable", copySetupTable)
        end
    end
    local index, newindex = instanceAccess.link(class, getters, setters)
    rawset(class, "__index", index)
    rawset(class, "__newindex", newindex)
    return class
end

local function classTable(name)
    local class = classes[name]
    if not class then
        class = { __name = name }
        classes[name] = class
    end
    return class
end

-- Creates and registers the class table of a native class. Creating it again keeps the table
-- (and everything already bound into it).
function createCppClass(name)
    local class = classTable(name)
    rawset(class, "__native", true)
    return class
end

-- Links the class name to its parent class and answers the class table.
function setupMetatable(name, parentName)
    local parent = nil
    if parentName ~= nil then
        parent = classes[parentName]
        if not parent then
            error("setupMetatable: unknown parent class '" .. tostring(parentName) .. "' of '" .. tostring(name) .. "'", 2)
        end
    end
    return linkClass(classTable(name), parent)
end

-- Creates a class written in Lua, derived from parentName (a native class or another Lua
-- class). Objects of it are created by the object factory through its nearest native ancestor.
function createClass(name, parentName)
    return setupMetatable(name, parentName)
end

-- The nearest ancestor of the class name (the class itself included) that the object factory
-- can create; nil when there is none. A native class without a factory of its own is never
-- made through an ancestor's, which would give an object of another class. The object
-- factory passes its own set of names as native; scripts leave it out.
function getTopMostCppClassName(name, native)
    if type(native) ~= "table" then
        native = qvf and qvf.getCppClassNames and qvf.getCppClassNames() or {}
    end
    local class = classes[name]
    if class and rawget(class, "__native") and not native[name] then
        return nil
    end
    while class do
        local className = rawget(class, "__name")
        if native[className] then
            return className
        end
        class = rawget(class, "__parent")
    end
    return nil
end

-- Whether object (an instance or a class) is, or derives from, the class name.
function isKindOf(object, name)
    local class = getmetatable(object)
    if type(object) == "table" and rawget(object, "__name") then
        class = object
    end
    while class do
        if rawget(class, "__name") == name then
            return true
        end
        class = rawget(class, "__parent")
    end
    return false
end

-- Keys a description holds for the factory and for setup itself, not for the object.
local setupKeys = { class = true, setup = true, init = true, __cpp = true, __deleted = true }

-- Applies a description to an object: every other key is assigned through the object, so
-- property setters run. ownKeys (key = true), when given, holds the keys the object's native
-- setup reads itself with their own rules: those are left to it. The set is shared by every
-- object of the class: read it, never change it.
function copySetupTable(self, desc, ownKeys)
    if type(desc) ~= "table" then
        return
    end
    if type(ownKeys) ~= "table" then
        ownKeys = setupKeys
    end
    for key, value in pairs(desc) do
        if not setupKeys[key] and not ownKeys[key] then
            self[key] = value
        end
    end
end

-- Copies source's entries into destination. depth is how many levels of nested tables are
-- copied rather than shared (-1: all); keepExisting leaves keys destination already has;
-- copyMetatables gives copied tables their source's metatable. Shared sub-tables are copied
-- once, so cycles end.
function table.copy_into(destination, source, depth, keepExisting, copyMetatables, seen)
    seen = seen or {}
    seen[source] = destination
    for key, value in pairs(source) do
        if not (keepExisting and destination[key] ~= nil) then
            if type(value) == "table" and depth ~= 0 then
                local copy = seen[value]
                if not copy then
                    copy = {}
                    table.copy_into(copy, value, depth - 1, false, copyMetatables, seen)
                    if copyMetatables then
                        setmetatable(copy, getmetatable(value))
                    end
                end
                rawset(destination, key, copy)
            else
                rawset(destination, key, value)
            end
        end
    end
    return destination
end
