// Sprite records: keys, list operations with their cache entries, lens focus and building chains.
#include "GameCore/GameCore_Hash.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"
#include "Graphics/WorldView/StrategicView/Art/Tests/StrategicViewArtFixture.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteCache.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteChains.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace StrategicView;

namespace
{
// Builds a record with the dirty bit already set and state 2 unless told otherwise. Tests that
// must see an operation set the dirty bit clear the flags first, otherwise the check would pass on
// this initial value.
SpriteRecord Record(uint64_t key, uint64_t sortKey, int32_t state = 2)
{
    SpriteRecord record;
    record.key = key;
    record.sortKey = sortKey;
    record.state = state;
    record.flags = kSpriteDirty;
    return record;
}

// Copies the keys in storage order with duplicates kept, so one vector comparison checks the
// contents and the sorting together.
std::vector<uint64_t> CacheKeys(const SpriteInstanceCache& cache)
{
    std::vector<uint64_t> keys;
    for (size_t i = 0; i < cache.Size(); ++i)
        keys.push_back(cache[i].key);
    return keys;
}

// Goes through LowerBound so that the cache stays sorted in whatever order a test inserts. The
// entry is tied to a sprite record only by the sort key, not by the record's key.
void Cache(SpriteInstanceCache& cache, uint64_t sortKey)
{
    cache.InsertAt(cache.LowerBound(sortKey), sortKey, 0.5f);
}
} // namespace

TEST(StrategicViewSpriteKeys, SortKeyTable)
{
    // A key packs, from the top, 16 bits each of row, x, layer and type. The row field is height -
    // 1 - y: with height 10, y 0 gives 9 and y 9 gives 0. An expected 0 stands for a refused plot,
    // which covers negative coordinates, y at or past the height, and coordinates of 0xffff.
    struct Case
    {
        int64_t x, y, height;
        uint32_t layer, type;
        uint64_t expected;
    } cases[] = {
        {3, 9, 10, 4, 7, (uint64_t(0) << 16 | 3) << 32 | 4 << 16 | 7}, // top row: row field 0
        {3, 0, 10, 4, 7, (uint64_t(9) << 16 | 3) << 32 | 4 << 16 | 7},
        {0xfffe, 0, 1, 0xff, 0xffff, (uint64_t(0xfffe)) << 32 | 0xff << 16 | 0xffff},
        {3, 10, 10, 4, 7, 0},     // y at the map height
        {3, 11, 10, 4, 7, 0},     // above it
        {0xffff, 0, 10, 1, 1, 0}, // x not codable
        {0, 0xffff, 0x10000, 1, 1, 0},
        {0, 0, 0, 1, 1, 0}, // no map
        {-1, 0, 10, 1, 1, 0},
        {0, -1, 10, 1, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrategicView_SpriteSortKey(c.x, c.y, c.height, c.layer, c.type), c.expected)
            << c.x << "," << c.y << " height " << c.height;

    // The top row sorts before every lower row, whatever x, layer and type.
    EXPECT_LT(StrategicView_SpriteSortKey(0xfffe, 9, 10, 11, 0xffff), StrategicView_SpriteSortKey(0, 8, 10, 0, 0));
    // On one plot the row and x fields are equal, so the layer decides: layer 1 sorts before layer
    // 4.
    EXPECT_LT(StrategicView_SpriteSortKey(2, 5, 10, 1, 0), StrategicView_SpriteSortKey(2, 5, 10, 4, 0));

    // The plot code holds y in the upper 16 bits and x in the lower, so (3, 9) gives 9 * 65536 + 3
    // = 589827. Coordinates that cannot be coded give 0.
    EXPECT_EQ(StrategicView_SpritePlotCode(3, 9), 9u << 16 | 3u);
    EXPECT_EQ(StrategicView_SpritePlotCode(0xffff, 0), 0u);
    EXPECT_EQ(StrategicView_SpritePlotCode(-5, 0), 0u);
    // The plot code moves up 16 bits to make room below it. The expected middle field 11 is the
    // sum of the arguments 5 and 6, and the last argument fills the low byte.
    EXPECT_EQ(StrategicView_LensEdgeSpriteKey(1, 5, 6, 4), uint64_t(1) << 16 | 11 << 8 | 4);
    EXPECT_EQ(StrategicView_BuildingSpriteKey(2, 0x1234), uint64_t(2) << 16 | 0x1234);
    // Either half can mark a missing component: an upper half of all ones, or 0xffff in the low 16
    // bits. The third value has 5 above and 1 below, so it counts as a component.
    EXPECT_TRUE(StrategicView_IsNoComponent(0xffffffff00000001ull));
    EXPECT_TRUE(StrategicView_IsNoComponent(0x000000050000ffffull));
    EXPECT_FALSE(StrategicView_IsNoComponent(0x0000000500000001ull));
}

// Key 1 is held by two records with sort keys 10 and 30. Removing it must take both records and
// both cache entries, which are found through the records' sort keys.
TEST(StrategicViewSpriteList, RemovalTakesEveryRecordOfTheKeyWithItsEntries)
{
    SpriteList list;
    SpriteInstanceCache cache;
    // Inserted out of order on purpose, so that the sorted result checked below comes from the
    // insertion position and not from the order of the calls.
    for (uint64_t sortKey : {40u, 10u, 30u, 20u})
        Cache(cache, sortKey);
    list.Append(Record(1, 10));
    list.Append(Record(2, 20));
    list.Append(Record(1, 30));
    list.Append(Record(3, 40));
    ASSERT_EQ(CacheKeys(cache), (std::vector<uint64_t>{10, 20, 30, 40}));

    // An absent key changes nothing.
    list.RemoveByKey(cache, 99);
    EXPECT_EQ(list.Size(), 4u);
    EXPECT_EQ(cache.Size(), 4u);

    list.RemoveByKey(cache, 1);
    // A fatal check, because the next lines index the first two records.
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list[0].key, 2u); // order kept
    EXPECT_EQ(list[1].key, 3u);
    EXPECT_EQ(CacheKeys(cache), (std::vector<uint64_t>{20, 40}));
    EXPECT_EQ(list.FindByKey(1), nullptr);
}

