#pragma once
// The two textures the water shader reads besides its materials: the flow noise that drives
// the currents, and the mask array with one layer per water material telling how much of
// that material lies under each point of the map. Both are drawn on the GPU when the owner
// asks for a regeneration (after create, attach or a change of materials).
#include "Graphics/WorldView/Terrain/Water/WaterSurface.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class CommandStream;
}

namespace WorldView
{
// Per material: the render target of its mask layer and the hex centres that carry it.
struct WaterMaskSlice
{
    uint16_t renderTarget = 0;
    uint16_t pointBuffer = 0; // "Water Data", 16-byte points; 0 when the material has none
    uint32_t pointCount = 0;
};

// One point of a mask layer: a plot centre and the radius of its disk.
struct WaterMaskPoint
{
    float x;
    float y;
    float radius;
    float unused;
};
static_assert(sizeof(WaterMaskPoint) == 16, "mask points are 16-byte records");

// What the noise pass reads.
struct WaterNoiseParams
{
    float scale = 0.0f;
    float strength = 0.0f;
};

class WaterMasks
{
public:
    static constexpr uint32_t kNoiseSize = 1024;
    static constexpr uint32_t kNoiseFormat = 49; // two 8-bit normalised channels
    static constexpr uint32_t kMaskSize = 512;
    static constexpr uint32_t kMaskFormat = 61; // one 8-bit normalised channel
    static constexpr uint16_t kNoiseTechnique = 8;
    static constexpr uint16_t kMaskTechnique = 21;
    static constexpr uint16_t kNoiseCommandSet = 20;
    static constexpr uint16_t kMaskCommandSet = 52;

    WaterMasks() = default;
    ~WaterMasks();
    WaterMasks(const WaterMasks&) = delete;
    WaterMasks& operator=(const WaterMasks&) = delete;

    // The "WaterNoise" texture; false when it cannot be made.
    bool CreateNoise();
    // Releases the old mask array and slices, then makes one layer per material (0 to
    // materialCount - 1) with the hex centres whose cell carries it. False, with no mask
    // array, when there is no material or the array cannot be made. The owner regenerates on
    // its next render either way.
    bool Build(const WaterSurface& surface, uint32_t materialCount);
    // The points of one material, as Build collects them (for tests and the demo).
    static std::vector<WaterMaskPoint> CollectPoints(const WaterSurface& surface, int32_t material);
    void Release();

    // Records the noise pass; noiseSet is the CurlNoise technique's shader package instance.
    void RenderNoise(Graphics::CommandStream& stream, uint16_t noiseSet, const WaterNoiseParams& params,
                     int32_t mapWidth, int32_t mapHeight) const;
    // Records one mask pass per slice over the world bounds (min x, min y, max x, max y);
    // sets the mask extent. maskSet is the MaskGeneration technique's shader package instance.
    void RenderMasks(Graphics::CommandStream& stream, uint16_t maskSet, const float worldBounds[4], bool wrapX,
                     float hexSpacing);

    uint16_t GetNoise() const { return m_Noise; }
    uint16_t GetMask() const { return m_Mask; }
    const std::vector<WaterMaskSlice>& GetSlices() const { return m_Slices; }
    // World width and height the mask covers (set by RenderMasks).
    const float* GetExtent() const { return m_Extent; }

private:
    void ReleaseMask();

    uint16_t m_Noise = 0;
    uint16_t m_Mask = 0;
    std::vector<WaterMaskSlice> m_Slices;
    float m_Extent[2] = {};
};
} // namespace WorldView
