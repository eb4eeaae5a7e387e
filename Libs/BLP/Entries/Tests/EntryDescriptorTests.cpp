// Descriptors of the entries and their records: names, sizes, traits, bases and field lists
// are package format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BLP/Entries/EntryReflection.h"

namespace EntryDescriptorTests
{
// One expected field. The type is the descriptor's full name as text, because that text is itself
// part of what a package stores.
struct Field
{
    const char* name;
    uint32_t offset;
    const char* type;
};

// One expected descriptor, with its fields in descriptor order.
struct Expected
{
    // A function instead of a descriptor pointer, so filling the table builds nothing and each row
    // is resolved when the loop reaches it.
    const Reflection::TypeInfo* (*get)();
    const char* name;
    uint32_t size;
    // In the table this is 16 for the entry classes and for ZhqModel::IUserData, and 0 for the
    // plain records.
    uint32_t traits;
    const char* base; // "" for none
    std::vector<Field> fields;
};

// Gives each type a plain function whose address fits the table's get member.
template <class T> const Reflection::TypeInfo* Get()
{
    return Serialization::GetTypeInfo<T>();
}

// Two rows share this type name: the state names of ModelPackageEntry and those of
// ZhqModel::ContainerDesc.
const char* const kAssetStates = "BLP::BLPVector<uint32>";

// A failure here means that the layout or a name has moved away from the stored format, so
// changing the table to match the code would also change which packages can be read.
TEST(EntryDescriptors, NamesSizesBasesAndFieldsAreThoseStored)
{
    BLP::RegisterEntryDescriptors();
    // The sizes chain through the bases. The last vector of ModelPackageEntry starts at 128 and
    // takes 24 bytes, which ends it at 152, where the first field of LandmarkPackageEntry begins.
    // That class ends at 296, where m_eShape of CityBlockPackageEntry begins. A field added to a
    // base therefore moves the fields of the classes derived from it. Fields stand in descriptor
    // order, not offset order: ObstructionProfileGeometry starts with the one at 72.
    const Expected table[] = {
        {&Get<ModelPackageEntry>,
         "ModelPackageEntry",
         152,
         16,
         "BLP::PackageAssetEntry",
         {{"m_ModelDesc", 48, "BLP::BLPVector<ZhqModel::ContainerDesc>"},
          {"m_BehaviorDesc", 72, "BLP::BLPVector<ZhqModelFramework::BehaviorDesc>"},
          {"m_ModelAABBs", 96, "BLP::BLPVector<ZhqBoundBox>"},
          {"m_pFOWAsset", 120, "BLP::BLPPtr<FOWMeshVisSystem::PackageAsset>"},
          {"m_AssetStateNames", 128, kAssetStates}}},
        {&Get<LandmarkPackageEntry>,
         "LandmarkPackageEntry",
         296,
         16,
         "ModelPackageEntry",
         {{"m_DecalDescs", 152, "BLP::BLPVector<DecalDesc>"},
          {"m_Obstruction", 176, "ObstructionProfileGeometry"},
          {"m_AttachmentPointCookData", 272, "BLP::BLPVector<AttachmentPointCookData>"}}},
        {&Get<CityBlockPackageEntry>,
         "CityBlockPackageEntry",
         304,
         16,
         "LandmarkPackageEntry",
         {{"m_eShape", 296, "uint32"}}},
        {&Get<GameEnvironmentPackageEntry>,
         "GameEnvironmentPackageEntry",
         192,
         16,
         "BLP::PackageAssetEntry",
         {{"m_pCube", 48, "BLP::BLPPtr<BLP::TextureEntry>"},
          {"m_vSunDirection", 56, "ZhqVector3"},
          {"m_vSunIntensity", 68, "ZhqVector3"},
          {"m_kSHCoeffs", 80, "Types::SHQuadratic_RGB"}}},
        {&Get<ColorKeySystem::PackageEntry>,
         "ColorKeySystem::PackageEntry",
         56,
         16,
         "BLP::PackageAssetEntry",
         {{"pTexture", 48, "BLP::BLPPtr<BLP::TextureEntry>"}}},
        {&Get<LightPackageEntry>,
         "LightPackageEntry",
         80,
         16,
         "BLP::PackageAssetEntry",
         {{"m_nClassNameHash", 48, "uint32"}, {"m_ValueSet", 56, "BLP::ValueSet"}}},
        {&Get<AttachmentPointCookData>,
         "AttachmentPointCookData",
         32,
         0,
         "",
         {{"m_pName", 0,
           "BLP::BLPPtr<String::BasicT<Serialization::StaticPackageAllocator<Platform::StaticHeapAllocator<5, 0>>, String::ASCII>>"},
          {"m_ValueSet", 8, "BLP::ValueSet"}}},
        {&Get<ObstructionProfileGeometry>,
         "ObstructionProfileGeometry",
         96,
         0,
         "",
         {{"m_TriangleIndices", 72, "BLP::BLPVector<uint16>"},
          {"m_TriangleVertices", 48, "BLP::BLPVector<ZhqVector2>"},
          {"m_PolygonIndices", 24, "BLP::BLPVector<ZhqUInt2>"},
          {"m_PolygonVertices", 0, "BLP::BLPVector<ZhqVector2>"}}},
        {&Get<VFXModelColorCurve>, "VFXModelColorCurve", 24, 0, "", {{"m_Keys", 0, "BLP::BLPVector<ZhqVector4>"}}},
        {&Get<DecalDesc>,
         "DecalDesc",
         84,
         0,
         "",
         {{"nModelIndex", 0, "uint32"},         {"nIndexInModel", 4, "uint32"},
          {"ePrimType", 8, "uint32"},           {"nStateVisibilityMask", 12, "uint32"},
          {"fDecalPriority", 16, "float"},      {"kAABB", 20, "ZhqRect"},
          {"v2Centroid", 36, "ZhqVector2"},     {"nVBIndex", 44, "uint32"},
          {"nIBIndex", 48, "uint32"},           {"nVertexStart", 52, "uint32"},
          {"nIndexStart", 56, "uint32"},        {"nIndices", 60, "uint32"},
          {"nBaseColorTexIndex", 64, "uint32"}, {"nHeightmapTexIndex", 68, "uint32"},
          {"nSpecTexIndex", 72, "uint32"},      {"nFOWColorTexIndex", 76, "uint32"},
          {"bBaseColorIsBigData", 80, "bool"},  {"bHeightmapIsBigData", 81, "bool"},
          {"bSpecIsBigData", 82, "bool"},       {"bFOWColorIsBigData", 83, "bool"}}},
        {&Get<ZhqModel::ContainerDesc>,
         "ZhqModel::ContainerDesc",
         152,
         0,
         "",
         {{"m_AssetClassName", 0,
           "String::BasicT<Serialization::StaticPackageAllocator<Platform::StaticHeapAllocator<5, 0>>, String::ASCII>"},
          {"m_AssetStates", 8, kAssetStates},
          {"m_Models", 32, "BLP::BLPVector<ZhqModel::ContainerDesc::Model>"},
          {"m_Meshes", 56, "BLP::BLPVector<ZhqModel::ContainerDesc::Mesh>"},
          {"m_PrimGroups", 80, "BLP::BLPVector<ZhqModel::ContainerDesc::PrimGroup>"},
          {"m_Materials", 104, "BLP::BLPVector<ZhqModel::ContainerDesc::Material>"},
          {"m_UserData", 128, "ZhqModel::UserDataCollection"}}},
        {&Get<ZhqModel::UserDataCollection>,
         "ZhqModel::UserDataCollection",
         24,
         0,
         "",
         {{"m_Data", 0, "BLP::BLPVector<BLP::BLPPtr<ZhqModel::IUserData>>"}}},
        {&Get<ZhqModel::IUserData>, "ZhqModel::IUserData", 8, 16, "", {}},
        {&Get<FOWMeshVisSystem::PackageAsset>,
         "FOWMeshVisSystem::PackageAsset",
         24,
         0,
         "",
         {{"pRuntimeBatches", 8, "BLP::RuntimePtrVoid"},
          {"nBatchCount", 4, "uint32"},
          {"nFirstBatch", 0, "uint32"},
          {"nRuntimeBatches", 16, "uint32"}}},
    };
    for (const Expected& expected : table)
    {
        // Names the row in failure messages, since the checks below are the same for each type.
        SCOPED_TRACE(expected.name);
        const Reflection::TypeInfo* info = expected.get();
        // The lines below read through the pointer, so a null ends the test here.
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->name.m_sz, expected.name);
        EXPECT_EQ(info->size, expected.size);
        // The value 16 alone doesn't mean that a class can be constructed: the interface
        // ZhqModel::IUserData has it too. That is why the check on operations below also looks at
        // construct.
        EXPECT_EQ(info->traits, expected.traits);
        // A missing base is compared as an empty string, so rows with and without a base share one
        // check.
        EXPECT_STREQ(info->base ? info->base->name.m_sz : "", expected.base);
        // Classes with a table restore it on load; plain records and the interface have none.
        EXPECT_EQ(info->operations != nullptr, expected.traits == 16 && info->construct != nullptr);
        // Asserted because the loop below uses one index for both lists.
        ASSERT_EQ(info->fieldCount, expected.fields.size());
        for (uint32_t i = 0; i < info->fieldCount; ++i)
        {
            EXPECT_STREQ(info->fields[i].name.m_sz, expected.fields[i].name);
            EXPECT_EQ(info->fields[i].offset, expected.fields[i].offset);
            EXPECT_STREQ(info->fields[i].type->name.m_sz, expected.fields[i].type) << expected.fields[i].name;
        }
        // Registered by name, so a package can name it.
        EXPECT_EQ(Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global(expected.name)), info);
    }
}

