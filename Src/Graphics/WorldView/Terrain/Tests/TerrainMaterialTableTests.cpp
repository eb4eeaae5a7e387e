/*
 * Checks how terrain art turns into GPU material records, height views and asset slots. The
 * fixture tests load art documents into a `Fixture`, configure a `TerrainMaterialSet` from it,
 * then build the table or load element data and compare the results with hand-computed values.
 * Package entries are edited before the set is configured, because the set works from what it read
 * then. Live texture handles are counted around each fixture test, so a leaked texture fails the
 * test that made it. The later tests drive `TerrainAssetManager`, which shares one table between
 * builds, and compare derived ids with a golden file and a Python script.
 */
#include "ArtFixtures.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Common/Tests/StartedRenderer.h"

#include "BLP/Package/BigDataStorage.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Renderer.h"
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"
#include "TerrainFixtureMap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace TerrainMaterialTableTests
{
using namespace ArtFixtures;

// Gives each test a started renderer, a fixture with the default terrain entries and a set that
// reads its blocks through that fixture.
class TerrainMaterialTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        renderer.Start();
        // Taken after Start, so handles the renderer creates while starting belong to the baseline
        // and are not mistaken for leaks.
        handles = Graphics::Renderer::GetLiveHandleCount();
        AddDefaultTerrainEntries(fixture.Blocks());
        set.SetBlockReader(&fixture);
    }
    void TearDown() override
    {
        // Some tests release the table themselves or never build it, so the flag decides. The
        // count below has to be compared before the renderer stops.
        if (set.GetFlags() & TerrainMaterialSet::kFlagTableBuilt)
            set.ReleaseMaterialTable();
        // Every texture the table made is gone again.
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), handles);
        renderer.Stop();
    }
    void Read(const std::vector<std::string>& art = DefaultTerrainArt())
    {
        // An ASSERT in a helper leaves only the helper: if loading fails, Configure is skipped,
        // but the calling test runs on with the failure recorded.
        ASSERT_TRUE(fixture.Load(art));
        set.Configure(fixture.Set());
    }
    Graphics::TextureRecord Record(uint16_t handle)
    {
        Graphics::TextureRecord record;
        // EXPECT rather than ASSERT, because ASSERT macros can only be used in functions that
        // return void.
        EXPECT_TRUE(Graphics::Renderer::GetTextureRecord(handle, record)) << handle;
        return record;
    }
    TerrainMaterialPackageEntry& Material(const char* name)
    {
        // The name must belong to a material entry already added to the fixture, since the result
        // of the cast is dereferenced directly. The returned reference is the stored entry itself,
        // so edits show up in the next Read.
        return *dynamic_cast<TerrainMaterialPackageEntry*>(fixture.Blocks().Reference(name)->Resolve());
    }

    WorldViewTestRenderer renderer;
    uint32_t handles = 0;
    Fixture fixture;
    // Declared after the fixture and therefore destroyed before it, so the block reader pointer
    // given in SetUp stays valid for the set's whole life.
    TerrainMaterialSet set;
};

