#pragma once
// The world view's copy of the plot visibility states (0 hidden, 1 revealed, 2 visible), with
// the world-to-hex matrix, the wrap and a 256 x 256 noise image that roughens the edge of the
// visible area. Written on the main thread; the world view's jobs read it without a lock, and
// only between writes.
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <vector>

class FOWVisibilityGrid
{
public:
    static constexpr uint32_t kNoiseSize = 256;
    static constexpr uint8_t kFlagNoiseLoaded = 0x1;
    static constexpr uint8_t kFlagCreated = 0x2;
    // Larger maps are refused (no cells).
    static constexpr int32_t kMaxSide = 4096;

    void Reset();
    // The fractal noise image of 4 octaves at base frequency 10, tiled noiseScale times a unit.
    void LoadNoise(float noiseScale);
    // The top-left 256 x 256 of a single-channel image; a smaller (or absent) image is refused
    // and the grid keeps its previous noise.
    bool LoadNoiseImage(const uint8_t* pixels, uint32_t width, uint32_t height, float noiseScale);
    // Wrap mode 1 wraps in x. Sizes of 0 or less, or past kMaxSide, give no cells.
    void Create(int32_t width, int32_t height, int32_t wrapMode, const ZhqMatrixRow& worldToHex);
    void Destroy();

    void SetAll(uint8_t state);
    // Plots outside the grid (after the wrap) are ignored.
    void SetPlotState(uint8_t state, uint64_t plotKey);
    // No wrap: 0 outside the grid.
    uint8_t GetPlotState(int32_t x, int32_t y) const;
    // The state of the hex holding the position; 0 outside or for a position that is not finite.
    uint8_t GetStateAtPosition(float x, float y) const;
    // The state dominating around the position over four blended hexes, the visible weight
    // shaped by the noise; 0 for a position that is not finite. Inside an area of one state
    // (the hex and its six neighbours alike) that state, without the blend.
    uint8_t ClassifyPosition(float x, float y) const;
    // The same rule always through the blend, never the shortcut.
    uint8_t ClassifyPositionBlended(float x, float y) const;

    // The rule of ClassifyPosition over the three summed weights, the visible one already shaped:
    // ties go to visible against either other state, and to hidden between hidden and revealed.
    static uint8_t Dominant(float hidden, float revealed, float visible);
    // The visible weight after the noisy edge of a texel of value n.
    static float ShapeVisible(float visible, uint8_t n);
    // The noise texel index under a world position.
    uint32_t NoiseIndex(float x, float y) const;

    int32_t GetWidth() const { return m_iWidth; }
    int32_t GetHeight() const { return m_iHeight; }
    bool Wraps() const { return m_uWrapX != 0; }
    uint8_t GetFlags() const { return m_uFlags; }
    float GetNoiseScale() const { return m_fNoiseScale; }
    const uint8_t* GetNoise() const { return m_Noise.data(); }

private:
    // The cell of hex (x, y) after the wrap, or -1 outside.
    int64_t CellIndex(int64_t x, int64_t y) const;
    // Hidden (0) outside.
    uint8_t StateOfHex(int64_t x, int64_t y) const;
    // The blend of the four hexes around a rounded position; with shortcuts, the same answer
    // without the weights when the four agree, or without the noise when it cannot decide.
    uint8_t Blend(float x, float y, int32_t q, int32_t r, float fracQ, float fracR, bool shortcuts) const;
    // m_Uniform of the cell at (column, row) from the states around it, and of all cells.
    void RefreshUniform(int64_t column, int64_t row);
    void RefreshAllUniform();

    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
    uint8_t m_uWrapX = 0;
    std::vector<uint8_t> m_Cells;
    // Per cell: its state when the cell and its six neighbours (outside the grid hidden) all
    // hold that one state of 0, 1 or 2, else kMixed. A position rounding into such a cell
    // classifies as that state whatever the weights and the noise.
    static constexpr uint8_t kMixed = 0xFF;
    std::vector<uint8_t> m_Uniform;
    ZhqMatrixRow m_WorldToHex = ZhqMatrixRow::Identity();
    uint8_t m_uFlags = 0;
    std::vector<uint8_t> m_Noise = std::vector<uint8_t>(kNoiseSize * kNoiseSize, 0);
    float m_fNoiseScale = 0.0f;
};