// Two records share key 5. The marks by key must change the first and leave the second as it was
// appended, while MarkAllDirty reaches all three.
TEST(StrategicViewSpriteList, MarksTouchTheFirstRecordOnly)
{
    SpriteList list;
    SpriteRecord a = Record(5, 1, 0);
    // Other bits are set beforehand to show that a mark adds the dirty bit to the flags instead of
    // overwriting them.
    a.flags = 3;
    list.Append(a);
    list.Append(Record(5, 2, 0));
    list.Append(Record(6, 3, 1));
    const StrategicViewSpriteDef def;

    list.MarkState(5, 2);
    list.MarkArt(5, &def);
    list.MarkState(77, 2); // absent: nothing
    EXPECT_EQ(list[0].state, 2);
    EXPECT_EQ(list[0].art, &def);
    EXPECT_EQ(list[0].flags, kSpriteDirty | 3);
    EXPECT_EQ(list[1].state, 0);
    EXPECT_EQ(list[1].art, nullptr);

    // Clears the dirty bit that Record set, so the loop below proves that MarkAllDirty sets it.
    // The same call puts states back to 0: the first record stood at 2 and the third at 1.
    list[2].flags = 0;
    list.MarkAllDirty();
    for (size_t i = 0; i < list.Size(); ++i)
    {
        EXPECT_EQ(list[i].state, 0) << i;
        EXPECT_TRUE(list[i].flags & kSpriteDirty) << i;
    }
}

