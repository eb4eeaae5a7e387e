// Each pair runs the same work in one run (run by hand, best from build/release):
//   PoolAllocateFree  vs MallocFree      48-byte blocks, 64 live at a time
//   MapFind           vs StdMapFind      1,000 static-string keys, every key looked up
// The pool takes a recursive lock per call where glibc's small-block cache takes none.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Tamber/Framework/MapImpl.h"
#include "Tamber/Framework/PoolAllocator.h"

namespace {

constexpr int kLive = 64;
constexpr int kKeys = 1000;

void PoolAllocateFree(benchmark::State& state)
{
    tamber::PoolAllocator<48, 64> pool;
    void* blocks[kLive];
    for (auto _ : state) {
        for (void*& block : blocks)
            block = pool.allocate();
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            pool.deallocate(block);
    }
    state.SetItemsProcessed(state.iterations() * kLive);
    pool.compact();
}
BENCHMARK(PoolAllocateFree);

void MallocFree(benchmark::State& state)
{
    void* blocks[kLive];
    for (auto _ : state) {
        for (void*& block : blocks)
            block = std::malloc(48);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            std::free(block);
    }
    state.SetItemsProcessed(state.iterations() * kLive);
}
BENCHMARK(MallocFree);

std::vector<std::string> KeyTexts()
{
    std::vector<std::string> texts;
    for (int i = 0; i < kKeys; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "field%04uName", (i * 7919u) % 10007u);
        texts.emplace_back(text);
    }
    return texts;
}

void MapFind(benchmark::State& state)
{
    const std::vector<std::string> texts = KeyTexts();
    std::vector<tamber::staticstring> keys;
    keys.reserve(texts.size());
    tamber::map<tamber::staticstring, int> map;
    for (size_t i = 0; i < texts.size(); ++i) {
        keys.emplace_back(texts[i].c_str());
        map.insertOrAssign(keys.back(), static_cast<int>(i));
    }
    for (auto _ : state)
        for (const tamber::staticstring& key : keys)
            benchmark::DoNotOptimize(map.find(key, true));
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(MapFind);

void StdMapFind(benchmark::State& state)
{
    const std::vector<std::string> texts = KeyTexts();
    std::map<std::string, int> map;
    for (size_t i = 0; i < texts.size(); ++i)
        map[texts[i]] = static_cast<int>(i);
    for (auto _ : state)
        for (const std::string& key : texts)
            benchmark::DoNotOptimize(map.find(key));
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(StdMapFind);

} // namespace
