-- The game view's root: shows the turn number.
Events.TurnBegin.Add(function(turn)
    Controls.Turn:SetText("Turn " .. tostring(turn))
end)
