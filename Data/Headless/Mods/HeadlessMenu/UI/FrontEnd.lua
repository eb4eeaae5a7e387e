-- The main menu as the headless menu mod replaces it: the game's own lines, and an answer to
-- the run's probe. The probe comes from the automation script through LuaEvents; the handler
-- changes the UI (a text, a destroyed entry) and reports what it finds.
Controls.Title:SetText("Aurevant VI")
print("Main menu loaded")

LuaEvents.HeadlessMenuProbe.Add(function(text)
    Controls.Title:SetText(text)
    if Controls.Options ~= nil and Controls.Entries:GetNumChildren() == 3 then
        Controls.Entries:DestroyChild(Controls.Options)
    end
    LuaEvents.HeadlessMenuAnswer(Controls.Title:GetText(), Controls.ModMark ~= nil, Controls.Entries:GetNumChildren())
end)

LuaEvents.FrontEndLoaded()
