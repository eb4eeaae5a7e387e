-- The game view's root: shows the turn number.
Events.TurnBegin.Add(function(turn)
    Controls.Turn:SetText("Turn " .. tostring(turn))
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
