/*
 * Turns mouse and touch messages into visual states and into native and Lua callbacks.
 * ProcessInput tests the hit and passes the message to the mouse or touch handler; a press sets a
 * track bit and joins the forced-release event, and a release counts only while that bit is set.
 * Update repeats callbacks for held presses and drops the event joins left over from a forced
 * release or a camera drag. A callback may destroy the button, so WasDestroyedInPass must be asked
 * before members are used again after one.
 */
#include "KilnUI/Controls/Button/ButtonControlBase.h"

#include "KilnUI/Contexts/LuaContext.h"
#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/TouchManager.h"
#include "KilnUI/Managers/TutorialManager.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"
#include "LuaVM/LuaVM.h"

#include <cstdlib>
#include <cstring>

namespace KilnUI
{
namespace
{
// Message codes as InputStruct reports them. ProcessInput sorts them by range, 12 to 23 as mouse
// and 24 to 38 as touch, so the values matter and not just the names.
enum InputType : uint8_t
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
    kMouseWheel = 22,
    kMouseLast = 23,
    kPointerUpdate = 28,
    kPointerDown = 29,
    kPointerUp = 30,
    kPointerWheel = 37,
};

KilnUI_UIManager* Manager()
{
    return KilnUI_UIManager::GetGlobal();
}

ZhqVector2 Pointer()
{
    const KilnUI_UIManager* manager = Manager();
    return manager ? manager->GetMouseState().position : ZhqVector2();
}

bool TouchEnabled()
{
    const KilnUI_UIManager* manager = Manager();
    return manager && manager->IsTouchEnabled();
}

bool GestureStarted()
{
    const KilnUI_UIManager* manager = Manager();
    const TouchManager* touch = manager ? manager->GetTouchManager() : nullptr;
    return touch && touch->IsAnyGestureStarted();
}
} // namespace

// Cast relies on this list for an unchecked static_cast, so a code may stand here only if its
// class derives from ButtonControlBase. A new button class is not recognised until its code is
// added.
bool ButtonControlBase::IsButtonTypeCode(uint8_t type)
{
    return type == 1 || type == 13 || type == 17 || type == 19 || type == 21 || type == 22 || type == 23;
}

// Each axis is placed alone, and centring wins when both the centre and the far-edge bit are set.
// For box width 100, label width 40 and offset 5, x is 5 by default, 5 + 30 = 35 centred and 100 -
// 40 - 5 = 55 at the right, where the offset counts inwards.
ZhqVector2 ButtonControlBase::PlaceLabel(const ZhqVector2& box, const ZhqVector2& label, const ZhqVector2& offset,
                                         uint8_t anchor)
{
    ZhqVector2 at = offset;
    if (anchor & kTextCentreX)
        at.x += (box.x - label.x) * 0.5f;
    else if (anchor & kTextRight)
        at.x = box.x - label.x - offset.x;
    if (anchor & kTextCentreY)
        at.y += (box.y - label.y) * 0.5f;
    else if (anchor & kTextBottom)
        at.y = box.y - label.y - offset.y;
    return at;
}

ButtonControlBase* ButtonControlBase::Cast(ControlBase* control)
{
    if (!control)
        return nullptr;
    return IsButtonTypeCode(control->GetType()) ? static_cast<ButtonControlBase*>(control) : nullptr;
}

ButtonControlBase::ButtonControlBase()
{
    m_uMouseFlags |= MOUSE_CONSUME_BUTTON | MOUSE_NEEDS_MOUSE_OVER;
    LuaSystem::LiveObjects::Register(this, "ButtonControlBase");
}

// Every counted join is undone, because the event system would otherwise keep a delegate to a
// destroyed object. The manager's mouse-over entry is removed for the same reason.
ButtonControlBase::~ButtonControlBase()
{
    while (m_iForcedJoins > 0)
        LeaveForced();
    while (m_iDragJoins > 0)
        LeaveDrag();
    if (HasMouseOver())
        if (KilnUI_UIManager* manager = Manager())
            manager->RemoveMouseOver(this);
    for (Lua::Function& callback : m_LuaCallbacks)
        callback.Release();
}