// Both records start dirty, but only sort key 100 has a cache entry. A cached sprite can change
// focus without a rebuild, whereas an uncached one must keep its dirty bit or it would never be
// built.
TEST(StrategicViewSpriteList, FocusDropsAPendingRebuildOnlyWhenCached)
{
    SpriteList lens;
    SpriteInstanceCache cache;
    lens.Append(Record(1, 100));
    lens.Append(Record(2, 200));
    Cache(cache, 100);

    StrategicView_SetSpriteFocus(lens, cache, 1, kSpriteFocused);
    StrategicView_SetSpriteFocus(lens, cache, 2, kSpriteFocused);
    StrategicView_SetSpriteFocus(lens, cache, 3, kSpriteFocused); // absent
    EXPECT_EQ(lens[0].flags, kSpriteFocused);                     // cached: only animated
    EXPECT_EQ(lens[1].flags, kSpriteDirty | kSpriteFocused);      // not cached: still built
    // A focus of 0 takes the focus bit away and leaves the rebuild pending, as sort key 200 still
    // has no cache entry.
    StrategicView_SetSpriteFocus(lens, cache, 2, 0);
    EXPECT_EQ(lens[1].flags, kSpriteDirty);
}

TEST(StrategicViewSpriteCache, RemovedEntriesAreResetAndTheRestStaySorted)
{
    SpriteInstanceCache cache;
    for (uint64_t sortKey : {5u, 1u, 9u, 5u, 3u})
        Cache(cache, sortKey);
    // Equal sort keys are kept side by side, so the cache does not merge duplicates.
    EXPECT_EQ(CacheKeys(cache), (std::vector<uint64_t>{1, 3, 5, 5, 9}));
    // Tags the last entry. Removing the two 5s moves it from index 4 to index 2, and the count
    // checked afterwards shows that its contents moved along with its key.
    cache.Find(9)->count = 4;
    cache.RemoveKey(5);
    EXPECT_EQ(CacheKeys(cache), (std::vector<uint64_t>{1, 3, 9}));
    EXPECT_EQ(cache.Find(9)->count, 4u);
    EXPECT_EQ(cache.Find(5), nullptr);
    cache.RemoveKey(7); // absent
    EXPECT_EQ(cache.Size(), 3u);

    // Each field is moved away from its reset value first. Reset restores the instance data and
    // visibility but keeps the key, which is why 42 survives.
    SpriteInstanceEntry entry;
    entry.count = 3;
    entry.visible = 0;
    entry.key = 42;
    entry.mode[7] = 5;
    entry.Reset();
    EXPECT_EQ(entry.count, 0u);
    EXPECT_EQ(entry.visible, 1u);
    EXPECT_EQ(entry.key, 42u);
    EXPECT_EQ(entry.mode[7], 0);
    EXPECT_EQ(entry.matrix[7], ZhqMatrixRow::Identity());
    EXPECT_EQ(entry.uv[3][2], 1.0f);
}

// ---- building chains
namespace
{
using SvArt::Collection;
using SvArt::Document;
using SvArt::Element;
using SvArt::RefCollection;

// Indexed by chain level: 0 is the district and 1 to 3 are the buildings. The building type table
// has no district row, so level 2 is "BUILDING_TWO" here and kBuildingTypes[1], which is 12,
// there.
const char* const kChainTypes[] = {"DISTRICT_STUDY", "BUILDING_ONE", "BUILDING_TWO", "BUILDING_THREE"};
constexpr uint32_t kDistrictType = 3;
constexpr uint32_t kBuildingTypes[] = {11, 12, 13};

// Turns a building's type number into the hash of its name, ignoring the kind: 12 gives the hash
// of "BUILDING_TWO". A number outside the table, such as 99, gives all ones, which the refusal
// test uses as a type with no name.
uint32_t TestTypeHash(int32_t, uint32_t reference)
{
    for (uint32_t level = 1; level < 4; ++level)
        if (kBuildingTypes[level - 1] == reference)
            return GameCore::MakeHash(kChainTypes[level]);
    return 0xFFFFFFFFu;
}

// The way back from a name hash to a type number. The kind must match as well, so a building's
// hash asked for as a district finds nothing.
uint32_t TestTypeIndex(int32_t kind, uint32_t hash)
{
    if (kind == kTypeDistrict && hash == GameCore::MakeHash(kChainTypes[0]))
        return kDistrictType;
    for (uint32_t level = 1; level < 4; ++level)
        if (kind == kTypeBuilding && hash == GameCore::MakeHash(kChainTypes[level]))
            return kBuildingTypes[level - 1];
    return 0xFFFFFFFFu;
}

// One plot with a district and a chain of three building levels; tests add the buildings they need
// with Build. The lists member holds the addresses of other members, so a copied fixture would
// still point into the one it was copied from.
struct ChainFixture
{
    static constexpr int32_t kX = 4, kY = 2, kHeight = 8;
    // The upper half carries the id and the low 16 bits the player, the two parts the refusal
    // cases replace one at a time.
    static constexpr uint64_t kDistrictId = uint64_t(7) << 32 | 1; // player 1, id 7

