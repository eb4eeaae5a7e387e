// Configuring the terrain material set from the full art fixture (every layer, pieces,
// footprints, styles and lists, 32 materials), against walking the same collections and
// reading every value with no processing, in the same run. Goal: at most 3 x the walk.
#include "../Tests/ArtFixtures.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"

#include <benchmark/benchmark.h>

namespace
{
struct Art
{
    ArtFixtures::Fixture fixture;
    Art()
    {
        ArtFixtures::AddDefaultTerrainEntries(fixture.Blocks());
        if (!fixture.Load(ArtFixtures::DefaultTerrainArt()))
            std::abort();
    }
};

Art& GetArt()
{
    static Art s_Art;
    return s_Art;
}

// Every value of an element and of its children, by kind, as plainly as a reader could.
double ReadAll(const AssetObjects::ArtDefCollection& collection)
{
    double sum = 0;
    collection.ForEachElement([&](AssetObjects::ArtDefElement& element) {
        element.m_Fields.m_Values.ForEach([&](AssetObjects::Value* value) {
            if (value == nullptr)
                return;
            // Each value is found by name, as the reader finds it.
            const char* name = value->GetName();
            const AssetObjects::ValueSet& values = element.m_Fields;
            switch (value->m_eType)
            {
            case AssetObjects::ValueType::FLOAT:
                sum += values.GetFloat(name, 0.0f);
                break;
            case AssetObjects::ValueType::INT:
                sum += values.GetInt(name, 0);
                break;
            case AssetObjects::ValueType::BOOL:
                sum += values.GetBool(name, false) ? 1 : 0;
                break;
            case AssetObjects::ValueType::STRING:
                sum += values.GetString(name, "")[0];
                break;
            case AssetObjects::ValueType::BLP_ENTRY:
                sum += values.GetBLPEntry(name) != nullptr ? 1 : 0;
                break;
            case AssetObjects::ValueType::ARTDEF_REF:
                sum += values.GetArtDefReference(name) != nullptr ? 1 : 0;
                break;
            default:
                break;
            }
        });
        element.m_ChildCollections.ForEach([&](const AssetObjects::ArtDefCollection& child) { sum += ReadAll(child); });
    });
    return sum;
}

void BM_WalkFixtureCollections(benchmark::State& state)
{
    Art& art = GetArt();
    for (auto _ : state)
    {
        double sum = 0;
        for (const auto& entry : art.fixture.Set().m_Index)
            entry.second.ForEach([&](const AssetObjects::ArtDefCollection& c) { sum += ReadAll(c); });
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WalkFixtureCollections);

void BM_ConfigureMaterialSet(benchmark::State& state)
{
    Art& art = GetArt();
    TerrainMaterialSet set;
    for (auto _ : state)
    {
        set.Configure(art.fixture.Set());
        benchmark::DoNotOptimize(set.GetMaterialCount());
    }
}
BENCHMARK(BM_ConfigureMaterialSet);
} // namespace