// Joins are counted, not flagged: a second mouse button pressed during a press joins again, and
// each release leaves once.
void ButtonControlBase::JoinForced()
{
    Events::Subscribe<UIEvent::ForcedButtonUp, &ButtonControlBase::OnForcedButtonUp>(this);
    ++m_iForcedJoins;
}

// Leaving without a join does nothing, so release paths may call this without knowing whether a
// press joined.
void ButtonControlBase::LeaveForced()
{
    if (m_iForcedJoins <= 0)
        return;
    Events::Unsubscribe<UIEvent::ForcedButtonUp>(
        Events::ListenerDelegate::Bind<&ButtonControlBase::OnForcedButtonUp>(this));
    --m_iForcedJoins;
}

void ButtonControlBase::JoinDrag()
{
    Events::Subscribe<UIEvent::DragCamera, &ButtonControlBase::OnDragCamera>(this);
    ++m_iDragJoins;
}

void ButtonControlBase::LeaveDrag()
{
    if (m_iDragJoins <= 0)
        return;
    Events::Unsubscribe<UIEvent::DragCamera>(Events::ListenerDelegate::Bind<&ButtonControlBase::OnDragCamera>(this));
    --m_iDragJoins;
}

// Used on the mouse release paths; with touch disabled the drag joins are left as they are.
void ButtonControlBase::LeaveDragIfTouch()
{
    if (TouchEnabled())
        LeaveDrag();
}

void ButtonControlBase::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<ButtonControlBase>(state, this);
}

void ButtonControlBase::Initialize()
{
    ControlBase::Initialize();
    // The constant, not the disabled index: a button built disabled shows state 3.
    if (IsDisabled())
        m_iVisState = VIS_DISABLED;
    // A virtual call, so a derived class can bring its picture in line with the starting state.
    SetVisState(m_iVisState);
}

void ButtonControlBase::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildButtonFromXML(element, context);
}

// Kept apart from BuildFromXML so that a derived class can read its own attributes first and then
// call this directly. "CallOnHold" and "Disabled" can only switch their flags on; a false value
// changes nothing.
void ButtonControlBase::BuildButtonFromXML(const XML::Element& element, ContextBase* context)
{
    char value[kMaxAttributeLength];
    if (ReadAttribute(element, "Void1", value))
        m_iVoid1 = ParseInt(value);
    if (ReadAttribute(element, "Void2", value))
        m_iVoid2 = ParseInt(value);
    if (ReadAttribute(element, "CallOnHold", value) && ParseBool(value))
        m_uButtonFlags |= CALL_ON_HOLD;
    if (ReadAttribute(element, "Disabled", value) && ParseBool(value))
        m_uFlags |= DISABLED;
    if (ReadAttribute(element, "DisabledCallbacks", value))
        m_bReceiveCallbacksIfDisabled = ParseBool(value);
    if (ReadAttribute(element, "States", value))
    {
        UIToken token;
        // Text without a usable token gives 0, which SetSelected handles in its default branch.
        m_iStates = SplitUITokens(value, &token, 1) == 1 ? static_cast<int32_t>(TokenToInt64(token)) : 0;
    }
    // Text that does not start with a number gives 0, which DoCallback treats as no sound.
    if (ReadAttribute(element, "SoundID", value))
        m_uSoundID = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    ControlBase::BuildFromXML(element, context);
}

void ButtonControlBase::SetCallOnHold(bool on)
{
    m_uButtonFlags = on ? (m_uButtonFlags | CALL_ON_HOLD) : (m_uButtonFlags & ~CALL_ON_HOLD);
}

// Only stores the index; derived classes override it to change what is drawn.
void ButtonControlBase::SetVisState(int32_t state)
{
    m_iVisState = state;
}

// A kind out of range is ignored, and passing an empty callback clears the slot.
void ButtonControlBase::SetNativeCallback(int32_t kind, const ButtonCallback& callback)
{
    if (kind >= 0 && kind < kNumButtonCallbacks)
        m_NativeCallbacks[kind] = callback;
}

