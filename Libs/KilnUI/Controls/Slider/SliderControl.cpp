/*
 * Turns mouse, touch, wheel and key input into a value from 0 to 1 and places the thumb from it.
 * ProcessInput sorts the messages: a drag runs through BeginDrag, FollowPointer and EndDrag, while
 * the wheel and the arrow keys go straight to SetAndCall. SetValue and SetStep both end in
 * PlaceThumb, which needs a current m_iTrackLength, so code that changes the slider's or the
 * thumb's size updates that first. Input and event handlers only set pending flags for the forced
 * button-up listener; Update then subscribes or unsubscribes. Callbacks can destroy the slider,
 * hence the WasDestroyedInPass checks after calls that may reach them.
 */
#include "KilnUI/Controls/Slider/SliderControl.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/TouchManager.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"
#include "Platform/NumberConversion.h"
#include "Types/List.h"
#include "XMLSerialization/Element.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
enum SliderInput : uint8_t
{
    kKeyUp = 1,
    kMouseMove = 12,
    kLButtonDown = 13,
    kLButtonUp = 14,
    kLButtonDoubleClick = 15,
    kMouseWheel = 22,
    kPointerUpdate = 28,
    kPointerDown = 29,
    kPointerUp = 30,
    kPointerLeave = 33,
};
// Left and up lower the value, right and down raise it, whichever way the slider lies.
constexpr uint32_t kKeyLeft = 83;
constexpr uint32_t kKeyUpArrow = 84;
constexpr uint32_t kKeyRight = 85;
constexpr uint32_t kKeyDown = 86;
// Any mouse button held (the top three bits of the record's flag byte).
constexpr uint32_t kAnyButtonBits = 0xE0;
// Size modes: "full" and "parent" on x, and the same bits on y.
constexpr uint32_t kFullX = 0x40;
constexpr uint32_t kFullY = 0x80;
constexpr uint32_t kParentX = 0x100;
constexpr uint32_t kParentY = 0x200;

KilnUI_UIManager* Manager()
{
    return KilnUI_UIManager::GetGlobal();
}

// Without a UI manager this is a default vector, so callers need no null check.
ZhqVector2 Pointer()
{
    const KilnUI_UIManager* manager = Manager();
    return manager ? manager->GetMouseState().position : ZhqVector2();
}

// Counts 0 when a manager is missing: a pointer-down then starts no drag, since that needs exactly
// one touch.
uint32_t ActiveTouches()
{
    const KilnUI_UIManager* manager = Manager();
    const TouchManager* touch = manager ? manager->GetTouchManager() : nullptr;
    return touch ? touch->GetTouchPointCount() : 0u;
}

// A value of 128 characters or more counts as absent, so the setting keeps what it had.
bool ReadSliderAttribute(const XML::Element& element, const char* name, char (&value)[kMaxAttributeLength])
{
    return ReadAttribute(element, name, value) && std::strlen(value) < SliderControl::kMaxSliderAttribute;
}

// Pixel counts are 16-bit: a float beyond that range (or NaN) is limited first, so the
// conversion stays defined.
int16_t ToPixels16(float value)
{
    const int32_t whole = Platform::ClampToInt32(value);
    // Limits at the 16-bit ends instead of wrapping: 40000 gives 32767 and -40000 gives -32768.
    return static_cast<int16_t>(whole < -32768 ? -32768 : whole > 32767 ? 32767 : whole);
}

// Lets the drag and layout code serve both orientations; Axis() supplies 0 for x or 1 for y.
float Component(const ZhqVector2& v, int axis)
{
    return axis == 0 ? v.x : v.y;
}
} // namespace

