/*
 * Parses GUID text with the terminated and the counted form of ParseGuid and compares the sixteen
 * bytes with known values. The first test takes its cases from a Python script and requires both
 * forms to give the same bytes. The second uses fixed texts to pin the byte order, the tolerated
 * separators and the refusals, which must leave the output alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "Platform/ParseGuid.h"
#include "TextReference.h"

using namespace Platform;

// Every form is checked against Python's uuid.UUID(text).bytes_le.
TEST(TextGuid, AgreesWithPythonUuid)
{
    const auto lines = TextTests::ReferenceLines("text_reference.py", "guid");
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
    {
        std::istringstream fields(line);
        std::string text, expected;
        fields >> text >> expected;
        uint8_t bytes[16];
        ASSERT_TRUE(ParseGuid(text.c_str(), bytes)) << text;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 16), TextTests::FromHex(expected)) << text;
        uint8_t counted[16];
        ASSERT_TRUE(ParseGuid(text.data(), text.size(), counted)) << text;
        EXPECT_EQ(std::memcmp(bytes, counted, 16), 0);
    }
}

TEST(TextGuid, LayoutSeparatorsAndFailures)
{
    // The first three groups are stored low byte first, so 01234567 becomes 67 45 23 01 and 89ab
    // becomes ab 89; the last eight bytes keep their text order.
    const uint8_t expected[16] = {0x67, 0x45, 0x23, 0x01, 0xab, 0x89, 0xef, 0xcd,
                                  0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    uint8_t bytes[16];
    const char* accepted[] = {
        "{01234567-89ab-cdef-0123-456789abcdef}", "  {01234567 89AB CDEF 01 23 45 67 89 AB CD EF",
        "0123456789abcdef0123456789abcdef and then anything",
        "{{01234567-89ab-cdef-0123-456789ab-cd-ef", // separators before every byte
    };
    for (const char* text : accepted)
    {
        // Clears the bytes of the previous entry, which would otherwise satisfy the comparison.
        std::memset(bytes, 0, sizeof(bytes));
        ASSERT_TRUE(ParseGuid(text, bytes)) << text;
        EXPECT_EQ(std::memcmp(bytes, expected, 16), 0) << text;
    }
    EXPECT_TRUE(ParseGuid("01234567-89ab-cdef-0123-456789abcdef", nullptr));

    const char* refused[] = {
        "{01234567-89ab-cdef-0123-456789abcd}",  // last byte missing
        "{01234567-89ab-cdef-0123-456789abcde}", // last byte has one digit
        "{01234567-89ab-cdef-0123-456789abcde",
        "0123456-89ab-cdef-0123-456789abcdef", // short first group
        "01234567-89ag-cdef-0123-456789abcdef",  "01234567_89ab-cdef-0123-456789abcdef", "",
    };
    for (const char* text : refused)
    {
        // 0x5A differs from 0x67, the first byte most of these texts would give, so an early write
        // shows in bytes[0].
        std::memset(bytes, 0x5A, sizeof(bytes));
        EXPECT_FALSE(ParseGuid(text, bytes)) << text;
        EXPECT_EQ(bytes[0], 0x5A) << "output written on failure: " << text;
    }
    // The counted form stops at the length, even when more digits follow.
    const char* text = "01234567-89ab-cdef-0123-456789abcdef";
    // 35 of the 36 characters leave the last byte with the single digit 'e'.
    EXPECT_FALSE(ParseGuid(text, std::strlen(text) - 1, bytes));
    EXPECT_FALSE(ParseGuid(nullptr, bytes));
}
