/*
 * Runs a button and its popup as one control, with the open flag and the saved parent offset as
 * the shared state. BuildFromXML reads the parts and templates, Initialize links and sizes them,
 * BuildEntry fills the stack, and CalculateInternals then fits the popup around it. While closed,
 * each draw or input pass records where the parent put the control; once open, those saved values
 * place it. Input goes to the button, then the grid, then the closing rules. An entry click comes
 * back through EntryThunk to OnEntrySelected, which toggles the popup before it tells the
 * listeners.
 */
#include "KilnUI/Controls/PullDown/PullDownControl.h"

#include "KilnUI/Controls/Button/ButtonControlBase.h"
#include "KilnUI/Controls/PullDown/PullDownClosing.h"
#include "KilnUI/Controls/PullDown/PullDownPopup.h"
#include "KilnUI/Controls/Slider/SliderControl.h"
#include "KilnUI/Core/ChildList.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlFactory.h"
#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/ProtectedCall.h"
#include "Platform/NumberConversion.h"
#include "Types/List.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
constexpr uint8_t kSimplePullDownType = 34;
// Size bits that make the size relative to the parent's.
constexpr uint32_t kParentSized = 0x100 | 0x200;

// Up to 127 characters pass. A longer value may still have been written to the buffer, so callers
// must go by the result and not by the text.
bool ReadPullDownAttribute(const XML::Element& element, const char* name, char (&value)[kMaxAttributeLength])
{
    return ReadAttribute(element, name, value) && std::strlen(value) < PullDownControl::kMaxPullDownAttribute;
}

// "t", "T" or "1" at the start: there is no way to clear a bit from the layout.
bool PullDownTrue(const char* value)
{
    return value[0] == 't' || value[0] == 'T' || value[0] == '1';
}

// Refuses text with any byte of 0x80 or above. Otherwise strtoul stops at the first character that
// is no digit: "250px" gives 250, and text without digits gives 0 and still counts as read.
bool PlainUnsigned(const char* value, uint32_t& out)
{
    for (const char* c = value; *c; ++c)
        if (static_cast<unsigned char>(*c) >= 0x80)
            return false;
    out = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    return true;
}
} // namespace

PullDownControl* PullDownControl::Create()
{
    void* memory = GetClassCache(CacheId::PullDownControl).Take(sizeof(PullDownControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) PullDownControl();
    control->SetFlags(POOLED);
    return control;
}

PullDownControl::PullDownControl()
{
    m_eType = kTypeCode;
    m_Grid.SetOwner(this);
    LuaSystem::LiveObjects::Register(this, "PullDownControl");
}

PullDownControl::~PullDownControl()
{
    // The button is not in the child list, so it is destroyed here. The member is cleared first,
    // so nothing reached from the button's teardown finds it through this control, and the parent
    // link is cut for the same reason.
    if (m_pButton)
    {
        ControlBase* button = m_pButton;
        m_pButton = nullptr;
        button->ClearParentLink();
        button->DestroyControl();
    }
    // The parts are members: undo the links between them before they go, innermost first.
    m_Stack.DestroyAllChildren();
    m_ScrollPanel.RemoveChild(&m_Stack);
    m_Grid.RemoveChild(&m_ScrollPanel);
    m_SelectionCallback.Release();
}

PullDownControl* PullDownControl::Cast(ControlBase* control)
{
    // Both type codes end in the same static_cast, so a class that uses the simple code must
    // derive from PullDownControl.
    return control && IsPullDownTypeCode(control->GetType()) ? static_cast<PullDownControl*>(control) : nullptr;
}

bool PullDownControl::IsPullDownTypeCode(uint8_t type)
{
    return type == kTypeCode || type == kSimplePullDownType;
}

void PullDownControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::PullDownControl));
}

void PullDownControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<PullDownControl>(state, this);
}

uint32_t PullDownControl::GetMemSize()
{
    // The grid, scroll panel and stack are members, so sizeof already counts the three objects
    // themselves.
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(PullDownControl));
}