SliderControl* SliderControl::Create()
{
    void* memory = GetClassCache(CacheId::SliderControl).Take(sizeof(SliderControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) SliderControl();
    control->SetFlags(POOLED);
    return control;
}

SliderControl::SliderControl()
{
    m_eType = kTypeCode;
    m_Thumb.SetOwner(this);
    m_Track.SetOwner(this);
    LuaSystem::LiveObjects::Register(this, "SliderControl");
}

SliderControl::~SliderControl()
{
    // Update will not run again for this object, so a subscription still in place has to go here,
    // or the event system would keep a delegate to a dead slider.
    if (m_bListening)
    {
        Events::Unsubscribe<UIEvent::ForcedButtonUp>(
            Events::ListenerDelegate::Bind<&SliderControl::OnSliderForcedButtonUp>(this));
        m_bListening = false;
    }
    m_LuaCallback.Release();
}

void SliderControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::SliderControl));
}

void SliderControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<SliderControl>(state, this);
}

uint32_t SliderControl::GetMemSize()
{
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(SliderControl));
}

void SliderControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildCoreFromXML(element, context);
    char value[kMaxAttributeLength];
    // Stored as read; clamping and snapping wait for Initialize, when the track length is known.
    // Without the attribute the member keeps its initial -1, which SetValue turns into 0.
    if (ReadSliderAttribute(element, "Value", value))
        m_fValue = std::strtof(value, nullptr);
}

// The order matters: "Vertical" is read before "Length" because it selects the axis that the
// length is stored on, and "Length" follows the button attributes so that its result stays. The
// track takes its size last, when m_Size is settled.
void SliderControl::BuildCoreFromXML(const XML::Element& element, ContextBase* context)
{
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    if (ReadSliderAttribute(element, "Steps", value))
    {
        m_iSteps = static_cast<int16_t>(ParseInt(value));
        // Counts below 2 give a step size of 1, which keeps zero out of the division. 4 steps give
        // 0.25, with stops at 0, 0.25, 0.5, 0.75 and 1.
        m_fStepSize = 1.0f / static_cast<float>(m_iSteps > 1 ? m_iSteps : 1);
    }
    if (ReadSliderAttribute(element, "WheelSteps", value))
        m_fWheelSteps = std::strtof(value, nullptr);
    if (ReadSliderAttribute(element, "Gutter", value))
        m_iGutter = static_cast<int16_t>(ParseInt(value));
    // The slider's own element describes the track's grid.
    m_Track.BuildCoreFromXML(element, context);
    m_Track.SetOwner(this);
    XML::Element thumb;
    if (element.FindChild(thumb, "Thumb"))
    {
        m_Thumb.BuildFromXML(thumb, context);
        m_Thumb.SetOwner(this);
    }
    if (ReadSliderAttribute(element, "Vertical", value) && ParseBool(value))
        m_uSliderFlags |= VERTICAL;
    BuildButtonFromXML(element, context);
    if (ReadSliderAttribute(element, "Length", value))
    {
        const int axis = Axis();
        const ZhqVector2 screen = GetScreenMetrics().GetScreenSizeF();
        float length = 0.0f;
        float parentRelative = 0.0f;
        uint32_t mode = ParseSizeComponent(value, length, parentRelative, Component(screen, axis));
        // m_Size takes the sum of both parts, while the parent-relative part is also kept by
        // itself.
        length += parentRelative;
        if (axis == 0)
        {
            m_Size.x = length;
            m_ParentRelativeSize.x = parentRelative;
            // The old size bits of this axis are cleared first, so a mode set earlier cannot
            // remain beside the new one; the y bits stay untouched.
            m_uLayoutFlags = (m_uLayoutFlags & ~(kFullX | kParentX)) | mode;
        }
        else
        {
            m_Size.y = length;
            m_ParentRelativeSize.y = parentRelative;
            // The reader gives the x bits: on a vertical slider they belong to y.
            mode = ((mode & kFullX) ? kFullY : 0u) | ((mode & kParentX) ? kParentY : 0u);
            // A reader result of 0x140, for example, is stored here as 0x280.
            m_uLayoutFlags = (m_uLayoutFlags & ~(kFullY | kParentY)) | mode;
        }
    }
    m_Track.SetGridSize(m_Size);
}