TEST_F(TerrainMaterialTableTest, RecordsTakeTheirMaterialsTexturesAndScales)
{
    // Quality 4 keeps the full resolution; quality 0 takes the surface three levels down but
    // reports the scale of the full width.
    struct Case
    {
        int32_t quality;
        uint32_t width;
        uint32_t level;
    };
    // The base colour is 8 texels wide, and each level halves it: quality 2 gives level 2 and 8 >>
    // 2 = 2, quality 0 gives level 3 and 8 >> 3 = 1.
    for (const Case& c : {Case{4, 8, 0}, Case{0, 1, 3}, Case{2, 2, 2}})
    {
        SCOPED_TRACE(c.quality);
        set.SetResolutionShift(TerrainAssetManager::ResolutionShiftOfQuality(c.quality));
        EXPECT_EQ(set.GetResolutionShift(), c.level);
        Read();
        set.BuildMaterialTable();
        const TerrainGPUMaterial* records = set.GetGPUMaterials();
        // Records are indexed by identifier minus one, because identifier values start at 1.
        const TerrainGPUMaterial& grass = records[TerrainMaterialSet::kIdGrassland - 1];
        ASSERT_NE(grass.name, nullptr);
        EXPECT_STREQ(grass.name, "Grassland");
        EXPECT_EQ(grass.id, 1); // the entry's own id, not its identifier
        EXPECT_EQ(grass.blendLevel, 2);
        EXPECT_FLOAT_EQ(grass.texelScale[0], 2.0f); // 16 / 8 at every quality
        const Graphics::TextureRecord base = Record(grass.baseColor);
        EXPECT_EQ(base.width, c.width);
        // Only the chosen level is uploaded, so the texture has a single mip whatever the quality.
        EXPECT_EQ(base.mipCount, 1u);
        // The chosen level's texels: the fixture colours level k as its colour + k.
        const uint8_t* texels = Graphics::Renderer::GetTextureBytes(grass.baseColor);
        ASSERT_NE(texels, nullptr);
        EXPECT_EQ(texels[0], c.level);
        for (uint16_t h : {grass.height, grass.specular, grass.fowColor, grass.fuzz})
            EXPECT_GE(h, 10u);
        // Blocks hold no handle once the records own them.
        for (const BLP::BigDataRequest& request : set.GetTextureRequests())
            EXPECT_EQ(static_cast<BLP::GPUResourceEntry*>(request.entry)->m_hGraphicsHandle, 0u);
        // Releasing inside the loop starts the next quality from an empty table and ties a leaked
        // handle to the quality that caused it.
        set.ReleaseMaterialTable();
        EXPECT_EQ(set.GetGPUMaterials()[2].baseColor, 0u);
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), handles);
    }
}

TEST_F(TerrainMaterialTableTest, MissingTexturesAndBlocksThatAreNoTexture)
{
    // Plains: base colour only. Snow: no fuzz. Desert: a base colour block that describes no image.
    TerrainMaterialPackageEntry& plains = Material("Plains");
    plains.m_pHeightTexture = plains.m_pSpecTexture = plains.m_pFOWColorTexture = plains.m_pFuzzTexture = nullptr;
    Material("Snow").m_pFuzzTexture = nullptr;
    // Only 16 bytes back the stated 8 x 8 size. The block exists and can be referenced, but no
    // texture can be made from it.
    Material("Desert").m_pBaseColorTexture = fixture.Blocks().AddTexture("Broken", 8, 8, 4, std::vector<uint8_t>(16));
    set.SetResolutionShift(1);
    Read();
    set.BuildMaterialTable();
    const TerrainGPUMaterial* records = set.GetGPUMaterials();
    const TerrainGPUMaterial& plainsRecord = records[TerrainMaterialSet::kIdPlains - 1];
    // The expected width is 256 shifted up by the resolution shift of 1: 16 / 512 = 0.03125. The
    // same value is expected for Desert, whose base colour fails.
    EXPECT_FLOAT_EQ(plainsRecord.texelScale[0], 16.0f / (256 << 1));
    EXPECT_NE(plainsRecord.baseColor, 0u);
    EXPECT_EQ(plainsRecord.height, 0u);
    // A missing fuzz texture has its own marker value, while the other missing textures give
    // handle 0.
    EXPECT_EQ(plainsRecord.fuzz, kTerrainNoFuzzTexture);
    EXPECT_EQ(records[TerrainMaterialSet::kIdSnow - 1].fuzz, kTerrainNoFuzzTexture);
    const TerrainGPUMaterial& desert = records[TerrainMaterialSet::kIdDesert - 1];
    EXPECT_EQ(desert.baseColor, 0u);
    // One unusable texture costs only its own handle; the material's other textures are still
    // made.
    EXPECT_NE(desert.height, 0u);
    EXPECT_FLOAT_EQ(desert.texelScale[0], 16.0f / (256 << 1));
    // Records without material keep the reset values.
    const TerrainGPUMaterial& unused = records[40];
    // Index 40 lies past the 25 fixed records and the three materials the default art lists, so no
    // material is written there.
    EXPECT_EQ(unused.name, nullptr);
    EXPECT_EQ(unused.blendLevel, 1);
    EXPECT_FLOAT_EQ(unused.texelScale[1], 1.0f);
}

