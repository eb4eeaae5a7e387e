/*
 * Runs a decal manager and the store behind it through full cycles: create a set, fill or edit it,
 * apply the pending work, count what reached the store, remove the set. Calls on a set change the
 * set itself and queue it, and ApplyPending carries the result into the store. The checks
 * therefore look at the set before that call and at the store after it. The fixture owns both
 * objects and ties them together for the length of one test.
 */
#include "Graphics/WorldView/Terrain/DecalManager.h"
#include "Terrain/TerrainDecalStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace DecalManagerTests
{
constexpr uint32_t kLayerA = 0x01000000u, kLayerB = 0x02000000u;

// The rectangle reaches size units to each side of the origin, so the default 4 gives -4 to 4. The
// pivot sits off centre at (1, 0), so a turn or a scale moves it visibly.
DecalTemplate MakeDecalTemplate(uint32_t mask, float size = 4.0f)
{
    DecalTemplate t = {};
    t.rect[0] = -size;
    t.rect[1] = -size;
    t.rect[2] = size;
    t.rect[3] = size;
    t.pivot[0] = 1.0f;
    t.vertexPool = 1;
    t.indexCount = 6;
    t.textures[0] = 1;
    t.textures[1] = 2;
    t.textures[2] = 3;
    t.textures[3] = 4;
    t.mask = mask;
    t.priority = 1.0f;
    return t;
}

// The sine stays 0 from the initializer. With cosine 1 and scale 1 the placement is a pure move by
// (x, y).
DecalPlacement PlacedAt(float x, float y)
{
    DecalPlacement p = {};
    p.offset[0] = x;
    p.offset[1] = y;
    p.cosine = 1.0f;
    p.scale = 1.0f;
    return p;
}

// The manager gets a pointer to the store list, so the list is declared first and destroyed last.
// Shutdown runs in the destructor body, while both members are still alive.
struct DecalFixture
{
    TerrainDecalStoreList stores;
    DecalManager manager;
    DecalFixture() { manager.Init({0, 0, 256, 256}, 8, 8, &stores, "TestDecals"); }
    ~DecalFixture() { manager.Shutdown(); }
    // Queries the same rectangle that Init received, so the count covers the whole world. Call
    // ApplyPending first, as queued changes are carried over there.
    uint32_t InStore() { return manager.GetStore().Query({0, 0, 256, 256}, 0xFF, nullptr, UINT32_MAX); }
};
} // namespace DecalManagerTests

using namespace DecalManagerTests;

TEST(DecalManager, SetsAreQueuedOnceAndAppliedToTheStore)
{
    DecalFixture f;
    EXPECT_EQ(f.stores.GetCount(), 1u);
    const DecalTemplate t = MakeDecalTemplate(kLayerA);
    const DecalTemplate* templates[3] = {&t, &t, &t};
    DecalSet* set = f.manager.CreateDecalSet(0, 2, kLayerA);
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(DecalManager::IsQueued(*set));
    EXPECT_EQ(f.manager.SetDecals(3, set, PlacedAt(40, 40), templates, 3), 2u) << "capacity caps the count";
    EXPECT_EQ(f.manager.GetPendingCount(3), 0u) << "queued already by its creator";
    f.manager.ApplyPending();
    EXPECT_EQ(DecalManager::StateOf(*set), DecalManager::kApplied);
    EXPECT_EQ(f.InStore(), 2u);
    // 256 units split into 8 bins make 32 units per bin. The decal spans 36 to 44 on both axes,
    // which lies inside bin 1 (32 to 64).
    EXPECT_TRUE(f.manager.GetStore().IsBinDirty(1, 1)) << "the touched bin is dirty for the bake";

    // A full set takes nothing more but is still marked changed; two workers queue it once.
    EXPECT_EQ(f.manager.SetDecals(2, set, PlacedAt(40, 40), templates, 1), 2u);
    EXPECT_EQ(DecalManager::StateOf(*set), DecalManager::kChanged);
    f.manager.SetDecalVisible(5, set, 0, 0);
    // The set waits in the queue of worker 2, which changed it first after the last apply. Worker
    // 5 finds it already queued and adds nothing.
    EXPECT_EQ(f.manager.GetPendingCount(2), 1u);
    EXPECT_EQ(f.manager.GetPendingCount(5), 0u);
    f.manager.ApplyPending();
    EXPECT_EQ(f.InStore(), 1u) << "the hidden decal left the store";

    f.manager.RemoveDecalSet(1, set);
    f.manager.ApplyPending();
    EXPECT_EQ(f.InStore(), 0u);
}

