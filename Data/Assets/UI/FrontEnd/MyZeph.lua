-- The account screen: the online client calls the seven global functions below to open the
-- account service's dialogs; each button answers through the OmbrelLive table, and the screen
-- hides again. It tells the client it is ready once loaded, which may start the logon.
include("MenuClicks")

local buttons = {}
local currentDialog = nil

local function Hide()
    ContextPtr:SetHide(true)
    currentDialog = nil
end

-- Shows a dialog: its texts, whether it asks for an e-mail and a password, and up to three
-- buttons {label, action}.
local function Show(name, title, text, emailTitle, passwordTitle, choices)
    currentDialog = name
    Controls.AccountTitle:SetText(title or "")
    Controls.AccountText:SetText(text or "")
    Controls.EmailTitle:SetText(emailTitle or "")
    Controls.Email:SetText("")
    Controls.Password:SetText("")
    Controls.EmailTitle:SetHide(emailTitle == nil)
    Controls.Email:SetHide(emailTitle == nil)
    Controls.PasswordTitle:SetText(passwordTitle or "")
    Controls.PasswordTitle:SetHide(passwordTitle == nil)
    Controls.Password:SetHide(passwordTitle == nil)
    local slots = {Controls.FirstButton, Controls.SecondButton, Controls.ThirdButton}
    buttons = {}
    for index, slot in ipairs(slots) do
        local choice = choices[index]
        slot:SetHide(choice == nil)
        if choice ~= nil then
            slot:SetText(choice[1] or "")
            buttons[#buttons + 1] = {slot, function()
                Hide()
                choice[2]()
            end}
        end
    end
    ContextPtr:SetHide(false)
    print("Account screen: " .. name .. " shown")
end

function ShowLoginDialog(dialog)
    Show("login", dialog.title, dialog.message, dialog.emailTitle, dialog.passwordTitle, {
        {dialog.login, function()
            OmbrelLive.MyZephLoginUser(Controls.Email:GetText(), Controls.Password:GetText(), false)
        end},
        {dialog.create, function()
            OmbrelLive.MyZephLoginUser(Controls.Email:GetText(), Controls.Password:GetText(), true)
        end},
        {dialog.cancel, function()
            OmbrelLive.MyZephLoginUser("", "", false)
        end}})
end

function ShowNewUserDialog(dialog)
    Show("new account", dialog.title, dialog.message, dialog.emailTitle, nil, {
        {dialog.ok, function()
            OmbrelLive.MyZephNewUserResponse(Controls.Email:GetText())
        end},
        {dialog.cancel, function()
            OmbrelLive.MyZephNewUserResponseCancel()
        end}})
end

function ShowMessageDialog(dialog)
    local id = dialog.dialogID
    LuaEvents.MyZephMessageShown(id)
    Show("message", dialog.title, dialog.message, nil, nil, {{dialog.ok, function()
        OmbrelLive.MyZephMessageResponse(id, true)
    end}})
end

function ShowLegalDialog(dialog)
    local documents = dialog.documents or {}
    local names = {}
    for _, document in ipairs(documents) do
        names[#names + 1] = document.Name or document.ID or ""
    end
    local text = (dialog.message or "") .. "\n" .. table.concat(names, "\n")
    -- Scripted runs hear which documents are asked for and answer through the table.
    local ids = {}
    for index, document in ipairs(documents) do
        ids[index] = document.ID
    end
    LuaEvents.MyZephLegalShown(ids)
    Show("legal", dialog.title, text, nil, nil, {
        {dialog.agree, function()
            local accepted = {AgreeCount = #documents}
            for index, document in ipairs(documents) do
                accepted[index] = document.ID
            end
            OmbrelLive.MyZephLegalResponse(accepted)
        end},
        {dialog.disagree, function()
            OmbrelLive.MyZephLegalResponse({AgreeCount = 0})
        end}})
end

function ShowZephMainMenu()
    Show("account menu", "Account", "Sign in to the account service, or go back.", nil, nil, {
        {"Sign in", function()
            OmbrelLive.MyZephBeginLogin()
        end},
        {"Back", function()
        end}})
end

function ShowUnlinkConfirmationWindow()
    Show("unlink", "Account", "Unlink the account from this game?", nil, nil, {
        {"Unlink", function()
            OmbrelLive.MyZephUnlinkAccount()
        end},
        {"Keep", function()
        end}})
end

function LoggedOut()
    print("Account screen: logged out")
    if currentDialog ~= nil then
        Hide()
    end
end

ContextPtr:SetInputHandler(function(message, key)
    if ContextPtr:IsHidden() then
        return false
    end
    if message == MouseEvents.LButtonUp then
        return MenuClicks.Click(buttons)
    end
    return false
end)

OmbrelLive.SetUIReady()
