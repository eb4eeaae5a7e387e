#include "Graphics/Scene/VisManager/VisManager.h"

#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace VisManagerTests
{
using namespace Graphics;

std::mutex g_Mutex;
std::vector<std::string> g_Lines;
void Capture(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (std::u16string_view(name) != u"VisManagerErrors.log")
        return;
    std::string line(static_cast<const char*>(text), length);
    const size_t tab = line.find('\t');
    std::lock_guard lock(g_Mutex);
    if (line != " ")
        g_Lines.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
}

struct TestVis : VisRecord
{
    explicit TestVis(std::atomic<int>* destroyed) : destroyedCount(destroyed) {}
    ~TestVis() override
    {
        if (destroyedCount)
            destroyedCount->fetch_add(1);
    }
    std::vector<uint64_t> seen;
    std::atomic<int>* destroyedCount;
};

void Note(uint32_t, void* vis, void* payload)
{
    uint64_t value = 0;
    std::memcpy(&value, payload, sizeof(value));
    static_cast<TestVis*>(vis)->seen.push_back(value);
}

void DestroyTestVis(void* object, uint32_t, VisRecord* vis, const VisSourceLocation&)
{
    static_cast<std::atomic<int>*>(object)->fetch_add(1, std::memory_order_relaxed);
    delete vis;
}

class VisManagerTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        g_Lines.clear();
        m_Previous = EXP_SetLogEventCallback(&Capture);
    }
    void TearDown() override
    {
        m_Manager.DestroyAll();
        m_Manager.Release();
        Platform::JobManager::DestroyJobSet(&m_Set);
        EXP_SetLogEventCallback(m_Previous);
    }
    TestVis* NewVis()
    {
        auto* vis = new TestVis(&m_Destructed);
        EXPECT_NE(m_Manager.RegisterVis(*vis), nullptr);
        return vis;
    }
    void Post(uint32_t slot, VisRef handle, uint64_t value, const VisSourceLocation& source = VIS_SOURCE_LOCATION)
    {
        void* payload = m_Manager.Post(slot, handle, MakeVisCallbacks(&Note), 8, source);
        ASSERT_NE(payload, nullptr);
        std::memcpy(payload, &value, sizeof(value));
    }
    void Delete(uint32_t slot, VisRef handle, const VisSourceLocation& source)
    {
        m_Manager.PostDelete(slot, {&m_Destroyed, &DestroyTestVis}, handle, source);
    }
    void Update() { m_Manager.Update(0, m_Set, "Model Vis Update"); }

    VisManager m_Manager;
    Platform::JobSet m_Set;
    std::atomic<int> m_Destroyed{0};  // through the destroy callback
    std::atomic<int> m_Destructed{0}; // destructors run
    Platform::LogEventCallback m_Previous = nullptr;
};

