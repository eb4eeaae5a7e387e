// Each case runs in the same run (run by hand, best from build/release):
//   TelemetryAdmit     one 4-member event through intake: name lookup, sampling at 100, room
//                      check, wrapper and filing (no flush); events are built outside the timing
//   VectorPushRecord   a heap-allocated 64-byte record pushed onto a std::vector
//   BuildEvent         building (and freeing) the 4-member event Container itself
//   BuildBatch512      the "events.insert" batch of a 512-event buffer: wrappers moved into the
//                      request, the envelope header made (filing and freeing outside the timing)
//   SerialiseBatch512  the same batch written as JSON text, the REST layer's own share
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Tamber/API/DataServiceTable.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "ReadyApi.h"

namespace {

// TelemetryAdmit and VectorPushRecord pass this to KeepRunningBatch, which advances the iteration
// count by 1024 per pass, so their reported time is per event or per record, not per pass. The
// inner loops must do exactly this many operations for that to hold.
constexpr int kBatch = 1024;

using Ready = TamberTest::ReadyApi;

// The caller receives a raw pointer and must either destroy it, as BuildEvent does, or pass it to
// QueueEvent and leave it alone afterwards. The eventName value has to match the definition name
// in StartTelemetry's configuration.
tamber::Container* BuildFourMembers()
{
    tamber::Container* event = tamber::Container::create();
    event->insertString(tamber::staticstring::literal("eventName"), "TurnEnded");
    event->insertI64(tamber::staticstring::literal("turn"), 112);
    event->insertString(tamber::staticstring::literal("leader"), "civ-leader-07");
    event->insertDouble(tamber::staticstring::literal("seconds"), 41.5);
    return event;
}

// Needs an array of at least three entries. The manager is given their addresses, so the array has
// to stay alive until the registry is cleared at the end of the benchmark.
tamber::Telemetry* StartTelemetry(Ready* deps)
{
    tamber::ThreadCommand::getInstance().init();
    tamber::DispatchCommand::GetInstance().init();
    tamber::APIManager& manager = tamber::APIManager::GetInstance();
    manager.clearEntriesForTests();
    tamber::APIManager::Registration record;
    for (int i = 0; i < 3; ++i) {
        // One record is reused and only its apiId changes here; the dependencies are filled in
        // after the loop, for the telemetry entry alone.
        record.apiId = deps[i].getApiId();
        manager.addApi(&deps[i], record);
    }
    tamber::Telemetry* telemetry = tamber::HeapSingleton<tamber::Telemetry>::getInstance();
    tamber::Container info;
    telemetry->init(info);
    record.apiId = tamber::TAMBER_API_Telemetry;
    record.dependencies = tamber::dataServiceRow(tamber::TAMBER_API_Telemetry).dependencies;
    manager.addApi(telemetry, record);
    tamber::Container answer;
    // The byte limit is 1 GiB, so 1024 queued events would have to average 1 MiB each to reach it,
    // and 100 percent sampling keeps events from being dropped by chance.
    answer.parseJson(R"({"result": [{"configDefId": "c", "name": "app", "properties": {"maxBufferBytes": 1073741824},
        "serverTime": 1, "eventDefGroups": [{"eventDefGroupId": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "version": 1,
        "eventDefs": [{"name": "TurnEnded", "eventDefId": "d", "priority": 2, "percentSampled": 100}]}]}]})");
    telemetry->_processServerConfig(answer);
    return telemetry;
}

void TelemetryAdmit(benchmark::State& state)
{
    Ready deps[3] = {Ready(tamber::TAMBER_API_COMMON), Ready(tamber::TAMBER_API_RestRequest),
                     Ready(tamber::TAMBER_API_SSO_API)};
    tamber::Telemetry* telemetry = StartTelemetry(deps);
    std::vector<tamber::Container*> events(kBatch);
    int64_t filed = 0;
    while (state.KeepRunningBatch(kBatch)) {
        state.PauseTiming();
        // Empties the buffer and its byte count outside the timing, so bytes left by earlier
        // passes do not count towards the limit.
        telemetry->buffer(0).clearQueue();
        telemetry->buffer(0).m_queuedBytes = 0;
        for (tamber::Container*& event : events)
            event = BuildFourMembers();
        state.ResumeTiming();
        for (tamber::Container* event : events)
            filed += telemetry->QueueEvent(event, 0, 1001, nullptr) == 0 ? 1 : 0;
    }
    state.SetItemsProcessed(filed);
    telemetry->deinit();
    telemetry->resetForTests();
    tamber::APIManager::GetInstance().clearEntriesForTests();
    tamber::ThreadCommand::getInstance().deinit();
    tamber::DispatchCommand::GetInstance().deinit();
}
BENCHMARK(TelemetryAdmit);

