// SDK strings, static strings, byte buffers and vectors: growth, the size limit, hashes,
// number reading, and what each does when memory runs out.
#include "Tamber/Framework/Binary.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/String.h"
#include "Tamber/Framework/Vector.h"
#include "TamberTestSupport.h"

using TamberTest::MemoryProbe;

// A first Resize on an empty string allocates exactly length + 1 bytes, the extra one for the
// terminator. Once storage exists, or when bytes are appended, the capacity takes headroom as
// well, so the tables below give larger numbers than length + 1.
TEST(TamberString, GrowthFollowsTheSdkRule)
{
    MemoryProbe::install();
    tamber::string empty;
    // Length 0 on an empty string succeeds without allocating, so capacity stays 0 and the probe
    // counts nothing.
    ASSERT_TRUE(empty.Resize(0, false));
    EXPECT_EQ(empty.getCapacity(), 0u);
    EXPECT_EQ(MemoryProbe::allocations.load(), 0);
    ASSERT_TRUE(empty.Resize(1, false));
    EXPECT_EQ(empty.getCapacity(), 2u);
    EXPECT_EQ(MemoryProbe::lastSize.load(), 2u);

    struct Case {
        uint64_t startCapacity; // reached by resizing to startCapacity - 1 from empty
        uint64_t newLength;
        uint64_t capacity;
    };
    // In the last row Resize(2) first gives capacity 3. Length 3 then needs 4 bytes with its
    // terminator, so the string must grow, and it grows to 6 rather than 4.
    const Case resizes[] = {{10, 10, 17}, {0, 2, 3}, {3, 3, 6}};
    for (const Case& c : resizes) {
        tamber::string text;
        // A start of 0 means the untouched empty string. Subtracting 1 from it would wrap to
        // UINT64_MAX.
        if (c.startCapacity != 0) {
            ASSERT_TRUE(text.Resize(c.startCapacity - 1, false));
        }
        ASSERT_TRUE(text.Resize(c.newLength, true));
        EXPECT_EQ(text.getCapacity(), c.capacity) << c.newLength;
        EXPECT_EQ(text.c_str()[c.newLength], '\0');
    }
    // An append takes headroom even from empty: one byte gives capacity 4, where Resize(1) gave 2.
    const std::pair<uint64_t, uint64_t> appends[] = {{1, 4}, {10, 17}};
    for (auto [count, capacity] : appends) {
        tamber::string text;
        text.appendBytes("0123456789", count);
        EXPECT_EQ(text.getCapacity(), capacity) << count;
        EXPECT_EQ(std::string(text.c_str()), std::string("0123456789", count));
    }
}

// append, prepend and toLower return a new string and leave base alone, which is why each check
// starts from "Ab" again. appendChar and appendBytes change base in place.
TEST(TamberString, TextOperations)
{
    tamber::string base("Ab");
    EXPECT_STREQ(base.append("cD", 2).c_str(), "AbcD");
    EXPECT_STREQ(base.append("x", 0).c_str(), "Ab");
    EXPECT_STREQ(base.prepend("<").c_str(), "<Ab");
    // A null prefix counts as no text.
    EXPECT_STREQ(base.prepend(nullptr).c_str(), "Ab");
    EXPECT_STREQ(base.toLower().c_str(), "ab");
    ASSERT_TRUE(base.appendChar('!'));
    EXPECT_STREQ(base.c_str(), "Ab!");
    // The source lies in the buffer that this call may have to replace while growing, so the bytes
    // must still be readable when they are copied.
    base.appendBytes(base.c_str(), base.size()); // from its own text
    EXPECT_STREQ(base.c_str(), "Ab!Ab!");
    EXPECT_STREQ(tamber::string::format("%d-%s", 7, "x").c_str(), "7-x");
    EXPECT_TRUE(tamber::string::format("%s", "").empty());
    tamber::string self("same");
    self = self;
    EXPECT_STREQ(self.c_str(), "same");

    char buffer[8];
    EXPECT_EQ(tamber::formatToBuffer(buffer, sizeof buffer, 7, "%s", "abc"), 3);
    // Text longer than the limit of 7 returns -1 instead of a length, yet the buffer still gets
    // the first 7 characters and a terminator, filling its 8 bytes exactly.
    EXPECT_EQ(tamber::formatToBuffer(buffer, sizeof buffer, 7, "%s", "abcdefghij"), -1);
    EXPECT_STREQ(buffer, "abcdefg");
    char* copy = tamber::duplicateString("dup");
    EXPECT_STREQ(copy, "dup");
    // The duplicate belongs to the caller and goes back through the SDK's own freeMemory.
    tamber::freeMemory(copy);
    EXPECT_EQ(tamber::duplicateString(nullptr), nullptr);
}