TEST(DecalManager, TheSetMaskDecidesWhichDecalsReachTheStore)
{
    DecalFixture f;
    const DecalTemplate a = MakeDecalTemplate(kLayerA), b = MakeDecalTemplate(kLayerB);
    const DecalTemplate* templates[2] = {&a, &b};
    DecalSet* set = f.manager.CreateDecalSet(0, 4, kLayerA);
    // Both templates take a slot whatever their mask. The mask is compared later, when the set is
    // applied.
    f.manager.SetDecals(0, set, PlacedAt(100, 100), templates, 2);
    f.manager.ApplyPending();
    EXPECT_EQ(f.InStore(), 1u);
    EXPECT_EQ(set->decals[1].node, nullptr) << "kept in the set, out of the store";
    // Changing the mask is enough to bring in the second decal, with no new SetDecals call. The
    // next change drops the first decal the same way, so membership follows the mask in both
    // directions.
    f.manager.SetDecalSetLayer(0, set, kLayerA | kLayerB);
    f.manager.ApplyPending();
    EXPECT_EQ(f.InStore(), 2u);
    f.manager.SetDecalSetLayer(0, set, kLayerB);
    f.manager.ApplyPending();
    EXPECT_EQ(f.InStore(), 1u);
    EXPECT_EQ(set->decals[0].node, nullptr);
    f.manager.RemoveDecalSet(0, set);
    f.manager.ApplyPending();
}

TEST(DecalManager, SetsBeingRemovedIgnoreChanges)
{
    DecalFixture f;
    const DecalTemplate t = MakeDecalTemplate(kLayerA);
    const DecalTemplate* templates[1] = {&t};
    DecalSet* set = f.manager.CreateDecalSet(0, 4, kLayerA);
    f.manager.SetDecals(0, set, PlacedAt(10, 10), templates, 1);
    f.manager.ApplyPending();
    // From here until ApplyPending the set still exists and can be read, but it accepts no edits.
    // After ApplyPending the pointer must not be used again.
    f.manager.RemoveDecalSet(0, set);
    EXPECT_EQ(DecalManager::StateOf(*set), DecalManager::kRemovalRequested);
    EXPECT_EQ(f.manager.SetDecals(0, set, PlacedAt(10, 10), templates, 1), 0u);
    // Starts with a non-null dummy that is never dereferenced. Only a write by EditDecalSet can
    // turn it into null, so the check proves that the refusal clears the output.
    Decal* decals = reinterpret_cast<Decal*>(1);
    EXPECT_EQ(f.manager.EditDecalSet(0, set, &decals), 0u);
    EXPECT_EQ(decals, nullptr);
    f.manager.SetDecalSetLayer(0, set, kLayerB);
    EXPECT_EQ(set->mask, kLayerA);
    EXPECT_EQ(DecalManager::StateOf(*set), DecalManager::kRemovalRequested);
    f.manager.ApplyPending(); // frees the set
    EXPECT_EQ(f.InStore(), 0u);
    EXPECT_EQ(f.manager.CreateDecalSet(0, 0, kLayerA), nullptr);
    EXPECT_EQ(f.manager.SetDecals(0, nullptr, PlacedAt(0, 0), templates, 1), 0u);
}

