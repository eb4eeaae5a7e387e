-- A headless LAN joiner for two-process runs: in the main menu, after "Frames" frames (default
-- 3), it looks for LAN games through the Matchmaking table, refreshing until the list holds
-- one, joins the first through the Network table and waits until it has a player id and
-- everyone is connected and registered. It ends with the test-complete report
-- "PASS Joined=<id> Host=<id> Game=<name>" once joined, or "FAIL ..." when the lobby cannot
-- start, the join is refused or nothing is joined within "WaitFrames" frames (default 1500).
-- scripts/mp-loopback runs it beside a program hosting with mphost.lua.
local frames = Automation.GetStartupParameter("Frames", 3)
local waitFrames = Automation.GetStartupParameter("WaitFrames", 1500)
local inMenu = false
local seen = 0
local refreshing = false
local joining = nil
local reported = false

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

LuaEvents.AutomationAppUpdateComplete.Add(function()
    if reported or not inMenu then
        return
    end
    seen = seen + 1
    if seen < frames then
        return
    end
    if seen > frames + waitFrames then
        Report("FAIL: no LAN game joined" .. (joining and (" (joining " .. joining .. ")") or ""))
        return
    end
    if joining then
        if Network.GetLocalPlayerID() >= 0 and Network.IsEveryoneConnected() then
            Report("PASS Joined=" .. tostring(Network.GetLocalPlayerID()) .. " Host=" ..
                       tostring(Network.GetHostPlayerID()) .. " Game=" .. joining)
        end
        return
    end
    if refreshing then
        if Matchmaking.IsRefreshingGameList() then
            return
        end
        refreshing = false
        local games = Matchmaking.GetGameList()
        local game = games and games[1]
        if not game then
            return -- refresh again at the next frame
        end
        joining = tostring(game.serverName)
        Automation.Log("Joining the LAN game " .. joining .. " (" .. tostring(game.numPlayers) .. " of " ..
                           tostring(game.maxPlayers) .. ")")
        local accepted = Network.JoinGame(game.serverID)
        if not accepted then
            Report("FAIL: the join of " .. joining .. " was refused")
        end
        return
    end
    if not Matchmaking.InitLanLobby() then
        Report("FAIL: the LAN lobby did not start")
        return
    end
    -- The refresh answers 2 (under way), which the table shows as false: the list says when.
    Matchmaking.RefreshLANGameList()
    refreshing = true
end)
