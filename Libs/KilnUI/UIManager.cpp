#include "KilnUI/UIManager.h"

#include "AppHost/HostEvent.h"
#include "KilnUI/DebugConsole.h"
#include "KilnUI/UIEvents.h"
#include "Platform/StandInTrace.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace KilnUI
{
namespace
{
std::atomic<KilnUI_UIManager*> g_global{nullptr};
std::mutex g_glyphLock;
std::atomic<uint32_t> g_reraster{0};
std::mutex g_namesLock;

// Built on first use, not at load.
std::string& DefaultFont()
{
    static std::string name;
    return name;
}

std::string& DebugContextName()
{
    static std::string name;
    return name;
}

void Trace(const std::string& what)
{
    Platform::StandInTrace::Record("UIManager", what.c_str());
}
} // namespace

KilnUI_UIManager::~KilnUI_UIManager()
{
    KilnUI_UIManager* self = this;
    g_global.compare_exchange_strong(self, nullptr);
}

KilnUI_UIManager* KilnUI_UIManager::GetGlobal()
{
    return g_global;
}

void KilnUI_UIManager::SetGlobal(KilnUI_UIManager* manager)
{
    g_global = manager;
}

void KilnUI_UIManager::SetDefaultDebugContextName(const char* name)
{
    std::lock_guard<std::mutex> guard(g_namesLock);
    DebugContextName() = name ? name : "";
}

bool KilnUI_UIManager::Initialize(const InitializeParameters& parameters)
{
    char line[96];
    std::snprintf(line, sizeof(line), "Initialize %dx%d scale %g layers %zu", parameters.width, parameters.height,
                  double(parameters.scale), parameters.layers.size());
    Trace(line);
    m_width = parameters.width;
    m_height = parameters.height;
    m_pixelScale = parameters.scale;
    m_layers.clear();
    for (const LayerDescription& layer : parameters.layers)
        m_layers.emplace_back(layer.name ? layer.name : "");
    return true;
}

void KilnUI_UIManager::Update(float)
{
    Trace("Update");
    DebugConsole::PostQueued();
    UIEvent::Publish();
}

void KilnUI_UIManager::Render(uint64_t)
{
    Trace("Render");
}

void KilnUI_UIManager::PostRender()
{
    Trace("PostRender");
}

void KilnUI_UIManager::SetResolution(int32_t width, int32_t height, float scale)
{
    char line[64];
    std::snprintf(line, sizeof(line), "SetResolution %dx%d scale %g", width, height, double(scale));
    Trace(line);
    m_width = width;
    m_height = height;
    m_pixelScale = scale;
}

void KilnUI_UIManager::SetPixelScale(float scale)
{
    char line[48];
    std::snprintf(line, sizeof(line), "SetPixelScale %g", double(scale));
    Trace(line);
    m_pixelScale = scale;
}

void KilnUI_UIManager::RegisterCursor(const char* file, int32_t id)
{
    Trace(std::string("RegisterCursor ") + (file ? file : "") + " " + std::to_string(id));
    m_cursors.push_back(id);
}

void KilnUI_UIManager::SelectCursor(int32_t id)
{
    Trace("SelectCursor " + std::to_string(id));
    m_cursor = id;
}

void KilnUI_UIManager::Shutdown()
{
    Trace("Shutdown");
    m_layers.clear();
    m_cursors.clear();
}

void KilnUI_UIManager::UpdateWatcher() {}

void KilnUI_UIManager::ReleaseTextureCache()
{
    Trace("ReleaseTextureCache");
}

bool KilnUI_UIManager::LoadFontIcons(const char* path)
{
    Trace(std::string("LoadFontIcons ") + (path ? path : ""));
    return true;
}

void KilnUI_UIManager::AddIcons(const char* path)
{
    Trace(std::string("AddIcons ") + (path ? path : ""));
}

void KilnUI_UIManager::CommitIcons()
{
    Trace("CommitIcons");
}

bool KilnUI_UIManager::HandleInput(const AppHost::HostEvent& event)
{
    if (event.type == AppHost::HostEventType::KeyDown || event.type == AppHost::HostEventType::KeyUp)
    {
        int32_t code = event.type == AppHost::HostEventType::KeyDown
                           ? static_cast<const AppHost::HostEventKeyDown&>(event).keyCode
                           : static_cast<const AppHost::HostEventKeyUp&>(event).keyCode;
        if (code >= 0 && code < 256)
            m_keys[code] = event.type == AppHost::HostEventType::KeyDown;
    }
    else if (event.type == AppHost::HostEventType::Deactivated)
    {
        for (bool& key : m_keys)
            key = false;
    }
    return false;
}

bool KilnUI_UIManager::IsKeyDown(int32_t keyCode) const
{
    return keyCode >= 0 && keyCode < 256 && m_keys[keyCode];
}

void KilnUI_UIManager::LockGlyphCache()
{
    g_glyphLock.lock();
}

void KilnUI_UIManager::UnlockGlyphCache()
{
    g_glyphLock.unlock();
}

void KilnUI_UIManager::MarkGlyphsForReraster()
{
    Trace("MarkGlyphsForReraster");
    g_reraster.fetch_add(1);
}

uint32_t KilnUI_UIManager::GetRerasterCount()
{
    return g_reraster.load();
}

namespace TextControl
{
void SetDefaultFont(const char* name)
{
    std::lock_guard<std::mutex> guard(g_namesLock);
    DefaultFont() = name ? name : "";
}

std::string GetDefaultFont()
{
    std::lock_guard<std::mutex> guard(g_namesLock);
    return DefaultFont(); // a copy: another thread may set a new name meanwhile
}
} // namespace TextControl
} // namespace KilnUI
