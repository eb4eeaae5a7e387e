/*
 * Maintains the control tree: attaching, moving, copying and destroying controls, and walking them
 * for updates, names and scripts. A control belongs to at most one parent's list, and
 * OWNED_BY_PARENT decides whether the parent destroys it or merely lets go of it. Pooled controls
 * destroyed during a pass leave the tree at once and are destroyed when the pass ends. Tree walks
 * read the child list afresh on every step, because a call on a child may change or remove it.
 */
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/ControlPass.h"

#include "KilnUI/Contexts/ContextBase.h"

#include "KilnUI/Events/UIEventSystem.h"

#include "KilnUI/Core/ChildList.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/InstanceMap.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Core/UIString.h"
#include "KilnUI/Lua/ControlBaseLua.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/TutorialManager.h"
#include "KilnUI/Managers/ToolTipManager.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/Lua/Table.h"
#include "LuaSystem/LuaLock.h"
#include "LuaVM/LuaVM.h"
#include "Types/List.h"

#include <atomic>
#include <cstring>
#include <new>

namespace KilnUI
{

const ZhqVector2 ControlBase::NO_OFFSET{};

ControlBase* ControlBase::Create()
{
    void* memory = GetClassCache(CacheId::ControlBase).Take(sizeof(ControlBase));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) ControlBase();
    // Set after construction, since the constructor cannot know where its memory came from;
    // DestroyAndReturn relies on it.
    control->m_uFlags |= POOLED;
    return control;
}

namespace
{
// Starts at 1. Relaxed order is enough because the serials only need to differ, not to order other
// memory accesses.
std::atomic<uint32_t> g_uNextSerial{1};
}

ControlBase::ControlBase() : m_uSerial(g_uNextSerial.fetch_add(1, std::memory_order_relaxed))
{
    LuaSystem::LiveObjects::Register(this, kControlBaseTypeName);
}

// A copy is a new object: it takes its own serial and its own live-object entry before the values
// are copied.
ControlBase::ControlBase(const ControlBase& other) : m_uSerial(g_uNextSerial.fetch_add(1, std::memory_order_relaxed))
{
    LuaSystem::LiveObjects::Register(this, kControlBaseTypeName);
    CopyFrom(other);
}

