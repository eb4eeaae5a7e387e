-- One scripted sequence over an event object E (the model or a bound event), writing a
-- trace of handler calls, call results and counts into out.
function RunEventSequence(E, out)
    local function Log(text)
        out[#out + 1] = text
    end
    local function Try(tag, f, ...)
        local ok, message = pcall(f, ...)
        if ok then
            Log(tag .. ":ok")
        else
            message = tostring(message)
            if message:find("bad argument", 1, true) then
                message = "type"
            end
            Log(tag .. ":err:" .. message)
        end
        Log("count=" .. E.Count())
    end
    local function Handler(name)
        return function(...)
            local values = {}
            for i = 1, select("#", ...) do
                values[i] = tostring((select(i, ...)))
            end
            Log(name .. "(" .. table.concat(values, ",") .. ")")
        end
    end

    -- Adds, plain and counted, and the argument errors (nothing stored after them).
    Try("add a", E.Add, Handler("a"))
    Try("add b2", E.Add, Handler("b"), 2)
    Try("add c2.7", E.Add, Handler("c"), 2.7)
    Try("add d-1", E.Add, Handler("d"), -1)
    Try("add e1e300", E.Add, Handler("e"), 1e300)
    Try("add f0/0", E.Add, Handler("f"), 0 / 0)
    Try("add 0", E.Add, Handler("x"), 0)
    Try("add 0.5", E.Add, Handler("x"), 0.5)
    Try("add none", E.Add)
    Try("add three", E.Add, Handler("x"), 1, 2)
    Try("add nil", E.Add, Handler("x"), nil)
    Try("add string", E.Add, Handler("x"), "3")
    Try("add table", E.Add, {}, 1)

    -- Dispatches: values, none, counts running out and compaction.
    Try("d1", E.Dispatch, 1, "v")
    Try("d2", E.Dispatch)
    Try("d3", E.Dispatch, 3)

    -- Nesting: an inner dispatch from a counted handler; the outer write wins.
    local depth = 0
    Try("add n3", E.Add, function(t)
        Log("n" .. tostring(t))
        if depth == 0 then
            depth = 1
            E.Dispatch(t + 100)
            depth = 0
        end
    end, 3)
    Try("d4", E.Dispatch, 4)
    Try("d5", E.Dispatch, 5)

    -- A handler added during a dispatch runs in the next one.
    Try("add adder", E.Add, function()
        E.Add(Handler("late"), 1)
    end, 1)
    Try("d6", E.Dispatch, 6)
    Try("d7", E.Dispatch, 7)

    -- Errors: the later handlers are skipped, the next dispatch is a fresh outermost one.
    Try("add failing", E.Add, function(t)
        if t == 8 then
            error("boom " .. t, 0)
        end
        Log("g" .. tostring(t))
    end)
    Try("add h1", E.Add, Handler("h"), 1)
    Try("d8", E.Dispatch, 8)
    Try("d9", E.Dispatch, 9)
    Try("d10", E.Dispatch, 10)
end

-- A seeded random run of adds, counted adds, removals and dispatches over E and its handler
-- table H, whose flags flags() gives (dirty, dispatching). The handlers remove a later one, themselves or all, nest a dispatch or fail. Each
-- step writes what was called, Count, the entries, any nil before the border, and whether
-- subscribed() (the native listener's flag; any function for the model) says the object is
-- subscribed exactly when it has entries. The table itself never holds a flag (" KEYS").
function RunRandomRemovalSequence(E, H, out, seed, steps, subscribed, flags)
    local state = seed
    local function Next(n)
        state = (state * 1103515245 + 12345) % 2147483648
        return math.floor(state / 65536) % n + 1
    end
    local calls = {}
    local depth = 0
    local pool = {}
    pool[1] = function() calls[#calls + 1] = "a" end
    pool[2] = function() calls[#calls + 1] = "b" end
    pool[3] = function() calls[#calls + 1] = "r" E.Remove(pool[2]) end
    pool[4] = function() calls[#calls + 1] = "s" E.Remove(pool[4]) end
    pool[5] = function() calls[#calls + 1] = "z" E.RemoveAll() E.Add(pool[1]) end
    pool[6] = function(t)
        calls[#calls + 1] = "n"
        if depth == 0 then
            depth = 1
            E.Dispatch(t + 1)
            depth = 0
        end
    end
    pool[7] = function(t) calls[#calls + 1] = "e" if t % 3 == 0 then error("fail", 0) end end
    local function Shape()
        local s = ""
        for i = 1, #H do
            local v = H[i]
            if v == nil then
                s = s .. "HOLE"
            elseif type(v) == "table" then
                s = s .. "c"
            elseif v == false then
                s = s .. "x"
            else
                for k = 1, #pool do
                    if v == pool[k] then
                        s = s .. k
                    end
                end
            end
        end
        return s
    end
    for step = 1, steps do
        local kind = Next(10)
        local tag
        local ok, message = true, nil
        calls = {}
        depth = 0
        if kind <= 3 then
            local k = Next(#pool)
            tag = "add" .. k
            ok, message = pcall(E.Add, pool[k])
        elseif kind == 4 then
            local k, n = Next(#pool), Next(3)
            tag = "add" .. k .. "x" .. n
            ok, message = pcall(E.Add, pool[k], n)
        elseif kind <= 6 then
            local k = Next(#pool)
            tag = "remove" .. k
            ok, message = pcall(E.Remove, pool[k])
        elseif kind == 7 then
            tag = "removeall"
            ok, message = pcall(E.RemoveAll)
        else
            local t = Next(9)
            tag = "dispatch" .. t
            ok, message = pcall(E.Dispatch, t)
        end
        out[#out + 1] = step .. " " .. tag .. " " .. (ok and "ok" or tostring(message)) .. " [" ..
                            table.concat(calls) .. "] count=" .. E.Count() .. " " .. Shape() ..
                            " d" .. table.concat({flags()}, " s") ..
                            ((H[-1] == nil and H[-2] == nil) and "" or " KEYS") ..
                            ((subscribed() == (#H > 0)) and "" or " SUBSCRIPTION")
    end
end