bool PullDownControl::RefuseIncomplete(ControlBase* control)
{
    PullDownControl* pullDown = Cast(control);
    // False for anything that is not a pull-down, so the check can be run on any control; only a
    // pull-down without a button is refused.
    if (!pullDown || pullDown->m_pButton)
        return false;
    const char* id = pullDown->GetID();
    LogUI("Pull-down \"%s\" has no button (a \"ButtonData\" block with a control): it is not built.\r\n", id ? id : "");
    return true;
}

void PullDownControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildCoreFromXML(element, context);
    ControlBase::BuildFromXML(element, context);
}

void PullDownControl::BuildCoreFromXML(const XML::Element& element, ContextBase* context)
{
    BuildFromStyle(element, context);
    // Kept as a plain pointer because BuildEntry builds templates with it later. The context must
    // still exist then.
    m_pContext = context;
    char value[kMaxAttributeLength];
    uint32_t threshold = 0;
    if (ReadAttribute(element, "ScrollThreshold", value) && PlainUnsigned(value, threshold))
        m_uScrollThreshold = threshold;
    // The second spelling is read only when the first is absent or too long. With
    // AutoSizePopUp="false" and AutoSizePopup="true" the bit therefore stays unset.
    if ((ReadPullDownAttribute(element, "AutoSizePopUp", value) ||
         ReadPullDownAttribute(element, "AutoSizePopup", value)) &&
        PullDownTrue(value))
        m_uFlags |= kAutoSizePopup;
    if (ReadPullDownAttribute(element, "AutoFlip", value) && PullDownTrue(value))
        m_uFlags |= kAutoFlip;
    if (ReadPullDownAttribute(element, "SpaceForScroll", value) && PullDownTrue(value))
        m_uFlags |= kSpaceForScroll;

    XML::Element block;
    XML::Element child;
    if (element.FindChild(block, "ButtonData") && block.GetFirstChild(child))
    {
        KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
        if (ControlBase* built =
                manager ? manager->BuildControl(child, context) : BuildControlFromElement(child, context))
        {
            // An earlier button goes only once its replacement has been built; if that build
            // fails, the old one stays in use.
            if (m_pButton)
                m_pButton->DestroyControl();
            m_pButton = built;
            // The destructor destroys the button itself, so it must not also count as owned by a
            // parent.
            built->ClearFlags(OWNED_BY_PARENT);
            AdoptPart(built);
        }
    }
    if (element.FindChild(block, "GridData"))
    {
        m_Grid.BuildFromXML(block, context);
        // The grid is a member, not an allocation of its own, so no parent may destroy it. The
        // same holds for the scroll panel and the stack below.
        m_Grid.ClearFlags(OWNED_BY_PARENT);
        // The offset from the layout, remembered because Open moves the grid when AutoFlip is set.
        m_GridHomeOffset = m_Grid.GetOffset();
    }
    m_Grid.SetOwner(this);
    if (element.FindChild(block, "ScrollPanelData"))
    {
        m_ScrollPanel.BuildFromXML(block, context);
        m_ScrollPanel.ClearFlags(OWNED_BY_PARENT);
    }
    if (element.FindChild(block, "StackData"))
    {
        m_Stack.BuildFromXML(block, context);
        m_Stack.ClearFlags(OWNED_BY_PARENT);
    }
    XML::Element next;
    // The step also runs after a continue. When no sibling is left, block takes the last value of
    // next, but found is already false and the loop ends before it is used.
    for (bool found = element.FindChild(block, "InstanceData"); found;
         found = block.FindNextSibling(next, "InstanceData"), block = next)
    {
        if (!ReadPullDownAttribute(block, "Name", value) || !block.GetFirstChild(child))
            continue;
        // Only the hash is stored, not the name, so names with equal hashes count as one template.
        // The stored element is the block's first child, the control to build.
        const uint32_t hash = HashName(value);
        bool known = false;
        for (const auto& entry : m_Templates)
            known = known || entry.first == hash;
        // Two templates of one name: the first stays.
        if (!known)
            m_Templates.emplace_back(hash, child);
    }
}

void PullDownControl::AdoptPart(ControlBase* part)
{
    // The button knows the pull-down as its parent but is not in its child list.
    ControlBase::AddChild(part);
    // Taken out through the list itself, which leaves the parent link in place. If it stayed in
    // the list, the base class's passes over the children would reach the button as well as the
    // explicit calls made here.
    if (m_pChildren)
    {
        const int32_t at = m_pChildren->Find(part);
        if (at >= 0)
            m_pChildren->RemoveAt(static_cast<uint32_t>(at));
    }
}

