// The fractal noise fill: what each format stores, clamping, the sample points, and the
// zeroing of formats that get no noise, on exact-size buffers.
#include "Texture/Texture.h"

#include "Types/Math/Half.h"
#include "Types/Math/Noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace FillNoiseTests
{
struct Image
{
    std::vector<uint8_t> bytes;
    Texture::ImageDesc desc{};
    Image(uint32_t format, uint32_t width, uint32_t height, uint32_t depth, uint8_t fill = 0xEE)
    {
        bytes.assign(Texture::GetSurfaceSize(format, width, height, depth, 1), fill);
        desc.Init(bytes.data(), depth > 1 ? Texture::kImage3D : Texture::kImage2D, format, width, height, depth, 1);
    }
    template <class T> T At(uint32_t index) const
    {
        T value;
        std::memcpy(&value, bytes.data() + index * sizeof(T), sizeof(T));
        return value;
    }
};

// The fill's value for one sample point before it is stored.
float Fractal(float px, float py, float pz, uint32_t octaves)
{
    float sum = 0.0f, f = 1.0f;
    for (uint32_t o = 0; o < octaves; ++o)
    {
        sum = sum + (Math::ImprovedNoise3(px * f, py * f, pz * f) * 0.5f) / f;
        f = f * 2.01f;
    }
    return sum + 0.5f;
}

TEST(FillNoise, NoOctavesStoresOneHalfInEveryFormat)
{
    Image floats(41, 4, 3, 2), halves(54, 4, 3, 2), bytes(61, 4, 3, 2);
    floats.desc.FillNoise(0, 10.0f);
    halves.desc.FillNoise(0, 10.0f);
    bytes.desc.FillNoise(0, 10.0f);
    for (uint32_t i = 0; i < 24; ++i)
    {
        EXPECT_EQ(floats.At<float>(i), 0.5f);
        EXPECT_EQ(halves.At<uint16_t>(i), 0x3800);
        EXPECT_EQ(bytes.At<uint8_t>(i), 127);
    }
}

TEST(FillNoise, StoresTheClampedFractalAtTheTexelCentres)
{
    // 256 x 256 at scale 10: the first octave lies in the plane z = 5 and pixel (x, y) samples
    // ((x + 0.5) x 0.0390625, (y + 0.5) x 0.0390625, 5).
    Image plane(41, 256, 256, 1);
    plane.desc.FillNoise(1, 10.0f);
    for (uint32_t y = 0; y < 256; y += 17)
        for (uint32_t x = 0; x < 256; x += 13)
        {
            const float expected =
                Math::ImprovedNoise3((float(x) + 0.5f) * 0.0390625f, (float(y) + 0.5f) * 0.0390625f, 5.0f) * 0.5f +
                0.5f;
            EXPECT_EQ(plane.At<float>(y * 256 + x), expected) << x << ", " << y;
        }

    // Many octaves at a large scale leave [0, 1] on both sides: stored clamped, and the half and
    // byte forms follow the float one.
    const uint32_t w = 64, h = 64, d = 4, octaves = 4;
    const float scale = 64.0f;
    Image floats(41, w, h, d), halves(54, w, h, d), bytes(61, w, h, d);
    floats.desc.FillNoise(octaves, scale);
    halves.desc.FillNoise(octaves, scale);
    bytes.desc.FillNoise(octaves, scale);
    uint32_t above = 0, below = 0;
    for (uint32_t z = 0, i = 0; z < d; ++z)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x, ++i)
            {
                const float raw =
                    Fractal((float(x) + 0.5f) * (scale / float(w)), (float(y) + 0.5f) * (scale / float(h)),
                            (float(z) + 0.5f) * (scale / float(d)), octaves);
                above += raw > 1.0f;
                below += raw < 0.0f;
                const float v = raw < 0.0f ? 0.0f : std::fmin(raw, 1.0f);
                ASSERT_EQ(floats.At<float>(i), v) << i;
                ASSERT_EQ(halves.At<uint16_t>(i), Math::FloatToHalf(v)) << i;
                ASSERT_EQ(bytes.At<uint8_t>(i), uint8_t(v * 255.0f)) << i; // truncated
            }
    EXPECT_GT(above, 0u);
    EXPECT_GT(below, 0u);

    // Not a number (a NaN scale) stores 0.
    Image nan(41, 2, 2, 1);
    nan.desc.FillNoise(1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan.At<float>(0), 0.0f);
}

TEST(FillNoise, OtherFormatsAreZeroedWithinTheirLevelOnly)
{
    // R8G8B8A8: the first W x H x D bytes are zeroed, the rest keep their bytes.
    Image rgba(28, 8, 4, 1);
    rgba.desc.FillNoise(4, 10.0f);
    for (uint32_t i = 0; i < rgba.bytes.size(); ++i)
        ASSERT_EQ(rgba.bytes[i], i < 32 ? 0 : 0xEE) << i;
    // BC1 8 x 8 holds 32 bytes for 64 texels: zeroed within the level (the buffer is exact).
    Image block(71, 8, 8, 1);
    ASSERT_EQ(block.bytes.size(), 32u);
    block.desc.FillNoise(4, 10.0f);
    EXPECT_EQ(block.bytes, std::vector<uint8_t>(32, 0));
    // A zero width, height or depth writes nothing.
    for (int axis = 0; axis < 3; ++axis)
    {
        Image empty(61, 4, 4, 1);
        uint32_t* sizes[3] = {&empty.desc.mips[0].width, &empty.desc.mips[0].height, &empty.desc.mips[0].depth};
        *sizes[axis] = 0;
        empty.desc.FillNoise(4, 10.0f);
        EXPECT_EQ(empty.bytes, std::vector<uint8_t>(16, 0xEE)) << axis;
    }
}
} // namespace FillNoiseTests
