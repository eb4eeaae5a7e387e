-- Prints the pointer callbacks of the two boxes.
for _, name in ipairs({"A", "B"}) do
    local control = Controls[name]
    control:RegisterMouseEnterCallback(function() print("enter " .. name) end)
    control:RegisterMouseExitCallback(function() print("exit " .. name) end)
    control:RegisterMouseOverCallback(function(_, x, y) print("over " .. name .. " " .. x .. "," .. y) end)
end
print("ready")
