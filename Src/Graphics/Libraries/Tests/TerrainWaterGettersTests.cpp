// The terrain, water and coastal-wave getters over a package written by our writer and loaded
// by the package loader: every getter returns its field of a loaded entry; instances that do
// not resolve (no package, a missing entry, another kind) give the neutral values with one line.
#include <vector>

#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/MapEntryReflection.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Package/Hash.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Graphics/Libraries/TerrainWaterGetters.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/ArtDefs/Tests/ResourceTestSupport.h"

#include <gtest/gtest.h>

namespace TerrainWaterGettersTests
{
using namespace TerrainWater;

// Entries are separate heap objects, and the package's map stores their address with the name's
// hash. The typed pointer returned is for filling in the fields before the package is written, and
// adding more entries does not move it.
template <class E> E* AddEntry(BLP::Package& package, const char* name)
{
    auto* entry = new E();
    entry->m_Name.Assign(name);
    entry->m_nNameHash = BLP::HashName(name);
    BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
    element.nNameHash = entry->m_nNameHash;
    element.pEntry = entry;
    return entry;
}

// Six textures; "Grass", "Ocean", "River" and "Waves" name them as the comments below say.
std::vector<uint8_t> WaterFile()
{
    // Descriptors are registered before anything is written. All six textures are added before the
    // first entry, because the texture lambda hands out addresses of vector elements that later
    // growth could move.
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    ResourceTest::PackageBuilder build(package);
    for (uint32_t i = 0; i < 6; ++i)
        build.Texture(("t" + std::to_string(i)).c_str(), 4, 4, 1);
    auto texture = [&](uint32_t i) { return &package.m_Textures[i]; };
    auto needsAll = [](BLP::PackageAssetEntry& entry) {
        for (uint32_t i = 0; i < 6; ++i)
            entry.AddBigDataDependency({BLP::BigDataType::TEXTURE, i});
    };

    auto* grass = AddEntry<TerrainMaterialPackageEntry>(package, "Grass");
    // Three different values, one of them negative, so that mixed-up fields or a lost sign show.
    grass->m_iBlendLevel = 3;
    grass->m_iPriority = -7;
    grass->m_nID = 42;

    auto* ocean = AddEntry<WaterPackageEntry>(package, "Ocean");
    ocean->m_kMaterialData.m_LeanMap.m_pLean0 = texture(0);
    ocean->m_kMaterialData.m_LeanMap.m_pLean1 = texture(1);
    ocean->m_kMaterialData.m_LeanMap.m_vLeanInfo = ZhqVector3{1.0f, 2.0f, 3.0f};
    ocean->m_kMaterialData.m_pDarkMap = texture(2);
    ocean->m_kMaterialData.m_pScatterMap = texture(3);
    // Filled by position: depth range 5, bump scale 6, tile rate 7, then two scroll pairs and the
    // white-caps flag. The 4 is the y of the second pair, which the test reads as m_vScroll1.y.
    ocean->m_kMaterialConst = WaterMaterialConst{5.0f, 6.0f, 7.0f, {1.0f, 2.0f}, {3.0f, 4.0f}, true, {}};
    ocean->m_SecondaryLeanMap.m_pLean0 = texture(4);
    ocean->m_SecondaryLeanMap.m_pLean1 = texture(5);
    // One entry lists all six textures on behalf of the package. "River" and "Waves" point to
    // textures without listing any dependency, so their handles rely on this call.
    needsAll(*ocean);

    auto* river = AddEntry<RiverWaterPackageEntry>(package, "River");
    // Uses the ocean's textures in swapped order, 1 and 0 for the lean maps and 3 and 2 for the
    // dark and scatter maps, so a getter that confused the two kinds of water would return the
    // wrong one.
    river->m_kMaterialData.m_LeanMap.m_pLean0 = texture(1);
    river->m_kMaterialData.m_LeanMap.m_pLean1 = texture(0);
    river->m_kMaterialData.m_LeanMap.m_vLeanInfo = ZhqVector3{4.0f, 5.0f, 6.0f};
    river->m_kMaterialData.m_pDarkMap = texture(3);
    river->m_kMaterialData.m_pScatterMap = texture(2);
    river->m_kMaterialConst = RiverWaterMaterialConst{8.0f, 9.0f, 10.0f};

    auto* waves = AddEntry<CoastlineWaves::PackageEntry>(package, "Waves");
    // The numbers fit together: 2 by 3 pages give six places, five are in use, and five pages of
    // four delays make the 20 values pushed below.
    waves->nCrestPagesU = 2;
    waves->nCrestPagesV = 3;
    waves->nCrestPagesInUse = 5;
    waves->nDelaysPerPage = 4;
    waves->pAtlasTexture = texture(4);
    waves->pAuxTexture = texture(5);
    // Delay 3 holds the marker instead of 3.0, to show that it survives writing and loading
    // unchanged.
    for (uint32_t i = 0; i < 20; ++i)
        waves->aWaveCrestDelays.PushBack(i == 3 ? CoastlineWaves::kNoDelay : float(i));
    return build.File(ResourceTest::WritePlainPackage(package));
}

// Loads the same package anew for each test and keeps its record, from which the tests take the
// loaded textures to compare against.
struct TerrainWaterGettersTest : ResourceTest::LoadFixture
{
    void SetUp() override
    {
        LoadFixture::SetUp();
        // Has to be set before Load, since it is the hook that creates the package's resources
        // during the load; without it the texture handles the tests expect would not be made here.
        m_library.onLoad = [](ResourceTest::ResourceLibrary& library) { LoadPackageResources(library); };
        m_pRecord = Load(WaterFile(), "water.blp");
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use the record without checking it.
        ASSERT_NE(m_pRecord, nullptr);
    }
    void TearDown() override
    {
        // The package goes before the base fixture takes down what it was loaded with.
        UnloadAll();
        LoadFixture::TearDown();
    }
    Instance Find(const char* name) { return m_library.FindEntry(name); }
    // Returns the loaded package's texture, not the one WaterFile built. Positions are the same in
    // both, so texture(2) there is Texture(2) here.
    const BLP::TextureEntry* Texture(uint32_t i) { return &m_pRecord->m_pHeaderObject->m_Textures[i]; }

