#include "Graphics/Scene/GameCamera.h"

#include "Platform/StandInTrace.h"
#include "Types/Math/Bounds.h"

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

void GameCamera::Setup(const WorldGrid& grid, float aspectRatio)
{
    m_Grid = grid;
    if (!m_bViewFromTest)
        LookDownOnCentre(aspectRatio);
    Platform::StandInTrace::Record("GameCamera", "Setup");
}

void GameCamera::ClearDefinition()
{
    Platform::StandInTrace::Record("GameCamera", "ClearDefinition");
}

void GameCamera::Update(float frameTime, float aspectRatio, int32_t renderViewSelection)
{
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