TEST_F(TerrainMaterialTableTest, ListedMaterialsFillTheRecordsAfterTheFixedOnes)
{
    // 45 listed materials: records 25 to 63 take the first 39, the other six are dropped.
    std::string listed;
    for (int i = 0; i < 45; ++i)
    {
        const std::string name = "Extra" + std::to_string(i);
        TerrainMaterialPackageEntry& entry = fixture.Blocks().AddMaterial(name);
        entry.m_nID = 300 + i; // outside 1..255: id 0
        entry.m_iPriority = i;
        listed += Element("E" + std::to_string(i), Entry("Material", name));
    }
    std::vector<std::string> art = DefaultTerrainArt();
    // This document supplies the 45 materials under the name MaterialSet. The replacement below
    // then renames the first such reference in art[0]; if that text were absent, find would return
    // npos and replace would throw std::out_of_range.
    art.push_back(Document("TerrainMaterialSet", Collection("MaterialSet", listed)));
    // The layer set's own three come first; make room by reading only the root list.
    art[0].replace(art[0].find("<m_CollectionName text=\"MaterialSet\"/>"),
                   std::string("<m_CollectionName text=\"MaterialSet\"/>").size(),
                   "<m_CollectionName text=\"UnusedList\"/>");
    {
        // The capture lives in its own block so that it covers Read alone. One line is expected
        // for the six dropped materials together, not one for each.
        AnyLogCapture log;
        Read(art);
        // Once, with the number dropped.
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        // rfind with position 0 can only match at the start, which makes this a prefix test.
        EXPECT_EQ(lines[0].rfind("Renderer.log: ", 0), 0u);
        EXPECT_NE(lines[0].find("TerrainMaterialSet: 6 listed materials past the 64 records dropped\r\n"),
                  std::string::npos);
    }
    // 25 fixed and 45 listed materials would make 70, so the count has to stop at the 64 records.
    EXPECT_EQ(set.GetMaterialCount(), kTerrainMaterialRecordCount);
    set.BuildMaterialTable();
    const TerrainGPUMaterial* records = set.GetGPUMaterials();
    for (uint32_t k = kTerrainFixedMaterialCount; k < kTerrainMaterialRecordCount; ++k)
    {
        ASSERT_NE(records[k].name, nullptr) << k;
        // List order is kept: record 25 holds Extra0 and record 63 holds Extra38, the last one
        // that fits.
        EXPECT_EQ(std::string(records[k].name), "Extra" + std::to_string(k - kTerrainFixedMaterialCount));
        EXPECT_EQ(records[k].id, 0u);
        EXPECT_EQ(records[k].fuzz, kTerrainNoFuzzTexture);
        // This test sets no resolution shift, so the width stays 256 and the scale is 0.0625,
        // twice the value seen with a shift of 1.
        EXPECT_FLOAT_EQ(records[k].texelScale[0], 16.0f / 256.0f);
    }
}

TEST_F(TerrainMaterialTableTest, HotReloadReplacesEveryTexture)
{
    Read();
    set.BuildMaterialTable();
    const uint16_t first = set.GetGPUMaterials()[0].baseColor;
    // Taken with a full table, this is the number a reload must come back to: a higher count means
    // old textures were kept, a lower one that some were not rebuilt.
    const uint32_t alive = Graphics::Renderer::GetLiveHandleCount();
    // Configure again while built: released, read and built again, nothing left over.
    set.Configure(fixture.Set());
    // The set rebuilds by itself here; the test does not call BuildMaterialTable after Configure.
    EXPECT_TRUE(set.GetFlags() & TerrainMaterialSet::kFlagTableBuilt);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), alive);
    EXPECT_NE(set.GetGPUMaterials()[0].baseColor, 0u);
    (void)first;
    // One read for the first table and one for its replacement.
    EXPECT_EQ(fixture.scratchReads, 2u);
    // Built twice without a release: the first textures do not stay behind.
    set.BuildMaterialTable();
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), alive);
}

