// The thirteen overlay, strategic-view, terrain and water entries written into one package
// and loaded back: equal fields (undescribed bytes included), restored virtual tables,
// pointers onto the package's own textures, delays in place, and destruction that frees only
// heap memory.
#include <gtest/gtest.h>

#include <cstring>

#include "EntryTestSupport.h"
#include "MapEntryTestSupport.h"
#include "BLP/Tests/PackageTestSupport.h"
#include "Serialization/Package/PackageManager.h"

namespace MapEntryRoundTripTests
{
using MapEntryTest::Find;

// Builds and writes the sample once, on the first call, and returns the same bytes afterwards. The
// heap package is destroyed when the lambda ends, so nothing loaded from these bytes can still
// lean on it.
const std::vector<uint8_t>& SampleBytes()
{
    static const std::vector<uint8_t> s_bytes = [] {
        BLP::Package package;
        MapEntryTest::BuildSample(package);
        return MapEntryTest::Write(package);
    }();
    return s_bytes;
}

// The loaded pointer names the loaded texture of the same index as the heap one did.
::testing::AssertionResult SameTexture(const BLP::Package& loaded, const BLP::BLPPtr<BLP::TextureEntry>& pointer,
                                       int index)
{
    // A negative index stands for a null pointer. Any other index must lie within the loaded
    // textures, which is why the test asserts their count before the first call.
    const BLP::TextureEntry* expected = index < 0 ? nullptr : &loaded.m_Textures[uint32_t(index)];
    if (pointer.Get() == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not texture " << index;
}

// Loads the written sample and compares each entry with the values BuildSample gave it. Changing a
// value there means changing it here too.
TEST(MapEntryRoundTrip, EveryEntryComesBackAsItsClassWithItsFields)
{
    BLP::RegisterEntryDescriptors();
    ASSERT_FALSE(SampleBytes().empty());
    PackageTest::LoadedPackage loaded;
    ASSERT_TRUE(loaded.Load(SampleBytes()));
    const BLP::Package& p = *loaded.Get();
    // These are assertions rather than expectations because the texture checks further down index
    // the loaded array.
    ASSERT_EQ(p.m_Entries.Size(), std::size(MapEntryTest::kEntryNames));
    ASSERT_EQ(p.m_Textures.Size(), std::size(MapEntryTest::kTextureNames));
    for (const BLP::Package::EntryMap& element : p.m_Entries)
    {
        const BLP::PackageAssetEntry* entry = element.pEntry.Get();
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(Serialization::IsPackageMemory(entry)) << entry->m_Name.c_str();
        void* table = nullptr;
        // The first pointer-sized bytes of a polymorphic entry are taken as its virtual table
        // pointer. They are copied out with memcpy, since no member names them, and must equal the
        // table recorded in the entry's type information.
        std::memcpy(&table, static_cast<const void*>(entry), sizeof(table));
        EXPECT_EQ(table, entry->GetTypeInfo()->operations) << entry->m_Name.c_str();
    }

    const auto* fog = Find<OverlaySystem::OverlayPackageEntry>(p, "Fog");
    ASSERT_NE(fog, nullptr);
    EXPECT_TRUE(SameTexture(p, fog->m_pTexture, 0));

    const auto* road = Find<RouteDecalMaterialPackageEntry>(p, "Road");
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->nBaseColorTexIndex, 1u);
    EXPECT_EQ(road->nHeightmapTexIndex, 2u);
    EXPECT_EQ(road->nSpecTexIndex, 3u);
    // The road stores plain texture indices, not pointers, so loading has nothing to relocate and
    // UINT32_MAX must come back unchanged.
    EXPECT_EQ(road->nFOWColorTexIndex, UINT32_MAX);
    EXPECT_TRUE(road->bBaseColorIsBigData && road->bSpecIsBigData);
    EXPECT_FALSE(road->bHeightmapIsBigData || road->bFOWColorIsBigData);
    EXPECT_EQ(road->m_Padding68, 0x0BADF00Du); // stored though not described

    const auto* arrow = Find<StrategicView_DirectedAssetPackageEntry>(p, "Arrow");
    const auto* rail = Find<StrategicView_RoutePackageEntry>(p, "Rail");
    const auto* tree = Find<StrategicView_SpritePackageEntry>(p, "Tree");
    const auto* plains = Find<StrategicView_TerrainTypePackageEntry>(p, "Plains");
    const auto* corner = Find<StrategicView_TerrainBlendCornersPackageEntry>(p, "Corner");
    const auto* blend = Find<StrategicView_TerrainBlendPackageEntry>(p, "Blend");
    // Checked together before any use, because the lines below dereference all six.
    ASSERT_TRUE(arrow && rail && tree && plains && corner && blend);
    EXPECT_TRUE(SameTexture(p, arrow->m_pVisibleTextureArrayEntry, 1));
    EXPECT_TRUE(SameTexture(p, arrow->m_pRevealedTextureArrayEntry, 2));
    EXPECT_TRUE(SameTexture(p, rail->m_pVisibleTextureArrayEntry, 2));
    // BuildSample leaves this pointer unset, so the -1 checks that null stays null instead of
    // turning into some texture.
    EXPECT_TRUE(SameTexture(p, rail->m_pRevealedTextureArrayEntry, -1));
    EXPECT_TRUE(SameTexture(p, tree->m_pTexture, 3));
    EXPECT_TRUE(SameTexture(p, plains->m_pTexture, 0));
    // The expected texture for each corner. Corner 1 is not set by the builder, which puts a null
    // between valid pointers and shows that each slot is restored by itself.
    const int corners[] = {0, -1, 2, 3};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(SameTexture(p, corner->m_pTextures[i], corners[i])) << i;
    // The null third element still counts: the size is 3, not the number of textures named. It
    // must be asserted before the elements are indexed.
    ASSERT_EQ(blend->m_Textures.Size(), 3u);
    EXPECT_TRUE(Serialization::IsPackageMemory(blend->m_Textures.Data()));
    EXPECT_TRUE(SameTexture(p, blend->m_Textures[0], 1));
    EXPECT_TRUE(SameTexture(p, blend->m_Textures[1], 0));
    EXPECT_TRUE(SameTexture(p, blend->m_Textures[2], -1));
    EXPECT_EQ(blend->m_BlendType, StrategicView_TerrainBlendPackageEntry::RGStraight);

    const auto* mud = Find<TerrainMaterialPackageEntry>(p, "Mud");
    ASSERT_NE(mud, nullptr);
    EXPECT_TRUE(SameTexture(p, mud->m_pBaseColorTexture, 0));
    // Two pointers to one resource: one address, no second copy.
    EXPECT_EQ(mud->m_pHeightTexture.Get(), mud->m_pBaseColorTexture.Get());
    EXPECT_TRUE(SameTexture(p, mud->m_pSpecTexture, 1));
    EXPECT_TRUE(SameTexture(p, mud->m_pFOWColorTexture, -1));
    EXPECT_TRUE(SameTexture(p, mud->m_pFuzzTexture, 3));
    EXPECT_EQ(mud->m_iBlendLevel, 2);
    // A negative value, so a loss of sign in storage would show.
    EXPECT_EQ(mud->m_iPriority, -3);
    EXPECT_EQ(mud->m_nID, 7);

    const auto* hill = Find<TerrainElementPackageEntry>(p, "Hill");
    ASSERT_NE(hill, nullptr);
    // Each array starts at its own multiple of ten, so two swapped arrays or a shifted index would
    // be noticed: with i = 2 the four values are 12, 22, 32 and 42.
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(hill->m_ahHeightData[i], 10 + i);
        EXPECT_EQ(hill->m_ahBlendData[i], 20 + i);
        EXPECT_EQ(hill->m_ahIDData[i], 30 + i);
        EXPECT_EQ(hill->m_ahNoise2DData[i], 40 + i);
    }
    EXPECT_EQ(hill->m_fNoiseScale, 0.75f);
    EXPECT_EQ(hill->m_fBaseHeight, 127.5f);
    EXPECT_EQ(hill->m_fHeightScale, 3.0f);
    EXPECT_EQ(hill->m_i2Dims.i, 65);
    // The second dimension is negative to check that the sign survives.
    EXPECT_EQ(hill->m_i2Dims.j, -33);
    EXPECT_EQ(hill->m_Padding116, 0xFACEu);

