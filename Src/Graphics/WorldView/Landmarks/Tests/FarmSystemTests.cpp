/*
 * Drives the farm system through its frame cycle and checks what game events do to records, jobs,
 * fades and memory. Events change a record's pending values and queue it once; SyncUpdate turns
 * the queue into jobs, the pass runs them, and the next SyncUpdate takes the finished ones. That
 * is why many tests call Frame twice before they look at a settled farm. The Farms fixture ties
 * art, plots, system and a job log together, and the log's hook notes each job as it runs. The
 * last test repeats one game on one and on eight workers and expects the same job order.
 */
#include "Graphics/WorldView/Landmarks/FarmArtDefinitions.h"
#include "Graphics/WorldView/Landmarks/FarmSystem.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/PlotKeyStack.h"
#include "Platform/Allocator.h"
#include "Platform/Jobs/JobManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace FarmSystemTests
{
using namespace WorldView;

// The improvement given to AddFarm in most tests. Other values appear only where a test must tell
// which of two calls took effect.
constexpr uint32_t kFarm = 0xFA53u;

// Keeps the workers running for one scope. Declare it before the farms that use it, so that it is
// destroyed after them and no job outlives its threads.
struct JobManagerScope
{
    explicit JobManagerScope(int32_t threads) { Platform::JobManager::Init(threads); }
    ~JobManagerScope() { Platform::JobManager::Shutdown(); }
};

// The jobs that ran, as (plot key, mode), in the order they ran.
struct JobLog
{
    std::mutex lock;
    std::vector<std::pair<uint64_t, FarmJobMode>> runs;
    // Addresses and not plot keys, since a removed farm and its successor on the same plot share
    // one key.
    std::vector<const FarmRecord*> laidOut;
    // A static function, because the hook is a plain function pointer and the log comes in through
    // data. Jobs can call it from several workers at once, hence the lock around both lists.
    static void Hook(void* data, const FarmRecord& farm, FarmJobMode mode, int32_t)
    {
        JobLog& log = *static_cast<JobLog*>(data);
        std::lock_guard<std::mutex> guard(log.lock);
        log.runs.emplace_back(farm.plotKey, mode);
        if (mode == FarmJobMode::Layout)
            log.laidOut.push_back(&farm);
    }
    size_t Count(FarmJobMode mode)
    {
        std::lock_guard<std::mutex> guard(lock);
        return static_cast<size_t>(
            std::count_if(runs.begin(), runs.end(), [&](const auto& r) { return r.second == mode; }));
    }
};

class Farms
{
public:
    explicit Farms(int32_t width = 8, int32_t height = 6, bool wraps = true)
    {
        // Art and plots are filled before the system is given their addresses. The hook is set
        // before a farm is added, so no job is missed.
        art.Load(64.0f);
        plots.Create(width, height, wraps);
        system.Load(&art, nullptr, nullptr, nullptr);
        system.Create({width, height, wraps, 64.0f}, &plots);
        system.Context().jobHook = &JobLog::Hook;
        system.Context().jobHookData = &log;
    }
    ~Farms()
    {
        system.Shutdown(0);
        system.Reset();
    }
    // The synchronous step, then the asynchronous pass it asks for.
    void Frame(float seconds = 0.0f)
    {
        // The pass runs after SyncUpdate, so its results wait for the following frame. A farm
        // added now is laid out in this call, and its job is taken in the next.
        system.SyncUpdate(0, seconds);
        if (system.HasPendingJobs())
            Pass();
    }
    void Pass()
    {
        // Layout comes first, because route clearance works on laid-out instances. The dirty marks
        // are cleared last: clearing them earlier would lose the changes this pass still has to
        // act on.
        system.RunLayoutJobs();
        system.RunRouteClearanceJobs();
        plots.ClearDirtyKinds(0, 9);
    }
    const FarmRecord* At(int32_t x, int32_t y) const { return system.Find(MakePlotKey(x, y)); }

    FarmArtDefinitions art;
    PlotGrid plots;
    FarmSystem system;
    JobLog log;
};

TEST(FarmSystem, ChangesOfOneFrameGiveOneJob)
{
    struct Case
    {
        const char* name;
        bool removeAtEnd;
        size_t layouts;
        uint32_t liveAfter;
    };
    // Five or six events on one plot leave a single queue entry. A farm that is removed before its
    // first layout still needs a job to end its record, but none of its jobs lays anything out.
    const Case cases[] = {{"add and change", false, 1, 1}, {"add, change and remove", true, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Farms f;
        const uint64_t key = MakePlotKey(2, 3);
        f.system.AddFarm(0, key, kFarm);
        f.system.AddFarm(0, key, 0x1234u); // a plot keeps its farm
        f.system.SetOwner(0, key, 4);
        f.system.SetState(0, key, 2);
        f.system.SetEra(0, key, 7);
        if (c.removeAtEnd)
            f.system.RemoveFarm(0, key);
        EXPECT_EQ(f.system.DirtyList().size(), 1u);
        f.system.SyncUpdate(0, 0.0f);
        EXPECT_EQ(f.system.Jobs().size(), 1u);
        f.Pass();
        EXPECT_EQ(f.log.Count(FarmJobMode::Layout), c.layouts);
        EXPECT_EQ(f.system.LiveCount(), 1u) << "the record lives until its job is taken";
        f.Frame();
        EXPECT_EQ(f.system.LiveCount(), c.liveAfter);
        EXPECT_FALSE(f.system.HasPendingJobs());
        if (!c.removeAtEnd)
        {
            ASSERT_NE(f.At(2, 3), nullptr);
            EXPECT_EQ(f.At(2, 3)->snapshot.improvement, kFarm);
            EXPECT_EQ(f.At(2, 3)->snapshot.owner, 4u);
            EXPECT_EQ(f.At(2, 3)->snapshot.era, 7u);
            // The queued flag belongs to the waiting record and must not be left in the snapshot
            // once the job is done.
            EXPECT_EQ(f.At(2, 3)->snapshot.flags & kFarmQueued, 0);
        }
    }
}

TEST(FarmSystem, RemovingAndAddingOnOnePlotFinishesTheOldAndLaysOutTheNew)
{
    Farms f;
    const uint64_t key = MakePlotKey(5, 1);
    f.system.AddFarm(0, key, kFarm);
    f.Frame();
    f.Frame();
    // Kept to compare addresses later. The record stays readable after it is freed, because it
    // goes back to a pool block that the system holds on to.
    const FarmRecord* old = f.At(5, 1);
    ASSERT_NE(old, nullptr);
    f.log.laidOut.clear();

    f.system.RemoveFarm(0, key);
    // The plot is empty for callers at once, although the old record lives on until its job is
    // taken. This lets the next AddFarm get a second record for the same plot.
    EXPECT_FALSE(f.system.HasFarm(key));
    f.system.AddFarm(0, key, 0xBEEFu);
    const FarmRecord* fresh = f.At(5, 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(f.system.LiveCount(), 2u);
    f.Frame();
    // One job finishes the old record and one lays out the new. Both have the same plot key, and
    // only the second may reach the layout log.
    EXPECT_EQ(f.system.Jobs().size(), 2u);
    EXPECT_EQ(f.log.laidOut, std::vector<const FarmRecord*>{fresh}) << "the removed farm is not laid out";
    f.Frame();
    EXPECT_EQ(f.system.LiveCount(), 1u);
    EXPECT_EQ(f.At(5, 1)->snapshot.improvement, 0xBEEFu);
    EXPECT_EQ(old->free, 1) << "back in the pool";
}

TEST(FarmSystem, VisibilityFadesStartOnceAndChangesCancelThem)
{
    Farms f;
    const uint64_t key = MakePlotKey(1, 1);
    f.system.AddFarm(0, key, kFarm);
    f.Frame();
    f.Frame();
    f.system.SetVisibility(0, key, 2, 1.0f, 0.0f);
    const FarmRecord& farm = *f.At(1, 1);
    // Visibility 2 sends the model weight towards 1 and the fog mesh weight towards 0.
    EXPECT_EQ(farm.modelFade.to, 1.0f);
    EXPECT_EQ(farm.fogMeshFade.to, 0.0f);
    f.Frame();
    ASSERT_EQ(f.system.FadeList().size(), 1u);
    // Half a second of a one-second fade gives a weight of 0.5. The frame after it passes no time,
    // so it lets the work settle without moving the weight.
    f.Frame(0.5f);
    f.Frame(0.0f);
    EXPECT_FLOAT_EQ(farm.modelFade.value, 0.5f);

    // The same visibility again restarts nothing and queues nothing.
    f.system.SetVisibility(0, key, 2, 1.0f, 0.0f);
    // A restarted fade would have begun counting from zero again.
    EXPECT_FLOAT_EQ(farm.modelFade.elapsed, 0.5f);
    EXPECT_TRUE(f.system.DirtyList().empty());

    struct Change
    {
        const char* name;
        void (*apply)(FarmSystem&, uint64_t);
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer in
    // Change.
    const Change changes[] = {
        {"owner", [](FarmSystem& s, uint64_t k) { s.SetOwner(0, k, 9); }},
        {"resource", [](FarmSystem& s, uint64_t k) { s.SetResource(0, k, 0x77u); }},
        {"state", [](FarmSystem& s, uint64_t k) { s.SetState(0, k, 4); }},
        {"era", [](FarmSystem& s, uint64_t k) { s.SetEra(0, k, 3); }},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.name);
        // Repeating the current visibility starts no fade, so each round switches between 1 and 2
        // to have one running when the change arrives.
        const uint32_t other = (farm.pending.flags & kFarmVisibilityMask) == 2 ? 1u : 2u;
        f.system.SetVisibility(0, key, other, 1.0f, 0.0f);
        f.Frame();
        f.Frame(0.25f);
        const float weight = farm.modelFade.value;
        change.apply(f.system, key);
        // Checked before another frame runs: the setter itself stops both fades and queues the
        // farm. The weight must stay at its present value, since a jump to 0 or 1 would show on
        // screen.
        EXPECT_EQ(farm.modelFade.active, 0);
        EXPECT_EQ(farm.fogMeshFade.active, 0);
        EXPECT_FLOAT_EQ(farm.modelFade.value, weight) << "the weights stay where they were";
        EXPECT_EQ(f.system.DirtyList().size(), 1u) << "the farm is rebuilt";
        f.Frame();
        f.Frame();
        EXPECT_TRUE(f.system.FadeList().empty());
    }
}

TEST(FarmSystem, LocalPlayerChangeZeroesEveryFarmAtOnce)
{
    Farms f;
    for (int32_t x = 0; x < 5; ++x)
    {
        f.system.AddFarm(0, MakePlotKey(x, 2), kFarm);
        // Odd columns get visibility 2 and even ones 1, so both kinds of weight are at 1 before
        // the reset. With a duration of zero a fade reaches its end without time passing.
        f.system.SetVisibility(0, MakePlotKey(x, 2), x % 2 ? 2 : 1, 0.0f, 0.0f);
    }
    f.Frame();
    f.Frame();
    EXPECT_FLOAT_EQ(f.At(1, 2)->modelFade.value, 1.0f);
    EXPECT_FLOAT_EQ(f.At(0, 2)->fogMeshFade.value, 1.0f);
    // No frame follows before the checks, so the weights and the visibility bits must be zero when
    // the call returns.
    f.system.SetAllVisibility(0, 0);
    for (int32_t x = 0; x < 5; ++x)
    {
        EXPECT_FLOAT_EQ(f.At(x, 2)->modelFade.value, 0.0f);
        EXPECT_FLOAT_EQ(f.At(x, 2)->fogMeshFade.value, 0.0f);
        EXPECT_EQ(f.At(x, 2)->pending.flags & kFarmVisibilityMask, 0);
    }
    // The next visibility events reveal them again.
    f.system.SetVisibility(0, MakePlotKey(3, 2), 2, 0.5f, 0.0f);
    EXPECT_EQ(f.At(3, 2)->modelFade.active, 1);
}

TEST(FarmSystem, PlayerEraReachesOnlyThatPlayersFarms)
{
    Farms f;
    for (int32_t x = 0; x < 4; ++x)
    {
        f.system.AddFarm(0, MakePlotKey(x, 0), kFarm);
        f.system.SetOwner(0, MakePlotKey(x, 0), x < 2 ? 1u : 2u);
    }
    f.Frame();
    f.Frame();
    // Of the four farms, those at x 2 and 3 belong to player 2, so two are queued. The era is read
    // from pending because no job has taken it over yet.
    f.system.SetEraForPlayer(0, 2, 5);
    EXPECT_EQ(f.system.DirtyList().size(), 2u);
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(f.At(x, 0)->pending.era, x < 2 ? 0u : 5u);
}

TEST(FarmSystem, PlotsWrapInXAndOffMapPlotsAreIgnored)
{
    struct Case
    {
        const char* name;
        bool wraps;
        int32_t x, y;
        int32_t storedX; // -1: ignored
    };
    // On a map eight wide x -1 becomes 7 and x 8 becomes 0. Only x wraps: a y outside 0 to 5 is
    // ignored on either kind of map.
    const Case cases[] = {
        {"x -1 on a wrapping map", true, -1, 2, 7},
        {"x 8 on a wrapping map", true, 8, 2, 0},
        {"x -1 on a flat map", false, -1, 2, -1},
        {"x 8 on a flat map", false, 8, 2, -1},
        {"y below the map", true, 3, -1, -1},
        {"y above the map", true, 3, 6, -1},
        {"inside", false, 7, 5, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Farms f(8, 6, c.wraps);
        const uint64_t key = MakePlotKey(c.x, c.y);
        f.system.AddFarm(0, key, kFarm);
        f.system.SetOwner(0, key, 3);
        f.system.SetVisibility(0, key, 2, 0.0f, 0.0f);
        // This plot lies far above the map, so the removal must be ignored and not land on a farm
        // by a wrong index.
        f.system.RemoveFarm(0, MakePlotKey(c.x, c.y + 100));
        EXPECT_EQ(f.system.LiveCount(), c.storedX < 0 ? 0u : 1u);
        if (c.storedX >= 0)
        {
            ASSERT_NE(f.At(c.storedX, c.y), nullptr);
            EXPECT_EQ(f.At(c.storedX, c.y)->pending.owner, 3u);
            EXPECT_TRUE(f.system.HasFarm(key));
        }
    }
    // One column that wraps: every x is that column.
    Farms thin(1, 4, true);
    // With a width of 1 both x 5 and x -3 come out as column 0, so a farm added under one is found
    // under the other.
    thin.system.AddFarm(0, MakePlotKey(5, 1), kFarm);
    EXPECT_TRUE(thin.system.HasFarm(MakePlotKey(-3, 1)));
    EXPECT_EQ(thin.system.Context().tiles.width, 1);
}

TEST(FarmSystem, RecordsComeFromBlocksOfSeventeenInOrder)
{
    Farms f(8, 6, false);
    std::vector<const FarmRecord*> records;
    // One more farm than a block holds, so the eighteenth opens a second block. Only the first
    // seventeen addresses are compared below, as separate blocks need not lie next to each other.
    for (int32_t i = 0; i < 18; ++i)
    {
        f.system.AddFarm(0, MakePlotKey(i % 8, i / 8), kFarm);
        records.push_back(f.At(i % 8, i / 8));
    }
    EXPECT_EQ(f.system.BlockCount(), 2u);
    for (int32_t i = 1; i < 17; ++i)
        EXPECT_EQ(records[i], records[i - 1] + 1) << "a block hands out its first record first";
    // The farm at (3, 0) was the fourth added, which is records[3]. Two frames run its last job
    // and then free the record, so the next farm takes that one instead of opening a third block.
    f.system.RemoveFarm(0, MakePlotKey(3, 0));
    f.Frame();
    f.Frame();
    EXPECT_EQ(f.system.LiveCount(), 17u);
    f.system.AddFarm(0, MakePlotKey(7, 5), kFarm);
    EXPECT_EQ(f.At(7, 5), records[3]) << "a freed record is taken again";
    EXPECT_EQ(f.system.BlockCount(), 2u);
}

// Every allocation of the pool, the per-plot table and the tile grid goes through the allocator
// handed to Create and is given back at Shutdown.
struct CountingAllocator final : Platform::Allocator
{
    void* Allocate(size_t size, size_t alignment) override
    {
        ++live;
        ++total;
        bytes += size;
        return Platform::GetDefaultAllocator()->Allocate(size, alignment);
    }
    void Free(void* pointer) override
    {
        // Every call counts, a null pointer included, so live returns to zero only when Free is
        // called exactly as often as Allocate.
        --live;
        Platform::GetDefaultAllocator()->Free(pointer);
    }
    int32_t live = 0;
    int32_t total = 0;
    uint64_t bytes = 0;
};

TEST(FarmSystem, MemoryComesFromTheGivenAllocatorAndGoesBack)
{
    FarmArtDefinitions art;
    art.Load(64.0f);
    PlotGrid plots;
    plots.Create(30, 20, true);
    // Declared outside the inner scope because the system keeps using it until it is destroyed.
    // The last check then also covers the system's destructor.
    CountingAllocator allocator;
    {
        FarmSystem system;
        system.Load(&art, nullptr, nullptr, nullptr);
        ASSERT_TRUE(system.Create({30, 20, true, 64.0f}, &plots, &allocator));
        EXPECT_EQ(allocator.live, 2) << "the per-plot table and the tile grid";
        // A lower bound: 600 plots with a pointer and a 16-bit tile each are 6000 bytes where
        // pointers take 8.
        EXPECT_GE(allocator.bytes, uint64_t{30} * 20 * (sizeof(void*) + sizeof(uint16_t)));
        // Two blocks hold 34 records and three hold 51, so 40 farms need the third.
        for (int32_t i = 0; i < 40; ++i)
            system.AddFarm(0, MakePlotKey(i % 30, i / 30), kFarm);
        EXPECT_EQ(allocator.live, 2 + 3) << "three blocks of seventeen";
        system.Shutdown(0);
        EXPECT_EQ(allocator.live, 0);
        EXPECT_EQ(system.Context().tiles.cells, nullptr);
        // A system that was shut down may be created again, but a width of zero is refused, and
        // the count after the scope shows that the failed call kept no memory.
        EXPECT_FALSE(system.Create({0, 20, true, 64.0f}, &plots, &allocator)) << "a map without plots";
        system.Reset();
    }
    EXPECT_EQ(allocator.live, 0);
}

TEST(FarmSystem, RoutePolygonChangesClearFarmsAgainWithoutALayout)
{
    Farms f;
    f.system.AddFarm(0, MakePlotKey(4, 4), kFarm);
    f.system.AddFarm(0, MakePlotKey(6, 4), kFarm);
    f.Frame();
    f.Frame();
    f.log.runs.clear();
    // Of the two marked plots only (4, 4) has a farm, and the farm at (6, 4) is not marked, so
    // exactly one job may run.
    f.plots.MarkLargeDirty(MakePlotKey(4, 4), 8);
    f.plots.MarkLargeDirty(MakePlotKey(5, 4), 8); // no farm there
    // The pass is called without SyncUpdate before it, which shows that a route change needs no
    // entry in the dirty list.
    f.Pass();
    ASSERT_EQ(f.log.runs.size(), 1u);
    EXPECT_EQ(f.log.runs[0], std::make_pair(MakePlotKey(4, 4), FarmJobMode::RouteClearance));
    f.Frame();
    EXPECT_FALSE(f.system.HasPendingJobs());
}

TEST(FarmSystem, NewArtRebuildsEveryFarmAndFadesResume)
{
    Farms f;
    for (int32_t x = 0; x < 3; ++x)
    {
        f.system.AddFarm(0, MakePlotKey(x, 1), kFarm);
        f.system.SetVisibility(0, MakePlotKey(x, 1), 2, 2.0f, 0.0f);
    }
    f.Frame();
    // The next frame runs the job of this removal but does not take it, so the record is still
    // alive when the art changes. OnArtDefsChanged then has to free it.
    f.system.RemoveFarm(0, MakePlotKey(2, 1));
    f.Frame();
    EXPECT_EQ(f.system.FadeList().size(), 2u);
    f.system.OnArtDefsChanged(0);
    EXPECT_TRUE(f.system.FadeList().empty());
    EXPECT_FALSE(f.system.HasPendingJobs());
    EXPECT_EQ(f.system.DirtyList().size(), 2u) << "every farm on the map is queued";
    EXPECT_EQ(f.system.LiveCount(), 2u) << "the removed farm's record was freed";
    EXPECT_EQ(f.At(0, 1)->modelFade.active, 0);
    f.Frame();
    f.Frame();
    // The farm had visibility 2, so 1 is a real change and starts new fades.
    f.system.SetVisibility(0, MakePlotKey(0, 1), 1, 1.0f, 0.0f);
    f.Frame();
    EXPECT_EQ(f.system.FadeList().size(), 1u) << "fading again after the next visibility change";
    // Two seconds overrun the one-second fade, and the weight must stop at exactly 1.
    f.Frame(2.0f);
    f.Frame(0.0f);
    EXPECT_TRUE(f.system.FadeList().empty()) << "a finished fade leaves the list";
    EXPECT_FLOAT_EQ(f.At(0, 1)->fogMeshFade.value, 1.0f);
}

// Layout jobs on the workers while game events keep arriving on the main thread; the job order
// is the dirty order, whatever the worker count.
std::vector<uint64_t> RunBusyGame(int32_t threads)
{
    // The workers start before the farms exist and stop after they are gone, since locals are
    // destroyed in reverse order.
    JobManagerScope jobs(threads);
    Farms f(24, 16, true);
    std::vector<uint64_t> order;
    for (int32_t round = 0; round < 6; ++round)
    {
        for (int32_t i = 0; i < 20; ++i)
        {
            // The plots come from plain arithmetic, so each run plays the same game. As 7 and 24
            // share no factor, the twenty x values of a round all differ.
            const int32_t x = (i * 7 + round * 3) % 24, y = (i * 5 + round) % 16;
            f.system.AddFarm(0, MakePlotKey(x, y), kFarm);
            f.system.SetOwner(0, MakePlotKey(x, y), static_cast<uint32_t>(round));
        }
        f.system.SyncUpdate(0, 0.1f);
        // The order is read before the pass thread starts, from the list SyncUpdate has just made.
        for (const auto& job : f.system.Jobs())
            order.push_back(job->farm->plotKey);
        // The pass runs on another thread while the events of the next frame arrive.
        std::thread pass([&] { f.Pass(); });
        for (int32_t i = 0; i < 20; ++i)
        {
            // Many of these plots are empty, such as (11, 3) in round 0, so events without a farm
            // are tried beside the running jobs too. Every fourth event also removes, which can
            // hit a farm whose job is under way.
            const uint64_t key = MakePlotKey((i * 11 + round) % 24, (i * 3 + round * 2) % 16);
            f.system.SetState(0, key, static_cast<uint8_t>(1 + i % 3));
            f.system.SetVisibility(0, key, static_cast<uint32_t>(i % 3), 0.5f, 0.0f);
            if (i % 4 == 0)
                f.system.RemoveFarm(0, key);
            f.system.AddFarm(0, MakePlotKey((i * 13 + round) % 24, 15), kFarm);
        }
        // SyncUpdate of the next round must not run beside the pass, so the thread is joined
        // first.
        pass.join();
    }
    // The first frame runs what the last events queued and the second takes those jobs, so no work
    // is open when the farms are destroyed.
    f.Frame();
    f.Frame();
    EXPECT_EQ(f.log.Count(FarmJobMode::Layout) + f.log.Count(FarmJobMode::RouteClearance) > 0, true);
    return order;
}

TEST(FarmSystem, JobsRunOnEightWorkersBesideEventsAndKeepTheirOrder)
{
    const std::vector<uint64_t> one = RunBusyGame(1);
    // Two runs with eight workers, since one match with the single worker could be luck. The check
    // that the list is not empty matters because two empty lists would also be equal.
    const std::vector<uint64_t> eight = RunBusyGame(8);
    const std::vector<uint64_t> again = RunBusyGame(8);
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(one, eight);
    EXPECT_EQ(eight, again);
}
} // namespace FarmSystemTests
