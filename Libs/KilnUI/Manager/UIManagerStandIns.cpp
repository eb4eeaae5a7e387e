// Stand-in members of the UI manager, kept with the behaviour the application relies on until
// the real pieces arrive. What replaces each:
// - cursors (RegisterCursor, SelectCursor), Render, PostRender, ReleaseTextureCache: the UI
//   drawing work (cursor table, layer command streams, UI textures);
// - LoadFontIcons, AddIcons, CommitIcons, the glyph-cache lock and re-raster mark: the fonts
//   and icon work;
// - HandleInput and IsKeyDown with their key table: the input routing work deletes them;
// - UpdateWatcher, the context blocks and the test control names: the Lua contexts work;
// - the tutorial manager object and CreateToolTipManager: the UI helper managers work.
#include "KilnUI/Manager/UIManager.h"

#include "AppHost/HostEvent.h"
#include "KilnUI/Context.h"
#include "Platform/StandInTrace.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <set>
#include <vector>

namespace KilnUI
{
namespace
{
std::mutex g_glyphLock;
std::atomic<uint32_t> g_reraster{0};
std::atomic<int32_t> g_blocksAvailable{-1};
std::mutex g_testNamesLock;

std::set<std::string>& TestControls()
{
    static std::set<std::string> names;
    return names;
}

void StandInTrace(const std::string& what)
{
    Platform::StandInTrace::Record("UIManager", what.c_str());
}
} // namespace

void KilnUI_UIManager::Render(uint64_t)
{
    StandInTrace("Render");
}

void KilnUI_UIManager::PostRender()
{
    StandInTrace("PostRender");
}

void KilnUI_UIManager::RegisterCursor(const char* file, int32_t id)
{
    StandInTrace(std::string("RegisterCursor ") + (file ? file : "") + " " + std::to_string(id));
    m_cursors.push_back(id);
}

void KilnUI_UIManager::SelectCursor(int32_t id)
{
    StandInTrace("SelectCursor " + std::to_string(id));
    m_cursor = id;
}

void KilnUI_UIManager::UpdateWatcher() {}

void KilnUI_UIManager::ReleaseTextureCache()
{
    StandInTrace("ReleaseTextureCache");
}

bool KilnUI_UIManager::LoadFontIcons(const char* path)
{
    StandInTrace(std::string("LoadFontIcons ") + (path ? path : ""));
    return true;
}

void KilnUI_UIManager::AddIcons(const char* path)
{
    StandInTrace(std::string("AddIcons ") + (path ? path : ""));
}

void KilnUI_UIManager::CommitIcons()
{
    StandInTrace("CommitIcons");
}

namespace
{
std::vector<KilnUI_UIManager::InputPreProcessor>& PreProcessors()
{
    static std::vector<KilnUI_UIManager::InputPreProcessor> functions;
    return functions;
}
} // namespace

void KilnUI_UIManager::AddInputPreProcessor(InputPreProcessor function)
{
    if (function)
        PreProcessors().push_back(function);
}

void KilnUI_UIManager::RemoveInputPreProcessor(InputPreProcessor function)
{
    std::vector<InputPreProcessor>& functions = PreProcessors();
    functions.erase(std::remove(functions.begin(), functions.end(), function), functions.end());
}

bool KilnUI_UIManager::HandleInput(const AppHost::HostEvent& event)
{
    // A copy: a pre-processor may remove itself while it runs.
    const std::vector<InputPreProcessor> functions = PreProcessors();
    for (InputPreProcessor function : functions)
        if (function(event))
            return true;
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
    StandInTrace("MarkGlyphsForReraster");
    g_reraster.fetch_add(1);
}

uint32_t KilnUI_UIManager::GetRerasterCount()
{
    return g_reraster.load();
}

void* KilnUI_UIManager::FindBlock(size_t size, int32_t)
{
    if (size > kContextBlockSize)
        return nullptr;
    int32_t available = g_blocksAvailable.load();
    do
    {
        if (available == 0)
            return nullptr;
    } while (available > 0 && !g_blocksAvailable.compare_exchange_weak(available, available - 1));
    return ::operator new(kContextBlockSize);
}

ContextBase* KilnUI_UIManager::CreateContextBlock()
{
    void* block = FindBlock(sizeof(LuaContext), 0);
    if (!block)
    {
        StandInTrace("CreateContextBlock none");
        return nullptr;
    }
    return ::new (block) LuaContext();
}

void KilnUI_UIManager::ReleaseContextBlock(ContextBase* context)
{
    if (!context)
        return;
    context->~ContextBase();
    ::operator delete(static_cast<void*>(context));
    int32_t available = g_blocksAvailable.load();
    while (available >= 0 && !g_blocksAvailable.compare_exchange_weak(available, available + 1))
    {
    }
}

void KilnUI_UIManager::SetContextBlockCapacity(int32_t blocks)
{
    g_blocksAvailable = blocks < 0 ? -1 : blocks;
}

int32_t KilnUI_UIManager::GetContextBlocksAvailable()
{
    return g_blocksAvailable.load();
}

void KilnUI_UIManager::PopAllInterrupts()
{
    StandInTrace("PopAllInterrupts");
}

TutorialManager& KilnUI_UIManager::GetTutorialManager()
{
    if (!m_tutorial)
        m_tutorial = new TutorialManager();
    return *m_tutorial;
}

void KilnUI_UIManager::CreateToolTipManager(uint32_t layer)
{
    // No tooltip manager yet: nothing is created.
    (void)layer;
}

void KilnUI_UIManager::RegisterTestControl(const char* name)
{
    std::lock_guard<std::mutex> guard(g_testNamesLock);
    if (name)
        TestControls().insert(name);
}

bool KilnUI_UIManager::IsTestControlRegistered(const char* name)
{
    std::lock_guard<std::mutex> guard(g_testNamesLock);
    return name && TestControls().count(name) != 0;
}

void KilnUI_UIManager::ClearTestControls()
{
    std::lock_guard<std::mutex> guard(g_testNamesLock);
    TestControls().clear();
}
} // namespace KilnUI
