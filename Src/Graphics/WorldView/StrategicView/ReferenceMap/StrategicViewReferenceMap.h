#pragma once
// A PNG a script lays over the flat map: stretched over the map's world rectangle and blended
// with an adjustable opacity, drawn last and only in the game view. Main thread only.
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"

#include <cstdint>

struct RenderView;

namespace StrategicView
{
struct StrategicViewRenderContext;

inline constexpr uint16_t kPassReferenceMap = 80;
inline constexpr uint16_t kProgramReferenceMap = 28;
inline constexpr uint16_t kTagReferenceMap = 28;
// Larger images are refused: a hostile header must not size the decode buffer.
inline constexpr uint32_t kReferenceMapMaxSide = 16384;
inline constexpr uint64_t kReferenceMapMaxBytes = uint64_t(1) << 31;

struct StrategicViewReferenceMapConstants
{
    float rect[4];
    float alpha;
    float unused[3];
};
static_assert(sizeof(StrategicViewReferenceMapConstants) == 32);

struct StrategicViewReferenceMap
{
    float m_fAlpha = 0.5f; // handed to the shader as set, unchecked
    float m_Rect[4] = {0.0f, 0.0f, 100.0f, 100.0f};
    uint32_t m_hVertexBuffer = 0;
    uint32_t m_hIndexBuffer = 0;
    uint16_t m_hResourceSet = 0;
    uint16_t m_hTexture = 0; // 0: no image
    // The program's instances over each context's view block, which the device's reference map
    // reads.
    StrategicViewProgramInstances m_Instances;

    bool Create(uint32_t worker);
    // Loads the PNG; false, the previous image kept, for a missing, unreadable, oversized or
    // broken file. On true the caller sets the rectangle to the map's world bounds.
    bool SetImage(const char16_t* path);
    // SetImage, and on true the rectangle becomes the world bounds (x0, y0, x1, y1).
    bool Load(const char16_t* path, const float worldBounds[4]);
    // Releases the image; returns 0.
    int Clear();
    // Only with an image and in the game view's context: the number of draws.
    uint32_t Render(const RenderView& view, StrategicViewRenderContext& context);
    void Destroy();
};
} // namespace StrategicView
