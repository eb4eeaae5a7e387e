// The terrain build's structures from the default art: every builder once in its order (the
// cliff clutter twice), the cliffs cleared under a natural wonder that asks for it, and the
// cliff clutter of each style along its own edges, named by its foliage set.
#include "ArtFixtures.h"
#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainDatabases.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"
#include "Synthesis/HexMap.h"
#include "Synthesis/LogLines.h"
#include "Synthesis/MapPass.h"
#include "Synthesis/Pipeline.h"
#include "Synthesis/StructureStore.h"
#include "Synthesis/Structures/ElementSetBuilder.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace TerrainStructuresTests
{
using namespace ArtFixtures;

// Holds everything one structure build reads and writes. The build input points at this object's
// own map and slots, so a run has to stay where it was constructed; the unique_ptr and the
// declared destructor rule out copies and moves.
struct StructureRun
{
    // Declared first and therefore destroyed last, after the material set that is configured from
    // it.
    std::unique_ptr<Fixture> fixture = std::make_unique<Fixture>();
    TerrainMaterialSet set;
    std::vector<Synthesis::HexMapCell> cells;
    Synthesis::HexMap map;
    // The slots belong to the run, and the constructor passes their number on as
    // structureCapacity, so the two 32s have to change together.
    Synthesis::StructureSlot slots[32] = {};
    Synthesis::Input input;
    TerrainBuildParameters parameters;
    TerrainBuildMaterials materials;
    Synthesis::MapPassList passes{};
    Synthesis::AllocatorRef heap;
    Synthesis::LogLines log;

    // The default entries go in before the art is loaded, and the material set is configured only
    // after the load. The load is checked with EXPECT because gtest's ASSERT macros return from
    // the function, which a constructor does not allow.
    explicit StructureRun(const std::vector<std::string>& art = DefaultTerrainArt())
    {
        AddDefaultTerrainEntries(fixture->Blocks());
        EXPECT_TRUE(fixture->Load(art));
        set.Configure(fixture->Set());
        // Flat land with a cliff on every edge.
        cells.assign(12 * 10, Synthesis::HexMapCell{0, 0, 0, 0, 0x3F, {0, 0}});
        // The map borrows the cell vector's storage. Tests may overwrite cells in place, but
        // resizing the vector would leave this pointer dangling. The 0x3F in each cell sets six
        // bits, one for each edge of a hex.
        map = Synthesis::HexMap{12, 10, 0, cells.data()};
        input.hexMap = &map;
        input.structures = slots;
        input.structureCapacity = 32;
        materials.materialSet = &set;
    }
    // Structures are released here in the body, while the heap, input and material set they were
    // built with are still alive; the log goes last because the release step is handed it too.
    ~StructureRun()
    {
        TerrainBuildStepArgs args = Args();
        ReleaseStructures(args);
        log.Release();
    }
    // Bundles the run's members for one build step. Results are read back from the run afterwards,
    // such as input.structureCount and the log, and the destructor can make a fresh bundle for the
    // release.
    TerrainBuildStepArgs Args()
    {
        return TerrainBuildStepArgs{parameters, materials, input, passes, 0, heap, heap, log};
    }
    // Row-major lookup in rows of 12: column 5, row 4 is cell 53. Nothing checks the range, and
    // column 12 would give the first cell of the next row.
    Synthesis::HexMapCell& Hex(int32_t column, int32_t row) { return cells[static_cast<size_t>(row) * 12 + column]; }
    // Ids come back in slot order, so a test can check which structure was stored before another.
    std::vector<uint32_t> Ids() const
    {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < input.structureCount; ++i)
            ids.push_back(slots[i].id);
        return ids;
    }
    // Recovers the builder order from the log. The prefix "Structure: " is 11 characters long, and
    // the name runs from there to the next colon, so "Structure: IceSplines: ..." yields
    // "IceSplines".
    std::vector<std::string> StructureLines() const
    {
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < log.count; ++i)
        {
            std::string line = log.Line(i);
            // Searching backwards from position 0 can only match at the start of the line, which
            // makes this a prefix test.
            if (line.rfind("Structure: ", 0) == 0)
                lines.push_back(line.substr(11, line.find(':', 11) - 11));
        }
        return lines;
    }
};

