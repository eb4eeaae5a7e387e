// Lexing a generated 4 MiB source into a token list, against a plain scan of the same buffer
// that only counts identifier starts; and exponential macro expansion by output size.
#include "CPreprocessor/CPreprocessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace CPreprocessor;

// Shader-like text: declarations, calls, arithmetic, literals of every kind.
const std::string& GeneratedSource()
{
    static const std::string source = [] {
        static const char* const lines[] = {
            "float4 position = mul(worldViewProjection, float4(input.position.xyz, 1.0f));\n",
            "    output.texCoord0 = input.uv * g_vScale.xy + g_vOffset.zw;\n",
            "if (lightCount > 0x10 && (flags & 0x3) != 0) { color += ambient * 0.25; }\n",
            "static const uint kSamples[4] = { 1u, 2u, 4u, 8u };\n",
            "#define SAMPLE(t, s, uv) t.Sample(s, uv)\n",
            "    half3 n = normalize(tangentToWorld[2].xyz) * 2.0h - 1.0e-3;\n",
            "    return saturate(dot(n, -g_vLightDirection) * shadow) ;\n",
            "$include \"common/lighting.vyk\" ;\n",
        };
        std::string text;
        uint32_t seed = 12345;
        while (text.size() < (4u << 20))
        {
            seed = seed * 1103515245u + 12345u;
            text += lines[(seed >> 16) % 8];
        }
        return text;
    }();
    return source;
}

// The baseline: one pass that counts where identifiers start.
size_t CountIdentifierStarts(const char* p, const char* end)
{
    auto isStart = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    auto isPart = [&](unsigned char c) { return isStart(c) || (c >= '0' && c <= '9'); };
    size_t count = 0;
    bool inWord = false;
    for (; p < end; ++p)
    {
        const auto c = static_cast<unsigned char>(*p);
        if (!inWord && isStart(c))
            ++count;
        inWord = isPart(c);
    }
    return count;
}

void BM_CountIdentifierStarts(benchmark::State& state)
{
    const std::string& source = GeneratedSource();
    for (auto _ : state)
        benchmark::DoNotOptimize(CountIdentifierStarts(source.data(), source.data() + source.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_CountIdentifierStarts)->Unit(benchmark::kMillisecond);

void BM_LexIntoTokenList(benchmark::State& state)
{
    const std::string& source = GeneratedSource();
    TokenPool pool;
    pool.Init(nullptr);
    TokenList list;
    list.Init(&pool);
    for (auto _ : state)
    {
        list.Clear(); // nodes are recycled, as the preprocessor's lists are after warm-up
        list.AppendFromRange(source.data(), source.data() + source.size(), "generated.vyk", 1);
        benchmark::DoNotOptimize(list.m_nCount);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
    state.counters["tokens"] = list.m_nCount;
    pool.Release();
}
BENCHMARK(BM_LexIntoTokenList)->Unit(benchmark::kMillisecond);

// What storing the tokens alone costs: the lexer's records (40 bytes each) written one after
// the other, as many as the source gives, with no lexing. The scan plus this is the floor
// any lexer filling these records reaches.
void WriteTokenRecords(std::vector<Token>& records, const char* begin)
{
    Token token{TokenKind::Identifier, begin, begin, "generated.vyk", 1, 0};
    for (size_t i = 0; i < records.size(); ++i)
    {
        token.m_pBegin = begin + i;
        token.m_pEnd = token.m_pBegin + 1;
        records[i] = token;
    }
    benchmark::ClobberMemory();
}

// The three jobs in turn in one run, best of several rounds each: the goal is lexing <= 2x the
// scan; "records_ratio" is the floor the record writes alone set.
void BM_LexToScanRatio(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::string& source = GeneratedSource();
    const char* begin = source.data();
    const char* end = begin + source.size();
    TokenPool pool;
    pool.Init(nullptr);
    TokenList list;
    list.Init(&pool);
    list.AppendFromRange(begin, end, "generated.vyk", 1);
    std::vector<Token> records(list.m_nCount);
    double bestLex = 1e30, bestScan = 1e30, bestRecords = 1e30;
    for (auto _ : state)
    {
        auto start = Clock::now();
        benchmark::DoNotOptimize(CountIdentifierStarts(begin, end));
        bestScan = std::min(bestScan, std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        list.Clear();
        list.AppendFromRange(begin, end, "generated.vyk", 1);
        benchmark::DoNotOptimize(list.m_nCount);
        bestLex = std::min(bestLex, std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        WriteTokenRecords(records, begin);
        bestRecords = std::min(bestRecords, std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["lex_ms"] = bestLex * 1e3;
    state.counters["scan_ms"] = bestScan * 1e3;
    state.counters["ratio"] = bestLex / bestScan;
    state.counters["records_ms"] = bestRecords * 1e3;
    state.counters["records_ratio"] = (bestScan + bestRecords) / bestScan;
    pool.Release();
}
BENCHMARK(BM_LexToScanRatio)->Iterations(20)->Unit(benchmark::kMillisecond);

class SilentReporter final : public ErrorReporter
{
public:
    void Error(const char*, uint32_t, const char*) override {}
    void Warning(const char*, uint32_t, const char*) override {}
};

// #define A0 x x, #define A1 A0 A0, ...: the output doubles per level; the cost should grow
// with the output alone.
void BM_ExponentialExpansion(benchmark::State& state)
{
    const auto levels = static_cast<uint32_t>(state.range(0));
    SilentReporter reporter;
    Preprocessor preprocessor;
    preprocessor.Init(nullptr, &reporter);
    // Every iteration expands in the same run: their output together is no run's.
    preprocessor.m_nMaxExpandedTokensPerRun = UINT64_MAX;
    std::vector<std::string> definitions;
    definitions.push_back("A0 x x");
    for (uint32_t i = 1; i < levels; ++i)
        definitions.push_back("A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1));
    TokenPool pool;
    pool.Init(nullptr);
    TokenList line, output;
    line.Init(&pool);
    output.Init(&pool);
    for (const std::string& definition : definitions)
    {
        line.Clear();
        line.AppendFromText(definition.c_str(), "bench.vyk", 1);
        preprocessor.DefineDirective(line.GetRange(), definition.c_str() + definition.size());
    }
    const std::string input = "A" + std::to_string(levels - 1);
    line.Clear();
    line.AppendFromText(input.c_str(), "bench.vyk", 2);
    for (auto _ : state)
    {
        output.Clear();
        if (!preprocessor.ExpandTokens(output, line.GetRange()))
        {
            state.SkipWithError("the expansion failed");
            break;
        }
        benchmark::DoNotOptimize(output.m_nCount);
    }
    state.SetComplexityN(output.m_nCount);
    state.counters["tokens"] = output.m_nCount;
    state.counters["tokens_per_second"] =
        benchmark::Counter(double(output.m_nCount), benchmark::Counter::kIsIterationInvariantRate);
    preprocessor.Release();
    pool.Release();
}
BENCHMARK(BM_ExponentialExpansion)->DenseRange(10, 20, 2)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

} // namespace
