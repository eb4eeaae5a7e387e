// The unit update with 1,000 units on the map of which 20 move each frame, against the update
// with 20 units in all that all move: only changed units post instance updates, so the first
// should cost at most about twice the second. Reads the base art's warrior; run from the
// repository's root.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Platform/TextHash.h"
#include "XMLSerialization/Document.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace
{
// Loads unit definitions from the art file, puts visible units on an 80 by 50 grid and times one
// UnitContext update per iteration. LoadBaseArt parses the file and configures the definitions;
// UnitUpdate does the setup, the timed loop and the teardown. The two entry points differ only in
// the unit counts they pass, and ids 1 to the changed count are the ones that move.
bool LoadBaseArt(UnitArtDefinitions& art)
{
    std::ifstream in("Data/Base/ArtDefs/Units.artdef", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    std::vector<char> buffer(body.begin(), body.end());
    // Parse gets no length, so this zero marks the end of the text.
    buffer.push_back(0);
    XMLSerialization::Document document;
    XML::Element root;
    XMLSerialization::ReadContext context;
    AssetObjects::ArtDefSet incoming, set;
    if (!document.Parse(buffer.data()) || !document.GetRootElement(root) ||
        !AssetObjects::ReadArtDefSet(incoming, root, context))
        return false;
    AssetObjects::AssignIds(incoming, &AssetObjects::HashName);
    AssetObjects::MergeInto(incoming, set);
    art.Configure(set);
    return !art.UnitTypes().empty();
}

void UnitUpdate(benchmark::State& run, uint64_t total, uint64_t changed)
{
    Graphics::ModelVisSystem models;
    models.Init(nullptr, nullptr, nullptr);
    UnitArtDefinitions art;
    if (!LoadBaseArt(art))
    {
        run.SkipWithError("no base unit art: run from the repository's root");
        return;
    }
    // Holds pointers to the art and models, so it is declared after them and destroyed first.
    Graphics::UnitContext units;
    units.Load(&art, &models);
    WorldGrid grid;
    WorldGrid::Init(grid, {80, 50}, false, 64);
    units.Create(UnitMapTransforms::FromGrid(grid, 80, 50, false), {}, {});
    for (uint64_t id = 1; id <= total; ++id)
    {
        // The plot key has x in the low 32 bits and y in the high ones: id 1000 stands at x 40, y
        // 12.
        units.AddUnit(0, id, (id % 80) | ((id / 80 % 50) << 32), Platform::HashString("UNIT_WARRIOR"), 0, 0, 0, 0, 0,
                      0);
        units.SetVisible(0, id, true);
    }
    for (int i = 0; i < 20; ++i) // past the fades
    {
        units.Update(0, 0.1f);
        models.UpdateVises();
    }
    float offset = 0.0f;
    for (auto _ : run)
    {
        // Runs 1 to 11, then 0, so no frame repeats the offset before it and each moved unit
        // really changes.
        offset = offset > 10.0f ? 0.0f : offset + 1.0f;
        for (uint64_t id = 1; id <= changed; ++id)
            units.MoveUnit(0, id, offset, offset);
        units.Update(0, 0.016f);
        // The model system's own work stays out of the measured time.
        run.PauseTiming();
        models.UpdateVises();
        run.ResumeTiming();
    }
    units.Shutdown();
    models.UpdateVises();
}

void ThousandUnitsTwentyMoved(benchmark::State& run)
{
    UnitUpdate(run, 1000, 20);
}
void TwentyUnitsAllMoved(benchmark::State& run)
{
    UnitUpdate(run, 20, 20);
}
} // namespace

BENCHMARK(ThousandUnitsTwentyMoved)->Unit(benchmark::kMicrosecond);
BENCHMARK(TwentyUnitsAllMoved)->Unit(benchmark::kMicrosecond);
