/*
 * Checks the allocation functions, the byte copy, fill and compare primitives, and the allocator
 * objects. The allocation tests share one rule: a block starts on at least a 16-byte boundary and
 * its size is rounded up to a multiple of 16, with 16 as the least. They mostly write the whole
 * rounded size and not just the request, so that a block that is too short shows up as an overrun.
 * The MemZero and MemCopyDispatch tests keep known bytes next to the target to catch writes
 * outside the range.
 */
#include "Platform/Allocator.h"
#include "Platform/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

// The alignment is a divisor here, so it must not be 0; tests with a 0 in their table pass the
// expected alignment instead.
bool IsAligned(const void* pointer, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(pointer) % alignment == 0;
}

// Requested size -> bytes the caller may use. Writing all of them is checked by ASan.
struct RoundingCase
{
    size_t size;
    size_t usable;
};

TEST(MemoryAllocate, RoundsSizeUpTo16AndAlignsTo16)
{
    // 1000 becomes 1008, which is 63 * 16. Rounding alone would leave 0 at 0, so the first row
    // pins the minimum of 16.
    const RoundingCase cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 16}, {17, 32}, {33, 48}, {1000, 1008}};
    for (const RoundingCase& c : cases)
    {
        SCOPED_TRACE(c.size);
        auto* block = static_cast<unsigned char*>(Platform::Allocate(c.size));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(IsAligned(block, 16));
        std::memset(block, 0xA5, c.usable);
        Platform::Free(block);
    }
}

TEST(MemoryAllocate, RefusesSizesThatCannotBeRounded)
{
    // Adding 15 to round up would wrap: SIZE_MAX gives 14 and SIZE_MAX - 7 gives 7, and both then
    // round down to 0. A block for such a size would be far too small, so null is required.
    EXPECT_EQ(Platform::Allocate(SIZE_MAX), nullptr);
    EXPECT_EQ(Platform::Allocate(SIZE_MAX - 7), nullptr);
    EXPECT_EQ(Platform::AllocateAligned(SIZE_MAX, 64), nullptr);
}

TEST(MemoryAllocate, AlignedNeverBelow16)
{
    struct Case
    {
        size_t alignment;
        size_t expected;
    };
    const Case cases[] = {{0, 16}, {1, 16}, {4, 16}, {8, 16}, {16, 16}, {32, 32}, {64, 64}, {4096, 4096}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        for (size_t size : {1u, 17u, 5000u})
        {
            auto* block = static_cast<unsigned char*>(Platform::AllocateAligned(size, c.alignment, __FILE__, __LINE__));
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(IsAligned(block, c.expected));
            std::memset(block, 0x5A, (size + 15) & ~size_t{15});
            Platform::Free(block);
        }
    }
}

TEST(MemoryAllocate, AlignmentThatIsNotAPowerOfTwoFails)
{
    // 48 is a multiple of 16 but not a power of two, so the request is refused and not raised to
    // 64.
    EXPECT_EQ(Platform::AllocateAligned(64, 48), nullptr);
}

TEST(MemoryAllocate, DebugEntriesForward)
{
    void* a = Platform::AllocateDebug(20, "name", 0, 0, __FILE__, __LINE__);
    void* b = Platform::AllocateAlignedDebug(20, 256, 0, "name", 0, 0, __FILE__, __LINE__);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(IsAligned(a, 16));
    EXPECT_TRUE(IsAligned(b, 256));
    std::memset(a, 1, 32);
    std::memset(b, 1, 32);
    Platform::Free(a);
    Platform::Free(b);
}

TEST(MemoryAllocate, FreeOfNullIsIgnored)
{
    Platform::Free(nullptr);
}

TEST(MemoryReallocate, NullAllocatesAndContentSurvivesGrowAndShrink)
{
    auto* block = static_cast<unsigned char*>(Platform::Reallocate(nullptr, 10));
    ASSERT_NE(block, nullptr);
    // 10 bytes were asked for and 16 are usable, so all 16 are filled and must survive. Values
    // start at 1 so that zeroed memory cannot pass for kept content.
    for (int i = 0; i < 16; ++i)
        block[i] = static_cast<unsigned char>(i + 1);

    block = static_cast<unsigned char*>(Platform::Reallocate(block, 100000, __FILE__, __LINE__));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(IsAligned(block, 16));
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(block[i], i + 1);
    std::memset(block + 16, 0xEE, 100000 - 16);

    block = static_cast<unsigned char*>(Platform::Reallocate(block, 5));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(IsAligned(block, 16));
    for (int i = 0; i < 16; ++i) // 5 rounds up to 16 usable bytes
        ASSERT_EQ(block[i], i + 1);
    Platform::Free(block);
}

TEST(MemoryReallocate, OversizeKeepsTheOldBlock)
{
    auto* block = static_cast<unsigned char*>(Platform::Allocate(16));
    ASSERT_NE(block, nullptr);
    block[0] = 42;
    EXPECT_EQ(Platform::Reallocate(block, SIZE_MAX), nullptr);
    // The failed call neither frees nor changes the block, so it still belongs to the caller and
    // has to be freed below.
    EXPECT_EQ(block[0], 42);
    Platform::Free(block);
}

