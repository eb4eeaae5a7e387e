// The UI manager's members, construction and destruction, the root-context and global-update
// lists and the flag accessors.
#include "KilnUI/Manager/UIManager.h"

#include "Font/FontSystem.h"
#include "Font/TextRenderer.h"

#include "FileSystem/FileWatcher.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Controls/EditBox/EditBoxControl.h"

#include "KilnUI/Context.h"
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/ControlFactory.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/MemBlocks.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIString.h"
#include "KilnUI/Manager/CursorImages.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Managers/FontIcons.h"
#include "KilnUI/Managers/IconManager.h"
#include "KilnUI/Managers/ToolTipManager.h"
#include "KilnUI/Managers/DebugContext.h"
#include "KilnUI/Managers/TouchManager.h"
#include "Localization/Localization.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Platform/Log.h"
#include "Platform/StandInTrace.h"
#include "Types/List.h"

#include <cstring>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace KilnUI
{
namespace
{
// A plain pointer without ownership: SetGlobal replaces it without deleting the old manager.
std::atomic<KilnUI_UIManager*> g_global{nullptr};
// Guards the test language and its flag, which are read and written together.
std::mutex g_namesLock;
bool g_hasTestLanguage = false;

// Built at the first call, so it does not depend on the order in which static objects are
// constructed. Callers hold g_namesLock while they use the reference.
std::string& TestLanguage()
{
    static std::string language;
    return language;
}

// The registered caches, in registration order.
Types::List<IUIObjectCache*>& CacheObjects()
{
    static Types::List<IUIObjectCache*> s_caches;
    return s_caches;
}
// Held by each function that reads or changes the cache list.
std::mutex g_cachesLock;

void Trace(const std::string& what)
{
    Platform::StandInTrace::Record("UIManager", what.c_str());
}
} // namespace

KilnUI_UIManager::KilnUI_UIManager()
{
    UIEventSystem::RegisterEvents();
    m_bExtendedFont = false;
    LuaSystem::LiveObjects::Register(this, "KilnUI_UIManager");
    m_pTouch = new TouchManager(this);
    m_pDebugContext = new DebugContext();
    // The icon manager is small; it lives as long as this manager and is the process-wide one.
    IconManager* icons = new IconManager();
    // The icon manager is initialised before it becomes the shared instance, so that nobody can
    // fetch it half set up.
    icons->Initialize();
    IconManager::SetInstance(icons);
    Platform::LogWrite(u"UserInterface.log", "KilnUI started up!\r\n");
}

KilnUI_UIManager::~KilnUI_UIManager()
{
    // The manager leaves the live-object table before any member goes, so a check against that
    // table no longer finds an object that is being torn down.
    LuaSystem::LiveObjects::UnregisterAll(this);
    // A number pad still here (no Shutdown) goes before the memory it lives in.
    if (m_pNumpadContext)
    {
        m_pNumpadContext->Shutdown();
        m_pNumpadContext->DestroyControl();
        m_pNumpadContext = nullptr;
    }
    // So does the tooltip manager's layout.
    delete m_pToolTips;
    m_pToolTips = nullptr;
    m_pWatcher.reset();
    Platform::LogWrite(u"UserInterface.log", "KilnUI shutting down.\r\n");
    // A loader handed in by the application is merely forgotten. The flag marks one that this
    // manager owns and must shut down and delete.
    if (m_pTextureLoader && (flags & kFlagOwnsTextureLoader))
    {
        m_pTextureLoader->Shutdown();
        delete m_pTextureLoader;
    }
    m_pTextureLoader = nullptr;
    // Without a Shutdown the atlas quads of this manager's font icons still hold its textures.
    if (m_pFontIcons && m_pFontIcons->AddedAtlasQuad())
        TextControl::UninitStaticData();
    m_Textures.clear();
    ReleaseRenderResources();
    if (m_pWorldCursor)
        m_pWorldCursor->DestroyControl();
    // The animation control is a child of the world cursor, so it gets no destroy call of its own
    // here and both pointers are cleared together.
    m_pWorldCursor = m_pWorldCursorAnim = nullptr;
    for (CursorEntry& cursor : m_Cursors)
        ReleaseCursorImage(cursor);
    delete m_tutorial;
    m_tutorial = nullptr;
    // This frees the memory that pooled controls live in, so the steps that destroy controls have
    // to stay above it.
    ReleaseMemBlocks();
    // Controls destroyed above may have asked for a new one.
    delete m_tutorial;
    m_tutorial = nullptr;
    delete m_pTouch;
    delete m_pDebugContext;
    m_pTouch = nullptr;
    IconManager::SetInstance(nullptr);
    delete m_pFontIcons;
    m_pFontIcons = nullptr;
    KilnUI_UIManager* self = this;
    // Clears the global pointer only if it still names this manager, so a successor set through
    // SetGlobal keeps its place and its metrics. A failed exchange overwrites its first argument,
    // hence the local copy of this.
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
    // The published metrics are a member of the manager and end with it, so the two globals have
    // to change together.
    SetScreenMetrics(manager ? &manager->m_Screen : nullptr);
}

ControlBase* KilnUI_UIManager::BuildControl(const XML::Element& element, ContextBase* context)
{
    return BuildControlFromElement(element, context);
}

void KilnUI_UIManager::SetDebugContextPath(const char16_t* path)
{
    DebugContext::SetDebugContextPath(path);
}

size_t KilnUI_UIManager::GetLayerCount() const
{
    size_t count = 0;
    for (const LayerEntry& layer : m_Layers)
        count += (layer.stream || layer.name[0]) ? 1 : 0;
    return count;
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
    // The namespace is spelled out to reach the free function. The bare name would find this
    // method and call it again.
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
    // Null is ignored, and a cache that is already registered keeps its first position.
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
    // Counts the position down while stepping through the list: position 2 takes two steps and
    // stops at the third cache. A position past the end leaves i at END and gives null. The lock
    // covers the search, not the caller's later use of the cache.
    for (; i != Types::List<IUIObjectCache*>::END && position; i = list.Next(i))
        --position;
    return i == Types::List<IUIObjectCache*>::END ? nullptr : list[i];
}

void KilnUI_UIManager::AddRootContext(ContextBase* context)
{
    if (!context)
        return;
    Trace("AddRootContext " + context->GetName());
    GetLock();
    // The front is the most recently added: it updates and draws first, takes input last.
    if (std::find(m_roots.begin(), m_roots.end(), context) == m_roots.end())
        m_roots.insert(m_roots.begin(), context);
    ReleaseLock();
}

void KilnUI_UIManager::RemoveRootContext(ContextBase* context)
{
    if (!context)
        return;
    Trace("RemoveRootContext " + context->GetName());
    GetLock();
    m_roots.erase(std::remove(m_roots.begin(), m_roots.end(), context), m_roots.end());
    ReleaseLock();
}

void KilnUI_UIManager::RegisterForGlobalUpdate(ControlBase* control)
{
    if (control)
        m_GlobalUpdate.push_back(control);
}

void KilnUI_UIManager::UnregisterForGlobalUpdate(ControlBase* control)
{
    // Removes one entry per call, so a control registered twice needs two calls. A control that is
    // not listed is ignored.
    auto found = std::find(m_GlobalUpdate.begin(), m_GlobalUpdate.end(), control);
    if (found != m_GlobalUpdate.end())
        m_GlobalUpdate.erase(found);
}

void KilnUI_UIManager::QueueModalPop(ControlBase* control)
{
    if (control)
        m_PendingModalPops.push_back(control);
}

void KilnUI_UIManager::ForgetControl(ControlBase* control)
{
    // Each of these lists holds bare pointers, so a control left in one of them would be used
    // after its destruction. Unlike UnregisterForGlobalUpdate, this drops repeated entries as
    // well.
    for (std::vector<ControlBase*>* list :
         {&m_GlobalUpdate, &m_ModalStack, &m_PendingModalPops, &m_MouseOver, &m_MouseOverRequests})
        list->erase(std::remove(list->begin(), list->end(), control), list->end());
    // A destroyed context leaves the popup queue (also during a hot load); the next entry
    // becomes the shown popup.
    for (size_t i = 0; i < m_PopupQueue.size(); ++i)
    {
        if (static_cast<ControlBase*>(m_PopupQueue[i].context) != control)
            continue;
        // With A, B and C queued and A shown, destroying A erases it and shows B. Destroying B
        // only closes the gap, and A stays the shown popup.
        if (i == 0 && m_bHasCurrentPopup)
        {
            // The flag falls before the entry is erased, so an emptied queue is left without a
            // current popup.
            m_bHasCurrentPopup = false;
            m_PopupQueue.erase(m_PopupQueue.begin());
            if (!m_PopupQueue.empty())
                ShowPopupHead();
        }
        else
        {
            m_PopupQueue.erase(m_PopupQueue.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // The erase has shifted the entries, so i no longer stands for the same one and the search
        // ends here.
        break;
    }
    // No call on a dying control: the focus just forgets it.
    if (m_pDragFocus == control)
        m_pDragFocus = nullptr;
    if (m_pKeyboardFocus && static_cast<ControlBase*>(m_pKeyboardFocus) == control)
        m_pKeyboardFocus = nullptr;
    // A destroyed root context leaves the roots too.
    m_roots.erase(std::remove_if(m_roots.begin(), m_roots.end(),
                                 [control](ContextBase* root) { return static_cast<ControlBase*>(root) == control; }),
                  m_roots.end());
}

void KilnUI_UIManager::SetClearPrimaryTarget(bool clear)
{
    Trace(std::string("SetClearPrimaryTarget ") + (clear ? "1" : "0"));
    // The setting is kept twice, as a member and as a manager flag. GetClearPrimaryTarget reads
    // the member, so both must be written together.
    m_clearPrimaryTarget = clear;
    SetFlag(kFlagClearPrimaryTarget, clear);
}

std::string KilnUI_UIManager::GetDisplayLanguage() const
{
    {
        // The test language is copied under the lock. The inner block then releases it, so the
        // localization layer is called without the lock held.
        std::lock_guard<std::mutex> guard(g_namesLock);
        if (g_hasTestLanguage)
            return TestLanguage();
    }
    return Localization::GetLanguage();
}

void KilnUI_UIManager::SetDisplayLanguageForTests(const char* language)
{
    std::lock_guard<std::mutex> guard(g_namesLock);
    // The flag, not the text, decides whether the override is in force. Null switches it off.
    g_hasTestLanguage = language != nullptr;
    TestLanguage() = language ? language : "";
}

bool KilnUI_UIManager::SubtitlesNeeded() const
{
    // A non-zero option is enough on its own, whatever the language is.
    return strcasecmp(GetDisplayLanguage().c_str(), "pt_BR") == 0 || m_subtitlesOption != 0;
}

bool KilnUI_UIManager::GetColor(const char* text, size_t length, uint32_t& color)
{
    return m_Colors.GetColor(text, length, color);
}

bool KilnUI_UIManager::GetColorByHash(uint32_t hash, uint32_t& color)
{
    return m_Colors.GetColorByHash(hash, color);
}

bool KilnUI_UIManager::GetColorSetByName(const char* name, size_t length, ColorSet& set)
{
    return m_Colors.GetColorSetByName(name, length, set);
}

void KilnUI_UIManager::ColorFromBytes(const char* text, size_t length, uint32_t& color)
{
    ColorTables::ColorFromBytes(text, length, color);
}

uint32_t KilnUI_UIManager::GetColor(const char* text)
{
    // A colour whose value is 0 looks the same as no colour here. Callers that must tell them
    // apart use an overload that returns bool.
    uint32_t color = 0;
    GetColor(text, text ? std::strlen(text) : 0, color);
    return color;
}

bool KilnUI_UIManager::GetColor(const char* text, uint32_t& color)
{
    // strlen must not be given null, so a null text is passed on with length 0. The other
    // overloads without a length do the same.
    return GetColor(text, text ? std::strlen(text) : 0, color);
}

bool KilnUI_UIManager::GetColorByName(const char* name, uint32_t& color)
{
    return GetColorByName(name, name ? std::strlen(name) : 0, color);
}

bool KilnUI_UIManager::GetColorByName(const char* name, size_t length, uint32_t& color)
{
    // Names are looked up by their hash through the virtual GetColorByHash, so a derived manager
    // that overrides it also answers the look-ups by name.
    return GetColorByHash(HashName(name, length), color);
}

bool KilnUI_UIManager::GetColorSetByName(const char* name, ColorSet& set)
{
    return GetColorSetByName(name, name ? std::strlen(name) : 0, set);
}

void KilnUI_UIManager::ColorFromBytes(const char* text, uint32_t& color)
{
    ColorFromBytes(text, text ? std::strlen(text) : 0, color);
}

uint32_t KilnUI_UIManager::ColorChannelSwap(uint32_t color)
{
    return ColorTables::ColorChannelSwap(color);
}
} // namespace KilnUI
