-- Logs each combat the game shows as it begins and ends, with the attacker and the defender as
-- player:type:id, as the headless run's script does (Data/Headless/run.lua).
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
