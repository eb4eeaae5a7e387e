// Pools of M blocks per page: page order, compaction of free pages, a failed page, and
// compaction racing a page allocation on two threads.
#include <condition_variable>
#include <random>

#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/ObjectPoolAllocator.h"
#include "Tamber/Framework/PoolAllocatorManager.h"
#include "TamberTestSupport.h"

using TamberTest::MemoryProbe;

namespace PoolAllocatorTests {

constexpr size_t kM = 4;
using SmallPool = tamber::PoolAllocator<16, kM>;

std::vector<void*> Take(SmallPool& pool, size_t n)
{
    std::vector<void*> blocks;
    for (size_t i = 0; i < n; ++i)
        blocks.push_back(pool.allocate());
    return blocks;
}

size_t FreeListLength(const SmallPool& pool)
{
    size_t n = 0;
    for (void* b = pool.freeList; b != nullptr; b = *static_cast<void**>(b))
        ++n;
    return n;
}

TEST(TamberPool, PagesAreAddedOnDemandNewestFirst)
{
    EXPECT_EQ(SmallPool::kPageBytes, 24 + kM * 24);
    EXPECT_EQ((tamber::PoolAllocator<88, 16>::kPageBytes), 1560u);
    EXPECT_EQ((tamber::PoolAllocator<16, 64>::kPageBytes), 1560u);
    SmallPool pool;
    std::vector<void*> blocks = Take(pool, kM);
    EXPECT_EQ(pool.pageCount, 1u);
    SmallPool::Page* first = pool.pages;
    for (void* block : blocks)
        EXPECT_EQ(tamber::PoolAllocatorBase::ownerOf(block), &pool);
    // The M-th block is the last slot of the page, in address order.
    EXPECT_EQ(static_cast<char*>(blocks.back()), reinterpret_cast<char*>(first) + 24 + (kM - 1) * 24 + 8);
    EXPECT_EQ(pool.freeList, nullptr);
    void* extra = pool.allocate();
    EXPECT_EQ(pool.pageCount, 2u);
    EXPECT_NE(pool.pages, first);
    EXPECT_EQ(pool.pages->next, first);
    EXPECT_EQ(first->previous, pool.pages);
    EXPECT_EQ(pool.usedCount, kM + 1);
    for (void* block : blocks)
        pool.deallocate(block);
    pool.deallocate(extra);
    pool.compact();
    EXPECT_EQ(pool.pages, nullptr);
}

TEST(TamberPool, CompactionFreesWholePagesOnlyWhateverTheReturnOrder)
{
    struct Case {
        const char* name;
        size_t keep; // blocks left in use (the first ones taken)
        bool reverse;
        uint64_t pagesLeft;
        size_t freeLeft;
    };
    const Case cases[] = {
        {"one page, returned in order", 0, false, 0, 0},
        {"two pages, returned in reverse", 0, true, 0, 0},
        {"one block of the older page still used", 1, false, 1, kM - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallPool pool;
        const size_t pages = c.reverse || c.keep ? 2 : 1;
        std::vector<void*> blocks = Take(pool, pages * kM);
        std::vector<void*> returned(blocks.begin() + static_cast<long>(c.keep), blocks.end());
        if (c.reverse)
            std::reverse(returned.begin(), returned.end());
        else
            std::rotate(returned.begin(), returned.begin() + 1, returned.end()); // not address order
        for (void* block : returned)
            pool.deallocate(block);
        pool.compact();
        EXPECT_EQ(pool.pageCount, c.pagesLeft);
        EXPECT_EQ(FreeListLength(pool), c.freeLeft);
        EXPECT_EQ(pool.pages == nullptr, c.pagesLeft == 0);
        EXPECT_EQ(pool.freeList == nullptr, c.freeLeft == 0);
        if (c.keep != 0) {
            EXPECT_EQ(pool.pages->previous, nullptr);
            EXPECT_EQ(pool.pages->next, nullptr);
            // The kept page serves again, from its sorted free blocks.
            std::vector<void*> again = Take(pool, kM - 1);
            EXPECT_EQ(pool.pageCount, 1u);
            for (void* block : again)
                pool.deallocate(block);
            pool.deallocate(blocks[0]);
            pool.compact();
            EXPECT_EQ(pool.pageCount, 0u);
        }
    }
}

TEST(TamberPool, SingleFreeBlockCompactsNothing)
{
    SmallPool pool;
    std::vector<void*> blocks = Take(pool, kM);
    pool.deallocate(blocks[2]);
    pool.compact();
    EXPECT_EQ(pool.pageCount, 1u);
    EXPECT_EQ(pool.freeList, blocks[2]);
    pool.releaseAll();
    EXPECT_EQ(pool.pages, nullptr);
    EXPECT_EQ(pool.freeList, nullptr);
}

TEST(TamberPool, LongFreeListSortsWithoutDeepRecursion)
{
    tamber::PoolAllocator<8, 64> pool;
    std::vector<void*> blocks;
    for (int i = 0; i < 100000; ++i)
        blocks.push_back(pool.allocate());
    // Returned in a shuffled order, keeping every 1000th block in use.
    std::mt19937 random(7);
    std::shuffle(blocks.begin(), blocks.end(), random);
    std::vector<void*> kept;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i % 1000 == 0)
            kept.push_back(blocks[i]);
        else
            pool.deallocate(blocks[i]);
    }
    pool.compact();
    std::set<tamber::PoolAllocatorBase::Page*> keptPages;
    for (void* block : kept)
        keptPages.insert(*reinterpret_cast<tamber::PoolAllocatorBase::Page**>(static_cast<char*>(block) - 8));
    EXPECT_EQ(pool.pageCount, keptPages.size());
    uintptr_t previous = 0;
    for (void* b = pool.freeList; b != nullptr; b = *static_cast<void**>(b)) {
        EXPECT_LT(previous, reinterpret_cast<uintptr_t>(b));
        previous = reinterpret_cast<uintptr_t>(b);
    }
    for (void* block : kept)
        pool.deallocate(block);
    pool.compact();
    EXPECT_EQ(pool.pageCount, 0u);
}

