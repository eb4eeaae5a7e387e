#include "Graphics/Scene/VisManager/VisManager.h"
#include "Graphics/Scene/VisManager/VisMessageApplier.h"
#include "Graphics/Scene/VisManager/VisMessageQueue.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace VisMessageQueueTests
{
using namespace Graphics;

uint64_t At(const VisMessageQueue& queue, const void* p)
{
    return reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(queue.Chunks().m_pUsed);
}

struct Record
{
    std::vector<uint64_t> seen; // (slot << 32) | sequence, in apply order
};

void Note(uint32_t, void* target, void* payload)
{
    uint64_t value = 0;
    std::memcpy(&value, payload, sizeof(value));
    static_cast<Record*>(target)->seen.push_back(value);
}

uint32_t g_LastSize = 0;
std::string g_LastFile;
void NoteWithSource(uint32_t, void* target, void* payload, uint32_t size, const VisSourceLocation* source)
{
    g_LastSize = size;
    g_LastFile = source->file ? source->file : "";
    Note(0, target, payload);
}

void Post(VisMessageQueue& queue, Record& record, uint64_t value, uint32_t size = 8)
{
    const VisCallbacks callbacks = MakeVisCallbacks(&Note);
    void* payload = queue.Allocate(callbacks, &record, size, VIS_SOURCE_LOCATION);
    ASSERT_NE(payload, nullptr);
    std::memcpy(payload, &value, sizeof(value));
}

std::mutex g_LogMutex;
std::vector<std::string> g_Log;
void CaptureLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (std::u16string_view(name) != u"VisManagerErrors.log")
        return;
    std::string line(static_cast<const char*>(text), length);
    const size_t tab = line.find('\t'); // drop the time stamp
    std::lock_guard lock(g_LogMutex);
    if (line != " ") // the vis manager's start of the log
        g_Log.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
}

class VisQueueLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Log.clear();
        m_Previous = EXP_SetLogEventCallback(&CaptureLog);
    }
    void TearDown() override { EXP_SetLogEventCallback(m_Previous); }
    Platform::LogEventCallback m_Previous = nullptr;
};
} // namespace VisMessageQueueTests

using namespace VisMessageQueueTests;

TEST(VisMessageQueue, MessageSizesAndFooterPlaces)
{
    struct Case
    {
        uint32_t payload;
        uint64_t bytes;
    } cases[] = {{0, 128}, {1, 144}, {16, 144}, {24, 160}, {64, 192}};
    for (const Case& c : cases)
    {
        VisMessageQueue queue;
        Record record;
        void* first = queue.Allocate(MakeVisCallbacks(&Note), &record, c.payload, VIS_SOURCE_LOCATION);
        void* second = queue.Allocate(MakeVisCallbacks(&Note), &record, 0, VIS_SOURCE_LOCATION);
        ASSERT_NE(first, nullptr);
        const auto* message = queue.Head().next;
        EXPECT_EQ(At(queue, second) - At(queue, first), c.bytes) << c.payload;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
        EXPECT_EQ(static_cast<const char*>(first) - reinterpret_cast<const char*>(message), 64);
        uint32_t footer = 0;
        std::memcpy(&footer, static_cast<const char*>(first) + VisPayloadArea(c.payload), 4);
        EXPECT_EQ(footer, kVisMessageGuard) << c.payload;
        EXPECT_EQ(message->guard, kVisMessageGuard);
        EXPECT_EQ(queue.Head().nextSize, c.payload);
        EXPECT_EQ(message->nextSize, 0u);
        EXPECT_EQ(message->next, queue.Tail());
    }
}

TEST(VisMessageQueue, LargeMessageMovesToNewChunkAndChainStaysInOrder)
{
    VisMessageQueue queue;
    Record record;
    Post(queue, record, 1);
    const auto* firstChunk = queue.Chunks().m_pUsed;
    Post(queue, record, 2, 4000); // no room left in the first 4 KB chunk
    EXPECT_NE(queue.Chunks().m_pUsed, firstChunk);
    EXPECT_EQ(queue.Chunks().m_pUsed->m_nSize, 8192u);
    Post(queue, record, 3);
    EXPECT_EQ(queue.Head().next->nextSize, 4000u);
    EXPECT_EQ(ApplyVisMessages(queue, 0, nullptr, nullptr).applied, 3u);
    EXPECT_EQ(record.seen, (std::vector<uint64_t>{1, 2, 3}));
}

