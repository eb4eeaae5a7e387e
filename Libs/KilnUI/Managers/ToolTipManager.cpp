/*
 * Shows one shared tooltip for whichever control asked for it. Controls call RaiseCandidate
 * between two ProcessInput calls; ProcessInput makes the pending control current, shows or hides
 * the layout's root and keeps the tooltip placed by the pointer. What is shown is one control out
 * of a table keyed by name hash, where hash 0 is the layout's own grid for plain text. Initialize
 * must load the layout and set kRegistered before input, text or types have an effect. The control
 * pointers kept here are not owned, so OnControlDestroyed has to hear of controls that go.
 */
#include "KilnUI/Managers/ToolTipManager.h"

#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/Anim/AlphaAnim.h"
#include "KilnUI/Controls/Anim/SlideAnim.h"
#include "KilnUI/Controls/Grid/GridControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/MemBlocks.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/ToolTipPlacement.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/Lua/Table.h"
#include "LuaVM/LuaVM.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Element.h"

#include <algorithm>
#include <cstring>

namespace KilnUI
{
namespace
{
constexpr char16_t kDefaultLayout[] = u"../../Assets/KilnUI_Assets/ToolTips";
constexpr size_t kMaxLayoutPath = 259;
constexpr size_t kMaxTypeName = 256;

// The framework-wide layout path; a function-local static keeps it out of static init.
std::u16string& LayoutOverride()
{
    static std::u16string s_path;
    return s_path;
}

// The control when it is of the wanted type code, null otherwise.
ControlBase* OfType(ControlBase* control, uint8_t code)
{
    return control && control->GetType() == code ? control : nullptr;
}

// "L,T" style text of an anchor value (horizontal 0/1/2 plus vertical 0/8/16).
void SetAnchorValue(ControlBase& control, uint32_t anchor)
{
    // Anchor 18 is 2 + 16 and gives "R,B"; 9 is 1 + 8 and gives "C,C"; 0 keeps "L,T".
    char text[4] = {'L', ',', 'T', 0};
    if ((anchor & 3u) == 1u)
        text[0] = 'C';
    else if ((anchor & 3u) == 2u)
        text[0] = 'R';
    if (anchor & 16u)
        text[2] = 'B';
    else if (anchor & 8u)
        text[2] = 'C';
    control.SetAnchor(text);
}
} // namespace

// Null or an empty path goes back to the default layout. The path is read in Initialize, so a
// change does not touch a layout that is already loaded.
void ToolTipManager::SetLayoutPath(const char16_t* path)
{
    LayoutOverride() = path ? path : u"";
}

std::u16string ToolTipManager::GetLayoutPath()
{
    std::u16string path = LayoutOverride().empty() ? std::u16string(kDefaultLayout) : LayoutOverride();
    if (path.size() > kMaxLayoutPath)
        path.resize(kMaxLayoutPath);
    return path;
}

ToolTipManager::ToolTipManager()
{
    m_TypeControls.reserve(kInlineTypes);
    LuaSystem::LiveObjects::Register(this, "ToolTipManager");
}

ToolTipManager::~ToolTipManager()
{
    // Unsubscribing comes first, so that no UI event reaches a manager that is being taken down.
    if (m_bSubscribed)
        Events::Unsubscribe<UIEvent::SystemUpdateUI>(
            Events::ListenerDelegate::Bind<&ToolTipManager::OnSystemUpdateUI>(this));
    // Deleted without a shut-down (the UI manager's destructor): the context still goes.
    Shutdown();
    LuaSystem::LiveObjects::UnregisterAll(this);
    m_DisplayCallbacks.clear();
}

// May be called again: the context is created once and then loaded anew with the current path and
// layer. Without a context nothing is registered, and the calls that test kRegistered do nothing.
void ToolTipManager::Initialize(uint32_t layer)
{
    m_uLayer = layer;
    if (!m_pContext)
    {
        m_pContext = ContextBase::Create();
        // Remembered so that Shutdown can tell whether the UI memory holding this context has been
        // released since.
        m_uMemGeneration = MemBlocksGeneration();
    }
    if (!m_pContext)
    {
        LogUI("ToolTipManager: no context for the tooltip layout\r\n");
        return;
    }
    const std::u16string path = GetLayoutPath();
    // The file name must be set before the context initialises, and the controls can be looked up
    // only after that.
    m_pContext->SetBaseFileName(path.c_str());
    m_pContext->Initialize();
    m_pContext->SetLayer(layer);
    RegisterFromContext();
    // A repeated Initialize must not subscribe again, since the destructor unsubscribes once.
    if (!m_bSubscribed)
    {
        Events::Subscribe<UIEvent::SystemUpdateUI, &ToolTipManager::OnSystemUpdateUI>(this);
        m_bSubscribed = true;
    }
}

// A second call does nothing, which lets the destructor call it after an explicit shut-down. The
// event subscription and the display callbacks stay until the destructor.
void ToolTipManager::Shutdown()
{
    if (!m_pContext)
        return;
    ContextBase* context = m_pContext;
    // The member is cleared before the context is taken down, so calls that arrive meanwhile find
    // no context and no controls.
    m_pContext = nullptr;
    // The controls go with the context.
    m_TypeControls.clear();
    m_pRoot = m_pStore = nullptr;
    m_pText = nullptr;
    m_pGrid = nullptr;
    m_uFlags &= ~kRegistered;
    m_pCurrentControl = m_pPendingControl = nullptr;
    m_uFlags &= ~kShowing;
    // Another manager released the UI memory, and the layout's controls with it.
    if (m_uMemGeneration != MemBlocksGeneration())
        return;
    // Reached only while the UI memory is still the one the context was created in; otherwise
    // dropping the pointers above is all that may be done.
    context->Shutdown();
    context->DestroyControl();
}

void ToolTipManager::Update(float dt)
{
    if (m_pContext)
        m_pContext->Update(dt);
}

void ToolTipManager::Render(Graphics::CommandStream* stream)
{
    Render(stream, 1.0f, 0.0f);
}

void ToolTipManager::Render(Graphics::CommandStream* stream, float valueA, float valueB)
{
    static const float kOne = 1.0f;
    if (m_pContext)
        m_pContext->Render(stream, ControlBase::NO_OFFSET, kOne, valueA, valueB);
}

void ToolTipManager::RegisterFromContext()
{
    if (!m_pContext)
        return;
    // A control that is missing or of another type is registered as null. The type check is what
    // makes the two casts below valid, and the later code tests these pointers before using them.
    ControlBase* root = OfType(m_pContext->InternalLookUpControl("ToolTipRoot"), AlphaAnim::kTypeCode);
    ControlBase* store = OfType(m_pContext->InternalLookUpControl("ToolTipStore"), SlideAnim::kTypeCode);
    ControlBase* text = OfType(m_pContext->InternalLookUpControl("ToolTipText"), ControlBase::TYPE_TEXT);
    ControlBase* grid = OfType(m_pContext->InternalLookUpControl("ToolTipGrid"), GridControl::kTypeCode);
    RegisterBasicControls(root, store, static_cast<TextControl*>(text), static_cast<GridControl*>(grid));
}

// Starts the type table afresh: types built earlier are forgotten, not destroyed, and must be
// built again. Null controls are accepted, and the manager still counts as registered.
void ToolTipManager::RegisterBasicControls(ControlBase* root, ControlBase* store, TextControl* text, GridControl* grid)
{
    m_TypeControls.clear();
    m_uFlags |= kRegistered;
    m_pRoot = root;
    m_pStore = store;
    m_pText = text;
    m_pGrid = grid;
    // Hash 0 stands for the plain text tooltip, so SetToolTipString can select it like a named
    // type.
    m_TypeControls.push_back(TypeEntry{0, grid});
}

// Tells a listed type whose control is gone from a type that was never listed; FindTypeControl
// returns null for both.
ToolTipManager::TypeEntry* ToolTipManager::FindEntry(uint32_t hash)
{
    for (TypeEntry& entry : m_TypeControls)
        if (entry.hash == hash)
            return &entry;
    return nullptr;
}

ControlBase* ToolTipManager::FindTypeControl(uint32_t hash) const
{
    for (const TypeEntry& entry : m_TypeControls)
        if (entry.hash == hash)
            return entry.control;
    return nullptr;
}

// To be called after the controls have raised their candidates. Activation, the animation reset
// and the callbacks run only when the control changes, while the position is renewed on each call
// as long as the tooltip shows.
void ToolTipManager::ProcessInput(const ZhqVector2& pointer)
{
    if (!(m_uFlags & kRegistered))
        return;
    if (m_pPendingControl != m_pCurrentControl)
    {
        m_pCurrentControl = m_pPendingControl;
        if (ControlBase* control = m_pCurrentControl)
        {
            // Set before the activation, because a control destroyed during it clears the flag
            // again through OnControlDestroyed; setting it afterwards would undo that.
            m_uFlags |= kShowing;
            control->ActivateToolTip();
            if (m_pRoot)
            {
                m_pRoot->SetHide(false);
                m_pRoot->BranchResetAnimation();
            }
            // The tooltip callback may have destroyed the control (it left current then).
            if (m_pCurrentControl == control)
                CallDisplayCallbacks(control);
        }
        else
        {
            if (m_pRoot)
                m_pRoot->SetHide(true);
            m_uFlags &= ~kShowing;
        }
    }
    // A candidate counts for one call only. A control that is not raised again before the next
    // call loses its tooltip there.
    m_pPendingControl = nullptr;
    if ((m_uFlags & kShowing) && m_pRoot)
    {
        m_pRoot->SetOffsetVal(pointer.x, pointer.y);
        Position();
    }
}

// Passes the control to the callbacks as a Lua object, in the order they were added. Entries
// without a state or a function are skipped.
void ToolTipManager::CallDisplayCallbacks(ControlBase* control)
{
    if (m_DisplayCallbacks.empty())
        return;
    // A copy: a callback may add or remove callbacks.
    const std::vector<Lua::Function> callbacks = m_DisplayCallbacks;
    // Held over the whole loop, since pushing the object and calling the functions both work on
    // Lua states.
    LuaSystem::ScopedLock lock;
    // One instance for every callback: when a callback destroys the control, the later ones
    // get an instance that resolves to nothing.
    Lua::Object self;
    for (const Lua::Function& callback : callbacks)
    {
        lua_State* state = callback.GetState();
        if (!state || !callback.IsFunction())
            continue;
        if (!self.HasRef())
        {
            // Done once, with the first usable callback and before any callback has run, so the
            // control still exists here. Later rounds use only the reference, not the pointer. The
            // pop removes the pushed value once the reference is taken.
            control->PushSelf(state);
            self = Lua::Object(state, -1);
            lua_pop(state, 1);
        }
        callback.Call({Lua::Argument(self)});
    }
}

// Places the control of the current type, using its own size, the screen size and the mouse
// position. A type whose control is gone leaves the placement as it was.
void ToolTipManager::Position()
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    ControlBase* control = FindTypeControl(m_uCurrentType);
    if (!manager || !control || !m_pRoot)
        return;
    const TZhqInt2 ui = manager->GetScreen().GetScreenSize();
    const ZhqVector2 screen(static_cast<float>(ui.i), static_cast<float>(ui.j));
    const ToolTipPlacement placement = ToolTipPlacement::Compute(manager->GetMouseState().position, control->GetSize(),
                                                                 screen, manager->IsMouseInputOn());
    SetAnchorValue(*control, placement.anchor);
    control->SetOffsetVal(placement.x, placement.y);
    // Comes last, so that the root works with the anchor and offset just set.
    m_pRoot->ReprocessAnchoring();
}