    const auto* sea = Find<WaterPackageEntry>(p, "Sea");
    ASSERT_NE(sea, nullptr);
    // The entry's own check must accept pointers that loading has turned into addresses of this
    // package's textures.
    EXPECT_TRUE(sea->CheckIndices(p));
    EXPECT_TRUE(SameTexture(p, sea->m_kMaterialData.m_LeanMap.m_pLean0, 3));
    EXPECT_TRUE(SameTexture(p, sea->m_kMaterialData.m_LeanMap.m_pLean1, 1));
    // FillLean was given 0.5 and stores 0.5, 1.5 and 2.5, so the last component is 2.5. Checking
    // the last one also covers the vector's full extent.
    EXPECT_EQ(sea->m_kMaterialData.m_LeanMap.m_vLeanInfo.z, 2.5f);
    EXPECT_TRUE(SameTexture(p, sea->m_kMaterialData.m_pDarkMap, 1));
    EXPECT_TRUE(SameTexture(p, sea->m_kMaterialData.m_pScatterMap, 2));
    // The two leading constants are not described and still stored.
    EXPECT_EQ(sea->m_kMaterialConst.m_fDepthRange, 12.0f);
    EXPECT_EQ(sea->m_kMaterialConst.m_fBumpScale, 0.5f);
    EXPECT_EQ(sea->m_kMaterialConst.m_fTileRate, 1.25f);
    // Exact comparison works although -0.2 has no exact float form: the same literal was stored
    // and its bits are only copied.
    EXPECT_EQ(sea->m_kMaterialConst.m_vScroll0.y, -0.2f);
    EXPECT_EQ(sea->m_kMaterialConst.m_vScroll1.x, -0.3f);
    EXPECT_TRUE(sea->m_kMaterialConst.m_bWhiteCaps);
    EXPECT_TRUE(SameTexture(p, sea->m_SecondaryLeanMap.m_pLean0, 1));
    EXPECT_TRUE(SameTexture(p, sea->m_SecondaryLeanMap.m_pLean1, -1));
    EXPECT_EQ(sea->m_SecondaryLeanMap.m_vLeanInfo.x, 4.0f);
    EXPECT_TRUE(SameTexture(p, sea->m_pSecondaryHeightMap, 2));

