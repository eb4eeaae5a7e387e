// Parsing a generated 2 MiB Vyk file from its token list, against walking the same list
// once with the lexer alone. The parse should cost at most three times the walk.
#include "CPreprocessor/TokenList.h"
#include "ShaderCompiler/Parser/VykLexer.h"
#include "ShaderCompiler/Parser/VykParser.h"

#include <benchmark/benchmark.h>
#include <string>

namespace
{

// Each round adds one of several kinds of definition, including an hlsl block with nested braces,
// so no single grammar rule dominates the parse.
std::string GeneratedSource()
{
    std::string text;
    // Tested only between rounds, so the text always ends on a complete definition, a little past
    // 2,097,152 bytes.
    for (int i = 0; text.size() < 2u * 1024 * 1024; ++i)
    {
        const std::string n = std::to_string(i);
        text += "global constantset CS" + n + " {\n  float4x4 m" + n +
                " : WORLD < string unit = \"m\"; >;\n"
                "  row_major float3x4 bones[64];\n  float4 tint, fog : FOG;\n};\n";
        text += "alphastate AS" + n + " { blendenable = true; srcblend = { ONE, ZERO }; ref = 3; bias = -0.5; }\n";
        text += "samplerset SS" + n + " { ZhqSampler s" + n + "; ZhqComparisonSampler c; };\n";
        text += "hlsl Code" + n +
                " { float4 main(float4 p : POSITION) : SV_Target { if (p.x > 0) { return p; } "
                "return float4(0, 0, 0, 1); } }\n";
        text +=
            "shaderpackage SP" + n + " { Draw : vertexshader = VS" + n + "; pixelshader = PS; labels = { a, b }; }\n";
    }
    return text;
}

struct Source
{
    Source()
    {
        text = GeneratedSource();
        pool.Init(nullptr);
        list.Init(&pool);
        list.AppendFromRange(text.data(), text.data() + text.size(), "bench.vyk", 1);
    }
    // Empties the list first, since it was initialised on the pool that is released next.
    ~Source()
    {
        list.Clear();
        pool.Release();
    }
    std::string text;
    CPreprocessor::TokenPool pool;
    CPreprocessor::TokenList list;
};

// Made on first use, before either timed loop begins, and then shared by both benchmarks.
Source& SharedSource()
{
    static Source source;
    return source;
}

void BM_VykLexTokenList(benchmark::State& state)
{
    Source& source = SharedSource();
    for (auto _ : state)
    {
        // NextToken takes no arguments and works on lexer state kept elsewhere, so every round
        // must point it at the start of the list again and choose the mode.
        VYK::ResetLexer(&source.list, "bench.vyk");
        VYK::Lexer().mode = VYK::LEXER_DEFINITION;
        int64_t count = 0;
        // Only -1 ends the walk; any other value counts as a token.
        while (VYK::NextToken() != -1)
            ++count;
        benchmark::DoNotOptimize(count);
    }
    VYK::DropLexerInput();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.text.size()));
}
BENCHMARK(BM_VykLexTokenList)->Unit(benchmark::kMillisecond);

void BM_VykParseTokenList(benchmark::State& state)
{
    Source& source = SharedSource();
    // The stack is shared by all rounds, whereas the arena is new in each, so the arena's
    // allocation and release are part of the parse time.
    VYK::resizable_array<VYK::ParseNode*> stack(32);
    for (auto _ : state)
    {
        VYK::chunked_allocator arena;
        VYK::ParseNode* tree = nullptr;
        // ParseFile returns true on failure. The tree starts as null in every round, so a result
        // from an earlier round cannot hide a missing one.
        if (VYK::ParseFile("bench.vyk", &tree, source.list, stack, arena) || !tree)
            state.SkipWithError("the generated source did not parse");
        benchmark::DoNotOptimize(tree);
        // Must follow the last use of the tree, which was parsed into this arena.
        arena.Release();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.text.size()));
}
BENCHMARK(BM_VykParseTokenList)->Unit(benchmark::kMillisecond);

} // namespace
