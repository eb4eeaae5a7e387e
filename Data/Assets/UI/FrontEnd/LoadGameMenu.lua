-- The saved single-player games of the local saves folder, each a line with its name, turn
-- and time; a click on one loads it through the saving layer, "Back" hands back to the menu
-- that showed the list (LuaEvents.LoadGameMenuClosed).
include("MenuClicks")

-- Single-player saves (type 1) of the local saves folder (location 1): normal, quick and
-- automatic ones, with their headers (0x20), which hold the name and the turn.
local SAVE_LOCATION = 1
local SAVE_TYPE = 1
local SAVE_OPTIONS = 0x01 + 0x02 + 0x04 + 0x20
local query = nil
local lines = {}

local function Close()
    ContextPtr:SetHide(true)
    LuaEvents.LoadGameMenuClosed()
end

local function DisplayName(entry)
    return (entry.DisplayName ~= nil and entry.DisplayName ~= "") and entry.DisplayName or tostring(entry.Name)
end

local function Load(entry)
    local ok = Network.LoadGame(entry, 0)
    print("Load menu: loading " .. DisplayName(entry) .. " (turn " .. tostring(entry.CurrentTurn) .. "): " ..
          (ok and "requested" or "refused"))
    if not ok then
        Controls.LoadStatus:SetText("The save could not be loaded")
    end
end

local function ShowList(entries)
    Controls.SaveList:DestroyAllChildren()
    lines = {}
    table.sort(entries, function(a, b)
        return (a.SaveTime or 0) > (b.SaveTime or 0)
    end)
    for _, entry in ipairs(entries) do
        local row = {}
        ContextPtr:BuildInstanceForControl("SaveEntry", row, Controls.SaveList)
        row.Line:SetText(string.format("%s   turn %s   %s", DisplayName(entry), tostring(entry.CurrentTurn or "?"),
                                       tostring(entry.DisplaySaveTime or "")))
        lines[#lines + 1] = {row.Line, function()
            Load(entry)
        end}
    end
    Controls.SaveList:CalculateSize()
    Controls.LoadStatus:SetText(#entries == 0 and "No saved games" or "")
    print("Load menu: " .. #entries .. " saved games listed")
end

LuaEvents.FileListQueryResults.Add(function(entries, id)
    if id ~= query then
        return
    end
    UI.CloseFileListQuery(query)
    query = nil
    ShowList(entries or {})
end)

LuaEvents.LoadGameMenuShow.Add(function()
    ContextPtr:SetHide(false)
    Controls.SaveList:DestroyAllChildren()
    lines = {}
    Controls.LoadStatus:SetText("Reading the saved games")
    if query ~= nil then
        UI.CloseFileListQuery(query)
    end
    query = UI.QuerySaveGameList(SAVE_LOCATION, SAVE_TYPE, SAVE_OPTIONS)
end)

ContextPtr:SetInputHandler(function(message, key)
    if ContextPtr:IsHidden() then
        return false
    end
    if message == MouseEvents.LButtonUp then
        if MenuClicks.IsUnderMouse(Controls.LoadBack) then
            Close()
            return true
        end
        return MenuClicks.Click(lines)
    end
    if message == KeyEvents.KeyUp and key == Keys.VK_ESCAPE then
        Close()
        return true
    end
    return false
end)
