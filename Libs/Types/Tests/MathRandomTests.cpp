#include "Types/Math/MersenneTwister.h"
#include "Types/Math/TinyMT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
TEST(MathMersenneTwister, MatchesStdMt19937)
{
    for (uint32_t seed : {5489u, 0u, 1u, 42u, 0xFFFFFFFFu, 0x9E3779B9u})
    {
        Math::MersenneTwister ours(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 10000; ++i)
            ASSERT_EQ(ours.NextUInt(), reference()) << "seed " << seed << " output " << i;
    }

    Math::MersenneTwister mt(5489);
    EXPECT_EQ(mt.NextUInt(), 3499211612u);
    EXPECT_EQ(mt.NextUInt(), 581869302u);
    for (int i = 2; i < 9999; ++i)
        mt.NextUInt();
    EXPECT_EQ(mt.NextUInt(), 4123659995u); // the 10,000th

    // Reseeding restarts the sequence.
    mt.Seed(5489);
    EXPECT_EQ(mt.NextUInt(), 3499211612u);
    Math::MersenneTwister byDefault;
    EXPECT_EQ(byDefault.NextUInt(), 3499211612u);
}

// The short road gives exactly what a seeded generator gives, up to its limit.
TEST(MathMersenneTwister, FirstOutputsMatchASeededGenerator)
{
    constexpr uint32_t kMax = Math::MersenneTwister::kFirstOutputsMax;
    for (uint32_t seed : {0u, 1u, 5489u, 0x7FFFFFFFu, 0xFFFFFFFFu, 123456789u})
    {
        SCOPED_TRACE(seed);
        Math::MersenneTwister generator(seed);
        std::vector<uint32_t> expected(kMax);
        for (uint32_t& word : expected)
            word = generator.NextUInt();
        for (uint32_t count : {1u, 2u, kMax})
        {
            std::vector<uint32_t> words(kMax + 8, 0xA5A5A5A5u);
            ASSERT_EQ(Math::MersenneTwister::FirstOutputs(seed, words.data(), count), count);
            EXPECT_TRUE(std::equal(words.begin(), words.begin() + count, expected.begin())) << count;
            EXPECT_EQ(words[count], 0xA5A5A5A5u) << "nothing written past the count";
        }
        std::vector<uint32_t> words(kMax + 8, 0xA5A5A5A5u);
        EXPECT_EQ(Math::MersenneTwister::FirstOutputs(seed, words.data(), kMax + 5), kMax) << "capped";
        EXPECT_EQ(words[kMax], 0xA5A5A5A5u);
    }
    EXPECT_EQ(Math::MersenneTwister::FirstOutputs(1, nullptr, 2), 0u);
}

TEST(MathMersenneTwister, ArraySeedingMatchesPython)
{
    // Python's random.seed(n) keys the published array seeding with n's 32-bit words, low
    // first (0 becomes one zero word); getrandbits(32) then draws plain outputs.
    struct Case
    {
        std::vector<uint32_t> keys;
        uint32_t expected[3];
    };
    const Case cases[] = {
        {{0x123, 0x234, 0x345, 0x456}, {1067595299u, 955945823u, 477289528u}},
        {{0}, {3626764237u, 1654615998u, 3255389356u}},
        {{1}, {577090037u, 2444712010u, 3639700191u}},
        {{42}, {2746317213u, 478163327u, 107420369u}},
        {{0xDEADBEEF}, {82178386u, 1831771319u, 2017055984u}},
        {{0xFFFFFFFF, 0xFFFFFFFF}, {93740670u, 1068495656u, 1452108352u}},
    };
    for (const Case& c : cases)
    {
        Math::MersenneTwister mt;
        mt.SeedArray(c.keys.data(), c.keys.size(), 19650218u);
        for (uint32_t want : c.expected)
            EXPECT_EQ(mt.NextUInt(), want) << "first key " << c.keys[0];
    }

    // Our own seeding differs only in the starting constant.
    const uint32_t keys[4] = {0x123, 0x234, 0x345, 0x456};
    Math::MersenneTwister ours, explicitStart, published;
    ours.SeedArray(keys, 4);
    explicitStart.SeedArray(keys, 4, 0x7FFF5047u);
    published.SeedArray(keys, 4, 19650218u);
    const uint32_t first = ours.NextUInt();
    EXPECT_EQ(first, explicitStart.NextUInt());
    EXPECT_NE(first, published.NextUInt());

    // A 64-bit seed is the keys (low, high).
    Math::MersenneTwister wide, twoKeys;
    wide.Seed64(0x0000000200000001ull);
    const uint32_t lowHigh[2] = {1, 2};
    twoKeys.SeedArray(lowHigh, 2);
    for (int i = 0; i < 700; ++i) // across a twist
        ASSERT_EQ(wide.NextUInt(), twoKeys.NextUInt());

    // No keys: only the linear initialisation from the start value, then a twist.
    Math::MersenneTwister none, linear;
    none.SeedArray(nullptr, 0);
    linear.Seed(Math::MersenneTwister::kArraySeedStart);
    EXPECT_EQ(none.NextUInt(), linear.NextUInt());
}