void PullDownControl::Initialize()
{
    // Must come first: the popup width, the button and the grid are all sized from m_Size below.
    if (m_pParent && (m_uLayoutFlags & kParentSized))
        ApplyParentSizing(GetSizeOfNextParentWhoDoesNotAutosize(m_pParent));
    // The parent checks let Initialize run again without adding the same part twice.
    if (m_ScrollPanel.GetParent() != &m_Grid)
        m_Grid.AddChild(&m_ScrollPanel);
    if (m_Stack.GetParent() != &m_ScrollPanel)
        m_ScrollPanel.AddChild(&m_Stack);
    m_ScrollPanel.SetAnchor("C,C");

    m_fScrollSpace = 0.0f;
    if (m_uFlags & kSpaceForScroll)
    {
        if (SliderControl* bar = m_ScrollPanel.GetScrollBar())
            m_fScrollSpace = PullDownScrollSpace(true, bar->GetOffset().x, bar->GetSize().x);
        // Moves the centred panel left by half the bar's space, in whole units: a space of 15
        // gives floor(7.5) = 7, so the offset is -7.
        m_ScrollPanel.SetOffsetVal(-std::floor(m_fScrollSpace * 0.5f), 0.0f);
    }
    // Needs the scroll space from above. CalculateInternals and BuildEntry read this width later,
    // so Initialize has to run before them.
    m_fPopupWidth = PullDownPopupWidth(m_Size.x, m_Grid.GetPadding().x, m_fScrollSpace);
    if (m_pButton)
    {
        m_pButton->SetSizeVal(m_Size.x, m_Size.y);
        m_pButton->Initialize();
        // A part that is no button type gets no callback, so clicking it does not toggle the
        // popup. The callback holds a plain pointer to this control.
        if (ButtonControlBase* button = ButtonControlBase::Cast(m_pButton))
            button->SetNativeCallback(BUTTON_eLClick, ButtonCallback{this, &PullDownControl::ToggleThunk});
    }
    m_ScrollPanel.SetSizeVal(m_fPopupWidth, m_ScrollPanel.GetSize().y);
    m_Grid.SetSizeVal(m_Size.x, m_Size.y);
    m_Grid.Initialize();
    ControlBase::Initialize();
    // A pull-down disabled by its layout passes the state on to the button built since.
    if (IsDisabled())
        SetDisabled(true);
}

// Works from the inside out, each step using the size set by the one before: stack, viewport,
// scroll panel, grid. It has to run again whenever the entries change.
void PullDownControl::CalculateInternals()
{
    m_Stack.CalculateSize();
    const ZhqVector2 stackSize = m_Stack.GetSize();
    const bool autoSize = (m_uFlags & kAutoSizePopup) != 0;
    const PullDownViewport viewport =
        MeasurePullDownViewport(stackSize.x, stackSize.y, m_uScrollThreshold, autoSize, m_fPopupWidth);
    // The panel takes the viewport's size, not the stack's, so a long list can scroll inside it.
    m_ScrollPanel.SetSizeVal(viewport.width, viewport.height);
    m_ScrollPanel.CalculateInternalSize();
    m_Grid.DoAutoSize();
    const float width =
        PullDownGridWidth(autoSize, m_Size.x, m_Grid.GetSize().x, m_fScrollSpace, m_Grid.GetPadding().x);
    // Replaces only the width; the height found by DoAutoSize stays. Anchoring is redone
    // afterwards because the size has changed since.
    m_Grid.SetSizeVal(width, m_Grid.GetSize().y);
    m_Grid.ReprocessAnchoring();
}

int32_t PullDownControl::UIHeight()
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (!manager)
        return 0;
    const float scale = manager->GetPixelScale();
    // Pixels divided by the pixel scale: 1440 pixels at a scale of 1.5 give 960 units. A scale of
    // zero or less counts as 1, which avoids a division by zero.
    const double height = static_cast<double>(manager->GetScreenSize().j) / (scale > 0.0f ? scale : 1.0f);
    return Platform::ClampToInt32(height);
}

