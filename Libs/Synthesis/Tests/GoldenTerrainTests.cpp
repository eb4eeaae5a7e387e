// The fixture map through its structures and the terrain's first passes: the ID and height
// grids written as PGM pictures and compared with checked-in ones by a Python check, which also
// finds land, ice, shallows and mountains where the fixture map puts them; the same pictures on
// one job thread and on eight. When a change to a pass is meant, write the pictures again with
// AUREVANT_WRITE_TERRAIN_GOLDEN=1 and look at the difference.
#include "HexMapFixture.h"
#include "PassRunFixture.h"
#include "PythonCheck.h"

#include "Synthesis/Passes/ConstantHeightPass.h"
#include "Synthesis/Passes/FillIDPass.h"
#include "Synthesis/Passes/HeightFromHexGridPass.h"
#include "Synthesis/Passes/IDFromMaskPass.h"
#include "Synthesis/Passes/MountainHeightPass.h"
#include "Synthesis/Passes/PartitionMaskPass.h"
#include "Synthesis/Passes/RuleMaskPass.h"
#include "Synthesis/Structures/CoastSplineBuilder.h"
#include "Synthesis/Structures/HexHeightGridBuilder.h"
#include "Synthesis/Structures/MountainLineBuilder.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace GoldenTerrainTests
{
using namespace Synthesis;
using SynthesisTest::HeightCapturePass;

// The fixture's classes: 0 ocean, 1 coast, 2 grassland, 3 hills, 4 mountain, 5 ice, 6 lake, 7 desert.
constexpr uint32_t kLandClasses = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 7);
constexpr uint32_t kIceClass = 1u << 5, kWaterClasses = (1u << 0) | (1u << 6);
// Flags sit above the low byte and the identifiers inside it, so the two combine with |: kOcean |
// kWater is 0x2000002.
constexpr uint32_t kLand = 0x1000000, kWater = 0x2000000, kMountain = 0x4000000, kIce = 0x10000000;
constexpr uint32_t kOcean = 2, kGrass = 3, kGrassHigh = 4, kDesert = 11, kIceId = 16, kMountainId = 17;
constexpr float kCellsPerHex = 16.0f;

// Hex cube coordinates onto cell cube coordinates, 16 cells a hex.
ZhqMatrixRow HexToCells()
{
    // Hex (2, 3) becomes cell (32, 48). The third coordinate is dropped to 0, and the last row
    // keeps the identity's 1.
    ZhqMatrixRow m = ZhqMatrixRow::Identity();
    m.mRow0 = {kCellsPerHex, 0, 0, 0};
    m.mRow1 = {0, kCellsPerHex, 0, 0};
    m.mRow2 = {0, 0, 0, 0};
    return m;
}

// Owns everything one run needs. The store, the rule pass and the mountain profile point into this
// object's own arrays, so it must stay where it is once Build has run.
struct TerrainRun
{
    SynthesisTest::HexMapFixture fixture;
    std::unique_ptr<SynthesisTest::PassRun> run;
    StructureSlot slots[StructureStore::kCapacity] = {};
    StructureStore store;
    AllocatorRef heap;
    FillIDPass ocean;
    PartitionMaskPass land, ice;
    HeightFromHexGridPass shallowsHeight, landHeight;
    ConstantHeightPass iceHeight;
    MountainHeightPass mountains;
    RuleMaskPass flats;
    IDFromMaskPass final;
    HeightCapturePass heights;
    IdRule rules[2];
    float profile[3] = {0.0f, 0.6f, 1.0f};