// The first enabled control wins until ProcessInput runs: raising A and then B keeps A. Null
// withdraws the candidate, so A, null, B ends with B.
void ToolTipManager::RaiseCandidate(ControlBase* control)
{
    if (!control)
    {
        m_pPendingControl = nullptr;
        return;
    }
    if (control->IsToolTipEnabled() && !m_pPendingControl)
        m_pPendingControl = control;
}

// Activates the current control again so that its tooltip content can change, without restarting
// the animation or calling the display callbacks. Other controls are ignored.
void ToolTipManager::RefreshControl(ControlBase* control)
{
    if (control && control == m_pCurrentControl)
        control->ActivateToolTip();
}

// Removes each pointer to the control that is kept here, as a later call would otherwise use freed
// memory. One control may match several of them, so the tests do not exclude each other.
void ToolTipManager::OnControlDestroyed(ControlBase* control)
{
    if (!control)
        return;
    if (control == m_pPendingControl)
        m_pPendingControl = nullptr;
    if (control == m_pCurrentControl)
    {
        m_pCurrentControl = nullptr;
        // When the root itself is the control being destroyed, it must not be called any more.
        if (m_pRoot && m_pRoot != control)
            m_pRoot->SetHide(true);
        m_uFlags &= ~kShowing;
    }
    // The layout's own controls can go without the manager (a reload of its watched file):
    // no pointer to them may stay behind.
    if (control == m_pRoot)
        m_pRoot = nullptr;
    if (control == m_pStore)
        m_pStore = nullptr;
    if (control == m_pText)
        m_pText = nullptr;
    if (control == m_pGrid)
        m_pGrid = nullptr;
    // The entry stays with a null control, so the type is still listed and can be selected, but
    // nothing is shown for it.
    for (TypeEntry& entry : m_TypeControls)
        if (entry.control == control)
            entry.control = nullptr;
}

