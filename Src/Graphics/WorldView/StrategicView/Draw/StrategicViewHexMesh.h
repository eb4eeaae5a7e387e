#pragma once
// The flat hexagon most strategic-view builders draw, and where a cell's hexagon goes: its
// cube centre, its world matrix and the mask of the parts that lie outside the map.
#include "Types/Math/ZhqMatrixRow.h"

#include <array>
#include <cstdint>

namespace StrategicView
{
// Six corners of the unit hexagon in cube coordinates, and the twelve indices of its four
// triangles.
extern const float kHexCorners[6][3];
extern const uint16_t kHexIndices[12];
inline constexpr uint32_t kHexTriangles = 4;

// Translate by -0.5, scale x by 0.866, translate back (row vectors, each step on the right).
ZhqMatrixRow StrategicView_MakeUVTransform();
// The corners' texture coordinates under the cube-to-world matrix: u, v per corner.
std::array<std::array<float, 2>, 6> StrategicView_CornerUVs(const ZhqMatrixRow& cubeToWorld);

// Cell (x, y)'s centre: q = x - ceil(y / 2) + 1/3, r = y - 2/3, s = -q - r.
ZhqVector3 StrategicView_CellCentre(int32_t x, int32_t y);
// Translation to the centre times the builder's cube-to-world matrix.
ZhqMatrixRow StrategicView_CellTransform(int32_t x, int32_t y, const ZhqMatrixRow& cubeToWorld);
// The parts of cell (x, y) inside a width x height grid (one value per slot).
std::array<float, 3> StrategicView_CellEdgeMask(int32_t x, int32_t y, int32_t width, int32_t height, bool wrap);
// The edge mask times the cell's revealed weights.
std::array<float, 3> StrategicView_MaskedRevealed(const float revealed[3], int32_t x, int32_t y, int32_t width,
                                                  int32_t height, bool wrap);

struct StrategicViewHexMesh
{
    uint32_t m_hVertexBuffer = 0;
    uint32_t m_hIndexBuffer = 0;
    uint16_t m_hResourceSet = 0;
    ZhqMatrixRow m_UVTransform = ZhqMatrixRow::Identity();
    ZhqMatrixRow m_CubeToWorld = ZhqMatrixRow::Identity();

    // False when a buffer or the resource set could not be made.
    bool Create(uint16_t tag);
    void Destroy();
};

// The resource-set tags of the builders.
inline constexpr uint16_t kTagClutter = 25;
inline constexpr uint16_t kTagOverlay = 27;
inline constexpr uint16_t kTagRoutes = 29;
inline constexpr uint16_t kTagTerrain = 31;
inline constexpr uint16_t kTagWater = 32;
} // namespace StrategicView