struct Record64 {
    int64_t values[8];
};
static_assert(sizeof(Record64) == 64);

void VectorPushRecord(benchmark::State& state)
{
    std::vector<std::unique_ptr<Record64>> records;
    // Together with clear(), which frees the records but keeps the capacity, this means the timed
    // pushes never regrow the vector. Each one costs a heap allocation and a pointer move.
    records.reserve(kBatch);
    while (state.KeepRunningBatch(kBatch)) {
        state.PauseTiming();
        records.clear();
        state.ResumeTiming();
        for (int i = 0; i < kBatch; ++i)
            records.push_back(std::make_unique<Record64>(Record64{{i, 2, 3, 4, 5, 6, 7, 8}}));
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(VectorPushRecord);

void BuildEvent(benchmark::State& state)
{
    for (auto _ : state) {
        tamber::Container* event = BuildFourMembers();
        benchmark::DoNotOptimize(event->size());
        tamber::Container::destroy(event);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BuildEvent);

constexpr int kBufferEvents = 512;

// Starts from an empty buffer so that each batch has the same content. QueueEvent's result is
// ignored while the batch benchmarks count 512 items per iteration, so a configuration that turned
// events away would skew their rates.
void FileEvents(tamber::Telemetry* telemetry)
{
    telemetry->buffer(0).clearQueue();
    telemetry->buffer(0).m_queuedBytes = 0;
    telemetry->buffer(0).m_queuedCount = 0;
    for (int i = 0; i < kBufferEvents; ++i)
        telemetry->QueueEvent(BuildFourMembers(), 0, 1001, nullptr);
}

// The lock is held until the return value has been computed, then released on scope exit. The
// caller destroys the returned batch.
tamber::Container* TakeBatch(tamber::Telemetry* telemetry)
{
    tamber::ScopedLock hold(telemetry->lock());
    int32_t status = 0;
    return telemetry->takeBatch(1001, telemetry->buffer(0), nullptr, status);
}

// Call this before the caller's Ready array goes out of scope, because the registry holds pointers
// into it until the entries are cleared.
void StopTelemetry(tamber::Telemetry* telemetry)
{
    telemetry->deinit();
    telemetry->resetForTests();
    tamber::APIManager::GetInstance().clearEntriesForTests();
    tamber::ThreadCommand::getInstance().deinit();
    tamber::DispatchCommand::GetInstance().deinit();
}

void BuildBatch512(benchmark::State& state)
{
    Ready deps[3] = {Ready(tamber::TAMBER_API_COMMON), Ready(tamber::TAMBER_API_RestRequest),
                     Ready(tamber::TAMBER_API_SSO_API)};
    tamber::Telemetry* telemetry = StartTelemetry(deps);
    for (auto _ : state) {
        state.PauseTiming();
        // Taking a batch moves the wrappers out of the buffer, so it has to be refilled before
        // every timed call.
        FileEvents(telemetry);
        state.ResumeTiming();
        tamber::Container* batch = TakeBatch(telemetry);
        state.PauseTiming();
        benchmark::DoNotOptimize(batch);
        tamber::Container::destroy(batch);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBufferEvents);
    StopTelemetry(telemetry);
}
BENCHMARK(BuildBatch512);

void SerialiseBatch512(benchmark::State& state)
{
    Ready deps[3] = {Ready(tamber::TAMBER_API_COMMON), Ready(tamber::TAMBER_API_RestRequest),
                     Ready(tamber::TAMBER_API_SSO_API)};
    tamber::Telemetry* telemetry = StartTelemetry(deps);
    FileEvents(telemetry);
    // Built once before the loop, since writing the text does not use the batch up.
    tamber::Container* batch = TakeBatch(telemetry);
    for (auto _ : state) {
        // A fresh string each iteration puts its growth and release inside the measured time.
        tamber::string text;
        batch->toJson(text, false, false);
        benchmark::DoNotOptimize(text.c_str());
    }
    tamber::Container::destroy(batch);
    state.SetItemsProcessed(state.iterations() * kBufferEvents);
    StopTelemetry(telemetry);
}
BENCHMARK(SerialiseBatch512);

} // namespace