TEST(TamberPool, FailedPageGivesNullAndThePoolServesAgain)
{
    SmallPool pool;
    std::vector<void*> blocks = Take(pool, kM);
    // Empty pages that earlier cases left in other pools would be freed by the ladder's compaction.
    tamber::releaseCachedMemory();
    MemoryProbe::install(3); // every step of the retry ladder fails once
    EXPECT_EQ(pool.allocate(), nullptr);
    EXPECT_EQ(pool.usedCount, kM);
    EXPECT_EQ(pool.pageCount, 1u);
    EXPECT_EQ(tamber::getFailedAllocationSize(), SmallPool::kPageBytes);
    void* after = pool.allocate();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(pool.pageCount, 2u);
    pool.deallocate(after);
    for (void* block : blocks)
        pool.deallocate(block);
    pool.compact();
    EXPECT_EQ(pool.pageCount, 0u);
    EXPECT_EQ(MemoryProbe::frees.load(), 2); // both pages, through the current table
}

struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
    int64_t payload[3] = {};
};

TEST(TamberPool, ObjectPoolDestroysOnRelease)
{
    tamber::ObjectPoolAllocator<Counted, 16> pool;
    Counted* a = pool.create();
    Counted* b = pool.create();
    EXPECT_EQ(Counted::alive, 2);
    tamber::releaseToPool(a);
    EXPECT_EQ(Counted::alive, 1);
    tamber::releaseToPool(b);
    EXPECT_EQ(Counted::alive, 0);
    pool.compact();
    EXPECT_EQ(pool.pageCount, 0u);
}

