-- serializeTable: writes a table as a Lua chunk that loads back to an equal table. The chunk
-- holds nothing but table constructors and constants, so the game reads it back as data,
-- without running it. The saves count what this text holds before it is made
-- (engine/files/SavedTextMeasure.cpp): a change to its layout is one there too, which the test
-- TheMeasureCountsWhatTheSaverWrites holds to this.

local type, pairs, next, tostring, error = type, pairs, next, tostring, error
local format, char, concat, rep, sort = string.format, string.char, table.concat, string.rep, table.sort

-- The interpreter's reserved words (LuaJIT's goto too): a key spelled so is written as a string.
local reserved = {}
for word in ([[and break do else elseif end false for function goto if in local nil not or repeat
               return then true until while]]):gmatch("%a+") do
    reserved[word] = true
end

local function isName(text)
    return type(text) == "string" and text:match("^[%a_][%w_]*$") ~= nil and not reserved[text]
end

-- Printable ASCII stays; quotes and backslashes are escaped, every other byte becomes a
-- three-digit decimal escape, so the file is plain ASCII and survives line-ending conversion.
-- The escapes are looked up in a table: gsub calls no function for each byte.
local escapes = {}
for code = 0, 255 do
    local c = char(code)
    escapes[c] = (c == '"' or c == "\\") and "\\" .. c or format("\\%03d", code)
end
local function quote(text)
    return '"' .. text:gsub('[%c"\\\128-\255]', escapes) .. '"'
end

-- Infinities are written as numerals that overflow, not as 1/0: Lua 5.1 shares one constant
-- between 0 and -0, so a division by the constant 0 can turn into one by -0.
local function number(n)
    if n ~= n then
        return "0/0"
    elseif n == 1/0 then
        return "1e999"
    elseif n == -1/0 then
        return "-1e999"
    end
    return format("%.17g", n)
end

local function scalar(value)
    local kind = type(value)
    if kind == "string" then
        return quote(value)
    elseif kind == "number" then
        return number(value)
    elseif kind == "boolean" then
        return tostring(value)
    end
    return nil
end

-- Keys in a fixed order: numbers, then strings, then booleans, each sorted.
local kindRank = { number = 1, string = 2, boolean = 3 }
local function keyBefore(a, b)
    local ra, rb = kindRank[type(a)], kindRank[type(b)]
    if ra ~= rb then
        return ra < rb
    elseif ra == 3 then
        return (not a) and b
    end
    return a < b
end

-- Where a table stands, for an error: "root.players.1". The keys down to it are kept in trail
-- and made into text only then, since a save of many tables must not make a string for each.
local function pathOf(trail, length)
    local parts = { "root" }
    for i = 1, length do
        local key = trail[i]
        parts[i + 1] = type(key) == "string" and key or tostring(key)
    end
    return concat(parts, ".")
end

-- The nils a table's text may hold beyond one for each of its entries.
local holesAllowed = 8

local function writeTable(out, t, depth, layoutDepth, open, trail, length)
    if open[t] then
        error("serializeTable: the table at " .. pathOf(trail, length) .. " contains itself", 0)
    end
    -- An empty table holds nothing to sort or lay out.
    if next(t) == nil then
        out[#out + 1] = "{}"
        return
    end
    open[t] = true
    local keys, count = {}, 0
    -- A list (keys 1 to n, nothing else) is already in order: most saved tables need no sort.
    local list, highest = true, 0
    for key in pairs(t) do
        local kind = type(key)
        if not kindRank[kind] then
            error("serializeTable: a key of type " .. kind .. " at " .. pathOf(trail, length) .. " cannot be saved", 0)
        end
        count = count + 1
        keys[count] = key
        if list then
            if kind == "number" and key >= 1 and key % 1 == 0 then
                highest = key > highest and key or highest
            else
                list = false
            end
        end
    end
    if list and highest == count then
        for i = 1, count do
            keys[i] = i
        end
    elseif count > 1 then
        sort(keys, keyBefore)
    end

    local spread = depth < layoutDepth and count > 0
    local inner = spread and "\n" .. rep("    ", depth + 1) or ""
    out[#out + 1] = "{"
    -- The run 1, 2, 3 ... needs no keys. A hole in it is written as nil, which moves the
    -- constructor's count on, so a list with holes reads back as it was read (in the list part,
    -- its length as before) and its entries count as no number keys outside a list (the reader
    -- bounds those in a file). The nils written stay no more than the table's entries and a
    -- few more (holesAllowed), so { nil, nil, 1 } stays a list while the text follows the
    -- entries, not the largest key: { [1] = 1, [1e6] = 2 } keeps its keys. Every whole key up to
    -- the entries and holesAllowed is then in the run.
    local nextIndex, nils = 1, 0
    for i = 1, count do
        local key = keys[i]
        local value = t[key]
        out[#out + 1] = inner
        if type(key) == "number" and key >= nextIndex and key % 1 == 0 and key - nextIndex <= count + holesAllowed - nils then
            for _ = nextIndex, key - 1 do
                out[#out + 1] = "nil"
                out[#out + 1] = spread and "," .. inner or ", "
            end
            nils = nils + (key - nextIndex)
            nextIndex = key + 1
        elseif isName(key) then
            out[#out + 1] = key .. " = "
        else
            out[#out + 1] = "[" .. scalar(key) .. "] = "
        end
        if type(value) == "table" then
            trail[length + 1] = key
            writeTable(out, value, depth + 1, layoutDepth, open, trail, length + 1)
        else
            local text = scalar(value)
            if not text then
                trail[length + 1] = key
                error("serializeTable: a value of type " .. type(value) .. " at " .. pathOf(trail, length + 1)
                      .. " cannot be saved", 0)
            end
            out[#out + 1] = text
        end
        out[#out + 1] = spread and "," or (i < count and ", " or "")
    end
    if spread then
        out[#out + 1] = "\n" .. rep("    ", depth)
    end
    out[#out + 1] = "}"
    open[t] = nil
end

-- serializeTable(name, table, fileName, layoutDepth)
-- The chunk assigns the table to the global name ("return" of it without a name). Tables down
-- to layoutDepth levels (every level when it is not a number) are laid out one entry a line.
-- The file, when named, is replaced whole: written beside it, then renamed over it.
-- Answers { chunk } on success, { message, true } when the file cannot be written; a table
-- that cannot be saved (cycles, functions, other keys) raises an error.
function serializeTable(name, t, fileName, layoutDepth)
    if type(t) ~= "table" then
        error("serializeTable: expected a table, got " .. type(t), 2)
    end
    if name ~= nil and name ~= "" and not isName(name) then
        error("serializeTable: " .. tostring(name) .. " is not a global name", 2)
    end
    local out = {}
    out[1] = (name == nil or name == "") and "return " or name .. " = "
    writeTable(out, t, 0, type(layoutDepth) == "number" and layoutDepth or 1/0, {}, {}, 0)
    out[#out + 1] = "\n"
    local chunk = concat(out)

    if type(fileName) == "string" and fileName ~= "" then
        local temporary = fileName .. ".tmp"
        local file, openError = io.open(temporary, "wb")
        if not file then
            return { tostring(openError), true }
        end
        local written, writeError = file:write(chunk)
        local closed = file:close()
        if not written or not closed then
            os.remove(temporary)
            return { tostring(writeError or "cannot write " .. temporary), true }
        end
        local renamed, renameError = os.rename(temporary, fileName)
        if not renamed then
            os.remove(temporary)
            return { tostring(renameError), true }
        end
    end
    return { chunk }
end
