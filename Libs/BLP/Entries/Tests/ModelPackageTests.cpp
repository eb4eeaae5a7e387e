// Model packages: the descriptors of the header, its fog-of-war records and the user-data
// kinds; a package written and loaded back through the loader from a file; the kinds'
// defaults, dependencies and copies; the index checks of the fog-of-war data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BLP/ExtensibleCollection/ExtensibleCollection.h"
#include "BLP/Package/Hash.h"
#include "Platform/TextHash.h"
#include "EntryTestSupport.h"
#include "ModelPackageTestSupport.h"
#include "Serialization/Package/PackageManager.h"

namespace ModelPackageTests
{
using FOWMeshVisSystem::PackageAsset;
using FOWMeshVisSystem::PackageBatch;
using FOWMeshVisSystem::PackageData;
using FOWMeshVisSystem::PackageMaterial;

// A row gives the descriptor, its name, its size, a trait value, its base and its fields as
// name@offset. The fields stand in descriptor order, which need not follow memory: PackageAsset
// lists pRuntimeBatches@8 before nFirstBatch@0. Moving a member or reordering a descriptor
// therefore fails here.
TEST(ModelPackageDescriptors, NamesSizesTraitsBasesAndStoredFieldOrders)
{
    BLP::RegisterEntryDescriptors();
    // The user-data kinds share IUserData as base, the fog-of-war texture entry derives from
    // PackageAssetEntry, and the plain fog-of-war records have no base.
    const Reflection::TypeInfo* userData = Serialization::GetTypeInfo<ZhqModel::IUserData>();
    const Reflection::TypeInfo* assetEntry = Serialization::GetTypeInfo<BLP::PackageAssetEntry>();
    const EntryTest::DescriptorRow rows[] = {
        {Serialization::GetTypeInfo<FOWMeshVisSystem::PackageAABB>(), "FOWMeshVisSystem::PackageAABB", 24, 0, nullptr,
         "BBMin@0 BBMax@12"},
        {Serialization::GetTypeInfo<PackageAsset>(), "FOWMeshVisSystem::PackageAsset", 24, 0, nullptr,
         "pRuntimeBatches@8 nBatchCount@4 nFirstBatch@0 nRuntimeBatches@16"},
        {Serialization::GetTypeInfo<PackageBatch>(), "FOWMeshVisSystem::PackageBatch", 76, 0, nullptr,
         "nFirstIndex@24 nTriangleCount@28 nFirstWingIndex@32 nWingTriangleCount@36 nFirstFinIndex@40 "
         "nFinTriangleCount@44 nMaterialIndex@60 nGeoIndex@64 nBaseVertexIndex@48 nVBBigData_ID@0 "
         "nIBBigData_ID@4 "
         "nWingsIB_ID@12 nFinsIB_ID@8 nWingsTBuffer_ID@20 nFinsTBuffer_ID@16"},
        {Serialization::GetTypeInfo<PackageMaterial>(), "FOWMeshVisSystem::PackageMaterial", 24, 0, nullptr,
         "nOpacityTexture_ID@4 nBaseTexture_ID@0 bNoFins@21 bNoWings@20 hSPIHandleRigid@8 "
         "hSPIHandleSkinned@12 "
         "nReferenceCount@16"},
        {Serialization::GetTypeInfo<PackageData>(), "FOWMeshVisSystem::PackageData", 112, 0, nullptr,
         "Materials@0 Batches@24 Assets@48 GeoAABBs@72 pVertexTBufferHandles@96 nVBCount@104"},
        {Serialization::GetTypeInfo<FOWTexturePackageEntry>(), "FOWTexturePackageEntry", 56, 16, assetEntry,
         "m_pTexture@48"},
        {Serialization::GetTypeInfo<ModelPackage>(), "ModelPackage", 344, 16,
         Serialization::GetTypeInfo<BLP::Package>(), "m_FOWPackage@232"},
        {Serialization::GetTypeInfo<AssetAABBData>(), "AssetAABBData", 32, 16, userData, "m_AABB@8"},
        {Serialization::GetTypeInfo<AssetBurnMaterialData>(), "AssetBurnMaterialData", 24, 16, userData,
         "m_fGradientScale@8 m_fBurnheight@12 m_fBurnEdgeBlend@16"},
        {Serialization::GetTypeInfo<AssetMaterialData>(), "AssetMaterialData", 16, 16, userData,
         "m_nAOMap@8 m_nBitFlags@12"},
        {Serialization::GetTypeInfo<AssetSnowMaterialData>(), "AssetSnowMaterialData", 56, 16, userData,
         "m_vSnowColor@8 m_vSnowRoughness@20 m_vSnowNoiseThreshold@36 m_fSnowUVScale@44 m_bSnow@48"},
        {Serialization::GetTypeInfo<ModelBurnMaterialData>(), "ModelBurnMaterialData", 48, 16, userData,
         "m_nBurnMap@8 m_nNoiseMap@12 m_nBurnRoughnessMap@16 m_nBurnMetalnessMap@20 m_fBurnGradientScale@24 "
         "m_fBurnheight@28 m_fBurnEdgeBlend@32 m_fBurnGlossBlend@36 m_fBurnMetalnessBlend@40 "
         "m_fNoiseFreq@44"},
        {Serialization::GetTypeInfo<ModelMaterialData>(), "ModelMaterialData", 64, 16, userData,
         "m_nBitFlags@24 m_nLeanMap0@28 m_nLeanMap1@32 m_nDiffuseTint@36 m_nRoughness@40 m_nMetalness@44 "
         "m_nOpacity@48 m_nAOMap@52 m_nLightMap@56 m_nEmissionMap@60"},
        {Serialization::GetTypeInfo<ModelPrimGroupData>(), "ModelPrimGroupData", 32, 16, userData,
         "m_VertexBuffer@8 m_IndexBuffer@12 m_nFirstIndex@16 m_nIndexCount@20 m_nBaseVertexIndex@24 "
         "m_nVertCount@28"},
        {Serialization::GetTypeInfo<ModelSnowMaterialData>(), "ModelSnowMaterialData", 56, 16, userData,
         "m_vSnowColor@8 m_vSnowRoughness@20 m_vSnowNoiseThreshold@36 m_fSnowUVScale@44 m_nNoiseMap@48"},
        {Serialization::GetTypeInfo<UILensMaterialData>(), "UILensMaterialData", 16, 16, userData,
         "m_nDiffuseMap@8 m_nTransitionMap@12"},
    };
    EntryTest::ExpectDescriptors(rows, std::size(rows));
    // The effect material lists its 23 fields from the curves on; the six texture indices
    // travel unlisted.
    const Reflection::TypeInfo* vfx = Serialization::GetTypeInfo<ModelMaterialData_VFX>();
    // The first listed field sits at offset 32, behind the table pointer (8 bytes) and six 4-byte
    // indices: 8 + 6 * 4 = 32. The last one, at 151, is the final byte of the 152-byte record.
    EXPECT_EQ(vfx->size, 152u);
    ASSERT_EQ(vfx->fieldCount, 23u);
    EXPECT_STREQ(vfx->fields[0].name.m_sz, "m_pLayer0Curve");
    EXPECT_EQ(vfx->fields[0].offset, 32u);
    EXPECT_STREQ(vfx->fields[0].type->name.m_sz, "BLP::BLPPtr<VFXModelColorCurve>");
    EXPECT_STREQ(vfx->fields[22].name.m_sz, "m_eColorMode1");
    EXPECT_EQ(vfx->fields[22].offset, 151u);

    // Composed wrapper names of the fog-of-war vectors and the model entry's element types.
    const char* policy = "LinearAlloc::DefaultStatic<Serialization::StaticPackageAllocator<"
                         "Platform::StaticHeapAllocator<52, 0>>>";
    // Field 1 of PackageData is Batches. Its wrapper type has a vector type as base, and that name
    // is composed from the element name and the allocation policy, so both parts must match to the
    // character.
    const Reflection::TypeInfo* batches = Serialization::GetTypeInfo<PackageData>()->fields[1].type;
    EXPECT_STREQ(batches->name.m_sz, "BLP::BLPVector<FOWMeshVisSystem::PackageBatch>");
    ASSERT_NE(batches->base, nullptr);
    EXPECT_EQ(std::string(batches->base->name.m_sz),
              std::string("Types::Vector<FOWMeshVisSystem::PackageBatch, ") + policy + ">");
    // These names cover the layers a package pointer or vector is wrapped in, looked up by text in
    // the registry. One missing layer shows up as a null result under its own name.
    const char* wrapped[] = {"FOWMeshVisSystem::PackageAABB*",
                             "ptr64<FOWMeshVisSystem::PackageMaterial>",
                             "Ptr64Support::Storage<FOWMeshVisSystem::PackageAsset>",
                             "LinearAlloc::LinearBlock<FOWMeshVisSystem::PackageBatch>",
                             "PackagePtr64<FOWMeshVisSystem::PackageAsset>",
                             "BLP::BLPPtr<FOWMeshVisSystem::PackageAsset>",
                             "ZhqBoundBox*",
                             "ptr64<ZhqModelFramework::BehaviorDesc>",
                             "LinearAlloc::LinearBlock<ZhqModel::ContainerDesc>",
                             "BLP::BLPVector<ZhqModel::ContainerDesc>"};
    for (const char* name : wrapped)
        EXPECT_NE(Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global(name)), nullptr) << name;
}

