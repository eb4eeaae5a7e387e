/*
 * Tests the growable byte buffer through its contents and through the traffic it causes at its
 * allocator. The buffers are locals of the test bodies, so they are destroyed before the fixture's
 * TearDown compares allocations with frees, which makes the destructor part of the check. A buffer
 * either owns memory from an allocator or wraps foreign memory and reports a null allocator.
 * Failures are injected with a one-shot flag on the counting allocator.
 */
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{

// Heap allocator that counts its traffic and can be told to fail.
class CountingAllocator final : public Platform::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        lastAlignment = alignment;
        if (failNext)
        {
            // One-shot: the request after the failed one succeeds again. The failed one is not
            // counted, since no Free will follow it.
            failNext = false;
            return nullptr;
        }
        ++allocations;
        // Blocks asked for with less than page alignment are never page-aligned, so a test of
        // moving misaligned data does not depend on where the heap happens to put them.
        if (alignment < kPage)
            return static_cast<uint8_t*>(Platform::AllocateAligned(size + kShift, kPage)) + kShift;
        return Platform::AllocateAligned(size, alignment);
    }
    void Free(void* pointer) override
    {
        // Null is counted too, so a buffer that passed an empty pointer here would upset the
        // balance checked in TearDown.
        ++frees;
        // Undoes the shift made in Allocate: a block handed out at page + 16 has remainder 16 and
        // goes back to its real start, while a page-aligned block has remainder 0 and is passed on
        // unchanged.
        if (pointer && reinterpret_cast<uintptr_t>(pointer) % kPage == kShift)
            pointer = static_cast<uint8_t*>(pointer) - kShift;
        Platform::Free(pointer);
    }
    static constexpr size_t kPage = 4096;
    static constexpr size_t kShift = 16;

    int allocations = 0; // successful ones
    int frees = 0;
    size_t lastAlignment = 0;
    bool failNext = false;
};

std::string Content(const Platform::MemoryBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
}

class MemoryBufferTest : public testing::Test
{
protected:
    void TearDown() override
    {
        EXPECT_EQ(allocator.allocations, allocator.frees) << "leaked or double-freed through the allocator";
    }
    CountingAllocator allocator;
};

TEST_F(MemoryBufferTest, ConstructionWithAndWithoutCapacity)
{
    {
        Platform::MemoryBuffer empty(&allocator, 0);
        EXPECT_EQ(empty.Data(), nullptr);
        EXPECT_EQ(allocator.allocations, 0);
        Platform::MemoryBuffer sized(&allocator, 100);
        ASSERT_NE(sized.Data(), nullptr);
        EXPECT_EQ(sized.Capacity(), 100u);
        EXPECT_EQ(sized.Size(), 0u);
        EXPECT_EQ(allocator.lastAlignment, 16u);
    }
    // Both buffers have left the inner scope by now. One free for two destructors shows that the
    // buffer without a block did not call the allocator.
    EXPECT_EQ(allocator.frees, 1);
}

TEST_F(MemoryBufferTest, AppendRefusesWhatDoesNotFit)
{
    Platform::MemoryBuffer buffer(&allocator, 8);
    EXPECT_TRUE(buffer.Append("abcde", 5));
    EXPECT_FALSE(buffer.Append("xyzw", 4)); // 9 > 8: nothing written
    EXPECT_EQ(Content(buffer), "abcde");
    EXPECT_TRUE(buffer.AppendZeros(3));
    EXPECT_EQ(buffer.Size(), 8u);
    // Compared as raw bytes because a std::string made from this literal would stop at the first
    // zero.
    EXPECT_EQ(std::memcmp(buffer.Data(), "abcde\0\0\0", 8), 0);
    EXPECT_FALSE(buffer.AppendZeros(1));
    EXPECT_TRUE(buffer.Append(nullptr, 0));
    // With a size of 8 the sum would wrap to 7, which looks as if it fits.
    EXPECT_FALSE(buffer.AppendZeros(UINT64_MAX)); // must not wrap size + n
    EXPECT_EQ(buffer.Size(), 8u);
}

TEST_F(MemoryBufferTest, ReserveGrowsKeepingContent)
{
    Platform::MemoryBuffer buffer(&allocator, 4);
    buffer.Append("wxyz", 4);
    EXPECT_TRUE(buffer.Reserve(2)); // already enough: no allocation
    EXPECT_EQ(allocator.allocations, 1);
    EXPECT_TRUE(buffer.Reserve(1000));
    EXPECT_EQ(buffer.Capacity(), 1000u);
    EXPECT_EQ(Content(buffer), "wxyz");
    EXPECT_EQ(allocator.frees, 1);

    allocator.failNext = true;
    uint8_t* before = buffer.Data();
    // A failed growth must leave pointer, capacity and bytes as they were. ResizeDiscard differs:
    // there a failed allocation leaves no block.
    EXPECT_FALSE(buffer.Reserve(5000));
    EXPECT_EQ(buffer.Data(), before);
    EXPECT_EQ(buffer.Capacity(), 1000u);
    EXPECT_EQ(Content(buffer), "wxyz");
}

