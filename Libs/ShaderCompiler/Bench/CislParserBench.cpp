// Parsing a generated 200 KiB CISL text from its token list, against running the token
// reader alone over the same list (goal: at most three times the reading); and analysing
// the parsed text, against parsing it (goal: at most twice the parse).
#include "CPreprocessor/TokenList.h"
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/MessageSink.h"
#include "ShaderCompiler/Cisl/Parse.h"
#include "ShaderCompiler/Cisl/SemanticAnalyzer.h"
#include "ShaderCompiler/Cisl/TypeTable.h"
#include "ShaderCompiler/Cisl/TokenReader.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <string>

namespace
{

// Swallows messages and only counts them, so printing never enters a timing. The benchmarks judge
// success by the returned root or by Analyze, not by this count.
class QuietSink : public CISL::MessageSink
{
public:
    void InternalError(const char*, int, const char*) override { ++count; }
    void Error(const char*, int, const char*) override { ++count; }
    void Warning(const char*, int, const char*) override { ++count; }
    int count = 0;
};

// Calls only user functions and object methods, no intrinsics.
std::string GeneratedShader()
{
    // The globals are declared once, ahead of the loop, because every Shade function below refers
    // to albedo, linearSampler, tint and viewProjection.
    std::string text = "Texture2D<float4> albedo : register(t0);\nSamplerState linearSampler : register(s0);\n"
                       "cbuffer Frame : register(b0) { float4x4 viewProjection : packoffset(c0); float3 tint; };\n";
    // The size is tested only between rounds, so the text ends on a whole function and slightly
    // past 204,800 bytes. The round number in each name keeps the declarations distinct.
    for (int i = 0; text.size() < 200u * 1024; ++i)
    {
        const std::string n = std::to_string(i);
        text += "struct Out" + n + " { float4 position : SV_Position; float2 uv[2] : TEXCOORD0; };\n";
        // "(k) * 0.5" splits the parser for a token: a name in parentheses may start a cast.
        text += "float Weight" + n + "(float3 c, int k)\n{\n    return (c.x * 0.3 + c.y * 0.59 + c.z * 0.11) * (k + " +
                n + ") + (k) * 0.5;\n}\n";
        // Shade takes the struct and calls the Weight of its own round, so every name it uses is
        // already declared. "(float3)(sum.rgb * 2)" is a real cast, the counterpart of the "(k) *
        // 0.5" above.
        text +=
            "float4 Shade" + n + "(Out" + n +
            " input) : SV_Target\n{\n    float4 sum = 0;\n"
            "    for (int i = 0; i < 4; ++i)\n    {\n"
            "        sum += albedo.Sample(linearSampler, input.uv[0] + float2(i, 0) * 0.01) * Weight" +
            n +
            "(tint, i);\n    }\n"
            "    if (sum.a < 0.5 && sum.r > 0.1)\n        discard;\n    else\n        sum.rgb = (float3)(sum.rgb * 2);\n"
            "    Out" +
            n +
            " copy = input;\n"
            "    return sum * viewProjection._m00 + copy.position;\n}\n";
    }
    return text;
}

struct Source
{
    Source()
    {
        text = GeneratedShader();
        pool.Init(nullptr);
        list.Init(&pool);
        list.AppendFromRange(text.data(), text.data() + text.size(), "bench.cisl", 1);
    }
    // The list was initialised on the pool, so it is emptied before the pool is released.
    ~Source()
    {
        list.Clear();
        pool.Release();
    }
    std::string text;
    CPreprocessor::TokenPool pool;
    CPreprocessor::TokenList list;
};

// Built on the first call and shared by all the benchmarks here. Each calls it ahead of its loop,
// so generating and tokenising the text are not timed.
Source& SharedSource()
{
    static Source source;
    return source;
}

void BM_CislReadTokens(benchmark::State& state)
{
    Source& source = SharedSource();
    CISL::Arena arena;
    QuietSink sink;
    for (auto _ : state)
    {
        // A reader runs through the list once, so each round needs a new one that starts at Begin
        // again.
        CISL::TokenReader reader(source.list.Begin(), source.list.End(), arena, sink);
        int64_t count = 0;
        // A token has a positive code; zero or a negative value ends the count.
        while (reader.NextToken(nullptr, nullptr) > 0)
            ++count;
        benchmark::DoNotOptimize(count);
        // Inside the loop on purpose or not, the reset is timed here just as it is in
        // BM_CislParse, which keeps the two figures comparable.
        arena.Reset();
    }
    arena.Destroy();
    // Both this and BM_CislParse count the bytes of the source text, not tokens, so their
    // throughputs can be compared directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.text.size()));
}
BENCHMARK(BM_CislReadTokens)->Unit(benchmark::kMillisecond);

void BM_CislParse(benchmark::State& state)
{
    Source& source = SharedSource();
    CISL::Arena arena;
    QuietSink sink;
    // Lives outside the loop because the counters read it after the last round.
    CISL::ParseStatistics statistics;
    for (auto _ : state)
    {
        CISL::ParseNode* root = CISL::Parse(arena, source.list, sink, {nullptr, &statistics});
        // A generator change that the grammar rejects thus shows up as an error instead of a
        // plausible time.
        if (!root)
            state.SkipWithError("the generated shader did not parse");
        benchmark::DoNotOptimize(root);
        arena.Reset();
    }
    arena.Destroy();
    state.counters["splits"] = statistics.splits;
    state.counters["items"] = statistics.mostItems;
    state.counters["tokens"] = statistics.tokens;
    state.counters["reductions"] = statistics.reductions;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.text.size()));
}
BENCHMARK(BM_CislParse)->Unit(benchmark::kMillisecond);