void PullDownControl::Open()
{
    m_uFlags |= kOpen;
    if (m_uFlags & kAutoFlip)
    {
        PullDownOpening opening;
        opening.savedParentY = m_SavedParentOffset.y;
        opening.gridHeight = m_Grid.GetSize().y;
        opening.gridCurrentY = m_Grid.GetOffset().y;
        opening.gridRestY = m_GridRestOffset.y;
        opening.gridHomeX = m_GridHomeOffset.x;
        opening.gridHomeY = m_GridHomeOffset.y;
        opening.buttonHeight = m_pButton ? m_pButton->GetSize().y : 0.0f;
        opening.uiHeight = UIHeight();
        opening.offBottom = IsOffBottom();
        // Updated only when the last opening did not leave the grid in its off-bottom placement;
        // otherwise the moved offset would overwrite the resting one. The opening record above
        // already holds the earlier resting value.
        if (!opening.offBottom)
            m_GridRestOffset = m_Grid.GetOffset();
        const PullDownPlacement placement = PlacePullDownGrid(opening);
        m_Grid.SetOffsetVal(placement.gridX, placement.gridY);
        // Remembered across closing, because the next Open reads it through IsOffBottom.
        m_uFlags = placement.offBottom ? (m_uFlags | kOffBottom) : (m_uFlags & ~kOffBottom);
    }
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
        manager->PushModal(this, false);
}

void PullDownControl::Close()
{
    // Cleared before the pop, so code reached from PopModal already sees the pull-down as closed.
    m_uFlags &= ~kOpen;
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
        manager->PopModal(this);
    // Popping hides the control; its button stays in its parent.
    m_uFlags &= ~HIDDEN;
}

void PullDownControl::ToggleOpen()
{
    if (IsOpen())
        Close();
    else
        Open();
}

void PullDownControl::ForceClose()
{
    // Does nothing when closed, so PopModal is not called for a control that Open did not push.
    if (IsOpen())
        Close();
}

void PullDownControl::ToggleThunk(void* target, const ButtonCallbackData*)
{
    if (target)
        static_cast<PullDownControl*>(target)->ToggleOpen();
}

void PullDownControl::EntryThunk(void* target, const ButtonCallbackData* data)
{
    if (target && data)
        static_cast<PullDownControl*>(target)->OnEntrySelected(*data);
}

bool PullDownControl::ProcessInput(const InputStruct& input, const ZhqVector2& position)
{
    // Read once, because the button or the closing rules can change the flag during this call.
    const bool open = IsOpen();
    ZhqVector2 origin;
    if (open)
        origin = m_SavedParentOffset + m_AnchoredOffset + position;
    else
    {
        origin = m_AnchoredOffset + position;
        // Stops being updated while open, which keeps the popup at the place where it was opened.
        // With a parent position of (100, 40) and an anchored offset of (5, 0), the closed origin
        // is (105, 40), and an open pass with position (0, 0) gets the same point.
        m_SavedParentOffset = position;
    }
    // The button comes before the closing rules even while open, so a click on it can toggle the
    // popup shut.
    if (m_pButton && m_pButton->ProcessInput(input, origin))
        return true;
    if (!open)
        return ControlBase::ProcessInput(input, position);
    if (m_Grid.ProcessInput(input, origin))
        return true;
    bool over = false;
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
    {
        const ZhqVector2 pointer = manager->GetMousePos();
        // Tested with the same origin that the parts were given for input. Without a manager the
        // pointer counts as outside.
        over = m_Grid.TestHit(pointer, origin) || (m_pButton && m_pButton->TestHit(pointer, origin));
    }
    // A left press outside is consumed and the popup stays open; the release that follows closes
    // it and falls through to the base class below.
    switch (DecidePullDownClosing(input.GetMessageType(), input.GetKey(), over))
    {
    case PullDownInputOutcome::Close:
        Close();
        return true;
    case PullDownInputOutcome::Consume:
        return true;
    case PullDownInputOutcome::CloseAndContinue:
        Close();
        break;
    case PullDownInputOutcome::Pass:
        break;
    }
    // Closing may have led to this control's destruction. No member may be used then, so the input
    // is reported as taken.
    if (WasDestroyedInPass(this))
        return true;
    return ControlBase::ProcessInput(input, position);
}

void PullDownControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                             const float& scaleX, const float& scaleY)
{
    const bool open = IsOpen();
    ZhqVector2 origin;
    // While open, the position passed in is ignored and the saved one is used.
    if (open)
        origin = m_SavedParentOffset + m_AnchoredOffset;
    else
    {
        origin = m_AnchoredOffset + position;
        m_SavedParentOffset = position;
        m_fSavedScaleX = scaleX;
        m_fSavedScaleY = scaleY;
    }
    const float partAlpha = alpha * m_fAlpha;
    // Drawn before the button, so the button lies on top where they overlap.
    if (open)
        m_Grid.Render(stream, origin, partAlpha, m_fSavedScaleX, m_fSavedScaleY);
    if (m_pButton)
    {
        // The button keeps the clip it had in its parent, while the grid above is drawn without
        // one, so the popup can reach past the parent's edges.
        if (open && (m_uFlags & kClipRendered))
            m_pButton->ClipRender(stream, origin, partAlpha, m_fSavedScaleX, m_fSavedScaleY, m_SavedClip);
        else
            m_pButton->Render(stream, origin, partAlpha, open ? m_fSavedScaleX : scaleX,
                              open ? m_fSavedScaleY : scaleY);
    }
    // The scales are passed on by reference, so the base class gets local copies that do not
    // change if the members do.
    const float savedX = m_fSavedScaleX;
    const float savedY = m_fSavedScaleY;
    ControlBase::Render(stream, open ? m_SavedParentOffset : position, alpha, open ? savedX : scaleX,
                        open ? savedY : scaleY);
}

void PullDownControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                 const float& scaleX, const float& scaleY, const AABB& clip)
{
    const bool open = IsOpen();
    ZhqVector2 origin;
    if (open)
        origin = m_SavedParentOffset + m_AnchoredOffset + position;
    else
    {
        origin = m_AnchoredOffset + position;
        m_SavedParentOffset = position;
        m_fSavedScaleX = scaleX;
        m_fSavedScaleY = scaleY;
    }
    // Kept for Render, which gets no clip rectangle but needs this one for the button while the
    // popup is open.
    m_SavedClip = clip;
    m_uFlags |= kClipRendered;
    const float partAlpha = alpha * m_fAlpha;
    const float useX = open ? m_fSavedScaleX : scaleX;
    const float useY = open ? m_fSavedScaleY : scaleY;
    if (open)
        m_Grid.Render(stream, origin, partAlpha, useX, useY);
    if (m_pButton)
        m_pButton->ClipRender(stream, origin, partAlpha, useX, useY, clip);
    ControlBase::ClipRender(stream, position, alpha, useX, useY, clip);
}

void PullDownControl::Update(float dt)
{
    ControlBase::Update(dt);
    // The base update can end with this control destroyed, so the check must come before any
    // member is read.
    if (WasDestroyedInPass(this))
        return;
    if (IsOpen())
        m_Grid.Update(dt);
    if (m_pButton)
        m_pButton->Update(dt);
}

ControlBase* PullDownControl::BuildEntry(const char* name, const Lua::Table& table, ButtonControlBase** entryButton)
{
    // Cleared first, so every early return leaves the caller with null.
    if (entryButton)
        *entryButton = nullptr;
    if (!name)
        return nullptr;
    const XML::Element element = FindTemplate(name);
    if (!element.IsValid())
        return nullptr;
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    ControlBase* built =
        manager ? manager->BuildControl(element, m_pContext) : BuildControlFromElement(element, m_pContext);
    if (!built)
        return nullptr;
    // Makes the entry the stack's to destroy, which is how ClearEntries and the destructor get rid
    // of it.
    built->SetFlags(OWNED_BY_PARENT);
    m_Stack.AddChild(built);
    // ExposeTree needs a table it may modify, so it gets a second handle. Both refer to the same
    // Lua table, and the "Button" lookup below relies on that.
    Lua::Table exposed = table;
    if (table.IsValid())
        built->ExposeTree(exposed, false);
    built->Initialize();
    // Without a table there is no "Button" to look up, so the entry is built but selects nothing.
    if (!table.IsValid())
        return built;
    ButtonControlBase* button = nullptr;
    {
        LuaSystem::ScopedLock lock;
        const Lua::Object field = table.GetField("Button");
        lua_State* state = field.GetState();
        if (state && !field.IsNil() && field.Push())
        {
            button = TypeExposures::ToObject<ButtonControlBase>(state, -1);
            // Balances the successful Push; the object pointer was read while the value was still
            // on the stack.
            lua_pop(state, 1);
        }
    }
    if (button)
    {
        button->SetNativeCallback(BUTTON_eLClick, ButtonCallback{this, &PullDownControl::EntryThunk});
        // Only the width follows the popup; the button keeps its own height.
        if (m_uFlags & kAutoSizePopup)
            button->SetSizeVal(m_fPopupWidth, button->GetSize().y);
    }
    if (entryButton)
        *entryButton = button;
    return built;
}