TEST_F(VisManagerTest, MessagesDeletesAndTheirLogLines)
{
    struct Case
    {
        const char* name;
        // Posts into a manager of three queues; two vises a and b, both live at the start.
        std::function<void(VisManagerTest&, VisHandle* a, VisHandle* b)> post;
        std::vector<uint64_t> seenA, seenB; // when not deleted
        int destroyed;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a double delete in one frame deletes once",
         [](VisManagerTest& t, VisHandle* a, VisHandle*) {
             t.Delete(1, a, {"First.cpp", 10, 0});
             t.Delete(2, a, {"Second.cpp", 20, 0});
         },
         {},
         {},
         1,
         {}},
        {"a message after the delete in the same frame is skipped silently",
         [](VisManagerTest& t, VisHandle* a, VisHandle* b) {
             t.Post(0, b, 1);
             t.Delete(0, a, VIS_SOURCE_LOCATION);
             t.Post(1, a, 2);
             t.Post(1, b, 3);
         },
         {},
         {1, 3},
         1,
         {}},
        {"an overwritten footer drops the rest of its queue; the others apply",
         [](VisManagerTest& t, VisHandle* a, VisHandle* b) {
             t.Post(1, a, 1);
             void* payload = t.m_Manager.Post(1, a, MakeVisCallbacks(&Note), 8, {"Bad.cpp", 33, 0});
             std::memset(payload, 0, 16 + 4); // the rounded payload and the footer guard
             t.Post(1, a, 3);
             t.Post(2, b, 4);
         },
         {1},
         {4},
         0,
         {" CORRUPT MESSAGE FOOTER. Vis: 0x%x Message sent from: 'Bad.cpp':33\r\n."}},
        {"a delete of a null handle does nothing",
         [](VisManagerTest& t, VisHandle*, VisHandle*) { t.Delete(0, nullptr, VIS_SOURCE_LOCATION); },
         {},
         {},
         0,
         {}},
        {"a delete of a deleted handle is logged with its source",
         [](VisManagerTest& t, VisHandle* a, VisHandle*) {
             t.Delete(0, a, VIS_SOURCE_LOCATION);
             t.Update();
             t.Delete(0, a, {"Late.cpp", 7, 0});
         },
         {},
         {},
         1,
         {" Delete of invalid Vis handle at: Late.cpp(7)\r\n"}},
        {"a message to a deleted handle is logged with its source",
         [](VisManagerTest& t, VisHandle* a, VisHandle*) {
             t.Delete(0, a, VIS_SOURCE_LOCATION);
             t.Update();
             t.Post(0, a, 5, {"Gone.cpp", 9, 0});
         },
         {},
         {},
         1,
         {" Message dispatched to invalid vis handle.  Sent from: 'Gone.cpp':9\r\n"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Manager.Init(3);
        g_Lines.clear();
        m_Destroyed = 0;
        TestVis* visA = NewVis();
        TestVis* visB = NewVis();
        VisHandle* a = visA->handle;
        VisHandle* b = visB->handle;
        c.post(*this, a, b);
        Update();
        EXPECT_EQ(m_Destroyed.load(), c.destroyed);
        if (a->vis)
        {
            EXPECT_EQ(visA->seen, c.seenA);
        }
        EXPECT_EQ(visB->seen, c.seenB);
        std::vector<std::string> lines = c.lines;
        for (std::string& line : lines)
        {
            char low[16];
            std::snprintf(low, sizeof(low), "0x%x", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a)));
            if (const size_t at = line.find("0x%x"); at != std::string::npos)
                line.replace(at, 4, low);
        }
        EXPECT_EQ(g_Lines, lines);
        // Every queue is empty afterwards and its deletes are done.
        for (uint32_t slot = 0; slot < 3; ++slot)
        {
            EXPECT_TRUE(m_Manager.GetQueue(slot).IsEmpty());
            EXPECT_TRUE(m_Manager.GetDeletes(slot).IsEmpty());
        }
        m_Manager.DestroyAll();
    }
}

TEST_F(VisManagerTest, OnlyQueuesWithMessagesGetAJob)
{
    m_Manager.Init(3);
    TestVis* vis = NewVis();
    Post(2, vis->handle, 1);
    Update();
    EXPECT_STREQ(m_Manager.GetQueueJob(0).m_descriptor.name, "<Null Job Name>");
    EXPECT_STREQ(m_Manager.GetQueueJob(1).m_descriptor.name, "<Null Job Name>");
    EXPECT_STREQ(m_Manager.GetQueueJob(2).m_descriptor.name, "Model Vis Update");
    EXPECT_EQ(vis->seen, std::vector<uint64_t>{1});
}

