/*
 * Checks the three decal stores and the slot table and store list that go with them. The world,
 * chain and procedural stores are wrapped behind one small interface, so that placement, queries,
 * seam wrapping and removal run as the same test for each. Decals up to one bin in size live in
 * bins and larger ones are kept apart, while both mark the bins they touch as dirty. Separate
 * tests then cover what differs: record fields, chains, and procedural pools, whose vertices are
 * found by queries only after Commit has registered them in the slot table.
 */
#include "Terrain/AssetSlotTable.h"
#include "Terrain/TerrainDecalChainStore.h"
#include "Terrain/TerrainWorldDecalStore.h"
#include "Terrain/Terrain_ProceduralDecalSet.h"
#include "Types/Math/Half.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace TerrainDecalStoreTests
{
// 100 x 50 world units in 10 x 5 bins of 10 x 10.
constexpr DecalRect kStoreWorld = {0, 0, 100, 50};
constexpr float kStoreNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kStoreInf = std::numeric_limits<float>::infinity();
constexpr DecalRect kEverything = {0, 0, 100, 50}; // queries beyond the world plus one size find no binned decal
// In order: slot 3, first vertex 0, two values passed through to the record, 2 triangles and kind
// 1.
constexpr TerrainDecalSource kQuadSource = {3, 0, 11, 22, 2, 1};

// The default mask is layer bit 0, so a query with mask 0x2 does not match these decals.
TerrainDecalDesc Desc(float priority = 0, uint8_t mask = 1)
{
    return {priority, {1, 2, 3, 4}, mask};
}

// The three store kinds behind one face, so that placement and queries run as one table.
struct StoreUnderTest
{
    virtual ~StoreUnderTest() = default;
    virtual TerrainDecalStore& Store() = 0;
    // Returns null when the store refuses the rectangle. The untyped node may only go back to
    // RemoveNode of the same object, which casts it to the store's own node type.
    virtual void* AddRect(const DecalRect& rect) = 0;
    virtual void RemoveNode(void* node) = 0;
    virtual const char* Name() const = 0;
};

struct WorldStoreUnderTest final : StoreUnderTest
{
    TerrainWorldDecalStore store;
    WorldStoreUnderTest() { store.Init(kStoreWorld, 10, 5, "World"); }
    TerrainDecalStore& Store() override { return store; }
    void* AddRect(const DecalRect& rect) override
    {
        return store.Add(Desc(), rect, 0, 0, 1, nullptr, nullptr, kQuadSource);
    }
    void RemoveNode(void* node) override { store.Remove(static_cast<TerrainWorldDecalNode*>(node)); }
    const char* Name() const override { return "world"; }
};

// Passing no head starts a new chain each time, so every rectangle is a chain of one and
// RemoveChain takes out just that decal.
struct ChainStoreUnderTest final : StoreUnderTest
{
    TerrainDecalChainStore store;
    ChainStoreUnderTest() { store.Init(kStoreWorld, 10, 5, "Chain"); }
    TerrainDecalStore& Store() override { return store; }
    void* AddRect(const DecalRect& rect) override { return store.Add(nullptr, Desc(), rect, 0, 1, kQuadSource); }
    void RemoveNode(void* node) override { store.RemoveChain(static_cast<TerrainChainDecalNode*>(node)); }
    const char* Name() const override { return "chain"; }
};

// The table is declared before the store and so is destroyed after it; the store releases its
// slots in the table when it goes.
struct ProceduralSetUnderTest final : StoreUnderTest
{
    AssetSlotTable table;
    TerrainProceduralDecalSet store;
    ProceduralSetUnderTest() { store.Init(kStoreWorld, 10, 5, "Procedural"); }
    TerrainDecalStore& Store() override { return store; }
    void* AddRect(const DecalRect& rect) override
    {
        // Two triangles over the rectangle's corners.
        const float vertices[] = {rect.minX, rect.minY, 0, 0, rect.maxX, rect.minY, 1, 0,
                                  rect.maxX, rect.maxY, 1, 1, rect.minX, rect.maxY, 0, 1};
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        void* node = store.Add(Desc(), vertices, 4, indices, 2);
        // Commits after each decal, since queries skip pools that are not in the table yet. The
        // other two stores need no such step.
        store.Commit(table);
        return node;
    }
    void RemoveNode(void* node) override { store.Remove(static_cast<TerrainProceduralDecalNode*>(node)); }
    const char* Name() const override { return "procedural"; }
};

// Makes new, empty stores on each call, so that no decals carry over between tests or cases.
std::vector<std::unique_ptr<StoreUnderTest>> AllStores()
{
    std::vector<std::unique_ptr<StoreUnderTest>> stores;
    stores.push_back(std::make_unique<WorldStoreUnderTest>());
    stores.push_back(std::make_unique<ChainStoreUnderTest>());
    stores.push_back(std::make_unique<ProceduralSetUnderTest>());
    return stores;
}

std::vector<TerrainDecalRecord> QueryAll(TerrainDecalStore& store, const DecalRect& box, uint32_t mask = 0xFF,
                                         uint32_t capacity = 64)
{
    // Sized to the capacity first because Query writes into the array, then cut down to the number
    // it returns.
    std::vector<TerrainDecalRecord> records(capacity);
    records.resize(store.Query(box, mask, records.data(), capacity));
    return records;
}
} // namespace TerrainDecalStoreTests

