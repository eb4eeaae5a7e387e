/*
 * Times a write and read through the ring and the parsing of one full URI.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Network/RingBuffer.h"
#include "Network/Uri.h"
#include "Platform/Allocator.h"

namespace
{

// Producer and consumer on one thread: the cost of the copies and the free-count updates.
void BM_RingBufferWriteRead(benchmark::State& state)
{
    Network::RingBuffer ring(0x20000, Platform::GetDefaultAllocator());
    std::vector<char> chunk(static_cast<size_t>(state.range(0)), 'r');
    std::vector<char> out(chunk.size());
    for (auto _ : state)
    {
        // The read takes out all that was written, so each round starts empty. Both sizes divide
        // the 131072-byte ring evenly (2048 and 16 rounds), so no copy is split at its end.
        ring.Write(chunk.data(), chunk.size());
        benchmark::DoNotOptimize(ring.Read(out.data(), out.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_RingBufferWriteRead)->Arg(64)->Arg(8192);

void BM_UriParse(benchmark::State& state)
{
    for (auto _ : state)
    {
        Network::Uri uri("tcp://user:pw@tuner.local:4318/a/b?x=1#top");
        benchmark::DoNotOptimize(uri.m_uiPort);
    }
}
BENCHMARK(BM_UriParse);

} // namespace
