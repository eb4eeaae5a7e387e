/*
 * Keeps the UI's size, scale, cursors, key table and root contexts in the manager, notes many
 * calls in the trace and forwards strings, memory blocks and the UI lock to the core functions.
 * Initialize stores the settings, sizes the screen and loads the styles the first time; after that
 * Update drives event delivery. The global pointer, context block count, object caches, glyph lock
 * and test names are shared by every manager and guarded by atomics or mutexes. The manager's own
 * fields have no lock here.
 */
#include "KilnUI/UIManager.h"

#include "KilnUI/Core/ControlFactory.h"

#include "AppHost/HostEvent.h"
#include "KilnUI/Context.h"
#include "KilnUI/DebugConsole.h"
#include "KilnUI/Core/MemBlocks.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIString.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "Types/List.h"
#include "Localization/Localization.h"
#include "Platform/StandInTrace.h"

#include <strings.h>

#include <algorithm>
#include <new>
#include <set>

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
// Guards the default debug context name, the test language with its flag, and the test control
// names.
std::mutex g_namesLock;

// Built on first use, not at load.
std::string& DebugContextName()
{
    static std::string name;
    return name;
}

std::string& TestLanguage()
{
    static std::string language;
    return language;
}

std::set<std::string>& TestControls()
{
    static std::set<std::string> names;
    return names;
}

// Above 0: blocks left; 0: none left; -1: no limit, and the count is then never changed.
std::atomic<int32_t> g_blocksAvailable{-1};

// The registered caches, in registration order.
Types::List<IUIObjectCache*>& CacheObjects()
{
    static Types::List<IUIObjectCache*> s_caches;
    return s_caches;
}
std::mutex g_cachesLock;
// A flag of its own, so that an empty test language still counts as set.
bool g_hasTestLanguage = false;

void Trace(const std::string& what)
{
    Platform::StandInTrace::Record("UIManager", what.c_str());
}
} // namespace

KilnUI_UIManager::KilnUI_UIManager()
{
    UIEventSystem::RegisterEvents();
}

KilnUI_UIManager::~KilnUI_UIManager()
{
    ReleaseMemBlocks();
    delete m_tutorial;
    // A copy, because a failed compare_exchange overwrites its first argument. The global pointer
    // and the screen metrics are cleared only while this manager is still the global one, so
    // destroying a second manager leaves the current one in place.
    KilnUI_UIManager* self = this;
    if (g_global.compare_exchange_strong(self, nullptr))
        SetScreenMetrics(nullptr);
}

KilnUI_UIManager* KilnUI_UIManager::GetGlobal()
{
    return g_global;
}

void KilnUI_UIManager::SetGlobal(KilnUI_UIManager* manager)
{
    g_global = manager;
    // The metrics pointer leads into the manager itself, so it must change together with the
    // global pointer and be cleared before the manager dies, as the destructor does.
    SetScreenMetrics(manager ? &manager->m_Screen : nullptr);
}

ControlBase* KilnUI_UIManager::BuildControl(const XML::Element& element, ContextBase* context)
{
    return BuildControlFromElement(element, context);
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
    // A layer without a name is stored as an empty string, so GetLayerCount still matches the list
    // passed in.
    for (const LayerDescription& layer : parameters.layers)
        m_layers.emplace_back(layer.name ? layer.name : "");
    // With a zero or negative side the screen metrics keep their former size, though the width,
    // height and scale fields above have already taken the new values.
    if (parameters.width > 0 && parameters.height > 0)
        m_Screen.SetScreenSize(TZhqInt2{parameters.width, parameters.height}, parameters.scale);
    if (!m_bStylesLoaded)
    {
        // Set before the virtual call, and not reset by Shutdown, so a later Initialize changes
        // the sizes and layers but does not load the styles again.
        m_bStylesLoaded = true;
        InitializeStyles();
    }
    return true;
}

void KilnUI_UIManager::InitializeStyles()
{
    // Relative to the executable's folder, where the run tree stages the assets.
    LoadStyleDoc(u"../../Assets/KilnUI_Assets/CoreStyles.xml");
    LoadColorAtlas(u"../../Assets/KilnUI_Assets/ColorAtlas.xml");
}

void KilnUI_UIManager::Update(float)
{
    Trace("Update");
    // Comes before Publish so that events queued by this call go out in the same update rather
    // than one update later.
    DebugConsole::PostQueued();
    UIEventSystem::Publish();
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
    m_Screen.SetScreenSize(TZhqInt2{width, height}, scale);
}

void KilnUI_UIManager::SetPixelScale(float scale)
{
    char line[48];
    std::snprintf(line, sizeof(line), "SetPixelScale %g", double(scale));
    Trace(line);
    m_pixelScale = scale;
    m_Screen.SetPixelScale(scale);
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
    // Only the layers and cursor ids go. The selected cursor, root contexts, key table, tutorial
    // manager and loaded styles stay until they are changed or the manager is destroyed.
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
        // Codes outside the table's 256 entries are ignored here, and IsKeyDown answers false for
        // them.
        if (code >= 0 && code < 256)
            m_keys[code] = event.type == AppHost::HostEventType::KeyDown;
    }
    else if (event.type == AppHost::HostEventType::Deactivated)
    {
        // Key-up events may go to another window once this one is inactive, so every key is
        // released now; otherwise a key held during the switch would stay down.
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
    // A plain mutex, not recursive: the thread that holds it must not lock it again, and the same
    // thread must call UnlockGlyphCache.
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

// Takes one from the count before allocating. Every block has the full kContextBlockSize, however
// small the request, and comes from ::operator new, so it must go back through ::operator delete.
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
    // LuaContext must fit in kContextBlockSize; if it grew larger, FindBlock would refuse it and
    // no context could be made.
    void* block = FindBlock(sizeof(LuaContext), 0);
    if (!block)
    {
        Trace("CreateContextBlock none");
        return nullptr;
    }
    return ::new (block) LuaContext();
}

