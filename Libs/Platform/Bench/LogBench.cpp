// The common log path (file already open) against a bare pwrite of the same bytes, and a
// profile scope below its threshold against the four counter reads it is made of.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "Platform/Log.h"
#include "Platform/ProfileScope.h"
#include "Platform/Utf.h"

namespace
{

const char kLine[] = "[2024-01-01 00:00:00]\t bench line with sixty bytes of text\r\n"; // 60 bytes
static_assert(sizeof(kLine) - 1 == 60, "a 60-byte line");

std::string BenchFolder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/aurevant-logbench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return folder;
}

void BM_BarePwrite(benchmark::State& state)
{
    const std::string path = BenchFolder() + "/bare.log";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    off_t offset = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(::pwrite(fd, kLine, 60, offset));
        offset += 60;
    }
    ::close(fd);
    ::unlink(path.c_str());
}
BENCHMARK(BM_BarePwrite);

void BM_LogWriteN(benchmark::State& state)
{
    Platform::SetLogRoot(Platform::Utf8ToUtf16(BenchFolder()).c_str());
    Platform::LogWriteN(u"Bench.log", kLine, 60); // opens the file
    for (auto _ : state)
        Platform::LogWriteN(u"Bench.log", kLine, 60);
}
BENCHMARK(BM_LogWriteN);

void BM_FourClockReads(benchmark::State& state)
{
    timespec t;
    for (auto _ : state)
    {
        for (int i = 0; i < 4; ++i)
        {
            ::clock_gettime(CLOCK_MONOTONIC, &t);
            benchmark::DoNotOptimize(t);
        }
    }
}
BENCHMARK(BM_FourClockReads);

// The floor of a scope: the counter read at each end, nothing else.
void BM_TwoCounterReads(benchmark::State& state)
{
    for (auto _ : state)
    {
        const int64_t start = Platform::GetCounter();
        const int64_t end = Platform::GetCounter();
        benchmark::DoNotOptimize(start);
        benchmark::DoNotOptimize(end);
    }
}
BENCHMARK(BM_TwoCounterReads);

void BM_ProfileScopeBelowThreshold(benchmark::State& state)
{
    static std::atomic<uint64_t> counter{0};
    for (auto _ : state)
    {
        Platform::ProfileScope scope("bench", 1.0e9, &counter);
        benchmark::DoNotOptimize(&scope);
    }
}
BENCHMARK(BM_ProfileScopeBelowThreshold);

} // namespace
