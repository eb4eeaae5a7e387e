// The compiler's own containers: the growable array, the node arena and the per-file
// token-list array.
#include "ShaderCompiler/Containers/ChunkedAllocator.h"
#include "ShaderCompiler/Containers/ResizableArray.h"
#include "ShaderCompiler/Containers/TokenListArray.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace ContainerTests
{

// Checks the containers through what a caller can observe: counts, capacities, pointer values,
// alignment and the number of live objects. The arena gives out memory only after Init, packs
// requests into fixed-size blocks and drops them all on Release. Some of its guarantees have no
// assertion here and show only when the tests run under a sanitizer.
TEST(ShaderCompilerResizableArray, GrowsFromEightByDoublingAndKeepsValues)
{
    VYK::resizable_array<uint32_t> array;
    // A default-constructed array has no capacity until its first append.
    EXPECT_EQ(array.Capacity(), 0u);
    // Capacity after each of 17 appends.
    const uint32_t capacities[] = {8, 8, 8, 8, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 32};
    // Capacity stays at 8 up to the eighth append, becomes 16 at the ninth and 32 at the
    // seventeenth.
    for (uint32_t i = 0; i < std::size(capacities); ++i)
    {
        array.Append(1000 + i);
        EXPECT_EQ(array.Capacity(), capacities[i]) << "after append " << i + 1;
        EXPECT_EQ(array.Count(), i + 1);
    }
    // Read back after both growths, so the values must have survived each move to larger storage.
    for (uint32_t i = 0; i < array.Count(); ++i)
        EXPECT_EQ(array[i], 1000 + i);
    // The storage is aligned to 16 bytes, more than uint32_t itself needs.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array.Data()) % 16, 0u);

    // An owner's first capacity is kept by the first append.
    VYK::resizable_array<uint32_t> reserved(32);
    reserved.Append(7);
    EXPECT_EQ(reserved.Capacity(), 32u);

    array.Free();
    EXPECT_EQ(array.Count(), 0u);
    EXPECT_EQ(array.Capacity(), 0u);
    array.Append(5); // usable again after Free
    // Growth starts over at 8; the earlier capacity of 32 is not remembered.
    EXPECT_EQ(array.Capacity(), 8u);
}

TEST(ShaderCompilerResizableArray, AddUniqueKeepsOneEntry)
{
    int a = 0, b = 0;
    for (bool fromLast : {false, true})
    {
        SCOPED_TRACE(fromLast ? "from last" : "from first");
        VYK::resizable_array<int*> list;
        // Both functions keep the same contract, true when the entry was added and false when it
        // was already there; only the end where the search starts differs.
        auto add = [&](int* p) { return fromLast ? list.AddUniqueFromLast(p) : list.AddUnique(p); };
        EXPECT_TRUE(add(&a));
        EXPECT_TRUE(add(&b));
        // Each direction has to look past a newer or older entry in one of these two calls, so a
        // search that tests only one entry would fail.
        EXPECT_FALSE(add(&a));
        EXPECT_FALSE(add(&b));
        ASSERT_EQ(list.Count(), 2u);
        EXPECT_EQ(list[0], &a);
        EXPECT_EQ(list[1], &b);
    }
}

TEST(ShaderCompilerChunkedAllocator, BlocksFillToTheirSizeThenChain)
{
    struct Case
    {
        const char* label;
        std::vector<size_t> requests;
        size_t expectedBlocks;
    };
    // A block holds 2048 bytes. 2000 + 49 is one byte too many, so the 49 go whole into a second
    // block and the 48 bytes left over stay unused. Requests of 64 bytes fit 32 to a block, so 100
    // of them need four blocks.
    const Case cases[] = {
        {"a full block fits the first", {2048}, 1},
        {"the next byte opens a new block", {2048, 1}, 2},
        {"bytes pack without padding", {1000, 1000, 48}, 1},
        {"a request that does not fit moves on whole", {2000, 49}, 2},
        {"many small requests", std::vector<size_t>(100, 64), 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        VYK::chunked_allocator arena;
        arena.Init();
        uint8_t* previousEnd = nullptr;
        for (size_t size : c.requests)
        {
            auto* p = static_cast<uint8_t*>(arena.Allocate(size));
            ASSERT_NE(p, nullptr);
            // Adjacency is promised only within one block; once a second is opened, the next
            // address has no relation to the previous end.
            if (previousEnd && arena.BlockCount() == 1)
            {
                EXPECT_EQ(p, previousEnd) << "packed right after the previous request";
            }
            previousEnd = p + size;
            p[0] = 1;
            p[size - 1] = 2; // ASan sees a write past the block
        }
        EXPECT_EQ(arena.BlockCount(), c.expectedBlocks);
        arena.Release();
        EXPECT_EQ(arena.BlockCount(), 0u);
    }
}

TEST(ShaderCompilerChunkedAllocator, RefusesWhatCannotFitAndAlignsRecords)
{
    VYK::chunked_allocator arena;
    EXPECT_EQ(arena.Allocate(8), nullptr) << "before Init";
    arena.Init();
    EXPECT_EQ(arena.Allocate(2049), nullptr) << "larger than a block";
    // An oversized request is refused instead of getting a block of its own.
    EXPECT_EQ(arena.BlockCount(), 1u);

    // Text copies leave the arena at odd offsets; records still land aligned.
    ASSERT_NE(arena.Allocate(3), nullptr);
    struct Record
    {
        uint64_t a;
        void* b;
    };
    // Allocate packs bytes without padding, so New itself must skip from offset 3 to an aligned
    // address.
    Record* record = arena.New<Record>();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(record) % alignof(Record), 0u);
    // New hands out records with their fields zeroed.
    EXPECT_EQ(record->a, 0u);
    EXPECT_EQ(record->b, nullptr);
    // Release on destruction frees every block (LSan).
}

// Stands for a preprocessed token list: counts the lists made and released.
struct CountedList
{
    static inline int s_live = 0;
    // Counts every construction and never goes down. The live count is 3 whether lists were kept
    // or replaced, so only this one tells the two apart.
    static inline int s_made = 0;
    CountedList()
    {
        ++s_live;
        ++s_made;
    }
    ~CountedList() { --s_live; }
    int tokens = 0;
};

TEST(ShaderCompilerTokenListArray, ResizeKeepsOrRenewsTheLists)
{
    // The counters are static and outlast a test, so they are reset before use.
    CountedList::s_live = CountedList::s_made = 0;
    {
        VYK::token_list_array<CountedList> lists;
        lists.Resize(3);
        EXPECT_EQ(lists.Count(), 3u);
        EXPECT_EQ(CountedList::s_live, 3);
        lists[1].tokens = 42;

        lists.Resize(3); // to its count: the lists stay as they are
        EXPECT_EQ(CountedList::s_made, 3);
        EXPECT_EQ(lists[1].tokens, 42);

        lists.Resize(2); // another count: all released, fresh empty ones made
        EXPECT_EQ(CountedList::s_live, 2);
        // 3 + 2 = 5: even the two lists that would still fit were made anew, which is why the 42
        // is gone.
        EXPECT_EQ(CountedList::s_made, 5);
        EXPECT_EQ(lists[1].tokens, 0);

        lists.Resize(0);
        EXPECT_EQ(lists.Count(), 0u);
        EXPECT_EQ(CountedList::s_live, 0);

        // Leaves four live lists for the destructor to release at the end of this scope.
        lists.Resize(4);
    }
    EXPECT_EQ(CountedList::s_live, 0) << "the array releases its lists when it goes";
}

} // namespace ContainerTests
