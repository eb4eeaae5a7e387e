// Descriptors of the overlay, strategic-view, terrain and water entries, the records inside
// them and the wrappers they use: names, sizes, kind flags, bases and field lists are package
// format. Also the getter protocol itself, on test types that count their builds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/MapEntryReflection.h"
#include "Platform/Log.h"

namespace MapEntryDescriptorTests
{
// Raised in CountedRecord's Describe and never reset. The getter test expects exactly 1, so any
// further test that asks for CountedRecord must still leave it at one build per process.
std::atomic<int> g_countedBuilds{0};
// Has no lock, so descriptors of OrderBase and OrderDerived must be asked for from a single
// thread. Its content outlives a test, which lets the order check pass even when another test
// caused the two builds.
std::vector<std::string> g_buildOrder;

struct CountedRecord
{
    uint32_t m_nValue;
};
struct OrderBase
{
    uint32_t m_nBase;
};
struct OrderDerived : OrderBase
{
    uint32_t m_nDerived;
};
// Reserved for the registration test. A request for its descriptor anywhere earlier in the process
// would register it and break that test's first lookup, which expects null.
struct NeverAskedRecord
{
    uint32_t m_nValue;
};
} // namespace MapEntryDescriptorTests

// Each Describe runs once per build, so it counts builds and records their order.
template <> struct Serialization::Reflect<MapEntryDescriptorTests::CountedRecord>
{
    using Self = MapEntryDescriptorTests::CountedRecord;
    using Base = void;
    static constexpr const char* Name = "MapEntryDescriptorTests::CountedRecord";
    template <class W> static void Describe(W& w)
    {
        // Counted before the sleep, so a second build that starts while the first is still running
        // shows up in the total.
        ++MapEntryDescriptorTests::g_countedBuilds;
        // Long enough for the other threads to arrive while the build runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        w.template Add<uint32_t>("m_nValue", 0);
    }
};
template <> struct Serialization::Reflect<MapEntryDescriptorTests::OrderBase>
{
    using Self = MapEntryDescriptorTests::OrderBase;
    using Base = void;
    static constexpr const char* Name = "MapEntryDescriptorTests::OrderBase";
    template <class W> static void Describe(W& w)
    {
        MapEntryDescriptorTests::g_buildOrder.push_back(Name);
        w.template Add<uint32_t>("m_nBase", 0);
    }
};
template <> struct Serialization::Reflect<MapEntryDescriptorTests::OrderDerived>
{
    using Self = MapEntryDescriptorTests::OrderDerived;
    using Base = MapEntryDescriptorTests::OrderBase;
    static constexpr const char* Name = "MapEntryDescriptorTests::OrderDerived";
    template <class W> static void Describe(W& w)
    {
        MapEntryDescriptorTests::g_buildOrder.push_back(Name);
        // The offset counts from the start of the whole object, not of the derived part: the four
        // bytes of m_nBase come first, so m_nDerived lies at 4.
        w.template Add<uint32_t>("m_nDerived", 4);
    }
};
AUREVANT_REFLECT(MapEntryDescriptorTests::NeverAskedRecord, void, AUREVANT_FIELD(m_nValue))

namespace MapEntryDescriptorTests
{
// Looks a descriptor up by name without asking its getter, so the lookup itself builds nothing. A
// type whose getter has not run gives null.
const Reflection::TypeInfo* Registered(const char* name)
{
    return Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global(name));
}

