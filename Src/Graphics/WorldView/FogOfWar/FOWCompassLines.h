#pragma once
// Thin lines radiating from every compass rose to the map's edges at a fixed angular spacing,
// built as textured quads once per map (and after an art reload), drawn every frame.
#include "Graphics/Common/ProgramHandleSet.h"
#include <array>
#include <cstdint>
#include <vector>

namespace Graphics
{
class CommandStream;
}

struct FOWCompassLine
{
    float position[2];
    float radius;
    float width;
    float length;
    float degrees;
};

struct FOWCompassQuad
{
    float corners[4][2];
};

constexpr uint32_t kFOWMaxCompassLines = 256;

// The ray from p at a degrees to the rectangle's edge (x0, y0, x1, y1).
float FOWCompass_Ray(float degrees, const float rect[4], const float p[2]);
// Lines per rose and the records; none (one log line) for a separation that is not a finite
// number above 0 or gives 0 or more than 255 lines a rose.
std::vector<FOWCompassLine> FOWCompass_Records(float separation, float width, const float rect[4],
                                               const std::vector<std::array<float, 2>>& positions,
                                               const std::vector<std::array<float, 2>>& extents);
// The quads of the lines, continuing across the seam on wrapping maps; at most 256.
std::vector<FOWCompassQuad> FOWCompass_Geometry(const std::vector<FOWCompassLine>& lines, const float rect[4],
                                                bool wraps, float worldWidth);

class FOWCompassLines
{
public:
    void Build(const std::vector<FOWCompassLine>& lines, const float rect[4], bool wraps, float worldWidth,
               uint16_t texture, uint16_t texture1, uint16_t texture2, float textureHeight);
    void EnsureResourceSet();
    // One draw per quad into the open set; variant 5 when overridden, else 4; with the package
    // instance given (the lines' own when 0).
    uint32_t Draw(Graphics::CommandStream& stream, bool overrideVariant, uint16_t instance = 0) const;
    void Release();
    uint32_t GetQuadCount() const { return static_cast<uint32_t>(m_States.size()); }
    uint16_t GetResourceSet() const { return m_Program.handleSet; }
    // Four (x, y, z, u, v) vertices a quad, in the quads' order.
    uint32_t GetVertexBuffer() const { return m_Vertices; }

private:
    Graphics::ProgramHandleSet m_Program;
    uint32_t m_Vertices = 0;
    uint32_t m_Indices = 0;
    std::vector<uint32_t> m_States;
    float m_VScale = 0.0f;
};
