// The debug panel's hand formatter against snprintf: the same bytes and the same length for
// every conversion it takes, and -1 for the ones it leaves alone.
#include "App/UI/DebugTextFormat.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

namespace DebugTextFormatTests
{
using App::DebugUI::FormatDebugText;
using App::DebugUI::TextArg;

// Joins text and returned length so that one string comparison checks both: a %d of 7 gives "7|1".
// A refusal gives "<unhandled>", which can never equal a Libc result because those end in a bar
// and a number.
template <typename... Args> std::string Hand(const char* format, Args... args)
{
    const TextArg list[] = {TextArg(args)...};
    char text[1024];
    const int length = FormatDebugText(text, sizeof text, format, list, sizeof...(Args));
    return length < 0 ? "<unhandled>" : std::string(text) + "|" + std::to_string(length);
}

// Same shape as Hand, with snprintf as the reference, so expected values follow the rounding and
// NaN spelling of the library the test runs on.
template <typename... Args> std::string Libc(const char* format, Args... args)
{
    // The longest fixed output here is DBL_MAX with %.9f: 309 digits, a point and 9 decimals, 319
    // characters, so nothing is truncated.
    char text[1024];
    const int length = std::snprintf(text, sizeof text, format, args...);
    return std::string(text) + "|" + std::to_string(length);
}

// Covers the default precision of six, a zero flag with no width, widths shorter than the number,
// and zero padding. Nine decimals is the most that is compared; %.10f is expected to be refused
// further down.
constexpr const char* kFixedFormats[] = {"%.2f", "%4.2f", "%.3f",  "%0.3f",  "%.1f",   "%.0f",
                                         "%f",   "%.9f",  "%9.3f", "%09.3f", "%012.1f"};

TEST(DebugTextFormatTest, FixedMatchesSnprintfAcrossTiesSignsAndMagnitudes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Decimal spellings such as 1.005 and 2.675 are stored slightly below the tie, so two decimals
    // give 1.00 and 2.67, while 0.125 and 0.375 are exact ties. 59.99999 carries through every
    // digit to 60.00, and -0.001 must keep its sign as -0.00.
    const double values[] = {0.0,       -0.0,         0.005,
                             0.015,     0.125,        0.375,
                             0.5,       1.5,          2.5,
                             1.005,     2.675,        16.666666666666668,
                             59.99999,  99.995,       999.9995,
                             -1.5,      -0.001,       -0.004999,
                             -2.675,    -123456.789,  1e-300,
                             5e-324,    -5e-324,      2.2250738585072014e-308,
                             0.1,       0.2,          0.3,
                             1e9,       4294967295.0, 9007199254740993.0,
                             1e15,      1.8e17,       1.8446744073709552e19,
                             1e22,      -1e22,        1.7976931348623157e308,
                             nan,       -nan,         inf,
                             -inf,      1.0 / 60.0,   1536.0,
                             1.0 / 3.0, 2.0 / 3.0};
    // Comparing strings rather than numbers lets NaN match itself and tells -0.0 from 0.0.
    for (const char* format : kFixedFormats)
        for (const double value : values)
            EXPECT_EQ(Hand(format, value), Libc(format, value)) << format << " of " << value;
}

TEST(DebugTextFormatTest, FixedMatchesSnprintfOnRandomDoubles)
{
    // Mantissas at every scale the panel sees (a byte count in MB, a frame time in ms) and
    // beyond, and values that lie exactly on a rounding tie.
    std::mt19937_64 random(67);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    // Both ends are included, so magnitudes approach 2^70, about 1.2e21, which is beyond what a
    // 64-bit integer can hold.
    std::uniform_int_distribution<int> exponent(-30, 70);
    // Divided by 8 these give steps of 0.125: x.5 ties at no decimals, x.25 at one and x.125 at
    // two.
    std::uniform_int_distribution<int64_t> units(-2000000, 2000000);
    // Counts each mismatch, but only the first five are printed, so a broad failure doesn't flood
    // the log. The check after the loop reports the total.
    int mismatches = 0;
    for (int i = 0; i < 4000; ++i)
    {
        const double scaled = std::ldexp(mantissa(random), exponent(random));
        const double tie = static_cast<double>(units(random)) / 8.0; // exact in binary
        for (const double value : {scaled, tie})
            for (const char* format : kFixedFormats)
                if (Hand(format, value) != Libc(format, value) && ++mismatches <= 5)
                    ADD_FAILURE() << format << " of " << value << ": " << Hand(format, value) << " against "
                                  << Libc(format, value);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(DebugTextFormatTest, IntegersTextsAndTheLabelFormatsMatchSnprintf)
{
    // INT_MIN has no positive counterpart in int, so its digits can't come from plain negation.
    // Zero padding goes after the sign: %012d gives -02147483648.
    for (const int value : {INT_MIN, INT_MIN + 1, -1000, -1, 0, 7, 1200, INT_MAX})
        for (const char* format : {"%d", "%i", "Draws: %i", "%5d", "%05d", "%012d", "Tick Interval: %d ms"})
            EXPECT_EQ(Hand(format, value), Libc(format, value)) << format << " of " << value;
    // 4000000000 is above INT_MAX and would print as -294967296 if it were read as signed.
    for (const unsigned value : {0u, 1u, 99u, 4000000000u, UINT_MAX})
        for (const char* format : {"%u", "Set Render Target: %u", "%7u", "%07u"})
            EXPECT_EQ(Hand(format, value), Libc(format, value)) << format << " of " << value;

    EXPECT_EQ(Hand("VSync: %s", "Enabled"), Libc("VSync: %s", "Enabled"));
    EXPECT_EQ(Hand("Device %d: %s", 0, ""), Libc("Device %d: %s", 0, ""));
    // Compared with a literal because passing null for %s to snprintf is undefined.
    EXPECT_EQ(Hand("%s", static_cast<const char*>(nullptr)), "(null)|6");
    EXPECT_EQ(Hand("100%% of %d%%", 3), Libc("100%% of %d%%", 3));
    EXPECT_EQ(Hand("no conversion"), Libc("no conversion"));
    EXPECT_EQ(Hand(""), "|0");

    const char* frameText = "%4.2f FPS[NEWLINE]   %4.2f ms/frame[NEWLINE]   max: %4.2f ms[NEWLINE] ";
    EXPECT_EQ(Hand(frameText, 60.000002, 16.666666, 100.0), Libc(frameText, 60.000002, 16.666666, 100.0));
    const char* memoryText = "Current Usage(Local):[NEWLINE] %.2f MB Budget: %.2f MB[NEWLINE]Current "
                             "Usage(NonLocal):[NEWLINE] %.2f MB Budget: %.2f MB[NEWLINE]Residency Split: %u  "
                             "Evict: %u  MR: %u";
    EXPECT_EQ(Hand(memoryText, 3.0, 1536.0, 2.5, -0.0, 2u, 3u, UINT_MAX),
              Libc(memoryText, 3.0, 1536.0, 2.5, -0.0, 2u, 3u, UINT_MAX));
    EXPECT_EQ(Hand("Resolution: %ix%i@%.1f", 1920, 1080, 59.94), Libc("Resolution: %ix%i@%.1f", 1920, 1080, 59.94));
    EXPECT_EQ(Hand("Tick Interval: %d ms User %d ms Current", 0, -16),
              Libc("Tick Interval: %d ms User %d ms Current", 0, -16));
    EXPECT_EQ(Hand("Device %d: %s", 2, "Test Adapter"), Libc("Device %d: %s", 2, "Test Adapter"));
    EXPECT_EQ(Hand("Descriptors Copied: %u Allocated: %u", 14u, 15u),
              Libc("Descriptors Copied: %u Allocated: %u", 14u, 15u));
    EXPECT_EQ(Hand("Terrain Bake/Copy:   %u/%u", 0u, 7u), Libc("Terrain Bake/Copy:   %u/%u", 0u, 7u));
    EXPECT_EQ(Hand("GPU Wait Time: %.3f ms", 1.0005), Libc("GPU Wait Time: %.3f ms", 1.0005));
}

// The return value is the length the whole text would need, whatever the capacity: 1500 letters, a
// space and "-12.50" make 1507.
TEST(DebugTextFormatTest, LongTextsAreCutAndCountedLikeSnprintf)
{
    const std::string big(1500, 'z');
    // Zero capacity must write nothing, one leaves room for the terminator alone, and five holds
    // "zzzz" plus the terminator. Even at 1024 the cut falls inside the %s, so the number is
    // counted but never written.
    for (const size_t capacity : {size_t{0}, size_t{1}, size_t{5}, size_t{1024}})
    {
        char hand[1024];
        char libc[1024];
        // The filler makes stray writes visible, since the comparison below spans the whole array
        // and not just the part within the capacity.
        std::memset(hand, 'x', sizeof hand);
        std::memset(libc, 'x', sizeof libc);
        const TextArg args[] = {TextArg(big.c_str()), TextArg(-12.5)};
        const int handLength = FormatDebugText(hand, capacity, "%s %.2f", args, 2);
        const int libcLength = std::snprintf(libc, capacity, "%s %.2f", big.c_str(), -12.5);
        EXPECT_EQ(handLength, libcLength);
        EXPECT_EQ(std::memcmp(hand, libc, sizeof hand), 0) << "capacity " << capacity;
    }
}

// Only the -1 is checked, so these cases promise nothing about what the buffer holds after a
// refusal.
TEST(DebugTextFormatTest, ConversionsItDoesNotTakeAreLeftToTheCaller)
{
    const TextArg number(1.5);
    const TextArg count(3);
    char text[64];
    for (const char* format :
         {"%x", "%ld", "%-5d", "%+d", "% d", "%.2d", "%e", "%g", "%c", "%", "50%", "%1000d", "%.10f"})
    {
        // Formats ending in f or e get the double, so %.10f is refused for its precision and not
        // for a mismatched kind. The rest get the int.
        const TextArg& arg = std::strchr("fe", format[std::strlen(format) - 1]) ? number : count;
        EXPECT_EQ(FormatDebugText(text, sizeof text, format, &arg, 1), -1) << format;
    }
    // A width is accepted on %d, %u and %f but not on %s.
    const TextArg text5("abc");
    EXPECT_EQ(FormatDebugText(text, sizeof text, "%5s", &text5, 1), -1);
    // Arguments that do not match the conversions in kind or number.
    EXPECT_EQ(FormatDebugText(text, sizeof text, "%d", &number, 1), -1);
    // An int isn't converted to satisfy %f, just as the double above isn't for %d.
    EXPECT_EQ(FormatDebugText(text, sizeof text, "%f", &count, 1), -1);
    EXPECT_EQ(FormatDebugText(text, sizeof text, "%d %d", &count, 1), -1);
    // A surplus argument is refused as well, although snprintf would ignore it.
    EXPECT_EQ(FormatDebugText(text, sizeof text, "none", &count, 1), -1);
}
} // namespace DebugTextFormatTests
