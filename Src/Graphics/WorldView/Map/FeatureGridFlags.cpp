// The per-plot feature-grid words and the two gameplay-database facts they need.
#include "Graphics/WorldView/Map/TerrainDescriptionGrid.h"
#include "Graphics/WorldView/Map/WorldViewTranslate.h"

namespace
{
// Library direction d sets bit kCrossingBits[d].
constexpr uint32_t kCrossingBits[6] = {1, 3, 5, 4, 0, 2};

// A hash without a row counts as false, just like a row that holds 0. The cast to a signed key
// matches the one used when ReadTerrainTypeFacts fills the maps.
bool Fact(const Types::ArrayMap<int32_t, int32_t, 16>& map, uint32_t hash)
{
    const int32_t* value = map.Find(static_cast<int32_t>(hash));
    return value && *value != 0;
}
} // namespace

// Replaces the contents of all three maps. Terrain rows are read as key, mountain, water and
// feature rows as key, fresh water; shorter rows are skipped.
void ReadTerrainTypeFacts(const GameplayQueryRows& terrains, const GameplayQueryRows& features, TerrainTypeFacts& facts)
{
    facts.mountain.Clear();
    facts.water.Clear();
    facts.freshWater.Clear();
    for (const std::vector<int64_t>& row : terrains)
        if (row.size() >= 3)
        {
            // Narrowing keeps the low 32 bits, so a hash stored as 4294967295 or as -1 reaches the
            // same key.
            const int32_t key = static_cast<int32_t>(row[0]);
            facts.mountain.Set(key, row[1] != 0 ? 1 : 0);
            facts.water.Set(key, row[2] != 0 ? 1 : 0);
        }
    for (const std::vector<int64_t>& row : features)
        if (row.size() >= 2)
            facts.freshWater.Set(static_cast<int32_t>(row[0]), row[1] != 0 ? 1 : 0);
}

void BuildFeatureGridFlags(const TerrainMapInput& input, const TerrainTypeFacts& facts,
                           const WorldViewTranslate& translate, FeatureGridFlags& out)
{
    const size_t count = static_cast<size_t>(input.width > 0 ? input.width : 0) *
                         static_cast<size_t>(input.height > 0 ? input.height : 0);
    // Both arrays get their full size before the early return, so without plots or types the
    // result is all zeros. A negative width or height gives a count of 0.
    out.words.assign(count, 0);
    out.second.assign(count, 0);
    if (!input.plots || input.plots->size() < count || !input.types)
        return;
    const GameplayTypes& types = *input.types;
    for (size_t i = 0; i < count; ++i)
    {
        const WorldViewPlotInfo& plot = (*input.plots)[i];
        const int32_t terrain = plot.terrain >= 0 && plot.terrain < types.Count(kKindTerrains) ? plot.terrain : -1;
        const int32_t feature = plot.feature >= 0 && plot.feature < types.Count(kKindFeatures) ? plot.feature : -1;
        uint32_t word = 0;
        for (int32_t d = 0; d < 6; ++d)
            if (plot.crossing[d])
                word |= 1u << kCrossingBits[d];
        // River and cliff entries 0, 1 and 2 belong to edges 0, 5 and 4, so the river bits are 6 +
        // 0, 6 + 5 and 6 + 4. Each river entry sets its bit for one flow value alone.
        if (plot.river[0] && plot.flow[0] == 0)
            word |= 1u << 6;
        if (plot.river[1] && plot.flow[1] == 1)
            word |= 1u << 11;
        if (plot.river[2] && plot.flow[2] == 2)
            word |= 1u << 10;
        uint8_t second = 0;
        if (plot.cliff[0])
            second |= 1u << 0;
        if (plot.cliff[1])
            second |= 1u << 5;
        if (plot.cliff[2])
            second |= 1u << 4;
        const uint32_t featureHash = feature != -1 ? types.Hash(kKindFeatures, feature) : 0u;
        const uint32_t terrainHash = terrain != -1 ? types.Hash(kKindTerrains, terrain) : 0u;
        if (plot.lake || (feature != -1 && Fact(facts.freshWater, featureHash)))
            word |= 1u << 26;
        // A natural wonder keeps kind 0 in bits 24 and 25, whatever its terrain is.
        const bool wonder =
            feature != -1 && input.art && input.art->IsNaturalWonder(types.NameHash(kKindFeatures, feature));
        if (!wonder)
        {
            // Water is tested before mountain, so a terrain with both facts gets 1. An unknown
            // terrain stays 2.
            uint32_t ground = 2u; // neither water nor mountain
            if (terrain != -1 && Fact(facts.water, terrainHash))
                ground = 1u;
            else if (terrain != -1 && Fact(facts.mountain, terrainHash))
                ground = 3u;
            word |= ground << 24;
        }
        if (terrain != -1 && translate.GetTerrainSnow(terrain) != 0)
            word |= 1u << 27;
        out.words[i] = word;
        out.second[i] = second;
    }
}
