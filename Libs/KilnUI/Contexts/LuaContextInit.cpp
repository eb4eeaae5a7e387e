// A Lua context's construction, initialisation (layout, script thread, script) and shut-down.
#include "KilnUI/Contexts/LuaContext.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/Exposure/FunctionDescribers.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "Platform/Utf.h"

#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
// Gives the log a printable text in each case: "NULL" for no control and an empty string for a
// control without an ID.
const char* IdText(const ControlBase* control)
{
    if (!control)
        return "NULL";
    const char* id = control->GetID();
    return id ? id : "";
}

// Read with or without the Lua lock held: the last mark is taken after it is released.
uint32_t CurrentLuaMemory()
{
    return LuaSystem::LoadUserMemoryFigures().CurrentUserAllocatedBytes;
}

// The bare name: no folder, no extension.
std::string BareName(const FileSystem::PathBuffer& base)
{
    std::u16string name(base.c_str(), base.Length());
    const size_t slash = name.find_last_of(u"/\\");
    if (slash != std::u16string::npos)
        name.erase(0, slash + 1);
    // Cuts at the last dot only, and not at a leading one: "UI/Main.menu.xml" gives "Main.menu",
    // while ".xml" stays whole.
    const size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string::npos && dot > 0)
        name.erase(dot);
    return Platform::Utf16ToUtf8(name);
}

int DescribeContextLookUp(lua_State* state)
{
    return TypeExposures::PushRawSignature(state, "LookUpControl");
}
} // namespace

LuaContext* LuaContext::Create()
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (manager && !manager->MayBuildContext())
        return nullptr;
    // From here on a failure has to hand the allowance back, as the path without memory does.
    if (!KilnUI_UIManager::TakeContextAllowance())
        return nullptr;
    void* memory = GetClassCache(CacheId::LuaContext).Take(sizeof(LuaContext));
    if (!memory)
    {
        KilnUI_UIManager::ReturnContextAllowance();
        return nullptr;
    }
    auto* context = ::new (memory) LuaContext();
    context->SetFlags(POOLED);
    return context;
}

LuaContext::LuaContext()
{
    m_eType = TYPE_LUA_CONTEXT;
    // Clicks and taps are unified by default, before a script has had a chance to choose.
    m_uFlags |= UNIFY_CLICK_AND_TAP;
    LuaSystem::LiveObjects::Register(this, "LuaContext");
}

LuaContext::~LuaContext()
{
    // Named with its class because virtual calls no longer reach a derived class in a destructor.
    // After an earlier Shutdown the script's shutdown handler does not run again, since its
    // reference is already released.
    LuaContext::Shutdown();
    ReleaseHandlers();
}

void LuaContext::DestroyControl()
{
    // Read while the object still exists; only contexts made by Create hold an allowance to
    // return.
    const bool pooled = (m_uFlags & POOLED) != 0;
    DestroyAndReturn(GetClassCache(CacheId::LuaContext));
    if (pooled)
        KilnUI_UIManager::ReturnContextAllowance();
}

void LuaContext::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<LuaContext>(state, this);
}

uint32_t LuaContext::GetMemSize()
{
    return static_cast<uint32_t>(sizeof(LuaContext)) + GetChildMemSize();
}

void LuaContext::InitializeFromFile(const char16_t* name)
{
    SetBaseFileName(name);
    // For a deferred context this only stores the name, since Initialize returns before loading.
    Initialize();
}

void LuaContext::BuildCoreFromXML(const XML::Element& element, ContextBase* context)
{
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    // The name is taken as written, without the folder that ContextBase puts in front. Without the
    // attribute the current name stays.
    if (ReadAttribute(element, "FileName", value))
        SetBaseFileName(value);
    if (ReadAttribute(element, "DeferLoad", value) && std::strlen(value) <= 31 && ParseBool(value))
        m_uFlags |= DEFERRED;
}

void LuaContext::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildCoreFromXML(element, context);
    ControlBase::BuildFromXML(element, context);
    m_pContext = context;
}

void LuaContext::RegisterControlName(const char* name, ControlBase* control)
{
    ContextBase::RegisterControlName(name, control);
    // The script's Controls table exists only between Initialize and Shutdown. Outside that time a
    // name reaches just the base class's list.
    if (name && *name && control && m_Controls.HasRef())
        control->ExposeSelf(m_Controls);
}

