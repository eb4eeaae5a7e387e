/*
 * Runs a drag as a small state machine kept in the bits of m_uFlags. ProcessInput passes an
 * accepted press to BeginPress, which either waits in DRAG_PENDING or goes on to StartDrag; moves
 * then go to ReportDrag, and EndPress reports the drop and may start the snap-back slide. Releases
 * elsewhere arrive through a ForcedButtonUp subscription, taken at a press and dropped in a later
 * Update. Drag focus normally lasts from StartDrag to the drop, or to the end of the slide if
 * there is one. Handlers called from ReportDrag may destroy the control, so code after a report
 * checks for that or touches no member.
 */
#include "KilnUI/Controls/Drag/DragControl.h"

#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/TouchManager.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"
#include "Platform/NumberConversion.h"
#include "XMLSerialization/Element.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
// These are compared as plain integers with what InputStruct::GetMessageType returns, so a value
// cannot be renumbered here alone.
enum DragMessage : uint32_t
{
    kMouseMove = 12,
    kLButtonDown = 13,
    kLButtonUp = 14,
    kLButtonDoubleClick = 15,
    kRButtonDown = 16,
    kRButtonUp = 17,
    kRButtonDoubleClick = 18,
    kMButtonDown = 19,
    kMButtonUp = 20,
    kMButtonDoubleClick = 21,
    kPointerUpdate = 28,
    kPointerDown = 29,
    kPointerUp = 30,
    kPointerLeave = 33,
};

// The slide holds its target as an untyped pointer. The cast is valid because SetSnapBackSpeed
// stores a DragControl there, together with this function.
void SnapBackProgress(void* target, const AnimProgressRecord* record)
{
    static_cast<DragControl*>(target)->OnSnapBackProgress(record);
}

// Only the first character counts: "true", "T" and "10" read as true, while "0", "yes" and an
// empty string read as false.
bool DragReadsTrue(const char* text)
{
    return text[0] == 't' || text[0] == 'T' || text[0] == '1';
}
} // namespace

// Builds the slide in memory taken from its class cache. On null, SetSnapBackSpeed leaves the
// control without a slide, and a drop then stays where it was made.
DragSnapBack* DragSnapBack::Create()
{
    void* memory = GetClassCache(CacheId::DragControl_InternalSlideControl).Take(sizeof(DragSnapBack));
    if (!memory)
        return nullptr;
    auto* anim = ::new (memory) DragSnapBack();
    anim->SetFlags(POOLED);
    return anim;
}

void DragSnapBack::DestroyControl()
{
    // Has to name the same cache that Create took the memory from.
    DestroyAndReturn(GetClassCache(CacheId::DragControl_InternalSlideControl));
}

DragControl* DragControl::Create()
{
    void* memory = GetClassCache(CacheId::DragControl).Take(sizeof(DragControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) DragControl();
    control->SetFlags(POOLED);
    return control;
}

DragControl::DragControl()
{
    m_eType = kTypeCode;
    // Following the pointer is on from the start, so only a "DefaultDrag" attribute that reads
    // false turns it off.
    m_uFlags |= DEFAULT_DRAG;
    LuaSystem::LiveObjects::Register(this, "DragControl");
}

// Undoes each tie that would otherwise leave a pointer to this control behind: the event
// subscription, the drag focus, the mouse-over entry, the context's signal list and the slide's
// callback target.
DragControl::~DragControl()
{
    // Unsubscribes at once instead of setting STOP_LISTENING, because no further Update will come
    // to act on that bit.
    if (m_uFlags & LISTENING_FOR_RELEASE)
        StopListeningNow();
    if (HoldsDragFocus())
        ReleaseDragFocus();
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
        manager->RemoveMouseOver(this);
    if (m_pSignalContext)
        m_pSignalContext->RemoveChildControlToBeSignaled(this);
    if (m_pSnapBack)
        m_pSnapBack->DestroyControl();
    m_pSnapBack = nullptr;
}

void DragControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::DragControl));
}

void DragControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<DragControl>(state, this);
}

uint32_t DragControl::GetMemSize()
{
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(DragControl));
}