TEST(ModelPackageDescriptors, ConstructedKindsHoldTheirDefaults)
{
    BLP::RegisterEntryDescriptors();
    // One buffer serves the kinds in turn: 152 bytes hold the largest, ModelMaterialData_VFX, and
    // the alignment of 8 suits the table pointer at the start.
    alignas(8) unsigned char storage[152];
    const auto construct = [&storage](const Reflection::TypeInfo* type) {
        // The 0xCC fill makes a byte the constructor leaves alone visible, where zeroed storage
        // would pass it off as a default of 0.
        std::memset(storage, 0xCC, sizeof(storage));
        type->construct(storage);
        return storage;
    };
    // Reads go through memcpy, so the storage can be viewed as an integer or a float without
    // breaking the aliasing rules.
    const auto word = [&storage](uint32_t at) {
        uint32_t value = 0;
        std::memcpy(&value, storage + at, 4);
        return value;
    };
    const auto real = [&storage](uint32_t at) {
        float value = 0;
        std::memcpy(&value, storage + at, 4);
        return value;
    };
    construct(Serialization::GetTypeInfo<ModelMaterialData_VFX>());
    EXPECT_EQ(storage[148], 0x00);
    EXPECT_EQ(storage[149], 0x03);
    EXPECT_EQ(storage[150], 0x01);
    EXPECT_EQ(storage[151], 0x01);
    // The six texture indices at offsets 8 to 28 start as none. The range after them, 32 to 147,
    // is zero and includes both curve pointers, so a fresh effect material has no curves.
    for (uint32_t at = 8; at < 32; at += 4)
        EXPECT_EQ(word(at), UINT32_MAX) << at;
    for (uint32_t at = 32; at < 148; ++at)
        EXPECT_EQ(storage[at], 0) << at;
    // The object lives in the array, so it is ended by calling its virtual destructor; a delete
    // would hand stack memory to the heap.
    reinterpret_cast<ZhqModel::IUserData*>(storage)->~IUserData();

    construct(Serialization::GetTypeInfo<ModelMaterialData>());
    // Offsets 8 to 24 hold the extra constants and the bit flags, which start at 0. From 28 on
    // come the nine texture indices, which start as none.
    for (uint32_t at = 8; at < 28; at += 4)
        EXPECT_EQ(word(at), 0u) << at;
    for (uint32_t at = 28; at < 64; at += 4)
        EXPECT_EQ(word(at), UINT32_MAX) << at;
    construct(Serialization::GetTypeInfo<ModelBurnMaterialData>());
    // The AND has all its bits set only if the four words do, so one comparison covers the four
    // texture indices.
    EXPECT_EQ(word(8) & word(12) & word(16) & word(20), UINT32_MAX);
    EXPECT_EQ(real(28), 1.0f);
    EXPECT_EQ(real(44), 1.0f);
    EXPECT_EQ(real(24) + real(32) + real(36) + real(40), 0.0f);
    construct(Serialization::GetTypeInfo<AssetSnowMaterialData>());
    EXPECT_EQ(real(8) + real(12) + real(16), 3.0f);
    EXPECT_EQ(real(32), 0.0f); // roughness w
    EXPECT_EQ(real(36), 0.0f);
    EXPECT_EQ(real(40), 1.0f);
    EXPECT_EQ(real(44), 1.0f);
    // Offset 48 is the snow flag and 49 to 55 are the unlisted bytes behind it; they have to be
    // cleared too, because they are stored with the record.
    for (uint32_t at = 48; at < 56; ++at)
        EXPECT_EQ(storage[at], 0) << at;
    construct(Serialization::GetTypeInfo<AssetBurnMaterialData>());
    EXPECT_EQ(real(12), 1.0f);
    EXPECT_EQ(word(20), 0u);
    construct(Serialization::GetTypeInfo<ModelSnowMaterialData>());
    EXPECT_EQ(word(48), UINT32_MAX);
    EXPECT_EQ(word(52), 0u);
    construct(Serialization::GetTypeInfo<UILensMaterialData>());
    EXPECT_EQ(word(8) & word(12), UINT32_MAX);
    construct(Serialization::GetTypeInfo<AssetMaterialData>());
    EXPECT_EQ(word(8), UINT32_MAX);
    EXPECT_EQ(word(12), 0u);
    construct(Serialization::GetTypeInfo<ModelPrimGroupData>());
    EXPECT_EQ(word(8) & word(12), UINT32_MAX) << "buffers start as none";

    // The header's constructor leaves the fog-of-war data empty.
    ModelPackage package;
    EXPECT_EQ(package.m_FOWPackage.Materials.Data(), nullptr);
    EXPECT_EQ(package.m_FOWPackage.nVBCount, 0u);
    EXPECT_EQ(package.m_FOWPackage.pVertexTBufferHandles.m_p.Get(), nullptr);
}

