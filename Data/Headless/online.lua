-- The online services in a scripted run (scripts/online-loopback). In the main menu it waits
-- until the account service is connected and then starts the logon through the OmbrelLive table
-- when the program's own automatic logon did not (it starts only when the service was
-- connected at both of its moments); it accepts the legal documents the account screen shows
-- and acknowledges its messages.
-- Beside run.lua it keeps the run in the main menu (the harness's local parameter
-- "HeadlessMenuHold", which run.lua reads before it starts a game) until the player is signed
-- on and "SignedOnFrames" more frames have run, or "OnlineWait" frames have passed, as a player
-- answers the account screen before starting a game: a question that arrives in a game finds no
-- account screen to show it. Alone ("OnlineReport" 1) it reports PASS once the player
-- is signed on and "SignedOnFrames" (default 30) more frames have run, FAIL when the sign-on
-- has not happened within "OnlineWait" frames (default 3000).
-- With "OnlineGone" 1 (scripts/online-loopback stops its service) beside run.lua the new game's
-- first turn waits (the harness's local parameter "HeadlessTurnHold", which run.lua reads before
-- it plays a turn) until the account service is connected, says so ("Online: the first turn
-- waits until the account service is gone", the host's cue to stop the service), and then until
-- the service shows as gone; the game then plays on. Alone, the menu does the same once signed
-- on ("Online: the menu waits ...") and reports PASS when the service is gone. Not gone within
-- "OnlineGoneWait" frames (default 20000) fails.
local report = Automation.GetStartupParameter("OnlineReport", 0) == 1
-- With "OnlineOff" 1 (a run that names no service) it reports PASS when the account service
-- never connected within "OnlineWait" frames.
local off = Automation.GetStartupParameter("OnlineOff", 0) == 1
local gone = Automation.GetStartupParameter("OnlineGone", 0) == 1
local goneWait = Automation.GetStartupParameter("OnlineGoneWait", 20000)
local signedOnFrames = Automation.GetStartupParameter("SignedOnFrames", 30)
local waitFrames = Automation.GetStartupParameter("OnlineWait", 3000)
local inMenu = false
local frames = 0
local connectedAt = nil
local loginRequested = false
local signedOnAt = nil
local finished = false
-- The dialog id of the account service's connection messages.
local CONNECTION_MESSAGE = 8

local function Finish(text)
    if finished then
        return
    end
    finished = true
    Automation.Log("Online: " .. text)
    Automation.SendTestComplete(text)
end

local holding = nil
local function Hold(hold)
    if hold ~= holding then
        holding = hold
        Automation.SetLocalParameter("HeadlessMenuHold", hold and 1 or 0)
        if not hold then
            Automation.Log("Online: the game may start after " .. frames .. " frames (signed on: " ..
                           tostring(signedOnAt ~= nil) .. ")")
        end
    end
end

LuaEvents.MyZephLegalShown.Add(function(ids)
    local accepted = {AgreeCount = #ids}
    for index, id in ipairs(ids) do
        accepted[index] = id
    end
    Automation.Log("Online: accepting " .. #ids .. " legal documents: " ..
                   tostring(OmbrelLive.MyZephLegalResponse(accepted)))
end)

LuaEvents.MyZephMessageShown.Add(function(id)
    Automation.Log("Online: message " .. tostring(id) .. " acknowledged")
    OmbrelLive.MyZephMessageResponse(id, true)
end)

LuaEvents.AutomationMainMenuStarted.Add(function()
    inMenu = true
end)

-- The service going away: "waiting" until it is seen connected, then "gone" until it shows as
-- gone; nil otherwise. "watched" counts the frames since the watch began.
local goneState = nil
local watched = 0

local function WatchTheServiceGo(where)
    goneState = "waiting"
    watched = 0
    if where == "game" then
        Automation.SetLocalParameter("HeadlessTurnHold", 1)
    end
end

LuaEvents.AutomationPostGameInitialization.Add(function(loaded)
    if gone and not loaded and Automation.GetLocalParameter("OnlineGoneSeen", 0) ~= 1 then
        WatchTheServiceGo("game")
    end
end)

LuaEvents.AutomationGameStarted.Add(function()
    inMenu = false
end)

local function WatchFrame()
    watched = watched + 1
    local connected = OmbrelLive.IsMyZephConnected()
    if goneState == "waiting" and connected then
        goneState = "gone"
        Automation.Log("Online: " .. (report and "the menu" or "the first turn") ..
                       " waits until the account service is gone")
    elseif goneState == "gone" and not connected then
        goneState = nil
        Automation.SetLocalParameter("OnlineGoneSeen", 1)
        Automation.SetLocalParameter("HeadlessTurnHold", 0)
        local text = "the account service went offline after " .. watched .. " frames"
        if report then
            Finish("PASS signed on after " .. signedOnAt .. " frames, " .. text)
        else
            Automation.Log("Online: " .. text .. " of the game; the game plays on")
        end
    elseif watched >= goneWait then
        goneState = nil
        Finish("FAIL: the account service still " .. (connected and "connected" or "not connected") ..
               " after " .. watched .. " frames")
    end
end

LuaEvents.AutomationAppUpdateComplete.Add(function()
    if goneState ~= nil and not finished then
        WatchFrame()
        return
    end
    if finished or not inMenu then
        return
    end
    frames = frames + 1
    if connectedAt == nil and OmbrelLive.IsMyZephConnected() then
        connectedAt = frames
        Automation.Log("Online: account service connected after " .. frames .. " frames")
    end
    if connectedAt ~= nil and not loginRequested and not OmbrelLive.IsMyZephLoggedIn() then
        -- False while the automatic logon runs: it is tried again at the next frame.
        loginRequested = OmbrelLive.MyZephBeginLogin()
        if loginRequested then
            Automation.Log("Online: logon started by the script")
        end
    end
    if signedOnAt == nil and OmbrelLive.IsMyZephLoggedIn() then
        signedOnAt = frames
        Automation.Log("Online: signed on after " .. frames .. " frames")
    end
    if signedOnAt ~= nil and frames < signedOnAt + signedOnFrames then
        -- The logon's connection message is held while the account screen was not ready at
        -- both moments of the automatic logon; the sign-on ends once it is acknowledged. The
        -- service may ask it after the player shows as signed on, and an answer given before
        -- the question is dropped, so it is answered at each frame until the run ends (an
        -- answer with no question open changes nothing).
        OmbrelLive.MyZephMessageResponse(CONNECTION_MESSAGE, true)
    end
    if not report then
        -- Signed on at the first frame: the menu after a game, nothing left to answer; nor
        -- after the service went away.
        local answered = signedOnAt ~= nil and (signedOnAt == 1 or frames >= signedOnAt + signedOnFrames) or
                             Automation.GetLocalParameter("OnlineGoneSeen", 0) == 1
        Hold(not answered and frames < waitFrames)
        return
    end
    if off then
        if connectedAt ~= nil then
            Finish("FAIL: the account service connected in a run that names no service")
        elseif frames >= waitFrames then
            Finish("PASS no account service after " .. frames .. " frames")
        end
        return
    end
    if signedOnAt ~= nil and frames >= signedOnAt + signedOnFrames then
        if gone then
            WatchTheServiceGo("menu")
        else
            Finish("PASS signed on to the account service after " .. signedOnAt .. " frames")
        end
    elseif frames >= waitFrames then
        Finish("FAIL: not signed on after " .. frames .. " frames (connected: " .. tostring(connectedAt ~= nil) .. ")")
    end
end)