TEST(TerrainStructuresTest, EveryBuilderRunsOnceInItsOrder)
{
    StructureRun run;
    TerrainBuildStepArgs args = run.Args();
    GenerateStructures(args);
    const std::vector<std::string> expected = {"NaturalWonderElementSet",
                                               "RiverSourceElementSet",
                                               "MountainElementSet",
                                               "CoastlineSplines",
                                               "CliffClutter",
                                               "CliffClutter",
                                               "IceSplines",
                                               "ShallowsHeightHexGrid",
                                               "LandHexHeightGrid",
                                               "MountainFeaturelines",
                                               "RiverFeaturelines"};
    EXPECT_EQ(run.StructureLines(), expected);
    const std::vector<uint32_t> ids = run.Ids();
    // Stops the test here if nothing was built, since front() on an empty vector is undefined.
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), 19u) << "the occupancy grid comes first";
    for (const uint32_t id : {20u, 21u, 10u, 1u, 2u, 17u, 18u})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    // The loop above has already shown both ids to be present, so this compares two real positions
    // and not the end iterator.
    EXPECT_LT(std::find(ids.begin(), ids.end(), 20u), std::find(ids.begin(), ids.end(), 21u));

    // Without a material set there is nothing to build from.
    StructureRun bare;
    bare.materials.materialSet = nullptr;
    TerrainBuildStepArgs none = bare.Args();
    GenerateStructures(none);
    EXPECT_EQ(bare.input.structureCount, 0u);
}