    const auto* river = Find<RiverWaterPackageEntry>(p, "River");
    ASSERT_NE(river, nullptr);
    // Both lean pointers name texture 3, so one texture reached from two neighbouring fields must
    // resolve to the same address twice.
    EXPECT_TRUE(SameTexture(p, river->m_kMaterialData.m_LeanMap.m_pLean0, 3));
    EXPECT_TRUE(SameTexture(p, river->m_kMaterialData.m_LeanMap.m_pLean1, 3));
    EXPECT_TRUE(SameTexture(p, river->m_kMaterialData.m_pDarkMap, -1));
    EXPECT_TRUE(SameTexture(p, river->m_kMaterialData.m_pScatterMap, 1));
    EXPECT_EQ(river->m_kMaterialConst.m_fDepthRange, 6.0f);
    EXPECT_EQ(river->m_kMaterialConst.m_fBumpScale, 0.25f);
    EXPECT_EQ(river->m_kMaterialConst.m_fScrollSpeed, 1.5f);
    EXPECT_EQ(river->m_Padding108, 0x51BEu);
    EXPECT_TRUE(SameTexture(p, river->m_pWaterColor, 1));

    const auto* surf = Find<CoastlineWaves::PackageEntry>(p, "Surf");
    ASSERT_NE(surf, nullptr);
    EXPECT_TRUE(surf->CheckIndices(p));
    EXPECT_EQ(surf->nCrestPagesU, 4u);
    EXPECT_EQ(surf->nCrestPagesV, 2u);
    // The grid of 4 by 2 gives 8 pages, and all of them are in use.
    EXPECT_EQ(surf->nCrestPagesInUse, MapEntryTest::kSurfPages);
    EXPECT_EQ(surf->nDelaysPerPage, MapEntryTest::kSurfDelaysPerPage);
    EXPECT_TRUE(SameTexture(p, surf->pAtlasTexture, 2));
    EXPECT_TRUE(SameTexture(p, surf->pAuxTexture, 1));
    // 8 pages of 16 delays from a heap array of capacity 200: exactly 128 after loading.
    ASSERT_EQ(surf->aWaveCrestDelays.Size(), 128u);
    EXPECT_EQ(surf->aWaveCrestDelays.Capacity(), 128u);
    EXPECT_TRUE(Serialization::IsPackageMemory(surf->aWaveCrestDelays.Data()));
    // Exact comparison again; SurfDelay computes the expected value from the index alone, so no
    // second table has to be kept in step.
    for (uint32_t i = 0; i < 128; ++i)
        EXPECT_EQ(surf->aWaveCrestDelays[i], MapEntryTest::SurfDelay(i)) << i;

    // Looks every entry up by the hash of its name, which shows that the lookup works in the
    // loaded package and leads to the entry with that very name.
    for (const char* name : MapEntryTest::kEntryNames)
    {
        const BLP::PackageAssetEntry* entry = p.FindEntry(BLP::HashName(name));
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_STREQ(entry->m_Name.c_str(), name);
    }
    MapEntryTest::Exercise(p);
    // Unloading destroys every entry in place: a free of the blend's textures or the delays,
    // which lie in the package, would be reported by the sanitizers.
}

