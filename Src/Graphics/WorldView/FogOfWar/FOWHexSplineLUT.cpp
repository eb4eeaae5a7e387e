// The hex spline table of the fog mask: for the texels over one sixth of a hexagon the four
// hex-spline weights of the point they stand for, elsewhere the value of the nearest such
// texel, so the mask shader finds every pixel's weights from its place within its hex.
#include "Graphics/WorldView/FogOfWar/FOWSystem.h"

#include "Synthesis/HexKernel.h"
#include "Types/Math/HexMath.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace
{
constexpr uint32_t kSide = FOWSystem::kLUTSize;
constexpr float kOffsetX = -7.998046875f, kOffsetY = -127.998046875f;
constexpr float kScaleX = 0.0020833334f, kScaleY = 0.0024056968f;
constexpr float kRotation = 0.5235988f, kHexScale = 1.1547344f, kShear = -0.49999997f;

// Texel to fractional hex (q, r): translate, scale, then the unit point-to-hex transform
// (a turn by 30 degrees, the row scale and the shear of the odd rows).
void TexelToHex(float x, float y, float& q, float& r)
{
    const float px = (x + kOffsetX) * kScaleX, py = (y + kOffsetY) * kScaleY;
    const float c = std::cos(kRotation), s = std::sin(kRotation);
    const float rx = px * c - py * s, ry = px * s + py * c;
    r = ry * kHexScale;
    q = rx * kHexScale + kShear * r;
}

// The inverse, hex (q, r) to texel.
void HexToTexel(float q, float r, float& x, float& y)
{
    const float ry = r / kHexScale;
    const float rx = (q - kShear * r) / kHexScale;
    const float c = std::cos(kRotation), s = std::sin(kRotation);
    const float px = rx * c + ry * s, py = -rx * s + ry * c;
    x = px / kScaleX - kOffsetX;
    y = py / kScaleY - kOffsetY;
}

float Edge(const float a[2], const float b[2], float x, float y)
{
    return 0.5f * ((b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]));
}
} // namespace

std::vector<uint8_t> FOWSystem_BuildHexSplineLUT()
{
    std::vector<uint8_t> texels(kSide * kSide * 4, 255);
    std::vector<uint8_t> marked(kSide * kSide, 0);
    float t[3][2];
    HexToTexel(0.0f, 0.0f, t[0][0], t[0][1]);
    HexToTexel(2.0f / 3, -1.0f / 3, t[1][0], t[1][1]);
    HexToTexel(1.0f / 3, 1.0f / 3, t[2][0], t[2][1]);
    std::deque<uint32_t> queue;
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
        {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const bool e0 = Edge(t[0], t[1], fx, fy) > 0.001f;
            const bool e1 = Edge(t[1], t[2], fx, fy) > 0.001f;
            const bool e2 = Edge(t[2], t[0], fx, fy) > 0.001f;
            if (!((e0 && e1 && e2) || (!e0 && !e1 && !e2)))
                continue;
            const uint32_t index = x + kSide * y;
            marked[index] = 1;
            queue.push_back(index);
            float q, r;
            TexelToHex(fx, fy, q, r);
            ZhqVector4 cube = {q, r, -q - r, 1.0f};
            HexMath::RoundCubeCoords(&cube, &cube, 1);
            Synthesis::HexWeights4Result weights;
            Synthesis::HexWeights4(q - cube.x, r - cube.y, weights);
            for (int k = 0; k < 4; ++k)
                texels[4 * index + k] = static_cast<uint8_t>(std::clamp(weights.weights[k] * 255.0f, 0.0f, 255.0f));
        }
    // Every other texel takes the value of the nearest marked one, in queue order.
    static constexpr int32_t kSteps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    while (!queue.empty())
    {
        const uint32_t index = queue.front();
        queue.pop_front();
        const int32_t x = static_cast<int32_t>(index % kSide), y = static_cast<int32_t>(index / kSide);
        for (const auto& step : kSteps)
        {
            const int32_t nx = x + step[0], ny = y + step[1];
            if (nx < 0 || ny < 0 || nx >= static_cast<int32_t>(kSide) || ny >= static_cast<int32_t>(kSide))
                continue;
            const uint32_t next = static_cast<uint32_t>(nx) + kSide * static_cast<uint32_t>(ny);
            if (marked[next])
                continue;
            marked[next] = 1;
            std::copy_n(&texels[4 * index], 4, &texels[4 * next]);
            queue.push_back(next);
        }
    }
    return texels;
}
