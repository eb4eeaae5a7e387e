#pragma once
// The application's UI manager: the application's side of the UI (contexts for the view
// states, the UI cursor). Grown by the issues that need more of it.
#include <cstdint>

namespace KilnUI
{
class ContextBase;
}

namespace App
{
class AppUIManager
{
public:
    static constexpr uint32_t kContextFlag = 0x2;

    // A Lua context in a block of the UI manager, flagged as the application's; null when
    // there is no UI manager or no block is available.
    static KilnUI::ContextBase* CreateContext();
    // Selects the UI cursor by name hash; a hash without a cursor selects the default (0).
    static void SetUICursor(uint32_t cursorHash);
    // Hands the UI manager the application options it answers from ([Language]
    // "EnableSubtitles").
    static void ApplyAppOptions(int32_t enableSubtitles);
};
} // namespace App