XML::Element PullDownControl::FindTemplate(const char* name) const
{
    const uint32_t hash = HashName(name);
    for (const auto& entry : m_Templates)
        if (entry.first == hash)
            return entry.second;
    return XML::Element();
}

void PullDownControl::ClearEntries()
{
    // The popup keeps its old size until CalculateInternals runs.
    m_Stack.DestroyAllChildren();
}

void PullDownControl::OnEntrySelected(const ButtonCallbackData& incoming)
{
    // Comes before the callbacks, so they find the popup already closed and may open it again.
    ToggleOpen();
    ButtonCallbackData record = incoming;
    // Listeners get the pull-down here instead of the entry's button. The field's type does not
    // match the object, so they must cast it back before use.
    record.m_pButton = reinterpret_cast<ButtonControlBase*>(this);
    // A copy, because the callback may register another one or destroy this control while it runs.
    const ButtonCallback native = m_NativeSelection;
    if (native.m_pfnInvoker)
    {
        const ButtonCallbackData copy = record;
        native.m_pfnInvoker(native.m_pTarget, &copy);
        if (WasDestroyedInPass(this))
            return;
    }
    if (!m_SelectionCallback.HasRef())
        return;
    // Holds its own reference, so the function survives if the script replaces the callback during
    // the call.
    const Lua::Function callback = m_SelectionCallback;
    LuaSystem::ScopedLock lock;
    lua_State* state = callback.GetState();
    if (!state || !callback.IsFunction() || !callback.Push())
        return;
    // Three arguments in this order: the record's two values, then the pull-down. The count passed
    // to ProtectedCall must match them.
    lua_pushnumber(state, record.m_iVoid1);
    lua_pushnumber(state, record.m_iVoid2);
    PushSelf(state);
    LuaSystem::ProtectedCall(state, 3, 0);
}

void PullDownControl::SetDisabled(bool disabled)
{
    // The button is outside the child list, so the state has to be passed to it explicitly.
    if (m_pButton)
        m_pButton->SetDisabled(disabled);
    ControlBase::SetDisabled(disabled);
}

void PullDownControl::ExposeTree(Lua::Table& table, bool registerNames)
{
    if (m_pButton)
        m_pButton->ExposeTree(table, registerNames);
    // Each part is exposed by its own call: until Initialize links them, the panel and the stack
    // cannot be reached through the grid.
    m_Grid.ExposeTree(table, registerNames);
    m_ScrollPanel.ExposeTree(table, registerNames);
    m_Stack.ExposeTree(table, registerNames);
    ControlBase::ExposeTree(table, registerNames);
}

void PullDownControl::RegisterTreeToContext(ContextBase* context)
{
    if (m_pButton)
        m_pButton->RegisterTreeToContext(context);
    m_Grid.RegisterTreeToContext(context);
    m_ScrollPanel.RegisterTreeToContext(context);
    m_Stack.RegisterTreeToContext(context);
    ControlBase::RegisterTreeToContext(context);
}

void PullDownControl::GetCompoundChildren(Types::List<const ControlBase*>& list) const
{
    list.Clear();
    if (m_pButton)
        list.PushBack(m_pButton);
    // The panel and the stack are left out because they hang below the grid. IsCompoundChild must
    // accept the same controls as this list.
    list.PushBack(&m_Grid);
}

bool PullDownControl::IsCompoundChild(const ControlBase* child) const
{
    return child && (child == m_pButton || child == &m_Grid);
}
} // namespace KilnUI
