-- The headless run of scripts/run. In the main menu it lets the program run a number of
-- frames ("Frames" start-up parameter), checks that the databases, the configuration
-- libraries and the main menu's own script answer, sets up the game through the
-- configuration libraries (the map size "MapSize", default "MAPSIZE_SMALL", two players, the
-- game's seed "Seed", default 4242)
-- and starts a game (the main menu hands over to the load screen). The harness loads
-- this script again once the game is set up; that copy ends "Turns" turns (default 5) through
-- the UI's end-turn action, saves the game as "HeadlessRun" through the saving layer and goes
-- back to the main menu, where it loads the save. The copy loaded with that game checks the
-- turn it came back at, plays one more turn and ends with the test-complete report
-- ("PASS ..." or "FAIL ..."). What must outlive a reload (the phase, the saved turn) is kept
-- in the harness's local parameters. At each game's first turn it writes how the unit
-- simulation holds unit 0 of player 0 (heading, member count).
-- When the game view runs a benchmark (scripts/run's Data/Headless/gameview.console), each game
-- waits for it before its first turn: the benchmark measures once the world has settled (the
-- terrain has baked what the camera sees) and writes Logs/HeadlessBenchmark.csv. A benchmark
-- still running after "BenchmarkWait" frames (default 600) fails the run.
-- With "CameraMove" 1 the new game moves the camera once at its first turn, through the UI
-- table: a look-at of the plot six hexes west of the one in view (far enough for the camera's
-- whoosh; the camera itself stops at the edge of what the player has revealed) and a zoom step.
-- The plot ambience follows the camera, so the run's ambience checks play without the move.
-- At the first frame in the main menu it raises FrontEndPopup through its Events table;
-- popup.lua, when loaded in another context, hears it at the next publish and answers through
-- LuaEvents, and the checks then look for the text.
-- At the second frame in the main menu (the first one and the one after the game) it raises
-- LuaEvents.HeadlessMenuProbe. The game's main menu does not hear it; the main menu of the
-- headless menu mod (Data/Headless/Mods/HeadlessMenu, imported over the game's files) changes
-- its title and entries from the handler and answers; with the mod installed and "MenuMod" 1
-- the checks want that answer, from the mod's layout, back in the main menu after the game.
-- Each combat the game shows is logged as it begins and ends, with the attacker and the
-- defender as player:type:id.
-- Every plot the game reports for a unit (added to the map, or a move complete) is logged, and a
-- turn is ended only once the unit simulation has brought each reported move to its end, so the
-- unit visuals stand on the reported plots after every turn (Data/Headless/check_unit_turns.py
-- reads that back in the sound engine's journal). A move still under way after "SettleWait"
-- frames (default 600) fails the run.
local frames = Automation.GetStartupParameter("Frames", 20)
local turns = Automation.GetStartupParameter("Turns", 5)
-- The game's seed: the same seed plays the same game and writes the same save.
local seed = Automation.GetStartupParameter("Seed", 4242)
local saveName = "HeadlessRun"
-- The UI's end-turn action (the turn-complete message of the local player).
local END_TURN_ACTION = 0x2CC9A6B5
-- A single-player save (type 1) in the local saves folder (location 1).
local SAVE_REQUEST = {Name = saveName, Type = 1, Location = 1}
-- The game the run sets up.
local MAP_SCRIPT = "Continents.lua"
-- The sample gameplay library plays the size the set-up names (80 x 50 for the small map).
local MAP_SIZE = tostring(Automation.GetStartupParameter("MapSize", "MAPSIZE_SMALL"))
local PLAYERS = 2
local phase = Automation.GetLocalParameter("HeadlessPhase") or "menu"
local savedTurn = Automation.GetLocalParameter("HeadlessSavedTurn")
local turn = nil
local turnSeen = false
local firstTurn = nil
local saving = false
local seen = 0
local reported = false
local inMenu = false
local inGame = false
local popupListening = false
local popupHeard = nil
local frontEndLoaded = false
local menuAnswer = nil
local PROBE = "probe"
local menuMod = tonumber(Automation.GetStartupParameter("MenuMod", 0)) == 1
local benchmarkWait = tonumber(Automation.GetStartupParameter("BenchmarkWait", 600))
local benchmarkFrames = 0
-- "HoldFrames": frames each game's first turn waits before it is played, so the game view's
-- console script has frames to run its held lines in without a benchmark.
local holdFrames = tonumber(Automation.GetStartupParameter("HoldFrames", 0))
-- "HoldEachGame": 1 holds the loaded game's first turn too, so that its console script also
-- runs to its end before the game does (its last screenshot is not taken as the game ends).
local holdEachGame = tonumber(Automation.GetStartupParameter("HoldEachGame", 0)) == 1
local holdFramesEachGame = holdFrames
-- "TurnEndFrames": frames each turn waits once its units stand on their reported plots, so that
-- frames show them there before the next turn moves them on (with a fast frame the turns after
-- the console's last view pass in a few frames, and a unit's colour at a plot it rested on may be
-- in none: check_pictures.py --world wants it in some frame).
local turnEndFrames = tonumber(Automation.GetStartupParameter("TurnEndFrames", 0))
local turnEndHeld = 0
local cameraMove = tonumber(Automation.GetStartupParameter("CameraMove", 0)) == 1
local cameraMoved = false
local settleWait = tonumber(Automation.GetStartupParameter("SettleWait", 600))
local settleFrames = 0
-- Units whose reported move the unit simulation has not finished, by "player-id".
local unitsMoving = {}

LuaEvents.HeadlessPopupListening.Add(function()
    popupListening = true
end)

LuaEvents.HeadlessPopupHeard.Add(function(text)
    popupHeard = text
end)

LuaEvents.HeadlessMenuAnswer.Add(function(title, marked, entries)
    menuAnswer = {title = title, marked = marked, entries = entries}
    Automation.Log("Main menu answered the probe: " .. tostring(title) .. ", mod layout " .. tostring(marked) ..
                   ", " .. tostring(entries) .. " entries")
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

-- The main menu's answer to the probe, with the headless menu mod installed ("MenuMod" 1). On a
-- fresh install the first main menu comes before the content configure that applies the mod,
-- so there an answer is checked when one came; back from the game it must come.
local function CheckMenuMod(failures, when, required)
    if not menuMod or (menuAnswer == nil and not required) then
        return
    end
    Check(failures, "main menu answered the probe " .. when, menuAnswer ~= nil)
    if menuAnswer ~= nil then
        Check(failures, "UI changed from a LuaEvents handler " .. when,
              menuAnswer.title == PROBE and menuAnswer.entries == 2)
        Check(failures, "the mod's main menu layout " .. when, menuAnswer.marked == true)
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
    CheckMenuMod(failures, "before the game", false)
    if #failures > 0 then
        Finish(failures, "")
        return
    end
    reported = true
    -- The game: a single-player game (its wonder's reveal plays: none plays with several humans),
    -- a small map, two players, the fixed seed.
    local singlePlayer = GameConfiguration.MakeHash("SINGLEPLAYER")
    if singlePlayer >= 2147483648 then
        singlePlayer = singlePlayer - 4294967296
    end
    GameConfiguration.SetGameMode(singlePlayer)
    MapConfiguration.SetScript(MAP_SCRIPT)
    MapConfiguration.SetMapSize(MAP_SIZE)
    GameConfiguration.SetParticipatingPlayerCount(PLAYERS)
    GameConfiguration.SetValue("GAME_SYNC_RANDOM_SEED", seed)
    -- Each player's people, so its units take the culture the unit art gives that people.
    local peoples = { "AUREVANT_FIRST", "AUREVANT_SECOND" }
    Check(failures, "PlayerConfigurations", type(PlayerConfigurations) == "table")
    for player = 0, PLAYERS - 1 do
        local people = peoples[(player % #peoples) + 1]
        local configuration = PlayerConfigurations and PlayerConfigurations[player]
        -- The type's hash as the signed 32-bit number the configuration keeps.
        local id = GameConfiguration.MakeHash(people)
        if id >= 2147483648 then
            id = id - 4294967296
        end
        if configuration ~= nil then
            configuration:SetValue("AUREVANT_TYPE_NAME", people)
            configuration:SetValue("AUREVANT_TYPE_ID", id)
        end
        Check(failures, "player " .. player .. " people " .. people,
            configuration ~= nil and configuration:GetAurevantTypeName() == people and
            configuration:GetValue("AUREVANT_TYPE_ID") == id)
    end
    Check(failures, "map size " .. MAP_SIZE, MapConfiguration.GetMapSize() == GameConfiguration.MakeHash(MAP_SIZE))
    Check(failures, "map script " .. MAP_SCRIPT, MapConfiguration.GetScript() == MAP_SCRIPT)
    Check(failures, PLAYERS .. " players", GameConfiguration.GetParticipatingPlayerCount() == PLAYERS)
    Automation.Log("Game seed " .. tostring(GameConfiguration.GetValue("GAME_SYNC_RANDOM_SEED")))
    if #failures > 0 then
        Finish(failures, "")
        return
    end
    Automation.SetLocalParameter("HeadlessPhase", "play")
    Automation.Log("Starting a game after " .. seen .. " frames in the main menu")
    Events.MainMenuStateDone.Call(0)
end

-- Once per game, at its first turn: unit 0 of player 0 as the unit simulation holds it (its
-- heading, and its member count and its first member's culture from the unit visuals; the
-- culture is the unit art's own for the player's people, "none" without visuals).
local unitLogged = false
local function LogSimulatedUnit()
    if unitLogged or SampleUnit == nil or SimUnitSystem == nil then
        return
    end
    local unit = SampleUnit(0, 0)
    if unit == nil then
        return
    end
    unitLogged = true
    local art = SimUnitSystem.GetVisMemberArtState(unit, 0)
    local culture = (art ~= nil and art.Culture ~= nil and art.Culture ~= "") and art.Culture or "none"
    local configuration = PlayerConfigurations and PlayerConfigurations[0]
    local people = configuration and configuration:GetAurevantTypeName() or "none"
    Automation.Log(string.format("Unit 0 in the simulation: heading %.4f, members %d, culture %s",
        SimUnitSystem.GetVisHeading(unit), SimUnitSystem.GetVisMemberCount(unit), culture))
    Automation.Log(string.format("Unit 0's people: %s, its first member %s of %s", tostring(people),
        tostring(art and art.Type), tostring(art and art.UnitType)))
end

-- Every position the unit simulation reports as it eases a unit along its path.
Events.UnitSimPositionChanged.Add(function(player, unit, x, y, z, moving, complete)
    Automation.Log(string.format("Unit %d-%d in the simulation at %.1f %.1f, moving %s, complete %s",
        player, unit, x, y, tostring(moving), tostring(complete)))
    if complete then
        unitsMoving[player .. "-" .. unit] = nil
    end
end)

-- The plots the game reports for its units.
Events.UnitAddedToMap.Add(function(player, unit, x, y)
    Automation.Log(string.format("Unit %d-%d added at plot %d, %d", player, unit, x, y))
end)

Events.UnitRemovedFromMap.Add(function(player, unit)
    Automation.Log(string.format("Unit %d-%d removed from the map", player, unit))
    unitsMoving[player .. "-" .. unit] = nil
end)

-- Each plot of a unit's path as the game moves it there (Data/Headless/check_pictures.py follows
-- a move's frames along them).
Events.UnitMoved.Add(function(player, unit, x, y)
    Automation.Log(string.format("Unit %d-%d moving through plot %d, %d", player, unit, x, y))
end)

-- The plots of the game's cities (check_pictures.py finds their blocks there).
Events.CityAddedToMap.Add(function(player, city, x, y)
    Automation.Log(string.format("City %d-%d added at plot %d, %d", player, city, x, y))
end)

Events.UnitMoveComplete.Add(function(player, unit, x, y)
    Automation.Log(string.format("Unit %d-%d moved to plot %d, %d", player, unit, x, y))
    unitsMoving[player .. "-" .. unit] = true
end)

-- True while a reported move is still under way; fails the run when it takes too long.
local function WaitingForUnits()
    if next(unitsMoving) == nil then
        settleFrames = 0
        return false
    end
    settleFrames = settleFrames + 1
    if settleFrames > settleWait then
        local names = {}
        for key in pairs(unitsMoving) do
            names[#names + 1] = key
        end
        table.sort(names)
        Finish({"units " .. table.concat(names, ", ") .. " reached their plots within " .. settleWait .. " frames"}, "")
    end
    return true
end

local function SetPhase(name)
    phase = name
    Automation.SetLocalParameter("HeadlessPhase", name)
end

-- Back in the main menu with the save written: load it through the saving layer.
local function LoadSave()
    local failures = {}
    CheckMenuMod(failures, "after the game", true)
    if #failures > 0 then
        Finish(failures, "")
        return
    end
    reported = true
    SetPhase("load")
    local ok = Network.LoadGame(SAVE_REQUEST, 0)
    Automation.Log("Loading " .. saveName .. " (turn " .. tostring(savedTurn) .. "): " ..
                   (ok and "requested" or "refused"))
    if not ok then
        Finish({"load request"}, "")
    end
end

local function SaveGame()
    saving = true
    Automation.Log("Saving " .. saveName .. " at turn " .. turn)
    local ok = Network.SaveGame(SAVE_REQUEST)
    if not ok then
        Finish({"save request"}, "")
    end
end

local function MoveCamera()
    cameraMoved = true
    local x, y = UI.GetPlotCoordFromWorld(UI.GetMapLookAtWorldTarget())
    UI.LookAtPlot(x - 6, y)
    UI.SetMapZoom(0.75)
    Automation.Log("Camera: look-at of plot " .. (x - 6) .. "," .. y .. " from " .. x .. "," .. y .. ", zoom 0.75")
end

local function EndTurn()
    Automation.Log("Ending turn " .. turn)
    UI.RequestAction(END_TURN_ACTION)
end

-- True while the game view's benchmark runs and may still finish; the frames it took are logged.
local function WaitingForBenchmark()
    if Benchmark == nil or not Benchmark.IsEnabled() then
        if benchmarkFrames > 0 then
            Automation.Log("Benchmark finished after " .. benchmarkFrames .. " frames")
            benchmarkFrames = 0
        end
        return false
    end
    benchmarkFrames = benchmarkFrames + 1
    if benchmarkFrames > benchmarkWait then
        Finish({"benchmark finished within " .. benchmarkWait .. " frames"}, "")
    end
    return true
end

-- Once per frame after a turn began (the controller has taken the new turn by then).
local function PlayTurn()
    if WaitingForBenchmark() or WaitingForUnits() then
        return
    end
    -- Another script of the run (online.lua) may hold a turn while the online service goes away.
    if Automation.GetLocalParameter("HeadlessTurnHold", 0) == 1 then
        return
    end
    if holdFrames > 0 then
        holdFrames = holdFrames - 1
        return
    end
    if turnEndHeld < turnEndFrames then
        turnEndHeld = turnEndHeld + 1
        if turnEndHeld == turnEndFrames then
            Automation.Log("Turn " .. turn .. ": its units held on their plots for " .. turnEndFrames .. " frames")
        end
        return
    end
    turnEndHeld = 0
    turnSeen = false
    if phase == "play" then
        if cameraMove and not cameraMoved then
            MoveCamera()
        end
        if turn < firstTurn + turns then
            EndTurn()
        else
            SaveGame()
        end
    elseif phase == "loaded" then
        if firstTurn == nil then
            firstTurn = turn
            local failures = {}
            Check(failures, "loaded at the saved turn", turn == savedTurn)
            if #failures > 0 then
                Finish(failures, "")
                return
            end
            EndTurn()
        else
            local failures = {}
            Check(failures, "in game", UI.IsInGame() == true)
            Check(failures, "one more turn", turn == savedTurn + 1)
            Finish(failures, "after " .. (savedTurn - 1) .. " turns, saved at turn " .. savedTurn ..
                   ", loaded and played to turn " .. turn)
        end
    end
end

local function CombatantIds(combat)
    local function id(ref)
        return tostring(ref.playerID) .. ":" .. tostring(ref.componentType) .. ":" .. tostring(ref.componentID)
    end
    return id(combat[0]) .. " " .. id(combat[1])
end

Events.CombatVisBegin.Add(function(combat)
    Automation.Log("Events.CombatVisBegin " .. CombatantIds(combat))
end)

Events.CombatVisEnd.Add(function(combat)
    Automation.Log("Events.CombatVisEnd " .. CombatantIds(combat))
end)

Events.TurnBegin.Add(function(number)
    turn = number
    turnSeen = true
    if firstTurn == nil and phase == "play" then
        firstTurn = number
    end
    Automation.Log("Turn " .. tostring(number) .. " began")
    LogSimulatedUnit()
end)

Events.SaveComplete.Add(function(result)
    if not saving then
        return
    end
    saving = false
    Automation.Log("Save complete: " .. tostring(result))
    if result ~= 0 then
        Finish({"save result " .. tostring(result)}, "")
        return
    end
    savedTurn = turn
    Automation.SetLocalParameter("HeadlessSavedTurn", turn)
    SetPhase("saved")
    Automation.Log("Back to the main menu")
    Events.ExitToMainMenu.Call()
end)

LuaEvents.AutomationAppInitComplete.Add(function()
    Automation.Log("Headless run started, " .. tostring(frames) .. " frames, " .. tostring(turns) .. " turns")
end)

LuaEvents.AutomationMainMenuStarted.Add(function()
    inMenu = true
    inGame = false
    seen = 0
    reported = false
    Automation.Log("Main menu reached")
    -- A load that fails hands back to the main menu (the reason is in LoadGameViewState.log).
    if phase == "load" then
        Finish({"loading " .. saveName}, "")
    end
end)

LuaEvents.AutomationPostGameInitialization.Add(function(loaded)
    Automation.Log("Game set up (from a save: " .. tostring(loaded) .. ")")
    if loaded and phase == "load" then
        SetPhase("loaded")
    end
end)

LuaEvents.AutomationGameStarted.Add(function()
    inGame = true
    inMenu = false
    if holdEachGame then
        holdFrames = holdFramesEachGame
    end
    Automation.Log("Game view reached")
end)

LuaEvents.AutomationAppUpdateComplete.Add(function()
    if reported or not (inMenu or inGame) then
        return
    end
    seen = seen + 1
    if inGame then
        if turnSeen and not saving then
            PlayTurn()
        end
        return
    end
    if seen == 2 and (phase == "menu" or phase == "saved") then
        menuAnswer = nil
        LuaEvents.HeadlessMenuProbe(PROBE)
    end
    if phase == "menu" then
        if seen == 1 then
            Events.FrontEndPopup.Call("hello")
        end
        -- Another script of the run (online.lua) may hold the start while it answers the
        -- account screen.
        if seen >= frames and Automation.GetLocalParameter("HeadlessMenuHold", 0) ~= 1 then
            CheckMenu()
        end
    elseif phase == "saved" and seen >= frames then
        LoadSave()
    end
end)

LuaEvents.AutomationTestComplete.Add(function()
    Automation.Log("Test complete after " .. seen .. " frames")
end)
