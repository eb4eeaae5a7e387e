// The four-hex weights taken one point at a time and a row at a time must agree to the bit
// with the kernel and the neighbour triangle they are defined by, over ordinary points, sector
// edges, rounding ties and values that are not sensible coordinates.
#include "Synthesis/HexKernel.h"
#include "Synthesis/HexSampling.h"
#include "Synthesis/HexWeightsBatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using namespace Synthesis;

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Cube points (u, v): a spread over several hexes both sides of the origin, points on sector
// edges and hex edges (where the rounding ties), and hostile values.
std::vector<std::pair<float, float>> Points()
{
    std::vector<std::pair<float, float>> points;
    for (int i = -40; i <= 40; ++i)
        for (int j = -40; j <= 40; ++j)
            points.emplace_back(static_cast<float>(i) * 0.0625f + 0.01f * static_cast<float>(j % 3),
                                static_cast<float>(j) * 0.0625f);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float edges[][2] = {
        {0.5f, -0.5f},         {-0.5f, 0.5f},
        {0.5f, 0.0f},          {0.0f, 0.5f},
        {1.0f / 3, 1.0f / 3},  {2.0f / 3, -1.0f / 3},
        {0.25f, 0.25f},        {-0.25f, 0.5f},
        {1.5f, 1.5f},          {-0.0f, 0.0f},
        {-0.0f, -0.0f},        {0.4f, 0.4f},
        {1e30f, 0.0f},         {-1e30f, 1e30f},
        {inf, 0.0f},           {0.0f, -inf},
        {inf, -inf},           {nan, 0.0f},
        {0.3f, nan},           {nan, nan},
        {1073741824.0f, 1.0f}, {1073741760.0f, -5.5f},
        {-2.5e6f, 1.25e6f},    {1e-40f, -1e-40f},
    };
    for (const auto& e : edges)
        points.emplace_back(e[0], e[1]);
    return points;
}

TEST(HexWeightsBatch, OnePointAtATimeIsTheKernelOverTheNeighbourTriangle)
{
    for (const auto& [u, v] : Points())
    {
        const HexCoord hex = RoundHex(u, v, -u - v);
        const float x = u - static_cast<float>(hex.q), y = v - static_cast<float>(hex.r);
        HexWeights4Result got{};
        HexWeights4(x, y, got);
        int32_t triangle[3];
        Math::Hex::NeighbourTriangle(ZhqVector2(x, y), triangle);
        ASSERT_EQ(got.offsets[0][0], 0);
        ASSERT_EQ(got.offsets[0][1], 0);
        ASSERT_TRUE(SameBits(got.weights[0], HexKernel(x, y))) << u << ", " << v;
        for (int k = 1; k < 4; ++k)
        {
            const int32_t* d = Detail::kDirections[triangle[k - 1]];
            ASSERT_EQ(got.offsets[k][0], -d[0]) << u << ", " << v;
            ASSERT_EQ(got.offsets[k][1], -d[1]) << u << ", " << v;
            const float expected = HexKernel(x - static_cast<float>(d[0]), y - static_cast<float>(d[1]));
            ASSERT_TRUE(SameBits(got.weights[k], expected)) << u << ", " << v << " hex " << k;
        }
    }
}

TEST(HexWeightsBatch, ARowAtATimeGivesWhatEachPointGivesAlone)
{
    const std::vector<std::pair<float, float>> points = Points();
    // Counts that end on a whole step of eight, just past one and just short of one, and more
    // than a batch holds (cut at its capacity).
    for (size_t count : {size_t(64), size_t(61), size_t(9), size_t(3), size_t(100)})
    {
        SCOPED_TRACE(count);
        std::vector<float> u(count), v(count);
        for (size_t start = 0; start < points.size(); start += count)
        {
            for (size_t i = 0; i < count; ++i)
            {
                // Wrap round so the hostile values at the end land in every lane.
                const auto& p = points[(start + i * 7) % points.size()];
                u[i] = p.first;
                v[i] = p.second;
            }
            auto batch = std::make_unique<HexWeightsBatch>();
            std::memset(batch.get(), 0x5a, sizeof *batch);
            HexWeights4Batch(u.data(), v.data(), count, *batch);
            const size_t used = std::min(count, HexWeightsBatch::kCapacity);
            for (size_t i = 0; i < used; ++i)
            {
                const HexCoord hex = RoundHex(u[i], v[i], -u[i] - v[i]);
                HexWeights4Result one{};
                HexWeights4(u[i] - static_cast<float>(hex.q), v[i] - static_cast<float>(hex.r), one);
                for (int k = 0; k < 4; ++k)
                {
                    ASSERT_EQ(batch->q[k][i], hex.q - one.offsets[k][0]) << u[i] << ", " << v[i];
                    ASSERT_EQ(batch->r[k][i], hex.r - one.offsets[k][1]) << u[i] << ", " << v[i];
                    ASSERT_TRUE(SameBits(batch->weight[k][i], one.weights[k])) << u[i] << ", " << v[i] << " hex " << k;
                }
            }
            for (size_t i = used; i < HexWeightsBatch::kCapacity; ++i)
                ASSERT_EQ(batch->q[0][i], 0x5a5a5a5a) << "written past the count at " << i;
        }
    }
}

TEST(HexWeightsBatch, TheScalarFormMatchesTheBatch)
{
    // The form other processors run: the same table of points through both.
    const std::vector<std::pair<float, float>> points = Points();
    std::vector<float> u, v;
    for (size_t i = 0; i < HexWeightsBatch::kCapacity; ++i)
    {
        const auto& p = points[points.size() - 1 - i * 3 % points.size()];
        u.push_back(p.first);
        v.push_back(p.second);
    }
    auto fast = std::make_unique<HexWeightsBatch>(), scalar = std::make_unique<HexWeightsBatch>();
    HexWeights4Batch(u.data(), v.data(), u.size(), *fast);
    HexWeights4BatchScalar(u.data(), v.data(), u.size(), *scalar);
    EXPECT_EQ(std::memcmp(fast.get(), scalar.get(), sizeof *fast), 0);
}
} // namespace
