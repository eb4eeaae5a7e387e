-- A short headless run that reports whether the internet lobby service is reachable: in the
-- main menu it waits "Frames" frames (default 3) and ends with the test-complete report
-- "PASS InternetLobbyService=<true|false>". With "Expect" set to 0 or 1 the answer must match
-- it, else the report is "FAIL ...". Run it through scripts/run's arguments:
--   scripts/run -AcceptEULA -TickIntervalInMS 10 -autoscript <root>/Data/Headless/lobbyservice.lua
--     -autoparams "Expect=1" -autoexit 60
-- with AUREVANT_STORE_SERVICE naming the port of a running store_lobby_service and
-- AUREVANT_STORE_USER ("name:account number") for the true answer.
local frames = Automation.GetStartupParameter("Frames", 3)
local expect = Automation.GetStartupParameter("Expect", -1)
local inMenu = false
local seen = 0
local reported = false

LuaEvents.AutomationMainMenuStarted.Add(function()
    inMenu = true
end)

LuaEvents.AutomationAppUpdateComplete.Add(function()
    if reported or not inMenu then
        return
    end
    seen = seen + 1
    if seen < frames then
        return
    end
    reported = true
    local available = Network.IsInternetLobbyServiceAvailable() == true
    local text = "InternetLobbyService=" .. tostring(available)
    Automation.Log(text)
    if expect == -1 or (expect == 1) == available then
        Automation.SendTestComplete("PASS " .. text)
    else
        Automation.SendTestComplete("FAIL: " .. text .. ", expected " .. tostring(expect == 1))
    end
end)