// A chunk's first message starts on a cache line when it fits there, else right after the
// chunk header; the lined-up start never takes a message past its chunk's end.
TEST(VisMessageQueue, FirstMessageOfAChunkStartsOnACacheLineWhenItFits)
{
    struct Case
    {
        uint32_t payload;
        uint32_t messages;
    } cases[] = {{64, 100}, {0, 3}, {4096 - 32 - 128, 2}, {4096 - 16 - 128, 2}, {1u << 16, 2}};
    for (const Case& c : cases)
    {
        VisMessageQueue queue;
        Record record;
        for (uint32_t i = 0; i < c.messages; ++i)
        {
            auto* payload =
                static_cast<char*>(queue.Allocate(MakeVisCallbacks(&Note), &record, c.payload, VIS_SOURCE_LOCATION));
            ASSERT_NE(payload, nullptr);
            std::memset(payload, 0, c.payload);
            const auto* message = payload - kVisMessageHeaderBytes;
            const auto* chunk = reinterpret_cast<const char*>(queue.Chunks().m_pUsed);
            EXPECT_LE(message + VisMessageBytes(c.payload), chunk + queue.Chunks().m_pUsed->m_nSize) << c.payload;
            const bool lined = reinterpret_cast<uintptr_t>(message) % 64 == 0;
            if (message - chunk < 64) // the chunk's first
            {
                EXPECT_TRUE(lined || message - chunk == 16) << c.payload;
            }
            if (c.payload == 64)
            {
                EXPECT_TRUE(lined) << i;
            }
        }
        const VisApplyCounts counts = ApplyVisMessages(queue, 0, nullptr, nullptr);
        EXPECT_EQ(counts.applied, c.messages) << c.payload;
        EXPECT_EQ(counts.corrupt, 0u);
    }
}

TEST(VisMessageQueue, ResetLinksTheNextMessageFromTheSentinelAndReusesChunks)
{
    VisMessageQueue queue;
    Record record;
    Post(queue, record, 1);
    Post(queue, record, 2);
    const auto* chunk = queue.Chunks().m_pUsed;
    ApplyVisMessages(queue, 0, nullptr, nullptr);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.Tail(), &queue.Head());
    EXPECT_EQ(queue.Head().nextSize, 0u);
    Post(queue, record, 3, 24);
    EXPECT_EQ(queue.Chunks().m_pUsed, chunk);
    EXPECT_EQ(queue.Head().nextSize, 24u);
    EXPECT_EQ(queue.Head().next, queue.Tail());
}

TEST(VisMessageQueue, FiveArgumentTrampolineGetsSizeAndSource)
{
    VisMessageQueue queue;
    Record record;
    void* payload = queue.Allocate(MakeVisCallbacks(&NoteWithSource), &record, 12, {"Poster.cpp", 7, 0});
    const uint64_t value = 42;
    std::memcpy(payload, &value, 8);
    ApplyVisMessages(queue, 3, nullptr, nullptr);
    EXPECT_EQ(g_LastSize, 12u);
    EXPECT_EQ(g_LastFile, "Poster.cpp");
    EXPECT_EQ(record.seen, (std::vector<uint64_t>{42}));
}

TEST(VisMessageQueue, HostilePayloadSizes)
{
    const uint32_t sizes[] = {0, 1, 1u << 20};
    for (uint32_t size : sizes)
    {
        VisMessageQueue queue;
        Record record;
        void* payload = queue.Allocate(MakeVisCallbacks(&Note), &record, size, VIS_SOURCE_LOCATION);
        ASSERT_NE(payload, nullptr);
        std::memset(payload, 0, size);
        if (size >= 8)
            std::memset(payload, 0xAB, 8);
        Post(queue, record, 9);
        const VisApplyCounts counts = ApplyVisMessages(queue, 0, nullptr, nullptr);
        EXPECT_EQ(counts.applied, 2u) << size;
        EXPECT_EQ(counts.corrupt, 0u);
    }
}

