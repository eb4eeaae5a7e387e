// Store ids as decimal text: only plain digit strings that fit 64 bits read as ids.
#include "App/Scripting/Store/DecimalId.h"

#include <gtest/gtest.h>

#include <string>

// The length limit counts characters, not value: 7 padded to 20 digits is read, while 1 padded to
// 21 is refused.
TEST(StoreDecimalId, ReadsOnlyDigitStringsThatFit)
{
    const struct
    {
        const char* text;
        uint64_t id;
    } kCases[] = {
        {"76561198000000042", 76561198000000042ull},
        {"18446744073709551615", 18446744073709551615ull},
        {"00000000000000000007", 7},
        {"0", 0},
        {"18446744073709551616", 0}, // one past the top
        {"99999999999999999999", 0},
        {"000000000000000000001", 0}, // 21 digits
        {"-1", 0},
        {"+5", 0},
        {"12x", 0},
        {" 7", 0},
        {"7 ", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& c : kCases)
    {
        // A null pointer cannot be streamed as text, so the trace names that case itself.
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(App::ParseDecimalId(c.text), c.id);
    }
    for (uint64_t id : {0ull, 1ull, 76561198000000042ull, 18446744073709551615ull})
        EXPECT_EQ(App::ParseDecimalId(App::FormatDecimalId(id).text), id);
    // Checks the text itself at full length, where all 20 digits and the terminator fill the
    // buffer.
    EXPECT_STREQ(App::FormatDecimalId(18446744073709551615ull).text, "18446744073709551615");

    EXPECT_EQ(App::ParseIdAfterLastAt("Ann@76561198000000042"), 76561198000000042ull);
    // Only the last '@' counts; the earlier one belongs to the name. In "Ann@" below, the empty
    // remainder reads as 0.
    EXPECT_EQ(App::ParseIdAfterLastAt("a@b@12"), 12u);
    EXPECT_EQ(App::ParseIdAfterLastAt("Ann"), 0u);
    EXPECT_EQ(App::ParseIdAfterLastAt("Ann@"), 0u);
    EXPECT_EQ(App::ParseIdAfterLastAt(nullptr), 0u);
}