// `object` is a raw owning pointer: the loop that runs the cases deletes it after its check, so an
// object may appear in one row only.
struct DependencyCase
{
    const char* what;
    ZhqModel::IUserData* object;
    std::vector<BLP::BigDataDependency> expected;
};

// Each object sets a few indices and leaves the others at none, and the expected lists hold the
// set ones in the order of the kind's table, not in the order of assignment.
TEST(ModelUserData, DependenciesSkipNoneAndRepeatsInTableOrder)
{
    using BLP::BigDataType;
    auto* plain = new ModelMaterialData();
    auto* shared = new ModelMaterialData();
    shared->m_nDiffuseTint = 5;
    shared->m_nRoughness = 5;
    auto* full = new ModelMaterialData();
    uint32_t next = 10;
    // The maps are numbered backwards from 10: the emission map gets 10, the light map 9, and so
    // on down to 2 for m_nLeanMap0. Collected in table order, from m_nLeanMap0 to the emission
    // map, they must read 2 to 10.
    for (uint32_t* index :
         {&full->m_nEmissionMap, &full->m_nLightMap, &full->m_nAOMap, &full->m_nOpacity, &full->m_nMetalness,
          &full->m_nRoughness, &full->m_nDiffuseTint, &full->m_nLeanMap1, &full->m_nLeanMap0})
        *index = next--;
    // The flags are a plain word next to the indices, and 77 must not turn up as a texture.
    full->m_nBitFlags = 77;
    auto* vertexOnly = new ModelPrimGroupData();
    vertexOnly->m_VertexBuffer = 3;
    auto* both = new ModelPrimGroupData();
    // Both buffers have index 3 but differ in type, and both are expected: a repeat is the same
    // type and the same index.
    both->m_VertexBuffer = 3;
    both->m_IndexBuffer = 3;
    auto* burn = new ModelBurnMaterialData();
    burn->m_nNoiseMap = 1;
    // Index 0 names a real texture, since none is UINT32_MAX, so it must be listed. The noise map
    // comes before the metalness map, which gives 1, 0.
    burn->m_nBurnMetalnessMap = 0;
    auto* vfx = new ModelMaterialData_VFX();
    // The layer 1 map is set first, yet the layer 0 scroll mask is expected ahead of it: 6, then
    // 4.
    vfx->m_nLayer1Map = 4;
    vfx->m_nLayer0ScrollMask = 6;
    auto* lens = new UILensMaterialData();
    lens->m_nTransitionMap = 2;
    auto* snow = new ModelSnowMaterialData();
    snow->m_nNoiseMap = 8;
    auto* asset = new AssetMaterialData();
    asset->m_nAOMap = 9;
    auto* box = new AssetAABBData();
    const DependencyCase cases[] = {
        {"default material", plain, {}},
        {"one texture twice", shared, {{BigDataType::TEXTURE, 5}}},
        {"every map, in table order",
         full,
         {{BigDataType::TEXTURE, 2},
          {BigDataType::TEXTURE, 3},
          {BigDataType::TEXTURE, 4},
          {BigDataType::TEXTURE, 5},
          {BigDataType::TEXTURE, 6},
          {BigDataType::TEXTURE, 7},
          {BigDataType::TEXTURE, 8},
          {BigDataType::TEXTURE, 9},
          {BigDataType::TEXTURE, 10}}},
        {"vertex buffer only", vertexOnly, {{BigDataType::VB, 3}}},
        {"both buffers", both, {{BigDataType::VB, 3}, {BigDataType::IB, 3}}},
        {"burn", burn, {{BigDataType::TEXTURE, 1}, {BigDataType::TEXTURE, 0}}},
        {"effect", vfx, {{BigDataType::TEXTURE, 6}, {BigDataType::TEXTURE, 4}}},
        {"lens", lens, {{BigDataType::TEXTURE, 2}}},
        {"snow", snow, {{BigDataType::TEXTURE, 8}}},
        {"asset", asset, {{BigDataType::TEXTURE, 9}}},
        {"box", box, {}},
    };
    for (const DependencyCase& c : cases)
    {
        ZhqModel::BigDataDependencyList list;
        c.object->CollectBigDataDependencies(list);
        // The list is copied into a vector so that length, order and content are compared at once;
        // its own block is then released by hand.
        EXPECT_EQ(std::vector<BLP::BigDataDependency>(list.begin(), list.end()), c.expected) << c.what;
        list.Release();
        delete c.object;
    }
}