TEST(TamberString, ToInt64ReadsWholeNumbersThenDecimals)
{
    // Decimals are cut toward zero, so -3.5 gives -3. Trailing letters spoil the whole text
    // ("12abc" gives 0, not 12), an exponent is accepted, and a value too large for 64 bits stops
    // at INT64_MAX.
    const std::pair<const char*, int64_t> cases[] = {
        {"42", 42}, {"42.9", 42}, {"-3.5", -3}, {"12abc", 0}, {"", 0}, {"1e3", 1000}, {"nan", 0}, {"1e300", INT64_MAX},
    };
    for (auto [text, value] : cases)
        EXPECT_EQ(tamber::string(text).toInt64(), value) << text;
}

TEST(TamberString, NoMemoryLeavesItEmptyAndSaysSo)
{
    // The count of failures is far above the number of requests made here, so each allocation
    // fails until failuresLeft is set to 0.
    MemoryProbe::install(1 << 20);
    tamber::string text("abc");
    EXPECT_TRUE(text.empty());
    // Even without memory c_str() gives a readable empty text, so callers need no null check.
    EXPECT_STREQ(text.c_str(), "");
    EXPECT_FALSE(text.Resize(5, false));
    EXPECT_FALSE(text.appendChar('x'));
    // appendBytes is not checked through a result here; the unchanged, empty string is what shows
    // that the append failed.
    text.appendBytes("xyz", 3);
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(text.allocate(10));
    EXPECT_TRUE(tamber::string::format("%d", 12345).empty());
    // A size whose terminator or growth would not fit 64 bits is refused before asking.
    MemoryProbe::failuresLeft = 0;
    // UINT64_MAX + 1 for the terminator would wrap to 0.
    EXPECT_FALSE(text.Resize(UINT64_MAX, false));
    tamber::string some("ab");
    // The present 2 bytes plus UINT64_MAX - 1 would wrap to 0. The call must refuse before it
    // reads the source, which holds a single character, and "ab" stays as it was.
    some.appendBytes("x", UINT64_MAX - 1);
    EXPECT_STREQ(some.c_str(), "ab");
    // A result of 0 means that no larger capacity can be expressed.
    EXPECT_EQ(tamber::grownCapacity(UINT64_MAX), 0u);
}

TEST(TamberStaticString, HashOwnershipAndCopies)
{
    // Empty and null texts hash to 0, not to the FNV-1a start value 0x811c9dc5 that longer texts
    // begin from.
    EXPECT_EQ(tamber::staticstring("").getHash(), 0u);
    EXPECT_EQ(tamber::staticstring(nullptr).getHash(), 0u);
    EXPECT_EQ(tamber::staticstring("a").getHash(), 0xE40C292Cu);
    // The byte must be hashed as unsigned. A sign-extended char would be 0xffffffff and would flip
    // the upper bits of the start value too.
    EXPECT_EQ(tamber::staticstring("\xff").getHash(), (0x811c9dc5u ^ 0xffu) * 16777619u);
    EXPECT_EQ(tamber::staticstring::GetEmpty().size(), 0u);

    MemoryProbe::install();
    // literal() keeps the caller's pointer and allocates nothing, and a copy shares that pointer,
    // so the text has to outlive both.
    const tamber::staticstring literal = tamber::staticstring::literal("key");
    EXPECT_FALSE(literal.isOwned());
    tamber::staticstring literalCopy(literal);
    EXPECT_EQ(literalCopy.c_str(), literal.c_str());
    EXPECT_EQ(MemoryProbe::allocations.load(), 0);

    tamber::staticstring owned("key");
    EXPECT_TRUE(owned.isOwned());
    EXPECT_EQ(MemoryProbe::lastSize.load(), 4u);
    // Copying an owned string allocates a second buffer, so each copy can be released on its own.
    // The hash depends on the text alone and matches the literal's.
    tamber::staticstring ownedCopy(owned);
    EXPECT_NE(ownedCopy.c_str(), owned.c_str());
    EXPECT_EQ(MemoryProbe::allocations.load(), 2);
    EXPECT_EQ(ownedCopy.getHash(), literal.getHash());
    tamber::staticstring fromEmpty("");
    EXPECT_EQ(MemoryProbe::allocations.load(), 3); // even "" owns its byte
    // After Release the string points at the shared empty text, not at null.
    fromEmpty.Release();
    EXPECT_EQ(fromEmpty.c_str(), tamber::staticstring::GetEmpty().c_str());

    MemoryProbe::failuresLeft = 1 << 20;
    tamber::staticstring starved("long key");
    EXPECT_EQ(starved.size(), 0u);
    // Size 0 and "" look just like an empty text; isComplete is what reports that "long key" could
    // not be stored.
    EXPECT_FALSE(starved.isComplete());
    EXPECT_STREQ(starved.c_str(), "");
}