using namespace TerrainDecalStoreTests;

TEST(TerrainDecalStores, PlacementQueriesAndRemovalAgreeForEveryKind)
{
    for (auto& kind : AllStores())
    {
        SCOPED_TRACE(kind->Name());
        TerrainDecalStore& store = kind->Store();
        // Without an output array Query only counts, and UINT32_MAX lifts the limit.
        EXPECT_EQ(store.Query(kEverything, 0xFF, nullptr, UINT32_MAX), 0u);

        // Exactly one bin wide stays in a bin; a little wider is large.
        void* binned = kind->AddRect({20, 20, 30, 30});
        ASSERT_NE(binned, nullptr);
        EXPECT_EQ(store.GetBins().GetCount(), 1);
        EXPECT_TRUE(store.IsBinDirty(2, 2));
        // 10.5 wide against bins of 10.
        void* large = kind->AddRect({40, 20, 50.5f, 30});
        ASSERT_NE(large, nullptr);
        EXPECT_EQ(store.GetBins().GetCount(), 1) << "large decals stay out of the bins";
        EXPECT_TRUE(store.IsBinDirty(5, 2)) << "a large decal marks the bins it covers";

        EXPECT_EQ(QueryAll(store, {21, 21, 22, 22}).size(), 1u);
        EXPECT_EQ(QueryAll(store, {49, 21, 49.5f, 22}).size(), 1u) << "large decals are walked too";
        // The box touches the first decal at its corner (30, 30) and the second along x 40.
        // Overlap is tested strictly, so neither counts.
        EXPECT_EQ(QueryAll(store, {30, 30, 40, 40}).size(), 0u) << "touching edges are no hit";
        EXPECT_EQ(QueryAll(store, {21, 21, 22, 22}, 0x2).size(), 0u) << "layer mask shares no bit";
        EXPECT_EQ(store.Query(kEverything, 0xFF, nullptr, UINT32_MAX), 2u);

        // Near the seam: found once, at the offset that overlaps.
        ASSERT_NE(kind->AddRect({95, 10, 99, 18}), nullptr);
        // The world is 100 wide, so the decal at 95 to 99 also appears at -5 to -1. The record
        // carries the moved rectangle, in the coordinates of the query box.
        const auto seam = QueryAll(store, {-3, 12, 2, 16});
        ASSERT_EQ(seam.size(), 1u);
        EXPECT_FLOAT_EQ(seam[0].rect.minX, -5.0f);
        EXPECT_FLOAT_EQ(seam[0].rect.maxX, -1.0f);

        for (int i = 0; i < 4; ++i)
            kind->AddRect({60, 40, 61, 41});
        // The limit holds for counting as well, where nothing is written.
        EXPECT_EQ(store.Query({59, 39, 62, 42}, 0xFF, nullptr, 3), 3u) << "stops at capacity";
        EXPECT_EQ(QueryAll(store, {59, 39, 62, 42}, 0xFF, 2).size(), 2u);

        // Cleared so that the mark checked below can only come from the removal.
        store.ClearBinDirty();
        EXPECT_FALSE(store.IsBinDirty(2, 2));
        kind->RemoveNode(binned);
        EXPECT_TRUE(store.IsBinDirty(2, 2));
        kind->RemoveNode(large);
        // The seam decal and the four small ones remain.
        const uint32_t left = store.Query(kEverything, 0xFF, nullptr, UINT32_MAX);
        EXPECT_EQ(left, 5u);
        // Cleared again, to show that a repeated removal does not mark bins either.
        store.ClearBinDirty();
        kind->RemoveNode(binned);
        kind->RemoveNode(large);
        kind->RemoveNode(nullptr);
        EXPECT_EQ(store.Query(kEverything, 0xFF, nullptr, UINT32_MAX), left) << "a second removal changes nothing";
        EXPECT_FALSE(store.IsBinDirty(2, 2));
        // A node put on the free list twice would be handed out twice, and the two adds would
        // return the same address.
        const void* reused = kind->AddRect({70, 40, 71, 41});
        const void* second = kind->AddRect({70, 40, 71, 41});
        EXPECT_NE(reused, second) << "the free list was not corrupted by the second removal";
    }
}

