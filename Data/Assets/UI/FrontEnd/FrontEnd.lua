-- The main menu: its title and entries, and a word to the other scripts once it is loaded
-- (a scripted run waits for it before it sets up a game).
Controls.Title:SetText("Aurevant VI")
print("Main menu loaded")
LuaEvents.FrontEndLoaded()
