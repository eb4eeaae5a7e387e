// The fog-of-war asset check over one asset of 1,000 batches, against a plain loop that reads
// the same batches' index fields. Goal: the check costs at most twice the plain loop.
#include <benchmark/benchmark.h>

#include "BLP/Entries/ModelPackageReflection.h"

namespace FOWCheckBench
{
namespace
{
constexpr uint32_t kBatches = 1000;

struct Fixture
{
    ModelPackage package;

    Fixture()
    {
        // These counts match the remainders used for the batches: two vertex buffers and T-buffers
        // for i % 2, three index buffers for i % 3. The fixed indices 1 and 2 below are in range
        // as well.
        for (uint32_t i = 0; i < 2; ++i)
        {
            package.m_VBs.PushBack();
            package.m_TBuffers.PushBack();
        }
        for (uint32_t i = 0; i < 3; ++i)
            package.m_IBs.PushBack();
        package.m_Textures.PushBack();
        FOWMeshVisSystem::PackageData& fow = package.m_FOWPackage;
        fow.Materials.PushBack()->nBaseTexture_ID = 0;
        // Batches with an odd i use this second material, so half of them have bNoFins set.
        fow.Materials.PushBack()->bNoFins = 1;
        fow.GeoAABBs.PushBack(FOWMeshVisSystem::PackageAABB{});
        fow.Batches.Reserve(kBatches, true);
        for (uint32_t i = 0; i < kBatches; ++i)
        {
            FOWMeshVisSystem::PackageBatch& batch = *fow.Batches.PushBack();
            batch.nVBBigData_ID = i % 2;
            batch.nIBBigData_ID = i % 3;
            batch.nMaterialIndex = i % 2;
            // The counts vary so that batches differ: i = 4 has no wing triangles but one fin
            // triangle, i = 3 has three wing triangles and no fins, and i = 12 has neither.
            batch.nWingTriangleCount = i % 4;
            batch.nWingsIB_ID = 1;
            batch.nWingsTBuffer_ID = i % 2;
            batch.nFinTriangleCount = i % 3;
            batch.nFinsIB_ID = 2;
            batch.nFinsTBuffer_ID = 1;
        }
        // A single asset counts all the batches, so one CheckAsset call is one iteration's work.
        fow.Assets.PushBack()->nBatchCount = kBatches;
    }
};

Fixture& Get()
{
    static Fixture s_fixture;
    return s_fixture;
}
} // namespace

void BM_CheckAsset(benchmark::State& state)
{
    Fixture& fixture = Get();
    const FOWMeshVisSystem::PackageData& fow = fixture.package.m_FOWPackage;
    for (auto _ : state)
    {
        bool ok = fow.CheckAsset(fixture.package, fow.Assets[0]);
        benchmark::DoNotOptimize(ok);
    }
    // Both benchmarks count batches as items, so their rates compare directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatches);
}
BENCHMARK(BM_CheckAsset);

// What any reader of the batches does anyway: every index field once.
void BM_ReadIndexFields(benchmark::State& state)
{
    Fixture& fixture = Get();
    const FOWMeshVisSystem::PackageData& fow = fixture.package.m_FOWPackage;
    for (auto _ : state)
    {
        // The sum only keeps the reads from being dropped; being unsigned, it may wrap without
        // harm.
        uint32_t sum = 0;
        const FOWMeshVisSystem::PackageBatch* batch = fow.Batches.Data();
        for (uint32_t i = 0; i < kBatches; ++i)
        {
            sum += batch[i].nVBBigData_ID + batch[i].nIBBigData_ID + batch[i].nMaterialIndex + batch[i].nGeoIndex +
                   batch[i].nWingsIB_ID + batch[i].nWingsTBuffer_ID + batch[i].nFinsIB_ID + batch[i].nFinsTBuffer_ID;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatches);
}
BENCHMARK(BM_ReadIndexFields);
} // namespace FOWCheckBench
