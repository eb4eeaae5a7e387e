// The camera's event handlers: one table of what it listens to, and the handlers, which read
// each payload by field as the event tables lay it out.
#include "Graphics/Scene/GameCamera.h"

#include "Events/Events_Base.h"
#include "KilnUI/Events/UIEventSystem.h"

#include <algorithm>
#include <bit>

namespace
{
using LocalMachineEvent::CameraFocusDragData;
using LocalMachineEvent::CameraGestureData;
using LocalMachineEvent::CameraSetPositionData;
using LocalMachineEvent::CameraSetZoomData;

// With the event and the handler as template arguments, each instantiation is a plain function
// that fits in one table. The delegate is built from the same member and camera both times, so
// unsubscribing names the listener that was subscribed.
template <typename E, auto Member> void Listen(GameCamera* camera, bool subscribe)
{
    const Events::ListenerDelegate listener = Events::ListenerDelegate::Bind<Member>(camera);
    if (subscribe)
        Events::Subscribe<E>(listener);
    else
        Events::Unsubscribe<E>(listener);
}

// SubscribeEvents and UnsubscribeEvents both walk this table, so one new entry covers both.
// Handlers get an untyped pointer and cast it, so the compiler does not notice an event paired
// with a handler that expects another payload.
constexpr void (*kListeners[])(GameCamera*, bool) = {
    &Listen<LocalMachineEvent::Camera_SetPosition, &GameCamera::OnSetPosition>,
    &Listen<LocalMachineEvent::Camera_SetZoom, &GameCamera::OnSetZoom>,
    &Listen<LocalMachineEvent::Camera_FocusPan, &GameCamera::OnFocusPan>,
    &Listen<LocalMachineEvent::Camera_FocusUpdate, &GameCamera::OnFocusUpdate>,
    &Listen<LocalMachineEvent::Camera_FocusDrag, &GameCamera::OnFocusDrag>,
    &Listen<LocalMachineEvent::Camera_OrbitDrag, &GameCamera::OnOrbitDrag>,
    &Listen<LocalMachineEvent::Camera_SetTiltMode, &GameCamera::OnSetTiltMode>,
    &Listen<LocalMachineEvent::Camera_SetFixedTilt, &GameCamera::OnSetFixedTilt>,
    &Listen<LocalMachineEvent::ResolutionChanged, &GameCamera::OnResolutionChanged>,
    &Listen<UIEvent::DebugConsoleInput, &GameCamera::ExecuteConsoleCommand>,
};

// Bits of the one-line-per-game report of refused values.
enum : uint32_t
{
    // Each handler passes its own bit to RefuseNonFinite. The values are powers of two so that
    // they can share one mask; a new one must not reuse a bit.
    kBadSetPosition = 1,
    kBadSetZoom = 2,
    kBadFocusPan = 4,
    kBadFocusUpdate = 8,
    kBadFocusDrag = 16,
    kBadOrbitDrag = 32,
    kBadFixedTilt = 64,
};
} // namespace

void GameCamera::SubscribeEvents()
{
    // Keeps a repeated call from registering every handler twice.
    if (m_bSubscribed)
        return;
    m_bSubscribed = true;
    for (auto listen : kListeners)
        listen(this, true);
}

void GameCamera::UnsubscribeEvents()
{
    if (!m_bSubscribed)
        return;
    m_bSubscribed = false;
    for (auto listen : kListeners)
        listen(this, false);
}

