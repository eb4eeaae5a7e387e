#include "Synthesis/AllocatorRef.h"
#include "Synthesis/Grid.h"
#include "Synthesis/LinearArena.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
using namespace Synthesis;

struct ArenaBuffer
{
    std::vector<uint8_t> bytes;
    LinearArena arena;
    ArenaBuffer(size_t size, bool guard, size_t skew = 0) : bytes(size + 64)
    {
        // Start the buffer at a chosen distance from a 64-byte boundary.
        uint8_t* start = bytes.data();
        while (reinterpret_cast<uintptr_t>(start) % 64 != skew)
            ++start;
        arena.Init(start, size, guard);
    }
};

uintptr_t At(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

TEST(SynthesisArenaTest, AllocationsFollowTheAlignmentAndGuardRules)
{
    const struct
    {
        size_t skew; // the top's distance from a 64-byte boundary
        bool guard;
        uint64_t alignment; // the request's
        uint64_t offset;    // where the result lies from the top
    } cases[] = {
        {0, false, 16, 0},  // aligned top, no guard: at the top
        {3, false, 16, 13}, // the next multiple
        {0, true, 16, 16},  // aligned top with guard: a whole alignment of guard bytes
        {14, true, 16, 2},  // the least guard is two bytes
        {15, true, 16, 17}, // the most is alignment + 1
        {5, true, 4, 3},
    };
    for (const auto& c : cases)
    {
        ArenaBuffer buffer(1024, c.guard, c.skew);
        LinearArena& arena = buffer.arena;
        uint8_t* top = arena.top;
        void* block = arena.Allocate(10, c.alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(At(block) - At(top), c.offset) << c.skew << " " << c.guard << " " << c.alignment;
        EXPECT_EQ(At(block) % c.alignment, 0u);
        if (c.guard)
        {
            for (uint8_t* p = top; p < static_cast<uint8_t*>(block); ++p)
                EXPECT_EQ(*p, 0xCC);
        }
        EXPECT_EQ(arena.count, 1);
        EXPECT_EQ(arena.top, static_cast<uint8_t*>(block) + 10);
        EXPECT_EQ(arena.highWater, arena.top);
    }
}

TEST(SynthesisArenaTest, MarksGiveBackExactlyAndAFullArenaChangesNothing)
{
    ArenaBuffer buffer(256, true);
    LinearArena& arena = buffer.arena;
    ASSERT_NE(arena.Allocate(8, 8), nullptr);
    uint8_t* const topBefore = arena.top;
    ASSERT_TRUE(arena.PushMark(true));
    EXPECT_EQ(arena.count, 0);
    ASSERT_NE(arena.Allocate(20, 16), nullptr);
    ASSERT_TRUE(arena.PushMark(true));
    ASSERT_NE(arena.Allocate(4, 4), nullptr);
    ASSERT_NE(arena.Allocate(4, 4), nullptr);
    EXPECT_EQ(arena.count, 2);
    uint8_t* const highest = arena.top;
    arena.PopMark();
    EXPECT_EQ(arena.count, 1);
    arena.PopMark();
    EXPECT_EQ(arena.count, 1);
    EXPECT_EQ(arena.top, topBefore);
    EXPECT_EQ(arena.highWater, highest);
    EXPECT_EQ(arena.head, nullptr);

    // Too big: null, no guard bytes written, nothing moved.
    uint8_t* const top = arena.top;
    const uint8_t untouched = *top;
    EXPECT_EQ(arena.Allocate(10000, 16), nullptr);
    EXPECT_EQ(arena.top, top);
    EXPECT_EQ(*top, untouched);
    EXPECT_EQ(arena.Allocate(0, 16), nullptr);

    // No room for a mark record: refused, arena as it was.
    ArenaBuffer tiny(24, true);
    ASSERT_NE(tiny.arena.Allocate(12, 4), nullptr);
    uint8_t* const tinyTop = tiny.arena.top;
    EXPECT_FALSE(tiny.arena.PushMark(true));
    EXPECT_EQ(tiny.arena.top, tinyTop);
    EXPECT_EQ(tiny.arena.head, nullptr);
}

TEST(SynthesisArenaTest, ReferencesFallBackToTheHeapAndFreeEitherKind)
{
    ArenaBuffer buffer(128, false);
    AllocatorRef reference{&buffer.arena, 64, 61, 0};
    void* inArena = reference.Allocate(16, 4);
    ASSERT_TRUE(buffer.arena.Contains(inArena));
    EXPECT_EQ(At(inArena) % 64, 0u);               // the reference's alignment wins over the request's
    void* fromHeap = reference.Allocate(1000, 16); // the arena is too small: the heap serves
    ASSERT_NE(fromHeap, nullptr);
    EXPECT_FALSE(buffer.arena.Contains(fromHeap));
    EXPECT_EQ(At(fromHeap) % 16, 0u);
    EXPECT_EQ(buffer.arena.count, 1);
    reference.Free(inArena); // arena memory: only the count drops
    EXPECT_EQ(buffer.arena.count, 0);
    reference.Free(fromHeap); // heap memory is freed (LeakSanitizer would say otherwise)
    reference.Free(nullptr);
    EXPECT_EQ(buffer.arena.count, 0);

    AllocatorRef heapOnly{nullptr, 16, 0, 0};
    void* block = heapOnly.Allocate(64, 128);
    EXPECT_EQ(At(block) % 128, 0u);
    heapOnly.Free(block);
}

TEST(SynthesisGridTest, PyramidsHeightsAndFills)
{
    AllocatorRef heap;
    GridPyramid pyramid;
    ASSERT_TRUE(pyramid.Allocate({40, 24}, 3, heap));
    EXPECT_EQ(pyramid.levels[2].size, (Int2{10, 6}));
    pyramid.levels[0].size = {5, 2}; // a smaller current tile than allocated
    pyramid.levels[0].Fill(0xFFFFFFFFu);
    pyramid.levels[0].Cells()[0 * 40 + 5] = 7;
    pyramid.levels[0].Fill(3);
    EXPECT_EQ(pyramid.levels[0].Cells()[1 * 40 + 4], 3u);
    EXPECT_EQ(pyramid.levels[0].Cells()[0 * 40 + 5], 7u); // outside the current size: untouched
    pyramid.Release(heap);
    EXPECT_EQ(pyramid.levels, nullptr);

    HeightGrid height;
    height.SetRange(-100.0f, 400.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float height;
        int32_t quantised;
    } cases[] = {{-100.0f, 0}, {400.0f, 65535}, {150.0f, 32767}, {-5000.0f, 0}, {1e30f, 65535}, {nan, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(height.Quantize(c.height), c.quantised) << c.height;
    EXPECT_NEAR(height.Dequantize(height.Quantize(150.0f)), 150.0f, 0.01f);
}
} // namespace