TEST(MathMersenneTwister, RangesAndFloats)
{
    Math::MersenneTwister a(77), b(77);
    EXPECT_EQ(a.NextInRange(7, 7), 7u); // draws nothing...
    EXPECT_EQ(a.NextInRange(0), 0u);
    EXPECT_EQ(a.NextUInt(), b.NextUInt()); // ...so both are still in step

    for (int i = 0; i < 1000; ++i)
    {
        const uint32_t raw = b.NextUInt();
        EXPECT_EQ(a.NextInRange(10, 17), 10u + raw % 7u);
    }
    for (int i = 0; i < 1000; ++i)
    {
        const uint32_t raw = b.NextUInt();
        const float f = a.NextFloat();
        EXPECT_EQ(f, static_cast<float>(raw * 0x1.00000001p-32));
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
    const uint32_t raw = b.NextUInt();
    EXPECT_FLOAT_EQ(a.NextFloatScaled(8.0f), static_cast<float>(raw * 0x1.00000001p-32) * 8.0f);

    // Signed ranges work through wrap-around.
    for (int i = 0; i < 100; ++i)
    {
        const int32_t v = static_cast<int32_t>(a.NextInRange(static_cast<uint32_t>(-5), 5u));
        EXPECT_GE(v, -5);
        EXPECT_LT(v, 5);
    }
}

TEST(MathTinyMT, PublishedAndOwnSequences)
{
    // The published check output: seed 1 with the published 8 steps after seeding.
    Math::TinyMT published;
    published.Seed(1, 8);
    EXPECT_EQ(published.NextUInt(), 2545341989u);
    EXPECT_EQ(published.NextUInt(), 981918433u);
    EXPECT_EQ(published.NextUInt(), 3715302833u);

    // With our 16 steps the sequence is the published one advanced by 8.
    Math::TinyMT ours(1);
    for (uint32_t want : {2783359912u, 764534509u, 643179475u, 1822416315u})
        EXPECT_EQ(ours.NextUInt(), want);
    Math::TinyMT skipped;
    skipped.Seed(1, 8);
    for (int i = 0; i < 8; ++i)
        skipped.NextUInt();
    Math::TinyMT again(1);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(skipped.NextUInt(), again.Next());

    // Construction seeds with 0; reseeding resets completely.
    Math::TinyMT byDefault, zero(0);
    const uint32_t first = byDefault.NextUInt();
    EXPECT_EQ(first, zero.NextUInt());
    byDefault.Seed(0);
    EXPECT_EQ(byDefault.NextUInt(), first);

    Math::TinyMT f(9), raw(9);
    for (int i = 0; i < 1000; ++i)
    {
        const float v = f.NextFloat();
        EXPECT_EQ(v, static_cast<float>(raw.NextUInt()) * 0x1p-32f);
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}
} // namespace
