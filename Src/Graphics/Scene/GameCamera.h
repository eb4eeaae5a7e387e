#pragma once
// Stand-in for the game camera, replaced by scene rendering support: its view and projection
// are fixed (straight down on the map's centre) unless a test sets them; it keeps the grid,
// the bounds rectangle and the flags the game view gives it, turns screen positions into
// ground positions, and records its per-frame and set-up calls in Platform::StandInTrace.
#include "Graphics/Scene/WorldGrid.h"
#include "Types/Math/ZhqMatrixRow.h"

namespace AppHost
{
struct HostEvent;
}

class GameCamera
{
public:
    static constexpr uint32_t kFlagSpansMap = 0x2;

    GameCamera();

    void Setup(const WorldGrid& grid, float aspectRatio);
    void ClearDefinition();
    void Update(float frameTime, float aspectRatio, int32_t renderViewSelection);
    bool HandleInput(const AppHost::HostEvent& event);

    // Normalised screen position (0..1, y down) to the ground plane of the grid; (0, 0, 0)
    // when the view ray runs (nearly) parallel to it.
    ZhqVector3 ScreenToGround(float x, float y) const;

    const ZhqMatrixRow& GetView() const { return m_View; }
    const ZhqMatrixRow& GetProjection() const { return m_Projection; }
    void SetViewForTests(const ZhqMatrixRow& view, const ZhqMatrixRow& projection);

    const WorldGrid& GetGrid() const { return m_Grid; }
    void SetWraps(bool wraps) { m_bWraps = wraps; }
    uint32_t GetFlags() const { return m_uFlags; }
    void SetFlags(uint32_t flags) { m_uFlags = flags; }
    const ZhqVector4& GetBounds() const { return m_Bounds; }
    void SetBounds(const ZhqVector4& bounds) { m_Bounds = bounds; }
    float GetZoom() const { return m_fZoom; }
    void SetLookAtTimeScale(float scale) { m_fLookAtTimeScale = scale; }
    float GetLookAtTimeScale() const { return m_fLookAtTimeScale; }

private:
    void LookDownOnCentre(float aspectRatio);

    WorldGrid m_Grid;
    ZhqMatrixRow m_View;
    ZhqMatrixRow m_Projection;
    ZhqVector4 m_Bounds = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_uFlags = 0;
    float m_fZoom = 0.5f;
    float m_fLookAtTimeScale = 1.0f;
    bool m_bWraps = false;
    bool m_bViewFromTest = false;
};
