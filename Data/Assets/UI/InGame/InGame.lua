-- The game view's root: the top bar (the turn number, "End Turn"; Enter ends the turn too),
-- the camera on the arrow keys, the window's edge, the wheel and a right-drag, and the
-- in-game menu on Escape.
include("MenuClicks")

-- The UI's end-turn action (the turn-complete message of the local player).
local END_TURN_ACTION = 0x2CC9A6B5
-- A single-player save (type 1) in the local saves folder (location 1).
local SAVE_TYPE = 1
local SAVE_LOCATION = 1
-- The camera: pan speed in screen halves a second, the edge band in pixels, a wheel notch's zoom.
local PAN_SPEED = 1.0
local EDGE_BAND = 4
local ZOOM_STEP = 0.1

local turn = nil
local saving = nil
local closing = false

Events.TurnBegin.Add(function(number)
    turn = number
    Controls.Turn:SetText("Turn " .. tostring(number))
    print("Top bar: Turn " .. tostring(number))
end)

-- The first city the game places gets the world anchor's label over its plot.
Events.CityAddedToMap.Add(function(player, city, x, y)
    if not Controls.FirstCityAnchor:IsHidden() then
        return
    end
    local wx, wy, wz = UI.GridToWorld(x, y)
    Controls.FirstCityAnchor:SetWorldPositionVal(wx, wy, wz)
    Controls.FirstCityAnchor:SetHide(false)
    print("World anchor: the first city's label over plot " .. tostring(x) .. "," .. tostring(y))
end)

-- The completion screen of a wonder. While it shows it holds the completion's game-core record,
-- and with it the world's reveal of the wonder (which stops once nothing but itself holds the
-- record; only the local player's wonders have one); it closes when the reveal is over
-- ("EndWonderReveal"), when the player clicks it (the reveal stops there), or when no reveal
-- began within a few frames.
local WONDER_REVEAL_WAIT = 10
local wonderRecord = 0
local wonderRevealed = false
local wonderFrames = 0

local function CloseWonderCompleted(why)
    if wonderRecord == 0 then
        return
    end
    ReleaseGameCoreEvent(wonderRecord)
    print("Wonder completed: record " .. tostring(wonderRecord) .. " let go, " .. why)
    wonderRecord = 0
    Controls.WonderCompleted:SetHide(true)
end

Events.WonderCompleted.Add(function(x, y)
    if wonderRecord ~= 0 then
        return
    end
    wonderRecord = ReferenceCurrentGameCoreEvent()
    if wonderRecord == 0 then
        return
    end
    wonderRevealed, wonderFrames = false, 0
    Controls.WonderCompleted:SetHide(false)
    print("Wonder completed at plot " .. tostring(x) .. "," .. tostring(y) .. ": record " .. tostring(wonderRecord) ..
          " held")
end)

Events.BeginWonderReveal.Add(function()
    wonderRevealed = true
end)

Events.EndWonderReveal.Add(function()
    CloseWonderCompleted("the reveal is over")
end)

ContextPtr:SetUpdate(function()
    if wonderRecord == 0 or wonderRevealed then
        return
    end
    wonderFrames = wonderFrames + 1
    if wonderFrames > WONDER_REVEAL_WAIT then
        CloseWonderCompleted("no reveal began")
    end
end)

local function EndTurn()
    if turn == nil or saving ~= nil then
        return
    end
    print("Top bar: ending turn " .. turn)
    UI.RequestAction(END_TURN_ACTION)
end

-- The in-game menu.
local function ShowMenu(show)
    Controls.GameMenu:SetHide(not show)
    Controls.GameMenuStatus:SetText("")
    print("Game menu " .. (show and "shown" or "closed"))
    if show then
        Controls.SaveName:SetText(Controls.SaveName:GetText() ~= "" and Controls.SaveName:GetText() or
                                  ("Turn " .. tostring(turn or 1)))
    end
end

local function MenuShown()
    return not Controls.GameMenu:IsHidden() or not Controls.LoadGameMenu:IsHidden()