const ButtonCallback& ButtonControlBase::GetNativeCallback(int32_t kind) const
{
    // Static, so the reference returned for a kind out of range stays valid after the call.
    static constexpr ButtonCallback kEmpty{};
    return kind >= 0 && kind < kNumButtonCallbacks ? m_NativeCallbacks[kind] : kEmpty;
}

// The kind is unsigned here, so a negative number converted by the caller becomes huge and fails
// the one range test.
void ButtonControlBase::RegisterCallback(uint32_t kind, const Lua::Function& callback)
{
    if (kind < static_cast<uint32_t>(kNumButtonCallbacks))
        m_LuaCallbacks[kind] = callback;
}

void ButtonControlBase::ClearCallback(uint32_t kind)
{
    if (kind < static_cast<uint32_t>(kNumButtonCallbacks))
        m_LuaCallbacks[kind].Release();
}

bool ButtonControlBase::HasLuaCallback(int32_t kind) const
{
    return kind >= 0 && kind < kNumButtonCallbacks && m_LuaCallbacks[kind].HasRef();
}

// Runs the native callback first, then the Lua one, then queues the click sound if either slot
// held something to call. A negative kind is ignored and one above 10 is treated as 10.
void ButtonControlBase::DoCallback(int32_t kind)
{
    if (kind < 0)
        return;
    const int32_t k = kind > 10 ? 10 : kind;
    // Everything the steps after a call need is read first: a callback may destroy the button.
    const uint32_t sound = m_uSoundID;
    bool called = false;
    // Copied, because the callback may replace its own slot or destroy the button while it runs.
    const ButtonCallback native = m_NativeCallbacks[k];
    if (native.IsSet())
    {
        called = true;
        // A slot with a target but no function counts as set, but there is nothing to call.
        if (native.m_pfnInvoker)
        {
            const ButtonCallbackData data{this, m_iVoid1, m_iVoid2, k};
            native.m_pfnInvoker(native.m_pTarget, &data);
        }
    }
    // The native callback may have destroyed the button, in which case the Lua slot must not be
    // read.
    if (!WasDestroyedInPass(this) && m_LuaCallbacks[k].HasRef())
    {
        // Function, arguments and pointer position are taken as locals, so the call does not
        // depend on the button outliving it.
        const Lua::Function callback = m_LuaCallbacks[k];
        const int32_t void1 = m_iVoid1;
        const int32_t void2 = m_iVoid2;
        const ZhqVector2 last = m_LastPointer;
        // Taken before the Lua state is looked at and held through the call.
        LuaSystem::ScopedLock lock;
        lua_State* state = callback.GetState();
        if (state && callback.IsFunction())
        {
            called = true;
            const Lua::Object self = SelfObject(state);
            callback.Call({Lua::Argument(void1), Lua::Argument(void2), Lua::Argument(self),
                           Lua::Argument(static_cast<double>(last.x)), Lua::Argument(static_cast<double>(last.y))});
        }
    }
    // Kinds above 7 stay silent, and so does sound id 0. Only locals are used, so the sound is
    // queued even when a callback destroyed the button.
    if (called && k <= 7 && sound != 0)
        if (auto record = Events::Queue<UIEvent::ControlAudio>())
            record->m_uAudioId = sound;
}

// Returns true when the message is used up. The base walk goes first and may consume the message
// before this button sees it. The handlers' own results are dropped: DoConsumeMouse decides from
// the message type and the hit.
bool ButtonControlBase::ProcessInput(const InputStruct& input, const ZhqVector2& position)
{
    if (BaseProcessInput(input, position))
        return true;
    // True also stands for a destroyed button, so the walk stops without touching it again.
    if (WasDestroyedInPass(this))
        return true;
    bool hit = TestHit(Pointer(), position);
    // While a tutorial runs, a button outside every highlighted branch acts as if the pointer
    // missed it (the walk above left the marker set only inside such a branch).
    if (hit && !(m_uFlags & TUTORIAL_HIGHLIGHT))
    {
        KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
        if (manager && (manager->flags & KilnUI_UIManager::kFlagTutorialMode) &&
            !manager->GetTutorialManager().insideHighlight)
            hit = false;
    }
    const auto type = static_cast<uint8_t>(input.GetMessageType());
    if (type >= kMouseMove && type <= kMouseLast)
        ProcessMouseInput(input, hit, position);
    else if (type >= 24 && type <= 38)
        ProcessTouchInput(input, hit, position);
    if (WasDestroyedInPass(this))
        return true;
    return DoConsumeMouse(type, hit);
}