void DragControl::Initialize()
{
    ControlBase::Initialize();
    SetConsumeMouseButton(true);
    m_uMouseFlags |= MOUSE_NEEDS_MOUSE_OVER;
    // Running again with the same context changes nothing; with a new one the registration moves
    // over. m_pSignalContext remembers where the control is registered, so the removal goes to
    // that context even after m_pContext has changed.
    if (m_pContext && m_pContext != m_pSignalContext)
    {
        if (m_pSignalContext)
            m_pSignalContext->RemoveChildControlToBeSignaled(this);
        m_pContext->AddChildControlToBeSignaled(this);
        m_pSignalContext = m_pContext;
    }
}

void DragControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    // Each letter both accepts a button and makes it required: "LR" needs left and right held
    // together before a drag can begin. Other letters are skipped, and a value of 260 characters
    // or more is ignored. With no button accepted, no press starts a drag.
    if (ReadAttribute(element, "Buttons", value) && std::strlen(value) < kMaxDragAttribute)
    {
        for (const char* c = value; *c; ++c)
        {
            switch (*c)
            {
            case 'l':
            case 'L':
                m_uFlags |= ACCEPT_LEFT;
                m_uRequiredButtons |= LEFT_DOWN;
                break;
            case 'r':
            case 'R':
                m_uFlags |= ACCEPT_RIGHT;
                m_uRequiredButtons |= RIGHT_DOWN;
                break;
            case 'm':
            case 'M':
                m_uFlags |= ACCEPT_MIDDLE;
                m_uRequiredButtons |= MIDDLE_DOWN;
                break;
            default:
                break;
            }
        }
    }
    if (ReadAttribute(element, "DefaultDrag", value) && std::strlen(value) < kMaxDragAttribute)
        m_uFlags = DragReadsTrue(value) ? (m_uFlags | DEFAULT_DRAG) : (m_uFlags & ~DEFAULT_DRAG);
    if (ReadAttribute(element, "SnapBackSpeed", value))
        SetSnapBackSpeed(static_cast<float>(std::atof(value)));
    if (ReadAttribute(element, "DragThreshold", value))
    {
        const int64_t pixels = Platform::ParseInt64(value, nullptr);
        // Clamped rather than cast, which would wrap: a parsed -3 becomes 0, so the drag starts on
        // the press itself, and 5000000000 becomes UINT32_MAX.
        m_uDragThreshold = pixels < 0 ? 0u : (pixels > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(pixels));
    }
    ControlBase::BuildFromXML(element, context);
}

void DragControl::Update(float dt)
{
    // EndPress can run inside the ForcedButtonUp callback, so it only marks the subscription for
    // removal and the listener is dropped here, outside that call.
    if (m_uFlags & STOP_LISTENING)
        StopListeningNow();
    // The slide is not a child, so the base class does not update it; without this call a
    // snap-back would never move.
    if (m_pSnapBack)
        m_pSnapBack->Update(dt);
    ControlBase::Update(dt);
}