// Fills the source behind its table pointer with a byte pattern, copies it and compares the rest
// of the record. The pattern also overwrites pointers such as the effect's curves, so this works
// for kinds whose CopyTo and destructor do not follow them. A kind that frees what it points at
// could not be passed here.
template <class K> void ExpectCopiedBytes(K& source, const char* what)
{
    // The first 8 bytes hold the virtual table pointer and must stay intact, or the CopyTo call
    // below would jump through garbage. Byte 8 becomes 57, byte 9 becomes 64, and the sum is cut
    // to 8 bits: byte 40 gives 281, stored as 25. Neighbours differ, so a shifted copy fails.
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&source);
    for (size_t at = 8; at < sizeof(K); ++at)
        bytes[at] = uint8_t(at * 7 + 1);
    K target;
    void* table = nullptr;
    // The table pointer is remembered before the copy to show afterwards that CopyTo left it
    // alone.
    std::memcpy(&table, static_cast<const void*>(&target), sizeof(table));
    source.CopyTo(target);
    EXPECT_EQ(std::memcmp(reinterpret_cast<unsigned char*>(&target) + 8, bytes + 8, sizeof(K) - 8), 0) << what;
    void* after = nullptr;
    std::memcpy(&after, static_cast<const void*>(&target), sizeof(after));
    EXPECT_EQ(after, table) << what << ": the virtual table is the target's own";
}