// The flags say which fields count. JUMP puts the camera at the goal at once; otherwise only the
// targets change and a transition is started.
void GameCamera::OnSetPosition(const void* payload)
{
    if (!payload || IsLocked())
        return;
    const auto& data = *static_cast<const CameraSetPositionData*>(payload);
    const uint32_t flags = data.m_uFlags;
    const bool world = (flags & CameraSetPositionData::WORLD_POSITION) != 0;
    // Fields whose flag is missing are replaced by neutral values, so leftover contents in an
    // unused field cannot get the whole request refused.
    const float values[] = {(flags & CameraSetPositionData::POSITION) && world ? data.m_fWorldX : 0.0f,
                            (flags & CameraSetPositionData::POSITION) && world ? data.m_fWorldY : 0.0f,
                            (flags & CameraSetPositionData::POSITION) ? data.m_fScreenX : 0.0f,
                            (flags & CameraSetPositionData::POSITION) ? data.m_fScreenY : 0.0f,
                            (flags & CameraSetPositionData::ZOOM) ? data.m_fZoom : 0.0f,
                            (flags & CameraSetPositionData::TIME_FACTOR) ? data.m_fTimeFactor : 1.0f};
    if (RefuseNonFinite(kBadSetPosition, "Camera_SetPosition", values, 6))
        return;
    const bool immediate = (flags & CameraSetPositionData::JUMP) != 0;
    if (flags & CameraSetPositionData::POSITION)
    {
        if (world)
        {
            m_TargetFocus = {data.m_fWorldX, data.m_fWorldY};
        }
        else
        {
            // Without WORLD_POSITION the place is given as a hex, and the centre of its plot
            // becomes the target.
            m_TargetFocus = WorldGrid::GetPlotCentre(m_Grid, data.m_iHexX, data.m_iHexY);
        }
        m_ScreenOffset = {data.m_fScreenX, data.m_fScreenY};
        if (immediate)
            m_Focus = m_TargetFocus;
    }
    if (flags & CameraSetPositionData::ZOOM)
    {
        m_fTargetZoom = data.m_fZoom;
        if (immediate)
            m_fZoom = data.m_fZoom;
    }
    if (immediate)
    {
        m_uMotion = (m_uMotion & ~kMotionTransition) | kMotionSnap;
        m_uState |= kStateChanged | kStateLookAtArrived;
        return;
    }
    // Starts from the base scale each time, so factors do not pile up: two requests with factor 2
    // both give twice the base, not four times.
    m_fTransitionTimeScale = m_fLookAtTimeScale;
    if (flags & CameraSetPositionData::TIME_FACTOR)
        m_fTransitionTimeScale *= data.m_fTimeFactor;
    // Waiting focus, orbit, zoom and pan input is dropped, so that older input does not act
    // against the new transition. The pending zoom of -1 lies outside the 0 to 1 that OnSetZoom
    // stores and cannot be mistaken for a request.
    m_uMotion = (m_uMotion & ~(kMotionSnap | kMotionFocusPending | kMotionOrbitPending)) | kMotionTransition;
    m_uState |= kStateLookAtArrived;
    m_PendingFocus = {0.0f, 0.0f};
    m_fPendingZoom = -1.0f;
    m_ZoomScreenPoint = {0.0f, 0.0f};
    m_PanVelocity = {0.0f, 0.0f};
}

void GameCamera::OnSetZoom(const void* payload)
{
    if (!payload || IsLocked())
        return;
    const auto& data = *static_cast<const CameraSetZoomData*>(payload);
    const float values[] = {data.m_fZoom, data.m_fValueA, data.m_fValueB};
    if (RefuseNonFinite(kBadSetZoom, "Camera_SetZoom", values, 3))
        return;
    // Despite the field's name its lowest bit is used: when set, the zoom is a step from the
    // target, not an absolute level. With a target of 0.9, a step of 0.25 is clamped to 1.0. A
    // later request replaces the pending one.
    const bool relative = (data.m_uUnused & 1u) != 0;
    m_fPendingZoom = std::clamp(data.m_fZoom + (relative ? m_fTargetZoom : 0.0f), 0.0f, 1.0f);
    m_ZoomScreenPoint = {data.m_fValueA, data.m_fValueB};
}

void GameCamera::OnFocusPan(const void* payload)
{
    if (!payload || IsLocked() || (m_uMotion & kMotionTransition))
        return;
    const auto& data = *static_cast<const CameraGestureData*>(payload);
    const float values[] = {data.m_fValueA, data.m_fValueB};
    if (RefuseNonFinite(kBadFocusPan, "Camera_FocusPan", values, 2))
        return;
    // A pan takes over from a focus that was set but not yet applied.
    m_PanVelocity = {data.m_fValueA, data.m_fValueB};
    m_uMotion &= ~kMotionFocusPending;
}

void GameCamera::OnFocusUpdate(const void* payload)
{
    if (!payload || IsLocked())
        return;
    const auto& data = *static_cast<const CameraGestureData*>(payload);
    const float values[] = {data.m_fValueA, data.m_fValueB};
    if (RefuseNonFinite(kBadFocusUpdate, "Camera_FocusUpdate", values, 2))
        return;
    m_PendingFocus = {data.m_fValueA, data.m_fValueB};
    // Unlike a pan or a drag, a focus update is accepted during a transition and ends it.
    m_uMotion = (m_uMotion & ~kMotionTransition) | kMotionFocusPending;
}

