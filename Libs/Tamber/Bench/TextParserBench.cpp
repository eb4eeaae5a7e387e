// The markup parser's walk over texts of many tags, one shape per benchmark, at sizes eight
// times apart: a linear walk reports O(N), a quadratic one O(N^2).
//   TextParser/<shape>/<tags>   create the parser over the text and pull every piece
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "Tamber/CInterface/TamberC.h"

namespace {

// By doubling: the texts run to megabytes.
std::string Repeat(const std::string& unit, size_t count)
{
    std::string text = unit;
    while (text.size() < unit.size() * count)
        text += text;
    text.resize(unit.size() * count);
    return text;
}

void ParseAll(benchmark::State& state, const std::string& markup)
{
    for (auto _ : state) {
        TextParserSegment* handle = TextParser_Create(markup.data(), markup.size());
        size_t pieces = 0;
        while (handle != nullptr && !handle->end && !TextParser_Next(handle))
            ++pieces;
        benchmark::DoNotOptimize(pieces);
        TextParser_Destroy(&handle);
    }
    state.SetComplexityN(state.range(0));
}

void BM_TextParser_RepeatedStyleTags(benchmark::State& state)
{
    ParseAll(state, Repeat("$[bold]", state.range(0)) + "x");
}

void BM_TextParser_ToggledStyleTags(benchmark::State& state)
{
    ParseAll(state, Repeat("$[bold]$[-bold]", state.range(0) / 2) + "x");
}

void BM_TextParser_SegmentPerTag(benchmark::State& state)
{
    ParseAll(state, Repeat("a$[italic]b$[-italic]", state.range(0) / 2));
}

void BM_TextParser_LinkPerTag(benchmark::State& state)
{
    ParseAll(state, Repeat("$[link:t,u]", state.range(0)));
}

void BM_TextParser_NestedOpeners(benchmark::State& state)
{
    ParseAll(state, Repeat("$[", state.range(0)) + Repeat("]", state.range(0)));
}

void BM_TextParser_UnknownTags(benchmark::State& state)
{
    ParseAll(state, Repeat("$[x]", state.range(0)));
}

void BM_TextParser_Escapes(benchmark::State& state)
{
    ParseAll(state, Repeat("$$", state.range(0)));
}

} // namespace

BENCHMARK(BM_TextParser_RepeatedStyleTags)->Arg(6000)->Arg(48000)->Complexity();
BENCHMARK(BM_TextParser_ToggledStyleTags)->Arg(6000)->Arg(48000)->Complexity();
BENCHMARK(BM_TextParser_SegmentPerTag)->Arg(2000)->Arg(16000)->Complexity();
BENCHMARK(BM_TextParser_LinkPerTag)->Arg(600)->Arg(4800)->Complexity();
BENCHMARK(BM_TextParser_NestedOpeners)->Arg(250000)->Arg(2000000)->Complexity();
BENCHMARK(BM_TextParser_UnknownTags)->Arg(8000)->Arg(64000)->Complexity();
BENCHMARK(BM_TextParser_Escapes)->Arg(25000)->Arg(200000)->Complexity();