TEST_F(MemoryBufferTest, ReserveWithAlignmentMovesMisalignedData)
{
    Platform::MemoryBuffer buffer(&allocator, 64);
    buffer.Append("0123456789", 10);
    // Alignment 0 asks for nothing beyond the capacity, so 32 within 64 is met without a move
    // although the block sits 16 past a page boundary.
    EXPECT_TRUE(buffer.Reserve(32, 0));
    EXPECT_EQ(allocator.allocations, 1);

    // Capacity suffices but the data is not 4,096-aligned: moved, nothing lost, capacity
    // not cut below what was there.
    ASSERT_TRUE(buffer.Reserve(4, 4096));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.Data()) % 4096, 0u);
    EXPECT_EQ(allocator.lastAlignment, 4096u);
    EXPECT_EQ(buffer.Capacity(), 64u);
    EXPECT_EQ(Content(buffer), "0123456789");
    const int allocations = allocator.allocations;
    EXPECT_TRUE(buffer.Reserve(64, 4096));
    EXPECT_EQ(allocator.allocations, allocations);
}

TEST_F(MemoryBufferTest, WrappedMemoryIsNeverGrownOrFreed)
{
    // The wrapped bytes start one past a 4,096 boundary, so an aligned reserve always needs
    // a move (a plain stack array may happen to sit on a page boundary).
    alignas(4096) static char page[4096 + 16];
    char* storage = page + 1;
    const uint64_t capacity = 8;
    Platform::MemoryBuffer buffer(storage, capacity);
    EXPECT_EQ(buffer.GetAllocator(), nullptr);
    EXPECT_TRUE(buffer.Append("hi", 2));
    EXPECT_FALSE(buffer.Reserve(9));
    // 4 fits in 8, but the address is 1 modulo 4,096 and there is no allocator to move to.
    EXPECT_FALSE(buffer.Reserve(4, 4096));
    // Refused though 4 would fit, and the refusal must not drop the size: the content check below
    // still finds both bytes.
    EXPECT_FALSE(buffer.ResizeDiscard(4));
    EXPECT_EQ(buffer.Data(), reinterpret_cast<uint8_t*>(storage));
    EXPECT_EQ(Content(buffer), "hi");
    EXPECT_EQ(allocator.allocations, 0);
}

TEST_F(MemoryBufferTest, AttachFreesOwnedDataAndWraps)
{
    char storage[16] = {};
    Platform::MemoryBuffer buffer(&allocator, 32);
    buffer.Attach(storage, sizeof storage);
    EXPECT_EQ(allocator.frees, 1);
    EXPECT_EQ(buffer.GetAllocator(), nullptr);
    EXPECT_EQ(buffer.Size(), 0u);
    buffer.Attach(storage, sizeof storage, 10);
    EXPECT_EQ(buffer.Size(), 10u);
    buffer.Attach(storage, sizeof storage, 99); // a size past the capacity is clamped
    EXPECT_EQ(buffer.Size(), 16u);
    EXPECT_EQ(allocator.frees, 1);
}

TEST_F(MemoryBufferTest, ResetSwitchesAllocator)
{
    // Declared before the buffer so that it outlives it. TearDown looks only at the fixture's
    // allocator, so this one is balanced by hand below.
    CountingAllocator other;
    Platform::MemoryBuffer buffer(&allocator, 32);
    buffer.Append("x", 1);
    buffer.Reset(&other, 0);
    EXPECT_EQ(allocator.frees, 1);
    EXPECT_EQ(buffer.Data(), nullptr);
    buffer.Reset(&other, 48);
    EXPECT_EQ(buffer.GetAllocator(), &other);
    EXPECT_EQ(buffer.Capacity(), 48u);
    EXPECT_EQ(buffer.Size(), 0u);
    buffer.Release();
    EXPECT_EQ(other.allocations, other.frees);
    EXPECT_EQ(buffer.Capacity(), 0u);
    EXPECT_EQ(buffer.GetAllocator(), nullptr);
}

TEST_F(MemoryBufferTest, MoveToHandsOverOwnership)
{
    Platform::MemoryBuffer source(&allocator, 16);
    source.Append("data", 4);
    Platform::MemoryBuffer target(&allocator, 64);
    source.MoveTo(target);
    EXPECT_EQ(allocator.frees, 1); // target's old block
    EXPECT_EQ(Content(target), "data");
    EXPECT_EQ(target.Capacity(), 16u);
    EXPECT_EQ(source.Data(), nullptr);
    EXPECT_EQ(source.GetAllocator(), nullptr);

    target.MoveTo(target); // must not free its own data
    EXPECT_EQ(Content(target), "data");

    // Two blocks were allocated in all and one is already freed, so TearDown passes only if
    // exactly one of target and moved frees the other.
    Platform::MemoryBuffer moved(std::move(target));
    EXPECT_EQ(Content(moved), "data");
}

TEST_F(MemoryBufferTest, ResizeDiscard)
{
    struct Case
    {
        uint64_t capacity;
        uint64_t request;
        bool failAllocation;
        bool result;
        uint64_t capacityAfter;
    };
    const Case cases[] = {
        {16, 0, false, true, 16},    // nothing asked
        {16, 8, false, true, 16},    // fits: only the size is dropped
        {16, 100, false, true, 100}, // reallocated
        {16, 100, true, false, 0},   // allocation failed: no data
        {0, 20, false, true, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.capacity << " -> " << c.request);
        Platform::MemoryBuffer buffer(&allocator, c.capacity);
        buffer.AppendZeros(c.capacity / 2);
        // Set after construction, otherwise the buffer's own first block would take the failure.
        allocator.failNext = c.failAllocation;
        EXPECT_EQ(buffer.ResizeDiscard(c.request), c.result);
        EXPECT_EQ(buffer.Capacity(), c.capacityAfter);
        if (c.request)
        {
            EXPECT_EQ(buffer.Size(), 0u);
        }
        // Clears the flag in case the resize did not reach the allocator, so that it cannot hit
        // the next row's constructor.
        allocator.failNext = false;
    }
}

} // namespace
