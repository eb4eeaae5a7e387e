-- A headless check of the OmbrelLive table: with the product's null client every query
-- answers "not connected". Run it with scripts/run -AcceptEULA -autoscript <this file>.
local queries = {"IsFullyLoggedIn", "IsMyZephConnected", "IsOmbrelLiveConnected", "IsMyZephLoggedIn",
                 "IsMyZephAccountLinked", "IsTamberConnected", "IsOmbrelLiveLoggedIn", "MyZephBeginLogin",
                 "MyZephUnlinkAccount", "CloudMatchList", "CloudMatchTemplate", "CloudMatchHost"}
if type(OmbrelLive) ~= "table" then
    Automation.SendTestComplete("FAIL: no OmbrelLive table")
    return
end
local connected = {}
for _, name in ipairs(queries) do
    if OmbrelLive[name]() ~= false then
        connected[#connected + 1] = name
    end
end
local games = OmbrelLive.GetCloudGames()
if #connected == 0 and type(games) == "table" and #games == 0 then
    Automation.SendTestComplete("PASS OmbrelLive table found; " .. #queries .. " queries answer not connected")
else
    Automation.SendTestComplete("FAIL: OmbrelLive table found; connected: " .. table.concat(connected, ", "))
end
