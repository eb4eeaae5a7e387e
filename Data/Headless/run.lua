-- The headless run of scripts/run: waits for the main menu, lets the program run a number
-- of frames ("Frames" start-up parameter), checks that the databases and the configuration
-- libraries answer, and ends with the test-complete report ("PASS ..." or "FAIL ...").
-- At the first frame it raises FrontEndPopup through its Events table; popup.lua, when loaded
-- in another context, hears it at the next publish and answers through LuaEvents, and the
-- report then checks that the text arrived. The main menu's own script (the "FrontEnd" UI
-- context) says through LuaEvents when it has loaded; the report checks that too.
local frames = Automation.GetStartupParameter("Frames", 20)
local seen = 0
local reported = false
local popupListening = false
local popupHeard = nil
local frontEndLoaded = false

LuaEvents.FrontEndLoaded.Add(function()
    frontEndLoaded = true
    Automation.Log("Main menu layout loaded")
end)

LuaEvents.HeadlessPopupListening.Add(function()
    popupListening = true
end)

LuaEvents.HeadlessPopupHeard.Add(function(text)
    popupHeard = text
end)

local function Check(failures, name, ok)
    Automation.Log("Check " .. name .. ": " .. (ok and "ok" or "failed"))
    if not ok then
        failures[#failures + 1] = name
    end
end

local function Report()
    local failures = {}
    Check(failures, "GameInfo", type(GameInfo) == "table")
    Check(failures, "DB", type(DB) == "table")
    Check(failures, "GameConfiguration", type(GameConfiguration) == "table")
    Check(failures, "MapConfiguration", type(MapConfiguration) == "table")
    Check(failures, "UserConfiguration", type(UserConfiguration) == "table")
    Check(failures, "main menu layout", frontEndLoaded)
    local save = Automation.GenerateSaveName("Headless_")
    Automation.Log("Save name: " .. tostring(save))
    Check(failures, "save name", type(save) == "string" and #save > 0)
    if popupListening then
        Check(failures, "FrontEndPopup heard in another context", popupHeard == "hello")
    end
    if #failures == 0 then
        Automation.SendTestComplete("PASS after " .. seen .. " frames")
    else
        Automation.SendTestComplete("FAIL: " .. table.concat(failures, ", "))
    end
end

LuaEvents.AutomationAppInitComplete.Add(function()
    Automation.Log("Headless run started, " .. tostring(frames) .. " frames")
end)

LuaEvents.AutomationMainMenuStarted.Add(function()
    Automation.Log("Main menu reached")
end)

LuaEvents.AutomationAppUpdateComplete.Add(function()
    if reported then
        return
    end
    seen = seen + 1
    if seen == 1 then
        Events.FrontEndPopup.Call("hello")
    end
    if seen >= frames then
        reported = true
        Report()
    end
end)

LuaEvents.AutomationTestComplete.Add(function()
    Automation.Log("Test complete after " .. seen .. " frames")
end)
