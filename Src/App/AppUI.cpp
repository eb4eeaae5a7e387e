// The application's glue to the UI manager.
#include "App/AppUI.h"

#include "App/AppUIManager.h"
#include "App/AppUITextureProvider.h"
#include "App/UI/DebugContext.h"
#include "App/ViewState.h"
#include "App/Vlq6App.h"
#include "AppHost/HostEvent.h"
#include "Events/Events_Base.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Common/RenderResourceRegistry.h"
#include "KilnUI/Context.h"
#include "KilnUI/Managers/UILog.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Exports/ExportedAccessors.h"
#include "KilnUI/Input/KeyState.h"
#include "KilnUI/Input/TranslateAppInput.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/IconManager.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "Platform/Directories.h"
#include "Platform/ProfileScope.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"

#include <string>

namespace App
{
namespace
{
// Looked up on each call and not cached, because the manager comes and goes with CreateUI and
// DestroyUI. It is null outside that span, so callers test it.
KilnUI::KilnUI_UIManager* UI()
{
    return KilnUI::KilnUI_UIManager::GetGlobal();
}

void OnConsoleInputThunk(void* object, const void* payload)
{
    // object is the application pointer that ListenConsoleInput put into the delegate; the cast
    // relies on no other type being bound to this function.
    static_cast<Vlq6App*>(object)->OnConsoleInput(payload);
}

// The UI's layer streams, made at CreateUI and destroyed after the manager's Shutdown.
Graphics::CommandStream* g_LayerStreams[KilnUI::StartupDesc::kNumLayers] = {};

struct LayerPool
{
    const char* name;
    bool large;
};
// SetupUI's seven layers in index order; the eighth entry stays empty.
constexpr LayerPool kLayerPools[] = {
    {"WorldAnchor", true}, {"Default", true}, {"Modal", false}, {"Tutorial", true},
    {"Drag", false},       {"Touch", false},  {"Debug", true},
};

// A large stream has sixteen times the room of a small one in each scaled limit: 16384 against
// 1024 draws and state records, 4 MiB against 256 KiB of constants. The number of command sets is
// the same for both.
Graphics::CommandStream* CreateLayerStream(bool large)
{
    Graphics::CommandStreamDesc desc{};
    desc.nodeDraws = large ? 16384 : 1024;
    desc.nodeConstantBudget = large ? 4u * 1024 * 1024 : 256u * 1024;
    desc.commandSets = 8;
    desc.stateRecords = large ? 16384 : 1024;
    return Graphics::CommandStream::Create(desc, 0);
}

void AddShippedIconFile(const char16_t* path, int kind, void* data)
{
    // data is the icon manager that CreateUI hands to FindFiles; entries that are not files are
    // skipped.
    if (kind == Platform::FIND_KIND_FILE)
        static_cast<KilnUI::IconManager*>(data)->AddDatabaseFile(path, 0);
}
} // namespace

// Call it only when no UI exists: it overwrites the global manager and the stream table without
// releasing them. The result is that of Initialize alone; after false the manager and streams are
// still there, and DestroyUI releases them.
bool CreateUI(int32_t width, int32_t height, float scale, int32_t maxTouch, uint32_t pointerFlags, uint64_t window)
{
    KilnUI::KilnUI_UIManager::SetDebugContextPath(u"Vlq6_DefaultDebugContext");
    auto* manager = new AppUIManager();
    // Made global before Initialize, so code that looks the manager up during initialisation
    // already finds it.
    KilnUI::KilnUI_UIManager::SetGlobal(manager);
    KilnUI::TextControl::SetDefaultFont("HelveticaNeue.ttf");

    // The seven layers, by index, each with a stream of its pool's size.
    KilnUI::StartupDesc desc;
    for (uint32_t i = 0; i < sizeof(kLayerPools) / sizeof(kLayerPools[0]); ++i)
    {
        desc.layers[i].name = kLayerPools[i].name;
        g_LayerStreams[i] = CreateLayerStream(kLayerPools[i].large);
        desc.layers[i].stream = g_LayerStreams[i];
    }
    // Negative sizes become 0; converted directly, -1 would turn into 4294967295.
    desc.screenWidth = width > 0 ? uint32_t(width) : 0;
    desc.screenHeight = height > 0 ? uint32_t(height) : 0;
    desc.pixelScale = scale;
    // These numbers are positions in kLayerPools: 1 is Default, 2 Modal, 3 Tutorial, 4 Drag, 5
    // Touch, 6 Debug. Reordering that table means changing them too.
    desc.defaultLayer = 1;
    desc.modalLayer = 2;
    desc.tutorialLayer = 3;
    desc.dragLayer = 4;
    desc.numpadLayer = 5;
    desc.debugLayer = 6;
    desc.touchPoints = maxTouch > 0 ? uint32_t(maxTouch) : 0;
    desc.digitizerFlags = pointerFlags;
    const bool ok = manager->Initialize(desc);
    manager->LoadFontIcons("../../Assets/UI/FontIcons.xml");
    manager->SetWindow(window);
    manager->LoadAppCursors();
    // Loaded modules call the framework's accessors through the program's exports.
    KilnUI::UILogF(nullptr, "UI accessors exported: %zu", KilnUI::Exports::CountExportedAccessors());
    // All icon files are added first and the database is rebuilt once at the end. Without an icon
    // manager the search is skipped and the UI still starts.
    if (KilnUI::IconManager* icons = KilnUI::IconManager::GetInstance())
    {
        Platform::FindFiles(u"../../Assets/UI/Icons", u"*.xml", true, &AddShippedIconFile, icons);
        icons->RebuildDatabase();
    }
    return ok;
}

// Takes down what CreateUI made, and does nothing when there is no manager. The order matters: the
// texture loader is obtained from the manager, so it must be unregistered while the manager still
// exists.
void DestroyUI()
{
    KilnUI::KilnUI_UIManager* manager = UI();
    if (!manager)
        return;
    // The loader goes with the manager; the next UI registers its own.
    if (RenderResourceRegistry* registry = RenderResourceRegistry::Get())
        registry->Unregister(manager->GetTextureLoader());
    manager->Shutdown();
    delete manager;
    // Cleared only after the delete, so lookups made during Shutdown or destruction still return
    // the manager.
    KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
    // Taken by reference so that the table's own entry becomes null; a second CreateUI then starts
    // from an empty table.
    for (Graphics::CommandStream*& stream : g_LayerStreams)
    {
        if (stream)
            Graphics::CommandStream::Destroy(stream);
        stream = nullptr;
    }
}

bool HasUI()
{
    return UI() != nullptr;
}

void SetUICursorClip(bool on)
{
    // Without a manager the setting is dropped, not remembered, so it has to be given again once a
    // UI exists.
    if (KilnUI::KilnUI_UIManager* manager = UI())
    {
        if (on)
            manager->flags |= KilnUI::KilnUI_UIManager::kFlagClipCursor;
        else
            manager->flags &= ~KilnUI::KilnUI_UIManager::kFlagClipCursor;
    }
}

void SetUIResolution(int32_t width, int32_t height, float scale)
{
    if (KilnUI::KilnUI_UIManager* manager = UI())
        manager->SetScreenSize(TZhqInt2{width, height}, scale);
}

float GetUIPixelScale()
{
    KilnUI::KilnUI_UIManager* manager = UI();
    // Without a UI the scale is 1.0, which leaves sizes unchanged when multiplied or divided by
    // it.
    return manager ? manager->GetPixelScale() : 1.0f;
}

void SetUIPixelScale(float scale)
{
    KilnUI::KilnUI_UIManager* manager = UI();
    if (!manager)
        return;
    // A changed scale purges the font system's glyphs under its own lock (SetPixelScale).
    manager->SetPixelScale(scale);
}

// Both branches build the delegate from the same application pointer and function, so the removal
// names the listener that was added.
void ListenConsoleInput(Vlq6App* app, bool subscribe)
{
    if (subscribe)
        Events::Subscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(app, &OnConsoleInputThunk));
    else
        Events::Unsubscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(app, &OnConsoleInputThunk));
}