TEST(TamberBinary, SizeLimitOnTheFullSize)
{
    // The source has one byte more than the largest accepted size, and each byte is 0x5A. The zero
    // found at index 1572861 can therefore only be the terminator that Assign adds.
    std::vector<uint8_t> bytes(1572862, 0x5A);
    tamber::binary buffer;
    EXPECT_TRUE(buffer.Assign(bytes.data(), 1572861));
    EXPECT_EQ(buffer.size(), 1572861u);
    EXPECT_EQ(buffer.data()[1572861], 0);
    // One byte over the limit is refused, and the refusal also empties the buffer instead of
    // keeping the earlier contents.
    EXPECT_FALSE(buffer.Assign(bytes.data(), 1572862));
    EXPECT_EQ(buffer.size(), 0u);
    // Sizes near 2^64 neither wrap past the limit nor reach the allocator.
    MemoryProbe::install();
    // The last value wraps while it is computed and comes to 6148914691236517204, about a third of
    // the 64-bit range, so a huge size well away from the top is tried too.
    for (uint64_t huge : {UINT64_MAX, UINT64_MAX - 1, UINT64_MAX - 2, UINT64_MAX / 3 * 4})
        EXPECT_FALSE(buffer.Assign(bytes.data(), huge)) << huge;
    EXPECT_EQ(MemoryProbe::allocations.load(), 0);

    EXPECT_TRUE(buffer.Assign(bytes.data(), 3));
    // With a null source the size is ignored and the call reports success. A size of 0 with a real
    // source, tried below, does empty the buffer.
    EXPECT_TRUE(buffer.Assign(nullptr, 3)); // a null source leaves it alone
    EXPECT_EQ(buffer.size(), 3u);
    tamber::binary copy(buffer);
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_TRUE(buffer.Assign(bytes.data(), 0));
    EXPECT_EQ(buffer.size(), 0u);

    MemoryProbe::failuresLeft = 1 << 20;
    EXPECT_FALSE(buffer.Assign(bytes.data(), 10));
    EXPECT_EQ(buffer.size(), 0u);
}

TEST(TamberVector, GrowthAndCapacityChanges)
{
    const std::pair<uint64_t, uint64_t> cases[] = {{0, 1}, {1, 4}, {4, 6}, {10, 16}};
    for (auto [from, to] : cases) {
        // The second argument allows growth. Pushing as many items as the starting capacity leaves
        // the vector exactly full, which grow() requires.
        tamber::vector<int> items(from, true);
        for (uint64_t i = 0; i < from; ++i)
            items.push(static_cast<int>(i));
        ASSERT_TRUE(items.grow());
        EXPECT_EQ(items.getCapacity(), to) << from;
        EXPECT_EQ(items.getSize(), from);
        for (uint64_t i = 0; i < from; ++i)
            EXPECT_EQ(items[i], static_cast<int>(i));
        EXPECT_FALSE(items.grow()); // not full
    }
    tamber::vector<tamber::string> texts(2, false);
    EXPECT_TRUE(texts.push("a"));
    EXPECT_TRUE(texts.push("b"));
    EXPECT_FALSE(texts.push("c")); // fixed: dropped
    // Shrinking below the size drops items from the end: "b" goes and "a" stays.
    ASSERT_TRUE(texts.setCapacity(1));
    EXPECT_EQ(texts.getSize(), 1u);
    EXPECT_STREQ(texts[0].c_str(), "a");
    ASSERT_TRUE(texts.setCapacity(0));
    EXPECT_EQ(texts.getCapacity(), 0u);
    EXPECT_EQ(texts.getSize(), 0u);

    tamber::vector<int64_t> huge;
    MemoryProbe::install();
    // UINT64_MAX / 4 items of 8 bytes overflow 64 bits. The request then becomes UINT64_MAX bytes,
    // which no allocator can meet, rather than a small wrapped size.
    EXPECT_FALSE(huge.setCapacity(UINT64_MAX / 4));
    EXPECT_EQ(MemoryProbe::lastSize.load(), UINT64_MAX);
    MemoryProbe::failuresLeft = 3;
    tamber::vector<int> starved(0, true);
    EXPECT_FALSE(starved.push(1));
    EXPECT_EQ(starved.getCapacity(), 0u);
}