// Nothing in this test asks for the listed types before looking them up, so the registration of
// the entries has to bring in the pointers, vectors and blocks that their fields are made of.
TEST(EntryDescriptors, TheWrapperInstancesAreRegisteredByTheirComposedNames)
{
    BLP::RegisterEntryDescriptors();
    // The names are built from the names of the parts, down to the spaces and the allocator's
    // arguments, and a lookup needs the exact text.
    const char* const names[] = {
        "VFXModelColorCurve*",
        "ptr64<VFXModelColorCurve>",
        "PackagePtr64<VFXModelColorCurve>",
        "BLP::BLPPtr<VFXModelColorCurve>",
        "uint32*",
        "ZhqVector4*",
        "BLP::BLPVector<ZhqVector4>",
        "BLP::BLPVector<uint32>",
        "Types::Vector<ZhqVector4, LinearAlloc::DefaultStatic<Serialization::StaticPackageAllocator<"
        "Platform::StaticHeapAllocator<52, 0>>>>",
        "DecalDesc*",
        "AttachmentPointCookData*",
        "LinearAlloc::LinearBlock<DecalDesc>",
        "ZhqModel::IUserData*",
        "BLP::BLPPtr<ZhqModel::IUserData>*",
        "BLP::BLPVector<BLP::BLPPtr<ZhqModel::IUserData>>",
    };
    for (const char* name : names)
    {
        const Reflection::TypeInfo* info = Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global(name));
        ASSERT_NE(info, nullptr) << name;
        // Reads the name back from the descriptor, so a lookup that returned some other type would
        // be noticed.
        EXPECT_STREQ(info->name.m_sz, name);
    }
    // Equal addresses show that the wrapper's base is the one registered descriptor and not a
    // second one with the same name.
    EXPECT_EQ(Serialization::GetTypeInfo<BLP::BLPPtr<VFXModelColorCurve>>()->base,
              Serialization::GetTypeInfo<PackagePtr64<VFXModelColorCurve>>());
}

