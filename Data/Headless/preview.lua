-- Loaded with run.lua in a context of its own: once the game view is reached, places two
-- objects through AssetPreview, moves one and logs what the table reports.
local done = false

local function Describe(info)
    if type(info) ~= "table" then
        return tostring(info)
    end
    local keys = {}
    for key in pairs(info) do
        keys[#keys + 1] = tostring(key)
    end
    table.sort(keys)
    local parts = {}
    for i, key in ipairs(keys) do
        parts[i] = key .. "=" .. tostring(info[key])
    end
    return "{" .. table.concat(parts, ",") .. "}"
end

LuaEvents.AutomationGameStarted.Add(function()
    if done then
        return
    end
    done = true
    local first = AssetPreview.Create("PreviewTower", 10, 20, 3)
    local second = AssetPreview.Create("PreviewWell", 30, 40, 5)
    AssetPreview.SetInstancePosition(second, 35, 45, 7)
    Automation.Log("Preview instances: " .. tostring(AssetPreview.GetInstanceCount()))
    Automation.Log("Preview first: " .. Describe(AssetPreview.GetInstanceInfoByID(first)))
    Automation.Log("Preview second: " .. Describe(AssetPreview.GetInstanceInfoByID(second)))
end)
