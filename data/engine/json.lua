-- serializeToJSON: writes a Lua value as JSON text for the analytics. The text is plain
-- ASCII: every other character is a \u escape, so no byte of it can be mistaken by a server.

local type, pairs, tostring, tonumber, error = type, pairs, tostring, tonumber, error
local ipairs = ipairs
local format, byte, char, concat, sort = string.format, string.byte, string.char, table.concat, table.sort
local floor = math.floor

local shortEscapes = { ['"'] = '\\"', ['\\'] = '\\\\', ['\b'] = '\\b', ['\f'] = '\\f',
                       ['\n'] = '\\n', ['\r'] = '\\r', ['\t'] = '\\t' }

local function unicodeEscape(cp)
    if cp < 0x10000 then
        return format("\\u%04x", cp)
    end
    cp = cp - 0x10000
    return format("\\u%04x\\u%04x", 0xD800 + floor(cp / 0x400), 0xDC00 + cp % 0x400)
end

-- The code point of the well-formed UTF-8 sequence at i and its length; a byte that starts
-- none stands for U+FFFD.
local function decode(text, i)
    local a = byte(text, i)
    local length, cp, min
    if a >= 0xC2 and a <= 0xDF then
        length, cp, min = 2, a - 0xC0, 0x80
    elseif a >= 0xE0 and a <= 0xEF then
        length, cp, min = 3, a - 0xE0, 0x800
    elseif a >= 0xF0 and a <= 0xF4 then
        length, cp, min = 4, a - 0xF0, 0x10000
    else
        return 0xFFFD, 1
    end
    for k = 1, length - 1 do
        local c = byte(text, i + k)
        if not c or c < 0x80 or c > 0xBF then
            return 0xFFFD, 1
        end
        cp = cp * 64 + (c - 0x80)
    end
    if cp < min or cp > 0x10FFFF or (cp >= 0xD800 and cp <= 0xDFFF) then
        return 0xFFFD, 1
    end
    return cp, length
end

local function quote(text)
    local out, n, i, size = { '"' }, 1, 1, #text
    while i <= size do
        local b = byte(text, i)
        local piece
        if b >= 0x80 then
            local cp, length = decode(text, i)
            piece, i = unicodeEscape(cp), i + length
        else
            local c = char(b)
            piece = shortEscapes[c] or (b < 0x20 or b == 0x7F) and format("\\u%04x", b) or c
            i = i + 1
        end
        n = n + 1
        out[n] = piece
    end
    out[n + 1] = '"'
    return concat(out)
end

-- JSON has no NaN or infinities: they are written as null.
local function number(n)
    if n ~= n or n == 1/0 or n == -1/0 then
        return "null"
    end
    if n == floor(n) and n > -1e15 and n < 1e15 then
        return format("%d", n)
    end
    local text = format("%.14g", n)
    if tonumber(text) ~= n then
        text = format("%.17g", n)
    end
    return text
end

local kindRank = { number = 1, string = 2, boolean = 3 }
local function keyBefore(a, b)
    local ra, rb = kindRank[type(a)] or 4, kindRank[type(b)] or 4
    if ra ~= rb then
        return ra < rb
    elseif ra == 1 or ra == 2 then
        return a < b
    elseif ra == 3 then
        return (not a) and b
    end
    return false
end

-- The length of the run 1..n when those are all the table's keys; nil otherwise.
local function arrayLength(t)
    local count = 0
    for _ in pairs(t) do
        count = count + 1
    end
    for i = 1, count do
        if t[i] == nil then
            return nil
        end
    end
    return count
end

local write

local function writeTable(out, t, open)
    if open[t] then
        error("serializeToJSON: a table contains itself", 0)
    end
    open[t] = true
    local length = arrayLength(t)
    if length and length > 0 then
        out[#out + 1] = "["
        for i = 1, length do
            if i > 1 then
                out[#out + 1] = ","
            end
            write(out, t[i], open)
        end
        out[#out + 1] = "]"
    else
        -- Object members in a fixed order; keys that are not strings are written as text.
        local keys = {}
        for key in pairs(t) do
            if kindRank[type(key)] then
                keys[#keys + 1] = key
            end
        end
        sort(keys, keyBefore)
        out[#out + 1] = "{"
        for i, key in ipairs(keys) do
            if i > 1 then
                out[#out + 1] = ","
            end
            out[#out + 1] = quote(type(key) == "number" and number(key) or tostring(key))
            out[#out + 1] = ":"
            write(out, t[key], open)
        end
        out[#out + 1] = "}"
    end
    open[t] = nil
end

write = function(out, value, open)
    local kind = type(value)
    if kind == "table" then
        writeTable(out, value, open)
    elseif kind == "string" then
        out[#out + 1] = quote(value)
    elseif kind == "number" then
        out[#out + 1] = number(value)
    elseif kind == "boolean" then
        out[#out + 1] = tostring(value)
    else
        -- nil, functions, userdata (a record's requester) and threads have no JSON form.
        out[#out + 1] = "null"
    end
end

-- serializeToJSON(value): the JSON text of value. A table whose keys are exactly 1..n is
-- an array; any other table is an object with its keys sorted (numbers, strings, booleans).
-- A table that contains itself raises an error.
function serializeToJSON(value)
    local out = {}
    write(out, value, {})
    return concat(out)
end
