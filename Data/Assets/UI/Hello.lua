-- The demo context: a title set at load, a body written by the third frame's update.
Controls.Title:SetText("Hello from Lua")
print("loaded")

local frames = 0
ContextPtr:SetUpdate(function(dt)
    frames = frames + 1
    if frames == 3 then
        Controls.Body:SetText("frame 3")
        print("wrote frame 3")
    end
end)

ContextPtr:SetShowHideHandler(function(hidden, init)
    print("shown " .. tostring(not hidden) .. (init and " at load" or ""))
end)
