#include "Graphics/Scene/GameCamera.h"

#include "Platform/StandInTrace.h"
#include "Types/Math/Bounds.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
const GameCameraDefinition& BuiltInDefinition()
{
    static const GameCameraDefinition definition = []
    {
        GameCameraDefinition d;
        // Closer in, the view tilts more and the far plane comes nearer.
        for (GameCameraCurve& curve : d.zoomCurves)
        {
            curve.count = 2;
            curve.x[0] = 0.0f;
            curve.x[1] = 100.0f;
        }
        d.zoomCurves[0].y[0] = 30.0f;
        d.zoomCurves[0].y[1] = 60.0f;
        d.zoomCurves[1].y[0] = 400.0f;
        d.zoomCurves[1].y[1] = 4000.0f;
        d.zoomCurves[2].y[0] = 1.0f;
        d.zoomCurves[2].y[1] = 0.5f;
        d.values[0] = 1.0f;
        d.values[1] = 0.5f;
        d.values[2] = 0.25f;
        d.powerExponent = 3.0f;
        return d;
    }();
    return definition;
}

constinit std::atomic<const GameCameraDefinition*> s_pTestDefinition{nullptr};
} // namespace

float GameCameraCurve::Evaluate(float at) const
{
    const uint32_t n = count < kMaxPoints ? count : kMaxPoints;
    if (n == 0)
        return 0.0f;
    if (!(at > x[0]))
        return y[0];
    for (uint32_t i = 1; i < n; ++i)
    {
        if (at <= x[i])
        {
            const float span = x[i] - x[i - 1];
            return span > 0.0f ? y[i - 1] + (y[i] - y[i - 1]) * ((at - x[i - 1]) / span) : y[i];
        }
    }
    return y[n - 1];
}

const GameCameraDefinition* GameCamera::FindDefaultDefinition()
{
    const GameCameraDefinition* test = s_pTestDefinition.load();
    return test ? test : &BuiltInDefinition();
}

void GameCamera::SetDefaultDefinitionForTests(const GameCameraDefinition* definition)
{
    s_pTestDefinition.store(definition);
}

GameCamera::GameCamera()
{
    LookDownOnCentre(16.0f / 9.0f);
}

void GameCamera::LookDownOnCentre(float aspectRatio)
{
    ZhqMatrixRow::LookAt(m_View, {0.0f, 0.0f, 2000.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    if (!(aspectRatio > 0.0f))
        aspectRatio = 16.0f / 9.0f;
    ZhqMatrixRow::PerspectiveFov(m_Projection, 0.7853982f, aspectRatio, 10.0f, 10000.0f);
}

void GameCamera::Setup(const GameCameraDefinition* definition, const WorldGrid& grid, float aspectRatio)
{
    m_pDefinition = definition;
    m_Grid = grid;
    if (!m_bViewFromTest)
        LookDownOnCentre(aspectRatio);
    Platform::StandInTrace::Record("GameCamera", "Setup");
}

void GameCamera::ClearDefinition()
{
    m_pDefinition = nullptr;
    Platform::StandInTrace::Record("GameCamera", "ClearDefinition");
}

void GameCamera::Update(float frameTime, float aspectRatio, int32_t renderViewSelection)
{
    if (m_bZoomPending)
    {
        m_fTargetZoom = m_fPendingZoom;
        m_bZoomPending = false;
    }
    (void)frameTime;
    (void)aspectRatio;
    (void)renderViewSelection;
}

bool GameCamera::HandleInput(const AppHost::HostEvent& event)
{
    (void)event;
    return false;
}

void GameCamera::SetViewForTests(const ZhqMatrixRow& view, const ZhqMatrixRow& projection)
{
    m_View = view;
    m_Projection = projection;
    m_bViewFromTest = true;
}

ZhqVector3 GameCamera::ScreenToGround(float x, float y) const
{
    const ZhqVector3 nearPoint = {2.0f * x - 1.0f, 1.0f - 2.0f * y, 0.0f};
    const ZhqVector3 farPoint = {nearPoint.x, nearPoint.y, 1.0f};
    ZhqVector3 a, b;
    ZhqMatrixRow::Unproject(a, nearPoint, m_Projection, m_View);
    ZhqMatrixRow::Unproject(b, farPoint, m_Projection, m_View);
    const ZhqPlane ground = {m_Grid.groundPlane[0], m_Grid.groundPlane[1], m_Grid.groundPlane[2],
                             m_Grid.groundPlane[3]};
    ZhqVector3 hit;
    if (!Math::IntersectLinePlane(hit, ground, a, b))
        return {0.0f, 0.0f, 0.0f};
    return hit;
}

void GameCamera::Load()
{
    Platform::StandInTrace::Record("GameCamera", "Load");
}

void GameCamera::Unload()
{
    Platform::StandInTrace::Record("GameCamera", "Unload");
}

namespace
{
// Requests carry scripts' numbers: NaN becomes 0, the rest is clamped to 0..1.
float ClampZoom(float zoom)
{
    return std::isnan(zoom) ? 0.0f : std::clamp(zoom, 0.0f, 1.0f);
}

// The requests kept for tests: the latest ones only, so a long game does not grow the list.
constexpr size_t kKeptRequests = 64;

GameCamera::Request MakeRequest(uint32_t type, const void* payload)
{
    GameCamera::Request request{type, {}};
    if (payload)
        std::memcpy(request.payload, payload, sizeof request.payload);
    return request;
}
} // namespace

void GameCamera::TakeSetPosition(const void* payload)
{
    if (!payload)
        return;
    if (m_Requests.size() >= kKeptRequests)
        m_Requests.erase(m_Requests.begin());
    m_Requests.push_back(MakeRequest(22, payload));
    const uint8_t* bytes = m_Requests.back().payload;
    const uint8_t flags = bytes[0];
    // Position given as a world position; hexes wait for the scene support's grid transform.
    if ((flags & 0x01) && (flags & 0x08))
    {
        std::memcpy(&m_fLookAtX, bytes + 4, 4);
        std::memcpy(&m_fLookAtY, bytes + 8, 4);
    }
    if (flags & 0x02)
    {
        float zoom = 0.0f;
        std::memcpy(&zoom, bytes + 20, 4);
        m_fPendingZoom = ClampZoom(zoom);
        m_bZoomPending = true;
    }
}

void GameCamera::TakeSetZoom(const void* payload)
{
    if (!payload)
        return;
    if (m_Requests.size() >= kKeptRequests)
        m_Requests.erase(m_Requests.begin());
    m_Requests.push_back(MakeRequest(23, payload));
    const uint8_t* bytes = m_Requests.back().payload;
    float zoom = 0.0f;
    std::memcpy(&zoom, bytes + 4, 4);
    std::memcpy(m_fZoomValues, bytes + 8, 8);
    m_fPendingZoom = ClampZoom(zoom);
    m_bZoomPending = true;
}
