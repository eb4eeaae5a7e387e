// Grounding materials: which override a decal's height value picks in a state, the era's list,
// and a district's block decals laid on the material of their block's state.
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/Libraries/RouteDecalMaterialLibrary.h"
#include "Graphics/WorldView/Landmarks/LandmarkDecals.h"
#include "Graphics/WorldView/Landmarks/LandmarkGrounding.h"
#include "Graphics/WorldView/Landmarks/LandmarkRecords.h"
#include "Graphics/WorldView/Landmarks/LandmarkVisualBuilder.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Terrain/TerrainDecalStore.h"

#include <gtest/gtest.h>

#include <new>

namespace LandmarkGroundingTests
{
using LandmarkVisuals::GroundingMaterialFor;
using LandmarkVisuals::GroundingOverridesFor;

// Stand-in materials: only their addresses matter to the pick.
const int kNormalA = 0, kPillagedA = 0, kNormalB = 0, kPillagedB = 0;

// Ranges are in tenfold units and overlap from 5 to 10, so a height of 0.5 to 1.0 falls in both.
// The entries hold addresses of namespace-scope constants, so they stay valid in any copy of the
// list.
std::vector<GroundingMaterialOverride> TwoOverlappingRanges()
{
    return {{&kNormalA, &kPillagedA, {0.0f, 10.0f}}, {&kNormalB, &kPillagedB, {5.0f, 20.0f}}};
}

TEST(LandmarkGrounding, TheLastOverrideHoldingTenTimesTheHeightGivesTheMaterialOfTheState)
{
    // The height is multiplied by ten before it meets a range: 0.3 becomes 3 and lies in the first
    // only, 0.7 becomes 7 and lies in both, 2.1 becomes 21 and lies in neither.
    const std::vector<GroundingMaterialOverride> overrides = TwoOverlappingRanges();
    struct Case
    {
        const char* name;
        float height;
        uint32_t state;
        const void* expected;
    } cases[] = {
        {"the first range alone", 0.3f, kStateWorked, &kNormalA},
        {"its lower end is inside", 0.0f, kStateWorked, &kNormalA},
        {"both ranges: the last wins", 0.7f, kStateWorked, &kNormalB},
        {"the first range's upper end is inside too", 1.0f, kStateWorked, &kNormalB},
        {"the last range's upper end", 2.0f, kStateWorked, &kNormalB},
        {"above every range", 2.1f, kStateWorked, nullptr},
        {"below every range", -0.1f, kStateWorked, nullptr},
        {"pillaged takes the pillaged material", 0.7f, kStatePillaged, &kPillagedB},
        {"pillaged, the first range alone", 0.3f, kStatePillaged, &kPillagedA},
        {"any other state takes the normal one", 0.3f, kStateUnworked, &kNormalA},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroundingMaterialFor(overrides, c.state, c.height), c.expected) << c.name;
}

TEST(LandmarkGrounding, ADistrictTakesTheOverridesOfItsEraOnly)
{
    GroundingMaterialTable table;
    table.Set(11) = TwoOverlappingRanges();
    // This makes an entry whose list is empty, so the null expected for 22 comes from the
    // emptiness, while 33 has no entry at all.
    table.Set(22);
    // Pointers are compared, not contents: the result is the table's own list, not a copy.
    EXPECT_EQ(GroundingOverridesFor(&table, 11), table.Find(11));
    EXPECT_EQ(GroundingOverridesFor(&table, 22), nullptr) << "an era with an empty list";
    EXPECT_EQ(GroundingOverridesFor(&table, 33), nullptr) << "an era the art does not name";
    EXPECT_EQ(GroundingOverridesFor(nullptr, 11), nullptr) << "art without grounding materials";
}

// A decal material library registered under the program's name, with entries of given textures.
class MaterialLibrary
{
public:
    MaterialLibrary() { AssetLibraryRegistry::Get().RegisterLibrary(kDecalMaterialLibraryName, &m_Library); }
    ~MaterialLibrary()
    {
        // The library leaves the shared registry before its entries are destroyed, so no lookup by
        // name can reach a dying entry.
        AssetLibraryRegistry::Get().UnregisterLibrary(&m_Library);
        for (RouteDecalMaterialEntry* entry : m_Entries)
        {
            // Entries are built by placement new in pool memory, so each needs its destructor
            // called by hand before its slot goes back to the pool.
            entry->~RouteDecalMaterialEntry();
            m_Library.GetEntryPool().Release(entry);
        }
    }
    // Gives the four textures consecutive handles, so Add(40) holds 40, 41, 42, 43 and a test can
    // tell from the numbers which material a decal draws with.
    const RouteDecalMaterialEntry* Add(uint16_t first)
    {
        auto* entry = ::new (m_Library.GetEntryPool().Allocate()) RouteDecalMaterialEntry();
        entry->m_hBaseColor = first;
        entry->m_hHeightmap = uint16_t(first + 1);
        entry->m_hSpecular = uint16_t(first + 2);
        entry->m_hFOWColor = uint16_t(first + 3);
        m_Entries.push_back(entry);
        return entry;
    }

private:
    RouteDecalMaterialLibrary m_Library;
    std::vector<RouteDecalMaterialEntry*> m_Entries;
};

LandmarkDecal BlockDecal(float priority, uint16_t firstTexture)
{
    LandmarkDecal decal;
    decal.kAABB = ZhqRect{{-1.0f, -1.0f}, {1.0f, 1.0f}};
    // Both states that the stage's blocks take are in the mask, so the same decal applies to the
    // worked and the pillaged block.
    decal.nStateVisibilityMask = kStateWorked | kStatePillaged;
    decal.fDecalPriority = priority;
    decal.hBaseColor = firstTexture;
    decal.hHeightmap = uint16_t(firstTexture + 1);
    decal.hSpecular = uint16_t(firstTexture + 2);
    decal.hFOWColor = uint16_t(firstTexture + 3);
    return decal;
}

struct BlockDecalStage
{
    BlockDecalStage()
    {
        decals.Init({-2000, -2000, 4000, 4000}, 8, 8, &stores, "LandmarkSystem");
        context.decals = &decals;
        context.decalTemplates = &templates;
        model.m_pDecals = modelDecals;
        model.m_nDecals = 2;
        // Half damaged: the first of the two blocks stays worked, the second is pillaged.
        blocks = {{&model, 0.0f, 0.0f, 0.0f, 0.0f}, {&model, 100.0f, 0.0f, 0.0f, 0.0f}};
    }
    // The set is released first, while the manager and the templates it refers to still exist.
    // Templates are cleared after the manager shuts down, because laid decals point at them.
    ~BlockDecalStage()
    {
        LandmarkVisuals::Release(set, 0, context);
        decals.ApplyPending();
        decals.Shutdown();
        templates.Clear();
        // The decals are a member array of this stage that the model only borrows, so the model is
        // detached before its own destructor runs.
        model.m_pDecals = nullptr;
        model.m_nDecals = 0;
    }
    // Reads the grounding pointer at the time of the call, so a test sets it first. The return
    // value counts the decals that took an override's material.
    void Build() { grounded = LandmarkVisuals::BuildBlocks(set, blocks, 0, 2, 0.5f, context, false, grounding); }
    // The textures the set's decal i draws with.
    std::vector<uint16_t> Textures(uint32_t i) const
    {
        // The order is base colour, heightmap, specular, FOW colour. The set must hold a decal
        // set, which the tests assert before calling this.
        const uint16_t* t = set.decalSet->decals[i].decalTemplate->textures;
        return {t[0], t[1], t[2], t[3]};
    }

