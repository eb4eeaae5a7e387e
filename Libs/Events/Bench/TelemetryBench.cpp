// Telemetry::QueueEvent (push lock, reservation, copy of the whole record) against a plain
// memcpy of the same 14,576 bytes into a ring buffer. Goal: at most twice the memcpy.
// Both sides empty their buffer every 128 records; the queue's flush walks them with no
// listener.
#include "Events/Systems/EventSystem_Telemetry.h"
#include "Platform/Telemetry/Telemetry.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kRecordsPerFlush = 128;

Telemetry::EventRecord SampleRecord()
{
    Telemetry::EventRecord record;
    Telemetry::EventRecord::Init(record, 4);
    Telemetry::EventRecord::SetName(record, "Bench");
    for (int i = 0; i < 40; ++i)
        Telemetry::EventRecord::AddUInt64(record, "Value", uint64_t(i));
    return record;
}

void TelemetryQueueEvent(benchmark::State& state)
{
    Telemetry::InitializeEventSystem("Tag");
    Telemetry::InstallQueue(&Telemetry::PushRecord);
    const Telemetry::EventRecord record = SampleRecord();
    uint32_t queued = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Telemetry::QueueEvent(record));
        if (++queued == kRecordsPerFlush)
        {
            Telemetry::FlushEvents();
            queued = 0;
        }
    }
    Telemetry::FlushEvents();
    Telemetry::InstallQueue(nullptr);
}
BENCHMARK(TelemetryQueueEvent);

void TelemetryMemcpyIntoRing(benchmark::State& state)
{
    const Telemetry::EventRecord record = SampleRecord();
    std::vector<uint8_t> ring(size_t(kRecordsPerFlush) * sizeof record);
    uint32_t queued = 0;
    for (auto _ : state)
    {
        std::memcpy(ring.data() + size_t(queued) * sizeof record, &record, sizeof record);
        benchmark::ClobberMemory();
        if (++queued == kRecordsPerFlush)
            queued = 0;
    }
}
BENCHMARK(TelemetryMemcpyIntoRing);
} // namespace