    // Sets up the map first, then the structures, then the passes, since each stage uses the one
    // before. The ids given to the passes must match those the structures are stored under.
    // Returns false if the fixture does not load or the occupancy grid cannot be made.
    bool Build()
    {
        if (!fixture.Load(std::string(SYNTHESIS_TESTS_DIR) + "/Fixtures/structures_map.txt"))
            return false;
        // 384 x 256 cells, which at 16 cells a hex is 24 x 16 hexes.
        run = std::make_unique<SynthesisTest::PassRun>(Int2{24 * 16, 16 * 16}, fixture.map.width, fixture.map.height,
                                                       kCellsPerHex);
        run->cells = fixture.cells;
        // Taken after the assignment above, which may move the vector's storage. The structure
        // build copies run->map further down, so the pointer must be set by then.
        run->map.cells = run->cells.data();
        run->settings.minHeight = -25.0f;
        run->settings.maxHeight = 110.0f;
        run->settings.minApron = {64, 64};
        run->settings.tileSize = {128, 128};
        // The same mapping as toWorld in the descriptions below, so that passes and structures
        // agree on cell coordinates.
        run->input.parameters.matrices[1] = HexToCells();

        // The structures the passes read, built as the terrain build does, in cells.
        StructureBuildRecord build{};
        build.hexMap = run->map;
        for (ZhqMatrixRow& m : build.matrices)
            m = ZhqMatrixRow::Identity();
        store.slots = slots;
        StructureSlot* occupancy = store.Append(19, PayloadKind::ShortGrid);
        if (!occupancy || !MakeShortGrid(occupancy->payload.shortGrid, run->map.width, run->map.height, 0, heap))
            return false;
        static const uint32_t channels[1] = {4};
        static const EdgeClassRecord classes[1] = {{0xFFFFFFFFu, -1, 0}};
        static const float jitter[1][kJitterRecordFloats] = {
            {0.0f, 1.1f, 1.1f, 1.03f, 0.3f, 0.1f, 0.1f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f}};
        CoastDescription coast;
        coast.jitter = jitter;
        coast.jitterCount = 1;
        coast.rule.insideMask = kLandClasses;
        coast.rule.classAMask = 1u << 4;
        coast.rule.insetA = 0.1f;
        coast.rule.edgeClassCount = 1;
        coast.rule.edgeClasses = classes;
        coast.rule.channels = channels;
        coast.levels = 2;
        coast.toWorld = HexToCells();
        store.BuildCoastSplines(coast, build, heap, heap, nullptr, "CoastlineSplines");
        // Starting from the coast's description keeps its jitter, inset, levels and mapping. The
        // masks switch to ice, and the three ids must differ from the coast's because both sets
        // live in one store; the ice pass below reads 8 and 7.
        CoastDescription iceEdge = coast;
        iceEdge.rule.insideMask = kIceClass;
        iceEdge.rule.classAMask = kIceClass;
        iceEdge.copyId = 8;
        iceEdge.graphId = 7;
        iceEdge.chainIndexId = 9;
        store.BuildCoastSplines(iceEdge, build, heap, heap, nullptr, "IceSplines");
        ShallowsHeightDescription shallows;
        shallows.classMaskA = kWaterClasses;
        shallows.classMaskB = kLandClasses;
        shallows.valueA = -6.0f;
        shallows.valueB = -1.0f;
        shallows.valueInner = -18.0f;
        store.BuildShallowsHeightGrid(shallows, build, heap, heap, nullptr, "ShallowsHeightHexGrid");
        // Class 3 is hills and class 4 is mountain. Their 6.0 and 9.0 and the base of 3.5 lie on
        // either side of the 5.5 in the first flats rule.
        static const LandRule landRules[] = {{1u << 3, -1, 0, 6.0f}, {1u << 4, -1, 0, 9.0f}};
        LandHeightDescription landGrid;
        landGrid.classMask = kLandClasses;
        landGrid.baseValue = 3.5f;
        landGrid.ruleCount = 2;
        landGrid.rules = landRules;
        store.BuildLandHeightGrid(landGrid, build, heap, heap, nullptr, "LandHexHeightGrid");
        MountainDescription ridges;
        ridges.mountainMask = 1u << 4;
        ridges.blockingMask = kWaterClasses;
        ridges.levels = 2;
        ridges.toWorld = HexToCells();
        store.BuildMountainLines(ridges, build, heap, heap, nullptr, "MountainFeaturelines");
        // Taken after the last builder, because a slot appended later would not be in the copy.
        // The arrays behind the slots still belong to the store and live until the destructor.
        run->structures.assign(slots, slots + store.count);

        // The passes, with values of the test's own.
        ocean.value = kOcean | kWater;
        land.quadWidthShift = 3;
        land.hexClassMask = kLandClasses;
        land.conditionMask = 0xFFFFFFFFu;
        // A flag with a zero low byte: land has no identifier of its own yet. The land height,
        // mountain and flats settings below all look for this value, so they change together.
        land.setBits = kLand;
        land.offsetGraphId = 2;
        land.splineGraphId = 1;
        ice.quadWidthShift = 3;
        ice.hexClassMask = kIceClass;
        ice.conditionMask = 0xFFFFFFFFu;
        ice.setBits = kIceId | kIce;
        ice.offsetGraphId = 8;
        ice.splineGraphId = 7;
        shallowsHeight.cellId = kOcean | kWater;
        // Every class but 5, ice. Land classes are included beside the water ones, so ocean cells
        // lying in a land hex are covered too.
        shallowsHeight.hexClassMask1 = kWaterClasses | kLandClasses;
        shallowsHeight.hexClassMask2 = 0xFFFFFFFFu;
        shallowsHeight.gridId = 17;
        landHeight.cellId = kLand;
        landHeight.hexClassMask1 = kLandClasses;
        landHeight.hexClassMask2 = 0xFFFFFFFFu;
        landHeight.gridId = 18;
        // Repeats ice.setBits, since the constant height goes only to cells of exactly this value.
        iceHeight.cellId = kIceId | kIce;
        iceHeight.height = 4.0f;
        mountains.graphId = 11;
        mountains.cellId = kLand;
        mountains.mountainId = kMountainId | kMountain;
        mountains.heightScale = 30.0f;
        mountains.radius = 20.0f;
        // The profile runs from the edge of the reach to the ridge. With a radius of 20 and a
        // scale of 30, a cell on the ridge rises by 30, one 10 cells away by 0.6 * 30 = 18, and
        // one 20 away by nothing.
        mountains.profile = CurveTable{profile, 3};
        rules[0] = IdRule{kLandClasses, 0xFFFFFFFFu, kLandClasses,   0xFFFFFFFFu,       kLand, 0xFFFFFFFFu, kLand,
                          0xFFFFFFFFu,  5.5f,        kGrass | kLand, kGrassHigh | kLand};
        // Class 7 is also in kLandClasses, so desert hexes fall under both rules. The 1e30 lies
        // far above the map's top height of 110, and the second identifier is left 0.
        rules[1] = IdRule{1u << 7, 0xFFFFFFFFu, kLandClasses, 0xFFFFFFFFu,     kLand, 0xFFFFFFFFu,
                          kLand,   0xFFFFFFFFu, 1e30f,        kDesert | kLand, 0};
        flats.rules = rules;
        flats.ruleCount = 2;
        final.parameters.baseId = kGrass;
        final.parameters.flatIdA = final.parameters.flatIdB = 0xFFFFFFFFu; // none
        final.parameters.landBandMask1 = 0;
        // This is the flag the mountain pass sets through mountainId, so the altitude identifiers
        // depend on that pass having run.
        final.parameters.altitudeMask1 = kMountain;
        final.parameters.altitudeMask2 = 0xFFFFFFFFu;
        // 18 is a cell identifier here and has nothing to do with the height grid stored under id
        // 18.
        final.parameters.altitudeId1 = 18;
        final.parameters.altitudeHeight1 = 11.0f;
        final.parameters.altitudeId2 = 19;
        final.parameters.altitudeHeight2 = 14.0f;
        return true;
    }
    // Frees what Build put in the store, with the same heap, also when Build stopped early at the
    // occupancy grid.
    ~TerrainRun() { store.Release(heap); }

