// The terrain's pass list: the seventeen steps in order, and the values the material set and
// the build give them.
#include "ArtFixtures.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"

#include "Synthesis/LinearArena.h"
#include "Synthesis/LogLines.h"
#include "Synthesis/Passes/ConstantHeightPass.h"
#include "Synthesis/Passes/ElementStampPass.h"
#include "Synthesis/Passes/HillsPass.h"
#include "Synthesis/Passes/PartitionMaskPass.h"
#include "Synthesis/Passes/RiverPass.h"
#include "Synthesis/Passes/RuleMaskPass.h"
#include "Synthesis/Passes/SandDunePass.h"
#include "Synthesis/Passes/TransitionHeightBlendPass.h"
#include "Synthesis/Pipeline.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace TerrainMapPassesTests
{
using namespace ArtFixtures;

// The passes made from a material set read from `art`, with the build's own parameters.
struct PassList
{
    // Declared before the set, so it is destroyed after it; the set keeps pointers into the
    // fixture's package.
    std::unique_ptr<Fixture> fixture = std::make_unique<Fixture>();
    TerrainMaterialSet set;
    TerrainBuildParameters parameters;
    TerrainGPUMaterial records[kTerrainMaterialRecordCount] = {};
    // One mebibyte of backing store for the arena, which is given its address and size in the
    // constructor. The vector must not be resized after that.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(1 << 20);
    Synthesis::LinearArena arena;
    Synthesis::LogLines log;
    Synthesis::Input input;
    // The list below holds the address of this array, and its count tells how many of the 32
    // entries are filled; the rest stay null.
    Synthesis::MapPass* passes[32] = {};
    Synthesis::MapPassList list{0, passes};

    // Package entries are added before the documents load, since the art refers to them by name.
    // The load is checked with EXPECT because the fatal ASSERT macros cannot be used in a
    // constructor.
    explicit PassList(const std::vector<std::string>& art)
    {
        AddDefaultTerrainEntries(fixture->Blocks());
        EXPECT_TRUE(fixture->Load(art));
        set.Configure(fixture->Set());
        arena.Init(buffer.data(), buffer.size(), false);
    }
    // Deletes the passes in the destructor's body, while the arena, the records and the material
    // set are still there; members go only after the body has run.
    ~PassList()
    {
        for (uint32_t i = 0; i < list.count; ++i)
            delete passes[i];
        log.Release();
    }
    // Runs SetupMapPasses on the current parameters and records, so a test changes those first and
    // calls this afterwards. The material count limits how many records count: with 30, entry 40
    // is ignored.
    void Make(uint32_t materialCount = 30)
    {
        const TerrainBuildMaterials materials{&set, records, nullptr, materialCount};
        const Synthesis::AllocatorRef persistent{&arena, 16, 0, 0};
        // The 32 must match the length of the passes array.
        TerrainBuildStepArgs args{parameters, materials, input, list, 32, persistent, persistent, log};
        SetupMapPasses(args);
    }
    // Finds a pass by name and concrete type together. When none matches, the test is marked
    // failed and a default-constructed object is returned, so the caller's later expectations read
    // plain defaults instead of a null pointer.
    template <typename T> T& Pass(const char* name)
    {
        for (uint32_t i = 0; i < list.count; ++i)
            if (std::string(passes[i]->name) == name)
                if (T* pass = dynamic_cast<T*>(passes[i]))
                    return *pass;
        ADD_FAILURE() << name;
        static T none;
        return none;
    }
};

// Replaces the first occurrence in the first document only. A text that is not found fails the
// test, so a change to the default art cannot quietly turn an edit into no edit.
std::vector<std::string> Edited(const std::string& from, const std::string& to)
{
    std::vector<std::string> art = DefaultTerrainArt();
    const size_t at = art[0].find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        art[0].replace(at, from.size(), to);
    return art;
}

TEST(TerrainMapPassesTest, SeventeenPassesInTheirOrder)
{
    PassList list(DefaultTerrainArt());
    list.Make();
    const char* names[] = {"OceanMask",      "LandMask",       "IceMask",        "ShallowsHeight",   "LandHeight",
                           "IceHeight",      "Desert Hills",   "Standard Hills", "MountainElements", "MountainsHeight",
                           "FlatLandHeight", "CoastlineBlend", "NaturalWonders", "IceShelfBlend",    "RiverSources",
                           "RiverHeights",   "FinalIDPass"};
    // Fatal, because the loop below reads seventeen entries and those past the count are null.
    ASSERT_EQ(list.list.count, 17u);
    for (uint32_t i = 0; i < 17; ++i)
        EXPECT_STREQ(list.passes[i]->name, names[i]) << i;
}

TEST(TerrainMapPassesTest, ValuesComeFromTheBuildAndTheMaterialSet)
{
    PassList list(DefaultTerrainArt());
    list.parameters.detailLimits[0] = 2;
    list.parameters.unitsPerHex = 48;
    list.records[0].id = 7;
    list.records[1].id = 9;
    list.records[5].id = 7;   // a later record with the same number wins
    list.records[40].id = 11; // past the material count: not entered
    list.Make();
    // Detail level 2: strips of 125 / 4 cells.
    EXPECT_EQ(list.Pass<Synthesis::PartitionMaskPass>("LandMask").quadWidthShift, 2);
    EXPECT_EQ(list.Pass<Synthesis::PartitionMaskPass>("IceMask").quadWidthShift, 2);
    const auto& stamp = list.Pass<Synthesis::ElementStampPass>("NaturalWonders");
    EXPECT_EQ(stamp.cellsPerHex, 48);
    EXPECT_EQ(stamp.elementSetId, 20u);
    ASSERT_TRUE(stamp.idTable);
    // The table maps a record's number to its index plus one, leaving 0 for numbers without a
    // record. Number 7 is held by records 0 and 5; the later gives 5 + 1 = 6. Number 9 at record 1
    // gives 2.
    EXPECT_EQ(stamp.idTable[7], 6u);
    EXPECT_EQ(stamp.idTable[9], 2u);
    EXPECT_EQ(stamp.idTable[11], 0u);
    EXPECT_EQ(list.Pass<Synthesis::ElementStampPass>("MountainElements").cellMask, 0x1000000u);

    // Grassland 3.5 + "HighGrassHeight" (2) or more turns grassland-high; snow never depends on height.
    const auto& flat = list.Pass<Synthesis::RuleMaskPass>("FlatLandHeight");
    ASSERT_EQ(flat.ruleCount, 11u);
    EXPECT_FLOAT_EQ(flat.rules[0].threshold, 5.5f);
    EXPECT_EQ(flat.rules[0].lowId, 0x1000000u | 3);
    EXPECT_EQ(flat.rules[0].highId, 0x1000000u | 4);
    EXPECT_EQ(flat.rules[7].coreMask2, 1024u | 4096u | 8192u);
    // No finite height passes FLT_MAX, so this rule has a low id only and its high id stays 0.
    EXPECT_EQ(flat.rules[7].threshold, FLT_MAX);
    EXPECT_EQ(flat.rules[7].lowId, 0x1000000u | 15);
    EXPECT_EQ(flat.rules[7].highId, 0u);

    const auto& coast = list.Pass<Synthesis::TransitionHeightBlendPass>("CoastlineBlend");
    // Every bit set except 0x10.
    EXPECT_EQ(coast.cellMask, 0xFFFFFFEFu);
    ASSERT_EQ(coast.channelCount, 4);
    EXPECT_EQ(coast.channels[1], 4);
    EXPECT_EQ(coast.channels[3], 6);
    ASSERT_EQ(coast.transitionCount, 2);
    EXPECT_EQ(coast.transitions[0].mask, 0xD000000u);
    EXPECT_EQ(coast.transitions[0].flags, 3u);
    EXPECT_EQ(coast.transitions[1].flags, 11u);
    EXPECT_EQ(coast.transitions[1].profileIds[3], 22u);
    // The expectation is taken from the set's own curve, so it ties the profile to curve 7
    // whatever samples the art gives.
    EXPECT_EQ(coast.transitions[1].profiles[0].samples, list.set.GetCurve(7).samples);

    // The relief: dunes on desert hills with the art's numbers; the hills layer, and a near- and
    // an away-from-river layer for each flat type whose element has data.
    const auto& dunes = list.Pass<Synthesis::SandDunePass>("Desert Hills");
    EXPECT_EQ(dunes.hexClassMask1, 2u);
    EXPECT_EQ(dunes.hexClassMask2, 128u);
    EXPECT_FLOAT_EQ(dunes.frequency, list.set.Values().duneWidth / 64.0f);
    // The art gives the angle in half turns and the pass turns the other way: 0.25 becomes -pi /
    // 4, whose sine is about -0.707.
    EXPECT_NEAR(dunes.directionSin, std::sin(-3.14159265f * list.set.Values().duneAngle), 1e-6f);
    const auto& hills = list.Pass<Synthesis::HillsPass>("Standard Hills");
    EXPECT_FLOAT_EQ(hills.baseHeight, 3.5f);
    ASSERT_GE(hills.layerCount, 1u);
    EXPECT_EQ(hills.layers[0].predicate, &Synthesis::HexClassTest);
    EXPECT_FLOAT_EQ(hills.layers[0].gain, 0.2f);
    EXPECT_EQ(hills.layers[0].masks[1], 32u | 64u | 256u | 512u | 1024u);
    // One hills layer plus two for each flat type gives 1, 3, 5 and so on; an even count means
    // that half of a pair is missing.
    EXPECT_EQ(hills.layerCount % 2, 1u) << "pairs of layers after the first";
    if (hills.layerCount > 1)
    {
        EXPECT_EQ(hills.layers[1].predicate, &Synthesis::HexClassNearRiverTest);
        EXPECT_EQ(hills.layers[2].predicate, &Synthesis::HexClassAwayFromRiverTest);
        EXPECT_FLOAT_EQ(hills.layers[1].strength, 0.5f);
        // Both layers of a pair come from one element and differ in the predicate that picks their
        // hexes, so they must name the same image.
        EXPECT_EQ(hills.layers[1].image, hills.layers[2].image);
    }

    const auto& river = list.Pass<Synthesis::RiverPass>("RiverHeights");
    EXPECT_EQ(river.riverId, 20u);
    EXPECT_EQ(river.channels[2], 3);
    ASSERT_EQ(river.profileCount, 3);
    EXPECT_EQ(river.profiles[0].idThreshold, FLT_MAX);
    EXPECT_EQ(river.profiles[1].noisy, 1);
    EXPECT_EQ(river.profiles[1].curve.samples, list.set.GetCurve(1).samples);
}

TEST(TerrainMapPassesTest, WithoutAnIceLayerTheIcePassesTakeTheDefaults)
{
    // Renames the reference to the layer and leaves the layer itself in the art, so the lookup by
    // parameter name is what comes up empty.
    PassList list(Edited("<m_ParamName text=\"IceLayer\"/>", "<m_ParamName text=\"NoIce\"/>"));
    list.Make();
    EXPECT_FLOAT_EQ(list.Pass<Synthesis::ConstantHeightPass>("IceHeight").height, 5.0f);
    const auto& shelf = list.Pass<Synthesis::TransitionHeightBlendPass>("IceShelfBlend");
    EXPECT_FLOAT_EQ(shelf.reach, 25.0f);
    ASSERT_EQ(shelf.transitionCount, 2);
    EXPECT_EQ(shelf.transitions[1].flags, 14u);
    // Only the ice falls back to defaults; the ocean layer is still read, so the shelf's base
    // follows the art's ocean height.
    EXPECT_FLOAT_EQ(shelf.transitions[1].fixedBase, list.set.Values().oceanHeight);
    // Even without ice art the profile has a full curve of samples.
    EXPECT_EQ(shelf.transitions[0].profiles[0].count, kTerrainCurveSamples);
    EXPECT_EQ(shelf.transitions[0].profileIds[0], 0x2000000u | 16);
}
} // namespace TerrainMapPassesTests
