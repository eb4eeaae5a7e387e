// The generated header for a model of 500 constant sets and 100 packages against snprintf of
// the same number of rows into one flat buffer: the header should cost at most three times
// the plain formatting.
#include "ShaderCompiler/Tests/CppTestModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

using CppTestModel::AddVariables;
using CppTestModel::Variable;

struct BenchModel : CppTestModel::Model
{
    BenchModel()
    {
        // The kinds are dealt out in turn by i % 3, so 500 sets give 167 global, 167 mutable and
        // 166 dynamic ones.
        const uint32_t kinds[] = {VYK::kConstantSetGlobal, VYK::kConstantSetMutable, VYK::kConstantSetDynamic};
        std::vector<VYK::ConstantSet*> sets;
        for (int i = 0; i < 500; ++i)
        {
            VYK::ConstantSet* set = AddConstantSet(Keep("CS_Constants" + std::to_string(i)), kinds[i % 3]);
            AddVariables(set, {Variable(Keep("vPosition" + std::to_string(i)), VYK::kTypeFloat, 1, 4),
                               Variable(Keep("mWorld" + std::to_string(i)), VYK::kTypeFloat, 4, 4, 1, 1),
                               Variable(Keep("fScale" + std::to_string(i)))});
            sets.push_back(set);
        }
        for (int i = 0; i < 100; ++i)
        {
            VYK::ShaderPackage* package = AddShaderPackage(Keep("Package" + std::to_string(i)));
            // Package i links sets i * 5 to i * 5 + 4, so package 99 ends at set 499 and each set
            // is linked exactly once. More packages or more sets per package would index past the
            // 500 sets.
            for (int s = 0; s < 5; ++s)
                package->linkedSets.constantSets.Append(sets[size_t(i * 5 + s)]);
            AddMethod(package->methods, "Draw");
            AddMethod(package->methods, "DrawShadow");
        }
    }
};

const BenchModel& Model()
{
    static const BenchModel model;
    return model;
}

// Builds a complete header just to count its newlines, so both benchmarks call it outside their
// timed loops.
size_t HeaderRows()
{
    const auto result = CppTestModel::BuildHeader(Model().set);
    return size_t(std::count(result.header.begin(), result.header.end(), '\n'));
}

void BM_WriteHeader(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto result = CppTestModel::BuildHeader(Model().set);
        benchmark::DoNotOptimize(result.header.data());
    }
    state.counters["rows"] = double(HeaderRows());
}
BENCHMARK(BM_WriteHeader)->Unit(benchmark::kMillisecond);

void BM_SnprintfRows(benchmark::State& state)
{
    const size_t rows = HeaderRows();
    // The longest possible row is 35 characters: 4 spaces, "CS_Constants", 3 digits, 4 for the tab
    // and " = ", up to 10 digits, then the comma and newline. At 64 bytes a row nothing is cut
    // off; the extra byte leaves room for the last terminator.
    std::vector<char> buffer(rows * 64 + 1);
    for (auto _ : state)
    {
        size_t at = 0;
        // snprintf returns the length without the terminator, so the next row overwrites it and
        // the buffer stays one continuous text.
        for (size_t i = 0; i < rows; ++i)
            at += size_t(std::snprintf(buffer.data() + at, buffer.size() - at, "    CS_Constants%u\t = %d,\n",
                                       unsigned(i % 500), int(i)));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_SnprintfRows)->Unit(benchmark::kMillisecond);

} // namespace