// MemZero must touch exactly [offset, offset + count) whatever the alignment and length.
TEST(MemoryPrimitives, MemZeroWritesExactlyTheAskedBytes)
{
    struct Case
    {
        size_t offset;
        size_t count;
    };
    const Case cases[] = {{0, 0}, {1, 5}, {3, 16}, {7, 17}, {0, 256}, {5, 300}, {9, 1000}, {16, 4096}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " count " << c.count);
        // For offset 3 and count 16 this makes 51 bytes: 3 guards in front, 16 to be cleared and
        // 32 guards behind.
        std::vector<unsigned char> bytes(c.offset + c.count + 32, 0xCC);
        Platform::MemZero(bytes.data() + c.offset, c.count);
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            const bool inside = i >= c.offset && i < c.offset + c.count;
            ASSERT_EQ(bytes[i], inside ? 0 : 0xCC) << "at " << i;
        }
    }
}

TEST(MemoryPrimitives, CopyMoveSetCompare)
{
    char text[] = "abcdefgh";
    // Source bytes 0 to 4 and target bytes 2 to 6 overlap. Copying byte by byte from the front
    // would read bytes already overwritten and give "abababah".
    Platform::memmove(text + 2, text, 5);
    EXPECT_STREQ(text, "ababcdeh");
    char copy[9] = {};
    EXPECT_EQ(Platform::memcpy(copy, text, 9), copy);
    EXPECT_STREQ(copy, "ababcdeh");
    EXPECT_EQ(Platform::memset(copy, 'z', 3), copy);
    EXPECT_STREQ(copy, "zzzbcdeh");
    EXPECT_LT(Platform::memcmp("abc", "abd", 3), 0);
    EXPECT_GT(Platform::memcmp("abd", "abc", 3), 0);
    EXPECT_EQ(Platform::memcmp("abc", "abd", 2), 0);
}

TEST(MemoryPrimitives, MemCopyDispatchCopiesEveryLength)
{
    // Multiples of 16 on both sides of the 64-byte block size, and one misaligned call that
    // must still copy correctly.
    const size_t counts[] = {0, 16, 48, 64, 80, 128, 4096 + 48};
    for (size_t count : counts)
    {
        SCOPED_TRACE(count);
        // The 32 spare bytes serve as a guard after the copy and leave room for the shifted call,
        // which reads up to source + count + 8.
        auto* source = static_cast<unsigned char*>(Platform::AllocateAligned(count + 32, 16));
        auto* target = static_cast<unsigned char*>(Platform::AllocateAligned(count + 32, 16));
        for (size_t i = 0; i < count + 32; ++i)
        {
            // 7 is odd, so the pattern repeats only after 256 bytes, and a block copied from a
            // nearby wrong position is noticed.
            source[i] = static_cast<unsigned char>(i * 7 + 1);
            target[i] = 0;
        }
        Platform::MemCopyDispatch(target, source, count);
        EXPECT_EQ(std::memcmp(target, source, count), 0);
        // Has to run before the shifted call, which writes up to target + count + 6 and so into
        // this guard.
        for (size_t i = count; i < count + 32; ++i)
            ASSERT_EQ(target[i], 0) << "wrote past the end at " << i;

        Platform::MemCopyDispatch(target + 1, source + 3, count + 5);
        EXPECT_EQ(std::memcmp(target + 1, source + 3, count + 5), 0);
        Platform::Free(source);
        Platform::Free(target);
    }
}

TEST(MemoryQueries, PhysicalMemoryIsAWholeNumberOfPages)
{
    const uint64_t bytes = Platform::GetPhysicalMemorySize();
    EXPECT_GT(bytes, 64ull << 20);
    EXPECT_EQ(bytes % 4096, 0u);
}

// A fixed pair of pool type and tag, as containers name them.
using TestHeap = Platform::HeapAllocator<Platform::c_eMPoolTypeVextral, 7>;
using TestStaticHeap = Platform::StaticHeapAllocator<5, 0>;

TEST(Allocators, HeapAllocatorsHonourAlignmentThroughTheInterface)
{
    TestHeap heap;
    Platform::Allocator* allocators[] = {&heap, Platform::GetDefaultAllocator()};
    for (Platform::Allocator* allocator : allocators)
    {
        ASSERT_NE(allocator, nullptr);
        for (size_t alignment : {4u, 16u, 128u, 4096u})
        {
            void* block = allocator->Allocate(40, alignment);
            ASSERT_NE(block, nullptr);
            // Alignment 4 is raised to 16. The size of 40 is likewise rounded to 48, which the
            // fill below relies on.
            EXPECT_TRUE(IsAligned(block, alignment < 16 ? 16 : alignment));
            std::memset(block, 0, 48);
            allocator->Free(block);
        }
    }
    EXPECT_EQ(Platform::GetDefaultAllocator(), Platform::GetDefaultAllocator());

    void* block = TestStaticHeap::Allocate(3);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(IsAligned(block, 16));
    TestStaticHeap::Free(block);
    EXPECT_STREQ(TestStaticHeap::kTypeNameFormat, "Platform::StaticHeapAllocator<%i, %i>");
}

TEST(Allocators, PlatformNewIsAPlainNewExpression)
{
    // The first macro argument is what would follow new, and the empty parentheses zero the array.
    // As a plain new[] it is paired with delete[], and the vector below with delete.
    int* numbers = Platform_NEW(int[4](), Platform::c_eMPoolTypeVextral, 12);
    EXPECT_EQ(numbers[3], 0);
    delete[] numbers;
    std::vector<int>* vector = Platform_NEW(std::vector<int>(3, 9), Platform::c_eMPoolTypeDefault, 0);
    EXPECT_EQ(vector->size(), 3u);
    delete vector;
}

} // namespace