ControlBase& ControlBase::operator=(const ControlBase& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// Copies looks, layout, texts and callbacks but not the place in the tree: parent, children and
// context stay as they are in this object.
void ControlBase::CopyFrom(const ControlBase& other)
{
    // Flags that tie the object to its memory, its parent or the manager's lists stay this
    // object's own.
    constexpr uint32_t kOwnFlags = POOLED | OWNED_BY_PARENT | GLOBAL_UPDATE;
    std::memcpy(m_VisibilityBox, other.m_VisibilityBox, sizeof m_VisibilityBox);
    std::memcpy(m_ClippedAmount, other.m_ClippedAmount, sizeof m_ClippedAmount);
    m_Offset = other.m_Offset;
    m_AnchoredOffset = other.m_AnchoredOffset;
    m_Size = other.m_Size;
    m_ParentRelativeSize = other.m_ParentRelativeSize;
    m_Padding = other.m_Padding;
    // Gives this control strings of its own, so neither control depends on the other's text. A
    // null text leaves the slot empty.
    SetText(m_pID, other.GetID(), "ID");
    SetText(m_pToolTipString, other.GetToolTipString(), "Tooltip");
    m_ToolTipCallback = other.m_ToolTipCallback;
    m_fAlpha = other.m_fAlpha;
    // Own bits come from this object and the rest from the other: a pooled control copied from a
    // hidden, unpooled one stays pooled and becomes hidden.
    m_uFlags = (m_uFlags & kOwnFlags) | (other.m_uFlags & ~kOwnFlags);
    m_uLayoutFlags = other.m_uLayoutFlags;
    // The mouse is over the source, not over the copy.
    m_uMouseFlags = other.m_uMouseFlags & ~MOUSE_HAS_MOUSE_OVER;
    m_uDebugFlags = other.m_uDebugFlags;
    m_uToolTipType = other.m_uToolTipType;
    m_uTag = other.m_uTag;
    m_eType = other.m_eType;
    m_InnerOffset = other.m_InnerOffset;
    m_InnerPadding = other.m_InnerPadding;
    m_MinSize = other.m_MinSize;
    m_MouseEnterCallback = other.m_MouseEnterCallback;
    m_MouseExitCallback = other.m_MouseExitCallback;
    m_MouseOverCallback = other.m_MouseOverCallback;
    m_WhenClippedCallback = other.m_WhenClippedCallback;
    m_WhenShownCallback = other.m_WhenShownCallback;
    m_WhenHiddenCallback = other.m_WhenHiddenCallback;
    m_uColor = other.m_uColor;
}

// Cuts every link that could still lead here (scripts, manager lists, events, the parent's list)
// before releasing what the control holds.
ControlBase::~ControlBase()
{
    LuaSystem::LiveObjects::UnregisterAll(this);
    // The manager's per-frame lists must not keep a destroyed control.
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
    {
        manager->ForgetControl(this);
        if (ToolTipManager* tips = manager->GetToolTipManager())
            tips->OnControlDestroyed(this);
        manager->GetTutorialManager().OnControlDestroyed(this);
    }
    if (m_bScreenListener)
        Events::Unsubscribe<UIEvent::SystemUpdateUI>(
            Events::ListenerDelegate::Bind<&ControlBase::OnSystemUpdateUI>(this));
    // A parent must not keep a pointer to a destroyed child.
    if (m_pParent && m_pParent->m_pChildren)
    {
        // Covers a control destroyed directly; on the usual paths the parent pointer is already
        // null by now.
        const int32_t position = m_pParent->m_pChildren->Find(this);
        if (position >= 0)
            m_pParent->m_pChildren->RemoveAt(static_cast<uint32_t>(position));
    }
    m_pParent = nullptr;
    m_MouseEnterCallback.Release();
    m_MouseExitCallback.Release();
    m_MouseOverCallback.Release();
    m_WhenClippedCallback.Release();
    m_WhenShownCallback.Release();
    m_WhenHiddenCallback.Release();
    if (m_pToolTipString)
    {
        m_pToolTipString->Release();
        m_pToolTipString = nullptr;
    }
    m_uFlags &= POOLED;
    m_uMouseFlags = 0;
    if (m_pChildren)
    {
        for (uint32_t i = 0; i < m_pChildren->m_uCount; ++i)
        {
            ControlBase* child = m_pChildren->m_ppData[i];
            if (child && (child->m_uFlags & OWNED_BY_PARENT))
            {
                // Cleared first, or the child's destructor would remove itself from the list this
                // loop is walking.
                child->m_pParent = nullptr;
                child->DestroyControl();
            }
            else if (child && child->m_pParent == this)
                child->m_pParent = nullptr;
        }
        m_pChildren->Give();
        m_pChildren = nullptr;
    }
    if (m_pID)
    {
        m_pID->Release();
        m_pID = nullptr;
    }
    m_ToolTipCallback.Release();
}

// The common end of every DestroyControl. The cache must be the one the block was taken from, so
// each pooled class passes its own.
void ControlBase::DestroyAndReturn(UIObjectCache& cache)
{
    // Already waiting for the end of this pass.
    if (m_bDestroyQueued)
        return;
    // Read now, because the flags may not be read once the destructor has run.
    const bool pooled = (m_uFlags & POOLED) != 0;
    // During a pass a pooled control leaves the tree now and is destroyed when the pass ends
    // (see ControlPass.h); a control in memory it does not own is destroyed at once.
    if (pooled && DeferDestroy(this, &cache))
    {
        // Makes a second destroy request in the same pass a no-op, so the control is not queued
        // twice.
        m_bDestroyQueued = true;
        TakeOutForDeferredDestroy(true);
        return;
    }
    LuaSystem::LiveObjects::UnregisterAll(this);
    // The destructor is virtual, so this runs the derived ones too; the memory itself is given
    // back separately, and only if it came from a cache.
    this->~ControlBase();
    if (pooled)
        cache.Return(this);
}

// Called with `detach` for the control being destroyed and without it for its owned descendants.
// Descendants keep their parent pointer and list place, so the destructor of the control above
// them still finds and destroys them.
void ControlBase::TakeOutForDeferredDestroy(bool detach)
{
    // Noted once per descendant: the pending mark below is not yet set on the first visit.
    if (!detach && !m_bDestroyPending)
        NoteDestroyedWithParent(this);
    // Update tests this mark and stops walking the children of a control destroyed from inside its
    // own loop.
    m_bDestroyPending = true;
    LuaSystem::LiveObjects::UnregisterAll(this);
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
    {
        manager->ForgetControl(this);
        if (ToolTipManager* tips = manager->GetToolTipManager())
            tips->OnControlDestroyed(this);
        manager->GetTutorialManager().OnControlDestroyed(this);
    }
    if (detach && m_pParent)
    {
        if (m_pParent->m_pChildren)
        {
            const int32_t position = m_pParent->m_pChildren->Find(this);
            if (position >= 0)
                m_pParent->m_pChildren->RemoveAt(static_cast<uint32_t>(position));
        }
        m_pParent = nullptr;
    }
    // The owned descendants go with it when it is destroyed; until then they are as gone.
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
    {
        ControlBase* child = m_pChildren->m_ppData[i];
        // Children that are not owned are left alone here; they outlive this control, whose
        // destructor clears their parent pointer.
        if (child && (child->m_uFlags & OWNED_BY_PARENT) && !child->m_bDestroyPending)
            child->TakeOutForDeferredDestroy(false);
    }
}

void ControlBase::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::ControlBase));
}