    bool Go(int32_t threads)
    {
        // The order matters. The fill and the partitions write the values that the height passes
        // match, and land must still be plain kLand for landHeight and mountains, so flats and
        // final give out identifiers only afterwards, with the heights in place. The capture comes
        // last to see the finished heights.
        return run->Go(
            {&ocean, &land, &ice, &shallowsHeight, &landHeight, &iceHeight, &mountains, &flats, &final, &heights},
            threads);
    }
};

// 8-bit IDs and 16-bit big-endian heights (quantised), row 0 first.
void WritePgm(const std::string& path, const std::vector<uint32_t>& values, Int2 size, bool wide)
{
    // Binary mode keeps the platform from changing bytes that happen to look like line ends.
    std::ofstream out(path, std::ios::binary);
    // In a PGM, a top value above 255 means two bytes a sample, high byte first; 255 means one.
    out << "P5\n" << size.x << " " << size.y << "\n" << (wide ? 65535 : 255) << "\n";
    for (const uint32_t v : values)
    {
        if (wide)
            out.put(static_cast<char>(v >> 8 & 0xFF));
        // For identifiers this drops the flags: kMountain | kMountainId is written as 17. A wide
        // 0x1234 goes out as 0x12, then 0x34.
        out.put(static_cast<char>(v & 0xFF));
    }
}