TEST(ModelUserData, CopyToCopiesEveryByteAfterTheTableAlsoUnlistedOnes)
{
// The included list expands X once for each kind it names, so a kind added there is covered
// without touching this test. The braces give each `source` its own scope.
#define X(CLASS)                                                                                                       \
    {                                                                                                                  \
        CLASS source;                                                                                                  \
        ExpectCopiedBytes(source, #CLASS);                                                                             \
    }
#include "BLP/Entries/ModelUserDataKinds.def"
#undef X
    // The pattern test compares raw bytes; this one checks with a real curve that the pointer is
    // copied and not the curve behind it. The curve must therefore outlive both objects.
    VFXModelColorCurve curve;
    ModelMaterialData_VFX vfx;
    vfx.m_pLayer0Curve = &curve;
    ModelMaterialData_VFX copy;
    vfx.CopyTo(copy);
    EXPECT_EQ(copy.m_pLayer0Curve.Get(), &curve) << "the copy shares the curve";
}

// Returns null for a null package, such as a dropped load, and for a header of another type. The
// descriptor must match exactly, which is what permits the static_cast.
const ModelPackage* AsModelPackage(const BLP::Package* package)
{
    return package != nullptr && package->GetTypeInfo() == Serialization::GetTypeInfo<ModelPackage>()
               ? static_cast<const ModelPackage*>(package)
               : nullptr;
}

// Loads the written sample and compares it with what BuildSample, AddFogOfWar and FillModelA put
// in, so a value changed there has to be changed here too. Fields the sample leaves alone are
// checked for their constructor defaults.
TEST(ModelPackageRoundTrip, AFileLoadsAsAModelPackageWithItsEntriesAndClearedRuntimeSlots)
{
    BLP::RegisterEntryDescriptors();
    ASSERT_FALSE(ModelPackageTest::SampleBytes().empty());
    ModelPackageTest::LoadedFile file;
    const ModelPackage* package = AsModelPackage(file.Load(ModelPackageTest::SampleBytes()));
    ASSERT_NE(package, nullptr) << "the header is a ModelPackage by its descriptor";
    EXPECT_EQ(package->m_nContentVersionNumber, 3u);

    // Fog-of-war data: every stored word back, every run-time slot 0 or null.
    const PackageData& fow = package->m_FOWPackage;
    ASSERT_EQ(fow.Materials.Size(), 2u);
    ASSERT_EQ(fow.Batches.Size(), 3u);
    ASSERT_EQ(fow.Assets.Size(), 2u);
    ASSERT_EQ(fow.GeoAABBs.Size(), 2u);
    EXPECT_TRUE(Serialization::IsPackageMemory(fow.Batches.Data())) << "used in place";
    EXPECT_EQ(fow.pVertexTBufferHandles.m_p.Get(), nullptr);
    EXPECT_EQ(fow.nVBCount, 0u);
    // These slots held non-zero values when the sample was built, so the zeros show that writing
    // and loading cleared them.
    for (const PackageMaterial& material : fow.Materials)
        EXPECT_EQ(material.hSPIHandleRigid | material.hSPIHandleSkinned | material.nReferenceCount, 0u);
    for (const PackageAsset& asset : fow.Assets)
    {
        EXPECT_EQ(asset.pRuntimeBatches.m_p.Get(), nullptr);
        EXPECT_EQ(asset.nRuntimeBatches, 0u);
    }
    EXPECT_EQ(fow.Materials[0].nBaseTexture_ID, 1u);
    // The sample does not set this texture, so the default for none has to survive the trip. The
    // same holds for the fin index buffer of the first batch below.
    EXPECT_EQ(fow.Materials[0].nOpacityTexture_ID, UINT32_MAX);
    EXPECT_EQ(fow.Materials[0].bNoFins, 1u);
    EXPECT_EQ(fow.Materials[1].nOpacityTexture_ID, 3u);
    EXPECT_EQ(fow.Materials[1].bNoWings, 1u);
    const PackageBatch& wings = fow.Batches[0];
    EXPECT_EQ(wings.nWingsIB_ID, 1u);
    EXPECT_EQ(wings.nFinsIB_ID, UINT32_MAX);
    EXPECT_EQ(wings.nFirstIndex, 3u);
    EXPECT_EQ(wings.nWingTriangleCount, 4u);
    EXPECT_EQ(wings.nBaseVertexIndex, 2u);
    // The words no descriptor names come back as written.
    EXPECT_EQ(wings.nReserved52, 0xDEADBEEFu);
    EXPECT_EQ(wings.nStateMask, 0x30u);
    EXPECT_EQ(wings.nModelNameHash, Platform::HashString("ModelA"));
    EXPECT_EQ(wings.nMeshIndex, 2u);
    EXPECT_EQ(fow.Batches[1].nFinsTBuffer_ID, 1u);
    EXPECT_EQ(fow.Batches[2].nMeshIndex, UINT32_MAX);
    EXPECT_EQ(fow.Assets[1].nFirstBatch, 2u);
    EXPECT_EQ(fow.GeoAABBs[1].BBMax.z, 6.0f);
    // Both assets must pass with the loaded resources, including the third batch, whose buffer,
    // material and box indices are defaults.
    for (const PackageAsset& asset : fow.Assets)
        EXPECT_TRUE(fow.CheckAsset(*package, asset));

    const auto* modelA = static_cast<const ModelPackageEntry*>(package->FindEntry(BLP::HashName("ModelA")));
    ASSERT_NE(modelA, nullptr);
    ASSERT_EQ(modelA->GetTypeInfo(), Serialization::GetTypeInfo<ModelPackageEntry>());
    // Equal addresses show that the pointer was stored as a reference into the array. A separate
    // copy of the asset would hold the same numbers but fail OwnsAsset and with it CheckAsset.
    EXPECT_EQ(modelA->m_pFOWAsset.Get(), &fow.Assets[0]) << "the entry's asset is an element of Assets";
    EXPECT_TRUE(fow.OwnsAsset(modelA->m_pFOWAsset.Get()));
    const auto* modelB = static_cast<const ModelPackageEntry*>(package->FindEntry(BLP::HashName("ModelB")));
    ASSERT_NE(modelB, nullptr);
    EXPECT_EQ(modelB->m_pFOWAsset.Get(), nullptr);
    EXPECT_STREQ(modelB->m_BehaviorDesc[0].m_Timelines.Name.c_str(), "Walk");

    const auto* fog = static_cast<const FOWTexturePackageEntry*>(package->FindEntry(BLP::HashName("Fog")));
    ASSERT_NE(fog, nullptr);
    ASSERT_EQ(fog->GetTypeInfo(), Serialization::GetTypeInfo<FOWTexturePackageEntry>());
    // The first pointer of an object with virtual methods is its table. For the loaded entry it
    // has to equal the `operations` pointer of its descriptor, or virtual calls would go
    // elsewhere.
    void* table = nullptr;
    std::memcpy(&table, static_cast<const void*>(fog), sizeof(table));
    EXPECT_EQ(table, fog->GetTypeInfo()->operations);
    EXPECT_TRUE(fog->CheckIndices(*package));
    EXPECT_EQ(fog->m_pTexture.Get(), &package->m_Textures[1]);
    // The sample sets the handle to 0x10007 and the getter is expected to give 7, so the bit above
    // the low 16 does not show in the result.
    EXPECT_EQ(fog->GetTextureHandle(), 7u);
    EXPECT_EQ(fog->GetTextureWidth(), 64u);
    EXPECT_EQ(fog->GetTextureHeight(), 32u);

    // The user data, one of each kind.
    ASSERT_EQ(modelA->m_ModelDesc.Size(), 1u);
    const ZhqModel::ContainerDesc& model = modelA->m_ModelDesc[0];
    EXPECT_STREQ(model.m_AssetClassName.c_str(), "Unit");
    ASSERT_NE(model.m_UserData.Find<AssetAABBData>(), nullptr);
    EXPECT_EQ(model.m_UserData.Find<AssetAABBData>()->m_AABB.m_v3Max.z, 15.0f);
    EXPECT_EQ(model.m_UserData.Find<AssetBurnMaterialData>()->m_fBurnEdgeBlend, 0.25f);
    // The sample sets the edge blend alone, so the 1.0 here is the constructor's default, stored
    // and read back.
    EXPECT_EQ(model.m_UserData.Find<AssetBurnMaterialData>()->m_fBurnheight, 1.0f);
    EXPECT_EQ(model.m_UserData.Find<AssetMaterialData>()->m_nBitFlags, 5u);
    const auto* snow = model.m_UserData.Find<AssetSnowMaterialData>();
    ASSERT_NE(snow, nullptr);
    EXPECT_TRUE(snow->IsSnowOn());
    EXPECT_EQ(snow->m_fSnowUVScale, 2.5f);
    // Index 6 is the last of the seven pattern bytes and the final byte of the record, so a copy
    // that stops early is noticed.
    EXPECT_EQ(snow->m_Reserved49[6], 0xA5) << "unlisted bytes travel with the record";
    EXPECT_EQ(snow->m_vSnowNoiseThreshold.y, 1.0f);

    const ZhqModel::UserDataCollection& plain = model.m_Materials[0].m_UserData;
    const auto* material = plain.Find<ModelMaterialData>();
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(Serialization::IsPackageMemory(material));
    EXPECT_EQ(material->m_afExtraConstants[2], 0.75f);
    EXPECT_EQ(material->m_nDiffuseTint, 1u);
    EXPECT_EQ(material->m_nLeanMap0, UINT32_MAX);
    EXPECT_TRUE(material->CheckIndices(*package));
    EXPECT_EQ(plain.Find<ModelBurnMaterialData>()->m_fNoiseFreq, 4.0f);
    EXPECT_EQ(plain.Find<ModelSnowMaterialData>()->m_nReserved52, 0x77u);
    // The collection is walked kind by kind. ModelMaterialData gives 1 (diffuse tint; roughness
    // repeats it) and 2 (emission), the burn data gives 0 and 3, and the snow noise map repeats 2.
    // That leaves 1, 2, 0, 3.
    ZhqModel::BigDataDependencyList list;
    BLP::ExtensibleCollection::CollectBigDataDependencies(plain, list);
    using BLP::BigDataType;
    const std::vector<BLP::BigDataDependency> expected = {
        {BigDataType::TEXTURE, 1}, {BigDataType::TEXTURE, 2}, {BigDataType::TEXTURE, 0}, {BigDataType::TEXTURE, 3}};
    EXPECT_EQ(std::vector<BLP::BigDataDependency>(list.begin(), list.end()), expected);
    list.Release();

    const ZhqModel::UserDataCollection& effect = model.m_Materials[1].m_UserData;
    const auto* vfx = effect.Find<ModelMaterialData_VFX>();
    ASSERT_NE(vfx, nullptr);
    EXPECT_EQ(vfx->m_nLayer0Map, 2u) << "an unlisted index";
    EXPECT_EQ(vfx->m_nLayer1StationaryMask, 3u);
    // The curves were outside the package when it was built. The loaded pointers have to lead to
    // stored copies with their keys, because the originals were destroyed once the sample bytes
    // were made.
    ASSERT_NE(vfx->m_pLayer0Curve.Get(), nullptr);
    ASSERT_EQ(vfx->m_pLayer0Curve->m_Keys.Size(), 2u);
    EXPECT_EQ(vfx->m_pLayer0Curve->m_Keys[0].y, 0.5f);
    EXPECT_EQ(vfx->m_pLayer1Curve->m_Keys[0].w, 0.25f);
    EXPECT_EQ(vfx->m_vUVOffset1Alpha.y, -0.5f);
    EXPECT_EQ(vfx->m_eAlphaMode, 2u);
    // The sample does not set this mode; 3 is the constructor default that the defaults test finds
    // at offset 149.
    EXPECT_EQ(vfx->m_eAlphaOp, 3u);
    EXPECT_EQ(effect.Find<UILensMaterialData>()->m_nTransitionMap, UINT32_MAX);
    const auto* range = model.m_PrimGroups[0].m_UserData.Find<ModelPrimGroupData>();
    ASSERT_NE(range, nullptr);
    // The group names vertex buffer 1 of 2 and index buffer 2 of 3, the last valid index of
    // either.
    EXPECT_TRUE(range->IsValidFor(*package));
    EXPECT_EQ(range->m_nIndexCount, 12u);
    EXPECT_EQ(range->m_nVertCount, 9u);

    // A heap copy of the loaded collection: the kinds' data, each with its own table.
    ZhqModel::UserDataCollection copy;
    // Copy creates new objects in `copy`, so the source stays with the package and the copy has to
    // be destroyed separately below.
    ASSERT_TRUE(BLP::ExtensibleCollection::Copy(copy, effect));
    ASSERT_EQ(copy.Size(), 2u);
    const auto* copied = copy.Find<ModelMaterialData_VFX>();
    ASSERT_NE(copied, nullptr);
    EXPECT_FALSE(Serialization::IsPackageMemory(copied));
    // The heap copy still points at the curve of the loaded package, so it must not be used after
    // that package is unloaded.
    EXPECT_EQ(copied->m_pLayer0Curve.Get(), vfx->m_pLayer0Curve.Get());
    // The comparison starts at byte 8 to leave out the table pointer and takes in the unlisted
    // texture indices.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(copied) + 8, reinterpret_cast<const char*>(vfx) + 8,
                          sizeof(ModelMaterialData_VFX) - 8),
              0);
    BLP::ExtensibleCollection::Destroy(copy);
    ModelPackageTest::Exercise(*package);
    // Unloading destroys in place: a free of package memory would be reported.
}

