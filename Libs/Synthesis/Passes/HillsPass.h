#pragma once
// "Standard Hills": tiled hill height images blended into land cells near hexes of each hill
// layer's classes, by the hex kernel's weights; hexes next to the wrap seam sample the image
// one grid width over so that the hills continue across it.

#include "Synthesis/Grid.h"
#include "Synthesis/MapPass.h"
#include "Synthesis/PassFrame.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
// 8-bit height texels; texel (x, y) lies at lattice point (x, y - floor(x / 2)) as cells do.
struct HillImage
{
    const uint8_t* texels = nullptr;
    float valueOffset = 0.0f;
    float valueScale = 1.0f;
    uint32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;

    // Texel value with the column and row brought into the image.
    float Sample(int64_t column, int64_t row) const;
};

struct HillLayer
{
    float scale = 1.0f;    // 1: the image is sampled at the cell itself
    float strength = 1.0f; // multiplies the weight when the scale is not 1
    float gain = 0.5f;     // shape of the blend weight; 0.5 leaves it as it is
    const HillImage* image = nullptr;
    const uint32_t* masks = nullptr; // four class masks for the predicate
    HexPredicate predicate = nullptr;
};

class HillsPass : public MapPass
{
public:
    static constexpr int32_t kBlock = 32;
    static constexpr uint32_t kMaxLayers = 16;

    void SetupGlobal(const Input& input, JobContext& context, const AllocatorRef& persistent,
                     const AllocatorRef& temporary) override;
    void Release(const AllocatorRef& persistent, LogLines* log) override;
    void ProcessTile(JobContext& context, const Tile& tile, JobData& data) override;

    uint32_t layerCount = 0;
    HillLayer layers[kMaxLayers];
    uint32_t cellMask = 0;   // cells whose ID word meets it
    float baseHeight = 0.0f; // hills blend relative to this level

    // Two bits a layer per hex: 1 where the layer's predicate holds, 2 next to the wrap seam.
    const uint32_t* LayerCodes() const { return m_layerCodes; }

private:
    Int2 m_gridSize;
    Int2 m_hexMapSize;
    ZhqMatrixRow m_matrix;
    uint32_t* m_layerCodes = nullptr;
    TileBlockList m_blocks;
    LayerPredicate m_layers;
    bool m_classBitsAcquired = false;
};
} // namespace Synthesis