bool DragControl::ProcessInput(const InputStruct& input, const ZhqVector2& position)
{
    if (m_uFlags & DISABLED)
        return false;
    const uint32_t type = input.GetMessageType();
    // A pending or running drag takes input wherever the pointer is, since a fast move can leave
    // the control's area. Otherwise the mouse has to be over the control.
    bool live = (m_uFlags & (DRAG_PENDING | DRAGGING)) != 0;
    if (!live)
    {
        KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
        live = manager && TestHit(manager->GetMouseState().position, position);
    }
    // Presses and moves are not handled during a snap-back, but releases still reach EndPress
    // below, so the button bits stay correct.
    if (live && !(m_uFlags & SNAPPING_BACK))
    {
        uint32_t down = 0;
        switch (type)
        {
        case kPointerDown:
            // -1 means no pointer is tracked. A second finger put down while one is tracked does
            // not press this control, and its moves are passed over below.
            if (m_iTrackedPointer == -1 && (m_uFlags & ACCEPT_LEFT))
            {
                m_iTrackedPointer = input.GetTouchID();
                down = LEFT_DOWN;
            }
            break;
        case kLButtonDown:
        case kLButtonDoubleClick:
            down = (m_uFlags & ACCEPT_LEFT) ? uint32_t(LEFT_DOWN) : 0u;
            break;
        case kRButtonDown:
        case kRButtonDoubleClick:
            down = (m_uFlags & ACCEPT_RIGHT) ? uint32_t(RIGHT_DOWN) : 0u;
            break;
        case kMButtonDown:
        case kMButtonDoubleClick:
            down = (m_uFlags & ACCEPT_MIDDLE) ? uint32_t(MIDDLE_DOWN) : 0u;
            break;
        case kPointerUpdate:
        case kMouseMove:
        {
            if (type == kPointerUpdate && input.GetTouchID() != m_iTrackedPointer)
                break;
            const float x = float(input.GetX()), y = float(input.GetY());
            // Adding the two parts that BeginPress split gives back the point of the press.
            const ZhqVector2 press = m_PressOrigin + m_Start;
            if (m_uFlags & DRAG_PENDING)
            {
                const float threshold = float(m_uDragThreshold);
                // Tested on each axis alone and strictly: with a threshold of 4, a move of (4, 4)
                // still waits and (5, 0) starts the drag.
                if (std::fabs(x - press.x) > threshold || std::fabs(y - press.y) > threshold)
                {
                    // The pending bit is tested before DRAGGING, so leaving it set would start the
                    // drag again on the next move.
                    m_uFlags &= ~DRAG_PENDING;
                    return StartDrag();
                }
            }
            else if (m_uFlags & DRAGGING)
            {
                // The offset is the whole distance from the press, not a step since the last move:
                // a press at (130, 90) and a pointer at (150, 95) give (20, 5).
                if (m_uFlags & DEFAULT_DRAG)
                    SetOffsetVal(x - press.x, y - press.y);
                return ReportDrag(ZhqVector2(x, y), DRAG_DRAG);
            }
            break;
        }
        default:
            break;
        }
        if (down)
        {
            // The bit is set before the call because BeginPress compares the held buttons with the
            // required ones.
            m_uFlags |= down;
            return BeginPress(input, position);
        }
    }
    // Reached even when the pointer is off the control, so a button let go elsewhere still clears
    // its bit.
    switch (type)
    {
    case kLButtonUp:
    case kRButtonUp:
    case kMButtonUp:
    case kPointerUp:
    case kPointerLeave:
        return EndPress(input);
    default:
        // The children at this control's own parent origin.
        return ControlBase::ProcessInput(input, position);
    }
}

bool DragControl::BeginPress(const InputStruct& input, const ZhqVector2& position)
{
    // The flag keeps a second button from subscribing the same listener twice.
    if (!(m_uFlags & LISTENING_FOR_RELEASE))
    {
        Events::Subscribe<UIEvent::ForcedButtonUp, &DragControl::OnForcedButtonUp>(this);
        m_uFlags |= LISTENING_FOR_RELEASE;
    }
    // A press before the next update keeps the subscription it would have dropped.
    m_uFlags &= ~STOP_LISTENING;
    // A further press during a drag must not move the recorded origin.
    if (m_uFlags & (DRAG_PENDING | DRAGGING))
        return false;
    // With several required buttons, the press that completes the set goes on and supplies the
    // start point.
    if ((m_uFlags & m_uRequiredButtons) != m_uRequiredButtons)
        return false;
    // The press is split into the control's corner and the point within it. A parent origin of
    // (80, 40) and an anchored offset of (20, 10) give (100, 50); a press at (130, 90) then gives
    // a start of (30, 40).
    m_PressOrigin = position + m_AnchoredOffset;
    m_Start = ZhqVector2(float(input.GetX()), float(input.GetY())) - m_PressOrigin;
    if (m_uDragThreshold != 0 || (m_uFlags & SNAPPING_BACK))
    {
        m_uFlags |= DRAG_PENDING;
        return false;
    }
    return StartDrag();
}

bool DragControl::StartDrag()
{
    m_uFlags |= DRAGGING;
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
        manager->SetDragFocus(this);
    // The control has not followed the pointer yet, so this records the place it is leaving as the
    // end of the slide.
    if (m_pSnapBack)
        m_pSnapBack->SetEndVal(m_AnchoredOffset.x, m_AnchoredOffset.y);
    return ReportDrag(m_Start, DRAG_DOWN);
}