TEST(ModelPackageRoundTrip, WritingLeavesTheWrittenPackageUntouched)
{
    BLP::RegisterEntryDescriptors();
    ModelPackageTest::Curves curves;
    // Allocated on the heap so that the delete at the end runs inside the test, while the curves
    // still exist.
    auto* package = new ModelPackage();
    ModelPackageTest::BuildSample(*package, curves);
    ASSERT_FALSE(ModelPackageTest::Write(*package).empty());
    const PackageData& fow = package->m_FOWPackage;
    // The loaded counterparts of these values are 0 or null, while here they must still be set:
    // the writer clears the slots in its output and not in the package it was given.
    EXPECT_EQ(fow.nVBCount, 12u);
    EXPECT_NE(fow.pVertexTBufferHandles.m_p.Get(), nullptr);
    EXPECT_EQ(fow.Materials[0].hSPIHandleRigid, ModelPackageTest::kRuntimeWord);
    EXPECT_EQ(fow.Materials[0].nReferenceCount, 7u);
    EXPECT_EQ(fow.Assets[0].nRuntimeBatches, ModelPackageTest::kRuntimeWord);
    EXPECT_NE(fow.Assets[0].pRuntimeBatches.m_p.Get(), nullptr);
    ModelPackageTest::Exercise(*package);
    delete package; // LeakSanitizer: every block, entry and user-data object goes
}

