-- The load screen: says what it waits for, and closes itself once the game has loaded, which
-- hands over to the game view.
Controls.Status:SetText("Loading")

Events.LoadGameViewStateDone.Add(function(result)
    if result == 1 then
        Controls.Status:SetText("Loaded")
        Events.LoadScreenClose.Call()
    end
end)
