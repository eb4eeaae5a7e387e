// A context's life: initialisation, shut-down, reload after a file change, deferred loads
// and child contexts.
#include "KilnUI/Contexts/ContextBase.h"

#include "KilnUI/Core/ChildList.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/UIManager.h"
#include "Platform/Utf.h"

#include <cstring>
#include <string>

namespace KilnUI
{
namespace
{
// Gives the log's %s a valid string in each case: "NULL" for no control, an empty string for a
// control without an ID.
const char* IdOf(const ControlBase* control)
{
    if (!control)
        return "NULL";
    const char* id = control->GetID();
    return id ? id : "";
}
} // namespace

// The order matters: the layout is loaded first, then the size is settled, ".." registered and the
// base initialised, and only then do the init handler and the ContextLoaded event follow. If the
// path or the layout fails, none of the later steps happen.
void ContextBase::Initialize()
{
    LogUI("START ContextBase::Initialize() id: '%s'\t\tparent: '%s'\t\tContext: '%s'\r\n", GetID() ? GetID() : "",
          IdOf(GetParent()), IdOf(GetContext()));
    if (m_uFlags & DEFERRED)
        return;
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // Lives until the function returns, by whichever exit, so contexts built during the layout
    // load are created inside this scope.
    KilnUI_UIManager::ContextBuildScope depth(manager);
    const int32_t previousCursor = manager ? manager->SetUICursor(1) : 0;
    if (!m_BaseFileName.IsEmpty())
    {
        if (!ResolveContentPath(u".xml", false, m_FilePath) || !LoadXML())
        {
            // The early exit must restore the cursor too, or it would stay as set above.
            if (manager)
                manager->SetUICursor(previousCursor);
            return;
        }
    }
    // One zero dimension replaces both: a size of 300 x 0 becomes the full screen size.
    if (manager && (m_Size.x == 0.0f || m_Size.y == 0.0f))
        m_Size = manager->GetScreen().GetScreenSizeF();
    // A context without an owner is its own "..", so a path such as "../Ok" still resolves there,
    // within the context itself.
    RegisterControlName("..", GetContext() ? GetContext() : this);
    ControlBase::Initialize();
    if (m_InitHandler)
        m_InitHandler(manager);
    // Must start as an empty string, because BuildControlPathString appends after the existing
    // text.
    char path[256] = {};
    BuildControlPathString(path);
    m_uPathHash = HashName(path);
    if (auto loaded = Events::Queue<UIEvent::ContextLoaded>())
    {
        loaded->m_pContext = this;
        loaded->m_uPathHash = m_uPathHash;
        loaded->m_bHotLoad = static_cast<uint8_t>(manager && manager->IsHotLoad());
    }
    if (manager)
        manager->SetUICursor(previousCursor);
    LogUI("END   ContextBase::Initialize() id: '%s'\r\n", GetID() ? GetID() : "");
}

void ContextBase::UnwatchLayout()
{
    // The delegate doubles as the mark that a watch exists, so repeated calls do nothing. The
    // watch is removed by path, so this has to run before m_FilePath changes.
    if (!m_FileWatch)
        return;
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
        manager->RemoveFileChangedWatch(m_FilePath.c_str());
    m_FileWatch.Clear();
}

void ContextBase::DestroyOwnedChildren()
{
    if (!m_pChildren)
        return;
    // From the end, re-reading the list: a destroyed child may change it.
    for (uint32_t i = m_pChildren ? m_pChildren->m_uCount : 0; m_pChildren && i > 0; --i)
    {
        if (i > m_pChildren->m_uCount)
        {
            // Sets i one past the end because the loop's decrement follows. If i is 5 and the
            // count has dropped to 2, i becomes 3, then 2, and the last remaining child is visited
            // next.
            i = m_pChildren->m_uCount + 1;
            continue;
        }
        ControlBase* child = m_pChildren->m_ppData[i - 1];
        if (child->GetFlags() & OWNED_BY_PARENT)
            DestroyChild(child);
    }
    if (m_pChildren)
    {
        // Children not owned here survive, so those that still name this context as parent must
        // lose the link before the list is given back.
        for (uint32_t i = 0; i < m_pChildren->m_uCount; ++i)
            if (m_pChildren->m_ppData[i]->GetParent() == this)
                m_pChildren->m_ppData[i]->ClearParentLink();
        m_pChildren->Give();
        m_pChildren = nullptr;
    }
}

// Handlers are called while children, names and ID still exist, and cleared afterwards. A second
// call, such as the destructor's after an explicit Shutdown, therefore notifies nobody twice.
void ContextBase::Shutdown()
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    UnwatchLayout();
    m_DefaultColorSet = ColorSet{0xFFFFFFFFu, 0x000000FFu, 0u};
    m_uDefaultFontNameID = 0xFFFFFFFFu;
    m_cDefaultFontSize = 16;
    m_eDefaultFontStyle = 0;
    if (m_HideHandler && !IsHidden())
        m_HideHandler(this);
    if (m_ShutdownHandler)
        m_ShutdownHandler(this);
    // During a hot load the context keeps its place in the popup queue.
    if (manager && (m_uFlags & IN_POPUP_QUEUE) && !manager->IsHotLoad())
        manager->DequeuePopup(this);
    DestroyOwnedChildren();
    // Both lists hold plain pointers to controls. They are emptied after the children are
    // destroyed, so a dying child can still take itself off the signal list.
    m_SignaledControls.clear();
    m_ControlNames.clear();
    m_UpdateHandler.Clear();
    m_InputHandler.Clear();
    m_ShowHandler.Clear();
    m_HideHandler.Clear();
    m_InitHandler.Clear();
    m_ShutdownHandler.Clear();
    SetID(nullptr);
}