float SliderControl::ThumbLength() const
{
    return Component(m_Thumb.GetSize(), Axis());
}

// This is the distance the thumb can travel, not the length of the drawn track: a slider of 200
// with a thumb of 20 and a gutter of 5 leaves 200 - 20 - 10 = 170. The result is zero or negative
// when the thumb and gutters fill the slider.
void SliderControl::UpdateTrackLength()
{
    m_iTrackLength = ToPixels16(std::trunc(Length() - ThumbLength() - 2.0f * static_cast<float>(m_iGutter)));
}

// The track always has the slider's size; it never anchors on its own.
void SliderControl::FitTrack()
{
    m_Track.SetGridSize(m_Size);
    m_Track.CalculateGridLayout();
}

// Parent sizing settles m_Size before the grids use it, and the thumb is initialised before its
// length enters the track length, which SetValue in turn needs. FitTrack comes last so that the
// track matches m_Size as the base class leaves it.
void SliderControl::Initialize()
{
    if (m_pParent && (m_uLayoutFlags & (kParentX | kParentY)))
        ApplyParentSizing(GetSizeOfNextParentWhoDoesNotAutosize(m_pParent));
    m_Track.SetOwner(this);
    m_Track.SetAnchor("L,T");
    m_Track.SetGridSize(m_Size);
    m_Track.Initialize();
    // The thumb centres across the axis and keeps its anchor along it.
    m_Thumb.SetOwner(this);
    // On y, bit 0x10 keeps the thumb at the bottom and 0x8 at the centre; on x, 0x2 keeps it at
    // the right and 0x1 at the centre. With neither bit it starts at the top or left.
    const uint32_t thumbAnchor = m_Thumb.GetLayoutFlags();
    if (m_uSliderFlags & VERTICAL)
        m_Thumb.SetAnchor((thumbAnchor & 0x10) ? "C,B" : (thumbAnchor & 0x8) ? "C,C" : "C,T");
    else
        m_Thumb.SetAnchor((thumbAnchor & 0x2) ? "R,C" : (thumbAnchor & 0x1) ? "C,C" : "L,C");
    m_Thumb.Initialize();
    UpdateTrackLength();
    SetValue(m_fValue);
    ButtonControlBase::Initialize();
    FitTrack();
}

// With 4 steps, 0.6 / 0.25 = 2.4 rounds to step 2 and the value becomes 0.5, while 0.625 gives
// 2.5, step 3 and 0.75. Without steps the clamped value is kept and m_iStep is not touched.
void SliderControl::SetValue(float value)
{
    // NaN fails the comparison and counts as below 0.
    float v = value >= 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    if (m_iSteps != 0)
    {
        // Halves go away from zero; the quotient is at most the step count (16 bits).
        m_iStep = static_cast<int16_t>(std::lround(v / m_fStepSize));
        // 0 and 1 are kept as they are, because a step times a rounded step size need not come out
        // at exactly 1.
        if (v != 0.0f && v != 1.0f)
            v = static_cast<float>(m_iStep) * m_fStepSize;
    }
    m_fValue = v;
    PlaceThumb();
}

void SliderControl::SetStep(int32_t step)
{
    const int32_t s = step < 0 ? 0 : (step < m_iSteps ? step : m_iSteps);
    m_iStep = static_cast<int16_t>(s);
    // Testing 0 first matters for a slider without steps: any argument is limited to 0 there, and
    // the value becomes 0 rather than 1. With 4 steps, step 3 gives 0.75, and step 9 is limited to
    // 4 and gives 1.
    if (s == 0)
        m_fValue = 0.0f;
    else if (s == m_iSteps)
        m_fValue = 1.0f;
    else
        m_fValue = static_cast<float>(s) * m_fStepSize;
    PlaceThumb();
}

