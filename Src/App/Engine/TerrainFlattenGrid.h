#pragma once
// Which plots carry flattened terrain under a landmark: a byte per plot, bit 0x40 for the plot
// itself and bit d for its side towards neighbour d (the landmark code's hex directions
// (0, +1), (-1, 0), (+1, -1), (0, -1), (+1, 0), (-1, +1) in axial q, r), so the terrain can
// blend into a flattened neighbour. The strength is the art's "Var_TerrainFlattening".
#include <cstdint>
#include <vector>

namespace Engine
{
class TerrainFlattenGrid
{
public:
    static constexpr uint8_t kFlattened = 0x40;

    // Every plot starts clear and clean; a size that is not positive leaves an empty grid.
    void Create(int32_t width, int32_t height, bool wrapX);
    void Release();

    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    // The plot's byte; 0 off the map (x wrapped on a wrapping grid).
    uint8_t At(int32_t x, int32_t y) const;
    // Sets or clears the flattened bit of the cube hex (q, r, -q - r) and the facing side bits
    // of its neighbours; false when nothing changed (the bit had that value, or off the map).
    bool SetFlattened(int32_t q, int32_t r, bool flattened);

    bool IsDirty() const { return m_Dirty; }
    bool IsPlotDirty(int32_t x, int32_t y) const;
    void ClearDirty();

    float GetStrength() const { return m_Strength; }
    void SetStrength(float strength) { m_Strength = strength; }

private:
    // The plot's index, or -1 off the map.
    int64_t IndexOf(int32_t x, int32_t y) const;

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_WrapX = false;
    bool m_Dirty = false;
    float m_Strength = 0.0f;
    std::vector<uint8_t> m_Bits;
    std::vector<uint8_t> m_PlotDirty;
};
} // namespace Engine