// Hiding comes before showing: when both hashes are the same, as with SetToolTipString on plain
// text, the control must end up visible.
void ToolTipManager::ShowType(uint32_t hash)
{
    if (ControlBase* old = FindTypeControl(m_uCurrentType))
        old->SetHide(true);
    if (ControlBase* next = FindTypeControl(hash))
        next->SetHide(false);
    m_uCurrentType = hash;
}

// A name that was never built is ignored, and the tooltip keeps its current type.
void ToolTipManager::SelectType(uint32_t hash)
{
    if (!(m_uFlags & kRegistered) || hash == m_uCurrentType || !FindEntry(hash))
        return;
    ShowType(hash);
}

// Goes back to the plain text type, whatever type was selected before.
void ToolTipManager::SetToolTipString(const char* text)
{
    if (!(m_uFlags & kRegistered))
        return;
    ShowType(0);
    if (m_pText)
        m_pText->SetText(text);
    // Sized after the text is set, so that the grid fits the new text and not the previous one.
    if (m_pGrid)
        m_pGrid->DoAutoSize();
}

void ToolTipManager::SetToolTipType(const char* name)
{
    if (name)
        SelectType(HashName(name));
}

// Builds a named type from the element's first child; further children are ignored. A name already
// in the table is replaced, and the old control goes before the new one is built, so a failed
// build leaves the name unlisted.
void ToolTipManager::BuildToolTipType(const XML::Element& element, ContextBase* context)
{
    if (!(m_uFlags & kRegistered))
        return;
    XMLSerialization::Attribute attribute;
    const char* name = nullptr;
    uint32_t length = 0;
    // With the limit at 256, the longest name accepted has 255 characters.
    if (!element.FindAttribute(attribute, "Name") || !attribute.GetValueAscii(name, length) || !name ||
        length >= kMaxTypeName)
        return;
    XML::Element child;
    if (!element.GetFirstChild(child))
        return;
    // Without a store a type control would have no owner.
    if (!m_pStore)
    {
        LogUI("ToolTipType '%.*s': the tooltip layout has no store, the type is not built\r\n", int(length), name);
        return;
    }
    const uint32_t hash = HashName(name, length);
    for (size_t i = 0; i < m_TypeControls.size(); ++i)
    {
        if (m_TypeControls[i].hash != hash)
            continue;
        ControlBase* old = m_TypeControls[i].control;
        // The entry is erased before its control is destroyed, so the table never holds a dying
        // control. The erase shifts the later entries, which is why the loop ends after this
        // match.
        m_TypeControls.erase(m_TypeControls.begin() + static_cast<std::ptrdiff_t>(i));
        if (hash == m_uCurrentType)
            m_uCurrentType = 0;
        if (old)
            m_pStore->DestroyChild(old);
        break;
    }
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    ControlBase* control = manager ? manager->BuildControl(child, context) : nullptr;
    if (!control)
        return;
    control->Initialize();
    m_TypeControls.push_back(TypeEntry{hash, control});
    // The store takes the control as its child and owner; the table keeps only a pointer.
    m_pStore->AddChild(control);
    // Stays hidden until ShowType selects it, so that a new type does not appear beside the
    // current one.
    control->SetHide(true);
}

