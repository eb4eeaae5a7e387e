-- GameEvents handlers for the App tests. Each script context runs this file, so its copies of
-- the handlers see that context's own globals.
Handlers = {}

-- Values for the folds.
function Handlers.OneAndAHalf() return 1.5 end
function Handlers.TwoAndAQuarter() return 2.25 end
function Handlers.PointOne() return 0.1 end
function Handlers.PointTwo() return 0.2 end
function Handlers.NumericText() return '2' end
function Handlers.Table() return {} end
function Handlers.Largest() return 2147483647 end
function Handlers.One() return 1 end
function Handlers.Zero() return 0 end
function Handlers.False() return false end
function Handlers.Nothing() end
function Handlers.Three() return 1, 2, 3 end

-- Handlers that fail.
function Handlers.Boom() error('boom') end
function Handlers.Bang() error('bang') end

-- Handlers that leave a trace in their context.
function Handlers.Remember(x)
    Remembered = x
    return true
end

function Handlers.SeeMine()
    Seen = Mine
end

function Handlers.Describe(a, b, c, d)
    Got = tostring(a) .. ' ' .. tostring(b) .. ' ' .. tostring(c) .. ' ' .. tostring(d)
    return 2.5
end

-- ':' passes the entry first.
function Handlers.FirstIsEntry(first, x)
    return first == GameEvents.Colon and x
end

-- Handlers that change their event's list while it is raised.
Added = 0
function Handlers.CountAdded()
    Added = Added + 1
end

function Handlers.AddDuringRaise()
    GameEvents.Grow.Add(Handlers.CountAdded)
end

function Handlers.RemoveOneDuringRaise()
    GameEvents.Shrink.Remove(Handlers.One)
    return 1
end

-- The raises from another thread and the UI updates beside them.
Raised = 0
Updates = 0
function Handlers.CountRaise(i)
    Raised = Raised + 1
    return i == 500
end

function Handlers.OnUpdate()
    Updates = Updates + 1
end