TEST(MapEntryGetter, SixteenThreadsGetOnePointerFromOneBuild)
{
    constexpr int kThreads = 16;
    // A start gate. Each thread takes one off and spins until the count is 0, so all sixteen reach
    // the getter at nearly the same moment. Without it the first thread could finish the build
    // before the last one exists, and the test would pass without any contention.
    std::atomic<int> waiting{kThreads};
    const Reflection::TypeInfo* seen[kThreads] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        // The index is captured by value because the loop changes it while threads run; the rest
        // can be captured by reference because every thread is joined before those locals go away.
        // Each thread writes its own slot of seen, so the slots need no lock.
        threads.emplace_back([&, i] {
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            seen[i] = Serialization::GetTypeInfo<CountedRecord>();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(g_countedBuilds.load(), 1);
    // Must hold before the comparison below, since sixteen null pointers would also be equal to
    // each other.
    ASSERT_NE(seen[0], nullptr);
    for (const Reflection::TypeInfo* info : seen)
        EXPECT_EQ(info, seen[0]);
    EXPECT_EQ(seen[0]->fieldCount, 1u);
    EXPECT_EQ(Serialization::GetTypeInfo<CountedRecord>(), seen[0]);
    // Checked again after one more call: a later request returns the stored descriptor and does
    // not run Describe a second time.
    EXPECT_EQ(g_countedBuilds.load(), 1);
}

TEST(MapEntryGetter, TheBaseIsBuiltFirstAndTheDerivedPointsToIt)
{
    // Asks for the derived type only. The order list is checked before this test requests
    // OrderBase by name, so the base entry in it comes from building the derived type.
    const Reflection::TypeInfo* derived = Serialization::GetTypeInfo<OrderDerived>();
    ASSERT_EQ(g_buildOrder.size(), 2u);
    EXPECT_EQ(g_buildOrder[0], "MapEntryDescriptorTests::OrderBase");
    EXPECT_EQ(g_buildOrder[1], "MapEntryDescriptorTests::OrderDerived");
    EXPECT_EQ(derived->base, Serialization::GetTypeInfo<OrderBase>());
    EXPECT_TRUE(derived->IsDerivedFrom(Serialization::GetTypeInfo<OrderBase>()));
    // The entries of this folder likewise stand on the one asset-entry descriptor.
    EXPECT_EQ(Serialization::GetTypeInfo<WaterPackageEntry>()->base,
              Serialization::GetTypeInfo<BLP::PackageAssetEntry>());
}

TEST(MapEntryGetter, FieldCountsStopBeforeTheTerminator)
{
    // The samples differ in shape: an entry with a base, a small derived record, an array with no
    // fields and a plain record whose first field is not at offset 0.
    for (const Reflection::TypeInfo* info :
         {Serialization::GetTypeInfo<CoastlineWaves::PackageEntry>(), Serialization::GetTypeInfo<OrderDerived>(),
          Serialization::GetTypeInfo<uint32_t[3]>(), Serialization::GetTypeInfo<WaterMaterialConst>()})
    {
        SCOPED_TRACE(info->name.c_str());
        ASSERT_NE(info->fields, nullptr);
        for (uint32_t i = 0; i < info->fieldCount; ++i)
            EXPECT_NE(info->fields[i].type, Serialization::TypeInfo::NullType());
        // Reads one element past fieldCount on purpose; the field array carries a closing element
        // whose type is NullType. For uint32_t[3] the count is 0, so element 0 is already the
        // terminator, and fields must be non-null even there.
        EXPECT_EQ(info->fields[info->fieldCount].type, Serialization::TypeInfo::NullType());
    }
}

TEST(MapEntryGetter, ATypeIsRegisteredOnlyOnceItsGetterRan)
{
    // Has to come before the getter call below, which registers the type for the rest of the
    // process.
    EXPECT_EQ(Registered("MapEntryDescriptorTests::NeverAskedRecord"), nullptr);
    const Reflection::TypeInfo* info = Serialization::GetTypeInfo<NeverAskedRecord>();
    EXPECT_EQ(Registered("MapEntryDescriptorTests::NeverAskedRecord"), info);
}

// One row per type: what a package stores about it.
struct Field
{
    const char* name;
    // In bytes from the start of the complete object, base included, which is why the first field
    // of each entry in the tables is at 48.
    uint32_t offset;
    const char* type;
};
struct Layout
{
    // A function rather than a finished descriptor, so writing a table builds nothing;
    // ExpectLayouts calls it after registration.
    const Reflection::TypeInfo* (*get)();
    const char* name;
    uint32_t size;
    // Compared with traits as a whole value. In the tables of this file entries have 16, plain
    // records 0, enums 8, fixed arrays 1, raw pointers 2 and float 4.
    uint32_t flags;
    const char* base; // "" for none
    // Listed in descriptor order, which need not be memory order: ObstructionProfileGeometry lists
    // offsets 72, 48, 24, 0. Sorting a row by offset would make the comparison fail.
    std::vector<Field> fields;
};

// Gives the getter a plain function signature, so that a Layout row can store &Get<T>.
template <class T> const Reflection::TypeInfo* Get()
{
    return Serialization::GetTypeInfo<T>();
}

// Compares each row with the descriptor its getter returns, then with the one registered under the
// same name. The ASSERT checks leave this function only: the remaining rows are skipped, while the
// calling test carries on with its next statement.
void ExpectLayouts(const std::vector<Layout>& table)
{
    BLP::RegisterEntryDescriptors();
    for (const Layout& expected : table)
    {
        SCOPED_TRACE(expected.name);
        const Reflection::TypeInfo* info = expected.get();
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->name.c_str(), expected.name);
        EXPECT_EQ(info->size, expected.size);
        EXPECT_EQ(info->traits, expected.flags);
        EXPECT_STREQ(info->base ? info->base->name.c_str() : "", expected.base);
        // Entries restore their table on load; plain records have none.
        EXPECT_EQ(info->operations != nullptr, expected.flags == 16);
        // Has to stop here on a mismatch, because the loop runs to the descriptor's count and
        // indexes the expected list with the same number.
        ASSERT_EQ(info->fieldCount, expected.fields.size());
        for (uint32_t i = 0; i < info->fieldCount; ++i)
        {
            EXPECT_STREQ(info->fields[i].name.c_str(), expected.fields[i].name);
            EXPECT_EQ(info->fields[i].offset, expected.fields[i].offset) << expected.fields[i].name;
            EXPECT_STREQ(info->fields[i].type->name.c_str(), expected.fields[i].type) << expected.fields[i].name;
        }
        // Compares pointers, not content: the name lookup and the getter must lead to the same
        // object.
        EXPECT_EQ(Registered(expected.name), info);
    }
}

const char* const kAsset = "BLP::PackageAssetEntry";
const char* const kTexture = "BLP::BLPPtr<BLP::TextureEntry>";
// Forms part of the vector type names looked up in the wrapper test, so it must match the
// registered spelling character for character, spaces included.
const char* const kPolicy =
    "LinearAlloc::DefaultStatic<Serialization::StaticPackageAllocator<Platform::StaticHeapAllocator<52, 0>>>";

// The sizes follow from the offsets. The route decal has four uint32 from 48 to 63 and four bools
// from 64 to 67, and its 68 bytes round up to 72 for 8-byte alignment. The obstruction profile is
// four vectors of 24 bytes, 96 in all, without an entry base.
TEST(MapEntryLayouts, OverlayRouteDecalAndObstructionProfile)
{
    ExpectLayouts({
        {&Get<OverlaySystem::OverlayPackageEntry>,
         "OverlaySystem::OverlayPackageEntry",
         56,
         16,
         kAsset,
         {{"m_pTexture", 48, kTexture}}},
        {&Get<RouteDecalMaterialPackageEntry>,
         "RouteDecalMaterialPackageEntry",
         72,
         16,
         kAsset,
         {{"nBaseColorTexIndex", 48, "uint32"},
          {"nHeightmapTexIndex", 52, "uint32"},
          {"nSpecTexIndex", 56, "uint32"},
          {"nFOWColorTexIndex", 60, "uint32"},
          {"bBaseColorIsBigData", 64, "bool"},
          {"bHeightmapIsBigData", 65, "bool"},
          {"bSpecIsBigData", 66, "bool"},
          {"bFOWColorIsBigData", 67, "bool"}}},
        {&Get<ObstructionProfileGeometry>,
         "ObstructionProfileGeometry",
         96,
         0,
         "",
         {{"m_TriangleIndices", 72, "BLP::BLPVector<uint16>"},
          {"m_TriangleVertices", 48, "BLP::BLPVector<ZhqVector2>"},
          {"m_PolygonIndices", 24, "BLP::BLPVector<ZhqUInt2>"},
          {"m_PolygonVertices", 0, "BLP::BLPVector<ZhqVector2>"}}},
    });
}

// The corners entry keeps its four pointers inline, 48 + 4 * 8 = 80. The blend entry reaches the
// same 80 differently: a 24-byte vector at 48, a 4-byte enum at 72, then 4 bytes of tail padding.
TEST(MapEntryLayouts, StrategicViewEntries)
{
    const std::vector<Field> pair = {{"m_pVisibleTextureArrayEntry", 48, kTexture},
                                     {"m_pRevealedTextureArrayEntry", 56, kTexture}};
    ExpectLayouts({
        {&Get<StrategicView_DirectedAssetPackageEntry>, "StrategicView_DirectedAssetPackageEntry", 64, 16, kAsset,
         pair},
        {&Get<StrategicView_RoutePackageEntry>, "StrategicView_RoutePackageEntry", 64, 16, kAsset, pair},
        {&Get<StrategicView_SpritePackageEntry>,
         "StrategicView_SpritePackageEntry",
         56,
         16,
         kAsset,
         {{"m_pTexture", 48, kTexture}}},
        {&Get<StrategicView_TerrainTypePackageEntry>,
         "StrategicView_TerrainTypePackageEntry",
         56,
         16,
         kAsset,
         {{"m_pTexture", 48, kTexture}}},
        {&Get<StrategicView_TerrainBlendCornersPackageEntry>,
         "StrategicView_TerrainBlendCornersPackageEntry",
         80,
         16,
         kAsset,
         {{"m_pTextures", 48, "BLP::BLPPtr<BLP::TextureEntry>[4]"}}},
        {&Get<StrategicView_TerrainBlendPackageEntry>,
         "StrategicView_TerrainBlendPackageEntry",
         80,
         16,
         kAsset,
         {{"m_Textures", 48, "BLP::BLPVector<BLP::BLPPtr<BLP::TextureEntry>>"},
          {"m_BlendType", 72, "StrategicView_TerrainBlendPackageEntry::BlendType"}}},
        {&Get<StrategicView_TerrainBlendPackageEntry::BlendType>,
         "StrategicView_TerrainBlendPackageEntry::BlendType",
         4,
         8,
         "",
         {}},
    });
    const Reflection::TypeInfo* blend = Get<StrategicView_TerrainBlendPackageEntry::BlendType>();
    // What underlying means depends on the kind: for this enum it is the integer type that stores
    // it, for the array checked below it is the element type.
    EXPECT_EQ(blend->underlying, Get<int32_t>());
    const Reflection::TypeInfo* corners = Get<StrategicView_TerrainBlendCornersPackageEntry>()->fields[0].type;
    EXPECT_EQ(corners->size, 32u);
    EXPECT_EQ(corners->traits, 1u);
    EXPECT_EQ(corners->underlying, Get<BLP::BLPPtr<BLP::TextureEntry>>());
}

// In the element entry four 12-byte arrays fill 48 to 95, three floats reach 108 and the two ints
// of m_i2Dims end at 116, padded to 120. In the material entry five pointers reach 88 and three
// int32 end at 100, padded to 104.
TEST(MapEntryLayouts, TerrainElementAndMaterial)
{
    ExpectLayouts({
        {&Get<TerrainElementPackageEntry>,
         "TerrainElementPackageEntry",
         120,
         16,
         kAsset,
         {{"m_ahHeightData", 48, "uint32[3]"},
          {"m_ahBlendData", 60, "uint32[3]"},
          {"m_ahIDData", 72, "uint32[3]"},
          {"m_ahNoise2DData", 84, "uint32[3]"},
          {"m_fNoiseScale", 96, "float"},
          {"m_fBaseHeight", 100, "float"},
          {"m_fHeightScale", 104, "float"},
          {"m_i2Dims", 108, "ZhqInt2"}}},
        {&Get<TerrainMaterialPackageEntry>,
         "TerrainMaterialPackageEntry",
         104,
         16,
         kAsset,
         {{"m_pBaseColorTexture", 48, kTexture},
          {"m_pHeightTexture", 56, kTexture},
          {"m_pSpecTexture", 64, kTexture},
          {"m_pFOWColorTexture", 72, kTexture},
          {"m_pFuzzTexture", 80, kTexture},
          {"m_iBlendLevel", 88, "int32"},
          {"m_iPriority", 92, "int32"},
          {"m_nID", 96, "int32"}}},
        {&Get<uint32_t[3]>, "uint32[3]", 12, 1, "", {}},
    });
    // The four arrays share one descriptor, whose element is uint32.
    const Reflection::TypeInfo* element = Get<TerrainElementPackageEntry>();
    for (uint32_t i = 1; i < 4; ++i)
        EXPECT_EQ(element->fields[i].type, element->fields[0].type);
    EXPECT_EQ(element->fields[0].type->underlying, Get<uint32_t>());
}

// The records nest, so a size change in one moves the fields after it. LeanMapData takes 32 bytes,
// which puts m_pDarkMap at 32 and makes WaterMaterialData 48; the water entry then has its
// constants at 48 + 48 = 96. In the river entry the 12-byte constants end at 108, and the next
// pointer is aligned up to 112.
TEST(MapEntryLayouts, WaterRiverAndCoastlineWaves)
{
    ExpectLayouts({
        {&Get<LeanMapData>,
         "LeanMapData",
         32,
         0,
         "",
         {{"m_pLean0", 0, kTexture}, {"m_pLean1", 8, kTexture}, {"m_vLeanInfo", 16, "ZhqVector3"}}},
        {&Get<WaterMaterialData>,
         "WaterMaterialData",
         48,
         0,
         "",
         {{"m_LeanMap", 0, "LeanMapData"}, {"m_pDarkMap", 32, kTexture}, {"m_pScatterMap", 40, kTexture}}},
        {&Get<WaterMaterialConst>,
         "WaterMaterialConst",
         32,
         0,
         "",
         {{"m_fTileRate", 8, "float"},
          {"m_vScroll0", 12, "ZhqVector2"},
          {"m_vScroll1", 20, "ZhqVector2"},
          {"m_bWhiteCaps", 28, "bool"}}},
        {&Get<RiverWaterMaterialConst>, "RiverWaterMaterialConst", 12, 0, "", {{"m_fScrollSpeed", 8, "float"}}},
        {&Get<WaterPackageEntry>,
         "WaterPackageEntry",
         168,
         16,
         kAsset,
         {{"m_kMaterialData", 48, "WaterMaterialData"},
          {"m_kMaterialConst", 96, "WaterMaterialConst"},
          {"m_SecondaryLeanMap", 128, "LeanMapData"},
          {"m_pSecondaryHeightMap", 160, kTexture}}},
        {&Get<RiverWaterPackageEntry>,
         "RiverWaterPackageEntry",
         120,
         16,
         kAsset,
         {{"m_kMaterialData", 48, "WaterMaterialData"},
          {"m_kMaterialConst", 96, "RiverWaterMaterialConst"},
          {"m_pWaterColor", 112, kTexture}}},
        {&Get<CoastlineWaves::PackageEntry>,
         "CoastlineWaves::PackageEntry",
         104,
         16,
         kAsset,
         {{"nCrestPagesU", 48, "uint32"},
          {"nCrestPagesV", 52, "uint32"},
          {"nCrestPagesInUse", 56, "uint32"},
          {"nDelaysPerPage", 60, "uint32"},
          {"pAtlasTexture", 64, kTexture},
          {"pAuxTexture", 72, kTexture},
          {"aWaveCrestDelays", 80, "BLP::BLPVector<float>"}}},
    });
}

TEST(MapEntryLayouts, EveryEntryNamesItselfAndReturnsItsDescriptor)
{
    BLP::RegisterEntryDescriptors();
    struct Row
    {
        // A pointer to the base, so the calls in the loop have to reach the concrete entry's own
        // answer through virtual dispatch.
        const BLP::PackageAssetEntry* entry;
        const Reflection::TypeInfo* info;
        const char* name;
    };
    OverlaySystem::OverlayPackageEntry overlay;
    RouteDecalMaterialPackageEntry road;
    StrategicView_DirectedAssetPackageEntry arrow;
    StrategicView_RoutePackageEntry rail;
    StrategicView_SpritePackageEntry tree;
    StrategicView_TerrainTypePackageEntry plains;
    StrategicView_TerrainBlendCornersPackageEntry corner;
    StrategicView_TerrainBlendPackageEntry blend;
    TerrainElementPackageEntry hill;
    TerrainMaterialPackageEntry mud;
    WaterPackageEntry sea;
    RiverWaterPackageEntry river;
    CoastlineWaves::PackageEntry surf;
    const Row rows[] = {
        {&overlay, Get<OverlaySystem::OverlayPackageEntry>(), "OverlaySystem::OverlayPackageEntry"},
        {&road, Get<RouteDecalMaterialPackageEntry>(), "RouteDecalMaterialPackageEntry"},
        {&arrow, Get<StrategicView_DirectedAssetPackageEntry>(), "StrategicView_DirectedAssetPackageEntry"},
        {&rail, Get<StrategicView_RoutePackageEntry>(), "StrategicView_RoutePackageEntry"},
        {&tree, Get<StrategicView_SpritePackageEntry>(), "StrategicView_SpritePackageEntry"},
        {&plains, Get<StrategicView_TerrainTypePackageEntry>(), "StrategicView_TerrainTypePackageEntry"},
        {&corner, Get<StrategicView_TerrainBlendCornersPackageEntry>(),
         "StrategicView_TerrainBlendCornersPackageEntry"},
        {&blend, Get<StrategicView_TerrainBlendPackageEntry>(), "StrategicView_TerrainBlendPackageEntry"},
        {&hill, Get<TerrainElementPackageEntry>(), "TerrainElementPackageEntry"},
        {&mud, Get<TerrainMaterialPackageEntry>(), "TerrainMaterialPackageEntry"},
        {&sea, Get<WaterPackageEntry>(), "WaterPackageEntry"},
        {&river, Get<RiverWaterPackageEntry>(), "RiverWaterPackageEntry"},
        {&surf, Get<CoastlineWaves::PackageEntry>(), "CoastlineWaves::PackageEntry"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.entry->GetTypeInfo(), row.info);
        String::Global name;
        EXPECT_STREQ(row.entry->GetTypeName(name).c_str(), row.name);
        // The table the loader installs is the one a constructed object carries.
        const void* table = nullptr;
        // Copies the first pointer-sized bytes of the object, where the virtual table pointer
        // sits. This relies on the compiler placing it at the start of the object; memcpy reads it
        // without breaking the aliasing rules.
        std::memcpy(&table, static_cast<const void*>(row.entry), sizeof(table));
        EXPECT_EQ(table, row.info->operations);
    }
}

TEST(MapEntryLayouts, BlendTypesConvertToTheirFirstName)
{
    const Serialization::EnumTable* table =
        Serialization::GetEnumTable<StrategicView_TerrainBlendPackageEntry::BlendType>();
    // Covers listed values and two that have no name. 3 is not split into 1 and 2: a value
    // converts as a whole or becomes UNKNOWN_ENUM_VALUE, as 0 does.
    const struct
    {
        int32_t value;
        const char* name;
    } cases[] = {{16, "RGStraight"},  {2, "RiverbankChannels"}, {4, "RiverbankSources"},   {8, "CoastlineSources2L1W"},
                 {1, "TerrainBlend"}, {64, "BRStraight"},       {3, "UNKNOWN_ENUM_VALUE"}, {0, "UNKNOWN_ENUM_VALUE"}};
    for (const auto& c : cases)
    {
        String::Global name;
        Serialization::EnumToString(name, c.value, table);
        EXPECT_STREQ(name.c_str(), c.name) << c.value;
    }
    // Value 4 has more than one name. Converting it to text gives RiverbankSources, while this
    // other name is still accepted when reading, so text does not always survive a round trip.
    EXPECT_EQ(Serialization::EnumFromString(String::Global("CoastlineChannels2L1W"), table), 4);
    // A fresh blend entry names no blend.
    StrategicView_TerrainBlendPackageEntry blend;
    // 0 is not a listed blend, so converting this default to text gives UNKNOWN_ENUM_VALUE, as in
    // the cases above.
    EXPECT_EQ(int32_t(blend.m_BlendType), 0);
    EXPECT_EQ(blend.m_Textures.Size(), 0u);
    EXPECT_EQ(blend.m_Textures.Data(), nullptr);
}

TEST(MapEntryLayouts, FreshEntriesHoldNullTexturesAndZeroedPadding)
{
    // Declared without an initializer on the stack, so the nulls and zeros checked here must come
    // from the type's own construction, not from cleared memory.
    WaterPackageEntry sea;
    for (const BLP::BLPPtr<BLP::TextureEntry>* texture :
         {&sea.m_kMaterialData.m_LeanMap.m_pLean0, &sea.m_kMaterialData.m_LeanMap.m_pLean1,
          &sea.m_kMaterialData.m_pDarkMap, &sea.m_kMaterialData.m_pScatterMap, &sea.m_SecondaryLeanMap.m_pLean0,
          &sea.m_SecondaryLeanMap.m_pLean1, &sea.m_pSecondaryHeightMap})
        EXPECT_EQ(texture->Get(), nullptr);
    EXPECT_EQ(sea.m_kMaterialConst.m_vScroll1.y, 0.0f);
    TerrainMaterialPackageEntry mud;
    EXPECT_EQ(mud.m_pFuzzTexture.Get(), nullptr);
    // These are the four bytes from 100 to 103, between the end of m_nID and the entry size of
    // 104. No field row describes them, so the layout tables would not notice a stray value here.
    EXPECT_EQ(mud.m_Padding100, 0u);
    TerrainElementPackageEntry hill;
    EXPECT_EQ(hill.m_i2Dims.i, 0);
    EXPECT_EQ(hill.m_i2Dims.j, 0);
    // The matching tail of the element entry: m_i2Dims ends at 116 and the entry at 120.
    EXPECT_EQ(hill.m_Padding116, 0u);
    CoastlineWaves::PackageEntry surf;
    EXPECT_EQ(surf.aWaveCrestDelays.Data(), nullptr);
    EXPECT_EQ(surf.pAtlasTexture.Get(), nullptr);
    OverlaySystem::OverlayPackageEntry overlay;
    EXPECT_EQ(overlay.m_pTexture.Get(), nullptr);
}

// The wrapper instances these records use, by the names a package stores.
TEST(MapEntryWrappers, EachInstanceIsRegisteredWithItsFamilysShape)
{
    // The rows below are looked up by name and their getters are not called first, so without this
    // call the lookups would depend on which tests ran earlier.
    BLP::RegisterEntryDescriptors();
    const std::string policy = kPolicy;
    const std::string textureVector = "Types::Vector<BLP::BLPPtr<BLP::TextureEntry>, " + policy + ">";
    const std::string floatVector = "Types::Vector<float, " + policy + ">";
    const std::string shortVector = "Types::Vector<uint16, " + policy + ">";
    const struct
    {
        std::string name;
        uint32_t size;
        uint32_t flags;
        // May point into textureVector or floatVector through c_str(), so those strings must stay
        // alive and unchanged while the rows are in use.
        const char* base;
        const char* element;
    } rows[] = {
        {"BLP::BLPPtr<BLP::TextureEntry>", 8, 0, "PackagePtr64<BLP::TextureEntry>", ""},
        {"PackagePtr64<BLP::TextureEntry>", 8, 0, "ptr64<BLP::TextureEntry>", ""},
        {"BLP::BLPPtr<BLP::TextureEntry>[4]", 32, 1, "", "BLP::BLPPtr<BLP::TextureEntry>"},
        {"BLP::BLPVector<BLP::BLPPtr<BLP::TextureEntry>>", 24, 0, textureVector.c_str(), ""},
        {textureVector, 24, 0, "", ""},
        {"LinearAlloc::LinearBlock<BLP::BLPPtr<BLP::TextureEntry>>", 16, 0, "", ""},
        {"ptr64<BLP::BLPPtr<BLP::TextureEntry>>", 8, 0, "", ""},
        {"BLP::BLPPtr<BLP::TextureEntry>*", 8, 2, "", ""},
        {"BLP::BLPVector<float>", 24, 0, floatVector.c_str(), ""},
        {floatVector, 24, 0, "", ""},
        {"LinearAlloc::LinearBlock<float>", 16, 0, "", ""},
        {"ptr64<float>", 8, 0, "", ""},
        {"Ptr64Support::Storage<float>", 8, 0, "", ""},
        {"float*", 8, 2, "", ""},
        {"float", 4, 4, "", ""},
        {shortVector, 24, 0, "", ""},
        {"uint32[3]", 12, 1, "", "uint32"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const Reflection::TypeInfo* info = Registered(row.name.c_str());
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->name.c_str(), row.name.c_str());
        EXPECT_EQ(info->size, row.size);
        EXPECT_EQ(info->traits, row.flags);
        // An empty string in a row stands for a null base, and the next check treats a missing
        // element the same way. Only the array rows name an element; the raw pointer rows expect
        // none.
        EXPECT_STREQ(info->base ? info->base->name.c_str() : "", row.base);
        EXPECT_STREQ(info->underlying ? info->underlying->name.c_str() : "", row.element);
    }
    // The texture pointer is one descriptor however it is reached.
    const Reflection::TypeInfo* direct = Get<BLP::BLPPtr<BLP::TextureEntry>>();
    const Reflection::TypeInfo* viaField = Get<OverlaySystem::OverlayPackageEntry>()->fields[0].type;
    EXPECT_EQ(direct, viaField);
    EXPECT_EQ(direct, Registered("BLP::BLPPtr<BLP::TextureEntry>"));
    EXPECT_TRUE(Serialization::TypeInfo::Matches(&Get<StrategicView_SpritePackageEntry>()->fields[0], direct));
    // Building "float*" registered "float" with the float getter.
    EXPECT_EQ(Registered("float"), Get<float>());
}

// The obstruction view, taken from the vectors themselves.
std::atomic<int> g_obstructionLines{0};
// Log callback that counts lines written to ArtDef.log whose text starts with Obstruction; find
// must return 0, so the word further along in a line does not count. The text is built from its
// length and does not rely on a terminator.
void CountObstructionLines(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    // Copied into a string so that the comparison below looks at characters and not at two
    // addresses.
    const std::u16string file = name;
    if (file == u"ArtDef.log" && std::string(static_cast<const char*>(text), length).find("Obstruction") == 0)
        ++g_obstructionLines;
}

TEST(MapEntryObstruction, TheViewTakesCountsAndElementsFromTheVectors)
{
    ObstructionProfileGeometry profile;
    for (uint32_t i = 0; i < 5; ++i)
    {
        profile.m_PolygonVertices.PushBack(ZhqVector2{float(i), 0.0f});
        // Each pair is an edge between neighbouring outline points. The modulo closes the outline:
        // for i = 4 the pair is {4, 0}.
        profile.m_PolygonIndices.PushBack(TZhqUInt2{i, (i + 1) % 5});
        profile.m_TriangleVertices.PushBack(ZhqVector2{0.0f, float(i)});
    }
    // Three triangles that share vertex 0, nine indices in all. The other three vectors hold five
    // elements each, so a mix-up among those shows in the pointer checks rather than in the
    // counts.
    for (uint16_t index : {0, 1, 2, 0, 2, 3, 0, 3, 4})
        profile.m_TriangleIndices.PushBack(index);
    ObstructionProfileGeometry::View view;
    // The view gets the vectors' own storage addresses, not copies, so it is valid only while the
    // profile keeps that storage.
    ObstructionProfileGeometry::MakeView(view, profile);
    EXPECT_EQ(view.nTriangleVertices, 5u);
    EXPECT_EQ(view.nTriangleIndices, 9u);
    EXPECT_EQ(view.nPolygonVertices, 5u);
    EXPECT_EQ(view.nPolygonIndices, 5u);
    EXPECT_EQ(view.pTriangleVertices, profile.m_TriangleVertices.Data());
    EXPECT_EQ(view.pTriangleIndices, profile.m_TriangleIndices.Data());
    EXPECT_EQ(view.pPolygonVertices, profile.m_PolygonVertices.Data());
    EXPECT_EQ(view.pPolygonIndices, profile.m_PolygonIndices.Data());

    // A count its storage cannot hold: an empty view and one log line, whichever vector lies.
    const Platform::LogEventCallback previous = EXP_SetLogEventCallback(&CountObstructionLines);
    struct Case
    {
        const char* what;
        // Points at the live count inside the profile, so a case can overstate one vector while
        // the other three stay correct.
        uint32_t* count;
        uint32_t value;
    };
    // The first two values depend on how the vectors grow. Nine indices were pushed, and 17 is
    // past capacity only if growth left room for at most 16; for the five pairs, 9 needs at most
    // 8. A roomier growth policy would make these counts fit, and the cases would need larger
    // values.
    const Case cases[] = {
        {"triangle indices past capacity", &profile.m_TriangleIndices.m_nCurrSize, 17},
        {"polygon indices past capacity", &profile.m_PolygonIndices.m_nCurrSize, 9},
        {"outline vertices past capacity", &profile.m_PolygonVertices.m_nCurrSize, UINT32_MAX},
    };
    for (const Case& c : cases)
    {
        // Kept so the count can be put back after the case; otherwise the next case would start
        // with two wrong vectors, and the profile would reach Release with a false count.
        const uint32_t saved = *c.count;
        *c.count = c.value;
        g_obstructionLines = 0;
        // A leftover value planted in the view, which shows that a refused profile clears the view
        // instead of leaving the earlier content in place.
        view.nPolygonIndices = 99;
        ObstructionProfileGeometry::MakeView(view, profile);
        EXPECT_EQ(g_obstructionLines.load(), 1) << c.what;
        EXPECT_EQ(view.nTriangleVertices + view.nTriangleIndices + view.nPolygonVertices + view.nPolygonIndices, 0u)
            << c.what;
        EXPECT_EQ(view.pTriangleVertices, nullptr) << c.what;
        *c.count = saved;
    }
    // No storage but a count.
    ObstructionProfileGeometry hollow;
    // Nothing was ever pushed, so this vector claims three elements over a null pointer. That is
    // refused like a count past capacity, with one log line and an empty view.
    hollow.m_TriangleVertices.m_nCurrSize = 3;
    g_obstructionLines = 0;
    ObstructionProfileGeometry::MakeView(view, hollow);
    EXPECT_EQ(g_obstructionLines.load(), 1);
    EXPECT_EQ(view.nTriangleVertices, 0u);
    // Returns the count to what the vector really holds before the object goes out of scope.
    hollow.m_TriangleVertices.m_nCurrSize = 0;
    // The callback is process-wide state, so the earlier one goes back before the test ends;
    // otherwise log lines of later tests would still arrive at this counter.
    EXP_SetLogEventCallback(previous);
    // Comes after the last use of the profile and of views into it. The hollow profile was given
    // no storage and has no such call.
    profile.Release();
}
} // namespace MapEntryDescriptorTests
