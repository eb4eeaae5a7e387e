/*
 * Applies the whole-UI shortcuts, sums UI time, looks up text and files, and holds the cursor
 * position behind the application's side of the UI. The constructor reads the options once and
 * registers the object for scripts; input and frame updates then pass through here before reaching
 * the framework's manager. File lookups try the mounted catalogs first and fall back to the
 * framework. The static functions find the manager through the framework's global pointer, so they
 * do nothing or return null when there is none.
 */
#include "App/AppUIManager.h"
#include "App/UI/DebugContextState.h"

#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/UI/AppLocalizedString.h"
#include "App/Vlq6App.h"
#include "AppHost/Config.h"
#include "DataVariant/Data_VariantParameters.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "KilnUI/Context.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/TouchManager.h"
#include "Localization/Localization.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Platform/StandInTrace.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

namespace App
{
namespace
{
// The framework's input message type and key codes the shortcuts use.
constexpr uint32_t kMessageKeyUp = 1;
constexpr uint32_t kKeyH = 8;
constexpr uint32_t kKeyEscape = 103;
// The gesture bit the application adds to the touch manager at start-up.
constexpr uint32_t kAppGestureFlag = 0x4;

// Null while no application object exists. The manager keeps the returned pointer without owning
// it, so the options have to outlive the manager.
const AppHost::Config* ApplicationOptions()
{
    Vlq6App* app = Vlq6App::Get();
    return app ? &app->GetAppOptions() : nullptr;
}

// Missing options read as 0, so a manager built with null options ends up with the debug menu and
// subtitles off.
int32_t OptionInt(const AppHost::Config* options, const char* section, const char* name)
{
    return options ? options->GetInt(AppHost::Config::SectionId(section), AppHost::Config::KeyId(name)) : 0;
}
} // namespace

AppUIManager::AppUIManager() : AppUIManager(ApplicationOptions())
{
}

AppUIManager::AppUIManager(const AppHost::Config* options) : m_pOptions(options)
{
    // Scripts reach this object as "UIManager" (and, through the base, "KilnUI_UIManager")
    // only while it lives.
    LuaSystem::LiveObjects::Register(this, "UIManager");
    // Replaces the member's initial value of true, so the menu stays on only for a non-zero
    // option.
    m_bEnableDebugMenu = OptionInt(m_pOptions, "Debug", "EnableDebugMenu") != 0;
    SetSubtitlesOption(OptionInt(m_pOptions, "Language", "EnableSubtitles"));
    if (KilnUI::TouchManager* touch = GetTouchManager())
    {
        touch->SetAppSetting(true);
        touch->AddGestureFlags(kAppGestureFlag);
    }
}

AppUIManager::~AppUIManager()
{
    // Scripts lose their access first, before the cursors and the watch they could reach through
    // this object are taken down.
    LuaSystem::LiveObjects::UnregisterAll(this);
    ReleaseCursorEntries();
    DestroyUICursors();
    // The atlas watch calls this object: it must not outlive it.
    if (m_WatchedAtlas[0])
        RemoveFileChangedWatch(m_WatchedAtlas);
}

void AppUIManager::Shutdown()
{
    if (m_WatchedAtlas[0])
        RemoveFileChangedWatch(m_WatchedAtlas);
    // The empty path marks the watch as gone, so the destructor does not remove it a second time
    // after a shutdown.
    m_WatchedAtlas[0] = 0;
    KilnUI::KilnUI_UIManager::Shutdown();
}

bool AppUIManager::ProcessInput(const KilnUI::InputStruct& input)
{
    // Both shortcuts act on key-up alone and return true, which keeps the framework from seeing
    // that message. Key-down messages for the same keys still pass through to it.
    if (input.GetMessageType() == kMessageKeyUp)
    {
        if (input.GetKey() == kKeyH && input.IsShiftDown() && input.IsAltDown())
        {
            HideAll(!IsHideAll());
            return true;
        }
        // Escape is taken only while the UI is hidden. With the UI showing it falls through, so
        // screens can still use it.
        if (input.GetKey() == kKeyEscape && IsHideAll())
        {
            HideAll(false);
            return true;
        }
    }
    return KilnUI::KilnUI_UIManager::ProcessInput(input);
}

void AppUIManager::Update(float frameTime)
{
    // Summed as double because small frame times added to a large float total would be rounded
    // away. It is advanced before the framework's update, so code run from there reads a time that
    // includes this frame.
    m_dUITime += static_cast<double>(frameTime);
    KilnUI::KilnUI_UIManager::Update(frameTime);
}

KilnUI::LocalizedString AppUIManager::Localize(const char* key)
{
    return KilnUI::LocalizedString(new AppLocalizedString(Localization::Lookup(key)));
}

KilnUI::LocalizedString AppUIManager::Localize(const char16_t* text)
{
    (void)text; // wide texts are not looked up
    return KilnUI::LocalizedString(new AppLocalizedString());
}

const char* AppUIManager::GetAudioLanguage() const
{
    if (!m_pOptions)
        return nullptr;
    return m_pOptions->GetString(AppHost::Config::SectionId("Language"), AppHost::Config::KeyId("AudioLanguage"));
}

bool AppUIManager::RedirectFilePath(const char16_t* name, char16_t* out, size_t size)
{
    // The catalogs write straight into the caller's buffer; an answer that cannot keep its
    // terminator there is not given (the buffer is left empty) and the framework's copy runs.
    const uint32_t chars = static_cast<uint32_t>(size < kFontNameChars ? size : kFontNameChars);
    // The name, buffer and size are tested before the catalogs are asked, and a found but empty
    // path counts as no answer. In each of these cases the framework's redirection decides.
    if (name && out && size > 0 && FileSystem::CatalogManager::FindFile(name, out, chars) && out[0])
    {
        const size_t length = std::char_traits<char16_t>::length(out);
        // Clears from the terminator to the end of the caller's full size, not just the part
        // offered to the catalogs. With size 300 and a path of 10 units, the catalogs get 260
        // units and 290 units are zeroed here.
        std::memset(out + length, 0, (size - length) * sizeof(char16_t));
        return true;
    }
    return KilnUI::KilnUI_UIManager::RedirectFilePath(name, out, size);
}

void AppUIManager::SetLocalizationConnection(Database::IDatabaseConnection1* connection)
{
    m_pLocalization = connection;
    // Kept apart from the pointer so that a null connection can mean "use none" rather than "ask
    // the application".
    m_bLocalizationSet = true;
}

Database::IDatabaseConnection1* AppUIManager::GetLocalizationConnection() const
{
    if (m_bLocalizationSet)
        return m_pLocalization;
    Vlq6App* app = Vlq6App::Get();
    return app ? app->GetLocalizationDatabaseConnection() : nullptr;
}

LuaSystem::LuaThread* AppUIManager::CreateContextThread()
{
    AppLuaScriptSystem* system = AppLuaScriptSystem::Get();
    return system ? system->CreateContext(2) : nullptr;
}

KilnUI::ContextBase* AppUIManager::CreateContext()
{
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    if (!manager)
        return nullptr;
    // The context is created under the manager's lock. There is no early return between the two
    // calls, and one added here would have to release the lock itself.
    manager->GetLock();
    KilnUI::ContextBase* context = KilnUI::LuaContext::Create();
    manager->ReleaseLock();
    return context;
}

void AppUIManager::SetUICursor(uint32_t cursorHash)
{
    Platform::StandInTrace::Record("AppUIManager", ("SetUICursor " + std::to_string(cursorHash)).c_str());
    // The cast gives null both for no manager and for a global manager of another type; the
    // request is then only traced.
    if (auto* manager = dynamic_cast<AppUIManager*>(KilnUI::KilnUI_UIManager::GetGlobal()))
        manager->SelectUICursor(cursorHash);
}

void AppUIManager::ApplyAppOptions(int32_t enableSubtitles)
{
    if (KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal())
        manager->SetSubtitlesOption(enableSubtitles);
}
namespace
{
// Constant-initialised, so the centre position can be read even from other files' static
// initialisers.
constinit std::atomic<float> s_fCursorX{0.5f};
constinit std::atomic<float> s_fCursorY{0.5f};
} // namespace

AppUIManager::CursorPosition AppUIManager::GetCursorPosition()
{
    // Relaxed order is enough because the position announces no other data to the reading thread.
    return {s_fCursorX.load(std::memory_order_relaxed), s_fCursorY.load(std::memory_order_relaxed)};
}

void AppUIManager::SetCursorPosition(float x, float y)
{
    s_fCursorX.store(x, std::memory_order_relaxed);
    s_fCursorY.store(y, std::memory_order_relaxed);
}

void AppUIManager::ResetTurnTimingTotal()
{
    DebugUI::State().aiTotalMs = 0;
}

uint64_t AppUIManager::GetTurnTimingTotalMs()
{
    return DebugUI::State().aiTotalMs;
}
} // namespace App
