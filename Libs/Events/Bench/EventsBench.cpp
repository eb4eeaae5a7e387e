// Per-record costs of the event queues against std::function queues doing the same work.
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Platform/ProfileScope.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace
{

// Records per publish. The queue benchmarks pass the same number to SetItemsProcessed, so their
// rates are per record.
constexpr int kBatch = 10000;
using Payload = std::array<uint8_t, 112>;

// The benchmark library may call a benchmark function several times while it settles the iteration
// count; the local static makes the registration run once however often this is reached.
void Register()
{
    static const bool s_bDone = [] {
        SequenceEventSystem::RegisterEvents();
        SerialEventSystem::RegisterEvents();
        LocalMachineEventSystem::RegisterEvents();
        GameCoreEventSystem::RegisterEvents();
        return true;
    }();
    (void)s_bDone;
}

uint64_t g_uSink = 0;

// Reads byte 8, the one that the LocalMachine and std::function loops change for each record, so a
// payload needs at least nine bytes.
void Consume(const void* payload)
{
    g_uSink += static_cast<const uint8_t*>(payload)[8];
}

// Post + publish + one listener, 10,000 LocalMachine records of 128 bytes per publish. Every
// record goes through its event's dispatch entry with the profiler scope in place, as the
// program ships, so the figure is the one the program pays.
void LocalMachineQueue(benchmark::State& state)
{
    Register();
    const Events::ListenerDelegate listener(&Consume);
    Events::Subscribe<LocalMachineEvent::AppUpdate>(listener);
    Payload payload{};
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            payload[8] = uint8_t(i);
            // The record object goes out of scope at the end of each turn, so all of them are gone
            // before Publish runs.
            auto record = Events::Queue<LocalMachineEvent::AppUpdate>();
            std::memcpy(record.Get(), payload.data(), payload.size());
        }
        EventSystem_LocalMachine::Publish();
    }
    // Without this, a repeated call of the function would leave earlier subscriptions in place and
    // measure more than one listener.
    Events::Unsubscribe<LocalMachineEvent::AppUpdate>(listener);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(LocalMachineQueue);

void FunctionQueueReference(benchmark::State& state)
{
    std::vector<std::function<void()>> queue;
    // Reserved outside the timed loop, and clear() keeps the capacity, so growth of the vector
    // stays out of the figure.
    queue.reserve(kBatch);
    Payload payload{};
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            payload[8] = uint8_t(i);
            // Captures the 112 bytes by value, as the queue copies its payload. That is more than
            // std::function usually stores inline, so the cost of a heap allocation is normally
            // included.
            queue.emplace_back([payload] { Consume(payload.data()); });
        }
        for (auto& call : queue)
            call();
        queue.clear();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(FunctionQueueReference);

// Adds byte 0 of the payload, which both 64-listener benchmarks set to 1, so m_uCount rises by one
// per call.
struct Listener
{
    uint64_t m_uCount = 0;
    void OnEvent(const void* payload) { m_uCount += static_cast<const uint8_t*>(payload)[0]; }
};

// One dispatch to 64 listeners.
void DispatchTo64(benchmark::State& state)
{
    Events::EventDescriptor descriptor{};
    Events::RegisterDescriptor(descriptor, nullptr);
    uint32_t lock = 0;
    // Created at full size because the delegates below hold the address of each element; growing
    // the vector later would leave them dangling.
    std::vector<Listener> listeners(64);
    for (auto& l : listeners)
        Events::AddListener(descriptor, lock, Events::ListenerDelegate::Bind<&Listener::OnEvent>(&l));
    uint8_t payload[16] = {1};
    for (auto _ : state)
        Events::DispatchEvent(payload, &descriptor, lock);
    // The descriptor is a local here, so it is destroyed before it and the listeners go out of
    // scope.
    Events::DestroyDescriptor(&descriptor);
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(DispatchTo64);

void FunctionCallsTo64Reference(benchmark::State& state)
{
    std::vector<Listener> listeners(64);
    std::vector<std::function<void(const void*)>> calls;
    for (auto& l : listeners)
        calls.emplace_back([&l](const void* payload) { l.OnEvent(payload); });
    uint8_t payload[16] = {1};
    for (auto _ : state)
    {
        for (auto& call : calls)
            call(payload);
        // Makes the compiler treat the counters as used, so that it cannot drop the calls.
        benchmark::DoNotOptimize(listeners.data());
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(FunctionCallsTo64Reference);

// Keyed GameCore post + move + walk, one record in ten blocking matching records.
void GameCoreKeyedQueue(benchmark::State& state)
{
    Register();
    const Events::ListenerDelegate listener(&Consume);
    Events::Subscribe<GameCoreEvent::UnitDamageChanged>(listener);
    GameCoreEventQueue& queue = g_EventSystemGameCore.m_Queue;
    GameCoreEvent::UnitDamageChanged::Data payload;
    GameCoreEventKey key = GameCoreEventKey::Default();
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            // The third part is the loop index, so no two records of a batch have the same object
            // here.
            key.m_aObjects[0] = {1, 1, i};
            // Indices 0, 10, 20 and so on carry the flag: 1,000 of the 10,000 records.
            key.m_uOrderFlags = i % 10 == 0 ? uint32_t(GameCoreEventKey::ORDER_BLOCKS_MATCHING) : 0u;
            queue.PostUnitDamageChanged(payload, &key);
            // Each post has its own Unlock before the next post or Publish; keep the two together.
            queue.Unlock();
        }
        EventSystem_GameCore::Publish();
    }
    Events::Unsubscribe<GameCoreEvent::UnitDamageChanged>(listener);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(GameCoreKeyedQueue);

} // namespace

namespace
{
// What each dispatch entry pays for its profiler scope, for comparison with the above.
void ProfileScopeOnly(benchmark::State& state)
{
    static std::atomic<uint64_t> s_uHitches{0};
    for (auto _ : state)
    {
        Platform::ProfileScope scope("Bench", 0.005, &s_uHitches);
        // Runs while the scope is still open and forces pending writes out to memory, so the
        // scope's work is not optimised away.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ProfileScopeOnly);
} // namespace