// The forced-release event lets a press end when the release does not reach this button. A
// disabled button that still receives callbacks joins too but keeps its disabled look.
void ButtonControlBase::BeginPress()
{
    JoinForced();
    if (!IsDisabled())
        SetVisState(m_iDownIndex);
}

// Stores the pointer relative to the button's top left corner, the position Lua callbacks receive.
// Pointer x 130, parent origin 100 and anchored offset 10 give 20.
void ButtonControlBase::StorePointer(const ZhqVector2& parentOrigin)
{
    const ZhqVector2 pointer = Pointer();
    m_LastPointer =
        ZhqVector2(pointer.x - parentOrigin.x - m_AnchoredOffset.x, pointer.y - parentOrigin.y - m_AnchoredOffset.y);
}

// Shared end of a mouse press. A release outside the button sends no click, and it gives up the
// mouse-over only when no other mouse button is still tracked.
bool ButtonControlBase::ReleaseMouse(uint32_t trackBit, int32_t kind, bool hit, const ZhqVector2& parentOrigin,
                                     bool call)
{
    LeaveForced();
    LeaveDragIfTouch();
    // Cleared before GrantedMouseOver runs, which would otherwise still count this button as held
    // and could choose the down state.
    m_uButtonFlags &= ~trackBit;
    if (!hit)
    {
        if (!(m_uButtonFlags & TRACK_MOUSE))
            LostMouseOver();
        return false;
    }
    // Stored before any callback, because GrantedMouseOver already sends one and DoCallback passes
    // this position on.
    StorePointer(parentOrigin);
    GrantedMouseOver();
    if (WasDestroyedInPass(this))
        return true;
    if (call)
        DoCallback(kind);
    return true;
}

bool ButtonControlBase::ProcessMouseInput(const InputStruct& input, bool hit, const ZhqVector2& parentOrigin)
{
    const auto type = static_cast<uint8_t>(input.GetMessageType());
    // A disabled button ignores clicks over it unless it was set to receive callbacks while
    // disabled.
    if (hit && IsDisabled() && !m_bReceiveCallbacksIfDisabled && type != kMouseMove && type != kMouseWheel)
        return false;
    // A press needs the mouse-over as well as the hit, so being under the pointer is not enough
    // when another control holds the mouse-over.
    const bool pressable = HasMouseOver() && hit;
    switch (type)
    {
    case kLButtonDown:
        if (!pressable)
            return false;
        m_uButtonFlags |= TRACK_LEFT;
        BeginPress();
        // In hold mode the first click goes out on the press; the release then sends none, and
        // Update supplies the repeats.
        if (m_uButtonFlags & CALL_ON_HOLD)
            DoCallback(BUTTON_eLClick);
        return false;
    case kRButtonDown:
    case kMButtonDown:
        if (!pressable)
            return false;
        m_uButtonFlags |= type == kRButtonDown ? TRACK_RIGHT : TRACK_MIDDLE;
        BeginPress();
        return true;
    case kLButtonDoubleClick:
        if (!pressable)
            return false;
        m_uButtonFlags |= TRACK_LEFT;
        BeginPress();
        DoCallback(BUTTON_eLDblClick);
        if (WasDestroyedInPass(this))
            return true;
        // In hold mode a click is due on the press, so a double click without a native handler of
        // its own also counts as one more click.
        if ((m_uButtonFlags & CALL_ON_HOLD) && !m_NativeCallbacks[BUTTON_eLDblClick].IsSet() &&
            m_NativeCallbacks[BUTTON_eLClick].IsSet())
            DoCallback(BUTTON_eLClick);
        return true;
    case kRButtonDoubleClick:
    case kMButtonDoubleClick:
    {
        const int32_t kind = type == kRButtonDoubleClick ? BUTTON_eRDblClick : BUTTON_eMDblClick;
        // Without a native callback the second press is not tracked at all, so its release is
        // ignored too.
        if (!pressable || !m_NativeCallbacks[kind].IsSet())
            return false;
        m_uButtonFlags |= type == kRButtonDoubleClick ? TRACK_RIGHT : TRACK_MIDDLE;
        BeginPress();
        DoCallback(kind);
        return true;
    }
    case kLButtonUp:
        if (!(m_uButtonFlags & TRACK_LEFT))
            return false;
        // Hold timing is reset before the release is handled, so the next press starts with the
        // full delay.
        m_uButtonFlags &= ~REPEATING;
        m_fHoldTimer = 0.0f;
        return ReleaseMouse(TRACK_LEFT, BUTTON_eLClick, hit, parentOrigin, !(m_uButtonFlags & CALL_ON_HOLD));
    case kRButtonUp:
        if (!(m_uButtonFlags & TRACK_RIGHT))
            return false;
        return ReleaseMouse(TRACK_RIGHT, BUTTON_eRClick, hit, parentOrigin, true);
    case kMButtonUp:
        if (!(m_uButtonFlags & TRACK_MIDDLE))
            return false;
        return ReleaseMouse(TRACK_MIDDLE, BUTTON_eMClick, hit, parentOrigin, true);
    default:
        return false;
    }
}

