-- The headless sample mod's gameplay script: one line in "Lua.log" when a game loads it, with
-- the number of the mod's own rows the gameplay database holds.
local rows = DB.Query("select count(*) as n from Types where Type = ?", "TYPE_HEADLESS_SAMPLE")
print("Headless sample mod script loaded, its rows: " .. tostring(rows[1] and rows[1].n))
