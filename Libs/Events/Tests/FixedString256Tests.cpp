/*
 * Checks that FixedString256 takes up to 255 characters and that text which does not fit is
 * refused, leaving the string empty instead of cut short.
 */
#include "Events/FixedString256.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(FixedString256Test, FormatsFieldNamesAndRefusesTextThatDoesNotFit)
{
    FixedString256 text;
    ASSERT_TRUE(text.Format("BlockingHex%d", 36));
    EXPECT_STREQ(text.c_str(), "BlockingHex36");
    EXPECT_EQ(text.Length(), 13u);

    struct Case
    {
        size_t length;
        bool fits;
    };
    // 255 characters and the terminator fill 256 bytes exactly, so 256 is the first length
    // refused.
    for (const Case& c : {Case{254, true}, Case{255, true}, Case{256, false}, Case{1000, false}})
    {
        const std::string source(c.length, 'x');
        // Starts from non-empty text, so a refused format has to clear it and cannot pass by
        // leaving it unchanged.
        text.Format("%s", "earlier");
        EXPECT_EQ(text.Format("%s", source.c_str()), c.fits) << c.length;
        EXPECT_EQ(text.Length(), c.fits ? c.length : 0u) << c.length;
        EXPECT_EQ(std::string(text.c_str()), c.fits ? source : std::string()) << c.length;
    }
}

TEST(FixedString256Test, LargeIndicesStayInsideTheBuffer)
{
    // The widest integers a field name can be formatted from.
    FixedString256 text;
    // Written as a subtraction because 2147483648 does not fit an int literal.
    ASSERT_TRUE(text.Format("TerrainType%d", -2147483647 - 1));
    EXPECT_STREQ(text.c_str(), "TerrainType-2147483648");
    const std::string prefix(250, 'p'); // 250 + 10 digits
    EXPECT_FALSE(text.Format("%s%d", prefix.c_str(), 2147483647));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(text.Format(nullptr));
}
} // namespace