    ChainFixture()
    {
        static SvArt::Assets s_None;
        set = SvArt::MakeSet(
            {Document("Buildings",
                      Collection("BuildingChains",
                                 Element("Study", RefCollection("Districts", {kChainTypes[0]}) +
                                                      RefCollection("Buildings (Level 1)", {kChainTypes[1]}) +
                                                      RefCollection("Buildings (Level 2)", {kChainTypes[2]}) +
                                                      RefCollection("Buildings (Level 3)", {kChainTypes[3]}))))},
            s_None);
        // The chain table is read from the set, so this has to follow MakeSet.
        translate.Configure(*set);
        art.buildingChain = SvArt::NameHash("Study");
        lists.translate = &translate;
        lists.districts = &districts;
        lists.buildings = &buildings;
        lists.mapHeight = kHeight;
        lists.typeHash = TestTypeHash;
        lists.typeIndex = TestTypeIndex;
        SpriteRecord district =
            Record(kDistrictId, StrategicView_SpriteSortKey(kX, kY, kHeight, kLayerDistrict, kDistrictType));
        // Starts clean, so a dirty bit seen later was set by the chain update.
        district.flags = 0;
        districts.Append(district);
    }
    // Takes levels 1 to 3 only, since level - 1 indexes the type table. The record is clean and
    // keeps its default shown value.
    void Build(uint32_t level)
    {
        const uint32_t type = kBuildingTypes[level - 1];
        SpriteRecord record = Record(StrategicView_BuildingSpriteKey(StrategicView_SpritePlotCode(kX, kY), type),
                                     StrategicView_SpriteSortKey(kX, kY, kHeight, kLayerBuilding, type));
        record.flags = 0;
        buildings.Append(record);
    }
    // Level 0 reads the district and the others look up the building on the fixture's plot. The
    // level must have been built, as the lookup result is dereferenced directly.
    int32_t Shown(uint32_t level) const
    {
        if (level == 0)
            return districts[0].shown;
        const uint64_t key =
            StrategicView_BuildingSpriteKey(StrategicView_SpritePlotCode(kX, kY), kBuildingTypes[level - 1]);
        return buildings.FindByKey(key)->shown;
    }
    std::unique_ptr<AssetObjects::ArtDefSet> set;
    StrategicViewTranslateConsumer translate;
    StrategicViewBuildingDef art;
    SpriteList districts, buildings;
    SpriteChainLists lists;
};
} // namespace