end

local function Save(name, why)
    if saving ~= nil then
        return false
    end
    local ok = Network.SaveGame({Name = name, Type = SAVE_TYPE, Location = SAVE_LOCATION})
    print("Game menu: saving " .. name .. " at turn " .. tostring(turn) .. " (" .. why .. "): " ..
          (ok and "requested" or "refused"))
    if ok then
        saving = why
    end
    return ok
end

local function SaveChosen()
    local name = Controls.SaveName:GetText()
    if name == nil or name == "" then
        Controls.GameMenuStatus:SetText("A save needs a name")
        return
    end
    if Save(name, "chosen") then
        Controls.GameMenuStatus:SetText("Saving")
    else
        Controls.GameMenuStatus:SetText("The game could not be saved")
    end
end

local function Exit()
    print("Game menu: Exit chosen")
    closing = true
    Events.UserConfirmedClose.Call()
end

Events.SaveComplete.Add(function(result)
    if saving == nil then
        return
    end
    local why = saving
    saving = nil
    print("Game menu: save complete: " .. tostring(result))
    if why == "closing" then
        -- Closed by the window: the game is kept, then the program ends.
        Events.UserConfirmedClose.Call()
        return
    end
    Controls.GameMenuStatus:SetText(result == 0 and "Saved" or "The game could not be saved")
end)

local menuLines = {
    {Controls.SaveName, function()
        Controls.SaveName:TakeFocus()
    end},
    {Controls.Save, SaveChosen},
    {Controls.Load, function()
        print("Game menu: Load chosen")
        Controls.GameMenu:SetHide(true)
        LuaEvents.LoadGameMenuShow()
    end},
    {Controls.MainMenu, function()
        print("Game menu: Main Menu chosen")
        Events.ExitToMainMenu.Call()
    end},
    {Controls.Exit, Exit},
}

LuaEvents.LoadGameMenuClosed.Add(function()
    ShowMenu(true)
end)

