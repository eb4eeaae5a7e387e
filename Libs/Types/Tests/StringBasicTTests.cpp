/*
 * Tests the growing strings, 8-bit and UTF-16, whose characters sit behind a header holding
 * capacity and length. Capacity is in bytes and includes the terminator, while length is in
 * characters without it. A string that owns no block points at one shared empty text, which must
 * never be written or freed, so many checks compare addresses with Empty(). Block addresses are
 * also compared before and after a call to tell reuse from reallocation. Several tests pass a
 * string's own text back to it, which the operations must survive even when they replace or
 * overwrite that block.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Types/String/BasicT.h"

namespace
{

using String::Basic;
using String::BasicWide;

// Used for its address: a string is in the shared state when its c_str() equals this pointer.
const char* Empty()
{
    return EXP_GetEmptyBasicString();
}

// --- the shared empty string ---------------------------------------------------------------

TEST(StringBasicT, FreshAndEmptiedStringsShareTheSentinel)
{
    Basic narrow;
    BasicWide wide;
    EXPECT_EQ(narrow.c_str(), Empty());
    EXPECT_EQ(reinterpret_cast<const char*>(wide.c_str()), Empty());
    EXPECT_TRUE(narrow.IsSharedEmpty());
    // Capacity 0 marks the shared text even though it has a terminator, so any real assignment
    // finds no room and allocates.
    EXPECT_EQ(narrow.Capacity(), 0u);
    EXPECT_EQ(narrow.Length(), 0u);
    EXPECT_EQ(wide.c_str()[0], u'\0');

    // The header in front of the characters says capacity 0, length 0.
    uint32_t header[2] = {1, 1};
    // The array starts as ones, so the zeros checked below must have come from memory in front of
    // the text.
    std::memcpy(header, Empty() - 8, sizeof header);
    EXPECT_EQ(header[0], 0u);
    EXPECT_EQ(header[1], 0u);

    // Emptying operations never write into it or replace it.
    EXPECT_TRUE(narrow.Assign(""));
    EXPECT_TRUE(narrow.Assign(nullptr));
    EXPECT_TRUE(narrow.Assign("abc", 0));
    EXPECT_TRUE(narrow.Printf("%s", ""));
    EXPECT_TRUE(narrow.Append("", 0));
    EXPECT_TRUE(narrow.ReplaceAll("a", "bb"));
    narrow.Clear();
    narrow.Free();
    EXPECT_EQ(narrow.c_str(), Empty());

    // Copying a shared-empty string takes the same pointer and allocates no block.
    Basic copy(narrow);
    EXPECT_EQ(copy.c_str(), Empty());
    EXPECT_EQ(Empty()[0], '\0');
}

// A loaded module that carries its own copy of the string code still sees the program's one
// empty string, through the exported function.
TEST(StringBasicT, LoadedModuleSharesTheSentinel)
{
    void* module = dlopen(TYPES_EMPTY_STRING_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto probe = reinterpret_cast<const char* (*)()>(dlsym(module, "ProbeEmptyString"));
    auto assignAndFree = reinterpret_cast<bool (*)()>(dlsym(module, "ProbeAssignAndFree"));
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(assignAndFree, nullptr);
    EXPECT_EQ(probe(), Empty());
    EXPECT_TRUE(assignAndFree());
    // Looks the name up among the globally visible symbols, where it must lead to this program's
    // own function; that is what lets a loaded module bind to it.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "EXP_GetEmptyBasicString"), reinterpret_cast<void*>(&EXP_GetEmptyBasicString));
    dlclose(module);
}

TEST(StringBasicT, FreeAndMoveReturnToTheSentinel)
{
    Basic s("hello");
    EXPECT_NE(s.c_str(), Empty());
    // The move hands the block over and puts the source back on the shared text, so the two never
    // own the same block.
    Basic moved(static_cast<Basic&&>(s));
    EXPECT_EQ(s.c_str(), Empty());
    EXPECT_EQ(std::string(moved.c_str()), "hello");

    Basic other("x");
    other = static_cast<Basic&&>(moved);
    EXPECT_EQ(std::string(other.c_str()), "hello");
    other.Free();
    EXPECT_EQ(other.c_str(), Empty());
    EXPECT_EQ(other.Length(), 0u);
}

// An owned block survives being emptied by Assign, unlike with Free. Length 0 therefore does not
// imply IsSharedEmpty().
TEST(StringBasicT, EmptyingARealStringKeepsItsBlock)
{
    Basic s("abcdef");
    const char* block = s.c_str();
    EXPECT_TRUE(s.Assign(""));
    EXPECT_EQ(s.c_str(), block);
    EXPECT_EQ(s.Length(), 0u);
    // Six characters and the terminator, as first allocated.
    EXPECT_EQ(s.Capacity(), 7u);
    EXPECT_FALSE(s.IsSharedEmpty());
    EXPECT_EQ(s.c_str()[0], '\0');
}

// --- growth --------------------------------------------------------------------------------

TEST(StringBasicT, AssignTakesExactlyWhatIsNeeded)
{
    Basic s;
    ASSERT_TRUE(s.Assign("0123456789"));
    EXPECT_EQ(s.Capacity(), 11u);
    const char* block = s.c_str();

    ASSERT_TRUE(s.Assign("abcdefghij")); // 10 characters fit in 11 bytes: same block
    EXPECT_EQ(s.c_str(), block);
    ASSERT_TRUE(s.Assign("abc"));
    EXPECT_EQ(s.c_str(), block);
    // A shorter text does not shrink the block.
    EXPECT_EQ(s.Capacity(), 11u);
    EXPECT_EQ(s.Length(), 3u);

    ASSERT_TRUE(s.Assign("abcdefghijk")); // 11 characters: exactly 12 bytes
    EXPECT_EQ(s.Capacity(), 12u);
    EXPECT_EQ(s.Length(), 11u);
    EXPECT_STREQ(s.c_str(), "abcdefghijk");

    ASSERT_TRUE(s.Assign("xyz-and-more", 3)); // counted form copies exactly the count
    EXPECT_STREQ(s.c_str(), "xyz");
}

TEST(StringBasicT, AppendDoublesOrTakesWhatIsNeeded)
{
    struct Case
    {
        const char* start;
        const char* added;
        uint32_t capacity;
    } cases[] = {
        {"abcdefg", "h", 16},     // capacity 8, length 7: doubles
        {"", "abc", 4},           // from the sentinel: what is needed
        {"ab", "cdefghijkl", 13}, // doubling (6) is not enough: what is needed
        {"abcdefg", "", 8},       // nothing to add
    };
    // Growth takes the larger of twice the old capacity and the bytes required. "ab" has capacity
    // 3, and adding ten characters needs 2 + 10 + 1 = 13, which beats 6.
    for (const Case& c : cases)
    {
        Basic s(c.start);
        ASSERT_TRUE(s.Append(c.added));
        EXPECT_EQ(s.Capacity(), c.capacity) << c.start << "+" << c.added;
        EXPECT_EQ(std::string(s.c_str()), std::string(c.start) + c.added);
        EXPECT_EQ(s.Length(), std::string(s.c_str()).size());
    }

    Basic s("abcd");
    // The count limits the source: 'z' is not taken.
    ASSERT_TRUE(s.Append("xyz", 2));
    EXPECT_STREQ(s.c_str(), "abcdxy");
}

TEST(StringBasicT, AppendingItsOwnTextWhileGrowing)
{
    Basic s("abc");
    // Capacity 4 cannot hold the 7 bytes needed, so a new block is used while the argument still
    // points into the old one. The old block must live until both copies are done.
    ASSERT_TRUE(s.Append(s.c_str(), s.Length())); // the source block is replaced mid-copy
    EXPECT_STREQ(s.c_str(), "abcabc");
    ASSERT_TRUE(s.Reserve(20));
    // The copy begins on the terminator that ends the source, so the source length has to be
    // measured before anything is written.
    ASSERT_TRUE(s.Append(s.c_str() + 3)); // in place
    EXPECT_STREQ(s.c_str(), "abcabcabc");
}

TEST(StringBasicT, ReserveAndResize)
{
    Basic s("abc");
    ASSERT_TRUE(s.Reserve(20));
    // Reserve takes characters: 20 of them need 21 bytes.
    EXPECT_EQ(s.Capacity(), 21u);
    EXPECT_STREQ(s.c_str(), "abc");
    const char* block = s.c_str();
    // Asking for less than is already there changes nothing.
    ASSERT_TRUE(s.Reserve(5));
    EXPECT_EQ(s.c_str(), block);

    // The fill character goes only into positions 3 to 5; the old text stays.
    ASSERT_TRUE(s.Resize(6, 'x'));
    EXPECT_STREQ(s.c_str(), "abcxxx");
    EXPECT_EQ(s.Length(), 6u);
    // Shrinking cuts the text and ignores the fill character.
    ASSERT_TRUE(s.Resize(2, 'y'));
    EXPECT_STREQ(s.c_str(), "ab");
    EXPECT_EQ(s.Length(), 2u);

    Basic fresh;
    ASSERT_TRUE(fresh.Resize(3, '-'));
    EXPECT_STREQ(fresh.c_str(), "---");
    EXPECT_EQ(fresh.Capacity(), 4u);
}

TEST(StringBasicT, SizesBeyondTheHeaderAreRefused)
{
    Basic s("abc");
    EXPECT_FALSE(s.Assign("x", UINT32_MAX)); // would need 4 GiB + 1: becomes the sentinel
    EXPECT_EQ(s.c_str(), Empty());

    s.Assign("abc");
    // 3 + (UINT32_MAX - 2) + 1 wraps to 1 in 32 bits, which would appear to fit in the 4 bytes
    // present. The size must be checked in a wider type or before adding.
    EXPECT_FALSE(s.Append("x", UINT32_MAX - 2)); // unchanged
    EXPECT_FALSE(s.Reserve(UINT32_MAX));
    EXPECT_FALSE(s.Resize(UINT32_MAX, 'x'));
    EXPECT_STREQ(s.c_str(), "abc");
    EXPECT_EQ(s.Length(), 3u);

    BasicWide w(u"ab");
    // In 32 bits, 2 * 0x80000000 + 2 would wrap to 2.
    EXPECT_FALSE(w.Reserve(0x80000000u)); // 2n + 2 bytes do not fit 32 bits
    EXPECT_EQ(w.Length(), 2u);
}

// --- formatting ----------------------------------------------------------------------------

TEST(StringBasicT, PrintfMeasuresThenFormats)
{
    Basic s;
    ASSERT_TRUE(s.Printf("%d-%s", 42, "x"));
    EXPECT_STREQ(s.c_str(), "42-x");
    EXPECT_EQ(s.Length(), 4u);
    // The measured length plus the terminator, with no slack.
    EXPECT_EQ(s.Capacity(), 5u);

    const char* block = s.c_str();
    ASSERT_TRUE(s.Printf("%c", 'z')); // fits: same block
    EXPECT_EQ(s.c_str(), block);
    EXPECT_STREQ(s.c_str(), "z");

    ASSERT_TRUE(s.Printf("%s", ""));
    EXPECT_EQ(s.Length(), 0u);
    EXPECT_EQ(s.c_str(), block);

    // The argument lives in the block that is being replaced.
    s.Assign("abcdef");
    // The result needs 14 bytes and the block has 7. The old block must stay readable until the
    // formatting is complete.
    ASSERT_TRUE(s.Printf("%s|%s", s.c_str(), s.c_str()));
    EXPECT_STREQ(s.c_str(), "abcdef|abcdef");

    // ... and in a block big enough to be reused: formatting over it would read back the
    // characters just written.
    ASSERT_TRUE(s.Reserve(64));
    const char* reused = s.c_str();
    ASSERT_TRUE(s.Printf("x%s", s.c_str()));
    EXPECT_STREQ(s.c_str(), "xabcdef|abcdef");
    EXPECT_EQ(s.c_str(), reused);
    // Both arguments point into the reused block, one at an offset. The 28 characters fit in the
    // reserved 65 bytes, so the block stays.
    ASSERT_TRUE(s.Printf("%s-%s", s.c_str() + 1, s.c_str()));
    EXPECT_STREQ(s.c_str(), "abcdef|abcdef-xabcdef|abcdef");
    EXPECT_EQ(s.c_str(), reused);

    Basic formatted = Basic::Format("%05.1f %s", 3.14159, "pi");
    // The width of 5 pads "3.1" with zeros to "003.1"; " pi" brings the length to 8.
    EXPECT_STREQ(formatted.c_str(), "003.1 pi");
    EXPECT_EQ(formatted.Length(), 8u);
}

// --- replacing -----------------------------------------------------------------------------

TEST(StringBasicT, ReplaceAll)
{
    // Matches are taken from left to right without overlap, so "aaaa" holds "aa" twice and becomes
    // "aa". A null replacement deletes like an empty one, and a null or empty pattern matches
    // nothing.
    struct Case
    {
        const char* text;
        const char* pattern;
        const char* replacement;
        bool reserveFirst;
        const char* expected;
    } cases[] = {
        {"aaaa", "aa", "a", false, "aa"},
        {"aa", "a", "aa", false, "aaaa"}, // inserted text is not scanned again
        {"aXa", "a", "ba", false, "baXba"},
        {"aXa", "a", "ba", true, "baXba"}, // room already there: shifted in place
        {"one two one", "one", "1", false, "1 two 1"},
        {"one two one", "one", "uno", false, "uno two uno"},
        {"one two one", "one", nullptr, false, " two "},
        {"one two one", "one", "", false, " two "},
        {"abc", "x", "yy", false, "abc"},
        {"abc", "", "yy", false, "abc"},
        {"abc", nullptr, "yy", false, "abc"},
        {"abcabc", "abc", "", false, ""},
        {"x.y.z", ".", "::", true, "x::y::z"},
    };
    for (const Case& c : cases)
    {
        Basic s(c.text);
        if (c.reserveFirst)
        {
            ASSERT_TRUE(s.Reserve(64));
        }
        // Read after Reserve, so a later difference can only come from ReplaceAll.
        const char* block = s.c_str();
        // Finding no match is still success; the result does not say whether the text changed.
        ASSERT_TRUE(s.ReplaceAll(c.pattern, c.replacement)) << c.text;
        EXPECT_STREQ(s.c_str(), c.expected) << c.text;
        EXPECT_EQ(s.Length(), std::string(c.expected).size()) << c.text;
        if (c.reserveFirst)
        {
            EXPECT_EQ(s.c_str(), block) << c.text;
        }
    }
}

TEST(StringBasicT, ReplaceAllGrowsToTheExactLength)
{
    Basic s("a-b-c");
    ASSERT_TRUE(s.ReplaceAll("-", "--"));
    EXPECT_STREQ(s.c_str(), "a--b--c");
    // "a--b--c" is 7 characters, so 8 bytes. Unlike Append, this does not double, which would have
    // given 12 from the old 6.
    EXPECT_EQ(s.Capacity(), 8u);
}

TEST(StringBasicT, ReplaceAllWithAPatternTakenFromItself)
{
    Basic s("abab-ab");
    // The text shrinks, so writing the result in place could overwrite the pattern while it is
    // still being matched.
    ASSERT_TRUE(s.ReplaceAll(s.c_str() + 5, "x")); // pattern "ab" lies in the string
    EXPECT_STREQ(s.c_str(), "xx-x");
    Basic t("ab-ab");
    // Growing from 5 to 9 characters replaces the block the replacement text is in, so that text
    // must outlast the switch.
    ASSERT_TRUE(t.ReplaceAll("-", t.c_str())); // replacement is the whole string
    EXPECT_STREQ(t.c_str(), "abab-abab");
}

TEST(StringBasicT, CountOccurrences)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        uint32_t count;
    } cases[] = {
        {"aaaa", "aa", 2},   {"aaa", "aa", 1},  {"abcabc", "bc", 2}, {"abc", "", 0},
        {"abc", nullptr, 0}, {nullptr, "a", 0}, {"", "a", 0},
    };
    // Counting follows the same no-overlap rule as replacing: "aaa" holds "aa" once. Null or empty
    // text and patterns count as 0.
    for (const Case& c : cases)
        EXPECT_EQ(String::CountOccurrences(c.text, c.pattern), c.count) << (c.text ? c.text : "null");
    EXPECT_EQ(String::CountOccurrences(u"\u00e9x\u00e9x", u"\u00e9"), 2u);
}

// --- UTF-16 twin ---------------------------------------------------------------------------

TEST(StringBasicT, WideCapacitiesAreBytes)
{
    BasicWide w;
    ASSERT_TRUE(w.AssignWide(u"h\u00e9llo"));
    EXPECT_EQ(w.Length(), 5u);
    EXPECT_EQ(w.Capacity(), 12u); // 2 * 5 + 2

    BasicWide v(u"abc"); // 8 bytes
    ASSERT_TRUE(v.AppendWide(u"d", 1));
    // Capacity was 8 and four characters need 10 bytes, so it doubles.
    EXPECT_EQ(v.Capacity(), 16u);
    EXPECT_EQ(std::u16string(v.c_str()), u"abcd");

    // The emoji is a surrogate pair, two UTF-16 units, so it takes the place of "bc" exactly and
    // the length stays 4. Lengths count units, not visible characters.
    ASSERT_TRUE(v.ReplaceAll(u"bc", u"\U0001F600"));
    EXPECT_EQ(std::u16string(v.c_str()), u"a\U0001F600d");
    EXPECT_EQ(v.Length(), 4u);

    ASSERT_TRUE(v.Resize(6, u'!'));
    EXPECT_EQ(std::u16string(v.c_str()), u"a\U0001F600d!!");
    EXPECT_TRUE(v == u"a\U0001F600d!!");
    EXPECT_FALSE(v == BasicWide(u"a"));
}

TEST(StringBasicT, CopiesAreDeepAndCompareEqual)
{
    Basic a("shared text");
    Basic b(a);
    EXPECT_NE(a.c_str(), b.c_str());
    EXPECT_TRUE(a == b);
    // Changes b alone; a shared block would have changed a too.
    b.Append("!");
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == "shared text");
    a = a; // self-assignment keeps the text
    EXPECT_STREQ(a.c_str(), "shared text");
    String::Basic::Swap(a, b);
    EXPECT_STREQ(a.c_str(), "shared text!");
    EXPECT_STREQ(b.c_str(), "shared text");
}

} // namespace