// Looks at the stored words as well as the loaded result, for one vector whose count is below its
// capacity and one with no storage at all.
TEST(MapEntryRoundTrip, VectorsStoreTheirCountAsCapacityAndEmptyOnesAsNothing)
{
    BLP::Package package;
    MapEntryTest::BuildMarked(package);
    auto* surf = static_cast<CoastlineWaves::PackageEntry*>(package.FindEntry(BLP::HashName("Surf")));
    ASSERT_NE(surf, nullptr);
    // Count 3 on a capacity of 10.
    surf->aWaveCrestDelays.Release();
    ASSERT_TRUE(surf->aWaveCrestDelays.Reserve(10, true));
    for (float delay : {1.0f, 2.0f, 3.0f})
        surf->aWaveCrestDelays.PushBack(delay);
    auto* blend = static_cast<StrategicView_TerrainBlendPackageEntry*>(package.FindEntry(BLP::HashName("Blend")));
    ASSERT_NE(blend, nullptr);
    blend->m_Textures.Release(); // nothing: stored as storage 0
    const std::vector<uint8_t> bytes = MapEntryTest::Write(package);
    ASSERT_FALSE(bytes.empty());

    // Finds the entry in the raw bytes through its marker. SIZE_MAX means no match or more than
    // one, and must be ruled out before adding offsets to it.
    const size_t at = MapEntryTest::FindEntry(bytes, MapEntryTest::kSurfMarker);
    ASSERT_NE(at, SIZE_MAX);
    // The delay vector starts 80 bytes into the entry, with its storage word first, the capacity 8
    // bytes on and the count 16 bytes on. A change of the entry's layout must be carried over to
    // these offsets.
    EXPECT_NE(MapEntryTest::ReadWord(bytes, at + 80), 0u);      // storage: an allocation number
    EXPECT_EQ(MapEntryTest::ReadWord(bytes, at + 80 + 8), 3u);  // capacity
    EXPECT_EQ(MapEntryTest::ReadWord(bytes, at + 80 + 16), 3u); // count
    const size_t blendAt = MapEntryTest::FindEntry(bytes, MapEntryTest::kBlendMarker);
    ASSERT_NE(blendAt, SIZE_MAX);
    // Six words cover the 24 bytes from offset 48 to 71, which hold storage, capacity and count
    // along with the words between them. All must be zero for the released vector.
    for (uint32_t word = 0; word < 6; ++word)
        EXPECT_EQ(MapEntryTest::ReadWord(bytes, blendAt + 48 + 4 * word), 0u) << word;

    PackageTest::LoadedPackage loaded;
    ASSERT_TRUE(loaded.Load(bytes));
    const auto* loadedSurf = MapEntryTest::Find<CoastlineWaves::PackageEntry>(*loaded.Get(), "Surf");
    ASSERT_NE(loadedSurf, nullptr);
    // Asserted first because element 2 is read just below.
    ASSERT_EQ(loadedSurf->aWaveCrestDelays.Size(), 3u);
    EXPECT_EQ(loadedSurf->aWaveCrestDelays.Capacity(), 3u);
    EXPECT_EQ(loadedSurf->aWaveCrestDelays[2], 3.0f);
    // 8 pages of 16 samples do not fit in 3 delays: the consumer's check refuses the entry.
    EXPECT_FALSE(loadedSurf->CheckIndices(*loaded.Get()));
    const auto* loadedBlend = MapEntryTest::Find<StrategicView_TerrainBlendPackageEntry>(*loaded.Get(), "Blend");
    ASSERT_NE(loadedBlend, nullptr);
    EXPECT_EQ(loadedBlend->m_Textures.Data(), nullptr);
    EXPECT_EQ(loadedBlend->m_Textures.Size(), 0u);
    EXPECT_EQ(loadedBlend->m_Textures.Capacity(), 0u);
    // Runs the readers over a package that holds a refused entry: Exercise skips the delays of an
    // entry whose check fails, so the 128 samples it claims are not read.
    MapEntryTest::Exercise(*loaded.Get());
}