bool IsUIKeyDown(int32_t keyCode)
{
    return KilnUI::IsKeyDown(keyCode);
}

bool UITakesInput(AppHost::HostEvent& event)
{
    // The manager is tested first, so without a UI the event is not translated and stays free for
    // other receivers.
    return UI() && KilnUI::TranslateAppInput(event);
}

// Runs the three steps in order, each in its own block so that its profile scope ends with it.
// With rendering false the UI still updates and only the drawing is left out.
void UIUpdateJob(float frameTime, bool rendering, const RenderTargetBlock& targets)
{
    KilnUI::KilnUI_UIManager* manager = UI();
    if (!manager)
        return;
    {
        PLATFORM_PROFILE_SCOPE("UIUpdateJob_FrameGlobalsUpdated", 0.01);
        // World anchors project with the world-view state published for this frame.
        manager->PublishFrameGlobalsUpdated();
    }
    {
        PLATFORM_PROFILE_SCOPE("UIUpdateJob_Update", 0.03);
        manager->Update(frameTime);
    }
    if (rendering)
    {
        PLATFORM_PROFILE_SCOPE("UIUpdateJob_Render", 0.03);
        manager->Render(targets.primaryColor);
    }
}

void UIPostRender()
{
    // Submits the command sets separately from UIUpdateJob, which only calls Render, so the caller
    // chooses when that work goes out.
    if (KilnUI::KilnUI_UIManager* manager = UI())
        manager->SubmitCommandSets();
}