// A pointer-down starts tracking and a pointer-up over the button sends the tap. Updates and wheel
// messages change nothing here.
bool ButtonControlBase::ProcessTouchInput(const InputStruct& input, bool hit, const ZhqVector2& parentOrigin)
{
    const auto type = static_cast<uint8_t>(input.GetMessageType());
    if (hit && IsDisabled() && type != kPointerUpdate && type != kPointerWheel)
        return false;
    if (type == kPointerDown)
    {
        // A gesture already under way owns the touch, so no press begins.
        if (!hit || GestureStarted())
            return false;
        m_uButtonFlags |= TRACK_TOUCH;
        // Leaving before joining keeps a repeated pointer-down without a pointer-up from adding
        // another join to either event.
        LeaveForced();
        JoinForced();
        LeaveDrag();
        JoinDrag();
        // The pressed look appears only when a tap would reach a callback.
        if (m_NativeCallbacks[BUTTON_eTap].IsSet() || m_LuaCallbacks[BUTTON_eTap].HasRef())
            SetVisState(m_iDownIndex);
        return true;
    }
    if (type != kPointerUp || !(m_uButtonFlags & TRACK_TOUCH))
        return false;
    LeaveForced();
    LeaveDrag();
    // Cleared before the mouse-over calls below, so they see the touch as ended.
    m_uButtonFlags &= ~(TRACK_TOUCH | REPEATING);
    m_fHoldTimer = 0.0f;
    if (!hit)
    {
        LostMouseOver();
        return false;
    }
    StorePointer(parentOrigin);
    GrantedMouseOver();
    // In hold mode taps come from Update's repeats, so the release sends none.
    if (WasDestroyedInPass(this) || (m_uButtonFlags & CALL_ON_HOLD))
        return true;
    // Read before the tap callback, which may destroy the button. The type is tested first because
    // the flag has this meaning only for a Lua context.
    ContextBase* context = m_pContext;
    const bool unify =
        context && context->GetType() == TYPE_LUA_CONTEXT && (context->GetFlags() & LuaContext::UNIFY_CLICK_AND_TAP);
    DoCallback(BUTTON_eTap);
    // A context that unifies click and tap gets both callbacks, tap first, so a handler for clicks
    // alone also answers touch.
    if (unify && !WasDestroyedInPass(this))
        DoCallback(BUTTON_eLClick);
    return true;
}