TEST_F(TerrainMaterialTableTest, ElementDataViewsMatchTheBlocks)
{
    Read();
    set.LoadElementData(0);
    const TerrainHeightView& hill = set.GetHeightView(TerrainElementSlot::Hill);
    ASSERT_NE(hill.data, nullptr);
    const std::vector<uint8_t> bump = GaussianBump(32, 32);
    // Samples are one byte each and rows follow without padding, so 32 * 32 bytes cover the whole
    // view.
    EXPECT_EQ(std::vector<uint8_t>(hill.data, hill.data + 32 * 32), bump);
    EXPECT_EQ(hill.width, 32);
    EXPECT_EQ(hill.rowPitch, 32);
    EXPECT_EQ(hill.height2, 32);
    EXPECT_FLOAT_EQ(hill.bias, 2.0f); // 51 / 255 x 10
    EXPECT_FLOAT_EQ(hill.negativeBias, -2.0f);
    // The two factors are inverses: 255 / 10 = 25.5 samples per unit of height, and 10 / 255 of
    // height per sample.
    EXPECT_FLOAT_EQ(hill.toSample, 25.5f);
    EXPECT_FLOAT_EQ(hill.fromSample, 10.0f / 255.0f);
    // The bank noise spans twice its scale around 0.
    const TerrainHeightView& noise = set.GetHeightView(TerrainElementSlot::BankNoise);
    // Sample 0 gives 0 - 10 = -10 and sample 255 gives 20 - 10 = 10, which is the symmetric range.
    EXPECT_FLOAT_EQ(noise.bias, 10.0f);
    EXPECT_FLOAT_EQ(noise.fromSample, 20.0f / 255.0f);
    // Pieces: height, blend and id views inside their footprints.
    const TerrainFootprint& crater = set.GetWonderFootprints()[0];
    ASSERT_NE(crater.idView.data, nullptr);
    // Index 33 in rows of 32 is row 1, column 1, where the ramp holds row plus column.
    EXPECT_EQ(crater.idView.data[33], 2); // ramp (1 + 1)
    EXPECT_EQ(crater.blendView.width, 32);
    EXPECT_EQ(crater.blendView.zero, 0);
    EXPECT_NE(set.GetMountainFootprints()[0].heightView.data, nullptr);
    EXPECT_EQ(set.GetMountainFootprints()[0].idView.data, nullptr); // the peak has no id data
    EXPECT_TRUE(set.GetFlags() & TerrainMaterialSet::kFlagElementData);

    set.FreeElementData();
    // Freeing has to clear the views as well as the block storage; a view that kept its pointer
    // would refer to bytes that are gone.
    EXPECT_EQ(set.GetHeightView(TerrainElementSlot::Hill).data, nullptr);
    EXPECT_EQ(set.GetWonderFootprints()[0].idView.data, nullptr);
    for (const BLP::BigDataRequest& request : set.GetElementRequests(0))
        EXPECT_EQ(request.entry->GetStorage(), nullptr);

    // Detail level 5 loads level 2: 8 x 8.
    set.LoadElementData(5);
    // Level 2 halves 32 twice, giving 8, so the comparison below covers 8 * 8 = 64 bytes.
    EXPECT_EQ(set.GetHeightView(TerrainElementSlot::Hill).width, 8);
    EXPECT_EQ(std::vector<uint8_t>(set.GetHeightView(TerrainElementSlot::Hill).data,
                                   set.GetHeightView(TerrainElementSlot::Hill).data + 64),
              GaussianBump(8, 8));
    set.FreeElementData();
}

