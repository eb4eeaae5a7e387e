-- Smoke run of the automation harness: logs the test parameters and two generated save
-- names through the Automation table only.
local test = Automation.GetStartupParameter("Test", "none")
local turns = Automation.GetStartupParameter("Turns", 0)
Automation.Log("Smoke test: " .. tostring(test) .. ", turns " .. tostring(turns))
Automation.Log("Save: " .. Automation.GenerateSaveName("X_"))
Automation.Log("Save: " .. Automation.GenerateSaveName("X_"))
