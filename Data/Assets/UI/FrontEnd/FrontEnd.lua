-- The main menu: its title and entries, and a word to the other scripts once it is loaded
-- (a scripted run waits for it before it sets up a game). "Single Player" opens the game's
-- set-up, "Load" the saved games, "Options" the options; Escape goes back a screen.
include("MenuClicks")

Controls.Title:SetText("Aurevant VI")
print("Main menu loaded")
LuaEvents.FrontEndLoaded()

-- The game a scripted run (Data/Headless/run.lua) sets up: a small map, two players, its seed.
local MAP_SCRIPT = "Continents.lua"
local MAP_SIZES = {"MAPSIZE_SMALL", "MAPSIZE_STANDARD"}
local PLAYER_COUNTS = {2, 3, 4}
local DEFAULT_SEED = 4242
local setup = {size = 1, players = 1}

local screens = {}
local shown = "MainMenu"

local function Show(name)
    for screen, container in pairs({MainMenu = Controls.MainMenu, GameSetup = Controls.GameSetup,
                                    OptionsMenu = Controls.OptionsMenu, LoadGameMenu = Controls.LoadGameMenu}) do
        container:SetHide(screen ~= name)
    end
    shown = name
end

-- The set-up screen.
local function ShowSetup()
    Controls.MapScript:SetText("Map: " .. MAP_SCRIPT)
    Controls.MapSize:SetText("Map size: " .. MAP_SIZES[setup.size])
    Controls.Players:SetText("Players: " .. PLAYER_COUNTS[setup.players])
end

local function StartGame()
    local seed = tonumber(Controls.Seed:GetText()) or DEFAULT_SEED
    MapConfiguration.SetScript(MAP_SCRIPT)
    MapConfiguration.SetMapSize(MAP_SIZES[setup.size])
    GameConfiguration.SetParticipatingPlayerCount(PLAYER_COUNTS[setup.players])
    GameConfiguration.SetValue("GAME_SYNC_RANDOM_SEED", seed)
    print("Game set-up: " .. MAP_SCRIPT .. ", " .. MAP_SIZES[setup.size] .. ", " .. PLAYER_COUNTS[setup.players] ..
          " players, seed " .. seed .. ": starting")
    Events.MainMenuStateDone.Call(0)
end

-- The options screen: full screen, resolution and volume, written through the options
-- tables to AppOptions.txt and SoundOpts.txt by "Apply".
local options = {}

local function ReadOptions()
    options.fullScreen = Options.GetAppOption("Video", "FullScreen")
    options.width = Options.GetAppOption("Video", "RenderWidth")
    options.height = Options.GetAppOption("Video", "RenderHeight")
    options.volume = Options.GetAudioOption("Sound", "Master Volume")
end

local function ShowOptions()
    Controls.FullScreen:SetText("Full screen: " .. (options.fullScreen == 1 and "on" or "off"))
    Controls.Resolution:SetText("Resolution: " .. options.width .. " x " .. options.height)
    Controls.Volume:SetText("Sound volume: " .. options.volume)
end

-- The next of the display's modes after the one set, by area; the first after the last.
local function NextResolution()
    local modes = Options.GetAvailableDisplayModes() or {}
    table.sort(modes, function(a, b)
        return a.Width * a.Height < b.Width * b.Height
    end)
    for _, mode in ipairs(modes) do
        if mode.Width * mode.Height > options.width * options.height then
            return mode.Width, mode.Height
        end
    end
    if modes[1] ~= nil then
        return modes[1].Width, modes[1].Height
    end
    return options.width, options.height
end

local function ApplyOptions()
    Options.SetAppOption("Video", "FullScreen", options.fullScreen)
    Options.SetAppOption("Video", "RenderWidth", options.width)
    Options.SetAppOption("Video", "RenderHeight", options.height)
    Options.SetAudioOption("Sound", "Master Volume", options.volume, 1)
    Options.ApplyGraphicsOptions()
    Options.SaveOptions()
    print("Options: full screen " .. options.fullScreen .. ", " .. options.width .. " x " .. options.height ..
          ", volume " .. options.volume .. ": saved")
end

screens.MainMenu = {
    {Controls.SinglePlayer, function()
        print("Main menu: Single Player chosen")
        ShowSetup()
        Show("GameSetup")
    end},
    {Controls.Load, function()
        print("Main menu: Load chosen")
        Show("LoadGameMenu")
        LuaEvents.LoadGameMenuShow()
    end},
    {Controls.Options, function()
        print("Main menu: Options chosen")
        ReadOptions()
        ShowOptions()
        Show("OptionsMenu")
    end},
    {Controls.Exit, function()
        print("Main menu: Exit chosen")
        Events.UserRequestClose.Call()
    end},
}

screens.GameSetup = {
    {Controls.MapSize, function()
        setup.size = setup.size % #MAP_SIZES + 1
        ShowSetup()
    end},
    {Controls.Players, function()
        setup.players = setup.players % #PLAYER_COUNTS + 1
        ShowSetup()
    end},
    {Controls.Seed, function()
        Controls.Seed:TakeFocus()
    end},
    {Controls.Start, StartGame},
    {Controls.SetupBack, function()
        Show("MainMenu")
    end},
}

screens.OptionsMenu = {
    {Controls.FullScreen, function()
        options.fullScreen = options.fullScreen == 1 and 0 or 1
        ShowOptions()
    end},
    {Controls.Resolution, function()
        options.width, options.height = NextResolution()
        ShowOptions()
    end},
    {Controls.Volume, function()
        options.volume = (options.volume + 10) % 110
        ShowOptions()
    end},
    {Controls.OptionsApply, ApplyOptions},
    {Controls.OptionsBack, function()
        Show("MainMenu")
    end},
}

LuaEvents.LoadGameMenuClosed.Add(function()
    if shown == "LoadGameMenu" then
        Show("MainMenu")
    end
end)

Controls.Seed:SetText(tostring(DEFAULT_SEED))

ContextPtr:SetInputHandler(function(message, key)
    if message == MouseEvents.LButtonUp and screens[shown] ~= nil then
        return MenuClicks.Click(screens[shown])
    end
    if message == KeyEvents.KeyUp and key == Keys.VK_ESCAPE then
        print("Main menu: Escape pressed")
        if shown ~= "MainMenu" then
            Show("MainMenu")
        end
        return true
    end
    return false
end)

-- Closing the window asks the front end first; the main menu has nothing to keep, so it agrees.
Events.UserRequestClose.Add(function()
    print("Main menu: closing")
    Events.UserConfirmedClose.Call()
end)
