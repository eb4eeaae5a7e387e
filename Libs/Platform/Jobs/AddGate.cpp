#include "Platform/Jobs/AddGate.h"

#include "Platform/Jobs/WorkerIndex.h"

#include <atomic>
#include <thread>

namespace Platform::JobsDetail::AddGate
{

namespace
{

// One count per worker index, each on a line of its own: adding a job takes no lock and
// writes no line another worker writes.
struct alignas(64) Holders
{
    std::atomic<int32_t> count{0};
};

constinit Holders g_holders[WorkerIndex::kMaxThreads];
constinit std::atomic<bool> g_open{false};

int32_t ShardOfThisThread()
{
    const int32_t index = WorkerIndex::Get();
    return index >= 0 && index < WorkerIndex::kMaxThreads ? index : 0;
}

} // namespace

// Both sides write first and read second, sequentially consistent: either the adder sees the
// gate closed, or Shutdown sees its count and waits for it.
Pass::Pass() : m_shard(ShardOfThisThread())
{
    std::atomic<int32_t>& count = g_holders[m_shard].count;
    count.fetch_add(1, std::memory_order_seq_cst);
    if (!g_open.load(std::memory_order_seq_cst))
    {
        count.fetch_sub(1, std::memory_order_release);
        m_shard = -1;
    }
}

Pass::~Pass()
{
    if (m_shard >= 0)
        g_holders[m_shard].count.fetch_sub(1, std::memory_order_release);
}

void Open()
{
    g_open.store(true, std::memory_order_seq_cst);
}

void CloseAndDrain()
{
    g_open.store(false, std::memory_order_seq_cst);
    for (Holders& holders : g_holders)
    {
        while (holders.count.load(std::memory_order_seq_cst) != 0)
            std::this_thread::yield();
    }
}

} // namespace Platform::JobsDetail::AddGate