// Kept in post order, the messages a vis gets from several slots apply as they were posted,
// whichever queue each went to, and the queues are empty after.
TEST_F(VisManagerTest, InPostOrderMessagesFromSeveralSlotsApplyAsTheyWerePosted)
{
    m_Manager.Init(3);
    TestVis* vis = NewVis();
    VisManager::SetAppliesInPostOrder(true);
    Post(2, vis->handle, 1);
    Post(0, vis->handle, 2);
    Post(1, vis->handle, 3);
    Post(2, vis->handle, 4);
    Update();
    VisManager::SetAppliesInPostOrder(false);
    EXPECT_EQ(vis->seen, (std::vector<uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(m_Manager.GetAppliedMessages(), 4u);
    for (uint32_t slot = 0; slot < m_Manager.GetQueueTotal(); ++slot)
        EXPECT_TRUE(m_Manager.GetQueue(slot).IsEmpty()) << "slot " << slot;
}

// Applies that stay inside for a while and note how many were inside their vis at once.
std::atomic<int> g_SlowInside{0};
std::atomic<int> g_SlowMostInside{0};
void ApplySlowly(uint32_t, void* vis, void* payload)
{
    const int inside = g_SlowInside.fetch_add(1) + 1;
    for (int most = g_SlowMostInside.load(); inside > most && !g_SlowMostInside.compare_exchange_weak(most, inside);)
    {
    }
    // Long enough for the other queue's job to start beside this one; an overlap ends it early.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (g_SlowMostInside.load() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    Note(0, vis, payload);
    g_SlowInside.fetch_sub(1);
}

// Queues are applied in parallel, one job each: a vis posted to through two slots in one
// frame still has one message applied to it at a time (its applies change its lists).
TEST_F(VisManagerTest, QueuesAppliedInParallelNeverApplyToOneVisAtOnce)
{
    Platform::JobManager::Init(4);
    m_Manager.Init(3);
    TestVis* vis = NewVis();
    TestVis* other = NewVis();
    g_SlowInside = 0;
    g_SlowMostInside = 0;
    for (const uint32_t slot : {1u, 2u})
    {
        void* payload = m_Manager.Post(slot, vis->handle, MakeVisCallbacks(&ApplySlowly), 8, VIS_SOURCE_LOCATION);
        ASSERT_NE(payload, nullptr);
        const uint64_t value = slot;
        std::memcpy(payload, &value, sizeof(value));
    }
    Post(0, other->handle, 7);
    Update();
    EXPECT_EQ(g_SlowMostInside.load(), 1);
    std::sort(vis->seen.begin(), vis->seen.end());
    EXPECT_EQ(vis->seen, (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(other->seen, std::vector<uint64_t>{7});
    EXPECT_EQ(m_Manager.GetAppliedMessages(), 3u);
    m_Manager.DestroyAll();
    Platform::JobManager::DestroyJobSet(&m_Set);
    Platform::JobManager::Shutdown();
}

TEST_F(VisManagerTest, HandlesAreReusedAndNeverMove)
{
    m_Manager.Init(1);
    std::vector<TestVis*> vises;
    for (uint32_t i = 0; i < 2 * VisManager::kHandlesPerChunk + 1; ++i)
        vises.push_back(NewVis());
    EXPECT_EQ(m_Manager.GetHandleCount(), 2 * VisManager::kHandlesPerChunk + 1);
    VisHandle* first = vises[0]->handle;
    Delete(0, first, VIS_SOURCE_LOCATION);
    Update();
    EXPECT_EQ(first->vis, nullptr);
    TestVis* again = NewVis();
    EXPECT_EQ(again->handle, first) << "a freed handle is taken first";
    EXPECT_EQ(m_Manager.GetHandleCount(), 2 * VisManager::kHandlesPerChunk + 1);
    for (uint32_t i = 1; i < vises.size(); ++i)
        EXPECT_EQ(vises[i]->handle->vis, vises[i]);
    // DestroyAll runs every live vis's destructor, with no message.
    m_Destructed = 0;
    m_Manager.DestroyAll();
    EXPECT_EQ(m_Destructed.load(), int(vises.size()));
    EXPECT_EQ(m_Manager.GetHandleCount(), 0u);
}

// A stale handle posted to after its vis went, and then taken for a new vis before the next
// update, must not reach the new vis: the generation the message carries tells them apart.
TEST_F(VisManagerTest, AMessageToAFreedHandleNeverReachesItsNextVis)
{
    m_Manager.Init(2);
    TestVis* old = NewVis();
    VisHandle* handle = old->handle;
    Delete(0, handle, VIS_SOURCE_LOCATION);
    Update();
    Post(1, handle, 5, {"Stale.cpp", 3, 0});
    TestVis* next = NewVis();
    ASSERT_EQ(next->handle, handle) << "the freed handle is taken again";
    Post(1, handle, 6, {"Fresh.cpp", 4, 0});
    Update();
    EXPECT_EQ(next->seen, std::vector<uint64_t>{6});
    EXPECT_EQ(g_Lines,
              std::vector<std::string>{" Message dispatched to invalid vis handle.  Sent from: 'Stale.cpp':3\r\n"});
}

// A caller that keeps its vis by handle and generation: once the vis is gone and the handle
// names another, what the caller still posts or deletes through it reaches no other vis. (A
// bare handle names whatever vis it has when the post is made.)
TEST_F(VisManagerTest, AStalePostAfterTheHandleIsTakenAgainNeverReachesItsNextVis)
{
    m_Manager.Init(2);
    TestVis* old = NewVis();
    const VisRef kept(old->handle, old->handle->generation);
    Post(1, kept, 1);
    Delete(0, kept, VIS_SOURCE_LOCATION);
    Update();
    TestVis* next = NewVis();
    ASSERT_EQ(next->handle, kept.handle) << "the freed handle is taken again";
    EXPECT_FALSE(kept.IsCurrent());
    const VisRef current(next->handle, next->handle->generation);
    Post(1, kept, 5, {"Stale.cpp", 3, 0});
    Delete(1, kept, {"Stale.cpp", 4, 0});
    Post(1, current, 6, {"Fresh.cpp", 5, 0});
    Update();
    EXPECT_EQ(next->seen, std::vector<uint64_t>{6});
    EXPECT_EQ(next->handle, current.handle) << "the stale delete left the next vis live";
    EXPECT_EQ(m_Destroyed.load(), 1);
    Post(1, next->handle, 7);
    Update();
    EXPECT_EQ(next->seen, (std::vector<uint64_t>{6, 7}));
}

// Posts from threads without a slot of their own (any thread but the owner through slot 0, a
// slot past the end) go to the shared queue and are applied with the rest, deletes too.
TEST_F(VisManagerTest, APostFromAThreadWithoutASlotIsHandedToTheSharedQueue)
{
    m_Manager.Init(2);
    TestVis* vis = NewVis();
    TestVis* doomed = NewVis();
    std::thread other([&] {
        Post(0, vis->handle, 1, {"Other.cpp", 4, 0});
        Delete(0, doomed->handle, {"Other.cpp", 5, 0});
    });
    other.join();
    Post(5, vis->handle, 2, {"Past.cpp", 6, 0});
    EXPECT_EQ(m_Manager.PostingSlot(0), 0u);
    EXPECT_EQ(m_Manager.PostingSlot(5), 2u);
    EXPECT_TRUE(m_Manager.GetQueue(0).IsEmpty());
    EXPECT_FALSE(m_Manager.GetQueue(2).IsEmpty());
    Update();
    EXPECT_EQ(vis->seen, (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(m_Destroyed.load(), 1);
    EXPECT_EQ(m_Manager.GetFreedHandles(), 1u);
    EXPECT_TRUE(g_Lines.empty());
}

// A manager made on a loading thread and driven from the frame's thread afterwards: until the
// frame's thread adopts slot 0 its posts are shared; from then on they go to slot 0 and the
// loading thread's are the shared ones. Nothing is lost either way.
TEST_F(VisManagerTest, TheAdoptingThreadPostsThroughSlotZero)
{
    std::thread loader([&] { m_Manager.Init(2); });
    loader.join();
    TestVis* vis = NewVis();
    EXPECT_EQ(m_Manager.PostingSlot(0), 2u) << "not the owner yet";
    Post(0, vis->handle, 6, {"Frame.cpp", 1, 0});
    m_Manager.AdoptOwnerThread();
    EXPECT_EQ(m_Manager.PostingSlot(0), 0u);
    Post(0, vis->handle, 7, {"Frame.cpp", 2, 0});
    uint32_t loaderSlot = 0;
    std::thread old([&] {
        loaderSlot = m_Manager.PostingSlot(0);
        Post(0, vis->handle, 8, {"Loader.cpp", 3, 0});
    });
    old.join();
    EXPECT_EQ(loaderSlot, 2u);
    Update();
    // Queues apply in slot order: slot 0, then the shared queue in post order.
    EXPECT_EQ(vis->seen, (std::vector<uint64_t>{7, 6, 8}));
    EXPECT_TRUE(g_Lines.empty());
}

// A post that cannot be kept (a payload no chunk can hold) is counted, and the update names
// them in one line with the count and the first one's source; the next update starts afresh.
TEST_F(VisManagerTest, PostsThatCannotBeKeptAreNamedOnceWithTheirCount)
{
    m_Manager.Init(2);
    TestVis* vis = NewVis();
    const uint32_t huge = 0xFFFFFFF0u;
    EXPECT_EQ(m_Manager.Post(1, vis->handle, MakeVisCallbacks(&Note), huge, {"Big.cpp", 1, 0}), nullptr);
    std::thread other([&] {
        EXPECT_EQ(m_Manager.Post(0, vis->handle, MakeVisCallbacks(&Note), huge, {"Big.cpp", 2, 0}), nullptr);
    });
    other.join();
    EXPECT_EQ(m_Manager.Post(0, vis->handle, MakeVisCallbacks(&Note), huge, {"Big.cpp", 3, 0}), nullptr);
    Post(1, vis->handle, 9);
    Update();
    EXPECT_EQ(vis->seen, std::vector<uint64_t>{9});
    EXPECT_EQ(g_Lines, std::vector<std::string>{" No memory for 3 vis messages; the first dropped at: Big.cpp(1)\r\n"});
    g_Lines.clear();
    Update();
    EXPECT_TRUE(g_Lines.empty());
}

struct SlotPostJob final : Platform::Job
{
    VisManager* manager = nullptr;
    VisHandle* handle = nullptr;
    uint64_t value = 0;
    void Execute(int32_t worker) override
    {
        void* payload =
            manager->Post(static_cast<uint32_t>(worker), handle, MakeVisCallbacks(&Note), 8, VIS_SOURCE_LOCATION);
        if (payload)
            std::memcpy(payload, &value, sizeof(value));
    }
};

// Jobs run by a thread outside the pool while it waits get worker index 0 but are not the
// owner's: with a pool of one (no workers) every job runs so. None of their posts is lost,
// also while the pool's workers post through their own slots beside them.
TEST_F(VisManagerTest, JobsOnAThreadWithoutASlotLoseNoPost)
{
    for (const int32_t threads : {1, 4})
    {
        SCOPED_TRACE(threads);
        Platform::JobManager::Init(threads);
        m_Manager.Init(static_cast<uint32_t>(threads));
        std::vector<TestVis*> vises;
        std::vector<SlotPostJob> jobs(200);
        for (uint32_t i = 0; i < jobs.size(); ++i)
        {
            vises.push_back(NewVis());
            jobs[i].manager = &m_Manager;
            jobs[i].handle = vises.back()->handle;
            jobs[i].value = i;
        }
        std::thread poster([&] {
            Platform::JobSet set;
            for (SlotPostJob& job : jobs)
                Platform::JobManager::AddJob(&job, &set, {"Post", 0});
            Platform::JobManager::Wait(&set);
            Platform::JobManager::DestroyJobSet(&set);
        });
        poster.join();
        Update();
        for (uint32_t i = 0; i < vises.size(); ++i)
            EXPECT_EQ(vises[i]->seen, std::vector<uint64_t>{i}) << "vis " << i;
        EXPECT_TRUE(g_Lines.empty());
        m_Manager.DestroyAll();
        Platform::JobManager::DestroyJobSet(&m_Set);
        Platform::JobManager::Shutdown();
    }
}

// Eight posters, 10,000 messages each to their share of 500 vises, while two more threads
// register vises and delete them and some of the 500; one update applies every message in
// post order per vis and frees each deleted handle once.
TEST_F(VisManagerTest, ManyThreadsPostRegisterAndDeleteInOneFrame)
{
    constexpr uint32_t kPosters = 8, kVises = 500, kPerPoster = 10000, kChurn = 2, kNewPerChurn = 300;
    Platform::JobManager::Init(8);
    m_Manager.Init(1 + kPosters + kChurn);
    std::vector<TestVis*> vises;
    for (uint32_t i = 0; i < kVises; ++i)
        vises.push_back(NewVis());
    std::vector<std::vector<TestVis*>> made(kChurn);
    std::vector<std::thread> threads;
    for (uint32_t p = 0; p < kPosters; ++p)
        threads.emplace_back([&, p] {
            // Poster p owns the vises v with v % 8 == p: queues apply in parallel, and an apply
            // touches only its vis.
            for (uint32_t i = 0; i < kPerPoster; ++i)
            {
                const uint32_t v = p + kPosters * (i % (kVises / kPosters));
                Post(1 + p, vises[v]->handle, uint64_t(p) << 32 | i);
            }
        });
    for (uint32_t c = 0; c < kChurn; ++c)
        threads.emplace_back([&, c] {
            const uint32_t slot = 1 + kPosters + c;
            for (uint32_t i = 0; i < kNewPerChurn; ++i)
            {
                auto* vis = new TestVis(&m_Destructed);
                ASSERT_NE(m_Manager.RegisterVis(*vis), nullptr);
                made[c].push_back(vis);
                if (i % 2 == 0)
                    Delete(slot, vis->handle, VIS_SOURCE_LOCATION);
            }
            // Vises 496..499 take no posts; churn thread c deletes two of them.
            for (uint32_t v = 496 + 2 * c; v < 498 + 2 * c; ++v)
                Delete(slot, vises[v]->handle, VIS_SOURCE_LOCATION);
        });
    for (std::thread& thread : threads)
        thread.join();
    Update();
    EXPECT_TRUE(g_Lines.empty()) << g_Lines.front();
    EXPECT_EQ(m_Manager.GetAppliedMessages(), kPosters * kPerPoster);
    EXPECT_EQ(m_Destroyed.load(), int(kChurn * (kNewPerChurn / 2) + 4));
    EXPECT_EQ(m_Destructed.load(), m_Destroyed.load());
    EXPECT_EQ(m_Manager.GetFreedHandles(), uint32_t(m_Destroyed.load()));
    for (uint32_t v = 0; v < 496; ++v)
    {
        const uint32_t p = v % kPosters;
        const uint32_t k = v / kPosters;
        std::vector<uint64_t> expected;
        for (uint32_t i = k; i < kPerPoster; i += kVises / kPosters)
            expected.push_back(uint64_t(p) << 32 | i);
        ASSERT_EQ(vises[v]->seen, expected) << v;
    }
    for (uint32_t c = 0; c < kChurn; ++c)
        for (uint32_t i = 1; i < kNewPerChurn; i += 2)
            EXPECT_EQ(made[c][i]->handle->vis, made[c][i]);
    Platform::JobManager::Shutdown();
}

} // namespace VisManagerTests