// A function that is already listed is not added again, so it runs once per tooltip and one
// removal is enough.
void ToolTipManager::AddToolTipDisplayCallback(Lua::Function callback)
{
    for (const Lua::Function& existing : m_DisplayCallbacks)
        if (existing.Equals(callback))
            return;
    m_DisplayCallbacks.push_back(callback);
}

void ToolTipManager::RemoveToolTipDisplayCallback(Lua::Function callback)
{
    for (auto it = m_DisplayCallbacks.begin(); it != m_DisplayCallbacks.end(); ++it)
        if (it->Equals(callback))
        {
            m_DisplayCallbacks.erase(it);
            // Returns at once, because the erase has made the iterator invalid.
            return;
        }
}

// Leaves the pending control alone: one that is raised before the next ProcessInput counts as new
// there and shows its tooltip again.
void ToolTipManager::ClearCurrent()
{
    m_pCurrentControl = nullptr;
    if (m_pRoot)
        m_pRoot->SetHide(true);
    m_uFlags &= ~kShowing;
}

bool ToolTipManager::IsTooltipShowing()
{
    return (m_uFlags & kShowing) != 0;
}

// An unknown name, or a type whose control is gone, leaves the table as it was.
void ToolTipManager::GetTypeControlTable(const char* name, Lua::Table table)
{
    if (!name)
        return;
    if (ControlBase* control = FindTypeControl(HashName(name)))
        control->ExposeTree(table, false);
}

void ToolTipManager::OnSystemUpdateUI(const void* record)
{
    const auto* data = static_cast<const UIEvent::UIE_SystemUpdateUIData*>(record);
    if (!data)
        return;
    // Unloading drops the control pointers before the context shuts down, but keeps the context
    // itself for a later reload. With kRegistered cleared, input, text and type calls do nothing
    // until then.
    if (data->m_iKind == UIEvent::UNLOAD)
    {
        m_TypeControls.clear();
        m_uFlags &= ~kRegistered;
        m_pRoot = m_pStore = nullptr;
        m_pText = nullptr;
        m_pGrid = nullptr;
        if (m_pContext)
            m_pContext->Shutdown();
    }
    else if (data->m_iKind == UIEvent::RELOAD_UI && m_pContext)
    {
        // The layout is loaded anew, so its controls must be looked up again. That also empties
        // the type table down to the plain text entry.
        m_pContext->Shutdown();
        m_pContext->Initialize();
        RegisterFromContext();
    }
}
} // namespace KilnUI
