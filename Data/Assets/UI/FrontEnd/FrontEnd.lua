-- The main menu: its title and entries, and a word to the other scripts once it is loaded
-- (a scripted run waits for it before it sets up a game).
Controls.Title:SetText("Aurevant VI")
print("Main menu loaded")
LuaEvents.FrontEndLoaded()

-- A player's click and keys: the entries answer in Lua.log until the set-up screens exist.
local function IsUnderMouse(control)
    local mouseX, mouseY = UIManager:GetMousePos()
    local left, top = control:GetScreenOffset()
    local width, height = control:GetSizeVal()
    return mouseX >= left and mouseX < left + width and mouseY >= top and mouseY < top + height
end

ContextPtr:SetInputHandler(function(message, key)
    if message == MouseEvents.LButtonUp and IsUnderMouse(Controls.SinglePlayer) then
        print("Main menu: Single Player chosen")
        return true
    end
    if message == KeyEvents.KeyUp and key == Keys.VK_ESCAPE then
        print("Main menu: Escape pressed")
        return true
    end
    return false
end)

-- Closing the window asks the front end first; the main menu has nothing to keep, so it agrees.
Events.UserRequestClose.Add(function()
    print("Main menu: closing")
    Events.UserConfirmedClose.Call()
end)