void LuaContext::UnwatchScript()
{
    // The delegate doubles as the sign that a watch is set, so a second call does nothing.
    if (!m_ScriptFileWatch)
        return;
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
        manager->RemoveFileChangedWatch(m_ScriptPath.c_str());
    m_ScriptFileWatch.Clear();
}

// Builds the context in a fixed order: script thread, Controls table, layout, ContextPtr and
// managers, controls, script file, and finally the handlers the script registered. Each step uses
// what the ones before it set up.
void LuaContext::Initialize()
{
    LogUI("START  LuaContext::Initialize() id: '%s'\t\tparent: '%s'\t\tContext: '%s'\r\n", GetID() ? GetID() : "",
          IdText(GetParent()), IdText(GetContext()));
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    LuaSystem::LuaScriptSystem* system = LuaSystem::LuaScriptSystem::Get();
    if ((m_uFlags & DEFERRED) || !system || !manager)
        return;
    KilnUI_UIManager::ContextBuildScope depth(manager);

    // The manager's lock is taken before the Lua lock and released after it; other code that needs
    // both must keep this order to avoid a deadlock.
    manager->GetLock();
    uint32_t marks[6];
    marks[0] = CurrentLuaMemory();
    const int32_t previousCursor = manager->SetUICursor(1);
    // Kept when the context is initialized again without a Shutdown, which is what deletes the
    // thread.
    if (!m_pThread)
    {
        m_pThread = manager->CreateContextThread();
        ++m_nThreadGeneration;
    }
    // May be null. The layout is then still loaded and its controls initialized, but no script
    // runs.
    lua_State* thread = m_pThread ? m_pThread->GetThread() : nullptr;

    m_Size = manager->GetScreen().GetScreenSizeF();
    m_uLayoutFlags |= 0x40u | 0x80u;
    // Subscribed once, however often the context is initialized.
    if (!m_bScreenListener)
    {
        Events::Subscribe<UIEvent::SystemUpdateUI, &ControlBase::OnSystemUpdateUI>(this);
        m_bScreenListener = true;
    }
    marks[1] = CurrentLuaMemory();
    const std::string stateName = BareName(m_BaseFileName);
    if (m_pThread)
        m_pThread->SetStateName(stateName.c_str());
    manager->RegisterContextLibraries(this);
    marks[2] = CurrentLuaMemory();

    {
        LuaSystem::ScopedLock lua;
        if (thread)
        {
            // The table must exist before LoadXML, because RegisterControlName puts the layout's
            // named controls into it as they are built.
            LuaSystem::RunString(thread, "Controls = {};");
            lua_getglobal(thread, "Controls");
            m_Controls = Lua::Table(thread, -1);
            lua_pop(thread, 1);
        }
        if (ResolveContentPath(u".xml", true, m_FilePath))
            LoadXML();
        marks[3] = CurrentLuaMemory();
        // A refused script path leaves the layout in place, with no script watched or run.
        const bool scriptAllowed = ResolveContentPath(u".lua", true, m_ScriptPath);
        UnwatchScript();
        if (scriptAllowed)
        {
            m_ScriptFileWatch = FileWatchDelegate::Bind<&LuaContext::OnFileChangeNotification>(this);
            manager->AddFileChangedWatch(m_ScriptPath.c_str(), m_ScriptFileWatch);
        }
        if (thread)
        {
            PushSelf(thread);
            // The closure is set as a field on the context, which lies just below it on the stack,
            // and the context itself then becomes the global ContextPtr.
            LuaVM::PushNamedCClosure(thread, &LuaSystem::Guarded<&LuaContext::lLookUpControl>, "LookUpControl", 0);
            TypeExposures::RegisterFunctionDescriber(thread, &LuaSystem::Guarded<&DescribeContextLookUp>);
            lua_setfield(thread, -2, "LookUpControl");
            lua_setglobal(thread, "ContextPtr");
            lua_pushvalue(thread, LUA_GLOBALSINDEX);
            Lua::Table globals(thread, -1);
            lua_pop(thread, 1);
            manager->ExposeManagers(globals);
        }
        ControlBase::Initialize();
        // Calls the base version directly, so ".." is known to look-ups but does not appear in the
        // script's Controls table. A context without a parent context maps it to itself.
        ContextBase::RegisterControlName("..", GetContext() ? static_cast<ControlBase*>(GetContext()) : this);
        // Running the file is what registers the handlers, so the init and show/hide checks have
        // to come after it.
        if (thread && scriptAllowed)
            system->RunFile(thread, m_ScriptPath.c_str());
        if (thread)
            system->NotifyThreadReady(thread);
        marks[4] = CurrentLuaMemory();
        // The step runs after the fifth mark, so memory it frees lowers the Show/Hide figure and
        // not the Load figure.
        if (thread)
            lua_gc(thread, LUA_GCSTEP, 500);
        if ((m_uFlags & HAS_INIT) && m_LuaInit.HasRef())
            CallHandler(m_LuaInit, {Lua::Argument(manager->IsHotLoad())});
        manager->SetUICursor(previousCursor);
        m_uFlags |= INITIALIZED;
        // Tells the combined handler the starting state. The second argument, true, sets this call
        // apart from later shows and hides, which pass false.
        if (m_LuaShowHide.HasRef())
            CallHandler(m_LuaShowHide, {Lua::Argument(IsHidden()), Lua::Argument(true)});
    }
    manager->ReleaseLock();
    marks[5] = CurrentLuaMemory();

    system->LogFiltered(1, 10, "Name, Creation, Register Libs, Register Controls, Load, Show/Hide, Total");
    // The marks are unsigned, and the cast makes a decrease readable: from 1000 to 900 bytes is
    // printed as -100.
    system->LogFiltered(1, 2, "%s, %d, %d, %d, %d, %d, %d", stateName.c_str(), int(marks[1] - marks[0]),
                        int(marks[2] - marks[1]), int(marks[3] - marks[2]), int(marks[4] - marks[3]),
                        int(marks[5] - marks[4]), int(marks[5] - marks[0]));
    char path[256] = {};
    BuildControlPathString(path);
    // Computed before the event is raised, because the event carries the hash along with the
    // context.
    m_uPathHash = HashName(path);
    UIEvent::UIE_ContextLoadedData loaded{this, m_uPathHash, static_cast<uint8_t>(manager->IsHotLoad())};
    Events::Raise<UIEvent::ContextLoaded>(loaded);
    LogUI("END    LuaContext::Initialize() id: '%s'\r\n", GetID() ? GetID() : "");
}