// Starts from a valid file with a released blend vector and then edits its bytes, so the capacity
// and count are the only things that differ from what the writer produced.
TEST(MapEntryRoundTrip, StorageZeroLoadsAnEmptyVectorWhateverTheStoredCount)
{
    BLP::Package package;
    MapEntryTest::BuildMarked(package);
    static_cast<StrategicView_TerrainBlendPackageEntry*>(package.FindEntry(BLP::HashName("Blend")))
        ->m_Textures.Release();
    std::vector<uint8_t> bytes = MapEntryTest::Write(package);
    const size_t at = MapEntryTest::FindEntry(bytes, MapEntryTest::kBlendMarker);
    ASSERT_NE(at, SIZE_MAX);
    // Only capacity and count become 7; the storage word at offset 48 stays 0. Loading must go by
    // the storage word, since a size of 7 over a null pointer would make any loop over the vector
    // read through null.
    MapEntryTest::WriteWord(bytes, at + 48 + 8, 7);  // capacity
    MapEntryTest::WriteWord(bytes, at + 48 + 16, 7); // count
    PackageTest::LoadedPackage loaded;
    ASSERT_TRUE(loaded.Load(bytes));
    const auto* blend = MapEntryTest::Find<StrategicView_TerrainBlendPackageEntry>(*loaded.Get(), "Blend");
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->m_Textures.Data(), nullptr);
    EXPECT_EQ(blend->m_Textures.Size(), 0u); // never a count over no storage
    // An empty texture list is valid for the entry's check, so the blend is accepted.
    EXPECT_TRUE(blend->CheckIndices(*loaded.Get()));
}

TEST(MapEntryRoundTrip, AHeapPackageFreesEverythingItBuilt)
{
    // LeakSanitizer checks: every entry, the blend's textures and the delays go.
    auto* package = new BLP::Package();
    MapEntryTest::BuildSample(*package);
    MapEntryTest::Exercise(*package);
    EXPECT_TRUE(MapEntryTest::Find<CoastlineWaves::PackageEntry>(*package, "Surf")->CheckIndices(*package));
    delete package;
}

// Tries the page and delay limits on one entry with 12 delays. The pages in use must fit in U
// times V, and pages in use times delays per page must fit in the delay count.
TEST(MapEntryRoundTrip, TheWaveCheckRefusesPagesTheAtlasOrTheDelaysCannotHold)
{
    BLP::Package package;
    MapEntryTest::AddTextures(package);
    auto* surf = EntryTest::MakeEntry<CoastlineWaves::PackageEntry>(package, "Surf");
    for (uint32_t i = 0; i < 12; ++i)
        surf->aWaveCrestDelays.PushBack(0.5f);
    // The first two rows fill the 12 delays exactly, as 3 times 4 and 4 times 3. The third needs 5
    // pages of a grid of 4, though its 10 delays would fit; the fourth has the pages but needs 15
    // delays. Zero pages or zero delays per page need no delays at all, so those rows pass when
    // the grid is large enough.
    const struct
    {
        // The large values test the width of the products. 0x10000 times 0x10000 is 2 to the power
        // of 32, which wraps to 0 in 32 bits: as a grid it would wrongly refuse 0x80000000 pages,
        // and as a delay count it would wrongly pass against 12.
        uint32_t u, v, inUse, perPage;
        bool accepted;
    } cases[] = {
        {2, 2, 3, 4, true},           {2, 2, 4, 3, true},
        {2, 2, 5, 2, false},          {2, 2, 3, 5, false},
        {0, 0, 0, 1000, true},        {1, 1, 1, 0, true},
        {0, 7, 1, 1, false},          {0x10000, 0x10000, 0x80000000u, 0, true},
        {1, 1, 1, UINT32_MAX, false}, {UINT32_MAX, UINT32_MAX, 0x10000, 0x10000, false},
    };
    // The same entry is reused, which works because each round overwrites all four numbers and
    // leaves the delays alone.
    for (const auto& c : cases)
    {
        surf->nCrestPagesU = c.u;
        surf->nCrestPagesV = c.v;
        surf->nCrestPagesInUse = c.inUse;
        surf->nDelaysPerPage = c.perPage;
        EXPECT_EQ(surf->CheckIndices(package), c.accepted) << c.u << "x" << c.v << " " << c.inUse << "*" << c.perPage;
    }
    // This texture belongs to no package. With zero pages in use the numeric limits hold, so the
    // refusal can come only from the foreign pointer.
    BLP::TextureEntry stranger;
    surf->nCrestPagesInUse = 0;
    surf->pAuxTexture = &stranger;
    EXPECT_FALSE(surf->CheckIndices(package));
    // The local texture is destroyed before the package, as it was declared later, so the pointer
    // is cleared while its target still exists.
    surf->pAuxTexture = nullptr;
}
} // namespace MapEntryRoundTripTests
