// Package::FindEntry over a 1,000-element entry map against a plain loop over an array of the
// same 1,000 hashes, in the same run. Each iteration looks up 64 hashes spread over the map, so
// a lookup scans half the map on average.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "BLP/Package/Hash.h"
#include "BLP/Package/Package.h"

namespace
{
constexpr uint32_t kCount = 1000;
constexpr uint32_t kQueries = 64;

struct Fixture
{
    BLP::Package package;
    std::vector<uint32_t> hashes;
    std::vector<BLP::PackageAssetEntry*> entries; // the plain loop's results
    std::vector<uint32_t> queries;

    Fixture()
    {
        for (uint32_t i = 0; i < kCount; ++i)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "Entry%04u", i);
            auto* entry = new BLP::PackageAssetEntry();
            entry->m_nNameHash = BLP::HashName(name);
            BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
            element.nNameHash = entry->m_nNameHash;
            element.pEntry = entry;
            hashes.push_back(entry->m_nNameHash);
            entries.push_back(entry);
        }
        for (uint32_t q = 0; q < kQueries; ++q)
            queries.push_back(hashes[(q * 997u + 13u) % kCount]);
    }
};

Fixture& Shared()
{
    static Fixture s_fixture;
    return s_fixture;
}

void BM_PackageFindEntry(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (uint32_t query : f.queries)
            sum += reinterpret_cast<uintptr_t>(f.package.FindEntry(query));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_PackageFindEntry);

BLP::PackageAssetEntry* PlainLookup(const Fixture& f, uint32_t hash)
{
    for (size_t i = 0; i < f.hashes.size(); ++i)
    {
        if (f.hashes[i] == hash)
            return f.entries[i];
    }
    return nullptr;
}

void BM_PlainHashLoop(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (uint32_t query : f.queries)
            sum += reinterpret_cast<uintptr_t>(PlainLookup(f, query));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_PlainHashLoop);
} // namespace
