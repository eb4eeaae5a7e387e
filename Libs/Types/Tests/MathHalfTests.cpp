/*
 * Checks conversion between 32-bit floats and 16-bit halves, one value at a time and in arrays.
 * The fixture runs Python once, stores its answers in static buffers and lets two tests compare
 * against them, or skips both if the run failed. Inputs on which the conversion differs from
 * Python on purpose are kept out of that comparison and have fixed expectations in a test of their
 * own. The array tests then use the single-value functions as their reference.
 */
#include "Types/Math/Half.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// Runs a Python snippet and returns its standard output; false when Python cannot be run.
bool RunPython(const std::string& script, const std::string& argument, std::vector<uint8_t>& out)
{
    // The shell receives the script and the argument in single quotes, so neither may contain one.
    // That is why the Python code below uses double quotes throughout.
    const std::string command = "python3 -c '" + script + "' '" + argument + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    out.clear();
    uint8_t buffer[65536];
    size_t n;
    // Output is binary, so it is gathered by byte count until the pipe closes, and pclose comes
    // after that.
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    const int status = pclose(pipe);
    // popen succeeds even when the shell cannot find python3. The exit status is then not zero,
    // and this line reports the failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string TempFolder()
{
    // An empty TMPDIR counts as unset.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/MathHalfXXXXXX";
    // mkdtemp replaces the X characters inside pattern's own buffer, so pattern holds the real
    // folder name afterwards. An empty string means failure.
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Comparing bits tells -0 from +0 and lets equal NaN patterns match, neither of which == on floats
// does.
uint32_t Bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

// One Python run (its start-up is the slow part) answers both directions: unpack('<e') of
// all 65,536 patterns, then pack('<e') of the float inputs below.
class MathHalfOracle : public ::testing::Test
{
protected:
    // GoogleTest calls this once before the first test of the fixture. An early return leaves
    // s_ran false, which makes SetUp skip the tests.
    static void SetUpTestSuite()
    {
        // Every normal half value, +-0 and +-inf, then random non-tie floats of the normal range.
        s_inputs.clear();
        for (uint32_t h = 0; h < 65536; ++h)
        {
            const uint32_t exponent = (h >> 10) & 0x1F;
            // Exponents 1 to 30 give 2 * 30 * 1024 = 61440 normal values, and the two zeros and
            // two infinities make 61444. Subnormals and NaNs stay out because FloatToHalf treats
            // them differently from Python.
            if ((exponent >= 1 && exponent <= 30) || (h & 0x7FFF) == 0 || (h & 0x7FFF) == 0x7C00)
                s_inputs.push_back(Math::HalfToFloat(static_cast<uint16_t>(h)));
        }
        std::mt19937 rng(2024);
        // The loop runs on the size and not on a counter, so rejected values are replaced by new
        // draws.
        while (s_inputs.size() < 200000)
        {
            // Float exponents 113..142 cover 2^-14 up to just below 65536; keep below 65504.
            const uint32_t bits = ((rng() & 1u) << 31) | ((113u + rng() % 30u) << 23) | (rng() & 0x7FFFFFu);
            const float f = std::bit_cast<float>(bits);
            // A half keeps 10 of the float's 23 mantissa bits. The 13 dropped bits equal 0x1000
            // exactly when the value lies midway between two halves, where Python rounds to even
            // and FloatToHalf does not.
            if ((bits & 0x1FFFu) == 0x1000u || std::fabs(f) >= 65504.0f)
                continue; // an exact tie, or beyond the largest half
            s_inputs.push_back(f);
        }

        const std::string folder = TempFolder();
        if (folder.empty())
            return;
        const std::string path = folder + "/floats.bin";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return;
        // Floats are written in the machine's byte order and the script reads them as
        // little-endian, so the comparison needs a little-endian host.
        const bool written = std::fwrite(s_inputs.data(), sizeof(float), s_inputs.size(), file) == s_inputs.size();
        std::fclose(file);

        const char* script = "import struct,sys\n"
                             "out=bytearray()\n"
                             "for h in range(65536):\n"
                             "    out+=struct.pack(\"<f\", struct.unpack(\"<e\", struct.pack(\"<H\", h))[0])\n"
                             "for (f,) in struct.iter_unpack(\"<f\", open(sys.argv[1],\"rb\").read()):\n"
                             "    out+=struct.pack(\"<e\", f)\n"
                             "sys.stdout.buffer.write(out)\n";
        std::vector<uint8_t> bytes;
        // The size is 65536 * 4 + 200000 * 2 = 662144 bytes. Checking it here lets the tests index
        // s_output without bounds checks of their own.
        s_ran = written && RunPython(script, path, bytes) && bytes.size() == 65536u * 4 + s_inputs.size() * 2;
        // rmdir removes only an empty folder, so the file has to go first.
        std::remove(path.c_str());
        rmdir(folder.c_str());
        if (s_ran)
            s_output = std::move(bytes);
    }

    void SetUp() override
    {
        if (!s_ran)
            GTEST_SKIP() << "python3 could not be run";
    }

    static inline std::vector<float> s_inputs;
    static inline std::vector<uint8_t> s_output;
    static inline bool s_ran = false;
};

TEST_F(MathHalfOracle, HalfToFloatMatchesPythonForAllPatterns)
{
    for (uint32_t h = 0; h < 65536; ++h)
    {
        float expected;
        std::memcpy(&expected, &s_output[h * 4], 4);
        const float got = Math::HalfToFloat(static_cast<uint16_t>(h));
        // For NaN just the kind and the sign are compared. The payload bits have exact
        // expectations in DeliberateDifferencesFromIeee.
        if (std::isnan(expected))
        {
            ASSERT_TRUE(std::isnan(got)) << std::hex << h;
            ASSERT_EQ(std::signbit(got), std::signbit(expected)) << std::hex << h;
        }
        else
        {
            ASSERT_EQ(Bits(got), Bits(expected)) << std::hex << h; // also tells -0 from +0
        }
    }
}

TEST_F(MathHalfOracle, FloatToHalfMatchesPythonAwayFromTies)
{
    // The packed halves follow the 262144 bytes of unpacked floats, in the same order as s_inputs.
    const uint8_t* halves = s_output.data() + 65536u * 4;
    for (size_t i = 0; i < s_inputs.size(); ++i)
    {
        // Python's "<e" puts the low byte first.
        const uint16_t expected = static_cast<uint16_t>(halves[2 * i] | (halves[2 * i + 1] << 8));
        ASSERT_EQ(Math::FloatToHalf(s_inputs[i]), expected) << s_inputs[i];
    }
}

TEST(MathHalf, DeliberateDifferencesFromIeee)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float in;
        uint16_t out;
    };
    // Halves just above 1 are 2^-10 apart. 1 + 2^-11 is therefore midway between 0x3C00 and
    // 0x3C01, and 1 + 3 * 2^-11 midway between 0x3C01 and 0x3C02.
    const Case cases[] = {
        // Ties round away from zero (IEEE: to even, 0x3C00 and 0xBC00).
        {1.0f + 0x1p-11f, 0x3C01},
        {-(1.0f + 0x1p-11f), 0xBC01},
        {1.0f + 3 * 0x1p-11f, 0x3C02}, // this tie goes up under both rules
        // Too large saturates at 65504 instead of giving infinity (or raising).
        {65519.0f, 0x7BFF},
        {65520.0f, 0x7BFF},
        {1.0e10f, 0x7BFF},
        {-1.0e10f, 0xFBFF},
        {std::numeric_limits<float>::max(), 0x7BFF},
        // Infinities stay infinities.
        {inf, 0x7C00},
        {-inf, 0xFC00},
        // Below 2^-14 is signed zero: no half subnormals.
        {1.0e-5f, 0x0000},
        {-1.0e-5f, 0x8000},
        {0x1p-14f * 0.9999f, 0x0000},
        {0x1p-14f, 0x0400},
        {std::numeric_limits<float>::denorm_min(), 0x0000},
        {-0.0f, 0x8000},
        // NaN keeps its sign and becomes the smallest NaN pattern.
        {nan, 0x7C01},
        {-nan, 0xFC01},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Math::FloatToHalf(c.in), c.out) << c.in;

    // Reading a subnormal half is exact, although FloatToHalf never produces one, so such a value
    // does not survive a round trip.
    EXPECT_EQ(Math::HalfToFloat(0x0001), 0x1p-24f);
    EXPECT_EQ(Bits(Math::HalfToFloat(0x8000)), Bits(-0.0f));
    EXPECT_EQ(Math::HalfToFloat(0x3C00), 1.0f);
    EXPECT_EQ(Math::HalfToFloat(0x7BFF), 65504.0f);
    EXPECT_EQ(Math::HalfToFloat(0xFC00), -inf);
    // A NaN keeps the half's ten mantissa bits as the float's lowest ones, and its sign.
    EXPECT_EQ(Bits(Math::HalfToFloat(0x7C01)), 0x7F800001u);
    // 0xFE00 has the sign and mantissa 0x200 set, which gives 0xFF800000 + 0x200.
    EXPECT_EQ(Bits(Math::HalfToFloat(0xFE00)), 0xFF800200u);
}