void ControlBase::ExposeSelf(Lua::Table& table)
{
    const char* id = GetID();
    // Held for the whole stack sequence, since other threads may use the same Lua state.
    LuaSystem::ScopedLock lock;
    lua_State* state = table.GetState();
    if (!state || !table.Push())
        return;
    // The stack now holds table, key and value; lua_rawset takes the last two and the final pop
    // removes the table. PushSelf must therefore push exactly one value.
    lua_pushstring(state, id ? id : "");
    PushSelf(state);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

void ControlBase::PushSelf(lua_State* state)
{
    PushControlBase(state, this);
}

void ControlBase::RegisterTreeToContext(ContextBase* context)
{
    // Leaves out the whole branch, unlike ExposeTree, where the same flag holds back just this
    // control's own name.
    if (m_uFlags & NOT_REGISTERED)
        return;
    const char* id = GetID();
    if (context && id && *id)
        context->RegisterControlName(id, this);
    if (!m_pChildren)
        return;
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
        m_pChildren->m_ppData[i]->RegisterTreeToContext(context);
}

// Walks from `control` up to the root. A control counts as related to itself, and a null argument
// gives false.
bool ControlBase::IsSelfOrAncestorOf(const ControlBase* control) const
{
    // Bounded: a tree deeper than this is treated as related, so nothing is attached.
    int depth = 0;
    for (const ControlBase* c = control; c; c = c->m_pParent)
    {
        if (c == this || ++depth > 4096)
            return true;
    }
    return false;
}

// Checks a move and takes the child out of a different old parent; adding it to the new list is
// left to the caller. On false nothing has changed. A child that is already here keeps its place
// and parent, so callers must deal with it being in the list.
bool ControlBase::AttachChild(ControlBase* child, const char* operation)
{
    if (!child)
        return false;
    const char* id = child->GetID();
    // Asks whether the child stands above this control; attaching it would close a loop and the
    // recursive walks would never end.
    if (child->IsSelfOrAncestorOf(this))
    {
        LogUI("%s: a control cannot be placed under itself or its own descendant ('%s'); nothing changed\r\n",
              operation, id ? id : "");
        return false;
    }
    // A compound control's part lives outside the child lists, owned by that control alone.
    ControlBase* oldParent = child->m_pParent;
    if (oldParent && oldParent->IsCompoundChild(child))
    {
        LogUI("%s: '%s' is a part of its control and cannot be moved; nothing changed\r\n", operation, id ? id : "");
        return false;
    }
    // A tree shares no child: one with another parent leaves that parent's list first.
    if (oldParent && oldParent != this)
    {
        if (oldParent->m_pChildren)
        {
            const int32_t position = oldParent->m_pChildren->Find(child);
            if (position >= 0)
                oldParent->m_pChildren->RemoveAt(static_cast<uint32_t>(position));
        }
        child->m_pParent = nullptr;
    }
    return true;
}

void ControlBase::AddChild(ControlBase* child)
{
    if (!AttachChild(child, "AddChild"))
        return;
    // The list is created with the first child, so childless controls carry none.
    if (!m_pChildren && !(m_pChildren = ChildList::Take()))
        return;
    // Added again, a child moves to the end rather than standing in the list twice.
    const int32_t present = m_pChildren->Find(child);
    if (present >= 0)
        m_pChildren->RemoveAt(static_cast<uint32_t>(present));
    if (!m_pChildren->Append(child))
        return;
    // Set only once the child is in the list. The context is left alone here, whereas
    // AddChildAtIndex hands its own on.
    child->m_pParent = this;
}

void ControlBase::AddChildAtIndex(ControlBase* child, int32_t index)
{
    if (!AttachChild(child, "AddChildAtIndex"))
        return;
    if (!m_pChildren && !(m_pChildren = ChildList::Take()))
        return;
    child->m_pParent = this;
    child->m_pContext = m_pContext;
    ChildList& list = *m_pChildren;
    const int32_t n = static_cast<int32_t>(list.m_uCount);
    if (n == 0)
    {
        list.Append(child);
        return;
    }
    // Negative positions mean the front.
    const int32_t at = index < 0 ? 0 : index;
    const int32_t p = list.Find(child);
    if (p >= 0)
    {
        // Already in place, so nothing is shifted.
        if (p == index)
            return;
        list.RemoveAt(static_cast<uint32_t>(p));
        // `n` still counts the removed child. With four children, index 1 puts the moved one
        // second, while 2 or more puts it last.
        if (index < n - 2)
            list.Insert(static_cast<uint32_t>(at), child);
        else
            list.Append(child);
        return;
    }
    // A new child goes at most just before the last one: with A, B, C and index 5, D lands at
    // position 2, giving A, B, D, C. AddChild is the way to the end.
    const int32_t position = at < n - 1 ? at : n - 1;
    list.Insert(static_cast<uint32_t>(position), child);
}

void ControlBase::Update(float dt)
{
    if (!m_pChildren)
        return;
    // A child's update may destroy this control or drop its list, so both are tested before every
    // step.
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount && !m_bDestroyPending; ++i)
    {
        ControlBase* child = m_pChildren->m_ppData[i];
        // Children marked GLOBAL_UPDATE are left out of this walk, as are hidden and skipped ones
        // together with their subtrees.
        if (!(child->m_uFlags & (HIDDEN | SKIPPED | GLOBAL_UPDATE)))
            child->Update(dt);
    }
}