// The table breaks one field at a time in a valid package; asset runs, foreign addresses,
// primitive groups and material textures follow. The limits come from the sample: 2 vertex
// buffers, 3 index buffers, 4 textures, 2 typed buffers, 2 materials, 2 boxes and 3 batches.
TEST(ModelPackageChecks, BatchesAndAssetsThatNameNothingAreRefused)
{
    ModelPackageTest::Curves curves;
    ModelPackage package;
    ModelPackageTest::BuildSample(package, curves);
    PackageData& fow = package.m_FOWPackage;
    PackageBatch& wings = fow.Batches[0];
    PackageBatch& fins = fow.Batches[1];
    // The starting state has to pass, or a refusal below could not be put down to the changed
    // field.
    ASSERT_TRUE(fow.CheckBatch(package, wings) && fow.CheckBatch(package, fins));
    struct Case
    {
        const char* what;
        // Points straight into the package, so the vectors must not grow while the table is in
        // use.
        uint32_t* field;
        uint32_t value;
        bool accepted;
    };
    // An index equal to the count is the first bad one, so vertex buffer 2 is refused and 1
    // accepted. The two accepted wing and fin rows rest on the material flags: material 0 turns
    // fins off, so 5 fin triangles need no fin buffers, and material 1 turns wings off, so a
    // missing wing index buffer does not matter.
    const Case cases[] = {
        {"vertex buffer at the count", &wings.nVBBigData_ID, 2, false},
        {"vertex buffer last", &wings.nVBBigData_ID, 1, true},
        {"index buffer none", &wings.nIBBigData_ID, UINT32_MAX, false},
        {"material 10^6", &wings.nMaterialIndex, 1000000, false},
        {"material at the count", &wings.nMaterialIndex, 2, false},
        {"box at the count", &wings.nGeoIndex, 2, false},
        {"wing index buffer none while wings are drawn", &wings.nWingsIB_ID, UINT32_MAX, false},
        {"wing typed buffer past the end", &wings.nWingsTBuffer_ID, 2, false},
        {"fins of a material without fins", &wings.nFinTriangleCount, 5, true},
        {"wings of a material without wings", &fins.nWingsIB_ID, UINT32_MAX, true},
        {"fin typed buffer none while fins are drawn", &fins.nFinsTBuffer_ID, UINT32_MAX, false},
        {"fin index buffer past the end", &fins.nFinsIB_ID, 3, false},
        {"base texture past the end", &fow.Materials[0].nBaseTexture_ID, 4, false},
        {"opacity texture last", &fow.Materials[0].nOpacityTexture_ID, 3, true},
    };
    for (const Case& c : cases)
    {
        // The old value is put back after the check, so the rows do not depend on each other or on
        // their order.
        const uint32_t saved = *c.field;
        *c.field = c.value;
        // Both batches are checked for each row because a row may change either batch or the
        // material that one of them uses.
        EXPECT_EQ(fow.CheckBatch(package, wings) && fow.CheckBatch(package, fins), c.accepted) << c.what;
        *c.field = saved;
    }
    // Wing index 0xFFFFFFFF with five wing triangles and wings on: refused.
    wings.nWingsIB_ID = UINT32_MAX;
    // The batch is broken at this point and gets its index buffer back below. Asset 0 covers
    // batches 0 and 1, so the good second batch cannot make up for the bad first one.
    wings.nWingTriangleCount = 5;
    EXPECT_FALSE(fow.CheckBatch(package, wings));
    EXPECT_FALSE(fow.CheckAsset(package, fow.Assets[0])) << "one bad batch refuses the asset";
    wings.nWingsIB_ID = 1;
    EXPECT_TRUE(fow.CheckAsset(package, fow.Assets[0]));

    PackageAsset& asset = fow.Assets[1];
    const struct
    {
        const char* what;
        uint32_t first;
        uint32_t count;
        bool accepted;
    } runs[] = {
        {"the last batch", 2, 1, true},
        {"no batches", 3, 0, true},
        {"one past the end", 2, 2, false},
        {"first + count wraps 32 bits", 2, 0xFFFFFFFFu, false},
        {"first far past the end", 0xFFFFFFF0u, 0x20, false},
    };
    for (const auto& run : runs)
    {
        asset.nFirstBatch = run.first;
        asset.nBatchCount = run.count;
        EXPECT_EQ(fow.CheckAsset(package, asset), run.accepted) << run.what;
    }
    PackageAsset stranger;
    EXPECT_FALSE(fow.CheckAsset(package, stranger)) << "not one of the data's assets";
    // The address lies inside the array but 8 bytes into a 24-byte element. A range test alone
    // would accept it, so OwnsAsset also has to insist on the start of an element.
    EXPECT_FALSE(
        fow.OwnsAsset(reinterpret_cast<const PackageAsset*>(reinterpret_cast<const char*>(&fow.Assets[0]) + 8)));
    EXPECT_FALSE(fow.OwnsAsset(nullptr));

    // Primitive groups and material textures.
    ModelPrimGroupData range;
    // A primitive group needs both buffers, so its defaults of none are refused. Material textures
    // are optional: further down, a material with nothing set passes.
    EXPECT_FALSE(range.IsValidFor(package)) << "never filled";
    range.m_VertexBuffer = 1;
    range.m_IndexBuffer = 2;
    EXPECT_TRUE(range.IsValidFor(package));
    range.m_IndexBuffer = 3;
    EXPECT_FALSE(range.IsValidFor(package));
    ModelMaterialData material;
    EXPECT_TRUE(material.CheckIndices(package)) << "every texture none";
    // With four textures, 0 to 3, index 4 is the first one past the end.
    material.m_nLightMap = 4;
    EXPECT_FALSE(material.CheckIndices(package));
    ModelMaterialData_VFX vfx;
    vfx.m_nLayer1ScrollMask = 1000000;
    EXPECT_FALSE(vfx.CheckIndices(package));
}

// Covers the two reserve functions on heap arrays. Growing behaviours makes deep copies with new
// inner blocks, while growing containers moves the inner blocks over, so addresses are compared as
// well as values.
TEST(DescriptionVectors, GrowingCopiesBehavioursAndMovesContainers)
{
    struct Case
    {
        uint32_t wanted;
        bool exact;
        uint32_t capacity;
    };
    // All cases start from capacity 4. Without `exact` the capacity becomes the larger of the
    // request and twice the old one: 5 gives 8, 9 gives 9. With `exact` 5 gives 5, and a request
    // of 4 changes nothing.
    const Case cases[] = {{5, false, 8}, {5, true, 5}, {4, false, 4}, {4, true, 4}, {9, false, 9}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wanted);
        BLP::BLPVector<ZhqModelFramework::BehaviorDesc> behaviors;
        ASSERT_TRUE(ZhqModelFramework::ReserveBehaviorDescs(behaviors, 4, true));
        for (uint32_t i = 0; i < 4; ++i)
        {
            // The reserve provides raw memory, so an element is constructed in place first and
            // counted afterwards.
            ZhqModelFramework::BehaviorDesc& behavior = *::new (behaviors.Data() + i) ZhqModelFramework::BehaviorDesc();
            behaviors.m_nCurrSize = i + 1;
            // The last behaviour gets an empty name, to check that after growth it uses the shared
            // empty string again.
            behavior.m_Timelines.Name.Assign(i == 3 ? "" : "Run");
            behavior.m_SpecialBoneIDs.PushBack(int32_t(i));
            behavior.m_nSlotBindingCount = uint16_t(i + 10);
        }
        // Kept for an address comparison alone; after the array has grown, the block it names may
        // be gone and must not be read.
        const int32_t* oldBones = behaviors[1].m_SpecialBoneIDs.Data();
        ASSERT_TRUE(ZhqModelFramework::ReserveBehaviorDescs(behaviors, c.wanted, c.exact));
        EXPECT_EQ(behaviors.Capacity(), c.capacity);
        ASSERT_EQ(behaviors.Size(), 4u);
        EXPECT_STREQ(behaviors[2].m_Timelines.Name.c_str(), "Run");
        EXPECT_TRUE(behaviors[3].m_Timelines.Name.IsSharedEmpty());
        EXPECT_EQ(behaviors[1].m_SpecialBoneIDs[0], 1);
        EXPECT_EQ(behaviors[3].m_nSlotBindingCount, 13u);
        // At capacity 4 nothing was reallocated, so the bones may keep their address.
        if (c.capacity != 4)
        {
            EXPECT_NE(behaviors[1].m_SpecialBoneIDs.Data(), oldBones) << "copied, not shared";
        }
        // The elements were constructed by hand and are destroyed by hand, which has to happen
        // while their block still exists, before the Release below.
        for (ZhqModelFramework::BehaviorDesc& behavior : behaviors)
            behavior.~BehaviorDesc();
        behaviors.Release();
    }

    BLP::BLPVector<ZhqModel::ContainerDesc> containers;
    ASSERT_TRUE(ZhqModel::ReserveContainerDescs(containers, 1, true));
    ZhqModel::ContainerDesc& first = *::new (containers.Data()) ZhqModel::ContainerDesc();
    containers.m_nCurrSize = 1;
    first.m_AssetClassName.Assign("Unit");
    // This and the lines around it give the container a name, two kinds of inner array and two
    // user-data objects, so growth has something of each to carry over.
    first.m_Materials.PushBack();
    first.m_AssetStates.PushBack(5u);
    first.m_UserData.Add(new AssetMaterialData());
    first.m_UserData.Add(new AssetAABBData());
    const ZhqModel::ContainerDesc::Material* materials = first.m_Materials.Data();
    // Doubling the capacity of 1 would give 2, less than the 3 requested, so the request decides.
    // `first` refers to the old block and is not used from here on.
    ASSERT_TRUE(ZhqModel::ReserveContainerDescs(containers, 3, false));
    EXPECT_EQ(containers.Capacity(), 3u);
    ZhqModel::ContainerDesc& moved = containers[0];
    EXPECT_STREQ(moved.m_AssetClassName.c_str(), "Unit");
    EXPECT_EQ(moved.m_Materials.Data(), materials) << "the block is taken over";
    EXPECT_EQ(moved.m_AssetStates[0], 5u);
    ASSERT_EQ(moved.m_UserData.Size(), 2u);
    EXPECT_NE(moved.m_UserData.Find<AssetAABBData>(), nullptr);
    // The container lies inside the array's block, so its contents are released before the block
    // itself.
    moved.Release();
    containers.Release();
}

