#include "Types/Math/HexMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct CubeRoundingCase
{
    ZhqVector4 in;
    ZhqVector3 expected;
};

TEST(HexMathRoundCubeCoords, SnapsToTheHexThatHoldsThePoint)
{
    const CubeRoundingCase cases[] = {
        {{0.4f, -0.2f, -0.2f, 0.0f}, {0, 0, 0}},   // sum already 0
        {{1.5f, -0.5f, -1.0f, 7.0f}, {2, -1, -1}}, // halves away from zero
        {{0.6f, 0.6f, -1.2f, 0.0f}, {0, 1, -1}},   // sum +1, q and r tie: q is recomputed
        {{-0.6f, -0.6f, 1.2f, 0.0f}, {0, -1, 1}},  // sum -1, differences negated
        {{0.7f, 0.55f, -1.25f, 0.0f}, {1, 0, -1}}, // r rounded the wrong way the most
        {{0.3f, 0.45f, -0.75f, 0.0f}, {0, 1, -1}}, // sum -1, r recomputed
        {{0.3f, 0.2f, -0.5f, 0.0f}, {0, 0, 0}},    // sum -1, s recomputed
    };
    for (const CubeRoundingCase& c : cases)
    {
        ZhqVector4 out;
        EXPECT_EQ(HexMath::RoundCubeCoords(&out, &c.in, 1), &out);
        EXPECT_EQ(out.XYZ(), c.expected) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_EQ(out.w, 1.0f);
        EXPECT_EQ(out.x + out.y + out.z, 0.0f);
    }
}

TEST(HexMathRoundCubeCoords, WorksInPlaceAndKeepsNaNRounding)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ZhqVector4 points[3] = {{2.2f, -1.1f, -1.1f, 0}, {nan, 0.2f, 0.3f, 0}, {-3.5f, 1.5f, 2.0f, 0}};
    HexMath::RoundCubeCoords(points, points, 3);
    EXPECT_EQ(points[0], ZhqVector4(2, -1, -1, 1));
    EXPECT_TRUE(std::isnan(points[1].x));
    EXPECT_EQ(points[1].y, 0.0f);
    EXPECT_EQ(points[1].z, 0.0f);
    EXPECT_EQ(points[2], ZhqVector4(-4, 2, 2, 1));
}
} // namespace
