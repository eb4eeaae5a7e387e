-- A headless LAN host for two-process runs: in the main menu, after "Frames" frames (default
-- 3), it hosts a LAN game through the Network table and waits for "Players" players in all
-- (default 2) to be connected and registered. It ends with the test-complete report
-- "PASS Joined=<ids>" once they are, or "FAIL ..." when hosting fails or no one joins within
-- "WaitFrames" frames (default 1500). scripts/mp-loopback runs it with a joining peer.
local frames = Automation.GetStartupParameter("Frames", 3)
local players = Automation.GetStartupParameter("Players", 2)
local waitFrames = Automation.GetStartupParameter("WaitFrames", 1500)
local inMenu = false
local seen = 0
local hosted = false
local reported = false
local connected = {}

local function Report(text)
    if reported then
        return
    end
    reported = true
    Automation.Log(text)
    Automation.SendTestComplete(text)
end

LuaEvents.AutomationMainMenuStarted.Add(function()
    inMenu = true
end)

Events.MultiplayerPlayerConnected.Add(function(playerID)
    Automation.Log("MultiplayerPlayerConnected " .. tostring(playerID))
    table.insert(connected, playerID)
end)

LuaEvents.AutomationAppUpdateComplete.Add(function()
    if reported or not inMenu then
        return
    end
    seen = seen + 1
    if not hosted then
        if seen < frames then
            return
        end
        hosted = true
        -- A new LAN game's settings and seats, as the set-up screen makes them.
        GameConfiguration.SetToDefaults(GameModeTypes.LAN)
        local result = Network.HostGame(ServerType.SERVER_TYPE_LAN)
        if result ~= 1 and result ~= true then
            Report("FAIL: the LAN game was not hosted (" .. tostring(result) .. ")")
        else
            Automation.Log("Hosting a LAN game as player " .. tostring(Network.GetLocalPlayerID()))
        end
        return
    end
    local count = 0
    for id = 0, 63 do
        if Network.IsPlayerConnected(id) then
            count = count + 1
        end
    end
    if count >= players and Network.IsEveryoneConnected() and #connected > 0 then
        local ids = {}
        for _, id in ipairs(connected) do
            table.insert(ids, tostring(id))
        end
        Report("PASS Joined=" .. table.concat(ids, ","))
    elseif seen > frames + waitFrames then
        Report("FAIL: " .. tostring(count) .. " of " .. tostring(players) .. " players joined")
    end
end)
