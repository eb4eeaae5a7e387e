// The leader head entry's index check over an entry of 32 render nodes (all 31 texture slots
// used), against a plain loop that reads the same index fields. Goal: the check costs at most
// twice the plain loop.
#include <benchmark/benchmark.h>

#include "BLP/Entries/EntryReflection.h"

namespace LeaderCheckBench
{
namespace
{
constexpr uint32_t kNodes = 32;

struct Fixture
{
    BLP::Package package;
    LeaderHeadPackageEntry entry;

    Fixture()
    {
        for (uint32_t i = 0; i < 4; ++i)
        {
            package.m_VBs.PushBack();
            package.m_IBs.PushBack();
        }
        for (uint32_t i = 0; i < 64; ++i)
            package.m_Blobs.PushBack();
        for (uint32_t n = 0; n < kNodes; ++n)
        {
            LeaderHeadPackageEntry::RenderNode& node = *entry.render_nodes.PushBack();
            node.h_vb = uint16_t(n % 4);
            node.h_ib = uint16_t((n + 1) % 4);
            node.n_tx_entries = LeaderHeadPackageEntry::kTextureSlots;
            for (uint32_t slot = 0; slot < LeaderHeadPackageEntry::kTextureSlots; ++slot)
                node.tx_entries[slot] = uint16_t((n + slot) % 64);
        }
    }
};

Fixture& Get()
{
    static Fixture s_fixture;
    return s_fixture;
}
} // namespace

void BM_LeaderCheckIndices(benchmark::State& state)
{
    Fixture& fixture = Get();
    for (auto _ : state)
    {
        bool ok = fixture.entry.CheckIndices(fixture.package);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_LeaderCheckIndices);

void BM_LeaderReadIndexFields(benchmark::State& state)
{
    Fixture& fixture = Get();
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (const LeaderHeadPackageEntry::RenderNode& node : fixture.entry.render_nodes)
        {
            sum += node.h_vb + node.h_ib;
            for (uint32_t slot = 0; slot < node.n_tx_entries; ++slot)
                sum += node.tx_entries[slot];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LeaderReadIndexFields);
} // namespace LeaderCheckBench