void ContextBase::OnFileChangeNotification(const char16_t* path)
{
    (void)path;
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (manager)
        manager->ContextReloadBegin(this);
    Reload();
    if (manager)
        manager->ContextReloadEnd();
}

void ContextBase::Reload()
{
    // Copied before Shutdown, which resets the ID. A context without one gets a label made from
    // its base file name, which Shutdown leaves intact.
    std::string id;
    if (const char* current = GetID())
        id.assign(current, std::min<size_t>(std::strlen(current), 255));
    else
        id = "Context Reloaded: " + GetName() + "\n";
    const bool hidden = IsHidden();
    Shutdown();
    // Set directly instead of through SetHide, so that no hide handler or signal fires for a
    // context that was hidden all along.
    if (hidden)
        m_uFlags |= HIDDEN;
    SetID(id.c_str());
    Initialize();
}

void ContextBase::DoDeferredLoad()
{
    if (!(m_uFlags & INITIALIZED) && (m_uFlags & DEFERRED))
    {
        // Unlike SetHide, this loads without showing: no show handler runs and no control is
        // signalled.
        m_uFlags &= ~DEFERRED;
        Initialize();
    }
}

// Initialize reports no result, so a context whose layout failed to load is still added and
// returned; null means only that none could be created.
ContextBase* ContextBase::LoadNewContext(const char16_t* fileName)
{
    ContextBase* context = Create();
    if (!context)
        return nullptr;
    context->SetBaseFileName(fileName);
    context->Initialize();
    // This flag is what makes DestroyOwnedChildren destroy the context along with its parent.
    context->SetFlags(OWNED_BY_PARENT);
    AddChild(context);
    return context;
}

bool ContextBase::UnloadChildContext(ContextBase* context)
{
    // Accepts only a context owned by this one. It is emptied but not destroyed, so the pointer
    // stays valid and the child stays in the list.
    if (!context || context->GetContext() != this || !(context->GetFlags() & OWNED_BY_PARENT))
        return false;
    context->Shutdown();
    context->SetFlags(DEFERRED | HIDDEN);
    return true;
}

void ContextBase::UnloadChildContexts()
{
    for (int32_t i = 0; i < GetNumChildren(); ++i)
    {
        ControlBase* child = GetChildAt(i);
        const uint8_t type = child ? child->GetType() : 0;
        // Plain TYPE_CONTEXT children are passed over, including those from LoadNewContext;
        // UnloadChildContext handles them one at a time.
        if ((type == TYPE_DLL_CONTEXT || type == TYPE_LUA_CONTEXT) && (child->GetFlags() & OWNED_BY_PARENT))
        {
            auto* context = static_cast<ContextBase*>(child);
            context->Shutdown();
            context->SetFlags(DEFERRED | HIDDEN);
        }
    }
}

} // namespace KilnUI