void UIDebugOverlays(float frameTime)
{
    DebugUI::UpdateOverlays(frameTime);
}

void UIWatcherUpdate()
{
    if (KilnUI::KilnUI_UIManager* manager = UI())
        manager->UpdateWatcher();
}

void LoadDebugContext()
{
    DebugUI::Load();
}

void UnloadDebugContext()
{
    // Shut-down order is checked from the trace.
    Platform::StandInTrace::Record("AppUIManager", "UnloadDebugContext");
    DebugUI::Unload();
}

void ReleaseUITextures()
{
    // Shut-down order is checked from the trace.
    Platform::StandInTrace::Record("UITextureProvider", "ReleaseCachedTextures");
    // The provider's cache is emptied before the manager unloads unreferenced textures, so that
    // references held by the cache no longer keep textures loaded. The cache is cleared even when
    // there is no UI.
    AppUITextureProvider::Get()->Clear();
    if (KilnUI::KilnUI_UIManager* manager = UI())
        manager->UnloadUnreferencedTextures();
}

void QueueConsoleCommand(const char* line, uint32_t length)
{
    // A typed line goes out as the console's command event, cut to the record's 255 bytes.
    if (!line)
        return;
    // Stops at length or at the first terminator, whichever comes first, so the line need not be
    // terminated; the copy gives SplitWords a terminated string.
    std::string text(line, strnlen(line, length));
    if (auto input = Events::Queue<UIEvent::DebugConsoleInput>())
        KilnUI::SplitWords(input->m_uWordCount, input->m_szText, sizeof input->m_szText, text.c_str());
}

void PostUILogLine(const char* text)
{
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    KilnUI::UILogF(nullptr, "%s", text);
}

void SetUIEventSystemId(uint32_t id)
{
    g_UIEventSystem.m_uSystemId = id;
}

void LogUITextures()
{
    KilnUI::KilnUI_UIManager* manager = UI();
    if (!manager)
        return;
    double totalKb = 0.0;
    const size_t count = manager->GetTextureCount();
    for (size_t i = 0; i < count; ++i)
    {
        const KilnUI::UITextureInfo* texture = manager->GetTextureAt(i);
        // An empty entry prints no line and adds no memory, but it is still part of the count in
        // the last line.
        if (!texture)
            continue;
        // The memory figure is divided as a double to keep fractions: 1536 prints as 1.50KB.
        const double kb = static_cast<double>(texture->memory) / 1024.0;
        totalKb += kb;
        KilnUI::UILogF(nullptr, " %s %ux%u refs %d -- %.2fKB", Platform::Utf16ToUtf8(texture->path).c_str(),
                       texture->width, texture->height, texture->references, kb);
    }
    KilnUI::UILogF(nullptr, "UI textures: %zu, %.2fKB", count, totalKb);
}
} // namespace App