// Value 0 puts the thumb at the gutter and value 1 at the travel plus the gutter. With a travel of
// 170 and a gutter of 5, 0.25 gives 47.5 and so 47.
void SliderControl::PlaceThumb()
{
    // Thumb positions round down.
    const float at = std::floor(static_cast<float>(m_iTrackLength) * m_fValue + static_cast<float>(m_iGutter));
    if (m_uSliderFlags & VERTICAL)
        m_Thumb.SetOffsetVal(0.0f, at);
    else
        m_Thumb.SetOffsetVal(at, 0.0f);
}

// The callbacks see the clamped and snapped value, and are called even if it did not change. The
// slider may be gone on return, so a caller that goes on using it must check first.
void SliderControl::SetAndCall(float value)
{
    SetValue(value);
    CallCallbacks();
}

void SliderControl::SetStepAndCall(int32_t step)
{
    SetStep(step);
    CallCallbacks();
}

void SliderControl::CallCallbacks()
{
    // Everything a later step needs is read first: a callback may destroy the slider.
    const float value = m_fValue;
    const int32_t void1 = m_iVoid1;
    const int32_t void2 = m_iVoid2;
    const NativeCallback native = m_pfnNativeCallback;
    void* const object = m_pNativeObject;
    if (m_LuaCallback.HasRef())
    {
        // The call goes through a local copy, so the script may register another function or
        // destroy the slider meanwhile.
        const Lua::Function callback = m_LuaCallback;
        // Held to the end of this block only; the native callback runs after it is released.
        LuaSystem::ScopedLock lock;
        if (callback.GetState() && callback.IsFunction())
            callback.Call({Lua::Argument(value), Lua::Argument(void1), Lua::Argument(void2)});
    }
    if (native && !WasDestroyedInPass(this))
    {
        // The record lives on the stack, so the receiver may use it only during the call. It
        // carries the value read at the start, even if the Lua callback has since changed the
        // slider.
        const CallbackRecord record{this, void1, void2, value};
        native(object, &record);
    }
}

void SliderControl::RegisterSliderCallback(const Lua::Function& callback)
{
    m_LuaCallback = callback;
}

// A ratio of 0.25 on a slider of 200 makes a thumb of 50, which leaves a travel of 150 without a
// gutter. The travel must be recomputed before SetValue places the thumb by it.
void SliderControl::SetThumbRatio(float ratio)
{
    const ZhqVector2 size = m_Thumb.GetSize();
    const float length = ratio * Length();
    if (m_uSliderFlags & VERTICAL)
        m_Thumb.SetSizeVal(size.x, length);
    else
        m_Thumb.SetSizeVal(length, size.y);
    m_Thumb.ReprocessAnchoring();
    UpdateTrackLength();
    SetValue(m_fValue);
}

void SliderControl::SetLength(float length)
{
    if (m_uSliderFlags & VERTICAL)
        SetSizeVal(m_Size.x, length);
    else
        SetSizeVal(length, m_Size.y);
}

void SliderControl::SetSizeVal(float x, float y)
{
    // Only the length changes; the thumb keeps its place until the value is set again.
    if (m_uSliderFlags & VERTICAL)
        m_Size.y = y;
    else
        m_Size.x = x;
    UpdateTrackLength();
    FitTrack();
    ProcessAnchoring();
    CalculateVisibilityBox();
}

// Only the track takes the colour; the thumb keeps its own.
void SliderControl::SetColor(uint32_t color)
{
    m_Track.SetColor(color);
}

void SliderControl::SetVisState(int32_t state)
{
    ButtonControlBase::SetVisState(state);
    // Negative states address no texture row.
    m_Thumb.SetState(state >= 0 ? static_cast<uint32_t>(state) : 0u);
}

void SliderControl::GetCompoundChildren(Types::List<const ControlBase*>& list) const
{
    // Whatever the caller had in the list is dropped. The pointers lead to members and last only
    // as long as the slider.
    list.Clear();
    list.PushBack(&m_Thumb);
    list.PushBack(&m_Track);
}

bool SliderControl::IsCompoundChild(const ControlBase* child) const
{
    return child && (child == &m_Thumb || child == &m_Track);
}

