#pragma once
// The application's UI manager: the application's side of the UI (contexts for the view
// states, the UI cursor). Grown by the issues that need more of it.
#include <cstdint>

#include "GameCore/Records.h"
#include "KilnUI/Manager/UIManager.h"

namespace Data
{
class VariantParameters;
}

namespace App
{
// Stand-in: the least form of the application's UI manager, replaced by the app UI layer.
// Its one override gives Lua contexts threads of the application's script system, so they
// get the application's libraries.
class AppUIManager : public KilnUI::KilnUI_UIManager
{
public:
    LuaSystem::LuaThread* CreateContextThread() override;

    // A Lua context from the factory; null when there is no UI manager or none can be had.
    static KilnUI::ContextBase* CreateContext();
    // Selects the UI cursor by name hash; a hash without a cursor selects the default (0).
    static void SetUICursor(uint32_t cursorHash);
    // Hands the UI manager the application options it answers from ([Language]
    // "EnableSubtitles").
    static void ApplyAppOptions(int32_t enableSubtitles);

    // Turn-state flags shared by the Game Core thread (which clears them when a turn begins)
    // and the scripts on the main thread. Stand-in word until the UI manager holds them.
    static constexpr uint32_t CanEndTurnFlag = 0x1;
    static constexpr uint32_t PresentationBlockFlag = 0x2;
    static uint32_t GetFlags();
    // The cursor's position on the screen, normalised (0..1, y down). The window's input
    // sets it; the centre until then.
    struct CursorPosition
    {
        float x, y;
    };
    static CursorPosition GetCursorPosition();
    static void SetCursorPosition(float x, float y);
    // The game view's named maps, which saved games carry. Stand-in: one process-wide set
    // until the UI layer owns it.
    static Data::VariantParameters& GetNamedMaps();
    static void SetFlags(uint32_t flags);
    static void ClearFlags(uint32_t flags);

    // The city the UI has selected ({-1, 0, -1} for none), where the city cycle list starts
    // when its own reference is gone. Main thread. Stand-in field until the UI layer keeps
    // its selection.
    static GameCore::ComponentRef GetSelectedCity();
    static void SetSelectedCity(GameCore::ComponentRef city);

    // Destroys the game-core UI manager held so far and installs a new one, once the gameplay
    // library is in place. Stand-in: counts the installs (recorded in the stand-in trace)
    // until the game-core UI layer exists.
    static void InstantiateGameCoreUIManager();
    static uint32_t GetGameCoreUIManagerCount();
    // The debug overlay's accumulated AI processing time, in seconds (stand-in counter until
    // the debug overlay keeps it).
    static void ResetTotalAITime();
    static void AddTotalAITime(double seconds);
    static double GetTotalAITime();
};
} // namespace App