    BLP::PackageRecord* m_pRecord = nullptr;
};

TEST_F(TerrainWaterGettersTest, EachGetterReturnsItsFieldOfALoadedEntry)
{
    EXPECT_EQ(GetMaterialBlendLevel(Find("Grass")), 3);
    EXPECT_EQ(GetMaterialPriority(Find("Grass")), -7);
    EXPECT_EQ(GetMaterialID(Find("Grass")), 42);

    const WaterMaterialConst ocean = GetWaterMaterialConst(Find("Ocean"));
    EXPECT_EQ(ocean.m_fDepthRange, 5.0f) << "the undescribed leading floats are copied too";
    EXPECT_EQ(ocean.m_fBumpScale, 6.0f);
    EXPECT_EQ(ocean.m_fTileRate, 7.0f);
    EXPECT_EQ(ocean.m_vScroll1.y, 4.0f);
    EXPECT_TRUE(ocean.m_bWhiteCaps);
    const RiverWaterMaterialConst river = GetRiverMaterialConst(Find("River"));
    EXPECT_EQ(river.m_fDepthRange, 8.0f);
    EXPECT_EQ(river.m_fScrollSpeed, 10.0f);
    EXPECT_EQ(GetLeanInfo(Find("Ocean")).z, 3.0f);
    EXPECT_EQ(GetLeanInfo(Find("River")).x, 4.0f);

    using EntryGetter = const BLP::TextureEntry* (*)(Instance);
    using HandleGetter = uint16_t (*)(Instance);
    // A row leaves entry or handle null when it has no getter of that form to try, and the loop
    // skips that half.
    struct Case
    {
        const char* what;
        const char* instance;
        EntryGetter entry;
        HandleGetter handle;
        uint32_t texture;
    };
    const Case cases[] = {
        {"ocean dark map", "Ocean", &GetDarkMap, &GetDarkMapHandle, 2},
        {"river dark map", "River", &GetDarkMap, &GetDarkMapHandle, 3},
        {"ocean lean 0", "Ocean", nullptr, &GetLean0Handle, 0},
        {"river lean 0", "River", nullptr, &GetLean0Handle, 1},
        {"ocean lean 1", "Ocean", &GetLean1, &GetLean1Handle, 1},
        {"river lean 1", "River", &GetLean1, &GetLean1Handle, 0},
        {"ocean scatter map", "Ocean", &GetScatterMap, &GetScatterMapHandle, 3},
        {"river scatter map", "River", &GetScatterMap, &GetScatterMapHandle, 2},
        {"secondary lean 0", "Ocean", &GetSecondaryLean0, nullptr, 4},
        {"secondary lean 1", "Ocean", &GetSecondaryLean1, nullptr, 5},
        {"wave atlas", "Waves", &GetWaveAtlasTexture, nullptr, 4},
        {"wave aux", "Waves", &GetWaveAuxTexture, nullptr, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.entry != nullptr)
        {
            // Compares addresses: the getter must return the package's own texture entry.
            EXPECT_EQ(c.entry(Find(c.instance)), Texture(c.texture));
        }
        if (c.handle != nullptr)
        {
            // Handle 0 is also the neutral value, so without this check a texture that was never
            // created would match a getter that found nothing.
            EXPECT_NE(Texture(c.texture)->m_hGraphicsHandle, 0u);
            EXPECT_EQ(c.handle(Find(c.instance)), Texture(c.texture)->m_hGraphicsHandle);
        }
    }

    EXPECT_EQ(GetWaveCrestPagesU(Find("Waves")), 2u);
    EXPECT_EQ(GetWaveCrestPagesV(Find("Waves")), 3u);
    EXPECT_EQ(GetWaveCrestPagesInUse(Find("Waves")), 5u);
    EXPECT_EQ(GetWaveDelaysPerPage(Find("Waves")), 4u);
    const BLP::BLPVector<float>* delays = GetWaveCrestDelays(Find("Waves"));
    ASSERT_NE(delays, nullptr);
    ASSERT_EQ(delays->Size(), 20u);
    EXPECT_EQ((*delays)[3], CoastlineWaves::kNoDelay);
    // Resolves the instance by hand to reach the entry itself, so that the address of its vector
    // can be compared with the getter's result.
    const auto* wave = static_cast<const CoastlineWaves::PackageEntry*>(Find("Waves")->Resolve());
    EXPECT_EQ(delays, &wave->aWaveCrestDelays) << "the entry's vector, not a copy";
}

TEST_F(TerrainWaterGettersTest, InstancesThatDoNotResolveGiveNeutralValuesWithOneLine)
{
    ArtTest::LogCapture log;
    // With no record there is no package to search, so it fails earlier than the next one, which
    // has a record and a proper hash but finds no entry under it.
    BLP::PackageEntryRef unloaded; // no package record
    unloaded.m_pName = "Lost";
    BLP::PackageEntryRef missing; // its package does not hold the name
    missing.m_pName = "Gone";
    missing.m_nNameHash = BLP::HashName("Gone");
    missing.m_pRecord = m_pRecord;
    // Each instance goes through eleven getters, yet its log line is expected once, so the report
    // has to be remembered per instance and not made per call.
    for (Instance instance : {Instance(&unloaded), Instance(&missing), Instance(nullptr)})
    {
        EXPECT_EQ(GetMaterialBlendLevel(instance), 0);
        EXPECT_EQ(GetMaterialID(instance), 0);
        // Structs are returned by value, so a failed lookup gives a zeroed one whose fields can be
        // read without a check.
        EXPECT_EQ(GetWaterMaterialConst(instance).m_fTileRate, 0.0f);
        EXPECT_EQ(GetRiverMaterialConst(instance).m_fScrollSpeed, 0.0f);
        EXPECT_EQ(GetDarkMap(instance), nullptr);
        EXPECT_EQ(GetDarkMapHandle(instance), 0u);
        EXPECT_EQ(GetLean0Handle(instance), 0u);
        EXPECT_EQ(GetLeanInfo(instance).y, 0.0f);
        EXPECT_EQ(GetSecondaryLean1(instance), nullptr);
        EXPECT_EQ(GetWaveCrestPagesInUse(instance), 0u);
        EXPECT_EQ(GetWaveCrestDelays(instance), nullptr);
    }
    EXPECT_EQ(log.Count(" Instance 'Lost' has no loaded"), 1u) << "once per instance";
    EXPECT_EQ(log.Count(" Instance 'Gone' has no loaded"), 1u);

    // A getter of another kind on a live instance: the neutral value too.
    EXPECT_EQ(GetWaveDelaysPerPage(Find("Grass")), 0u);
    EXPECT_EQ(GetMaterialPriority(Find("Ocean")), 0);
    EXPECT_EQ(GetSecondaryLean0(Find("River")), nullptr) << "rivers have no secondary lean map";
    EXPECT_EQ(GetDarkMap(Find("Waves")), nullptr);
}
} // namespace TerrainWaterGettersTests