// The relation must hold across more than one step, from city block to landmark to model entry,
// and in one direction only. A loader that accepted a landmark as a city block would read m_eShape
// at 296, past the end of a 296-byte object.
TEST(EntryDescriptors, ACityBlockIsALandmarkAndNotTheOtherWayRound)
{
    const Reflection::TypeInfo* block = Serialization::GetTypeInfo<CityBlockPackageEntry>();
    const Reflection::TypeInfo* landmark = Serialization::GetTypeInfo<LandmarkPackageEntry>();
    EXPECT_TRUE(block->IsDerivedFrom(landmark));
    EXPECT_TRUE(block->IsDerivedFrom(Serialization::GetTypeInfo<ModelPackageEntry>()));
    EXPECT_FALSE(landmark->IsDerivedFrom(block));
    // A new entry must start with a zero shape and empty vectors that hold no storage.
    CityBlockPackageEntry fresh;
    EXPECT_EQ(fresh.m_eShape, 0u);
    EXPECT_EQ(fresh.m_DecalDescs.Data(), nullptr);
    EXPECT_EQ(fresh.m_AttachmentPointCookData.Size(), 0u);
    // The object reports the same descriptor as the static lookup, so the two can be compared by
    // address.
    EXPECT_EQ(fresh.GetTypeInfo(), block);
    String::Global name;
    EXPECT_STREQ(fresh.GetTypeName(name).m_sz, "CityBlockPackageEntry");
}

TEST(EntryDescriptors, AnEmptyObstructionProfileGivesAnEmptyView)
{
    ObstructionProfileGeometry profile;
    ObstructionProfileGeometry::View view;
    // A leftover value, so the test fails if MakeView leaves the count alone for an empty profile
    // instead of writing zero.
    view.nPolygonIndices = 5;
    ObstructionProfileGeometry::MakeView(view, profile);
    // One sum covers the four counts; the 5 set above would show up in it.
    EXPECT_EQ(view.nTriangleVertices + view.nTriangleIndices + view.nPolygonVertices + view.nPolygonIndices, 0u);
    EXPECT_EQ(view.pTriangleVertices, nullptr);
    EXPECT_EQ(view.pPolygonIndices, nullptr);
    // With no indices there is none that could be out of range, so an empty profile passes the
    // check.
    EXPECT_TRUE(profile.CheckIndices());
}
} // namespace EntryDescriptorTests
