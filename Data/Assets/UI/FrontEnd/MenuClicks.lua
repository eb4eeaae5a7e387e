-- The menus' clicks: each screen is a table of {control, action} lines, and a left click
-- runs the action of the shown line under the mouse. Included by the front end's and the
-- game view's menus.
MenuClicks = {}

function MenuClicks.IsUnderMouse(control)
    if control == nil or control:IsHidden() then
        return false
    end
    local mouseX, mouseY = UIManager:GetMousePos()
    local left, top = control:GetScreenOffset()
    local width, height = control:GetSizeVal()
    return mouseX >= left and mouseX < left + width and mouseY >= top and mouseY < top + height
end

-- True when a line of the screen took the click.
function MenuClicks.Click(lines)
    for _, line in ipairs(lines) do
        if MenuClicks.IsUnderMouse(line[1]) then
            line[2]()
            UI.PlaySound("Play_UI_Click")
            return true
        end
    end
    return false
end