void GameCamera::OnFocusDrag(const void* payload)
{
    if (!payload || IsLocked() || (m_uMotion & kMotionTransition))
        return;
    const auto& data = *static_cast<const CameraFocusDragData*>(payload);
    // The table keeps the last three fields as 32-bit words; they carry floats.
    const float values[] = {data.m_fValueA,
                            data.m_fValueB,
                            data.m_fValueC,
                            std::bit_cast<float>(data.m_iValueD),
                            std::bit_cast<float>(data.m_iValueE),
                            std::bit_cast<float>(data.m_iValueF)};
    if (RefuseNonFinite(kBadFocusDrag, "Camera_FocusDrag", values, 6))
        return;
    // The cursor is a screen point, as ScreenToGround takes it; anchor and offset are distances on
    // the ground.
    const ZhqVector2 cursor = {values[0], values[1]};
    const ZhqVector2 anchor = {values[2], values[3]};
    const ZhqVector2 offset = {values[4], values[5]};
    const ZhqVector3 centre = ScreenToGround({0.0f, 0.0f});
    const ZhqVector3 under = ScreenToGround(cursor);
    ZhqVector2 d = ZhqVector2{under.x, under.y} + offset - ZhqVector2{centre.x, centre.y};
    const float mapWidth = MapWidth();
    // The map repeats along x, so the shorter way round is taken. With a width of 100, an anchor
    // at 95 and d.x at 5, the gap of 90 exceeds 50 and d.x becomes 105, a gap of 10. The next test
    // does the same for the other direction.
    if (anchor.x - d.x > mapWidth * 0.5f)
        d.x += mapWidth;
    if (d.x - anchor.x > mapWidth * 0.5f)
        d.x -= mapWidth;
    // The offset is also part of d and cancels out here, so it matters only to the wrap tests
    // above. What remains is the anchor minus the cursor's ground distance from the screen centre:
    // anchor 20, cursor 26 and centre 10 give a focus of 4, which brings the anchor under the
    // cursor.
    m_PendingFocus = anchor + offset - d;
    m_uMotion |= kMotionFocusPending;
}

void GameCamera::OnOrbitDrag(const void* payload)
{
    if (!payload || IsLocked() || (m_uMotion & kMotionTransition))
        return;
    const auto& data = *static_cast<const CameraGestureData*>(payload);
    const float values[] = {data.m_fValueA};
    if (RefuseNonFinite(kBadOrbitDrag, "Camera_OrbitDrag", values, 1))
        return;
    m_OrbitDrag = {data.m_fValueA, data.m_fValueB};
    // The gesture is only stored here; a later OnSetPosition without JUMP clears this flag again.
    m_uMotion |= kMotionOrbitPending;
}

// A value of 1 selects the fixed tilt and everything else the curve. This is accepted while the
// camera is locked, as is the angle below.
void GameCamera::OnSetTiltMode(const void* payload)
{
    if (!payload)
        return;
    m_fFixedTiltTarget = static_cast<const LocalMachineEvent::Int32Data*>(payload)->m_iValue == 1 ? 1.0f : 0.0f;
}

void GameCamera::OnSetFixedTilt(const void* payload)
{
    if (!payload)
        return;
    const float angle = static_cast<const LocalMachineEvent::FloatData*>(payload)->m_fValue;
    if (RefuseNonFinite(kBadFixedTilt, "Camera_SetFixedTilt", &angle, 1))
        return;
    // In degrees, since GetWorldTilt mixes it with the curve's tilt: a curve value of 40, an angle
    // of 60 and a blend of 0.25 give 45.
    m_fFixedTiltAngle = angle;
}

void GameCamera::OnResolutionChanged(const void* payload)
{
    if (!payload)
        return;
    const auto& data = *static_cast<const LocalMachineEvent::ResolutionChangedData*>(payload);
    // A size of zero or less keeps the previous factor and avoids a division by zero. The factor
    // stays 1 up to an aspect of 2.3333; 3440 by 1440 gives about 0.988, which narrows the world
    // view's fov slightly.
    if (data.m_iWidth > 0 && data.m_iHeight > 0)
        m_fWideScreenFactor = WideScreenFactor(static_cast<float>(data.m_iWidth) / static_cast<float>(data.m_iHeight));
}
