#pragma once
// The account UI bridge: native code opens the account dialogs by calling global functions of
// the Lua context "/FrontEnd/MainMenu/MyZeph". Each call answers true when the Lua call ran
// (a missing function is skipped and still counts), false without that context or its state.
#include "App/Online/AccountResults.h"

#include <cstdint>
#include <vector>

namespace MyZephUI
{
inline constexpr const char* kContextPath = "/FrontEnd/MainMenu/MyZeph";
// The same screen when the main menu is a container of the front end rather than a context.
inline constexpr const char* kFrontEndPath = "/FrontEnd/MyZeph";

bool ShowLoginDialog(const char* title, const char* message, const char* emailTitle, const char* passwordTitle,
                     const char* login, const char* cancel, const char* create);
bool ShowNewUserDialog(const char* title, const char* message, const char* emailTitle, const char* ok,
                       const char* cancel);
bool ShowMessageDialog(const char* title, const char* message, const char* ok, int32_t dialogId, bool showLogo);
bool ShowLegalDialog(const char* title, const char* message, const char* agree, const char* disagree,
                     const std::vector<LegalDocument>& documents);
bool ShowZephMainMenu();
bool ShowUnlinkConfirmationWindow();
bool LoggedOut();
} // namespace MyZephUI
