#pragma once
// The application's UI manager: the application's side of the UI (contexts for the view
// states, the UI cursor). Grown by the issues that need more of it.
#include <cstdint>
#include <memory>
#include <vector>

#include "GameCore/Records.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "Window/Cursors.h"
#include "Window/Window.h"

namespace AppHost
{
class Config;
}
namespace Data
{
class VariantParameters;
}
namespace Database
{
class IDatabaseConnection1;
}

namespace App
{
// The application's UI manager: its asset files (colour atlas with hot reload, the display
// language's font style sheet, styles, tutorial overlay), the whole-UI shortcuts, localized
// text, the languages and the lookup of UI files through the mounted catalogs. The static
// members further down are process-wide state beside the manager (cursors, the cursor
// position, the debug panel's turn timing).
class AppUIManager : public KilnUI::KilnUI_UIManager
{
public:
    // The options answer from the application's options (none: every option reads as
    // missing); the localization database is the application's.
    AppUIManager();
    explicit AppUIManager(const AppHost::Config* options);
    ~AppUIManager() override;

    LuaSystem::LuaThread* CreateContextThread() override;
    bool GetEnableDebugMenu() const override { return m_bEnableDebugMenu; }
    // Shift+Alt+H (key-up) toggles the whole UI; Escape (key-up) shows a hidden UI.
    bool ProcessInput(const KilnUI::InputStruct& input) override;
    void Update(float frameTime) override;
    // The summed elapsed times given to Update, in seconds.
    double GetUITime() const { return m_dUITime; }
    // A key looked up in the localization layer; a wide text gives an empty string.
    KilnUI::LocalizedString Localize(const char* key) override;
    KilnUI::LocalizedString Localize(const char16_t* text) override;
    // [Language] "AudioLanguage"; null without the option.
    const char* GetAudioLanguage() const;
    // The mounted catalogs' file of the name first, then the framework's own redirection.
    bool RedirectFilePath(const char16_t* name, char16_t* out, size_t size) override;
    void InitializeStyles() override;
    void Shutdown() override;

    // ---- Asset files (UI/AppUIStyles.cpp).
    static constexpr size_t kFontNameChars = 260;
    static constexpr const char16_t* kColorAtlasPath = u"../../Assets/UI/Vlq6_ColorAtlas.xml";
    // Chooses the style sheet and default font of the display language from the
    // localization database's FontStyleSheets; the built-in pair when none is found.
    void SelectFontStyleSheet();
    // Selects, sets the text controls' default font and loads the style sheet.
    void LoadFontStyleSheet();
    void OnColorAtlasChanged(const char16_t* path);
    const char16_t* GetStyleSheetName() const { return m_StyleSheet; }
    const char16_t* GetDefaultFontName() const { return m_DefaultFont; }
    // The connection the font style sheet is chosen from, in place of the application's
    // (null: none).
    void SetLocalizationConnection(Database::IDatabaseConnection1* connection);

    // ---- Lua (UI/AppUIManagerLua.cpp): the "UIManager" type, derived from the framework's.
    static void RegisterLuaType();
    // The framework's managers, then `UIManager` as this class's type.
    void ExposeManagers(Lua::Table& table) override;
    // UIManager:GetFilePath(path): the catalogs' file of the path; the path itself when no
    // catalog holds it or it is too long to look up.
    static int lGetFilePath(lua_State* state);
    bool LuaIsExtendedFont();
    bool LuaIsModal(KilnUI::ControlBase* control);
    void LuaPopModal(KilnUI::ControlBase* control);
    void LuaPrintAllocationInfo();
    void LuaSetDrawControlBounds(bool on);
    uint32_t LuaSetUICursor(uint32_t id);

    // ---- Cursors (UI/AppUICursors.cpp): one process-wide table from cursor id to cursor.
    static constexpr uint32_t kCursorNormal = 0x85EF9F58;      // the pointer, the default
    static constexpr uint32_t kCursorWait = 0x209BA41F;        // "Waiting.ani"
    static constexpr uint32_t kCursorRangeAttack = 0xFD37116A; // "Airbomb.ani"
    // The window whose class cursor is set.
    void SetWindow(Window::Handle window) { m_hWindow = window; }
    // Loads a cursor file (found through RedirectFilePath) under an id, after destroying the
    // id's earlier cursor. False (one log line) when the file does not load.
    bool LoadUICursor(const char16_t* file, uint32_t id);
    // Shows the id's cursor, or the default's when the id has none (changing nothing without
    // a default). Returns the id selected before.
    uint32_t SelectUICursor(uint32_t id);
    uint32_t GetUICursorId() const { return m_uCursorId; }
    // The application's cursor files, then the pointer selected.
    void LoadAppCursors();
    // Destroys every cursor of the table.
    static void DestroyUICursors();

    // A Lua context from the factory; null when there is no UI manager or none can be had.
    static KilnUI::ContextBase* CreateContext();
    // Selects the UI cursor by id on the global manager (SelectUICursor).
    static void SetUICursor(uint32_t cursorHash);
    // Hands the UI manager the application options it answers from ([Language]
    // "EnableSubtitles").
    static void ApplyAppOptions(int32_t enableSubtitles);

    // The cursor's position on the screen, normalised (0..1, y down); the centre until
    // SetCursorPosition.
    struct CursorPosition
    {
        float x, y;
    };
    static CursorPosition GetCursorPosition();
    static void SetCursorPosition(float x, float y);

    // The debug panel's running AI-time total (milliseconds), reset when a loaded game enters
    // its post-load phase.
    static void ResetTurnTimingTotal();
    static uint64_t GetTurnTimingTotalMs();

private:
    Database::IDatabaseConnection1* GetLocalizationConnection() const;
    // The name redirected (logged), then handed to the loader; false when it has no path.
    bool RedirectAsset(const char16_t* name, char16_t (&path)[kFontNameChars]);

    const AppHost::Config* m_pOptions = nullptr;
    Database::IDatabaseConnection1* m_pLocalization = nullptr;
    bool m_bLocalizationSet = false;
    bool m_bEnableDebugMenu = true;
    double m_dUITime = 0.0;
    Window::Handle m_hWindow = 0;
    uint32_t m_uCursorId = 0;
    // The framework's cursor entries this manager filled: the id of each slot and its image
    // (the frames side by side), released before the framework's entries go.
    std::vector<uint32_t> m_CursorSlotIds;
    std::vector<std::unique_ptr<KilnUI::UITextureInfo>> m_CursorImages;
    void FillCursorEntry(uint32_t id, Window::CursorHandle cursor);
    void ReleaseCursorEntries();
    // The watched atlas path (empty: no watch).
    char16_t m_WatchedAtlas[kFontNameChars] = {};
    char16_t m_StyleSheet[kFontNameChars] = {};
    char16_t m_DefaultFont[kFontNameChars] = {};
};
} // namespace App
