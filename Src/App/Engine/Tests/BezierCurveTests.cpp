/*
 * Checks BezierCurve against curves worked out by hand, its point storage against exact capacities
 * and allocation counts, and its evaluation against numbers from a separate Python script. The
 * last test builds every curve and one input text first, runs the script once, then walks the flat
 * list of answers in the same order. The allocation test relies on the counting operator new that
 * EngineTestSupport links into the whole binary.
 */
#include "App/Engine/BezierCurve.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
using Engine::BezierCurve;

// A failure is reported at a line in this helper, not at the call, so the label is what tells the
// checks apart.
void ExpectVector(const ZhqVector3& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

TEST(BezierCurve, PositionsTangentsAndHeadings)
{
    BezierCurve arch;
    arch.AddPoint(0, 0, 0);
    arch.AddPoint(1, 2, 0);
    arch.AddPoint(2, 0, 0);
    // At t = 0.5 three points weigh 1/4, 1/2 and 1/4: x = 0.5 * 1 + 0.25 * 2 = 1 and y = 0.5 * 2 =
    // 1.
    ExpectVector(arch.GetPosition(0.5f), 1, 1, 0, "arch middle");
    ExpectVector(arch.GetPosition(0.0f), 0, 0, 0, "arch start");
    ExpectVector(arch.GetPosition(1.0f), 2, 0, 0, "arch end");
    EXPECT_NEAR(arch.GetHeading(0.5f), 0.0f, 1e-6f);
    // The start tangent points at the second point, (1, 2), so the heading is the angle from +x
    // towards +y, in radians.
    EXPECT_NEAR(arch.GetHeading(0.0f), std::atan2(2.0f, 1.0f), 1e-6f);

    BezierCurve segment;
    segment.AddPoint(1, 1, 1);
    segment.AddPoint(3, -1, 5);
    for (float t : {0.0f, 0.25f, 0.8f, 1.0f})
    {
        ExpectVector(segment.GetPosition(t), 1 + 2 * t, 1 - 2 * t, 1 + 4 * t, "on the segment");
        // Order 1 of a two-point curve is the end minus the start at every t. The degree is 1
        // here, so this does not pin how longer curves scale.
        ExpectVector(segment.Evaluate(t, 1), 2, -2, 4, "segment vector");
    }

    BezierCurve one;
    one.AddPoint2D(3, 4);
    ExpectVector(one.GetPoints()[0], 3, 4, 0, "AddPoint2D");
    ExpectVector(one.GetPosition(0.7f), 3, 4, 0, "one point");
    // With nothing to take a difference of, every order returns the point itself.
    ExpectVector(one.Evaluate(0.3f, 1), 3, 4, 0, "one point, order 1");

    BezierCurve empty;
    ExpectVector(empty.GetPosition(0.5f), 0, 0, 0, "empty");
    EXPECT_EQ(empty.GetHeading(0.5f), 0.0f);
}

TEST(BezierCurve, InlineStorageThenHeap)
{
    BezierCurve curve;
    for (int i = 0; i < 64; ++i)
        curve.AddPoint(static_cast<float>(i), 0, 0);
    EXPECT_FALSE(curve.UsesHeap());
    EXPECT_EQ(curve.GetCapacity(), 64u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(curve.GetPoints()) % 16, 0u);
    // The 65th point is the first that no longer fits inline: the capacity doubles from 64 to 128,
    // and the earlier points must survive the move.
    curve.AddPoint(64, 0, 0);
    EXPECT_TRUE(curve.UsesHeap());
    EXPECT_EQ(curve.GetCapacity(), 128u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(curve.GetPoints()) % 16, 0u);
    for (int i = 0; i < 65; ++i)
        ASSERT_EQ(curve.GetPoints()[i].x, static_cast<float>(i));
    curve.Clear();
    EXPECT_EQ(curve.GetCount(), 0u);
    // Clear drops the points but keeps the capacity already gained.
    EXPECT_EQ(curve.GetCapacity(), 128u);

    BezierCurve reserved;
    EXPECT_TRUE(reserved.Reserve(10));
    EXPECT_EQ(reserved.GetCapacity(), 64u);
    EXPECT_TRUE(reserved.Reserve(100));
    EXPECT_EQ(reserved.GetCapacity(), 100u) << "exactly the count asked for";

    // Sizes whose bytes overflow are refused and change nothing.
    const ZhqVector3 p{1, 2, 3};
    // The second size is the smallest count whose byte size wraps size_t. The last two straddle
    // the 32-bit limit: 0x100000000 cut to 32 bits would become 0 and look harmless.
    for (size_t huge : {SIZE_MAX, SIZE_MAX / sizeof(ZhqVector3) + 1, size_t{0x100000000}, size_t{0xFFFFFFFF}})
    {
        EXPECT_FALSE(reserved.Reserve(huge)) << huge;
        EXPECT_FALSE(reserved.Append(&p, huge)) << huge;
        EXPECT_EQ(reserved.GetCapacity(), 100u);
        EXPECT_EQ(reserved.GetCount(), 0u);
    }
    EXPECT_FALSE(reserved.Append(nullptr, 3));
    EXPECT_TRUE(reserved.Append(&p, 1));
    EXPECT_EQ(reserved.GetCount(), 1u);

    // A copy owns its own points.
    BezierCurve copy = curve;
    copy.AddPoint(1, 1, 1);
    EXPECT_EQ(curve.GetCount(), 0u);
    EXPECT_EQ(copy.GetCount(), 1u);
}

TEST(BezierCurve, NoAllocationUpToSixtyFourPoints)
{
    const uint64_t before = EngineTest::AllocationCount();
    {
        BezierCurve curve;
        ZhqVector3 points[64];
        for (int i = 0; i < 64; ++i)
            points[i] = ZhqVector3(static_cast<float>(i), static_cast<float>(i % 7), 0);
        // 40 points in bulk and 24 singly reach exactly 64, so both ways of adding are covered up
        // to the inline limit.
        curve.Append(points, 40);
        for (int i = 40; i < 64; ++i)
            curve.AddPoint(points[i].x, points[i].y, points[i].z);
        float sum = 0;
        for (float t : {0.0f, 0.5f, 1.0f})
            sum += curve.GetPosition(t).x + curve.GetHeading(t);
        EXPECT_TRUE(std::isfinite(sum));
    }
    EXPECT_EQ(EngineTest::AllocationCount(), before);
}

TEST(BezierCurve, AgreesWithBernsteinOracle)
{
    std::mt19937 random(99);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    // These values and their order must match the parameter line written after each curve below.
    const float params[] = {0.0f, 0.3f, 0.5f, 0.9f, 1.0f};
    std::vector<BezierCurve> curves;
    std::string input;
    // 64 and 65 sit on either side of the inline limit, so both kinds of storage are evaluated.
    const int sizes[] = {1, 2, 3, 4, 7, 12, 20, 33, 64, 65, 80};
    input += std::to_string(std::size(sizes)) + "\n";
    for (int n : sizes)
    {
        // The reference is taken anew for each curve because growing the vector may move the
        // earlier ones.
        BezierCurve& curve = curves.emplace_back();
        input += std::to_string(n) + "\n";
        for (int i = 0; i < n; ++i)
        {
            const float x = coordinate(random), y = coordinate(random), z = coordinate(random);
            curve.AddPoint(x, y, z);
            char text[96];
            // Nine significant digits bring a float back exactly, so the script works on the same
            // points.
            std::snprintf(text, sizeof text, "%.9g %.9g %.9g\n", x, y, z);
            input += text;
        }
        input += "5 0 0.3 0.5 0.9 1\n";
    }
    const std::vector<double> expected = EngineTest::RunOracle("bezier_oracle.py", input);
    // 11 curves at 5 parameters with 4 numbers each make 220. A failed run returns an empty list
    // and must stop here, before the loop indexes into it.
    ASSERT_EQ(expected.size(), std::size(sizes) * 5 * 4) << "the oracle ran";
    size_t at = 0;
    for (size_t c = 0; c < curves.size(); ++c)
    {
        for (float t : params)
        {
            const ZhqVector3 p = curves[c].GetPosition(t);
            // Values reach about 10; high degrees lose a few float bits in the repeated mixing.
            EXPECT_NEAR(p.x, expected[at], 1e-3) << sizes[c] << " points, t " << t;
            EXPECT_NEAR(p.y, expected[at + 1], 1e-3) << sizes[c] << " points, t " << t;
            EXPECT_NEAR(p.z, expected[at + 2], 1e-3) << sizes[c] << " points, t " << t;
            const double heading = curves[c].GetHeading(t);
            double diff = std::fabs(heading - expected[at + 3]);
            // Headings wrap at pi: 3.1415 against -3.1415 differ by 6.283, which less 2 pi is
            // nearly 0.
            diff = std::min(diff, std::fabs(diff - 2 * M_PI));
            EXPECT_LT(diff, 1e-3) << sizes[c] << " points, t " << t;
            at += 4;
        }
    }
}
} // namespace
