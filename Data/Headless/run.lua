-- The headless run of scripts/run. In the main menu it lets the program run a number of
-- frames ("Frames" start-up parameter), checks that the databases, the configuration
-- libraries and the main menu's own script answer, and then starts a game (the main menu
-- hands over to the load screen). The harness loads this script again once the game is set
-- up; that copy waits for the game view, runs the same number of frames there and ends with
-- the test-complete report ("PASS ..." or "FAIL ...").
-- At the first frame in the main menu it raises FrontEndPopup through its Events table;
-- popup.lua, when loaded in another context, hears it at the next publish and answers through
-- LuaEvents, and the checks then look for the text.
local frames = Automation.GetStartupParameter("Frames", 20)
local seen = 0
local reported = false
local inMenu = false
local inGame = false
local popupListening = false
local popupHeard = nil
local frontEndLoaded = false

LuaEvents.HeadlessPopupListening.Add(function()
    popupListening = true
end)

LuaEvents.HeadlessPopupHeard.Add(function(text)
    popupHeard = text
end)

LuaEvents.FrontEndLoaded.Add(function()
    frontEndLoaded = true
    Automation.Log("Main menu layout loaded")
end)

local function Check(failures, name, ok)
    Automation.Log("Check " .. name .. ": " .. (ok and "ok" or "failed"))
    if not ok then
        failures[#failures + 1] = name
    end
end

local function Finish(failures, text)
    reported = true
    if #failures == 0 then
        Automation.SendTestComplete("PASS " .. text)
    else
        Automation.SendTestComplete("FAIL: " .. table.concat(failures, ", "))
    end
end

-- The main menu's checks; a game is started only when they all pass.
local function CheckMenu()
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
    if #failures > 0 then
        Finish(failures, "")
        return
    end
    reported = true
    Automation.Log("Starting a game after " .. seen .. " frames in the main menu")
    Events.MainMenuStateDone.Call(0)
end

local function CheckGame()
    local failures = {}
    Check(failures, "in game", UI.IsInGame() == true)
    Finish(failures, "after " .. seen .. " frames in the game")
end

LuaEvents.AutomationAppInitComplete.Add(function()
    Automation.Log("Headless run started, " .. tostring(frames) .. " frames")
end)

LuaEvents.AutomationMainMenuStarted.Add(function()
    inMenu = true
    Automation.Log("Main menu reached")
end)

LuaEvents.AutomationPostGameInitialization.Add(function(loaded)
    Automation.Log("Game set up (from a save: " .. tostring(loaded) .. ")")
end)

LuaEvents.AutomationGameStarted.Add(function()
    inGame = true
    Automation.Log("Game view reached")
end)

LuaEvents.AutomationAppUpdateComplete.Add(function()
    if reported or not (inMenu or inGame) then
        return
    end
    seen = seen + 1
    if inMenu and seen == 1 then
        Events.FrontEndPopup.Call("hello")
    end
    if seen >= frames then
        if inGame then
            CheckGame()
        else
            CheckMenu()
        end
    end
end)

LuaEvents.AutomationTestComplete.Add(function()
    Automation.Log("Test complete after " .. seen .. " frames")
end)