// Ends a press without a click. It clears the track bit of the released button, and only when no
// bit is left does the button return to its normal look.
void ButtonControlBase::OnForcedButtonUp(const void* record)
{
    if (!record)
        return;
    InputStruct input;
    std::memcpy(&input, static_cast<const UIEvent::UIE_InputData*>(record)->m_aRecord,
                sizeof input < sizeof(UIEvent::UIE_InputData) ? sizeof input : sizeof(UIEvent::UIE_InputData));
    switch (input.GetMessageType())
    {
    case kLButtonUp:
        m_uButtonFlags &= ~TRACK_LEFT;
        LeaveDragIfTouch();
        break;
    case kRButtonUp:
        m_uButtonFlags &= ~TRACK_RIGHT;
        break;
    case kMButtonUp:
        m_uButtonFlags &= ~TRACK_MIDDLE;
        break;
    case kPointerUp:
        if (m_uButtonFlags & TRACK_TOUCH)
        {
            LeaveForced();
            LeaveDrag();
            m_uButtonFlags &= ~TRACK_TOUCH;
        }
        break;
    default:
        break;
    }
    if (!(m_uButtonFlags & TRACK_ANY))
    {
        // Mouse cases keep their forced-release join here; this flag makes Update drop it. It is
        // set before LostMouseOver, whose callback may destroy the button.
        m_uButtonFlags |= PENDING_RELEASE;
        LostMouseOver();
    }
}

// A camera drag cancels the presses in progress: with the track bits gone, the later release is
// ignored and sends no click or tap.
void ButtonControlBase::OnDragCamera(const void*)
{
    m_uButtonFlags &= ~TRACK_ANY;
    m_uButtonFlags |= PENDING_RELEASE;
    LostMouseOver();
}

// The down look is restored only for a held button whose click or tap has a native callback;
// otherwise the over look is shown. A disabled button keeps its look but still sends the enter
// callback.
void ButtonControlBase::GrantedMouseOver()
{
    if (!IsDisabled())
    {
        const bool down = ((m_uButtonFlags & TRACK_LEFT) && m_NativeCallbacks[BUTTON_eLClick].IsSet()) ||
                          ((m_uButtonFlags & TRACK_RIGHT) && m_NativeCallbacks[BUTTON_eRClick].IsSet()) ||
                          ((m_uButtonFlags & TRACK_MIDDLE) && m_NativeCallbacks[BUTTON_eMClick].IsSet()) ||
                          ((m_uButtonFlags & TRACK_TOUCH) && m_NativeCallbacks[BUTTON_eTap].IsSet());
        SetVisState(down ? m_iDownIndex : m_iOverIndex);
    }
    ControlBase::GrantedMouseOver();
    if (WasDestroyedInPass(this))
        return;
    DoCallback(BUTTON_eMouseEnter);
}

void ButtonControlBase::LostMouseOver()
{
    if (!IsDisabled())
        SetVisState(m_iNormalIndex);
    ControlBase::LostMouseOver();
    if (WasDestroyedInPass(this))
        return;
    DoCallback(BUTTON_eMouseExit);
}

// Drives hold mode. A press first waits for kHoldDelay, then repeats every kHoldRepeat, with at
// most one click and one tap per update however long dt is.
void ButtonControlBase::Update(float dt)
{
    if ((m_uButtonFlags & CALL_ON_HOLD) && (m_uButtonFlags & (TRACK_LEFT | TRACK_TOUCH)))
    {
        if (!(m_uButtonFlags & REPEATING))
        {
            m_fHoldTimer += dt;
            if (m_fHoldTimer > kHoldDelay)
            {
                // Preloading a full interval makes the first repeat fire in this same update: with
                // dt 0.02 the timer becomes kHoldRepeat + 0.02, the callback runs and 0.02 is
                // left.
                m_fHoldTimer = kHoldRepeat;
                m_uButtonFlags |= REPEATING;
            }
        }
        if (m_uButtonFlags & REPEATING)
        {
            const bool touch = (m_uButtonFlags & TRACK_TOUCH) != 0;
            if (m_uButtonFlags & TRACK_LEFT)
            {
                m_fHoldTimer += dt;
                if (m_fHoldTimer >= kHoldRepeat)
                {
                    // Subtracting the interval instead of zeroing the timer carries the surplus
                    // over, so the repeat rate does not drift with the frame time.
                    m_fHoldTimer -= kHoldRepeat;
                    DoCallback(BUTTON_eLClick);
                    if (WasDestroyedInPass(this))
                        return;
                }
            }
            // The touch must have been held before the click callback and still be held after it,
            // since that callback may end or start a press.
            if (touch && (m_uButtonFlags & TRACK_TOUCH))
            {
                m_fHoldTimer += dt;
                if (m_fHoldTimer >= kHoldRepeat)
                {
                    m_fHoldTimer -= kHoldRepeat;
                    DoCallback(BUTTON_eTap);
                    if (WasDestroyedInPass(this))
                        return;
                }
            }
        }
    }
    // Finishes a forced release or a camera drag by giving back one forced join and, with touch
    // enabled, one drag join.
    if (m_uButtonFlags & PENDING_RELEASE)
    {
        LeaveForced();
        LeaveDragIfTouch();
        m_uButtonFlags &= ~PENDING_RELEASE;
    }
    ControlBase::Update(dt);
}

