/*
 * Checks hexagon helpers that work in axial coordinates (two values) and cube coordinates (three
 * values whose sum is zero), and the rounding function. The neighbour table lists centres in
 * turning order, so one step through it must equal a rotation by a sixth of a turn. The same
 * rotation is then used to check that corner weights repeat around the hex.
 */
#include "Types/Math/Hex.h"
#include "Types/Math/Round.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float kPi = 3.14159265f;

// The six neighbouring centres in hex-local cube coordinates, counter-clockwise.
constexpr float kNeighbours[6][3] = {{1, -1, 0}, {1, 0, -1}, {0, 1, -1}, {-1, 1, 0}, {-1, 0, 1}, {0, -1, 1}};

TEST(MathHex, AxialMatrices)
{
    const ZhqMatrixRow worldToAxial = Math::Hex::WorldToAxialMatrix();
    const ZhqVector2 unitX = ZhqMatrixRow::TransformCoord2({1, 0}, worldToAxial);
    const ZhqVector2 unitY = ZhqMatrixRow::TransformCoord2({0, 1}, worldToAxial);
    EXPECT_NEAR(unitX.x, 1.0f, 1e-4f);
    EXPECT_NEAR(unitX.y, 0.0f, 1e-4f);
    // World y is expected to become (-1/sqrt(3), 2/sqrt(3)), while world x stays unchanged.
    EXPECT_NEAR(unitY.x, -0.5774f, 1e-4f);
    EXPECT_NEAR(unitY.y, 1.1547f, 1e-4f);

    const ZhqVector3 cube = ZhqMatrixRow::TransformCoord({2, -5, 0}, Math::Hex::AxialToCubeMatrix());
    // The third cube coordinate makes the sum zero: -(2 - 5) = 3.
    EXPECT_EQ(cube, ZhqVector3(2, -5, 3));
}

TEST(MathHex, CubeCoordinateRotationStepsThroughNeighbours)
{
    const ZhqMatrixRow sixth = Math::CubeCoordinateRotation(kPi / 3);
    for (int i = 0; i < 6; ++i)
    {
        const float* from = kNeighbours[i];
        // The modulo closes the ring: the last neighbour turns into the first.
        const float* to = kNeighbours[(i + 1) % 6];
        const ZhqVector3 r = ZhqMatrixRow::TransformCoord({from[0], from[1], from[2]}, sixth);
        EXPECT_NEAR(r.x, to[0], 1e-5f) << i;
        EXPECT_NEAR(r.y, to[1], 1e-5f) << i;
        EXPECT_NEAR(r.z, to[2], 1e-5f) << i;
    }
    // A half turn negates a vector of the plane x + y + z = 0.
    const ZhqVector3 half = ZhqMatrixRow::TransformCoord({0.3f, 0.5f, -0.8f}, Math::CubeCoordinateRotation(kPi));
    EXPECT_NEAR(half.x, -0.3f, 1e-5f);
    EXPECT_NEAR(half.y, -0.5f, 1e-5f);
    EXPECT_NEAR(half.z, 0.8f, 1e-5f);
}

TEST(MathHex, CornerWeight)
{
    // The weight falls from 1 at the hex's own centre to 0 at the six neighbouring centres.
    EXPECT_FLOAT_EQ(Math::Hex::CornerWeight(0, 0, 0), 1.0f);
    for (const auto& n : kNeighbours)
        EXPECT_NEAR(Math::Hex::CornerWeight(n[0], n[1], n[2]), 0.0f, 1e-6f);
    EXPECT_EQ(Math::Hex::CornerWeight(3, -1, -2), 0.0f); // two hexes away

    // The fold makes the weight the same in all six sixths of the hex.
    const ZhqMatrixRow sixth = Math::CubeCoordinateRotation(kPi / 3);
    for (const ZhqVector3 start :
         {ZhqVector3(0.2f, -0.1f, -0.1f), ZhqVector3(0.45f, -0.3f, -0.15f), ZhqVector3(0.1f, 0.6f, -0.7f)})
    {
        const float w = Math::Hex::CornerWeight(start.x, start.y, start.z);
        EXPECT_GT(w, 0.0f);
        EXPECT_LT(w, 1.0f);
        ZhqVector3 p = start;
        for (int i = 0; i < 5; ++i)
        {
            // Each turn starts from the previous result. The start point and five turns together
            // visit all six sixths.
            p = ZhqMatrixRow::TransformCoord(p, sixth);
            EXPECT_NEAR(Math::Hex::CornerWeight(p.x, p.y, p.z), w, 1e-5f) << i;
        }
    }
}

TEST(MathHex, NeighbourTriangle)
{
    struct Case
    {
        float x, y;
        int32_t expected[3];
    };
    // The third coordinate is -x - y. For (0.5, 0.2) it is -0.7, giving x > y > z; for the tie
    // (-2, 1) it is 1, so y >= z >= x holds first. With NaN no comparison holds, yet the first row
    // is still expected.
    const Case cases[] = {
        {0.5f, 0.2f, {4, 0, 2}},   // x > y > z
        {0.2f, 0.5f, {0, 5, 4}},   // y > x > z
        {-0.5f, 0.4f, {5, 1, 0}},  // y > z > x
        {-0.5f, -0.1f, {1, 3, 5}}, // z > y > x
        {0.1f, -0.5f, {3, 2, 1}},  // z > x > y
        {0.5f, -0.4f, {2, 4, 3}},  // x > z > y
        // Ties take the first row whose order holds with >=.
        {0.0f, 0.0f, {4, 0, 2}},
        {1.0f, 1.0f, {4, 0, 2}},
        {-2.0f, 1.0f, {5, 1, 0}},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, {4, 0, 2}},
    };
    for (const Case& c : cases)
    {
        // No expected entry is -1, so an element left unwritten fails the comparison.
        int32_t got[3] = {-1, -1, -1};
        Math::Hex::NeighbourTriangle({c.x, c.y}, got);
        EXPECT_EQ(got[0], c.expected[0]) << c.x << ", " << c.y;
        EXPECT_EQ(got[1], c.expected[1]) << c.x << ", " << c.y;
        EXPECT_EQ(got[2], c.expected[2]) << c.x << ", " << c.y;
    }
}

TEST(MathRound, HalvesAwayFromZero)
{
    // 0.49999997 is the float just below 0.5, and adding 0.5 to it in float gives 1. 8388609 is
    // 2^23 + 1, where floats have no fraction bits and adding 0.5 would move to the next integer.
    // 3.0e9 does not fit a signed 32-bit integer.
    const float cases[][2] = {
        {0.5f, 1.0f},     {-0.5f, -1.0f},      {1.49f, 1.0f},         {2.5f, 3.0f},
        {-2.5f, -3.0f},   {0.49999997f, 0.0f}, {-0.49999997f, -0.0f}, {8388609.0f, 8388609.0f},
        {3.0e9f, 3.0e9f}, {-3.0e9f, -3.0e9f},  {1.5f, 2.0f},          {-1.4f, -1.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Math::Round(c[0]), c[1]) << c[0];
    // NaN is unequal to itself, so it cannot be a row in the table above.
    EXPECT_TRUE(std::isnan(Math::Round(std::numeric_limits<float>::quiet_NaN())));
}
} // namespace