// Input, hit tests, mouse-over and focus search are in ControlInput.cpp.
// Rendering is in Render/ControlRender.cpp.

void ControlBase::BranchResetAnimation()
{
    if (!m_pChildren)
        return;
    // The base has no animation of its own; it passes the call on to the children that are neither
    // hidden nor skipped.
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
    {
        ControlBase* child = m_pChildren->m_ppData[i];
        if (!(child->m_uFlags & (HIDDEN | SKIPPED)))
            child->BranchResetAnimation();
    }
}

uint32_t ControlBase::GetMemSize()
{
    // Derived classes replace this sum with their own size and reuse GetChildMemSize. Strings and
    // child list blocks are not counted.
    return static_cast<uint32_t>(sizeof(ControlBase)) + GetChildMemSize();
}

uint32_t ControlBase::GetChildMemSize()
{
    uint32_t total = 0;
    if (m_pChildren)
        for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
            total += m_pChildren->m_ppData[i]->GetMemSize();
    return total;
}

// Parents come before their children. A control without an ID is passed over, but its children are
// still visited.
void ControlBase::ExposeTree(Lua::Table& table, bool registerNames)
{
    const char* id = GetID();
    if (id && *id)
        ExposeSelf(table);
    if (registerNames && m_pContext && id && *id && !(m_uFlags & NOT_REGISTERED))
        m_pContext->RegisterControlName(id, this);
    if (!m_pChildren)
        return;
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
        m_pChildren->m_ppData[i]->ExposeTree(table, registerNames);
}

const char16_t* ControlBase::GetBaseFileName() const
{
    return u"";
}