TEST(TerrainDecalStores, DecalsReachingIntoANeighbourBinAreFound)
{
    for (auto& kind : AllStores())
    {
        SCOPED_TRACE(kind->Name());
        // One bin wide, centred on a bin edge: it lives in column 2 and covers half of column 1.
        ASSERT_NE(kind->AddRect({15, 22, 25, 28}), nullptr);
        EXPECT_EQ(QueryAll(kind->Store(), {16, 23, 17, 24}).size(), 1u);
        // Centred left of the world: binned where it wraps to.
        ASSERT_NE(kind->AddRect({-4, 32, 2, 34}), nullptr);
        EXPECT_EQ(QueryAll(kind->Store(), {96.5f, 32.5f, 97, 33}).size(), 1u);
        EXPECT_EQ(QueryAll(kind->Store(), {1, 32.5f, 1.5f, 33}).size(), 1u);
    }
}

TEST(TerrainDecalStores, DirtyBinsOutOfRangeAreClean)
{
    WorldStoreUnderTest kind;
    kind.AddRect({0, 0, 100, 50}); // marks every bin
    // One step outside each edge, then the extreme integers, which would overflow if an index were
    // computed before the range check.
    const int32_t cells[][2] = {{-1, 0}, {0, -1}, {10, 0}, {0, 5}, {INT32_MAX, INT32_MIN}};
    for (const auto& cell : cells)
        EXPECT_FALSE(kind.store.IsBinDirty(cell[0], cell[1])) << cell[0] << ", " << cell[1];
    // The last bin, as proof that the range check does not cut off valid ones.
    EXPECT_TRUE(kind.store.IsBinDirty(9, 4));
}