// A move treats the members differently: the name and the arrays change hands and leave the source
// empty, while the user-data objects are copied and the source keeps its own. Both containers
// therefore own something afterwards.
TEST(DescriptionVectors, AMoveCopiesTheUserDataAndLeavesTheSourceItsOwn)
{
    ZhqModel::ContainerDesc source;
    source.m_AssetClassName.Assign("Tree");
    auto* kept = new ModelMaterialData();
    kept->m_nOpacity = 2;
    source.m_UserData.Add(kept);
    source.m_UserData.Add(new UILensMaterialData());
    source.m_PrimGroups.PushBack()->m_nMaterialID = 4;
    // The cast to an rvalue reference selects the move constructor, as std::move would.
    ZhqModel::ContainerDesc destination(static_cast<ZhqModel::ContainerDesc&&>(source));
    EXPECT_STREQ(destination.m_AssetClassName.c_str(), "Tree");
    EXPECT_TRUE(source.m_AssetClassName.IsSharedEmpty());
    EXPECT_EQ(source.m_PrimGroups.Data(), nullptr);
    EXPECT_EQ(destination.m_PrimGroups[0].m_nMaterialID, 4u);
    ASSERT_EQ(destination.m_UserData.Size(), 2u);
    ASSERT_EQ(source.m_UserData.Size(), 2u);
    // The source still holds the very object added above, so a shared pointer in the destination
    // would be freed twice by the two releases below.
    EXPECT_EQ(source.m_UserData[0], kept);
    EXPECT_NE(destination.m_UserData[0], kept) << "a new heap object";
    EXPECT_EQ(destination.m_UserData.Find<ModelMaterialData>()->m_nOpacity, 2u);
    // Both sides are released: the source still has its two user-data objects, and the destination
    // has the copies and the arrays it took over.
    source.Release();
    destination.Release();
}

// Arrays in a loaded package lie in the package's own block and cannot be freed one by one.
// Growing them has to move the contents to the heap and leave the stored block alone, and
// unloading must then tell the two kinds of memory apart.
TEST(DescriptionVectors, GrowingLoadedArraysLeavesThePackageBlocks)
{
    BLP::RegisterEntryDescriptors();
    ModelPackageTest::LoadedFile file;
    const ModelPackage* package = AsModelPackage(file.Load(ModelPackageTest::SampleBytes()));
    ASSERT_NE(package, nullptr);
    auto* modelA = static_cast<ModelPackageEntry*>(package->FindEntry(BLP::HashName("ModelA")));
    auto* modelB = static_cast<ModelPackageEntry*>(package->FindEntry(BLP::HashName("ModelB")));
    ASSERT_TRUE(modelA && modelB);
    // The addresses are taken before growth to confirm that both arrays start out in package
    // memory; without that the later checks would prove nothing.
    const void* storedContainers = modelA->m_ModelDesc.Data();
    const void* storedBehaviors = modelB->m_BehaviorDesc.Data();
    ASSERT_TRUE(Serialization::IsPackageMemory(storedContainers) && Serialization::IsPackageMemory(storedBehaviors));
    ASSERT_TRUE(ZhqModel::ReserveContainerDescs(modelA->m_ModelDesc, 2, true));
    ASSERT_TRUE(ZhqModelFramework::ReserveBehaviorDescs(modelB->m_BehaviorDesc, 2, false));
    EXPECT_FALSE(Serialization::IsPackageMemory(modelA->m_ModelDesc.Data()));
    EXPECT_EQ(modelB->m_BehaviorDesc.Capacity(), 2u);
    EXPECT_STREQ(modelB->m_BehaviorDesc[0].m_Timelines.Name.c_str(), "Walk");
    // The string is expected outside package memory too, so growing copies the name and not just
    // the record that refers to it.
    EXPECT_FALSE(Serialization::IsPackageMemory(modelB->m_BehaviorDesc[0].m_Timelines.Name.c_str()));
    const ZhqModel::ContainerDesc& moved = modelA->m_ModelDesc[0];
    EXPECT_STREQ(moved.m_AssetClassName.c_str(), "Unit");
    // The container's second material still has its effect data, so the nested arrays came along
    // in the move.
    ASSERT_NE(moved.m_Materials[1].m_UserData.Find<ModelMaterialData_VFX>(), nullptr);
    EXPECT_FALSE(Serialization::IsPackageMemory(moved.m_UserData[0])) << "the user data now lives on the heap";
    // The package now mixes stored and heap memory, and the walk reads through both before the
    // file object unloads it.
    ModelPackageTest::Exercise(*package);
    // Unloading frees the heap blocks and copies, never the stored ones (sanitizers check).
}
} // namespace ModelPackageTests