-- The camera, through the UI's camera functions (the game camera's own pan, zoom and drag).
local keysHeld = {}
local ARROWS = {[Keys.VK_LEFT] = {-1, 0}, [Keys.VK_RIGHT] = {1, 0}, [Keys.VK_UP] = {0, 1}, [Keys.VK_DOWN] = {0, -1}}
local pan = {0, 0}
local drag = nil
-- The edge pans only while a pointer of the player's is over the window: not before it has
-- moved in this game (a headless run's pointer stays where it started), nor after it left or
-- the window lost the focus.
local pointerInWindow = false
local firstPointer = nil

local function PanDirection()
    local x, y = 0, 0
    for key, direction in pairs(ARROWS) do
        if keysHeld[key] then
            x, y = x + direction[1], y + direction[2]
        end
    end
    if x == 0 and y == 0 and pointerInWindow and not MenuShown() and drag == nil then
        local mouseX, mouseY = UIManager:GetMousePos()
        local width, height = UIManager:GetScreenSizeVal()
        if width > 0 and height > 0 and mouseX >= 0 and mouseY >= 0 and mouseX < width and mouseY < height then
            x = (mouseX < EDGE_BAND and -1 or 0) + (mouseX >= width - EDGE_BAND and 1 or 0)
            y = (mouseY < EDGE_BAND and 1 or 0) + (mouseY >= height - EDGE_BAND and -1 or 0)
        end
    end
    return x * PAN_SPEED, y * PAN_SPEED
end

local function UpdatePan()
    local x, y = PanDirection()
    if x ~= pan[1] or y ~= pan[2] then
        pan = {x, y}
        UI.PanMap(x, y)
    end
end

ContextPtr:SetAppLostFocusHandler(function()
    pointerInWindow = false
    keysHeld = {}
    UpdatePan()
end)

local function HandleKey(input)
    local message, key = input:GetMessageType(), input:GetKey()
    if ARROWS[key] ~= nil then
        keysHeld[key] = message == KeyEvents.KeyDown
        UpdatePan()
        return true
    end
    if message ~= KeyEvents.KeyUp then
        return key == Keys.VK_ESCAPE or key == Keys.VK_RETURN
    end
    if key == Keys.VK_ESCAPE then
        if not Controls.LoadGameMenu:IsHidden() then
            return false -- the load list closes itself
        end
        ShowMenu(Controls.GameMenu:IsHidden())
        return true
    end
    -- Alt+Enter is the window's full-screen switch, not the end of a turn.
    if key == Keys.VK_RETURN and not input:IsAltDown() then
        if Controls.GameMenu:IsHidden() then
            EndTurn()
        elseif Controls.SaveName:HasFocus() then
            SaveChosen()
        end
        return true
    end
    return false
end

local function HandleMouse(input)
    local message = input:GetMessageType()
    -- Pan and drag follow the pointer's moves: a handler of every frame would keep the view
    -- from ever settling.
    if message == MouseEvents.MouseMove then
        local x, y = UIManager:GetMousePos()
        firstPointer = firstPointer or {x, y}
        pointerInWindow = pointerInWindow or x ~= firstPointer[1] or y ~= firstPointer[2]
        UpdatePan()
        if drag ~= nil then
            local x, y = UIManager:GetNormalizedMousePos()
            UI.DragMap(x, y, drag[1], drag[2], 0, 0)
        end
        return false
    end
    if message == MouseEvents.PointerLeave then
        pointerInWindow = false
        UpdatePan()
        return false
    end
    if message == MouseEvents.LButtonUp then
        if MenuShown() then
            return MenuClicks.Click(menuLines)
        end
        if MenuClicks.IsUnderMouse(Controls.EndTurn) then
            EndTurn()
            return true
        end
        if not Controls.WonderCompleted:IsHidden() and MenuClicks.IsUnderMouse(Controls.WonderCompleted) then
            CloseWonderCompleted("closed by the player")
            return true
        end
        return false
    end
    if MenuShown() then
        return false
    end
    if message == MouseEvents.MouseWheel then
        local notches = input:GetWheel() / 120
        UI.SetMapZoom(math.max(0, math.min(1, UI.GetMapZoom() - notches * ZOOM_STEP)), 0, 0)
        return true
    end
    if message == MouseEvents.RButtonDown then
        local x, y = UIManager:GetNormalizedMousePos()
        local worldX, worldY = UI.GetWorldFromNormalizedScreenPos_NoWrap(x, y)
        drag = {worldX, worldY}
        return true
    end
    if message == MouseEvents.RButtonUp then
        drag = nil
        return true
    end
    return false
end

ContextPtr:SetInputHandler(function(input)
    local message = input:GetMessageType()
    if message == KeyEvents.KeyDown or message == KeyEvents.KeyUp then
        return HandleKey(input)
    end
    return HandleMouse(input)
end, true)

-- Closing the window while a game runs asks here first: the game is saved as "Closed" and the
-- program ends once the save is complete; with a save under way it ends when that one is done.
Events.UserRequestClose.Add(function()
    if closing then
        return
    end
    closing = true
    print("Game view: closing")
    if saving ~= nil then
        saving = "closing"
        return
    end
    if not Save("Closed", "closing") then
        Events.UserConfirmedClose.Call()
    end
end)

-- The diplomacy screen: the console's "show leaders" talks to a visiting leader, whose
-- greeting shows once the leader screen has loaded; hiding the leader screen closes it.
LuaEvents.DiploPopup_TalkToLeader.Add(function(leader)
    UI.SetLeaderImageControl(Controls.LeaderPicture)
    Controls.Diplomacy:SetHide(false)
    Events.ShowLeaderScreen(leader or "LEADER_VISITOR")
end)
Events.LeaderScreenFinishedLoading.Add(function()
    UI.PlayLeaderAnimation("GREETING")
end)
Events.HideLeaderScreen.Add(function()
    Controls.Diplomacy:SetHide(true)
end)