TEST(TerrainDecalStores, HostileDecalsAndQueriesAreRefused)
{
    struct Case
    {
        const char* name;
        DecalRect rect;
        bool accepted;
    };
    // An inverted rectangle is accepted because its corners are finite and near the world; its
    // ends are not put in order as a condition.
    const Case cases[] = {
        {"NaN corner", {kStoreNaN, 1, 2, 2}, false},     {"infinite left", {-kStoreInf, 1, 2, 2}, false},
        {"infinite right", {1, 1, kStoreInf, 2}, false}, {"beyond the world", {300, 10, 310, 20}, false},
        {"inverted but inside", {5, 5, 4, 4}, true},
    };
    for (const Case& c : cases)
        for (auto& kind : AllStores())
        {
            SCOPED_TRACE(testing::Message() << c.name << ", " << kind->Name());
            EXPECT_EQ(kind->AddRect(c.rect) != nullptr, c.accepted);
            // Nothing is expected of the counts here. The queries only have to return, where huge,
            // NaN or infinite bounds could otherwise lead to endless loops or bins out of range.
            const DecalRect queries[] = {{1e30f, 1e30f, 2e30f, 2e30f},
                                         {kStoreNaN, 0, 1, 1},
                                         {-kStoreInf, -kStoreInf, kStoreInf, kStoreInf},
                                         c.rect};
            for (const DecalRect& query : queries)
                kind->Store().Query(query, 0xFF, nullptr, UINT32_MAX);
        }

    // A grid without area (empty rectangle) or a store never initialised takes nothing.
    TerrainWorldDecalStore empty;
    EXPECT_EQ(empty.Add(Desc(), {1, 1, 2, 2}, 0, 0, 1, nullptr, nullptr, kQuadSource), nullptr);
    // A rectangle of size 0 has no width to wrap by, so even a decal at that very point is
    // refused.
    empty.Init({5, 5, 5, 5}, 4, 4, "Empty");
    EXPECT_EQ(empty.Add(Desc(), {5, 5, 5, 5}, 0, 0, 1, nullptr, nullptr, kQuadSource), nullptr);
    TerrainWorldDecalStore noColumns;
    // A bin count of 0 is treated differently from an empty world: the decal is accepted and still
    // found.
    noColumns.Init(kStoreWorld, 0, 0, "NoColumns");
    EXPECT_NE(noColumns.Add(Desc(), {1, 1, 2, 2}, 0, 0, 1, nullptr, nullptr, kQuadSource), nullptr);
    EXPECT_EQ(noColumns.Query(kEverything, 0xFF, nullptr, UINT32_MAX), 1u);

    // Triangle counts: none, and three times at the limit.
    TerrainWorldDecalStore store;
    store.Init(kStoreWorld, 10, 5, "Counts");
    // 21,845 triangles are 65,535 vertices, the first count refused; no triangles at all is
    // refused too.
    for (uint32_t triangles : {0u, 21845u, 0xFFFFFFFFu})
    {
        TerrainDecalSource source = kQuadSource;
        source.triangleCount = triangles;
        EXPECT_EQ(store.Add(Desc(), {1, 1, 2, 2}, 0, 0, 1, nullptr, nullptr, source), nullptr) << triangles;
    }
}

TEST(TerrainWorldDecalStore, RecordsCarryTheFieldsAndFlipTheirEnds)
{
    TerrainWorldDecalStore store;
    store.Init(kStoreWorld, 10, 5, "World");
    const float params[4] = {0.25f, 2, 3, 6};
    const float path[12] = {};
    // 13 is binary 1101, and its low three bits give the 5 checked below.
    const TerrainDecalSource source = {7, 30, -5, 9, 4, 13}; // kind keeps its low three bits
    ASSERT_NE(store.Add(Desc(2.5f, 0x81), {10, 20, 14, 26}, kTerrainDecalFlipX | kTerrainDecalFlipY, 0.5f, 0.75f, path,
                        params, source),
              nullptr);
    // Its sine is above one and its cosine is NaN, for the clamping checks at the end. It lies
    // outside the first query's box, which therefore finds one record.
    ASSERT_NE(store.Add(Desc(), {30, 20, 34, 26}, 0, 3.0f, -kStoreNaN, nullptr, nullptr, kQuadSource), nullptr);
    const auto records = QueryAll(store, {0, 0, 20, 50});
    ASSERT_EQ(records.size(), 1u);
    const TerrainDecalRecord& r = records[0];
    // A flip is carried as swapped ends: the minimum 10 and maximum 14 change places, and so do 20
    // and 26.
    EXPECT_EQ(r.rect.minX, 14);
    EXPECT_EQ(r.rect.maxX, 10);
    EXPECT_EQ(r.rect.minY, 26);
    EXPECT_EQ(r.rect.maxY, 20);
    // With both flips set, sine and cosine come back negated.
    EXPECT_NEAR(r.sine, -0.5f, 1e-4f);
    EXPECT_NEAR(r.cosine, -0.75f, 1e-4f);
    EXPECT_EQ(r.priority, 2.5f);
    EXPECT_EQ(r.params[3], 6);
    EXPECT_EQ(r.textures[3], 4);
    EXPECT_EQ(r.vertexPool, 7);
    EXPECT_EQ(r.secondValue, -5);
    EXPECT_EQ(r.thirdValue, 9);
    EXPECT_EQ(r.pathTable, path);
    EXPECT_EQ(r.triangleCount, 4u);
    EXPECT_EQ(r.firstVertex, 30u);
    EXPECT_EQ(r.kind, 5);
    EXPECT_EQ(r.mask, 0x81);

    const auto clamped = QueryAll(store, {30, 20, 34, 26});
    ASSERT_EQ(clamped.size(), 1u);
    EXPECT_NEAR(clamped[0].sine, 1.0f, 1e-4f) << "rotation values clamp to one";
    EXPECT_EQ(clamped[0].cosine, 0.0f) << "NaN rotation stores as 0";
}