TEST_F(TerrainMaterialTableTest, ElementDataThatDoesNotMatchItsDimensionsGivesAZeroView)
{
    struct Case
    {
        const char* name;
        int32_t width;
        int32_t height;
    };
    // The block holds 32 * 32 = 1024 bytes, and the dimensions must account for exactly that: 32 x
    // 31 gives 992 and 64 x 64 gives 4096. The last two rows catch 32-bit arithmetic, where
    // 0x7fffffff squared wraps to 1 and INT32_MIN * 32 wraps to 0.
    const Case cases[] = {
        {"one row short", 32, 31},
        {"negative width", -32, 32},
        {"zero height", 32, 0},
        {"larger than the block", 64, 64},
        {"overflowing", 0x7fffffff, 0x7fffffff},
        {"min int", INT32_MIN, 32},
    };
    auto& hill = *dynamic_cast<TerrainElementPackageEntry*>(fixture.Blocks().Reference("HillBump")->Resolve());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The entry is changed in place, so the set must be configured again before the new
        // dimensions count.
        hill.m_i2Dims = TZhqInt2{c.width, c.height};
        Read();
        set.LoadElementData(0);
        const TerrainHeightView& view = set.GetHeightView(TerrainElementSlot::Hill);
        const TerrainHeightView zero = {};
        // Comparing the whole struct demands that sizes, pitch and scales are zero too, not just
        // the data pointer.
        EXPECT_EQ(std::memcmp(&view, &zero, sizeof view), 0);
        set.FreeElementData();
    }
    // A block that fails to read leaves no bytes behind either.
    hill.m_i2Dims = TZhqInt2{32, 32};
    Read();
    // Pushed after Read, because the block is looked up through the configured element. It is the
    // height block that loading at detail 0 asks for.
    fixture.failing.push_back(set.GetElement(TerrainElementSlot::Hill).heightData[0]);
    set.LoadElementData(0);
    EXPECT_EQ(set.GetHeightView(TerrainElementSlot::Hill).data, nullptr);
    // The failure stays with its element; others loaded in the same call keep their data.
    EXPECT_NE(set.GetHeightView(TerrainElementSlot::Grassland).data, nullptr);
    set.FreeElementData();

    struct Size
    {
        int32_t width, height;
        uint32_t level;
        // -1 stands for dimensions or a level that give no usable size.
        int64_t bytes;
    };
    // 32 x 32 at level 2 is 8 * 8 = 64. A width of 3 shifted by 2 becomes 0 and is rejected. 65536
    // * 65536 is 2^32 and rejected, while 65536 * 65535 = 4294901760 still fits in 32 bits. Level
    // 40 exceeds the bit width of the dimensions.
    for (const Size& s : {Size{32, 32, 0, 1024}, Size{32, 32, 2, 64}, Size{3, 32, 2, -1}, Size{65536, 65536, 0, -1},
                          Size{65536, 65535, 0, 65536ll * 65535}, Size{8, 8, 40, -1}})
        EXPECT_EQ(TerrainElementBytesAtLevel(s.width, s.height, s.level), s.bytes) << s.width << " " << s.level;
}

// ---- The manager.

TEST_F(TerrainMaterialTableTest, TwoLiveBuildsShareOneTable)
{
    TerrainAssetManager manager;
    // The manager owns a material set of its own, so it needs the reader as well; the fixture's
    // `set` stays unbuilt in this test.
    manager.GetMaterialSet().SetBlockReader(&fixture);
    ASSERT_TRUE(fixture.Load(DefaultTerrainArt()));
    ASSERT_TRUE(manager.LoadSetup(false, 4));
    manager.Configure(fixture.Set());
    EXPECT_FLOAT_EQ(manager.GetRiverChannelWidth(), 6.0f);
    EXPECT_FLOAT_EQ(manager.GetRiverValue(), 3.5f);
    TerrainContext first;
    TerrainContext second;
    std::vector<TerrainRiverSourcePlot> sources;
    const TerrainFixtureMap map(4, 4);
    EXPECT_TRUE(manager.BuildTerrain(first, map.parameters, TerrainBuildInput{5}, sources, 0));
    // Noted after the first build, so any further read would have to come from the second one.
    const uint32_t reads = fixture.scratchReads;
    const uint16_t grass = manager.GetMaterialSet().GetGPUMaterials()[2].baseColor;
    EXPECT_TRUE(manager.BuildTerrain(second, map.parameters, TerrainBuildInput{0}, sources, 0));
    EXPECT_EQ(fixture.scratchReads, reads); // built once
    EXPECT_EQ(manager.GetBuildCount(), 2u);
    // Element data live only during a build.
    EXPECT_FALSE(manager.GetMaterialSet().GetFlags() & TerrainMaterialSet::kFlagElementData);
    manager.ReleaseTerrain(first, 0);
    // One build is still live, so the table must survive with the same handle, not be released and
    // rebuilt.
    EXPECT_EQ(manager.GetMaterialSet().GetGPUMaterials()[2].baseColor, grass);
    manager.ReleaseTerrain(second, 0);
    // The last release takes the count to 0 and the table goes with it.
    EXPECT_EQ(manager.GetMaterialSet().GetGPUMaterials()[2].baseColor, 0u);
    EXPECT_FALSE(manager.GetMaterialSet().GetFlags() & TerrainMaterialSet::kFlagTableBuilt);
    // A release without a build changes nothing.
    manager.ReleaseTerrain(first, 0);
    // The count stays at 0 instead of going below it, which would upset the pairing of later
    // builds and releases.
    EXPECT_EQ(manager.GetBuildCount(), 0u);
}

