// ValueSet::GetFloat on a set of 32 float values against a hand-written strcmp loop over the
// same 32 names, in the same run. Each iteration looks up every name once, in set order, so
// a lookup scans half the set on average.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "BLP/Values/ValueSet.h"

namespace
{
constexpr int kCount = 32;

struct Fixture
{
    std::vector<std::unique_ptr<BLP::PackageString>> strings;
    std::vector<std::string> names;
    std::vector<const char*> plain; // the strcmp loop's names
    std::vector<float> plainValues;
    std::vector<std::string> queries; // separate copies: no pointer equality shortcut
    BLP::ValueSet set;

    Fixture()
    {
        for (int i = 0; i < kCount; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "Parameter%02d", i);
            names.emplace_back(name);
        }
        for (int i = 0; i < kCount; ++i)
        {
            strings.push_back(std::make_unique<BLP::PackageString>(names[size_t(i)].c_str()));
            auto* value = new BLP::FloatValue();
            value->m_pParamName = strings.back().get();
            value->m_fValue = float(i);
            set.AddValue(value);
            plain.push_back(names[size_t(i)].c_str());
            plainValues.push_back(float(i));
            queries.push_back(names[size_t(i)]);
        }
    }
};

Fixture& Shared()
{
    static Fixture s_fixture;
    return s_fixture;
}

void BM_ValueSetGetFloat(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const std::string& query : f.queries)
            sum += f.set.GetFloat(query.c_str(), -1.0f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ValueSetGetFloat);

float PlainLookup(const Fixture& f, const char* name, float fallback)
{
    for (size_t i = 0; i < f.plain.size(); ++i)
    {
        if (std::strcmp(f.plain[i], name) == 0)
            return f.plainValues[i];
    }
    return fallback;
}

void BM_StrcmpLoop(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const std::string& query : f.queries)
            sum += PlainLookup(f, query.c_str(), -1.0f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_StrcmpLoop);
} // namespace