TEST(DecalManager, PlacementsTransformTheTemplates)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        DecalPlacement placement;
        float rect[4];
        float pivot[2];
        bool stored;
    };
    // Traced by hand: the half size 4 doubles to 8, giving 42 to 58 and 52 to 68 around (50, 60).
    // The pivot (1, 0) doubles to (2, 0), turns to (0, 2) and lands on (50, 62).
    DecalPlacement turned = PlacedAt(50, 60);
    turned.sine = 1.0f;
    turned.cosine = 0.0f;
    turned.scale = 2.0f;
    // A cosine or scale that is not finite voids the whole placement, offset included, so the
    // expected rectangle is the bare template. A NaN offset is carried through instead and spoils
    // only its own axis.
    DecalPlacement nanCosine = PlacedAt(50, 60);
    nanCosine.cosine = nan;
    DecalPlacement infScale = PlacedAt(50, 60);
    infScale.scale = inf;
    DecalPlacement nanOffset = PlacedAt(nan, 60);
    const Case cases[] = {
        {"plain", PlacedAt(50, 60), {46, 56, 54, 64}, {51, 60}, true},
        {"quarter turn, doubled", turned, {42, 52, 58, 68}, {50, 62}, true},
        {"NaN cosine: at the template, unrotated", nanCosine, {-4, -4, 4, 4}, {1, 0}, true},
        {"infinite scale: the same", infScale, {-4, -4, 4, 4}, {1, 0}, true},
        {"NaN position: left out of the store", nanOffset, {nan, 56, nan, 64}, {nan, 60}, false},
    };
    for (const Case& c : cases)
    {
        DecalFixture f;
        const DecalTemplate t = MakeDecalTemplate(kLayerA);
        const DecalTemplate* templates[1] = {&t};
        DecalSet* set = f.manager.CreateDecalSet(0, 1, kLayerA);
        // Stops the test on failure, because decals[0] is read next. Even the NaN position counts
        // as 1: the set accepts the decal and only the store leaves it out.
        ASSERT_EQ(f.manager.SetDecals(0, set, c.placement, templates, 1), 1u) << c.name;
        const Decal& d = set->decals[0];
        for (int i = 0; i < 4; ++i)
        {
            // NaN never equals itself, so an ordinary comparison would fail even on the expected
            // result.
            if (std::isnan(c.rect[i]))
                EXPECT_TRUE(std::isnan(d.rect[i])) << c.name;
            else
                EXPECT_FLOAT_EQ(d.rect[i], c.rect[i]) << c.name << " rect " << i;
        }
        if (!std::isnan(c.pivot[0]))
        {
            EXPECT_NEAR(d.pivot[0], c.pivot[0], 1e-5f) << c.name;
            EXPECT_NEAR(d.pivot[1], c.pivot[1], 1e-5f) << c.name;
        }
        f.manager.ApplyPending();
        // A template rectangle at the origin lies partly inside the world and is kept.
        EXPECT_EQ(d.node != nullptr, c.stored) << c.name;
        // The reference d points into the set, so the checks on it must come before the removal is
        // applied.
        f.manager.RemoveDecalSet(0, set);
        f.manager.ApplyPending();
    }
}

TEST(DecalManager, TenThousandDecalsInOneSet)
{
    DecalFixture f;
    const DecalTemplate t = MakeDecalTemplate(kLayerA, 1.0f);
    std::vector<const DecalTemplate*> templates(10000, &t);
    DecalSet* set = f.manager.CreateDecalSet(0, 10000, kLayerA);
    // Each call appends 100 decals, so 100 calls fill the capacity exactly. The last x is 2 + 2.5
    // * 99 = 249.5, and with a half size of 1 the rectangles stay inside the 256 unit world. In y
    // they run from 127 to 129, across the bin edge at 128, yet each decal must be counted once.
    for (uint32_t row = 0; row < 100; ++row)
        f.manager.SetDecals(0, set, PlacedAt(2.0f + 2.5f * row, 128), templates.data(), 100);
    EXPECT_EQ(set->used, 10000u);
    f.manager.ApplyPending();
    EXPECT_EQ(f.InStore(), 10000u);
    f.manager.RemoveDecalSet(0, set);
    // Shutdown frees a set whose removal is still pending.
}
