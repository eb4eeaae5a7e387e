// A package written by the independent Python writer from the stored layouts alone: our
// loader reads its landmark and light entries as written.
#include <gtest/gtest.h>

#include "BLP/Package/Hash.h"
#include "Platform/TextHash.h"
#include "EntryTestSupport.h"
#include "BLP/Tests/PackageTestSupport.h"

namespace EntryPythonPackageTests
{
// The script runs on the first call and its bytes are kept for the life of the process, so both
// calls in the test see one package. A failed run is kept too, as an empty vector, and is not
// tried again.
const std::vector<uint8_t>& PythonPackage()
{
    static const std::vector<uint8_t> s_bytes = EntryTest::RunPythonWriter("write_entry_package.py");
    return s_bytes;
}

TEST(EntryPythonPackage, TheLandmarkAndTheLightLoadAsWritten)
{
    // The bytes come from a script and not from EntryTest::Write, which would have registered the
    // descriptors, so the test has to do it before loading.
    BLP::RegisterEntryDescriptors();
    ASSERT_FALSE(PythonPackage().empty()) << "the Python writer failed";
    PackageTest::LoadedPackage loaded;
    ASSERT_TRUE(loaded.Load(PythonPackage()));
    const BLP::Package& package = *loaded.Get();

    const BLP::PackageAssetEntry* entry = package.FindEntry(BLP::HashName("Tower"));
    ASSERT_NE(entry, nullptr);
    // The descriptor is compared before the cast because static_cast checks nothing at run time.
    ASSERT_EQ(entry->GetTypeInfo(), Serialization::GetTypeInfo<LandmarkPackageEntry>());
    const auto& tower = *static_cast<const LandmarkPackageEntry*>(entry);
    EXPECT_STREQ(tower.m_Name.c_str(), "Tower");
    EXPECT_TRUE(tower.CheckIndices(package));
    ASSERT_EQ(tower.m_DecalDescs.Size(), 1u);
    const DecalDesc& decal = tower.m_DecalDescs[0];
    EXPECT_EQ(decal.nModelIndex, 1u);
    EXPECT_EQ(decal.fDecalPriority, 0.5f);
    EXPECT_EQ(decal.kAABB.m_v2Min.y, -2.0f);
    EXPECT_EQ(decal.nIndices, 6u);
    EXPECT_EQ(decal.nBaseColorTexIndex, 0u);
    // UINT32_MAX means no texture, whereas the 0 of the base colour is a real index, that of the
    // first texture.
    EXPECT_EQ(decal.nSpecTexIndex, UINT32_MAX);
    EXPECT_TRUE(decal.bSpecIsBigData);
    EXPECT_FALSE(decal.bFOWColorIsBigData);
    EXPECT_EQ(tower.m_Obstruction.m_PolygonVertices[2].y, 1.0f);
    // Each outline element is a pair of vertex indices: element 1 joins vertices 1 and 2.
    EXPECT_EQ(tower.m_Obstruction.m_PolygonIndices[1], (TZhqUInt2{1, 2}));
    EXPECT_EQ(tower.m_Obstruction.m_TriangleIndices[2], 2u);
    ASSERT_EQ(tower.m_AttachmentPointCookData.Size(), 1u);
    EXPECT_STREQ(tower.m_AttachmentPointCookData[0].m_pName->c_str(), "Flag");
    // The second argument is what comes back when the name is not found, so a lost value would
    // read as 0 and fail against 2.
    EXPECT_EQ(tower.m_AttachmentPointCookData[0].m_ValueSet.GetFloat("Height", 0.0f), 2.0f);
    EXPECT_EQ(tower.m_ModelDesc.Size(), 0u);
    EXPECT_EQ(tower.m_ModelAABBs[0].m_v3Max.y, 2.0f);
    EXPECT_EQ(tower.m_AssetStateNames[0], Platform::HashString("Built"));

    entry = package.FindEntry(BLP::HashName("Lamp"));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->GetTypeInfo(), Serialization::GetTypeInfo<LightPackageEntry>());
    const auto& lamp = *static_cast<const LightPackageEntry*>(entry);
    EXPECT_EQ(lamp.m_nClassNameHash, Platform::HashString("Generic_PointLight"));
    EXPECT_EQ(lamp.m_ValueSet.GetRGB("Color", ZhqVector3{}).x, 255.0f);
    EXPECT_EQ(lamp.m_ValueSet.GetRGB("Color", ZhqVector3{}).y, 128.0f);
    EXPECT_EQ(lamp.m_ValueSet.GetFloat("Intensity", 0.0f), 2.0f);
    EXPECT_EQ(lamp.m_ValueSet.GetFloat("Radius", 0.0f), 40.0f);
    // The walk reads through the loaded pointers and indices, reaching data that the comparisons
    // above leave out.
    EntryTest::Exercise(package);
}
} // namespace EntryPythonPackageTests
