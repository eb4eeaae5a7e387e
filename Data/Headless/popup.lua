-- Loaded with run.lua in a context of its own: logs the FrontEndPopup that run.lua raises
-- and tells run.lua what it heard.
Events.FrontEndPopup.Add(function(text)
    Automation.Log("FrontEndPopup heard: " .. tostring(text))
    LuaEvents.HeadlessPopupHeard(text)
end)

LuaEvents.HeadlessPopupListening()