// Removal comes before adding: BeginDrag sets both bits, so a listener left from an earlier drag
// is replaced and there is never a second one.
void SliderControl::Update(float dt)
{
    if (m_uSliderFlags & REMOVE_LISTENER_PENDING)
    {
        if (m_bListening)
            Events::Unsubscribe<UIEvent::ForcedButtonUp>(
                Events::ListenerDelegate::Bind<&SliderControl::OnSliderForcedButtonUp>(this));
        m_bListening = false;
    }
    if ((m_uSliderFlags & ADD_LISTENER_PENDING) && !m_bListening)
    {
        Events::Subscribe<UIEvent::ForcedButtonUp, &SliderControl::OnSliderForcedButtonUp>(this);
        m_bListening = true;
    }
    m_uSliderFlags &= ~(REMOVE_LISTENER_PENDING | ADD_LISTENER_PENDING);
    ButtonControlBase::Update(dt);
}

// Reverses PlaceThumb. With the pointer at 110, the slider at 10, a grab offset of 10, a gutter of
// 5 and a travel of 170, 85 / 170 gives 0.5. A pointer beyond either end is clamped by SetValue.
void SliderControl::FollowPointer(const ZhqVector2& screen)
{
    // Without room to travel there is no value to derive, and the division below would meet zero.
    if (m_iTrackLength <= 0)
        return;
    const int axis = Axis();
    const float along = Component(Pointer(), axis) - Component(screen, axis) - static_cast<float>(m_iGrabOffset) -
                        static_cast<float>(m_iGutter);
    SetAndCall(along / static_cast<float>(m_iTrackLength));
}

void SliderControl::BeginDrag(bool onThumb, const ZhqVector2& screen)
{
    // The drag counts from here on, but the listener exists only after the next Update.
    m_uSliderFlags |= DRAGGING | REMOVE_LISTENER_PENDING | ADD_LISTENER_PENDING;
    SetVisState(VIS_DOWN);
    const int axis = Axis();
    if (onThumb)
    {
        // Keeps the distance between the pointer and the thumb's start, so the thumb does not jump
        // on the first move: pointer 110, slider 10 and thumb offset 90 give 10. Nothing is
        // reported until the pointer moves.
        m_iGrabOffset = ToPixels16(std::trunc(Component(Pointer(), axis) - Component(screen, axis) -
                                              Component(m_Thumb.GetAnchoredOffset(), axis)));
        return;
    }
    // A track click centres the thumb under the pointer.
    m_iGrabOffset = static_cast<int16_t>(ToPixels16(std::trunc(ThumbLength())) / 2);
    FollowPointer(screen);
}

void SliderControl::EndDrag(bool onTrack, bool onThumb)
{
    m_uSliderFlags |= REMOVE_LISTENER_PENDING;
    // A drag that ends before the next update must not leave the listener behind.
    m_uSliderFlags &= ~ADD_LISTENER_PENDING;
    // The release position decides whether the slider ends up hovered. DRAGGING is still set
    // during these calls.
    if (onTrack || onThumb)
        GrantedMouseOver();
    else
        LostMouseOver();
    if (WasDestroyedInPass(this))
        return;
    m_uSliderFlags &= ~DRAGGING;
    // The final value is reported once more.
    SetAndCall(m_fValue);
}

// Ends the drag without looking at the pointer: hover is dropped, the value reported and hover
// granted again. The first two calls may destroy the slider, so each is followed by a check.
void SliderControl::OnSliderForcedButtonUp(const void*)
{
    m_uSliderFlags |= REMOVE_LISTENER_PENDING;
    m_uSliderFlags &= ~ADD_LISTENER_PENDING;
    LostMouseOver();
    if (WasDestroyedInPass(this))
        return;
    m_uSliderFlags &= ~DRAGGING;
    SetAndCall(m_fValue);
    if (WasDestroyedInPass(this))
        return;
    GrantedMouseOver();
}

