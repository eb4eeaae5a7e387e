// The kernel catalogue: stated values exactly (or to the stated digits), and every kernel
// against an independent double-precision Python evaluation within one float ulp.
#include "Texture/Misc/ResampleFilters.h"

#include "PythonReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace ResampleFilterTests
{
// Looks up a kernel by its exact catalogue name. An unknown name records a failure without
// stopping the test and yields an entry whose kernel is null, so a caller that goes on to call the
// kernel must pass a listed name.
const Texture::ResampleFilter& Filter(const char* name)
{
    for (const Texture::ResampleFilter& filter : Texture::s_ResampleFilters)
        if (std::strcmp(filter.name, name) == 0)
            return filter;
    // Static, because the returned reference has to outlive the call.
    static const Texture::ResampleFilter kMissing{"", nullptr, 0};
    ADD_FAILURE() << "no filter " << name;
    return kMissing;
}

TEST(ResampleFilters, CatalogueOrderNamesAndSupports)
{
    // The array is sized by kResampleFilterCount, so a surplus row does not compile, and a missing
    // row leaves a null name that fails the comparison below.
    const struct
    {
        const char* name;
        float support;
    } expected[Texture::kResampleFilterCount] = {
        {"box", 0.5f},
        {"tent", 1.0f},
        {"bell", 1.5f},
        {"b-spline", 2.0f},
        {"mitchell", 2.0f},
        {"lanczos3", 3.0f},
        {"blackman", 3.0f},
        {"lanczos4", 4.0f},
        {"lanczos6", 6.0f},
        {"lanczos12", 12.0f},
        {"kaiser", 3.0f},
        {"gaussian", 1.25f},
        {"catmullrom", 2.0f},
        {"quadratic_interp", 1.5f},
        {"quadratic_approx", 1.5f},
        {"quadratic_mix", 1.5f},
    };
    for (uint32_t i = 0; i < Texture::kResampleFilterCount; ++i)
    {
        const Texture::ResampleFilter& filter = Texture::s_ResampleFilters[i];
        EXPECT_STREQ(filter.name, expected[i].name) << i;
        EXPECT_EQ(filter.support, expected[i].support) << i;
        // Zero-filled past the name, and zero from the support on (both signs).
        for (size_t c = std::strlen(filter.name); c < sizeof(filter.name); ++c)
            EXPECT_EQ(filter.name[c], 0) << i;
        EXPECT_EQ(filter.kernel(filter.support), 0.0f) << filter.name;
        // Box covers -0.5 up to, but not including, 0.5, so two boxes side by side never both
        // count a point on their shared edge.
        if (i != 0)
        {
            EXPECT_EQ(filter.kernel(-filter.support), 0.0f) << filter.name; // box(-0.5) is 1
        }
        // A kernel must cut itself off beyond its support: lanczos3 is asked at 4.5 here, where
        // the sinc functions alone would not give zero.
        EXPECT_EQ(filter.kernel(filter.support * 1.5f), 0.0f) << filter.name;
    }
}

TEST(ResampleFilters, StatedValues)
{
    const struct
    {
        const char* name;
        float x;
        float value;
        float tolerance; // 0: exact
    } cases[] = {
        {"box", -0.5f, 1.0f, 0},
        {"box", 0.5f, 0.0f, 0},
        {"box", 0.0f, 1.0f, 0},
        {"box", -0.6f, 0.0f, 0},
        {"tent", 0.25f, 0.75f, 0},
        {"bell", 0.0f, 0.75f, 0},
        {"bell", 1.0f, 0.125f, 0},
        {"b-spline", 0.0f, 2.0f / 3.0f, 0},
        {"mitchell", 0.0f, 0.8888889f, 1e-7f},
        {"mitchell", 1.0f, 1.0f / 18.0f, 0},
        {"catmullrom", 0.0f, 1.0f, 0},
        {"catmullrom", 1.0f, 0.0f, 0},
        {"quadratic_interp", 0.0f, 1.0f, 0},
        {"quadratic_approx", 0.0f, 0.75f, 0},
        {"quadratic_mix", 0.0f, 0.9f, 0},
        {"lanczos3", 0.0f, 1.0f, 0},
        {"lanczos3", 1.0f, 0.0f, 0}, // the sine residue falls under the cut-off
        {"lanczos3", -2.0f, 0.0f, 0},
        {"lanczos12", 5.0f, 0.0f, 0},
        {"gaussian", 0.0f, 0.7978846f, 1e-7f},
        {"kaiser", 0.0f, 1.0f, 0},
        {"blackman", 0.5f, 0.5698060f, 1e-7f},
        {"blackman", 0.0f, 1.0f, 0},
    };
    for (const auto& c : cases)
    {
        const float value = Filter(c.name).kernel(c.x);
        // A tolerance of 0 asks for bit-for-bit equal results. Mitchell at 0 is 8/9, listed to
        // seven digits only, and so carries 1e-7.
        if (c.tolerance == 0)
            EXPECT_EQ(value, c.value) << c.name << "(" << c.x << ")";
        else
            EXPECT_NEAR(value, c.value, c.tolerance) << c.name << "(" << c.x << ")";
    }
    // The small-argument series and the Bessel sum.
    EXPECT_EQ(Texture::Sinc(0.0), 1.0);
    // At 0.5 the quotient sin(pi x) / (pi x) is 1 / (pi / 2), which is 2 / pi.
    EXPECT_NEAR(Texture::Sinc(0.5), 2.0 / 3.14159265358979323846, 1e-15);
    EXPECT_EQ(Texture::BesselI0(0.0), 1.0);
    EXPECT_NEAR(Texture::BesselI0(1.0), 1.2660658777520082, 1e-14);
}

// 200 points per kernel from the Python reference: x, then one value per catalogue entry.
TEST(ResampleFilters, AgreeWithPythonWithinOneUlp)
{
    const std::vector<uint8_t> bytes = TextureTestSupport::RunPythonReference("kernel_reference.py", "");
    ASSERT_FALSE(bytes.empty()) << "the reference did not run (python3)";
    // The reader holds a reference to the bytes, so the vector must outlive it.
    TextureTestSupport::RecordReader reader{bytes};
    uint32_t points = 0;
    ASSERT_TRUE(reader.Read(points));
    // The count is pinned because with 0 points the loop would not run and the test would pass
    // without comparing anything.
    ASSERT_EQ(points, 200u);
    for (uint32_t p = 0; p < points; ++p)
    {
        float x = 0;
        ASSERT_TRUE(reader.Read(x));
        // The records carry no kernel names, so the script has to write its values in catalogue
        // order after each x.
        for (const Texture::ResampleFilter& filter : Texture::s_ResampleFilters)
        {
            float expected = 0;
            // A short read ends the test, since expected would stay 0 and be compared as if it had
            // been read.
            ASSERT_TRUE(reader.Read(expected));
            const float value = filter.kernel(x);
            // The gap from |expected| up to the next float: about 1.19e-7 at 1.0, but only the
            // smallest denormal at 0, so where the reference gives 0 the kernel must in effect
            // give 0 too.
            const float ulp = std::nextafter(std::fabs(expected), INFINITY) - std::fabs(expected);
            EXPECT_LE(std::fabs(value - expected), ulp)
                << filter.name << "(" << x << ") = " << value << ", not " << expected;
        }
    }
}
} // namespace ResampleFilterTests