// Clears the released button and ends the drag once the required set is no longer complete.
// Returns true only when a running drag was dropped. kPointerLeave clears no button bit, so it
// does not break off a drag whose button is held.
bool DragControl::EndPress(const InputStruct& input)
{
    const uint32_t type = input.GetMessageType();
    if (type == kLButtonUp || type == kPointerUp)
    {
        bool release = type == kLButtonUp || input.GetTouchID() == m_iTrackedPointer;
        if (!release)
        {
            KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
            TouchManager* touch = manager ? manager->GetTouchManager() : nullptr;
            // The release of another pointer counts too when no touch point is left, so a missed
            // release cannot keep the left bit set.
            release = !touch || touch->GetTouchPointCount() == 0;
        }
        if (release)
        {
            m_uFlags &= ~LEFT_DOWN;
            m_iTrackedPointer = -1;
        }
    }
    else if (type == kRButtonUp)
        m_uFlags &= ~RIGHT_DOWN;
    else if (type == kMButtonUp)
        m_uFlags &= ~MIDDLE_DOWN;
    if (!(m_uFlags & kDownBits) && (m_uFlags & LISTENING_FOR_RELEASE))
        m_uFlags |= STOP_LISTENING;
    // Letting go of any one required button is enough: with "LR", releasing left ends the drag
    // while right is still down.
    if ((m_uFlags & m_uRequiredButtons) == m_uRequiredButtons)
        return false;
    m_uFlags &= ~DRAG_PENDING;
    // A press that never passed the threshold ends here without a report.
    if (!(m_uFlags & DRAGGING))
        return false;
    m_uFlags &= ~DRAGGING;
    // The slide runs from the drop point to the end set in StartDrag and keeps the drag focus
    // until OnSnapBackProgress sees it finish. Without a slide the focus is released now.
    if (m_pSnapBack)
    {
        m_pSnapBack->SetBeginVal(m_AnchoredOffset.x, m_AnchoredOffset.y);
        m_pSnapBack->SetToBeginning();
        m_pSnapBack->Play();
        m_uFlags |= SNAPPING_BACK;
    }
    else
        ReleaseDragFocus();
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // Comes last because the handler may destroy this control, and nothing after it reads a
    // member. The point is the manager's last mouse position, which ReportDrag also uses as the
    // previous one, so the deltas of a drop are 0.
    ReportDrag(manager ? manager->GetMouseState().lastPosition : ZhqVector2(0.0f, 0.0f), DRAG_DROP);
    return true;
}

void DragControl::OnForcedButtonUp(const void* record)
{
    if (!record)
        return;
    InputStruct input;
    // Copies the smaller of the two sizes, so neither record is overrun.
    std::memcpy(&input, static_cast<const UIEvent::UIE_InputData*>(record)->m_aRecord,
                sizeof input < sizeof(UIEvent::UIE_InputData) ? sizeof input : sizeof(UIEvent::UIE_InputData));
    // The scope lets WasDestroyedInPass tell whether a drop handler destroyed this control;
    // without that test the lines after it could read freed memory.
    ControlPassScope pass;
    EndPress(input);
    if (WasDestroyedInPass(this))
        return;
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // The focus can still be held here, by a slide or by buttons that remain down. A control
    // outside the visible hierarchy gives it up.
    if (manager && HoldsDragFocus() && !manager->IsInVisibleHierarchy(this))
        ReleaseDragFocus();
}