TEST(TerrainAssetManagerTest, QualityLevelsGiveTheResolutionShift)
{
    // Indexed by quality + 1, so the first entry is quality -1. The shift is 4 - quality held
    // within 0 to 3: quality 1 gives 3, quality 3 gives 1, and values outside the range take the
    // nearest end.
    const uint32_t expected[] = {3, 3, 3, 2, 1, 0, 0};
    for (int32_t quality = -1; quality <= 5; ++quality)
        EXPECT_EQ(TerrainAssetManager::ResolutionShiftOfQuality(quality), expected[quality + 1]) << quality;
}

TEST(TerrainAssetManagerTest, LoaderThreadsGetDistinctSlots)
{
    TerrainAssetManager manager;
    constexpr uint32_t kThreads = 4;
    constexpr uint32_t kPerThread = 250;
    // Both vectors get their full size before a thread starts. They never reallocate, so the
    // element addresses handed to the manager stay valid.
    std::vector<uint8_t> data(kThreads * kPerThread);
    std::vector<TerrainAssetItem> items(kThreads * kPerThread);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread works on its own range, thread 3 on 750 to 999, so the items need no
            // lock and the slot table is the only thing contended for.
            for (uint32_t i = t * kPerThread; i < (t + 1) * kPerThread; ++i)
            {
                items[i].data = &data[i];
                // The tag comes back as the slot's vertexCount, which shows below that a slot
                // received both values from the same item.
                items[i].tag = i;
                manager.OnAssetLoaded(items[i]);
            }
        });
    // The items are read without a lock below, so every thread must have finished first.
    for (std::thread& thread : threads)
        thread.join();
    std::set<uint32_t> slots;
    for (const TerrainAssetItem& item : items)
    {
        EXPECT_NE(item.slot, 0u);
        slots.insert(item.slot);
        const AssetSlot* slot = manager.GetSlotTable().Find(item.slot);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->memory, item.data);
        EXPECT_EQ(slot->vertexCount, item.tag);
    }
    // A set drops duplicates, so equal sizes mean that no two items were given the same slot.
    EXPECT_EQ(slots.size(), items.size());

    // A released slot is handed out again; an item without data gets none; the released
    // item's own block is freed.
    Fixture fixture;
    const uint32_t blob = fixture.Blocks().AddBlob("Owned", std::vector<uint8_t>(64));
    BLP::BigDataEntry* block = fixture.Blocks().Blob(blob);
    // Static, so the heap outlives the block whose storage comes from it.
    static Platform::HeapAllocator<41, 0> s_Heap;
    BLP::BigDataStorage::Allocate(*block, &s_Heap, 16);
    TerrainAssetItem& released = items[17];
    const uint32_t freed = released.slot;
    released.block = block;
    manager.OnAssetReleased(released);
    EXPECT_EQ(released.slot, 0u);
    EXPECT_EQ(block->GetStorage(), nullptr);
    // The address &data[0] is still held by the slot of items[0]. Getting the freed slot shows
    // that slots are not shared between items with the same memory.
    TerrainAssetItem again{nullptr, &data[0], 1, 0};
    manager.OnAssetLoaded(again);
    EXPECT_EQ(again.slot, freed);
    TerrainAssetItem empty;
    manager.OnAssetLoaded(empty);
    EXPECT_EQ(empty.slot, 0u);
}

