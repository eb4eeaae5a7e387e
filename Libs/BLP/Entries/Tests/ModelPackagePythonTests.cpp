// A model package written by the independent Python writer from the stored layouts alone:
// our loader reads every word of its fog-of-war data at its offset.
#include <gtest/gtest.h>

#include <cstring>

#include "EntryTestSupport.h"
#include "ModelPackageTestSupport.h"

namespace ModelPackagePythonTests
{
// The writer runs on the first call and later calls return the same bytes, so the tests of one
// process share a single run. An empty vector stands for a failed run, which the test rules out
// before loading.
const std::vector<uint8_t>& PythonModelPackage()
{
    static const std::vector<uint8_t> s_bytes = EntryTest::RunPythonWriter("write_model_package.py");
    return s_bytes;
}

TEST(ModelPackagePython, TheFogOfWarDataLoadsWordForWord)
{
    BLP::RegisterEntryDescriptors();
    ASSERT_FALSE(PythonModelPackage().empty()) << "the Python writer failed";
    ModelPackageTest::LoadedFile file;
    const BLP::Package* loaded = file.Load(PythonModelPackage());
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetTypeInfo(), Serialization::GetTypeInfo<ModelPackage>());
    EXPECT_EQ(loaded->m_nContentVersionNumber, 7u);
    const FOWMeshVisSystem::PackageData& fow = static_cast<const ModelPackage*>(loaded)->m_FOWPackage;
    ASSERT_EQ(fow.Batches.Size(), 3u);
    for (uint32_t n = 0; n < 3; ++n)
    {
        // Word w of batch n holds 1000 * (n + 1) + w, so a word taken from a wrong offset or a
        // wrong batch gives another number. The 19 words are the record's 76 bytes: word 18 of
        // batch 2 is 3018, its nMeshIndex at offset 72, and word 13 of batch 1 is 2013, its
        // nReserved52 at offset 52.
        uint32_t words[19];
        std::memcpy(words, &fow.Batches[n], sizeof(words));
        for (uint32_t w = 0; w < 19; ++w)
            EXPECT_EQ(words[w], 1000 * (n + 1) + w) << "batch " << n << " word " << w;
    }
    EXPECT_EQ(fow.Batches[2].nMeshIndex, 3018u);
    EXPECT_EQ(fow.Batches[1].nReserved52, 2013u);
    ASSERT_EQ(fow.Materials.Size(), 2u);
    for (uint32_t m = 0; m < 2; ++m)
    {
        const FOWMeshVisSystem::PackageMaterial& material = fow.Materials[m];
        EXPECT_EQ(material.nBaseTexture_ID, 10 + m);
        EXPECT_EQ(material.nOpacityTexture_ID, 20 + m);
        // The two flags are opposite in both materials, so reading one in place of the other
        // fails.
        EXPECT_EQ(material.bNoWings, m);
        EXPECT_EQ(material.bNoFins, 1 - m);
        // The OR is 0 only when the three words are each 0.
        EXPECT_EQ(material.hSPIHandleRigid | material.hSPIHandleSkinned | material.nReferenceCount, 0u);
    }
    ASSERT_EQ(fow.Assets.Size(), 1u);
    EXPECT_EQ(fow.Assets[0].nFirstBatch, 0u);
    EXPECT_EQ(fow.Assets[0].nBatchCount, 3u);
    EXPECT_EQ(fow.Assets[0].pRuntimeBatches.m_p.Get(), nullptr);
    ASSERT_EQ(fow.GeoAABBs.Size(), 2u);
    EXPECT_EQ(fow.GeoAABBs[1].BBMin.x, 1.0f);
    EXPECT_EQ(fow.GeoAABBs[1].BBMax.z, 6.0f);
    EXPECT_EQ(fow.pVertexTBufferHandles.m_p.Get(), nullptr);
    EXPECT_EQ(fow.nVBCount, 0u);
    // Nothing in the package's resource vectors: the checks refuse every batch.
    EXPECT_FALSE(fow.CheckAsset(*loaded, fow.Assets[0]));
}
} // namespace ModelPackagePythonTests