void KilnUI_UIManager::ReleaseContextBlock(ContextBase* context)
{
    if (!context)
        return;
    // The context was built by placement new in raw memory, so the destructor and the release of
    // the memory are separate steps, in this order.
    context->~ContextBase();
    ::operator delete(static_cast<void*>(context));
    int32_t available = g_blocksAvailable.load();
    // Raises the count only when a limit is set; at -1 the loop does not run, so "no limit" cannot
    // turn into 0.
    while (available >= 0 && !g_blocksAvailable.compare_exchange_weak(available, available + 1))
    {
    }
}

void KilnUI_UIManager::SetContextBlockCapacity(int32_t blocks)
{
    // Every negative value becomes -1, the one value that means no limit.
    g_blocksAvailable = blocks < 0 ? -1 : blocks;
}

int32_t KilnUI_UIManager::GetContextBlocksAvailable()
{
    return g_blocksAvailable.load();
}

void KilnUI_UIManager::GetLock()
{
    GetUILock();
}

void KilnUI_UIManager::ReleaseLock()
{
    ReleaseUILock();
}

UIStringBase* KilnUI_UIManager::AllocateString(size_t length)
{
    // The namespace must be named: inside the class a bare AllocateString means this method, which
    // would call itself without end.
    return KilnUI::AllocateString(length);
}

MemBlockArray& KilnUI_UIManager::MemBlocks()
{
    return GetMemBlocks();
}

uint32_t KilnUI_UIManager::NumControls()
{
    return NumCarvedObjects();
}

uint32_t KilnUI_UIManager::NumMemBlocks()
{
    return GetMemBlocks().m_uCount;
}

void KilnUI_UIManager::RegisterObjectCache(IUIObjectCache* cache)
{
    std::lock_guard<std::mutex> guard(g_cachesLock);
    // Null and caches already in the list are ignored, so one cache is not counted twice.
    if (cache && CacheObjects().Find(cache) == Types::List<IUIObjectCache*>::END)
        CacheObjects().PushBack(cache);
}

uint32_t KilnUI_UIManager::GetNumCacheObjects()
{
    std::lock_guard<std::mutex> guard(g_cachesLock);
    return CacheObjects().GetCount();
}

IUIObjectCache* KilnUI_UIManager::GetCacheObject(uint32_t position)
{
    std::lock_guard<std::mutex> guard(g_cachesLock);
    const Types::List<IUIObjectCache*>& list = CacheObjects();
    uint32_t i = list.Head();
    // Counts down along the list. With two caches, position 1 stops at the second, while position
    // 2 runs to END and gives null.
    for (; i != Types::List<IUIObjectCache*>::END && position; i = list.Next(i))
        --position;
    return i == Types::List<IUIObjectCache*>::END ? nullptr : list[i];
}

void KilnUI_UIManager::AddRootContext(ContextBase* context)
{
    if (!context)
        return;
    Trace("AddRootContext " + context->GetName());
    context->SetRoot(true);
    // The contexts are not owned, and one added twice is stored twice; RemoveRootContext drops
    // every entry for it.
    m_roots.push_back(context);
}

void KilnUI_UIManager::RemoveRootContext(ContextBase* context)
{
    if (!context)
        return;
    Trace("RemoveRootContext " + context->GetName());
    context->SetRoot(false);
    m_roots.erase(std::remove(m_roots.begin(), m_roots.end(), context), m_roots.end());
}

void KilnUI_UIManager::PopAllInterrupts()
{
    Trace("PopAllInterrupts");
}

void KilnUI_UIManager::SetClearPrimaryTarget(bool clear)
{
    Trace(std::string("SetClearPrimaryTarget ") + (clear ? "1" : "0"));
    m_clearPrimaryTarget = clear;
}

TutorialManager& KilnUI_UIManager::GetTutorialManager()
{
    // Made on first use and owned by this manager, whose destructor deletes it.
    if (!m_tutorial)
        m_tutorial = new TutorialManager();
    return *m_tutorial;
}

std::string KilnUI_UIManager::GetDisplayLanguage() const
{
    {
        std::lock_guard<std::mutex> guard(g_namesLock);
        if (g_hasTestLanguage)
            return TestLanguage();
    }
    // Called after the inner block has released g_namesLock, so the lock is not held while the
    // localization layer runs.
    return Localization::GetLanguage();
}

void KilnUI_UIManager::SetDisplayLanguageForTests(const char* language)
{
    std::lock_guard<std::mutex> guard(g_namesLock);
    g_hasTestLanguage = language != nullptr;
    TestLanguage() = language ? language : "";
}

bool KilnUI_UIManager::SubtitlesNeeded() const
{
    // strcasecmp returns 0 for a match whatever the case, so "PT_br" counts too. A test language
    // takes part, since the name comes from GetDisplayLanguage.
    return strcasecmp(GetDisplayLanguage().c_str(), "pt_BR") == 0 || m_subtitlesOption != 0;
}

void KilnUI_UIManager::RegisterTestControl(const char* name)
{
    std::lock_guard<std::mutex> guard(g_namesLock);
    if (name)
        TestControls().insert(name);
}

bool KilnUI_UIManager::IsTestControlRegistered(const char* name)
{
    std::lock_guard<std::mutex> guard(g_namesLock);
    return name && TestControls().count(name) != 0;
}

void KilnUI_UIManager::ClearTestControls()
{
    std::lock_guard<std::mutex> guard(g_namesLock);
    TestControls().clear();
}
} // namespace KilnUI