// Both in turn in every iteration, so a loaded machine slows them alike: the counter
// "ratio" is the parse's time over the reading's, the goal's figure.
void BM_CislParseOverRead(benchmark::State& state)
{
    Source& source = SharedSource();
    CISL::Arena arena;
    QuietSink sink;
    double readSeconds = 0;
    double parseSeconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        {
            // The inner block ends the reader before the arena is reset under it.
            CISL::TokenReader reader(source.list.Begin(), source.list.End(), arena, sink);
            int64_t count = 0;
            while (reader.NextToken(nullptr, nullptr) > 0)
                ++count;
            benchmark::DoNotOptimize(count);
        }
        // Each half includes its own arena reset: this one falls before middle, the second before
        // end.
        arena.Reset();
        const auto middle = std::chrono::steady_clock::now();
        CISL::ParseNode* root = CISL::Parse(arena, source.list, sink);
        benchmark::DoNotOptimize(root);
        arena.Reset();
        const auto end = std::chrono::steady_clock::now();
        readSeconds += std::chrono::duration<double>(middle - start).count();
        parseSeconds += std::chrono::duration<double>(end - middle).count();
    }
    arena.Destroy();
    // A quotient of sums, not a mean of quotients: 2 s of reading and 5 s of parsing give 2.5,
    // within the goal of 3.
    state.counters["ratio"] = parseSeconds / readSeconds;
}
BENCHMARK(BM_CislParseOverRead)->Unit(benchmark::kMillisecond);

// Parse, then analyse the tree, in every iteration; "ratio" is the analysis's time over the
// parse's.
void BM_CislAnalyseOverParse(benchmark::State& state)
{
    Source& source = SharedSource();
    CISL::Arena arena;
    CISL::TypeTable types;
    QuietSink sink;
    // One analyzer and one type table serve all rounds, so their construction is not in the ratio;
    // only the arena is reset between trees.
    CISL::SemanticAnalyzer analyzer(arena, types, sink, CISL::Stage::Pixel);
    double parseSeconds = 0;
    double analyseSeconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        CISL::ParseNode* root = CISL::Parse(arena, source.list, sink);
        const auto middle = std::chrono::steady_clock::now();
        // The null test comes first, so Analyze never receives a missing tree.
        if (!root || !analyzer.Analyze(root))
            state.SkipWithError("the generated shader did not analyse");
        // Taken before the reset, which therefore counts towards neither time, unlike in
        // BM_CislParseOverRead.
        const auto end = std::chrono::steady_clock::now();
        arena.Reset();
        parseSeconds += std::chrono::duration<double>(middle - start).count();
        analyseSeconds += std::chrono::duration<double>(end - middle).count();
    }
    arena.Destroy();
    state.counters["ratio"] = analyseSeconds / parseSeconds;
}
BENCHMARK(BM_CislAnalyseOverParse)->Unit(benchmark::kMillisecond);

} // namespace