// Fills one record, calls the native handler, then the Lua callback of the same kind. The return
// value is the native handler's; what the Lua call returns is not used.
bool DragControl::ReportDrag(const ZhqVector2& point, DragKind kind)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    const ZhqVector2 previous = manager ? manager->GetMouseState().lastPosition : ZhqVector2(0.0f, 0.0f);
    DragStruct record;
    // While dragging, coordinates are relative to the press origin, and the normal values are
    // fractions of the control's size: a pointer at (150, 95) with origin (100, 50) and size (200,
    // 90) gives (50, 45) and (0.25, 0.5).
    record.CoordX = point.x - m_PressOrigin.x;
    record.CoordY = point.y - m_PressOrigin.y;
    record.NormalX = record.CoordX / m_Size.x;
    record.NormalY = record.CoordY / m_Size.y;
    // Previous minus current, so a move to the right is negative: from 140 to 150 gives -10.
    record.DeltaX = previous.x - point.x;
    record.DeltaY = previous.y - point.y;
    record.NormalDeltaX = record.DeltaX / m_Size.x;
    record.NormalDeltaY = record.DeltaY / m_Size.y;
    record.StartX = m_Start.x;
    record.StartY = m_Start.y;
    record.Control = this;
    record.Flags = kind;
    const char* id = GetID();
    record.ID = id ? id : "";

    ControlPassScope pass;
    bool result = false;
    if (m_Handler.Function)
        result = m_Handler.Function(m_Handler.Object, record);
    // The destroyed test has to come first, as m_Callbacks belongs to the control, and the range
    // test has to come before the index.
    if (WasDestroyedInPass(this) || kind >= kNumCallbacks || !m_Callbacks[kind].HasRef())
        return result;
    // A copy: the callback may destroy this control and its handles with it.
    const Lua::Function callback = m_Callbacks[kind];
    LuaSystem::ScopedLock lock;
    lua_State* state = callback.GetState();
    if (!state)
        return result;
    if (!callback.IsFunction())
    {
        LuaSystem::ReportError("Attempt to call a Lua::Function with an invalid function");
        return result;
    }
    // The record is reachable from Lua only for the length of the call.
    LuaSystem::LiveObjects::Register(&record, "DragStruct");
    TypeExposures::PushInstanceConst<DragStruct>(state, &record);
    // Takes the pushed record from the top of the stack; the pop after it leaves the stack as it
    // was before the push.
    const Lua::Object self(state, -1);
    lua_pop(state, 1);
    callback.Call({Lua::Argument(self)});
    LuaSystem::LiveObjects::UnregisterAll(&record);
    return result;
}

bool DragControl::HoldsDragFocus() const
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    return manager && manager->GetDragFocus() == this;
}

// Clears the focus only if this control has it, so callers need not check first and cannot take it
// from another control.
void DragControl::ReleaseDragFocus()
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (manager && manager->GetDragFocus() == this)
        manager->SetDragFocus(nullptr);
}

void DragControl::StopListeningNow()
{
    // The delegate must name the same method and object as the Subscribe call in BeginPress for
    // the listener to match.
    Events::Unsubscribe<UIEvent::ForcedButtonUp>(Events::ListenerDelegate::Bind<&DragControl::OnForcedButtonUp>(this));
    m_uFlags &= ~(LISTENING_FOR_RELEASE | STOP_LISTENING);
}

void DragControl::ComeToRest()
{
    // Cleared first, so that the two calls below work from the rest offset and not from the
    // dragged one.
    m_Offset = ZhqVector2(0.0f, 0.0f);
    ProcessAnchoring();
    CalculateVisibilityBox();
}

// Each progress step copies the slide's position to the control. At a progress of 1 the slide is
// over: the control takes its rest position and releases the focus. A null record counts as an
// ordinary step.
void DragControl::OnSnapBackProgress(const AnimProgressRecord* record)
{
    if (!m_pSnapBack)
        return;
    m_AnchoredOffset = m_pSnapBack->GetOffset();
    if (!record || record->Progress < 1.0f)
        return;
    m_uFlags &= ~SNAPPING_BACK;
    ComeToRest();
    ReleaseDragFocus();
}

void DragControl::FinishSnapBackQuietly()
{
    // Passing false skips the progress notification, so the closing steps of OnSnapBackProgress
    // are done here directly.
    if (m_pSnapBack)
        m_pSnapBack->SetToEnd(false);
    m_uFlags &= ~SNAPPING_BACK;
    ComeToRest();
    ReleaseDragFocus();
}

void DragControl::SetSnapBackSpeed(float speed)
{
    // Changing the speed replaces the slide object, which must not happen while it is playing.
    if (m_uFlags & SNAPPING_BACK)
        return;
    if (m_pSnapBack)
        m_pSnapBack->DestroyControl();
    m_pSnapBack = nullptr;
    // Written as a negated comparison so that NaN is turned away along with 0 and negative speeds.
    if (!(speed > 0.0f))
        return;
    m_pSnapBack = DragSnapBack::Create();
    if (!m_pSnapBack)
        return;
    m_pSnapBack->ProgressCallbackTarget = this;
    m_pSnapBack->ProgressCallback = &SnapBackProgress;
    m_pSnapBack->SetSpeed(speed);
    m_pSnapBack->SetCycleType(AnimControl::CYCLE_ONCE);
    // The new slide waits until EndPress plays it.
    m_pSnapBack->Stop();
}