void ControlBase::SetColor(uint32_t color)
{
    m_uColor = color;
}
bool ControlBase::HasFocus() const
{
    return false;
}
void ControlBase::LostFocus()
{
}
void ControlBase::TestDropFocus()
{
}
void ControlBase::TakeFocus()
{
}
int32_t ControlBase::GetFocusStop() const
{
    return -1;
}

void ControlBase::SetDisabled(bool disabled)
{
    if (disabled)
        m_uFlags |= DISABLED;
    else
        m_uFlags &= ~DISABLED;
    // A disabled control gives up the mouse-over.
    if (disabled && (m_uMouseFlags & MOUSE_HAS_MOUSE_OVER))
    {
        // Cleared before the manager and the children are told, so they already find the control
        // without the mouse-over.
        m_uMouseFlags &= ~MOUSE_HAS_MOUSE_OVER;
        if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
            manager->RemoveMouseOver(this);
        ShowMouseOverChildren(false);
    }
}

void ControlBase::SetHide(bool hide)
{
    if (hide)
        m_uFlags |= HIDDEN;
    else
        m_uFlags &= ~HIDDEN;
    // Comes after the flag change, so the callback sees the new state, and last, because the
    // callback may destroy this control. It runs on every call, even when the state was the same
    // before.
    CallWhenHiddenOrShown(hide);
}

void ControlBase::CallWhenHiddenOrShown(bool hide)
{
    // Most of the work, the lock included, is skipped for a control without the matching callback.
    if (!(hide ? m_WhenHiddenCallback : m_WhenShownCallback).HasRef())
        return;
    // A copy: the callback may destroy this control, and its handles with it.
    const Lua::Function callback = hide ? m_WhenHiddenCallback : m_WhenShownCallback;
    LuaSystem::ScopedLock lock;
    lua_State* state = callback.GetState();
    if (!state || !callback.IsFunction())
        return;
    const Lua::Object self = SelfObject(state);
    callback.Call({Lua::Argument(self)});
}

void ControlBase::GetCompoundChildren(Types::List<const ControlBase*>& list) const
{
    list.Clear();
}
void ControlBase::CompoundChildUpdated(ControlBase*)
{
}
bool ControlBase::IsCompoundChild(const ControlBase*) const
{
    // With this answer AttachChild lets any child of such a parent be moved.
    return false;
}
void ControlBase::OnContextSignal(uint32_t, uint32_t, bool)
{
}

// Takes the child out without destroying it, even if it is owned; DestroyChild does both. A child
// that is not in the list is left untouched.
void ControlBase::RemoveChild(ControlBase* child)
{
    if (!m_pChildren)
        return;
    if (m_pChildren->m_uCount == 0)
    {
        // Only a call on an already empty list gives the block back.
        m_pChildren->Give();
        m_pChildren = nullptr;
        return;
    }
    const int32_t position = m_pChildren->Find(child);
    if (position >= 0)
    {
        m_pChildren->RemoveAt(static_cast<uint32_t>(position));
        // A removed child forgets us, so it never reaches a parent destroyed later.
        if (child->m_pParent == this)
            child->m_pParent = nullptr;
    }
}

void ControlBase::DestroyChild(ControlBase* child)
{
    if (!m_pChildren)
        return;
    const int32_t position = child ? m_pChildren->Find(child) : -1;
    // Only a child found in this list and owned by it is destroyed; others are merely removed
    // below.
    if (position >= 0 && (child->m_uFlags & OWNED_BY_PARENT))
    {
        m_pChildren->RemoveAt(static_cast<uint32_t>(position));
        // With the link already cut, neither the deferred path nor the destructor searches this
        // list again.
        child->m_pParent = nullptr;
        child->DestroyControl();
        return;
    }
    RemoveChild(child);
}

void ControlBase::DestroyAllChildren()
{
    if (!m_pChildren)
        return;
    ChildList* list = m_pChildren;
    // The list is taken off the control first, so that anything called during the destruction sees
    // no children and cannot alter the array being walked.
    m_pChildren = nullptr;
    for (uint32_t i = 0; i < list->m_uCount; ++i)
    {
        ControlBase* child = list->m_ppData[i];
        if (child->m_pParent == this)
            child->m_pParent = nullptr;
        if (child->m_uFlags & OWNED_BY_PARENT)
            child->DestroyControl();
    }
    // Returned after the loop, since it may free the array the loop reads.
    list->Give();
}