TEST(MathHalf, ArrayConversionOfEveryHalfEqualsTheSingleOne)
{
    std::vector<uint16_t> every(65536);
    for (uint32_t h = 0; h < 65536; ++h)
        every[h] = static_cast<uint16_t>(h);
    std::vector<float> converted(every.size());
    Math::HalfToFloatArray(converted.data(), every.data(), every.size());
    // Counted so that a broken conversion gives one failure and not thousands.
    uint32_t mismatches = 0;
    for (uint32_t h = 0; h < 65536; ++h)
        mismatches += Bits(converted[h]) != Bits(Math::HalfToFloat(static_cast<uint16_t>(h)));
    EXPECT_EQ(mismatches, 0u) << "subnormals, infinities and NaN payloads included";
}

TEST(MathHalf, ArrayFormsEqualSingleForms)
{
    // Includes a value too large for a half, one too small and a negative zero, so the array form
    // must follow the special rules as well.
    const float source[9] = {0.0f, -1.5f, 3.14159f, 65504.0f, 1.0e-6f, -70000.0f, 0.333f, 2.0f, -0.0f};
    uint16_t halves[9];
    for (size_t i = 0; i < 9; ++i)
        halves[i] = static_cast<uint16_t>(0x1234 + 977 * i);

    // Lengths from 0 to 9 cover the empty array and lengths on both sides of 2, 4 and 8.
    for (size_t n = 0; n <= 9; ++n)
    {
        // One element more than the longest run. The fill values must survive from index n on,
        // which shows a write past the end.
        uint16_t outHalves[10];
        float outFloats[10];
        for (auto& h : outHalves)
            h = 0xABCD;
        for (auto& f : outFloats)
            f = 123.0f;
        Math::FloatToHalfArray(outHalves, source, n);
        Math::HalfToFloatArray(outFloats, halves, n);
        for (size_t i = 0; i < 10; ++i)
        {
            if (i < n)
            {
                EXPECT_EQ(outHalves[i], Math::FloatToHalf(source[i])) << n << " " << i;
                EXPECT_EQ(Bits(outFloats[i]), Bits(Math::HalfToFloat(halves[i]))) << n << " " << i;
            }
            else
            {
                EXPECT_EQ(outHalves[i], 0xABCD) << "wrote past " << n;
                EXPECT_EQ(outFloats[i], 123.0f) << "wrote past " << n;
            }
        }
    }

    uint16_t pair[2], single;
    Math::FloatToHalf2(pair, 0.5f, -2.0f);
    Math::StoreHalf(&single, 0.5f);
    // 0.5 is 2^-1, so its biased exponent is 14 and 14 << 10 is 0x3800. For -2 it is 16, and the
    // sign bit makes 0xC000.
    EXPECT_EQ(pair[0], 0x3800);
    EXPECT_EQ(pair[1], 0xC000);
    EXPECT_EQ(single, 0x3800);
}
} // namespace