void DragControl::StopSnapBack()
{
    if ((m_uFlags & SNAPPING_BACK) && m_pSnapBack)
        m_pSnapBack->SetToEnd(true);
}

// Also resets the press state, on enabling as well as disabling. A drag cut off this way reports
// no drop and starts no slide.
void DragControl::SetDisabled(bool disabled)
{
    if (disabled == IsDisabled())
        return;
    if (m_uFlags & DRAGGING)
        ReleaseDragFocus();
    // Disabled mid-slide: the slide is finished rather than left holding the control.
    if (disabled && (m_uFlags & SNAPPING_BACK))
        FinishSnapBackQuietly();
    ControlBase::SetDisabled(disabled);
    m_uFlags &= ~(kDownBits | DRAG_PENDING | DRAGGING);
    // Forgetting the pointer lets the next touch be tracked, even if the release of the old one
    // never arrives.
    m_iTrackedPointer = -1;
    if (m_uFlags & LISTENING_FOR_RELEASE)
        m_uFlags |= STOP_LISTENING;
}

void DragControl::SetHide(bool hide)
{
    if (hide && HoldsDragFocus())
    {
        ReleaseDragFocus();
        if (m_pSnapBack)
            m_pSnapBack->SetToEnd(false);
    }
    // Hidden mid-slide: ending the slide without its notification would leave the control
    // snapping back for ever and refusing presses; it comes to rest instead.
    if (hide && (m_uFlags & SNAPPING_BACK))
        FinishSnapBackQuietly();
    ControlBase::SetHide(hide);
}

// Signals come through the registration made in Initialize. Only signal 0 with bit 4 set in the
// value and a true flag has an effect here.
void DragControl::OnContextSignal(uint32_t signal, uint32_t value, bool flag)
{
    if (signal == 0 && (value & 4) && flag)
        ReleaseDragFocus();
}

void DragControl::RegisterCallback(uint32_t kind, Lua::Function callback)
{
    if (kind >= kNumCallbacks)
    {
        LuaSystem::ReportError("DragControl::RegisterCallback: kind %u is not 0, 1 or 2", kind);
        return;
    }
    // Replaces any earlier callback of this kind. ReportDrag indexes the same array with its
    // DragKind, so the kinds and the slots must stay in step.
    m_Callbacks[kind] = callback;
}

void DragControl::ClearCallback(uint32_t kind)
{
    if (kind >= kNumCallbacks)
    {
        LuaSystem::ReportError("DragControl::ClearCallback: kind %u is not 0, 1 or 2", kind);
        return;
    }
    // An empty function holds no reference, which ReportDrag tests for, so only the native handler
    // is called for this kind afterwards.
    m_Callbacks[kind] = Lua::Function();
}

void DragControl::RenderOnTop(Graphics::CommandStream* stream, const ZhqVector2& position, float alpha, float scaleX,
                              float scaleY)
{
    // Without a drag layer the control stays in its own stream, still unclipped.
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    Graphics::CommandStream* top = manager ? manager->GetNamedLayerStream(KilnUI_UIManager::kDragLayer) : nullptr;
    ControlBase::Render(top ? top : stream, position, alpha, scaleX, scaleY);
}

void DragControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                         const float& scaleX, const float& scaleY)
{
    // The slide back is drawn on top as well, so the control does not drop behind its neighbours
    // before it has come to rest.
    if (m_uFlags & (DRAGGING | SNAPPING_BACK))
        RenderOnTop(stream, position, alpha, scaleX, scaleY);
    else
        ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

void DragControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                             const float& scaleX, const float& scaleY, const AABB& clip)
{
    // The clip box is left out while the control is dragged or slides back, so it stays visible
    // beyond the edges of a clipping parent.
    if (m_uFlags & (DRAGGING | SNAPPING_BACK))
        RenderOnTop(stream, position, alpha, scaleX, scaleY);
    else
        ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}
} // namespace KilnUI