// Returns true when the slider has used the message; cases that break, hover moves among them, go
// on to ControlBase.
bool SliderControl::ProcessInput(const InputStruct& input, const ZhqVector2& position)
{
    const ZhqVector2 screen = position + m_AnchoredOffset;
    const ZhqVector2 pointer = Pointer();
    const bool onTrack = m_Track.TestHit(pointer, screen);
    const bool onThumb = m_Thumb.TestHit(pointer, screen);
    if (IsDisabled() && onTrack)
        return false;
    const bool over = HasMouseOver();
    const bool dragging = (m_uSliderFlags & DRAGGING) != 0;
    const float notch = 1.0f / m_fWheelSteps;
    switch (static_cast<uint8_t>(input.GetMessageType()))
    {
    case kKeyUp:
        if (!over)
            break;
        if (input.GetKey() == kKeyLeft || input.GetKey() == kKeyUpArrow)
        {
            SetAndCall(m_fValue - notch);
            return true;
        }
        if (input.GetKey() == kKeyRight || input.GetKey() == kKeyDown)
        {
            SetAndCall(m_fValue + notch);
            return true;
        }
        break;
    case kMouseWheel:
        if (!over)
            break;
        // A positive wheel count lowers the value, the same direction as the left and up keys.
        SetAndCall(input.GetWheel() > 0 ? m_fValue - notch : m_fValue + notch);
        return true;
    case kLButtonDown:
    case kLButtonDoubleClick:
        if (!over || !(onTrack || onThumb))
            break;
        BeginDrag(onThumb, screen);
        return true;
    case kPointerDown:
        // Unlike a mouse press, a touch needs no hover beforehand, but it must be the only one, so
        // a second finger does not restart the drag.
        if (!(onTrack || onThumb) || ActiveTouches() != 1)
            break;
        BeginDrag(onThumb, screen);
        return true;
    case kMouseMove:
    case kPointerUpdate:
        if (dragging)
        {
            FollowPointer(screen);
            // FollowPointer reports the value, and a destroyed slider must not be handed to the
            // manager below.
            if (WasDestroyedInPass(this))
                return true;
            if (KilnUI_UIManager* manager = Manager())
                manager->RequestMouseOver(this);
        }
        else if ((onTrack || onThumb) && !(input.GetFlags() & kAnyButtonBits))
        {
            // Reached only with no mouse button held, so a drag begun elsewhere does not make the
            // slider hover as it passes.
            if (KilnUI_UIManager* manager = Manager())
                manager->RequestMouseOver(this);
        }
        break;
    case kLButtonUp:
    case kPointerLeave:
        if (!dragging)
            break;
        EndDrag(onTrack, onThumb);
        return true;
    case kPointerUp:
        // The drag lasts until the last touch has been lifted.
        if (!dragging || ActiveTouches() != 0)
            break;
        EndDrag(onTrack, onThumb);
        return true;
    default:
        break;
    }
    return ControlBase::ProcessInput(input, position);
}

// The track is drawn before the thumb so that the thumb lies on top. Both get the slider's origin
// and its own alpha multiplied in, 0.5 * 0.5 = 0.25 for instance, while the base class receives
// the arguments unchanged.
void SliderControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                           const float& scaleX, const float& scaleY)
{
    const ZhqVector2 origin = position + m_AnchoredOffset;
    const float faded = alpha * m_fAlpha;
    m_Track.Render(stream, origin, faded, scaleX, scaleY);
    m_Thumb.Render(stream, origin, faded, scaleX, scaleY);
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

// Keep the order and the alpha in step with Render, or the slider would look different when
// clipped.
void SliderControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                               const float& scaleX, const float& scaleY, const AABB& clip)
{
    const ZhqVector2 origin = position + m_AnchoredOffset;
    const float faded = alpha * m_fAlpha;
    m_Track.ClipRender(stream, origin, faded, scaleX, scaleY, clip);
    m_Thumb.ClipRender(stream, origin, faded, scaleX, scaleY, clip);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}
} // namespace KilnUI
