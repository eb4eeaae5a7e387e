/*
 * Turns touch records into a mouse position, gesture flags and Lua query results. The finger
 * positions live in one process-wide table, filled by the OnTouch calls, while gesture flags,
 * thresholds and tap times belong to each manager. For a pointer record the table must be updated
 * first, because ProcessInput takes the point count as the state after that record. ProcessInput
 * then moves the mouse, advances the flags and tells the caller whether the record is used up. The
 * raw Lua functions at the end wrap the query methods and return no values when the self argument
 * is not live.
 */
#include "KilnUI/Managers/TouchManager.h"

#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Platform/NumberConversion.h"
#include "Platform/Time.h"

#include <cmath>

namespace KilnUI
{
namespace
{
// The message types are compared with or written to m_uMessageType; the two key types and the key
// code serve only the Escape press made in OnTouchDown.
constexpr uint8_t kKeyDown = 0;
constexpr uint8_t kKeyUp = 1;
constexpr uint8_t kLButtonDoubleClick = 15;
constexpr uint8_t kPointerUpdate = 28;
constexpr uint8_t kPointerDown = 29;
constexpr uint8_t kPointerUp = 30;
constexpr uint32_t kEscapeKey = 103;

using UIntConst = uint32_t (TouchManager::*)() const;
using IntUIntConst = int32_t (TouchManager::*)(uint32_t) const;
using BoolConst = bool (TouchManager::*)() const;
// The method list is expanded twice: here into one row per script method, and in
// RegisterTouchManagerLuaType into the entries that refer to those rows by name. Both expansions
// must define the same two macros.
#define TOUCH_METHOD(luaName, kind) KILN_TYPE_ROW(TouchManager, luaName, luaName, kind, Const)
#define TOUCH_RAW(luaName, function) KILN_RAW_ROW(luaName, &TouchManager::function, Plain)
#include "KilnUI/Lua/TouchManager.methods.def"
#undef TOUCH_METHOD
#undef TOUCH_RAW

// Fallback clock with the Clock signature, used whenever the constructor or SetClock is given
// null, so m_pfnClock can be called without a check.
int64_t SystemClock()
{
    return Platform::GetSystemTimeMs(true, true);
}

// Returns the slot of a finger, not its id, or -1 when the id is not tracked. Slots move when a
// finger lifts, so an index must not be kept across OnTouchUp.
int FindPoint(int32_t id)
{
    const TouchPoints& points = GetTouchPoints();
    for (int i = 0; i < points.count; ++i)
        if (points.current[i].id == id)
            return i;
    return -1;
}

void DeltaOf(int index, float& distance, float& angle)
{
    const TouchPoints& points = GetTouchPoints();
    const float dx = static_cast<float>(points.current[index].x - points.start[index].x);
    const float dy = static_cast<float>(points.current[index].y - points.start[index].y);
    // Any value outside -1 to 1 works as a marker here: 2 fails the range test below and leaves
    // the angle at 0.
    distance = std::sqrt(dx * dx + dy * dy);
    // A zero distance has no direction: angle 0, never NaN.
    const float c = distance > 0.0f ? dx / distance : 2.0f;
    angle = 0.0f;
    if (c >= -1.0f && c <= 1.0f)
    {
        angle = std::acos(c);
        // acos gives only 0 to pi, so the sign comes from dy, and screen y grows downwards. A move
        // of (3, -4) has distance 5 and angle +0.93; (3, 4) gives -0.93. A move straight left has
        // dy 0 and gives -pi.
        if (!(dy < 0.0f))
            angle = -angle;
    }
}

// Self of a raw function; null when the first value is not a live touch manager.
TouchManager* Self(lua_State* state)
{
    return lua_gettop(state) >= 1 ? TypeExposures::ToObject<TouchManager>(state, 1) : nullptr;
}

// A missing argument reads as 0, so a script that leaves out the id asks for the finger with id 0.
int32_t IntArgument(lua_State* state, int index)
{
    return lua_gettop(state) >= index ? Platform::TruncateToInt32(lua_tonumber(state, index)) : 0;
}

float FloatArgument(lua_State* state, int index)
{
    return lua_gettop(state) >= index ? Platform::NarrowToFloat(lua_tonumber(state, index)) : 0.0f;
}
} // namespace

TouchPoints& GetTouchPoints()
{
    // Created zeroed on first use and shared by every manager in the process, which is why Reset
    // on one manager drops the points for all.
    static TouchPoints s_points{};
    return s_points;
}

TouchManager::TouchManager(KilnUI_UIManager* manager, Clock clock)
    : m_pManager(manager), m_pfnClock(clock ? clock : &SystemClock)
{
    LuaSystem::LiveObjects::Register(this, "TouchManager");
}

TouchManager::~TouchManager()
{
    // The tables outlive this manager: its fingers must not reach the next one.
    Reset();
    LuaSystem::LiveObjects::UnregisterAll(this);
}

void TouchManager::SetClock(Clock clock)
{
    m_pfnClock = clock ? clock : &SystemClock;
}

void TouchManager::SetAppFocus(bool focus)
{
    // Both gaining and losing focus drop the points, so a finger whose lift was never reported
    // cannot stay in the table.
    m_bFocus = focus;
    Reset();
}

void TouchManager::OnTouchDown(int32_t id, int32_t x, int32_t y)
{
    TouchPoints& points = GetTouchPoints();
    const int found = FindPoint(id);
    if (found >= 0)
    {
        // A second down with a known id restarts that finger in its slot. Ids therefore stay
        // unique and the delta from the start returns to zero.
        points.current[found] = points.start[found] = TouchPoint{id, x, y};
        return;
    }
    if (points.count >= 2)
    {
        // A third finger is never tracked; it acts as the Escape key.
        if (m_pManager)
        {
            // Down and up are sent together because this finger gets no slot: its later move and
            // up records find no id and do nothing.
            m_pManager->ProcessInput(InputStruct::Key(kKeyDown, kEscapeKey));
            m_pManager->ProcessInput(InputStruct::Key(kKeyUp, kEscapeKey));
        }
        return;
    }
    points.current[points.count] = points.start[points.count] = TouchPoint{id, x, y};
    ++points.count;
}

void TouchManager::OnTouchMove(int32_t id, int32_t x, int32_t y)
{
    const int found = FindPoint(id);
    if (found >= 0)
    {
        // Only the current position changes; the start stays where the finger went down, since the
        // delta queries measure from it.
        TouchPoints& points = GetTouchPoints();
        points.current[found].x = x;
        points.current[found].y = y;
    }
}

void TouchManager::OnTouchUp(int32_t id)
{
    const int found = FindPoint(id);
    if (found < 0)
        return;
    TouchPoints& points = GetTouchPoints();
    // Closes the gap so that the used slots are always 0 to count - 1. If slot 0 lifts while two
    // fingers are down, the second finger moves to slot 0 together with its start position and
    // becomes the one that drives the pointer.
    for (int i = found; i + 1 < points.count; ++i)
    {
        points.current[i] = points.current[i + 1];
        points.start[i] = points.start[i + 1];
    }
    --points.count;
    points.current[points.count] = points.start[points.count] = TouchPoint{0, 0, 0};
}

float TouchManager::NormalizedDistance() const
{
    const TouchPoints& points = GetTouchPoints();
    if (!m_pManager || points.count < 2)
        return 0.0f;
    const ZhqVector2 size = m_pManager->GetScreen().GetScreenSizeF();
    // Before start-up ends there is no UI size: every distance is 0.
    if (size.x <= 0.0f || size.y <= 0.0f)
        return 0.0f;
    // Each axis is divided by its own screen size, so the result is a fraction and not pixels. On
    // a 1920 by 1080 screen, fingers 192 pixels apart horizontally give 0.1, which is also the
    // default stretch threshold.
    const float dx = static_cast<float>(std::abs(points.current[0].x - points.current[1].x)) / size.x;
    const float dy = static_cast<float>(std::abs(points.current[0].y - points.current[1].y)) / size.y;
    return std::sqrt(dx * dx + dy * dy);
}

void TouchManager::MovePointerTo(float x, float y)
{
    if (m_pManager)
        m_pManager->MoveMouseTo(ZhqVector2(x, y));
}

namespace
{
// The pointer position that the tracked points stand for: the one point, or the floored
// midpoint of two.
bool PointerOf(float& x, float& y)
{
    const TouchPoints& points = GetTouchPoints();
    if (points.count == 1)
    {
        x = static_cast<float>(points.current[0].x);
        y = static_cast<float>(points.current[0].y);
        return true;
    }
    if (points.count == 2)
    {
        // The sum is made in 64 bits because two large 32-bit coordinates could overflow.
        const int64_t sx = int64_t(points.current[0].x) + points.current[1].x;
        const int64_t sy = int64_t(points.current[0].y) + points.current[1].y;
        // Integer division rounds towards zero, so negative sums need their own form to round
        // down: 3 gives 1 and -3 gives -2.
        x = static_cast<float>(sx >= 0 ? sx / 2 : -((-sx + 1) / 2));
        y = static_cast<float>(sy >= 0 ? sy / 2 : -((-sy + 1) / 2));
        return true;
    }
    return false;
}
} // namespace

bool TouchManager::ProcessInput(const InputStruct& input)
{
    TouchPoints& points = GetTouchPoints();
    const uint8_t type = input.m_uMessageType;
    bool consumed = false;
    // Read once, before this record changes the flags. The update that first sets kDragging is
    // thus still handled by the one-finger branch, and the two-finger branch starts with the next
    // record.
    const bool twoFinger = (m_uGestureFlags & (kDragging | kStretching)) != 0;
    float x = 0.0f;
    float y = 0.0f;
    if (!twoFinger)
    {
        // The pointer moves before any tap is handled, so a double click sent below finds the
        // mouse already at the finger.
        if (PointerOf(x, y))
            MovePointerTo(x, y);
        if (type == kPointerDown && points.count == 1)
        {
            m_iLastDownTime = m_pfnClock();
            // The limit is strict: after a down at 1000, one at 1499 is a double tap and one at
            // 1500 is not. The previous time starts at 0, so a clock that begins below 500 makes
            // the very first tap a double tap.
            if (m_iLastDownTime < m_iPreviousDownTime + kDoubleTapMs)
            {
                InputStruct copy = input;
                copy.m_uMessageType = kLButtonDoubleClick;
                if (m_pManager)
                    m_pManager->ProcessInput(copy);
                consumed = true;
            }
            m_iPreviousDownTime = m_iLastDownTime;
            m_uGestureFlags |= kToolTipValid;
        }
        else if (type == kPointerDown && points.count == 2)
        {
            // Base for the pinch: later updates compare the finger distance with this value.
            points.pinchStartDistance = NormalizedDistance();
        }
        else if (type == kPointerUpdate)
        {
            if (points.count == 1)
            {
                // The 51st update with one finger starts the hold. Putting the counter back to 50
                // keeps it from growing without limit, and the next update still passes the test.
                if (++points.holdMoveCount > kHoldMoves)
                {
                    points.holdMoveCount = kHoldMoves;
                    m_uGestureFlags |= kHolding | kStarted;
                }
            }
            else if (points.count == 2)
            {
                // Two fingers cancel a hold and its count, so a later hold has to collect its
                // moves from the beginning.
                m_uGestureFlags |= kDragging;
                m_uGestureFlags &= ~kHolding;
                points.holdMoveCount = 0;
                consumed = true;
            }
            else
            {
                m_uGestureFlags &= ~kHolding;
                points.holdMoveCount = 0;
            }
        }
        else if (type == kPointerUp)
        {
            // Saved before any bit is cleared, so the Was queries can still report the gesture
            // that this lift ends.
            m_uPreviousGestureFlags = m_uGestureFlags;
            // After a two-finger gesture kStarted stays set until the last finger lifts, so that
            // lift is consumed too. The lift that ends a hold is passed on.
            consumed = (m_uGestureFlags & kStarted) && !(m_uGestureFlags & kHolding);
            if (points.count == 0)
            {
                m_uGestureFlags &= ~(kStarted | kStretching | kAnyExtra);
                points.holdMoveCount = 0;
            }
        }
    }
    else
    {
        m_uGestureFlags |= kStarted;
        consumed = true;
        if (type == kPointerUpdate)
        {
            const float distance = NormalizedDistance();
            const float diff = distance - points.pinchStartDistance;
            // The threshold applies only to starting a stretch. With base 0.20 and distance 0.35
            // the difference 0.15 exceeds 0.1, so the base becomes 0.35 while this record still
            // reports 0.15. The next record at 0.40 reports 0.05.
            if (!(m_uGestureFlags & kStretching) && std::fabs(diff) > m_fStretchStartThreshold)
            {
                m_uGestureFlags |= kStretching;
                points.pinchStartDistance = distance;
            }
            if (m_uGestureFlags & kStretching)
                points.pinchDelta = diff;
            if (PointerOf(x, y))
                MovePointerTo(x, y);
        }
        else if (type == kPointerUp)
        {
            m_uPreviousGestureFlags = m_uGestureFlags;
            // Ending both bits sends the remaining finger back to the one-finger branch. kStarted
            // goes only when no finger is left.
            m_uGestureFlags &= ~(kDragging | kStretching);
            if (points.count == 0)
                m_uGestureFlags &= ~(kStarted | kHolding | kToolTipValid);
        }
    }
    // Follows slot 0 and is not touched once the table is empty, so the last position stays
    // readable after the lift.
    if ((m_uGestureFlags & kToolTipValid) && points.count > 0)
        m_ToolTipPoint = ZhqVector2(static_cast<float>(points.current[0].x), static_cast<float>(points.current[0].y));
    return consumed;
}

void TouchManager::Reset()
{
    TouchPoints& points = GetTouchPoints();
    for (int i = 0; i < points.count && i < 2; ++i)
        points.current[i] = points.start[i] = TouchPoint{0, 0, 0};
    // Only these four bits are cleared; kToolTipValid and the bits added through AddGestureFlags
    // outside this set survive.
    m_uGestureFlags &= ~(kStarted | kDragging | kStretching | kHolding);
    points.count = 0;
    // Copied after the clearing, so the Was queries do not report the dropped gesture as one that
    // has just ended.
    m_uPreviousGestureFlags = m_uGestureFlags;
}

uint32_t TouchManager::GetTouchPointCount() const
{
    return static_cast<uint32_t>(GetTouchPoints().count);
}

int32_t TouchManager::GetTouchPointIDByIndex(uint32_t index) const
{
    const TouchPoints& points = GetTouchPoints();
    // Used to walk the fingers: an index at or past the count gives -1.
    return index < static_cast<uint32_t>(points.count) ? points.current[index].id : -1;
}

bool TouchManager::GetTouchPointLocation(int32_t id, int32_t& x, int32_t& y) const
{
    // On an unknown id the outputs are left as they were, so callers must test the result first.
    const int found = FindPoint(id);
    if (found < 0)
        return false;
    x = GetTouchPoints().current[found].x;
    y = GetTouchPoints().current[found].y;
    return true;
}

bool TouchManager::GetTouchPointDeltaFromStart(int32_t id, float& distance, float& angle) const
{
    const int found = FindPoint(id);
    if (found < 0)
        return false;
    DeltaOf(found, distance, angle);
    return true;
}

bool TouchManager::GetTouchPointMaxDeltaFromStart(float& distance, float& angle) const
{
    const TouchPoints& points = GetTouchPoints();
    if (points.count <= 0)
        return false;
    DeltaOf(0, distance, angle);
    for (int i = 1; i < points.count; ++i)
    {
        float d = 0.0f;
        float a = 0.0f;
        DeltaOf(i, d, a);
        // Angles are compared without sign, and the distance comes along from the same finger.
        // With angles 0.5 and -2.0 the second finger wins, even if it moved less.
        if (std::fabs(a) > std::fabs(angle))
        {
            distance = d;
            angle = a;
        }
    }
    return true;
}

float TouchManager::GetGestureDistance(int32_t gesture) const
{
    // The gesture must be exactly kStretching; a mask with further bits gives 0, as does asking
    // when no stretch is active.
    return gesture == static_cast<int32_t>(kStretching) && (m_uGestureFlags & kStretching) ? GetTouchPoints().pinchDelta
                                                                                           : 0.0f;
}

float TouchManager::GetGestureStartDistanceThreshold(int32_t gesture) const
{
    if (gesture == static_cast<int32_t>(kDragging))
        return m_fDragStartThreshold;
    if (gesture == static_cast<int32_t>(kStretching))
        return m_fStretchStartThreshold;
    return 0.0f;
}

void TouchManager::SetGestureStartDistanceThreshold(int32_t gesture, float value)
{
    // Any other gesture value is ignored, matching the getter, which answers 0 for it.
    if (gesture == static_cast<int32_t>(kDragging))
        m_fDragStartThreshold = value;
    else if (gesture == static_cast<int32_t>(kStretching))
        m_fStretchStartThreshold = value;
}

int TouchManager::lGetGestureDistance(lua_State* state)
{
    TouchManager* self = Self(state);
    if (!self)
        return 0;
    lua_pushnumber(state, self->GetGestureDistance(IntArgument(state, 2)));
    return 1;
}

int TouchManager::lGetGestureStartDistanceThreshold(lua_State* state)
{
    TouchManager* self = Self(state);
    if (!self)
        return 0;
    lua_pushnumber(state, self->GetGestureStartDistanceThreshold(IntArgument(state, 2)));
    return 1;
}

int TouchManager::lGetToolTipPoint(lua_State* state)
{
    TouchManager* self = Self(state);
    if (!self)
        return 0;
    lua_pushnumber(state, self->m_ToolTipPoint.x);
    lua_pushnumber(state, self->m_ToolTipPoint.y);
    return 2;
}

int TouchManager::lGetTouchPointDeltaFromStart(lua_State* state)
{
    TouchManager* self = Self(state);
    float distance = 0.0f;
    float angle = 0.0f;
    // Self is tested first, so the query never runs on null. An untracked id returns no values to
    // the script, which differs from a finger that has not moved: that one returns 0 and 0.
    if (!self || !self->GetTouchPointDeltaFromStart(IntArgument(state, 2), distance, angle))
        return 0;
    lua_pushnumber(state, distance);
    lua_pushnumber(state, angle);
    return 2;
}

int TouchManager::lGetTouchPointLocation(lua_State* state)
{
    TouchManager* self = Self(state);
    int32_t x = 0;
    int32_t y = 0;
    if (!self || !self->GetTouchPointLocation(IntArgument(state, 2), x, y))
        return 0;
    lua_pushnumber(state, x);
    lua_pushnumber(state, y);
    return 2;
}

int TouchManager::lGetTouchPointMaxDeltaFromStart(lua_State* state)
{
    TouchManager* self = Self(state);
    float distance = 0.0f;
    float angle = 0.0f;
    if (!self || !self->GetTouchPointMaxDeltaFromStart(distance, angle))
        return 0;
    lua_pushnumber(state, distance);
    lua_pushnumber(state, angle);
    return 2;
}

int TouchManager::lIsInGesture(lua_State* state)
{
    TouchManager* self = Self(state);
    if (!self)
        return 0;
    // The argument is a bit mask, and one matching bit is enough for true. A missing argument
    // gives mask 0 and therefore false.
    lua_pushboolean(state, self->IsInGesture(static_cast<uint32_t>(IntArgument(state, 2))));
    return 1;
}

int TouchManager::lSetGestureStartDistanceThreshold(lua_State* state)
{
    if (TouchManager* self = Self(state))
        self->SetGestureStartDistanceThreshold(IntArgument(state, 2), FloatArgument(state, 3));
    return 0;
}

int TouchManager::lWasInGesture(lua_State* state)
{
    TouchManager* self = Self(state);
    if (!self)
        return 0;
    lua_pushboolean(state, self->WasInGesture(static_cast<uint32_t>(IntArgument(state, 2))));
    return 1;
}

void RegisterTouchManagerLuaType()
{
    using Exposed = TypeExposures::ExposedClass<TouchManager>;
    TypeExposures::TypeDescriptor& descriptor = Exposed::GetTypeDescriptor();
    // The entry count doubles as the "already registered" mark, so a repeated call adds no
    // duplicate entries.
    if (descriptor.m_uNumEntries != 0)
        return;
    Exposed::SetName("TouchManager");
#define TOUCH_METHOD(luaName, kind) TypeExposures::AddEntry(descriptor, TypeExposures::MakeEntry<Row_##luaName>());
#define TOUCH_RAW(luaName, function) TypeExposures::AddEntry(descriptor, TypeExposures::MakeRawEntry<Row_##luaName>());
#include "KilnUI/Lua/TouchManager.methods.def"
#undef TOUCH_METHOD
#undef TOUCH_RAW
}
} // namespace KilnUI
