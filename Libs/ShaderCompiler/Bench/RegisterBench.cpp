// Register allocation for 2,000 texture sets bound in 500 packages (eight each, a fixed
// random choice) against building the same neighbour lists alone: allocation (sort, maps and
// the free-run search) should cost at most three times the neighbour lists.
#include "ShaderCompiler/Model/Records.h"
#include "ShaderCompiler/Registers/Registers.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

constexpr int kSets = 2000;
constexpr int kPackages = 500;
// 500 packages of eight make 4,000 places for 2,000 sets, so a set is bound in two packages on
// average.
constexpr int kSetsPerPackage = 8;

struct Model
{
    VYK::resizable_array<VYK::TextureSet*> sets;
    std::vector<VYK::resizable_array<VYK::TextureSet*>> packages;

    Model() : packages(kPackages)
    {
        for (int i = 0; i < kSets; ++i)
        {
            VYK::TextureSet* set = VYK::NewRecord<VYK::TextureSet>();
            set->name = "set";
            set->variables.Append(VYK::SetVariable());
            sets.Append(set);
        }
        // The fixed seed gives both benchmarks the same packages, so they link the same
        // neighbours.
        std::mt19937 random(20261219);
        // A repeated draw leaves Count unchanged and is drawn again, so each package ends with
        // eight distinct sets. This terminates only while kSets is at least kSetsPerPackage.
        for (auto& package : packages)
            while (package.Count() < kSetsPerPackage)
                package.AddUnique(sets[random() % kSets]);
    }
    // Packages only borrow the pointers; each set is released once, through the full list.
    ~Model()
    {
        for (VYK::TextureSet* set : sets)
            VYK::ReleaseDefinition(set);
    }

    // Undoes what linking and allocation write, so every round starts alike. Both benchmarks pay
    // for it.
    void Reset()
    {
        for (VYK::TextureSet* set : sets)
        {
            set->neighbours.Clear();
            set->registers = VYK::RegisterRange();
        }
    }
    void Link()
    {
        for (auto& package : packages)
            VYK::LinkPackageSets(package);
    }
};

void BM_NeighbourLists(benchmark::State& state)
{
    Model model;
    for (auto _ : state)
    {
        model.Reset();
        model.Link();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NeighbourLists)->Unit(benchmark::kMicrosecond);

void BM_NeighbourListsAndAllocation(benchmark::State& state)
{
    Model model;
    for (auto _ : state)
    {
        model.Reset();
        model.Link();
        // True means failure. Linking has to come first, as allocation depends on the neighbour
        // lists.
        if (VYK::AllocateTextureSetRegisters(model.sets))
            state.SkipWithError("allocation failed");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NeighbourListsAndAllocation)->Unit(benchmark::kMicrosecond);

} // namespace
