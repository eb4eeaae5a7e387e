// A package holding one entry of each class, written and loaded back: equal fields, restored
// virtual tables, objects in place, and destruction that frees only heap memory.
#include <gtest/gtest.h>

#include <cstring>

#include "BLP/Package/Hash.h"
#include "Platform/TextHash.h"
#include "EntryTestSupport.h"
#include "BLP/Tests/PackageTestSupport.h"
#include "Serialization/Package/PackageManager.h"
#include "BLP/Tests/UserDataTestKinds.h"

namespace EntryRoundTripTests
{
// Returns null both for an unknown name and for an entry of another class. The descriptors must be
// identical, so a CityBlockPackageEntry is not found as a LandmarkPackageEntry although it derives
// from it. That exact match is what makes the unchecked cast valid.
template <class E> const E* Find(const BLP::Package& package, const char* name)
{
    const BLP::PackageAssetEntry* entry = package.FindEntry(BLP::HashName(name));
    if (entry == nullptr || entry->GetTypeInfo() != Serialization::GetTypeInfo<E>())
        return nullptr;
    return static_cast<const E*>(entry);
}

// Built and written once, then shared by the tests that load it. A failed write leaves it empty,
// and since the result is kept, later callers get the empty vector as well.
const std::vector<uint8_t>& SampleBytes()
{
    static const std::vector<uint8_t> s_bytes = [] {
        // Declared before the package so that it is destroyed after it: values and attachment
        // points in the package hold pointers to names made by this pool.
        ValueTest::StringPool strings;
        BLP::Package package;
        EntryTest::BuildSample(package, strings);
        return EntryTest::Write(package); // the heap package then frees everything it built
    }();
    return s_bytes;
}

TEST(EntryRoundTrip, EveryEntryComesBackAsItsClassInPlace)
{
    BLP::RegisterEntryDescriptors();
    ASSERT_FALSE(SampleBytes().empty());
    PackageTest::LoadedPackage loaded;
    ASSERT_TRUE(loaded.Load(SampleBytes()));
    const BLP::Package& package = *loaded.Get();
    // The sample must hold as many entries as kNames has names, so a new entry in BuildSample
    // needs a name there too.
    ASSERT_EQ(package.m_Entries.Size(), std::size(EntryTest::kNames));
    for (const BLP::Package::EntryMap& element : package.m_Entries)
    {
        const BLP::PackageAssetEntry* entry = element.pEntry.Get();
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(Serialization::IsPackageMemory(entry)) << entry->m_Name.c_str();
        // The first word is the class's own table again: its descriptor names the class.
        const Reflection::TypeInfo* type = entry->GetTypeInfo();
        // The table pointer is read as raw bytes through memcpy, which avoids reading the object
        // through an unrelated pointer type. It relies on the table pointer being the first word
        // of the object.
        void* table = nullptr;
        std::memcpy(&table, static_cast<const void*>(entry), sizeof(table));
        EXPECT_EQ(table, type->operations) << entry->m_Name.c_str();
    }

    const auto* tower = Find<LandmarkPackageEntry>(package, "Tower");
    ASSERT_NE(tower, nullptr);
    EXPECT_TRUE(tower->CheckIndices(package));
    ASSERT_EQ(tower->m_DecalDescs.Size(), 2u);
    EXPECT_TRUE(Serialization::IsPackageMemory(tower->m_DecalDescs.Data()));
    const DecalDesc& decal = tower->m_DecalDescs[0];
    EXPECT_EQ(decal.nModelIndex, 1u);
    EXPECT_EQ(decal.fDecalPriority, 0.5f);
    EXPECT_EQ(decal.kAABB.m_v2Max.y, 4.0f);
    EXPECT_TRUE(decal.bSpecIsBigData);
    // FillLandmark never sets this field, so this checks that the default, no texture, survives
    // the trip.
    EXPECT_EQ(decal.nFOWColorTexIndex, UINT32_MAX);
    EXPECT_EQ(tower->m_DecalDescs[1].nHeightmapTexIndex, 1u);
    // The last edge closes the triangle: for i = 2 the builder stores {2, (2 + 1) % 3}, which is
    // {2, 0}.
    EXPECT_EQ(tower->m_Obstruction.m_PolygonIndices[2], (TZhqUInt2{2, 0}));
    EXPECT_EQ(tower->m_Obstruction.m_TriangleIndices.Size(), 3u);
    ASSERT_EQ(tower->m_AttachmentPointCookData.Size(), 2u);
    EXPECT_STREQ(tower->m_AttachmentPointCookData[1].m_pName->c_str(), "Smoke");
    EXPECT_EQ(tower->m_AttachmentPointCookData[1].m_ValueSet.GetFloat("Height", 0.0f), 3.0f);
    ASSERT_EQ(tower->m_ModelDesc.Size(), 1u);
    const ZhqModel::ContainerDesc& model = tower->m_ModelDesc[0];
    EXPECT_STREQ(model.m_AssetClassName.c_str(), "Landmark");
    EXPECT_EQ(model.m_AssetStates[0], 0x1234u);
    ASSERT_NE(model.m_UserData.Find<UserDataTest::DerivedKind>(), nullptr);
    // The collection holds a single DerivedKind object, and asking for its base kind must find
    // that same object.
    EXPECT_EQ(model.m_UserData.Find<UserDataTest::BaseKind>()->m_fWeight, 0.25f);
    EXPECT_EQ(model.m_Materials[0].m_UserData.Find<UserDataTest::BaseKind>()->m_fWeight, 1.5f);
    EXPECT_EQ(model.m_Meshes[0].m_nGroupCount, 1u);
    ASSERT_EQ(tower->m_BehaviorDesc.Size(), 1u);
    EXPECT_STREQ(tower->m_BehaviorDesc[0].m_Timelines.Name.c_str(), "Idle");
    EXPECT_EQ(tower->m_BehaviorDesc[0].m_SpecialBoneIDs[0], 7);
    EXPECT_EQ(tower->m_BehaviorDesc[0].m_nReserved, 9u);
    EXPECT_EQ(tower->m_ModelAABBs[0].m_v3Max.z, 3.0f);
    EXPECT_EQ(tower->m_AssetStateNames[0], Platform::HashString("Built"));
    EXPECT_EQ(tower->m_pFOWAsset.Get(), nullptr);

    // A landmark with nothing: both vectors stored as reference 0, empty after loading.
    const auto* empty = Find<LandmarkPackageEntry>(package, "Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_DecalDescs.Data(), nullptr);
    EXPECT_EQ(empty->m_DecalDescs.Capacity(), 0u);
    EXPECT_EQ(empty->m_AttachmentPointCookData.Data(), nullptr);
    EXPECT_EQ(empty->m_ModelDesc.Size(), 0u);

    const auto* block = Find<CityBlockPackageEntry>(package, "Block");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->m_eShape, 12u);
    // Find demands the exact class, so the link to the base class is checked separately here.
    // Exercise depends on it to walk a city block as a landmark.
    EXPECT_TRUE(block->GetTypeInfo()->IsDerivedFrom(Serialization::GetTypeInfo<LandmarkPackageEntry>()));
    EXPECT_TRUE(block->CheckIndices(package));

    const auto* dawn = Find<GameEnvironmentPackageEntry>(package, "Dawn");
    ASSERT_NE(dawn, nullptr);
    EXPECT_TRUE(dawn->CheckIndices(package));
    // Comparing addresses shows that the stored reference now points into the loaded package's own
    // texture array, at the second texture, and not at a copy.
    EXPECT_EQ(dawn->m_pCube.Get(), &package.m_Textures[1]);
    EXPECT_EQ(dawn->m_vSunDirection.z, 0.5f);
    EXPECT_EQ(dawn->m_vSunIntensity.x, 2.0f);
    // The coefficients are read as one run of 28 floats starting at R0. They go from 0.125 to 3.5
    // in steps of 0.125, all exact in binary, so plain equality is enough.
    const float* coefficient = &dawn->m_kSHCoeffs.R0[0];
    for (uint32_t i = 0; i < 28; ++i)
        EXPECT_EQ(coefficient[i], 0.125f * float(i + 1)) << i;

    const auto* keyNone = Find<ColorKeySystem::PackageEntry>(package, "KeyNone");
    const auto* keyTex = Find<ColorKeySystem::PackageEntry>(package, "KeyTex");
    ASSERT_TRUE(keyNone != nullptr && keyTex != nullptr);
    EXPECT_EQ(keyNone->pTexture.Get(), nullptr);
    EXPECT_EQ(keyTex->pTexture.Get(), &package.m_Textures[0]);
    EXPECT_TRUE(keyNone->CheckIndices(package) && keyTex->CheckIndices(package));

    const auto* lamp = Find<LightPackageEntry>(package, "Lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->m_nClassNameHash, Platform::HashString("Generic_PointLight"));
    EXPECT_EQ(lamp->m_ValueSet.GetRGB("Color", ZhqVector3{}).y, 128.0f);
    EXPECT_EQ(lamp->m_ValueSet.GetFloat("Intensity", 0.0f), 2.0f);
    EXPECT_EQ(lamp->m_ValueSet.GetFloat("Radius", 0.0f), 40.0f);
    // No value named Attenuation was added to the lamp, so the lookup must hand back the fallback
    // of -1.
    EXPECT_EQ(lamp->m_ValueSet.GetFloat("Attenuation", -1.0f), -1.0f);
    EntryTest::Exercise(package);
    // Unloading destroys every entry in place: a free of package memory would be reported.
}

// Works on a heap package that is never written. Each damage is made to an otherwise valid entry,
// so a refusal can come only from the field under test.
TEST(EntryRoundTrip, IndexChecksRefuseWhatNamesNothing)
{
    ValueTest::StringPool strings;
    BLP::Package package;
    EntryTest::BuildSample(package, strings);
    auto* tower = const_cast<LandmarkPackageEntry*>(Find<LandmarkPackageEntry>(package, "Tower"));
    auto* dawn = const_cast<GameEnvironmentPackageEntry*>(Find<GameEnvironmentPackageEntry>(package, "Dawn"));
    auto* key = const_cast<ColorKeySystem::PackageEntry*>(Find<ColorKeySystem::PackageEntry>(package, "KeyTex"));
    ASSERT_TRUE(tower && dawn && key);
    ASSERT_TRUE(tower->CheckIndices(package));

    DecalDesc& decal = tower->m_DecalDescs[0];
    // Each row points at a live field, gives the value to put there and says whether CheckIndices
    // must still accept the landmark.
    struct Case
    {
        const char* what;
        uint32_t* field;
        uint32_t value;
        bool accepted;
    };
    // The limits follow from the sample: one vertex buffer, one index buffer, two textures and
    // three outline vertices. Index 1 is therefore past the end for a buffer but is the last valid
    // texture. UINT32_MAX is accepted for a texture, which is optional, and refused for a vertex
    // buffer. 0xFFFFFFFE is one below that marker and counts as an ordinary index out of range.
    const Case cases[] = {
        {"vertex buffer past the end", &decal.nVBIndex, 1, false},
        {"vertex buffer none", &decal.nVBIndex, UINT32_MAX, false},
        {"index buffer past the end", &decal.nIBIndex, 1, false},
        {"base colour past the end", &decal.nBaseColorTexIndex, 2, false},
        {"base colour none", &decal.nBaseColorTexIndex, UINT32_MAX, true},
        {"height map last", &decal.nHeightmapTexIndex, 1, true},
        {"specular past the end", &decal.nSpecTexIndex, 7, false},
        {"fog colour past the end", &decal.nFOWColorTexIndex, 0xFFFFFFFEu, false},
        {"outline index past the end", &tower->m_Obstruction.m_PolygonIndices[1].j, 3, false},
        {"outline index last", &tower->m_Obstruction.m_PolygonIndices[1].j, 2, true},
    };
    for (const Case& c : cases)
    {
        // The old value goes back after each row; otherwise one refused value would make all later
        // rows fail.
        const uint32_t saved = *c.field;
        *c.field = c.value;
        EXPECT_EQ(tower->CheckIndices(package), c.accepted) << c.what;
        *c.field = saved;
    }
    // There are three triangle vertices, so 2 is the last valid index.
    tower->m_Obstruction.m_TriangleIndices[0] = 3;
    EXPECT_FALSE(tower->CheckIndices(package)) << "triangle index past the end";
    tower->m_Obstruction.m_TriangleIndices[0] = 0;
    // The new index is itself in range, but it makes four indices, which is not a multiple of
    // three, so only the count can be the reason for refusal.
    tower->m_Obstruction.m_TriangleIndices.PushBack(uint16_t(1));
    EXPECT_FALSE(tower->CheckIndices(package)) << "a partial triangle";

    // Texture pointers must be entries of the package's own texture vector.
    BLP::TextureEntry stranger;
    // A real texture entry, but one that lives on the stack outside the package, so its address
    // matches no element of m_Textures.
    dawn->m_pCube = &stranger;
    key->pTexture = &stranger;
    EXPECT_FALSE(dawn->CheckIndices(package));
    EXPECT_FALSE(key->CheckIndices(package));
    // Null stands for no texture and must be accepted.
    dawn->m_pCube = nullptr;
    EXPECT_TRUE(dawn->CheckIndices(package));
    // Eight bytes into the first texture is still within the array's memory, so a check of the
    // address range alone would let it through; the address must also fall on an element boundary.
    key->pTexture = reinterpret_cast<BLP::TextureEntry*>(reinterpret_cast<char*>(&package.m_Textures[0]) + 8);
    EXPECT_FALSE(key->CheckIndices(package)) << "inside an entry, not at one";
    key->pTexture = nullptr;
}

// Each row starts from a capacity of exactly 4. Wanting 5 doubles it to 8, or gives 5 when exact.
// Wanting 3 or 4 changes nothing, even when exact. Wanting 20 exceeds the doubled 8, so the
// capacity becomes 20. The four elements must survive each time.
TEST(EntryRoundTrip, ArraysGrowByDoublingOrExactlyAndNeverShrink)
{
    struct Case
    {
        uint32_t wanted;
        bool exact;
        uint32_t capacity;
    };
    const Case cases[] = {{5, false, 8}, {5, true, 5}, {3, false, 4}, {3, true, 4}, {4, true, 4}, {20, false, 20}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wanted);
        BLP::BLPVector<DecalDesc> decals;
        ASSERT_TRUE(decals.Reserve(4, true));
        for (uint32_t i = 0; i < 4; ++i)
            decals.PushBack()->nModelIndex = i;
        ASSERT_TRUE(decals.Reserve(c.wanted, c.exact));
        EXPECT_EQ(decals.Capacity(), c.capacity);
        EXPECT_EQ(decals.Size(), 4u);
        EXPECT_EQ(decals[3].nModelIndex, 3u);
        decals.Release();
    }
}

TEST(EntryRoundTrip, GrowingALoadedArrayCopiesItToTheHeapAndLeavesThePackageAlone)
{
    BLP::RegisterEntryDescriptors();
    PackageTest::LoadedPackage loaded;
    ASSERT_TRUE(loaded.Load(SampleBytes()));
    // Find returns a const pointer, while growing the array needs a mutable entry; the loaded
    // object itself is not const.
    auto* tower = const_cast<LandmarkPackageEntry*>(Find<LandmarkPackageEntry>(*loaded.Get(), "Tower"));
    ASSERT_NE(tower, nullptr);
    const DecalDesc* stored = tower->m_DecalDescs.Data();
    ASSERT_TRUE(Serialization::IsPackageMemory(stored));
    // The sample's two decals are saved before the growth, so that both the new heap block and the
    // old package block can be compared with the original bytes.
    DecalDesc before[2];
    std::memcpy(static_cast<void*>(before), stored, sizeof(before));
    // The third element does not fit the two that were stored, and growth that is not exact
    // doubles the capacity, hence 4.
    ASSERT_TRUE(tower->m_DecalDescs.Reserve(3));
    EXPECT_FALSE(Serialization::IsPackageMemory(tower->m_DecalDescs.Data()));
    EXPECT_EQ(tower->m_DecalDescs.Capacity(), 4u);
    EXPECT_EQ(std::memcmp(tower->m_DecalDescs.Data(), before, sizeof(before)), 0);
    EXPECT_EQ(std::memcmp(stored, before, sizeof(before)), 0); // the package block is untouched
    // Attachment points move with their value sets: the values are neither lost nor doubled.
    ASSERT_TRUE(tower->m_AttachmentPointCookData.Reserve(6, true));
    // Element 1 is Smoke, whose height is 3; a value set lost in the move would give the fallback
    // of 0.
    EXPECT_EQ(tower->m_AttachmentPointCookData[1].m_ValueSet.GetFloat("Height", 0.0f), 3.0f);
    // Unloading frees the heap blocks now owned by the entry (LeakSanitizer checks).
}

TEST(EntryRoundTrip, AHeapPackageFreesEverythingItBuilt)
{
    // LeakSanitizer checks: every entry, description, collection, value and block goes.
    ValueTest::StringPool strings;
    // Nothing is written or loaded here, so every block comes from the heap. The package is
    // deleted by hand while the string pool its names point into is still alive.
    auto* package = new BLP::Package();
    EntryTest::BuildSample(*package, strings);
    EntryTest::Exercise(*package);
    delete package;
}
} // namespace EntryRoundTripTests