TEST(TerrainAssetManagerTest, TheTerrainKindsGiveTheirLoadedEntriesSlots)
{
    // The shared instance is used here because the library's entry calls register with it, not
    // with a locally built manager.
    TerrainAssetManager& manager = TerrainAssetManager::Get();
    ASSERT_TRUE(manager.LoadSetup(false, 4));
    AssetLibrary* library = AssetLibraryRegistry::Get().FindLibrary("Terrain");
    ASSERT_NE(library, nullptr);
    for (const char* kind : {"TerrainAsset", "TerrainElement", "TerrainMaterial"})
        EXPECT_EQ(AssetLibraryRegistry::Get().FindLibrary(kind), library) << kind;
    auto holders = [&](const void* data) {
        // The lock is held over the whole scan so that the count and the slots belong to one
        // state. The scan starts at 1, since 0 means no slot, and also visits released slots, so a
        // pointer left behind in one would be counted.
        Platform::ScopedCriticalSection lock(manager.GetSlotTable().GetLock());
        uint32_t count = 0;
        for (uint32_t i = 1; i < manager.GetSlotTable().GetCount(); ++i)
            count += manager.GetSlotTable().Find(i)->memory == data ? 1 : 0;
        return count;
    };
    // Both passes use this one object, so a slot surviving the first pass would raise the second
    // pass's count to 2. It is also local, and the shared manager outlives it.
    TerrainElementPackageEntry element;
    // Created and released; created and freed without a release: no slot stays behind.
    for (bool release : {true, false})
    {
        BLP::PackageEntryRef* reference = library->AllocateEntry(&element);
        ASSERT_NE(reference, nullptr);
        library->CreateEntry(reference, &element);
        EXPECT_EQ(holders(&element), 1u);
        // With release false, FreeEntry alone has to give the slot back.
        if (release)
            library->ReleaseEntry(reference);
        library->FreeEntry(reference);
        EXPECT_EQ(holders(&element), 0u);
    }
}

// ---- The derived identifiers, against a file and an independent script.

std::string DumpIds(const TerrainMaterialSet& set)
{
    // The text is compared character by character with the golden file and the script's output, so
    // a change of wording, spacing or order here has to be made in those two as well.
    std::ostringstream out;
    for (uint32_t k = 0; k < kTerrainMaterialRecordCount; ++k)
    {
        const char* name = set.GetGPUMaterials()[k].name;
        // A record without a material has a null name, which must not be streamed as a C string;
        // the dash keeps its line in place.
        out << "material " << set.GetMaterialIds()[k] << " " << (name ? name : "-") << "\n";
    }
    for (uint32_t i = 0; i < TerrainRegion::kSingleBits + 7; ++i)
        out << "region " << i << " " << set.GetRegionBits()[i] << "\n";
    return out.str();
}

TEST_F(TerrainMaterialTableTest, MaterialIdsAndRegionBitsMatchTheGoldenFile)
{
    Read();
    // The dump takes names from the GPU records, which are filled only once the table is built.
    set.BuildMaterialTable();
    const std::string dump = DumpIds(set);
    const std::string folder = SCENE_GRAPHICS_FIXTURES_DIR;
    std::ifstream golden(folder + "/terrain_material_ids.txt");
    ASSERT_TRUE(golden.good());
    std::stringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(dump, expected.str());

    const std::string python = WorldViewTest::PythonWith("sys");
    // Without a usable interpreter the test fails; it is not skipped.
    ASSERT_FALSE(python.empty());
    int status = 0;
    const std::string generated =
        WorldViewTest::RunCapturingOutput(python + " " + folder + "/terrain_material_ids.py", status);
    EXPECT_EQ(status, 0);
    // The script is held against the file, not against the dump. A mismatch therefore shows
    // whether the code or the script departs from the golden values.
    EXPECT_EQ(generated, expected.str());
}
} // namespace TerrainMaterialTableTests
