#include "Platform/Telemetry/Telemetry.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace Telemetry
{
namespace
{
std::atomic<uint64_t> g_sessionHash{0};

struct Recent
{
    std::mutex lock;
    std::deque<EventRecord> records;
};

Recent& GetRecent()
{
    static Recent recent;
    return recent;
}
} // namespace

void SetSessionHash(uint64_t hash)
{
    g_sessionHash.store(hash, std::memory_order_relaxed);
}

uint64_t GetSessionHash()
{
    return g_sessionHash.load(std::memory_order_relaxed);
}

bool QueueEvent(const EventRecord& record)
{
    Recent& recent = GetRecent();
    std::lock_guard<std::mutex> guard(recent.lock);
    if (recent.records.size() >= kRecentCapacity)
        recent.records.pop_front();
    recent.records.push_back(record);
    return true;
}

std::vector<EventRecord> GetRecentEvents()
{
    Recent& recent = GetRecent();
    std::lock_guard<std::mutex> guard(recent.lock);
    return std::vector<EventRecord>(recent.records.begin(), recent.records.end());
}

void ClearRecentEvents()
{
    Recent& recent = GetRecent();
    std::lock_guard<std::mutex> guard(recent.lock);
    recent.records.clear();
}
} // namespace Telemetry

extern "C" uint64_t EXP_GetTelemetrySessionHash()
{
    return Telemetry::GetSessionHash();
}