TEST(TerrainDecalChainStore, ChainsGrowAtTheirEndAndGoTogether)
{
    TerrainDecalChainStore store;
    store.Init(kStoreWorld, 10, 5, "Chain");
    TerrainChainDecalNode* head = store.Add(nullptr, Desc(), {10, 10, 12, 12}, 0, 1, kQuadSource);
    ASSERT_NE(head, nullptr);
    // Returns the head and not the new node, so a caller keeps one pointer for the whole chain. At
    // 22 wide this member is large and stays out of the bins, which makes the chain a mix of both
    // kinds.
    EXPECT_EQ(store.Add(head, Desc(), {20, 10, 42, 12}, 0, 1, kQuadSource), head);
    EXPECT_EQ(store.Add(head, Desc(), {50, 10, 52, 12}, 0, 1, kQuadSource), head);
    // A refused member gives null but leaves the chain as it was: the count below is still three
    // members plus the other chain.
    EXPECT_EQ(store.Add(head, Desc(), {kStoreNaN, 10, 52, 12}, 0, 1, kQuadSource), nullptr);
    TerrainChainDecalNode* other = store.Add(nullptr, Desc(), {70, 10, 72, 12}, 0, 1, kQuadSource);
    ASSERT_NE(head->chainNext, nullptr);
    // New members go to the end, so the third one added is two links from the head.
    EXPECT_EQ(head->chainNext->chainNext->rect.minX, 50);
    EXPECT_EQ(store.Query(kEverything, 0xFF, nullptr, UINT32_MAX), 4u);
    store.ClearBinDirty();
    store.RemoveChain(head);
    EXPECT_EQ(store.Query(kEverything, 0xFF, nullptr, UINT32_MAX), 1u);
    // The large member spans x 20 to 42 and so covers column 3, where no other member lies.
    EXPECT_TRUE(store.IsBinDirty(3, 1)) << "the large member marked its bins";
    EXPECT_TRUE(store.IsBinDirty(5, 1));
    store.RemoveChain(other);
    EXPECT_EQ(store.Query(kEverything, 0xFF, nullptr, UINT32_MAX), 0u);
}