void LuaContext::ReleaseHandlers()
{
    // A handler added to the class has to be listed here as well, or its reference would outlive
    // the script thread. The HAS_ flags stay set, which is why callers also test HasRef.
    for (Lua::Function* handler :
         {&m_LuaUpdate, &m_LuaRefresh, &m_LuaShutdown, &m_LuaInput, &m_LuaShow, &m_LuaHide, &m_LuaPostInit, &m_LuaInit,
          &m_LuaShowHide, &m_LuaAppLostFocus, &m_LuaAppRegainedFocus})
        handler->Release();
}

void LuaContext::Shutdown()
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // Called first, while the thread, the controls and the Controls table are all still there for
    // the script to use.
    if ((m_uFlags & HAS_SHUTDOWN) && m_LuaShutdown.HasRef())
        CallHandler(m_LuaShutdown, {});
    UnwatchScript();
    // During a hot load the popup keeps its place in the queue.
    if (manager && (m_uFlags & IN_POPUP_QUEUE) && !manager->IsHotLoad())
        manager->DequeuePopup(this);
    DestroyOwnedChildren();
    // The handlers and the Controls table refer to objects in the Lua state, so they are let go
    // before the thread is deleted.
    ReleaseHandlers();
    m_Controls.Release();
    if (m_pThread)
    {
        LuaSystem::LuaThread* thread = m_pThread;
        // Cleared before the deletion, so code that runs during it finds no thread rather than a
        // dying one.
        m_pThread = nullptr;
        delete thread;
    }
    m_uFlags &= ~INITIALIZED;
    m_eDefaultFontStyle = 0;
    m_ControlNames.clear();
    ContextBase::Shutdown();
}

} // namespace KilnUI
