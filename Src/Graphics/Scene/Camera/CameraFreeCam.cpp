// The free-flying debug camera and the zoom statistics sent as telemetry.
#include "Graphics/Scene/GameCamera.h"

#include "AppHost/HostEvent.h"
#include "Events/Events_Base.h"
#include "KilnUI/Manager/UIManager.h"
#include "Platform/Telemetry/Telemetry.h"
#include "Types/Math/CameraUtil.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr int32_t kTelemetryRecordId = 4;
constexpr float kTurnRate = 3.14159265358979323846f / 180.0f;

void ToggleHideAll(bool hide)
{
    if (KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal())
        manager->HideAll(hide);
}
} // namespace

void GameCamera::EnterFreeCam()
{
    // The camera's world transform is the inverse of the view, so flying starts from exactly what
    // is on screen.
    ZhqMatrixRow::InverseRigid(m_FreeCamTransform, m_View);
    m_uState |= kStateFreeCam;
    m_FreeCam.Reset();
    m_FreeCam.SetSensitivity(kTurnRate, kTurnRate);
    m_FreeCam.SetSpeedLimits(AppHost::FreeCamera::kGameMinSpeed, AppHost::FreeCamera::kGameMaxSpeed);
    m_FreeCam.SetWheelFactor(0.0f);
    m_FreeCam.SetSpeed(AppHost::FreeCamera::kGameSpeed);
    m_FreeCam.SetNoInertia(true);
    // Goes up whenever the transform is set outright, here and in PlaceFreeCam, and not for
    // ordinary flying input in HandleInput.
    ++m_uFreeCamPlacement;
    Events::Queue<LocalMachineEvent::Camera_EnteringFreeCam>();
}

void GameCamera::ExitFreeCam()
{
    m_uState &= ~kStateFreeCam;
    // Zoom, focus and orbit are not changed by the free camera's code here, so rebuilding from
    // them brings the game's view back.
    BuildWorldMatrices(m_fZoom, m_Focus, m_fOrbit, m_fAspect, m_View, m_Projection);
    Events::Queue<LocalMachineEvent::Camera_ExitingFreeCam>();
}

void GameCamera::LeaveFreeCam()
{
    ExitFreeCam();
    const KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    if (manager && manager->IsHideAll())
        ToggleHideAll(false);
}

bool GameCamera::PlaceFreeCam(const ZhqVector3& eye, const ZhqVector3& target)
{
    // Built in a local first, so a failed LookAt leaves the current placement untouched.
    ZhqMatrixRow placed;
    if (!IsFreeCamActive() || !CameraUtil::LookAt(placed, eye, target, ZhqVector3{0.0f, 0.0f, 1.0f}))
        return false;
    m_FreeCamTransform = placed;
    m_FreeCam.Reset();
    CameraUtil::ViewFromWorld(m_FreeCamTransform, m_View);
    ++m_uFreeCamPlacement;
    m_uState |= kStateChanged;
    return true;
}

// Returns true when the event was used up. While the free camera is inactive nothing is taken, and
// Shift and Alt are not tracked either.
bool GameCamera::HandleInput(const AppHost::HostEvent& event)
{
    if (!IsFreeCamActive())
        return false;
    if (event.type == AppHost::HostEventType::KeyDown || event.type == AppHost::HostEventType::KeyUp)
    {
        const bool down = event.type == AppHost::HostEventType::KeyDown;
        const int32_t key = down ? static_cast<const AppHost::HostEventKeyDown&>(event).keyCode
                                 : static_cast<const AppHost::HostEventKeyUp&>(event).keyCode;
        // Modifiers are noted on both press and release, and the event still goes on to m_FreeCam
        // below.
        if (key == AppHost::KEY_SHIFT)
            m_bShiftHeld = down;
        else if (key == AppHost::KEY_ALT)
            m_bAltHeld = down;
        if (down && key == AppHost::KEY_ESCAPE)
        {
            LeaveFreeCam();
            return true;
        }
        if (down && key == AppHost::KEY_H && m_bShiftHeld && m_bAltHeld)
        {
            const KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
            // Without a manager this asks to hide, which ToggleHideAll then ignores.
            ToggleHideAll(!(manager && manager->IsHideAll()));
            return true;
        }
    }
    return m_FreeCam.HandleEvent(event);
}

void GameCamera::RecordZoom(float dt, bool strategic)
{
    const float scaled = m_fZoom * static_cast<float>(kZoomBuckets);
    // A zoom of 1 would land one past the end, so it is held to the last bucket. Negative and NaN
    // zooms go to bucket 0, because converting them to unsigned would be undefined.
    const uint32_t bucket = scaled >= 0.0f ? static_cast<uint32_t>(std::min(scaled, float(kZoomBuckets - 1))) : 0u;
    ++m_ZoomHistogram[bucket];
    m_fTelemetryCountdown -= dt;
    if (!(m_fTelemetryCountdown < 0.0f))
        return;
    m_fTelemetryCountdown = kTelemetryPeriod;
    Telemetry::EventRecord record;
    Telemetry::EventRecord::Init(record, kTelemetryRecordId);
    Telemetry::EventRecord::SetName(record, "CameraZoom");
    // Room enough for "Zoom", the ten digits of the largest 32-bit number and the terminator.
    char name[16];
    for (uint32_t i = 0; i < kZoomBuckets; ++i)
    {
        std::snprintf(name, sizeof name, "Zoom%u", i);
        Telemetry::EventRecord::AddUInt64(record, name, m_ZoomHistogram[i]);
    }
    Telemetry::EventRecord::AddInt64(record, "IsStrategicView", strategic ? 1 : 0);
    Telemetry::EventRecord::AddFloat(record, "Orbit", m_fOrbit);
    Telemetry::QueueEvent(record);
    // Cleared after queueing, so each record counts the calls of its own period alone.
    std::fill(std::begin(m_ZoomHistogram), std::end(m_ZoomHistogram), 0u);
}
