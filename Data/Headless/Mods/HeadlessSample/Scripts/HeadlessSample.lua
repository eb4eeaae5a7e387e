-- The headless sample mod's gameplay script: one line in "Lua.log" when a game loads it.
print("Headless sample mod script loaded")
