#pragma once
// The scene's blended environment cubes: an array of cube mip chains, and the compute pass
// that fills every level of it from up to eight weighted source cubes with a common scale.
#include <cstdint>

namespace Graphics
{
class CommandStream;
}

namespace Lighting
{
constexpr uint32_t kMaxCubeLevels = 16;
constexpr uint32_t kMaxBlendSources = 8;
// The cube-blend shader's two constant sets and the slots they bind at.
constexpr uint16_t kCubeBlendMipIndexSlot = 0;
constexpr uint16_t kCubeBlendWeightSlot = 1;

struct EnvironmentCubeArray
{
    uint32_t edge = 0;
    uint32_t levelCount = 0;
    uint32_t cubeCount = 0;
    uint16_t texture = 0;
    uint16_t levelViews[kMaxCubeLevels] = {};

    // Levels down to an edge of 8 texels, at most maxLevels of them (0: no limit), and never
    // more than the views the record holds.
    static uint32_t CountLevels(uint32_t edge, uint32_t maxLevels);
    void Create(uint32_t edgeTexels, uint32_t maxLevels, uint32_t cubes);
    // Leaves a record that can be created again.
    void Release();
};

class CubeMapBlender
{
public:
    // At most 16 mip-index buffers; false when the stream cannot be made.
    bool Create(uint32_t bufferCount, uint32_t worker);
    void Destroy();
    // Writes the weights and records one dispatch per level of at least 8 texels. Only the
    // first eight sources fit the weight buffer and the dispatch record; the rest are counted
    // in GetDroppedSources and left out.
    void Blend(const EnvironmentCubeArray& destination, const float scale[3], const uint16_t* sources,
               const float* weights, uint32_t count, uint32_t worker);

    Graphics::CommandStream* GetStream() const { return m_pStream; }
    uint16_t GetComputeSet() const { return m_uComputeSet; }
    uint16_t GetMipIndexBuffer(uint32_t level) const { return level < kMaxCubeLevels ? m_MipIndexBuffers[level] : 0; }
    uint16_t GetWeightBuffer() const { return m_uWeightBuffer; }
    uint64_t GetDroppedSources() const { return m_uDroppedSources; }

private:
    Graphics::CommandStream* m_pStream = nullptr;
    uint16_t m_uComputeSet = 0;
    uint16_t m_MipIndexBuffers[kMaxCubeLevels] = {};
    uint16_t m_uWeightBuffer = 0;
    uint64_t m_uDroppedSources = 0;
};
} // namespace Lighting
