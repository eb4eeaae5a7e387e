// Recording 10,000 draws (64 bytes of constants each) into a stream whose node is sized for
// them, against a plain loop that copies the same draw records and constants into
// preallocated arrays. Recording should cost at most three times the plain copy, and a
// steady frame should allocate nothing (counted by the malloc wrappers below, which exist only
// outside sanitizer builds).
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/FrameLists.h"
#include "Graphics/NodePageSource.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define GRAPHICS_BENCH_COUNTS_ALLOCATIONS 1
namespace
{
long s_allocations = 0;
}
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void* malloc(size_t size)
{
    ++s_allocations;
    return __libc_malloc(size);
}
extern "C" int posix_memalign(void** out, size_t alignment, size_t size)
{
    ++s_allocations;
    *out = __libc_memalign(alignment, size);
    return *out != nullptr ? 0 : 12;
}
#endif

namespace
{

using namespace Graphics;

constexpr uint32_t kDraws = 10000;
constexpr uint16_t kConstantBytes = 64;

struct Recorder
{
    Recorder()
    {
        stream = CommandStream::Create(CommandStreamDesc{0, kDraws, kDraws * 256, 0, 4, 0, 0, 0, 0}, 0);
        for (uint32_t i = 0; i < kConstantBytes; ++i)
            constants[i] = static_cast<uint8_t>(i);
    }
    ~Recorder()
    {
        CommandStream::Destroy(stream);
        EndCommandFrame();
    }

    void Frame()
    {
        for (uint32_t i = 0; i < kDraws; ++i)
        {
            uint8_t* data = stream->AllocateConstantData(kConstantBytes);
            std::memcpy(data, constants, kConstantBytes);
            stream->Draw(1 + (i & 63), 1 + (i & 7), static_cast<uint16_t>(i & 3));
        }
        benchmark::DoNotOptimize(stream->GetDrawCount());
        // The frame end of a stream that submitted.
        stream->Reset();
        stream->GetNode()->Reset();
        NodePageSource::BeginFrame();
    }

    CommandStream* stream;
    uint8_t constants[kConstantBytes];
};

struct PlainCopy
{
    PlainCopy() : draws(kDraws), bytes(size_t(kDraws) * kConstantBytes)
    {
        for (uint32_t i = 0; i < kConstantBytes; ++i)
            constants[i] = static_cast<uint8_t>(i);
    }

    void Frame()
    {
        for (uint32_t i = 0; i < kDraws; ++i)
        {
            uint8_t* data = &bytes[size_t(i) * kConstantBytes];
            std::memcpy(data, constants, kConstantBytes);
            const DrawRecord draw{1 + (i & 63),
                                  0xFFFFFFFFu,
                                  0xFFFFFFFFu,
                                  static_cast<uint16_t>(i & 3),
                                  static_cast<uint16_t>(1 + (i & 7)),
                                  data,
                                  kConstantBytes,
                                  0,
                                  1,
                                  0};
            std::memcpy(&draws[i], &draw, sizeof(draw));
        }
        benchmark::DoNotOptimize(draws.data());
        benchmark::ClobberMemory();
    }

    std::vector<DrawRecord> draws;
    std::vector<uint8_t> bytes;
    uint8_t constants[kConstantBytes];
};

void BM_RecordDraws(benchmark::State& state)
{
    Recorder recorder;
    for (int i = 0; i < 4; ++i)
        recorder.Frame(); // every frame slot has its blocks
    for (auto _ : state)
        recorder.Frame();
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_RecordDraws);

void BM_PlainCopy(benchmark::State& state)
{
    PlainCopy plain;
    for (auto _ : state)
        plain.Frame();
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_PlainCopy);

// Both in one run, best of many frames each; fails when recording costs over three times the
// copy or a steady frame allocates.
void BM_RecordAgainstPlainCopy(benchmark::State& state)
{
#ifdef GRAPHICS_BENCH_COUNTS_ALLOCATIONS
    const long setupStart = s_allocations;
#endif
    Recorder recorder;
#ifdef GRAPHICS_BENCH_COUNTS_ALLOCATIONS
    // Shows the counter sees the stream's own allocations.
    state.counters["setup_allocations"] = static_cast<double>(s_allocations - setupStart);
#endif
    PlainCopy plain;
    for (int i = 0; i < 4; ++i)
        recorder.Frame();
    auto best = [](auto& work) {
        double fastest = 1e30;
        for (int i = 0; i < 50; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            work.Frame();
            const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
            fastest = elapsed.count() < fastest ? elapsed.count() : fastest;
        }
        return fastest;
    };
    double ratio = 0;
    long allocations = 0;
    for (auto _ : state)
    {
#ifdef GRAPHICS_BENCH_COUNTS_ALLOCATIONS
        const long before = s_allocations;
#endif
        const double recordUs = best(recorder);
#ifdef GRAPHICS_BENCH_COUNTS_ALLOCATIONS
        allocations = s_allocations - before;
#endif
        const double plainUs = best(plain);
        ratio = recordUs / plainUs;
        state.counters["record_us"] = recordUs;
        state.counters["plain_us"] = plainUs;
    }
    state.counters["ratio"] = ratio;
    state.counters["steady_allocations"] = static_cast<double>(allocations);
    if (ratio > 3.0)
        state.SkipWithError("recording costs more than three times the plain copy");
    if (allocations != 0)
        state.SkipWithError("a steady frame allocated");
}
BENCHMARK(BM_RecordAgainstPlainCopy)->Iterations(1)->Unit(benchmark::kMicrosecond);

} // namespace