TEST(VisMessageQueue, EightSlotsPostingFromThreadsAreAppliedOnceInSlotOrder)
{
    constexpr uint32_t kSlots = 8;
    constexpr uint64_t kPerSlot = 10000;
    VisMessageQueues queues;
    queues.Init(kSlots);
    Record record;
    std::vector<std::thread> threads;
    for (uint32_t slot = 1; slot < kSlots; ++slot)
        threads.emplace_back([&, slot] {
            for (uint64_t i = 0; i < kPerSlot; ++i)
                Post(queues.Slot(slot), record, (uint64_t(slot) << 32) | i);
        });
    for (uint64_t i = 0; i < kPerSlot; ++i)
        Post(queues.ForWorker(0), record, i);
    for (std::thread& thread : threads)
        thread.join();
    for (uint32_t slot = 0; slot < kSlots; ++slot)
        ApplyVisMessages(queues.Slot(slot), slot, nullptr, nullptr);
    ASSERT_EQ(record.seen.size(), kSlots * kPerSlot);
    for (uint64_t n = 0; n < record.seen.size(); ++n)
        EXPECT_EQ(record.seen[n], ((n / kPerSlot) << 32) | (n % kPerSlot)) << n;
}

TEST_F(VisQueueLog, CorruptGuardsAreLoggedAndTheRestOfTheQueueDropped)
{
    enum Flip
    {
        Header,
        Footer,
        Both,
        SizeBeyondChunk
    };
    struct Case
    {
        Flip flip;
        const char* line;
    } cases[] = {
        {Header, " CORRUPT MESSAGE HEADER.  Vis: 0x%x"},
        {Footer, " CORRUPT MESSAGE FOOTER. Vis: 0x%x Message sent from: 'Poster.cpp':11\r\n."},
        {Both, " CORRUPT MESSAGE HEADER AND FOOTER.  Vis: 0x%x"},
        {SizeBeyondChunk, " CORRUPT MESSAGE FOOTER. Vis: 0x%x Message sent from: 'Poster.cpp':11\r\n."},
    };
    for (const Case& c : cases)
    {
        g_Log.clear();
        VisMessageQueue queue;
        Record record;
        Post(queue, record, 1);
        void* payload = queue.Allocate(MakeVisCallbacks(&Note), &record, 8, {"Poster.cpp", 11, 0});
        std::memset(payload, 0, 8);
        Post(queue, record, 3);
        auto* message = const_cast<VisMessage*>(queue.Head().next->next);
        auto* bytes = reinterpret_cast<unsigned char*>(message);
        if (c.flip == Header || c.flip == Both)
            bytes[1] ^= 0x01;
        if (c.flip == Footer || c.flip == Both)
            bytes[64 + 16] ^= 0x80;
        if (c.flip == SizeBeyondChunk)
            const_cast<VisMessage*>(queue.Head().next)->nextSize = 0xFFFFFF00u;
        const VisApplyCounts counts = ApplyVisMessages(queue, 0, nullptr, nullptr);
        EXPECT_EQ(counts.applied, 1u) << c.flip;
        EXPECT_EQ(counts.corrupt, 1u);
        EXPECT_EQ(record.seen, (std::vector<uint64_t>{1}));
        char expected[256];
        std::snprintf(expected, sizeof(expected), c.line, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&record)));
        ASSERT_EQ(g_Log.size(), 1u) << c.flip;
        EXPECT_EQ(g_Log[0], expected);
        EXPECT_TRUE(queue.IsEmpty());
    }
}