TEST(TerrainProceduralDecalSet, VerticesArePackedInsideTheRectangleAndFoundAfterCommit)
{
    AssetSlotTable table;
    TerrainProceduralDecalSet set;
    set.Init(kStoreWorld, 10, 5, "Roads");
    // Left of the world, within one world width: accepted, found one width to the right.
    const float vertices[] = {-40, 10, 0, 0, -30, 10, 1, 0, -30, 14, 1, 0.5f};
    TerrainProceduralDecalNode* node = set.Add(Desc(1, 0x6), vertices, 3, nullptr, 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(set.Query(kEverything, 0xFF, nullptr, UINT32_MAX), 0u) << "pools not yet committed are skipped";
    set.Commit(table);
    // Slot 0 is there from the start, and the one pool takes slot 1.
    ASSERT_EQ(table.GetCount(), 2u);
    EXPECT_EQ(table.Find(1)->memory, set.GetPool(0).vertices);
    // The slot covers the whole pool and not just the 3 vertices in use, so later decals in the
    // pool need no new registration.
    EXPECT_EQ(table.Find(1)->vertexCount, 65535u);

    const auto records = QueryAll(set, {60, 11, 65, 12});
    ASSERT_EQ(records.size(), 1u);
    const TerrainDecalRecord& r = records[0];
    EXPECT_EQ(r.rect.minX, 60);
    EXPECT_EQ(r.rect.maxX, 70);
    EXPECT_EQ(r.kind, 4);
    EXPECT_EQ(r.vertexPool, 1);
    // 0x6 keeps only its low two bits, which leaves 2.
    EXPECT_EQ(r.mask, 2) << "two mask bits";
    EXPECT_EQ(r.cosine, 1);
    EXPECT_EQ(r.triangleCount, 1u);
    // Positions are stored relative to the decal's rectangle: (-30, 14) in x -40 to -30 and y 10
    // to 14 becomes (1, 1). Texture coordinates are kept as given.
    const TerrainPoolVertex& last = set.GetPool(0).vertices[2];
    EXPECT_EQ(Math::HalfToFloat(last.x), 1.0f);
    EXPECT_EQ(Math::HalfToFloat(last.y), 1.0f);
    EXPECT_EQ(Math::HalfToFloat(last.v), 0.5f);

    // Refused: beyond one width, indices past the vertices, too few vertices, NaN.
    const float far[] = {-140, 10, 0, 0, -130, 10, 1, 0, -130, 14, 1, 0};
    EXPECT_EQ(set.Add(Desc(), far, 3, nullptr, 1), nullptr);
    // Index 3 is one past the last of three vertices.
    const uint16_t badIndices[] = {0, 1, 3};
    EXPECT_EQ(set.Add(Desc(), vertices, 3, badIndices, 1), nullptr);
    EXPECT_EQ(set.Add(Desc(), vertices, 2, nullptr, 1), nullptr);
    const float nan[] = {kStoreNaN, 10, 0, 0, 5, 10, 1, 0, 5, 14, 1, 0};
    EXPECT_EQ(set.Add(Desc(), nan, 3, nullptr, 1), nullptr);
    EXPECT_EQ(set.Add(Desc(), vertices, 3, nullptr, 0), nullptr);

    // Must run while the table is alive, because it clears the slot there. The slot itself stays
    // in the table, with null memory.
    set.Shutdown();
    EXPECT_EQ(table.Find(1)->memory, nullptr) << "the slot does not outlive the pool";
    EXPECT_EQ(set.GetPoolCount(), 0u);
}

TEST(TerrainProceduralDecalSet, PoolsFillCompactAndStopAtThirtyTwo)
{
    AssetSlotTable table;
    TerrainProceduralDecalSet set;
    set.Init(kStoreWorld, 10, 5, "Rails");
    const float vertices[] = {10, 10, 0, 0, 11, 10, 1, 0, 11, 11, 1, 1};
    // 20,000 triangles: one decal per pool.
    std::vector<uint16_t> indices(60000);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint16_t>(i % 3);
    std::vector<TerrainProceduralDecalNode*> nodes;
    for (uint32_t i = 0; i < 32; ++i)
        nodes.push_back(set.Add(Desc(), vertices, 3, indices.data(), 20000));
    for (TerrainProceduralDecalNode* node : nodes)
        ASSERT_NE(node, nullptr);
    EXPECT_EQ(set.GetPoolCount(), 32u);
    EXPECT_EQ(set.Add(Desc(), vertices, 3, indices.data(), 20000), nullptr) << "no 33rd pool";
    EXPECT_EQ(set.GetPoolCount(), 32u);
    // 1,000 triangles are 3,000 vertices, which fit into the rest of a pool that is already in
    // use.
    EXPECT_NE(set.Add(Desc(), vertices, 3, indices.data(), 1000), nullptr) << "a small one still fits";

    // Pool 4 loses its decal; a big one then fits there once the pool is compacted.
    set.Remove(nodes[4]);
    // Repeated on purpose: subtracting the vertices a second time would wrap the unsigned counters
    // instead of leaving them at 0.
    set.Remove(nodes[4]);
    EXPECT_EQ(set.GetPool(4).liveVertices, 0u);
    EXPECT_EQ(set.GetPool(4).decalCount, 0u);
    TerrainProceduralDecalNode* again = set.Add(Desc(), vertices, 3, indices.data(), 20000);
    ASSERT_NE(again, nullptr);
    // Starting at vertex 0 with 60,000 used shows that the removed decal's space was reclaimed and
    // not appended to.
    EXPECT_EQ(again->firstVertex, 0);
    EXPECT_EQ(set.GetPool(4).usedVertices, 60000u);

    set.Commit(table);
    // 32 pools and the empty slot 0.
    EXPECT_EQ(table.GetCount(), 33u);
    set.Commit(table);
    EXPECT_EQ(table.GetCount(), 33u) << "committed pools are not registered twice";
}

TEST(TerrainProceduralDecalSet, SeventyThousandDecalsStayBounded)
{
    AssetSlotTable table; // outlives the set, which releases its slots
    TerrainProceduralDecalSet set;
    set.Init(kStoreWorld, 10, 5, "Many");
    uint32_t accepted = 0, inBox = 0;
    for (uint32_t i = 0; i < 70000; ++i)
    {
        // x stays below 97 and y below 47, so each triangle with its side of 1 lies inside the
        // world.
        const float x = static_cast<float>(i % 97), y = static_cast<float>(i % 47);
        const float vertices[] = {x, y, 0, 0, x + 1, y, 1, 0, x, y + 1, 0, 1};
        accepted += set.Add(Desc(), vertices, 3, nullptr, 1) != nullptr;
        // Repeats the strict overlap test for a triangle one unit wide: x + 1 > 10 and x < 12
        // leave x 10 and 11, and the same holds for y.
        inBox += x > 9 && x < 12 && y > 9 && y < 12;
    }
    // 21,844 three-vertex decals to a pool.
    EXPECT_EQ(accepted, 70000u);
    // Three pools hold 65,532 decals, so the remaining 4,468 need a fourth.
    EXPECT_EQ(set.GetPoolCount(), 4u);
    set.Commit(table);
    EXPECT_EQ(set.Query({10, 10, 12, 12}, 0xFF, nullptr, UINT32_MAX), inBox);
    set.Clear();
    EXPECT_EQ(set.Query(kEverything, 0xFF, nullptr, UINT32_MAX), 0u);
}

TEST(AssetSlotTable, SlotZeroStaysEmptyAndFreedSlotsAreReused)
{
    AssetSlotTable table;
    EXPECT_EQ(table.GetCount(), 1u);
    EXPECT_EQ(table.Find(0)->memory, nullptr);
    // Only the addresses matter; the table is never asked to read them as vertices.
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(table.Register(&a, 10), 1u);
    EXPECT_EQ(table.Register(&b, 20), 2u);
    table.Release(1);
    // Releasing slot 0 or a slot that does not exist must change nothing. If slot 0 became free,
    // the next Register could hand it out in place of slot 1.
    table.Release(0);
    table.Release(99);
    EXPECT_EQ(table.Register(&c, 30), 1u);
    EXPECT_EQ(table.Find(1)->vertexCount, 30u);
    EXPECT_EQ(table.Find(1)->reserved, 0u);
    // A slot past the end gives null, whereas the empty slot 0 gives an entry whose memory is
    // null.
    EXPECT_EQ(table.Find(3), nullptr);
}

TEST(TerrainDecalStoreList, AddsOnceAndRemovesByMovingTheLast)
{
    // Left uninitialised, as the list handles only their addresses.
    TerrainWorldDecalStore a, b, c;
    TerrainDecalStoreList list;
    list.Add(&a);
    list.Add(&b);
    // A second add of the same store and a null one are both ignored, so the list is a, b, c.
    list.Add(&a);
    list.Add(&c);
    list.Add(nullptr);
    ASSERT_EQ(list.GetCount(), 3u);
    // The last store, c, moves into the place of a. This keeps the array without gaps but changes
    // the order, so an index into the list does not survive a removal.
    list.Remove(&a);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetStores()[0], &c);
    EXPECT_EQ(list.GetStores()[1], &b);
    // Removing a store that is no longer listed has no effect.
    list.Remove(&a);
    EXPECT_EQ(list.GetCount(), 2u);
}