TEST(TerrainStructuresTest, ANaturalWonderThatRemovesCliffsClearsThemUnderItsBlockingHexes)
{
    StructureRun run;
    const std::vector<TerrainFootprint>& wonders = run.set.GetWonderFootprints();
    const auto crater =
        std::find_if(wonders.begin(), wonders.end(), [](const TerrainFootprint& f) { return f.flags2 & 1u; });
    ASSERT_NE(crater, wonders.end()) << "the default art has a wonder that removes cliffs";
    // The wonder's feature on hex (5, 4) and its six neighbours: the only place it fits.
    const int32_t q = 5 - (4 >> 1), r = 4;
    // Axial offsets of the centre and its six neighbours. The centre is q = 3, r = 4, and a column
    // is q + (r >> 1): {0, 1} gives column 5, row 5, while {0, -1} gives column 4, row 3.
    const int32_t ring[7][2] = {{0, 0}, {0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};
    for (const auto& d : ring)
        run.Hex(q + d[0] + ((r + d[1]) >> 1), r + d[1]).identifier = static_cast<int32_t>(crater->nameHash);
    TerrainBuildStepArgs args = run.Args();
    GenerateStructures(args);

    const Synthesis::StructureSlot* placed = nullptr;
    for (uint32_t i = 0; i < run.input.structureCount; ++i)
        if (run.slots[i].id == 20)
            placed = &run.slots[i];
    ASSERT_NE(placed, nullptr);
    ASSERT_EQ(placed->payload.placements.count, 1u);
    // The record is read only after the count is known to be 1. Its position is axial, so the
    // expected q is 3 although the hex lies in column 5.
    const auto& element = *static_cast<const Synthesis::PlacedElement*>(placed->payload.placements.records);
    EXPECT_EQ(element.q, q);
    EXPECT_EQ(element.r, r);
    uint32_t cleared = 0;
    for (int32_t row = 0; row < 10; ++row)
        for (int32_t column = 0; column < 12; ++column)
        {
            // Uses the same axial-to-column conversion as the placement loop, so the expected
            // hexes are exactly those that were given the wonder's feature.
            const bool under = std::any_of(std::begin(ring), std::end(ring), [&](const auto& d) {
                return column == q + d[0] + ((r + d[1]) >> 1) && row == r + d[1];
            });
            // Checks both directions: hexes under the wonder lose all six cliff bits, and every
            // other hex keeps all of its own.
            EXPECT_EQ(run.Hex(column, row).cliffEdges, under ? 0 : 0x3F) << column << "," << row;
            cleared += run.Hex(column, row).cliffEdges == 0;
        }
    EXPECT_EQ(cleared, 7u);
}

// The default art with a clutter set on each cliff style: "Reeds" on the cliffs, "Boulders"
// (a foliage set of its own) on the dover style.
std::vector<std::string> CliffClutterArt()
{
    std::vector<std::string> art = DefaultTerrainArt();
    std::string& text = art.front();
    const auto addClutter = [&](const std::string& style, const std::string& foliage) {
        // The pattern ends with the closing quote and tag, so searching for "Cliff" cannot stop at
        // "CliffDover". It also requires the style's child collection to be empty, because that is
        // what gets replaced.
        const std::string bare = "<m_ChildCollections></m_ChildCollections><m_Name text=\"" + style + "\"/>";
        const size_t at = text.find(bare);
        // A failed ASSERT leaves only this lambda; the outer function carries on and returns art
        // without that clutter set.
        ASSERT_NE(at, std::string::npos) << style;
        const std::string clutter =
            Collection("ClutterSet", Element(style + "Rocks", Ref("ClutterSet", "FoliageSets", foliage) +
                                                                  Float("OffsetMin", 2.0f) + Float("OffsetMax", 4.0f)));
        text.replace(at, bare.size(),
                     "<m_ChildCollections>" + clutter + "</m_ChildCollections><m_Name text=\"" + style + "\"/>");
    };
    addClutter("Cliff", "Reeds");
    addClutter("CliffDover", "Boulders");
    // Has to match the default art's own Reeds element character for character, as it marks where
    // the Boulders set is inserted as its sibling.
    const std::string reeds = Element("Reeds", "", Collection("Plants", Element("Reed", Int("Count", 32))));
    const size_t at = text.find(reeds);
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the insertion is guarded separately.
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        text.insert(at + reeds.size(),
                    Element("Boulders", "", Collection("Plants", Element("Boulder", Int("Count", 64)))));
    return art;
}

// The instances of the structure `id` by group type.
std::vector<std::pair<uint32_t, uint32_t>> InstanceGroups(const StructureRun& run, uint32_t id)
{
    // Groups from every matching slot are appended without merging, so a type may appear more than
    // once. The slot's kind is tested before its payload is read as an instance list, and a list
    // with null groups adds nothing.
    std::vector<std::pair<uint32_t, uint32_t>> groups;
    for (uint32_t i = 0; i < run.input.structureCount; ++i)
        if (run.slots[i].id == id && run.slots[i].kind == Synthesis::PayloadKind::Instances)
        {
            const Synthesis::InstanceListPayload& list = run.slots[i].payload.instances;
            for (uint32_t g = 0; list.groups && g < list.groupCount; ++g)
                groups.emplace_back(list.groups[g].type, list.groups[g].count);
        }
    return groups;
}

// An island: the run's land with cliffs on every edge, ocean on the map's outer ring.
void MakeIsland(StructureRun& run)
{
    // Replaces the 40 border cells of the 12 by 10 map and leaves the inner 80 untouched, cliffs
    // included. It has to run before the structures are generated.
    for (int32_t row = 0; row < 10; ++row)
        for (int32_t column = 0; column < 12; ++column)
            if (row == 0 || row == 9 || column == 0 || column == 11)
                run.Hex(column, row) = Synthesis::HexMapCell{4, 10, 0, 0, 0, {0, 0}};
}

TEST(TerrainStructuresTest, EachCliffStyleScattersItsFoliageSetAlongItsOwnEdges)
{
    StructureRun run(CliffClutterArt());
    // Confirms that the edited art really produced one clutter set per style; otherwise the zero
    // counts expected further down could pass for the wrong reason.
    ASSERT_EQ(run.set.GetCoastStyle(1).clutterCount, 1u);
    ASSERT_EQ(run.set.GetCoastStyle(2).clutterCount, 1u);
    MakeIsland(run);
    TerrainBuildStepArgs args = run.Args();
    GenerateStructures(args);

    // The dover style is a cliff style: its edge class is tried first and takes every cliff
    // edge (channel 6), so the plain cliffs' channel 5 has no run.
    const auto dover = InstanceGroups(run, 6);
    ASSERT_FALSE(dover.empty()) << "the dover style's clutter follows its own channel";
    // Counts are summed because a group may be present and still hold no instances.
    uint32_t instances = 0;
    for (const auto& [type, count] : dover)
    {
        EXPECT_EQ(type, Platform::HashString("Boulders")) << "the group names its foliage set";
        instances += count;
    }
    EXPECT_GT(instances, 0u);
    // Passes both when channel 5 has no instance structure at all and when its groups are empty.
    for (const auto& [type, count] : InstanceGroups(run, 5))
        EXPECT_EQ(count, 0u) << type;

    // Without cliffs on the coast neither style scatters anything.
    StructureRun plain(CliffClutterArt());
    for (Synthesis::HexMapCell& cell : plain.cells)
        cell.cliffEdges = 0;
    MakeIsland(plain);
    TerrainBuildStepArgs plainArgs = plain.Args();
    GenerateStructures(plainArgs);
    for (const uint32_t id : {5u, 6u})
        for (const auto& [type, count] : InstanceGroups(plain, id))
            EXPECT_EQ(count, 0u) << id << " " << type;
}

// The clutter's lines in the terrain's feature lines are the lines the coastal waves crash
// against when their art names the clutter's foliage set.
TEST(TerrainStructuresTest, ACliffCoastsClutterLinesAreTheWavesCrashLines)
{
    StructureRun run(CliffClutterArt());
    MakeIsland(run);
    TerrainBuildStepArgs args = run.Args();
    GenerateStructures(args);
    Engine::TerrainFeaturelineDatabase lines;
    ASSERT_TRUE(lines.Initialize(1 << 20));
    TerrainDatabaseInput input;
    // The database input borrows the run's slots, so the run has to stay alive while the databases
    // are filled.
    input.structures = run.slots;
    input.structureCount = run.input.structureCount;
    // With identity transforms the grid and world coordinates coincide, so no placement or scale
    // enters the test.
    input.gridToWorld = ZhqMatrixRow::Identity();
    input.plotToGrid = ZhqMatrixRow::Identity();
    input.gridWidth = 12;
    input.mapWidth = 12;
    input.mapHeight = 10;
    FillTerrainDatabases(input, lines, nullptr, nullptr, nullptr, run.heap, run.log);
    const Engine::SplineSet splines(&lines);
    int32_t cliffLines = 0;
    for (int32_t i = 0; i < splines.GetCount(); ++i)
        if (splines.GetKind(i) == CoastalWaves::CoastalWaveSystem::kCliffKind)
        {
            ++cliffLines;
            // A line's value carries the hash of its foliage set. It is cast to unsigned to
            // compare with the hash bit for bit.
            EXPECT_EQ(static_cast<uint32_t>(splines.GetValue(i)), Platform::HashString("Boulders")) << i;
        }
    // Without at least one cliff line, the "Boulders" case below would compare zero with zero and
    // prove nothing.
    ASSERT_GT(cliffLines, 0);

    const struct
    {
        const char* named;
        bool crashes;
    } cases[] = {{"Boulders", true}, {"Reeds", false}};
    for (const auto& c : cases)
    {
        CoastalWaves::WaveSettingsEntry settings;
        settings.waveLength = 160.0f;
        // The only difference between the two cases: the lines carry the Boulders hash, so naming
        // Reeds has to select none of them.
        settings.splineTypes = {Platform::HashString(c.named)};
        CoastalWaves::CoastalWaveSystem waves;
        waves.SetSettings({settings});
        waves.Create(&lines, nullptr, nullptr, nullptr, 0, {-1.0e9f, 1.0e9f, 1000.0f});
        // All or nothing: each cliff line becomes a crash line when the names match, and no other
        // kind of line may be counted.
        EXPECT_EQ(waves.GetCrashSplines().size(), c.crashes ? static_cast<size_t>(cliffLines) : 0u) << c.named;
        waves.Shutdown();
    }
}
} // namespace TerrainStructuresTests