// Does nothing when the state is already as asked. The state index is changed first and the base
// call that takes the new value comes last.
void ButtonControlBase::SetDisabled(bool disabled)
{
    if (disabled == IsDisabled())
        return;
    if (disabled)
        SetVisState(m_iDisabledIndex);
    else
    {
        SetVisState(m_iNormalIndex);
        if (KilnUI_UIManager* manager = Manager())
        {
            // A pointer already resting on the button is noticed here without waiting for a move.
            // Both edges count: at x 100 with width 50, pointer x from 100 to 149 is inside.
            const ZhqVector2 at = manager->GetPositionRelativeToScreen(this);
            const ZhqVector2 pointer = Pointer();
            if (at.x <= pointer.x && pointer.x <= at.x + m_Size.x - 1.0f && at.y <= pointer.y &&
                pointer.y <= at.y + m_Size.y - 1.0f)
            {
                // Still flagged disabled here: the mouse-over is granted, the state stays normal.
                GrantedMouseOver();
                if (WasDestroyedInPass(this))
                    return;
            }
        }
    }
    ControlBase::SetDisabled(disabled);
}

// Chooses which state image stands for normal, over, down and disabled; the other methods then
// show states through these four indices. m_iStates tells how many images the texture offers.
void ButtonControlBase::SetSelected(bool selected)
{
    if (selected == IsSelected())
        return;
    int32_t normal = VIS_NORMAL, over = VIS_OVER, down = VIS_DOWN, off = VIS_DISABLED;
    if (selected)
    {
        m_uButtonFlags |= SELECTED;
        switch (m_iStates)
        {
        case 2:
            over = down = off = VIS_DOWN;
            break;
        // Four images leave none for selection, so the selected button uses the ordinary ones.
        case 4:
            break;
        // The fifth image serves as the selected look for normal, over and down; disabled keeps
        // the ordinary one.
        case 5:
            normal = over = down = VIS_SELECTED_NORMAL;
            break;
        case 8:
            normal = VIS_SELECTED_NORMAL, over = VIS_SELECTED_OVER, down = VIS_SELECTED_DOWN;
            off = VIS_SELECTED_DISABLED;
            break;
        // Separate selected images for normal, over and down, while disabled stays the ordinary
        // one; case 8 has its own for that as well.
        default:
            normal = VIS_SELECTED_NORMAL, over = VIS_SELECTED_OVER, down = VIS_SELECTED_DOWN;
            break;
        }
        // Selecting a disabled button enables it. The base method is called directly, which skips
        // this class's pointer test and its enter callback.
        if (IsDisabled())
            ControlBase::SetDisabled(false);
    }
    else
    {
        m_uButtonFlags &= ~SELECTED;
        if (m_iStates == 2)
            over = down = VIS_DOWN;
    }
    m_iNormalIndex = normal;
    m_iOverIndex = over;
    m_iDownIndex = down;
    m_iDisabledIndex = off;
    SetVisState(m_iNormalIndex);
}
} // namespace KilnUI
