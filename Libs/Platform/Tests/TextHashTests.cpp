#include <gtest/gtest.h>

#include <cstring>

#include "Platform/TextHash.h"

using namespace Platform;

// Values of the published FNV-1a 32 reference.
TEST(TextHash, MatchesReferenceValues)
{
    struct Case
    {
        const char* text;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 0x811c9dc5u},
        {"a", 0xe40c292cu},
        {"foobar", 0xbf9cf968u},
        {"abc", 0x1a47e90bu},
        {"Z\xC3\xBCrich", 0xd7007f20u},
    };
    for (const Case& c : cases)
    {
        const size_t n = std::strlen(c.text);
        EXPECT_EQ(HashBytesFNV1a(c.text, n), c.hash) << c.text;
        EXPECT_EQ(HashCharsFNV1a(c.text, n, false), c.hash) << c.text;
    }
}

// The name hash sign-extends bytes of 0x80 and above; on ASCII it is the published FNV-1a.
TEST(TextHash, NameHashSignExtendsHighBytes)
{
    struct Case
    {
        const char* text;
        uint32_t hash;
    };
    // Values of an independent script (FNV-1a, each byte as a signed 32-bit value).
    const Case cases[] = {
        {"", 0x811c9dc5u},
        {"a", 0xe40c292cu},
        {"foobar", 0xbf9cf968u},
        {"\x80", 0x04f3b29fu},
        {"Z\xC3\xBCrich", 0xc2aafb20u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HashString(c.text), c.hash) << c.text;
        EXPECT_EQ(HashStringN(c.text, std::strlen(c.text)), c.hash) << c.text;
    }
    static_assert(HashStringConstexpr("abc") == 0x1a47e90bu);
    static_assert(HashStringConstexpr(nullptr) == 0u);
    static_assert(HashStringNConstexpr(nullptr, 0) == kFnv1aBasis);
}

TEST(TextHash, NullAndEmptyInputs)
{
    EXPECT_EQ(HashString(nullptr), 0u);
    EXPECT_EQ(HashStringNoCase(nullptr), 0u);
    EXPECT_EQ(HashWideNoCase(nullptr), 0u);
    EXPECT_EQ(HashStringN(nullptr, 3), 0u);
    EXPECT_EQ(HashStringN(nullptr, 0), kFnv1aBasis);
    EXPECT_EQ(HashWideN(nullptr, 2), 0u);
    EXPECT_EQ(HashWideN(u"", 0), kFnv1aBasis);
    EXPECT_EQ(HashWideNoCase(u""), kFnv1aBasis);
}

TEST(TextHash, FoldingAndByteOrder)
{
    EXPECT_EQ(HashStringNoCase("ABC"), HashString("abc"));
    EXPECT_EQ(HashCharsFNV1a("MiXeD", 5, true), HashString("mixed"));
    // Only ASCII letters fold in the narrow forms.
    EXPECT_NE(HashStringNoCase("\xC3\x84"), HashString("\xC3\xA4"));
    // Folding keeps the sign extension of bytes 0x80 and above.
    EXPECT_EQ(HashStringNoCase("A\xE9"), HashString("a\xE9"));
    EXPECT_NE(HashStringNoCase("A\xE9"), HashCharsFNV1a("a\xE9", 2, false));

    // "Ab": low byte first in memory order, high byte first in the character form.
    const unsigned char lowFirst[] = {'A', 0, 'b', 0};
    const unsigned char highFirst[] = {0, 'A', 0, 'b'};
    EXPECT_EQ(HashWideN(u"Ab", 2), HashBytesFNV1a(lowFirst, 4));
    EXPECT_EQ(HashWideN(u"Ab", 2), 0xfcae33b6u);
    EXPECT_EQ(HashWideCharsFNV1a(u"Ab", 2, false), HashBytesFNV1a(highFirst, 4));
    EXPECT_EQ(HashWideCharsFNV1a(u"Ab", 2, false), 0x245ca884u);

    EXPECT_EQ(HashWideNoCase(u"AB"), HashWideCharsFNV1a(u"ab", 2, false));
    EXPECT_EQ(HashWideNoCase(u"\u00C4\u03A3"), HashWideCharsFNV1a(u"\u00E4\u03C3", 2, false));
    EXPECT_EQ(HashWideCharsFNV1a(u"\u00C4B", 2, true), HashWideNoCase(u"\u00E4b"));
}

// The two forms every hashed name uses, on ASCII and non-ASCII names: the published FNV-1a
// (bytes unsigned) and the name hash (bytes sign-extended). The values are worked out from
// the definitions alone; the two agree only while every byte is below 0x80.
TEST(TextHash, EachFormHashesNamesAsItsDefinitionSays)
{
    struct Case
    {
        const char* name;
        uint32_t published;
        uint32_t nameHash;
    };
    const Case cases[] = {
        {"", 0x811c9dc5u, 0x811c9dc5u},
        {"a", 0xe40c292cu, 0xe40c292cu},
        {"Lamp", 0xec1d3b5bu, 0xec1d3b5bu},
        {"\xC3\xA9", 0x1e9de8c1u, 0x3cfa68c1u},     // "é"
        {"W\xC3\xA4rme", 0xdb6e295bu, 0x2434795bu}, // "Wärme"
        {"\x80", 0x850b939fu, 0x04f3b29fu},
        {"\xFF", 0x7a0b824eu, 0xf9f3a14eu},
    };
    for (const Case& c : cases)
    {
        const size_t n = std::strlen(c.name);
        EXPECT_EQ(HashBytesFNV1a(c.name, n), c.published) << c.name;
        EXPECT_EQ(HashBytesFNV1aConstexpr(c.name, n), c.published) << c.name;
        EXPECT_EQ(HashCharsFNV1a(c.name, n, false), c.published) << c.name;
        EXPECT_EQ(HashString(c.name), c.nameHash) << c.name;
        EXPECT_EQ(HashStringN(c.name, n), c.nameHash) << c.name;
        EXPECT_EQ(HashStringNConstexpr(c.name, n), c.nameHash) << c.name;
    }
    static_assert(HashBytesFNV1aConstexpr("W\xC3\xA4rme", 6) == 0xdb6e295bu);
    static_assert(HashStringConstexpr("W\xC3\xA4rme") == 0x2434795bu);
    static_assert(HashBytesFNV1aConstexpr(nullptr, 0) == kFnv1aBasis);
    EXPECT_EQ(HashBytesFNV1a(nullptr, 2), 0u);
}