TEST(StrategicViewSpriteChains, ATopBuildingHidesEveryLevelBelowAndItsRemovalShowsOne)
{
    ChainFixture f;
    // Without the chain in the table every update below would return false, so the test stops here
    // if the art was not read.
    ASSERT_NE(f.translate.FindBuildingChain(f.art.buildingChain), nullptr);
    f.Build(1);
    f.Build(2);
    f.Build(3);
    using F = ChainFixture;
    // The last two arguments are the shown value to write and how many items to write it to, with
    // -1 for no limit. From type 13 at level 3 this hides levels 2, 1 and the district, and leaves
    // level 3 itself alone.
    EXPECT_TRUE(StrategicView_UpdateChainBelow(f.lists, &f.art, 13, F::kX, F::kY, F::kDistrictId, 0, -1));
    EXPECT_EQ(f.Shown(0), 0);
    EXPECT_EQ(f.Shown(1), 0);
    EXPECT_EQ(f.Shown(2), 0);
    EXPECT_EQ(f.Shown(3), 1);
    EXPECT_TRUE(f.districts[0].flags & kSpriteDirty);

    // Value 1 with a limit of 1 reaches level 2 and stops, so only the next lower item comes back.
    EXPECT_TRUE(StrategicView_UpdateChainBelow(f.lists, &f.art, 13, F::kX, F::kY, F::kDistrictId, 1, 1));
    EXPECT_EQ(f.Shown(2), 1);
    EXPECT_EQ(f.Shown(1), 0);
    EXPECT_EQ(f.Shown(0), 0);

    // Upwards from level 1: the next item only with a limit of 1.
    EXPECT_TRUE(StrategicView_UpdateChainAbove(f.lists, &f.art, 11, F::kX, F::kY, F::kDistrictId, 0, 1));
    // Level 2 is the one item above level 1 within the limit. Level 3 lies beyond it and keeps its
    // 1.
    EXPECT_EQ(f.Shown(2), 0);
    EXPECT_EQ(f.Shown(3), 1);
}

// Each case spoils one input of an otherwise usable call. The update must return false and leave
// the district and the level 1 building shown.
TEST(StrategicViewSpriteChains, RefusalsChangeNothing)
{
    ChainFixture f;
    f.Build(1);
    using F = ChainFixture;
    StrategicViewBuildingDef noChain;
    StrategicViewBuildingDef unknownChain;
    unknownChain.buildingChain = SvArt::NameHash("Elsewhere");
    struct Case
    {
        const char* name;
        const StrategicViewBuildingDef* art;
        int32_t type, x, y;
        uint64_t district;
        // Chooses the direction: true calls the update for the items below, false the one for the
        // items above. Only the top item, type 13, is tried upwards, where the chain has nothing
        // left.
        bool below;
    } cases[] = {
        {"no art", nullptr, 11, F::kX, F::kY, F::kDistrictId, true},
        {"no type", &f.art, -1, F::kX, F::kY, F::kDistrictId, true},
        {"no plot", &f.art, 11, -9999, F::kY, F::kDistrictId, true},
        {"plot outside the codes", &f.art, 11, 0x10000, F::kY, F::kDistrictId, true},
        {"no player", &f.art, 11, F::kX, F::kY, uint64_t(7) << 32 | 0xffff, true},
        {"no district id", &f.art, 11, F::kX, F::kY, 0xffffffff00000001ull, true},
        {"art without a chain", &noChain, 11, F::kX, F::kY, F::kDistrictId, true},
        {"chain not in the table", &unknownChain, 11, F::kX, F::kY, F::kDistrictId, true},
        {"type with no name", &f.art, 99, F::kX, F::kY, F::kDistrictId, true},
        {"last item upwards", &f.art, 13, F::kX, F::kY, F::kDistrictId, false},
        {"other plot", &f.art, 12, F::kX + 1, F::kY, F::kDistrictId, true},
        {"other district", &f.art, 11, F::kX, F::kY, uint64_t(8) << 32 | 1, true},
    };
    // The cases share one fixture. Both records start with shown at 1 and the calls write 0, so a
    // refused call that still wrote something would be seen here.
    for (const Case& c : cases)
    {
        const bool changed = c.below
                                 ? StrategicView_UpdateChainBelow(f.lists, c.art, c.type, c.x, c.y, c.district, 0, -1)
                                 : StrategicView_UpdateChainAbove(f.lists, c.art, c.type, c.x, c.y, c.district, 0, -1);
        EXPECT_FALSE(changed) << c.name;
        EXPECT_EQ(f.Shown(0), 1) << c.name;
        EXPECT_EQ(f.Shown(1), 1) << c.name;
    }
}