TEST_F(VisQueueLog, GoneTargetsAreLoggedAndDeletingOnesSkippedQuietly)
{
    VisMessageQueue queue;
    Record live, gone, deleting;
    Post(queue, gone, 1);
    Post(queue, deleting, 2);
    Post(queue, live, 3);
    void* payload = queue.Allocate(MakeVisCallbacks(&Note), nullptr, 8, {"Null.cpp", 5, 0});
    std::memset(payload, 0, 8);
    struct Targets
    {
        Record* gone;
        Record* deleting;
    } targets{&gone, &deleting};
    const VisApplyCounts counts = ApplyVisMessages(
        queue, 0,
        [](void* context, const void* target) {
            const auto* t = static_cast<Targets*>(context);
            return target == t->gone       ? VisTargetState::Gone
                   : target == t->deleting ? VisTargetState::Deleting
                                           : VisTargetState::Live;
        },
        &targets);
    EXPECT_EQ(counts.applied, 1u);
    EXPECT_EQ(counts.skipped, 3u);
    EXPECT_EQ(live.seen, (std::vector<uint64_t>{3}));
    EXPECT_TRUE(gone.seen.empty());
    EXPECT_TRUE(deleting.seen.empty());
    ASSERT_EQ(g_Log.size(), 2u);
    EXPECT_EQ(g_Log[1], " Message dispatched to invalid vis handle.  Sent from: 'Null.cpp':5\r\n");
    EXPECT_EQ(g_Log[0].rfind(" Message dispatched to invalid vis handle.  Sent from: '", 0), 0u);
}

#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"

namespace VisMessageQueueTests
{
// A record the test registers with a vis system's manager; its messages name its handle.
struct HandleRecord : VisRecord
{
    std::vector<uint64_t> seen;
};

void NoteHandle(uint32_t, void* target, void* payload)
{
    uint64_t value = 0;
    std::memcpy(&value, payload, sizeof(value));
    static_cast<HandleRecord*>(static_cast<VisRecord*>(target))->seen.push_back(value);
}

void PostToHandle(VisManager& manager, VisHandle* handle, uint64_t value)
{
    void* payload = manager.Post(0, handle, MakeVisCallbacks(&NoteHandle), 8, VIS_SOURCE_LOCATION);
    ASSERT_NE(payload, nullptr);
    std::memcpy(payload, &value, sizeof(value));
}
} // namespace VisMessageQueueTests

// A handle whose vis was deleted in an earlier update is what the system no longer knows.
TEST_F(VisQueueLog, ModelVisSystemAppliesItsQueuesOnEachUpdate)
{
    Graphics::ModelVisSystem system;
    const Graphics::ModelVisSystemDesc desc = {{8, 64, 4096, 1, 1, 0, 16384, 64}};
    ASSERT_TRUE(system.Init(nullptr, nullptr, &desc));
    VisManager& manager = system.GetManager();
    HandleRecord vis, unknown;
    VisHandle* handle = manager.RegisterVis(vis);
    VisHandle* gone = manager.RegisterVis(unknown);
    manager.PostDelete(0, {}, gone, VIS_SOURCE_LOCATION);
    system.UpdateVises();
    PostToHandle(manager, handle, 1);
    PostToHandle(manager, gone, 2);
    system.UpdateVises();
    EXPECT_EQ(vis.seen, (std::vector<uint64_t>{1}));
    EXPECT_TRUE(unknown.seen.empty());
    EXPECT_EQ(g_Log.size(), 1u);
    PostToHandle(manager, handle, 3);
    system.UpdateVises();
    EXPECT_EQ(vis.seen, (std::vector<uint64_t>{1, 3}));
    EXPECT_EQ(manager.GetAppliedMessages(), 2u);
    // The records are the test's: unregister them before the manager goes.
    manager.PostDelete(0, {}, handle, VIS_SOURCE_LOCATION);
    system.UpdateVises();
    system.Reset();
}

#include "Platform/Jobs/JobManager.h"