TEST(GoldenTerrainTest, TheFixtureMapsTerrainIsTheCheckedInOneOnAnyThreads)
{
    std::vector<uint32_t> firstIds, firstHeights;
    // One folder a process: several test runs (build trees) may share the temp folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("aurevant-golden-terrain-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // One thread goes first, so its result is the reference and the source of the pictures; the
    // run on eight threads is compared with it in memory, flags included.
    for (const int32_t threads : {1, 8})
    {
        SCOPED_TRACE(threads);
        // Built afresh in each round, so nothing captured or allocated by the first run can reach
        // the second.
        TerrainRun terrain;
        ASSERT_TRUE(terrain.Build());
        ASSERT_TRUE(terrain.Go(threads));
        HeightGrid quantiser;
        // Must repeat the minHeight and maxHeight set in Build. The range of 135 over 65,535 steps
        // makes one step about 0.002.
        quantiser.SetRange(-25.0f, 110.0f);
        std::vector<uint32_t> heights;
        for (const float h : terrain.heights.heights)
            heights.push_back(static_cast<uint32_t>(quantiser.Quantize(h)));
        const std::vector<uint32_t>& ids = terrain.run->capture.words;
        if (firstIds.empty())
        {
            firstIds = ids;
            firstHeights = heights;
            const Int2 size = terrain.run->capture.size;
            WritePgm((folder / "ids.pgm").string(), ids, size, false);
            WritePgm((folder / "heights.pgm").string(), heights, size, true);
        }
        EXPECT_EQ(ids, firstIds) << "the same identifiers on any number of threads";
        EXPECT_EQ(heights, firstHeights);
    }
    const std::string fixtures = std::string(SYNTHESIS_TESTS_DIR) + "/Fixtures/";
    // Only the variable's presence counts, whatever its value. The copy comes before the Python
    // check, which then compares the new pictures with themselves, so its match with the
    // checked-in ones says nothing in such a run.
    if (std::getenv("AUREVANT_WRITE_TERRAIN_GOLDEN"))
    {
        std::filesystem::copy_file(folder / "ids.pgm", fixtures + "terrain_ids.pgm",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(folder / "heights.pgm", fixtures + "terrain_heights.pgm",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::string output;
    // The script takes its arguments by position: new identifiers, new heights, the two checked-in
    // pictures in the same order, then the fixture map. EXPECT_EQ lets the test go on after a
    // mismatch, so the folder is still removed.
    EXPECT_EQ(SynthesisTest::RunPythonCheck("terrain_golden.py",
                                            (folder / "ids.pgm").string() + " " + (folder / "heights.pgm").string() +
                                                " " + fixtures + "terrain_ids.pgm " + fixtures +
                                                "terrain_heights.pgm " + fixtures + "structures_map.txt",
                                            output),
              0)
        << output;
    std::filesystem::remove_all(folder);
}
} // namespace GoldenTerrainTests
