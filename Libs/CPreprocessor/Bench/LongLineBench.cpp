// Memory of one very long text line: a 50 MiB line of shader-like code (without macros, with
// them, and with longer names) preprocessed in a child process, whose peak resident size is
// its own. The counters give the peak growth per source byte (the source itself included)
// and per output token; a token record is 40 bytes, so a line's cost is bound to its tokens.
// For the whole process: /usr/bin/time -v build/release/Libs/CPreprocessor/CPreprocessor_Bench
// --benchmark_filter=LongLine/<n>.
#include "CPreprocessor/CPreprocessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

constexpr size_t kLineBytes = size_t(50) << 20;

struct LineShape
{
    const char* definitions; // lines before the long one
    const char* fragment;    // repeated to fill the line
};

const LineShape kShapes[] = {
    {"", "float4 value = lerp(input.a, input.b, 0.5) + offset; "},
    {"#define MIX(a, b, t) lerp(a, b, t)\n#define HALF 0.5\n#define OFFSET offset\n",
     "float4 value = MIX(input.a, input.b, HALF) + OFFSET; "},
    // Longer names, fewer tokens per byte.
    {"#define SAMPLE_SHADOW(map, uv) map.SampleCmpLevelZero(shadowComparison, uv)\n",
     "float shadowFromCascade = SAMPLE_SHADOW(cascadeShadowMap, projectedCoordinates); "},
};

struct ChildReport
{
    uint64_t peakGrowth; // bytes
    uint64_t sourceBytes;
    uint64_t tokens;
    double milliseconds;
    bool ok;
};

uint64_t HighWaterMark()
{
    uint64_t kilobytes = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r"))
    {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %lu kB", &kilobytes) == 1)
                break;
        std::fclose(status);
    }
    return kilobytes * 1024;
}

// What a caller keeps of a run: the tokens and their texts.
struct KeptOutput
{
    KeptOutput()
    {
        pool.Init(nullptr);
        tokens.Init(&pool);
        strings.Init(nullptr);
    }
    ~KeptOutput()
    {
        strings.Release();
        pool.Release();
    }
    KeptOutput(const KeptOutput&) = delete;
    KeptOutput& operator=(const KeptOutput&) = delete;

    CPreprocessor::TokenPool pool;
    CPreprocessor::TokenList tokens;
    CPreprocessor::MemoryPool strings;
};

ChildReport RunOnce(const LineShape& shape)
{
    ChildReport report{};
    const uint64_t before = HighWaterMark();
    const size_t definitions = std::strlen(shape.definitions);
    const size_t fragment = std::strlen(shape.fragment);
    const size_t size = definitions + kLineBytes + 1;
    // The source buffer, as the compiler reads a file: the text and its terminator.
    char* text = static_cast<char*>(std::malloc(size + 1));
    std::memcpy(text, shape.definitions, definitions);
    // Whole fragments only (a call cut in two would be an error), blanks after the last.
    size_t at = definitions;
    for (; at + fragment <= definitions + kLineBytes; at += fragment)
        std::memcpy(text + at, shape.fragment, fragment);
    std::memset(text + at, ' ', definitions + kLineBytes - at);
    text[size - 1] = '\n';
    text[size] = 0;

    KeptOutput kept;
    const auto start = std::chrono::steady_clock::now();
    report.ok = CPreprocessor::Preprocess(text, "long.vyk", &kept.tokens, &kept.strings, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, 0);
    report.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    report.tokens = kept.tokens.m_nCount;
    report.sourceBytes = size;
    report.peakGrowth = HighWaterMark() - before;
    std::free(text);
    return report;
}

// In a child, so that the peak is this run's alone.
bool RunInChild(const LineShape& shape, ChildReport& report)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0)
    {
        const ChildReport own = RunOnce(shape);
        const ssize_t written = write(pipeEnds[1], &own, sizeof own);
        _exit(written == static_cast<ssize_t>(sizeof own) ? 0 : 1);
    }
    close(pipeEnds[1]);
    const bool got = child > 0 && read(pipeEnds[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return got;
}

void BM_LongLine(benchmark::State& state)
{
    const LineShape& shape = kShapes[state.range(0)];
    ChildReport report{};
    for (auto _ : state)
    {
        if (!RunInChild(shape, report) || !report.ok)
        {
            state.SkipWithError("the long line failed to preprocess");
            return;
        }
        state.SetIterationTime(report.milliseconds / 1000.0);
    }
    state.counters["peak_MiB"] = static_cast<double>(report.peakGrowth) / (1 << 20);
    state.counters["bytes_per_source_byte"] =
        static_cast<double>(report.peakGrowth) / static_cast<double>(report.sourceBytes);
    state.counters["bytes_per_token"] = static_cast<double>(report.peakGrowth) / static_cast<double>(report.tokens);
    state.counters["tokens"] = static_cast<double>(report.tokens);
}
BENCHMARK(BM_LongLine)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
