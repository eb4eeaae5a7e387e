-- A plain-Lua model of an event object's handler table: Add, counted entries, Dispatch with
-- its two flags (dispatching and dirty, kept beside the table as the handle block keeps them),
-- nesting, errors, Remove, RemoveAll and compaction.
-- Written from the rules alone; runs under a stock lua5.1 and inside the client's VM.

local INT_MIN = -2147483648

-- Truncates toward zero; NaN and values outside [-2^31, 2^31) give -2^31.
local function ToInt32(x)
    if x ~= x or x >= 2147483648 or x < -2147483648 then
        return INT_MIN
    end
    if x < 0 then
        return math.ceil(x)
    end
    return math.floor(x)
end

-- A flag or count as stored: a number reads truncated, anything else 0.
local function Whole(v)
    if type(v) ~= "number" then
        return 0
    end
    return ToInt32(v)
end

-- Returns the object, its handler table and a function giving the flags (dirty, dispatching).
function NewModelEvent()
    local handlers = {}
    local dispatching, dirty = 0, 0
    local E = {}

    local function Compact()
        if dispatching == 1 or dirty == 0 then
            return
        end
        local length = #handlers
        local write = 0
        for read = 1, length do
            local removed = type(handlers[read]) == "boolean"
            if removed then
                if write == 0 then
                    write = read
                end
            elseif write ~= 0 then
                handlers[write] = handlers[read]
                write = write + 1
            end
        end
        if write ~= 0 then
            for position = write, length do
                handlers[position] = nil
            end
        end
        dirty = 0
    end

    function E.Add(...)
        local position = #handlers + 1
        local n = select("#", ...)
        if n < 1 or n > 2 then
            error("Invalid number of arguments. Add(function, [dispatch_count])", 0)
        end
        local f, count = ...
        if type(f) ~= "function" then
            error("bad argument #1 (function expected)", 0)
        end
        local c = -1
        if n == 2 then
            if type(count) ~= "number" then
                error("bad argument #2 (number expected)", 0)
            end
            c = ToInt32(count)
            if c == 0 then
                error("Argument 2 must not be 0.", 0)
            end
        end
        if c > 0 then
            handlers[position] = {f, c}
        else
            handlers[position] = f
        end
        return f
    end

    -- Marks only: a running dispatch keeps its positions; Compact squeezes when none runs.
    function E.Remove(...)
        if select("#", ...) ~= 1 then
            error("Invalid number of arguments. Remove(function)", 0)
        end
        local f = ...
        if type(f) ~= "function" then
            error("bad argument #1 (function expected)", 0)
        end
        for i = 1, #handlers do
            if handlers[i] == f then -- no __eq on functions: the same as a raw comparison
                handlers[i] = false
            end
        end
        dirty = 1
        Compact()
    end

    function E.RemoveAll()
        for i = 1, #handlers do
            handlers[i] = false
        end
        dirty = 1
        Compact()
    end

    function E.Count()
        return #handlers
    end

    function E.Dispatch(...)
        local length = #handlers
        local outermost = dispatching == 0
        if outermost then
            dispatching = 1
        end
        local marked = false
        for i = 1, length do
            local entry = handlers[i]
            local counted = type(entry) == "table"
            local remaining = -1
            local f = entry
            if counted then
                remaining = Whole(entry[2])
                f = entry[1]
            end
            if type(f) ~= "function" then
                marked = true
            else
                local ok, message = pcall(f, ...)
                if not ok then
                    if outermost then
                        dispatching = 0
                    end
                    error(message, 0)
                end
                if counted then
                    if remaining > 1 then
                        entry[2] = remaining - 1
                    elseif remaining == 1 then
                        handlers[i] = false
                        marked = true
                    end
                end
            end
        end
        if outermost then
            dispatching = 0
            if marked then
                dirty = 1
            end
        end
        Compact()
    end

    return E, handlers, function()
        return dirty, dispatching
    end
end