void ControlBase::ChangeParent(ControlBase* newParent)
{
    if (!newParent)
        return;
    // AddChild makes the same check, but only after the control has left its old parent; testing
    // here keeps a refused move from changing anything.
    if (IsSelfOrAncestorOf(newParent))
    {
        const char* id = GetID();
        LogUI("ChangeParent: a control cannot be placed under itself or its own descendant ('%s'); nothing "
              "changed\r\n",
              id ? id : "");
        return;
    }
    if (m_pParent)
        m_pParent->RemoveChild(this);
    newParent->AddChild(this);
}

void ControlBase::Reparent()
{
    ControlBase* parent = m_pParent;
    if (!parent)
        return;
    // Removing and adding again moves the control to the end of its parent's list.
    parent->RemoveChild(this);
    parent->AddChild(this);
}

// Shows one child and hides the rest; null or a control from elsewhere hides them all. Every child
// gets the call, so callbacks run even for those whose state stays the same.
void ControlBase::RequestMux(ControlBase* chosen)
{
    if (!m_pChildren)
        return;
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
    {
        ControlBase* child = m_pChildren->m_ppData[i];
        child->SetHide(child != chosen);
    }
}

void ControlBase::RegisterInstanceTree(InstanceMap& map)
{
    const char* id = GetID();
    // SetText stores no empty text, so a non-null ID here has at least one character.
    if (id)
        map.Set(HashName(id, std::strlen(id)), this);
    if (!m_pChildren)
        return;
    for (uint32_t i = 0; m_pChildren && i < m_pChildren->m_uCount; ++i)
        m_pChildren->m_ppData[i]->RegisterInstanceTree(map);
}

const char* ControlBase::GetID() const
{
    // The text belongs to the string object; setting the ID again releases it, so callers should
    // not keep the pointer.
    return m_pID ? m_pID->GetText() : nullptr;
}

const char* ControlBase::GetToolTipString() const
{
    return m_pToolTipString ? m_pToolTipString->GetText() : nullptr;
}

// Replaces the string in `slot`; null or empty text leaves it null. The old string is released
// before `text` is read, so `text` must not point into it. `what` only names the value in the log.
void ControlBase::SetText(UIStringBase*& slot, const char* text, const char* what)
{
    if (slot)
    {
        slot->Release();
        slot = nullptr;
    }
    if (!text || !*text)
        return;
    const size_t length = std::strlen(text);
    // One more for the terminating zero.
    UIStringBase* string = AllocateString(length + 1);
    if (!string)
    {
        LogUI("%s of %zu characters is longer than a UI string holds; the control keeps none\r\n", what, length);
        return;
    }
    string->Assign(text, length);
    slot = string;
}

void ControlBase::SetID(const char* id)
{
    SetText(m_pID, id, "ID");
}

void ControlBase::SetToolTipString(const char* text)
{
    if (!text)
    {
        // Null switches the tooltip off. An empty text also stores no string but leaves the
        // tooltip enabled, as the test below checks for text that could not be kept.
        SetText(m_pToolTipString, nullptr, "Tooltip");
        m_uFlags &= ~TOOLTIP_ENABLED;
        return;
    }
    SetText(m_pToolTipString, text, "Tooltip");
    // A text too long to keep leaves no tooltip rather than an empty one.
    if (*text && !m_pToolTipString)
        m_uFlags &= ~TOOLTIP_ENABLED;
    else
        m_uFlags |= TOOLTIP_ENABLED;
    RefreshToolTip();
}

int32_t ControlBase::GetNumChildren() const
{
    return m_pChildren ? static_cast<int32_t>(m_pChildren->m_uCount) : 0;
}

ControlBase* ControlBase::GetChildAt(int32_t index) const
{
    // The sign is tested before the cast to unsigned, so every index outside 0 .. count - 1 gives
    // null.
    if (!m_pChildren || index < 0 || static_cast<uint32_t>(index) >= m_pChildren->m_uCount)
        return nullptr;
    return m_pChildren->m_ppData[index];
}

} // namespace KilnUI