// Eight slots filled from eight threads, applied by the running job manager: each vis sees its
// own slot's messages once and in order; a vis deleted by one queue while another queue still
// names it, and one deleted twice with messages before and after the first, take none of the
// update's messages and are freed once, after every queue, with no line logged.
TEST_F(VisQueueLog, ModelVisQueuesAreJobsAndDestroyedVisesGoAfterThem)
{
    constexpr uint32_t kSlots = 8;
    constexpr uint32_t kPerSlot = 400;
    Platform::JobManager::Init(kSlots);
    {
        Graphics::ModelVisSystem system;
        const Graphics::ModelVisSystemDesc desc = {{8, 64, 4096, 1, 1, 0, 16384, 64}};
        ASSERT_TRUE(system.Init(nullptr, nullptr, &desc));
        const Graphics::ModelVisModel model;
        const Graphics::ModelVisBinding binding = {&model, nullptr, 0};
        VisHandle* own[kSlots];
        for (VisHandle*& vis : own)
            vis = system.CreateVis(0, 0, nullptr, {}, nullptr);
        VisHandle* shared = system.CreateVis(0, 0, nullptr, {}, nullptr);
        const auto post = [&](uint32_t slot) {
            for (uint32_t i = 0; i < kPerSlot; ++i)
                if (auto* record = system.AddInstances(slot, own[slot], 1, VIS_SOURCE_LOCATION))
                    *record = {&model, &binding, slot << 16 | i, 1, 0, 0};
            system.SetInstanceScalar(slot, own[slot], static_cast<float>(slot), VIS_SOURCE_LOCATION);
            if (slot == 3)
                for (uint32_t i = 0; i < 50; ++i)
                    system.SetInstanceScalar(slot, shared, 1.0f, VIS_SOURCE_LOCATION);
            if (slot == 4)
                system.DestroyVis(slot, shared, VIS_SOURCE_LOCATION);
        };
        std::vector<std::thread> threads;
        for (uint32_t slot = 1; slot < kSlots; ++slot)
            threads.emplace_back(post, slot);
        post(0);
        for (std::thread& thread : threads)
            thread.join();
        // Slot 2's vis: deleted, posted to again and deleted again within the frame.
        system.DestroyVis(2, own[2], VIS_SOURCE_LOCATION);
        system.SetInstanceScalar(2, own[2], 9.0f, VIS_SOURCE_LOCATION);
        system.DestroyVis(2, own[2], VIS_SOURCE_LOCATION);

        system.UpdateVises();
        EXPECT_TRUE(g_Log.empty()) << g_Log.front();
        EXPECT_EQ(system.GetVisCount(), kSlots - 1u) << "the shared vis and slot 2's are freed";
        EXPECT_EQ(Graphics::ModelVisSystem::FindVis(shared), nullptr);
        EXPECT_EQ(Graphics::ModelVisSystem::FindVis(own[2]), nullptr);
        EXPECT_EQ(system.GetManager().GetFreedHandles(), 2u) << "each deleted vis freed once";
        EXPECT_EQ(system.GetManager().GetAppliedMessages(), (kSlots - 1) * (kPerSlot + 1))
            << "a vis being deleted takes none of the update's messages, whichever queue holds them";
        for (uint32_t slot = 0; slot < kSlots; ++slot)
        {
            if (slot == 2)
                continue;
            const Graphics::ModelVis* applied = Graphics::ModelVisSystem::FindVis(own[slot]);
            ASSERT_NE(applied, nullptr) << slot;
            ASSERT_EQ(applied->instances.size(), kPerSlot) << slot;
            for (uint32_t i = 0; i < kPerSlot; ++i)
            {
                EXPECT_EQ(applied->instances[i].id, slot << 16 | i) << slot;
                EXPECT_EQ(applied->instances[i].opacity, static_cast<float>(slot));
            }
        }
        // Next frame: the queues are empty, and a message to a freed vis is logged as gone.
        system.SetInstanceScalar(0, own[2], 1.0f, {"Late.cpp", 7, 0});
        system.UpdateVises();
        ASSERT_EQ(g_Log.size(), 1u);
        EXPECT_EQ(g_Log[0], " Message dispatched to invalid vis handle.  Sent from: 'Late.cpp':7\r\n");
        system.Reset();
    }
    Platform::JobManager::Shutdown();
}