TEST(TamberPool, ManagerReleasesEveryRegisteredPool)
{
    tamber::PoolAllocatorManager manager;
    SmallPool first, second;
    manager.registerAllocator(&first);
    manager.registerAllocator(&second);
    EXPECT_EQ(manager.allocators, &second);
    EXPECT_EQ(manager.registeredCount(), 2);
    first.allocate();
    second.allocate();
    manager.compactAll(); // blocks in use: nothing to give back
    EXPECT_EQ(first.pageCount + second.pageCount, 2u);
    manager.releaseAll();
    EXPECT_EQ(first.pages, nullptr);
    EXPECT_EQ(second.pages, nullptr);
    // Still listed: a later start compacts them again.
    EXPECT_EQ(manager.allocators, &second);
    EXPECT_EQ(manager.registeredCount(), 2);
    first.allocate();
    EXPECT_EQ(first.pageCount, 1u);
    manager.releaseAll();
}

TEST(TamberPool, TheShutDownReleaseKeepsThePagesOfABlockStillHeld)
{
    tamber::PoolAllocatorManager manager;
    SmallPool held, idle;
    manager.registerAllocator(&held);
    manager.registerAllocator(&idle);
    void* kept = held.allocate();
    tamber::releaseToPool(idle.allocate());
    EXPECT_EQ(manager.blocksInUse(), 1u);
    EXPECT_FALSE(manager.releaseAllIfUnused());
    EXPECT_EQ(held.pageCount, 1u); // still pointed at
    EXPECT_EQ(idle.pageCount, 0u); // empty pages go all the same
    tamber::releaseToPool(kept);
    EXPECT_TRUE(manager.releaseAllIfUnused());
    EXPECT_EQ(held.pages, nullptr);
    EXPECT_EQ(manager.blocksInUse(), 0u);
}

TEST(TamberPool, TickCompactsOnlyWhenAskedAndDue)
{
    tamber::PoolAllocatorManager manager;
    SmallPool pool;
    manager.registerAllocator(&pool);
    tamber::releaseToPool(pool.allocate());
    manager.tick();
    EXPECT_EQ(pool.pageCount, 1u); // autoCompact is off from construction
    manager.setAutoCompact(true);
    manager.tick();
    EXPECT_EQ(pool.pageCount, 1u); // interval not yet passed
    manager.lastCompactTime -= manager.compactInterval;
    manager.tick();
    EXPECT_EQ(pool.pageCount, 0u);
}

// The page allocation of one pool fails while it holds its own lock, so it compacts every
// pool and needs the manager's lock, which compactAll on another thread holds while it
// reaches that pool. compactAll skips the busy pool instead of waiting for it.
std::mutex g_raceMutex;
std::condition_variable g_raceChanged;
bool g_managerHeld = false;
bool g_poolHeld = false;

void WaitInsideManager()
{
    std::unique_lock<std::mutex> hold(g_raceMutex);
    g_managerHeld = true;
    g_raceChanged.notify_all();
    g_raceChanged.wait(hold, [] { return g_poolHeld; });
}

void* SignalThenFailOnce(uint64_t size)
{
    {
        std::lock_guard<std::mutex> hold(g_raceMutex);
        if (!g_poolHeld) {
            g_poolHeld = true;
            g_raceChanged.notify_all();
            return nullptr;
        }
    }
    return std::malloc(size);
}

struct RaceProbe : TamberTest::CompactProbe {};
struct RacePool : SmallPool {};

TEST(TamberPool, CompactionAndAPageAllocationOnTwoThreadsDoNotDeadlock)
{
    RacePool& pool = tamber::registeredPool<RacePool>();
    // Registered after the pool, so compactAll reaches the probe first.
    RaceProbe& probe = tamber::registeredPool<RaceProbe>();
    g_managerHeld = false;
    g_poolHeld = false;
    probe.onCompact = &WaitInsideManager;
    tamber::setMemoryFunctions(&SignalThenFailOnce, nullptr);

    std::thread compactor([] { tamber::releaseCachedMemory(); });
    {
        std::unique_lock<std::mutex> hold(g_raceMutex);
        g_raceChanged.wait(hold, [] { return g_managerHeld; });
    }
    void* block = nullptr;
    std::thread allocator([&] { block = pool.allocate(); });
    allocator.join();
    compactor.join();
    ASSERT_NE(block, nullptr);
    pool.deallocate(block);
    pool.compact();
    EXPECT_EQ(pool.pageCount, 0u);
}

} // namespace PoolAllocatorTests