    TerrainDecalStoreList stores;
    DecalManager decals;
    LandmarkVisuals::LandmarkDecalTemplates templates;
    LandmarkLayoutContext context;
    // Priority 1 (value 10) lies in the art's range, priority 3 (value 30) above it.
    LandmarkDecal modelDecals[2] = {BlockDecal(1.0f, 10), BlockDecal(3.0f, 20)};
    LandmarkEntry model;
    std::vector<DistrictBlock> blocks;
    LandmarkVisualSet set;
    // Borrowed, so the list must outlive each Build; null means no overrides.
    const std::vector<GroundingMaterialOverride>* grounding = nullptr;
    uint32_t grounded = 0;
};

TEST(LandmarkGrounding, BlockDecalsInARangeDrawWithTheMaterialOfTheirBlocksState)
{
    // Declared before the stage so that it is destroyed after it, keeping the materials registered
    // while the stage's decals are released.
    MaterialLibrary library;
    const RouteDecalMaterialEntry* paved = library.Add(40);
    const RouteDecalMaterialEntry* rubble = library.Add(50);
    const std::vector<GroundingMaterialOverride> overrides = {{paved, rubble, {0.0f, 20.0f}}};
    BlockDecalStage stage;
    stage.grounding = &overrides;
    stage.Build();
    ASSERT_NE(stage.set.decalSet, nullptr);
    // Two blocks with two decals each: 0 and 1 belong to the worked block, 2 and 3 to the pillaged
    // one.
    ASSERT_EQ(stage.set.decalSet->used, 4u);
    using T = std::vector<uint16_t>;
    EXPECT_EQ(stage.Textures(0), (T{40, 41, 42, 43})) << "the worked block's decal in the range";
    EXPECT_EQ(stage.Textures(1), (T{20, 21, 22, 23})) << "a decal above the range keeps its own";
    EXPECT_EQ(stage.Textures(2), (T{50, 51, 52, 53})) << "the pillaged block's decal in the range";
    EXPECT_EQ(stage.Textures(3), (T{20, 21, 22, 23}));
    EXPECT_EQ(stage.grounded, 2u);
    EXPECT_EQ(stage.set.decalSet->decals[0].decalTemplate->priority, 1.0f) << "only the textures change";

    // A rebuild lays the same templates again: one copy a decal and material.
    const DecalTemplate* first = stage.set.decalSet->decals[0].decalTemplate;
    // Builds into the same set without releasing it first; the equal template address below shows
    // that the template was reused.
    stage.Build();
    ASSERT_NE(stage.set.decalSet, nullptr);
    EXPECT_EQ(stage.set.decalSet->decals[0].decalTemplate, first);
}

TEST(LandmarkGrounding, WithoutOverridesOrWithAMaterialOfNoDecalLibraryTheDecalsKeepTheirTextures)
{
    MaterialLibrary library;
    const int notAMaterial = 0;
    // The range holds the first decal's value of 10, so the override does match; the textures stay
    // because the address is no entry of the registered library.
    const std::vector<GroundingMaterialOverride> foreign = {{&notAMaterial, &notAMaterial, {0.0f, 20.0f}}};
    // The cast gives both list elements one pointer type, which a bare nullptr would not allow the
    // loop to deduce.
    for (const std::vector<GroundingMaterialOverride>* overrides : {&foreign, (decltype(&foreign))nullptr})
    {
        // A new stage for each case, so no template or decal from the previous one can affect the
        // result.
        BlockDecalStage stage;
        stage.grounding = overrides;
        stage.Build();
        ASSERT_NE(stage.set.decalSet, nullptr);
        // Decals 0 and 2 are the ones with priority 1, one for each block, which a usable material
        // would have changed.
        EXPECT_EQ(stage.Textures(0), (std::vector<uint16_t>{10, 11, 12, 13}));
        EXPECT_EQ(stage.Textures(2), (std::vector<uint16_t>{10, 11, 12, 13}));
        EXPECT_EQ(stage.grounded, 0u);
    }
}
} // namespace LandmarkGroundingTests
