// Damaged model packages: every prefix and flipped byte of the records loads as nothing or as
// a package whose checks refuse what names nothing, without a sanitizer report.
#include <gtest/gtest.h>

#include <cstring>

#include "EntryTestSupport.h"
#include "ModelPackageTestSupport.h"
#include "PackageTestSupport.h"
#include "Serialization/Package/PackageFormat.h"

namespace ModelPackageHostileTests
{
// In memory, as the loader deserialises a body (the file path itself is covered by the
// round trip): much faster, so every byte outside the type layouts can be damaged.
bool LoadAndExercise(PackageTest::LoadedPackage& loaded, const uint8_t* bytes, size_t size)
{
    if (!loaded.Load(bytes, size))
        return false;
    ModelPackageTest::Exercise(*loaded.Get());
    return true;
}

constexpr uint32_t kSweepParts = 4;
class ModelPackageHostileSweep : public testing::TestWithParam<uint32_t>
{
};

TEST_P(ModelPackageHostileSweep, EveryFlippedByteOfAModelPackage)
{
    BLP::RegisterEntryDescriptors();
    const std::vector<uint8_t>& bytes = ModelPackageTest::SampleBytes();
    ASSERT_FALSE(bytes.empty());
    PackageTest::LoadedPackage loaded;
    ASSERT_TRUE(LoadAndExercise(loaded, bytes.data(), bytes.size()));
    std::vector<size_t> swept;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (EntryTest::IsSweptByte(bytes, i))
            swept.push_back(i);
    }
    const size_t begin = swept.size() * GetParam() / kSweepParts;
    const size_t end = swept.size() * (GetParam() + 1) / kSweepParts;
    uint32_t loads = 0;
    std::vector<uint8_t> damaged = bytes;
    for (size_t k = begin; k < end; ++k)
    {
        const size_t i = swept[k];
        damaged[i] = uint8_t(bytes[i] ^ 0xFF);
        loads += LoadAndExercise(loaded, damaged.data(), damaged.size()) ? 1 : 0;
        damaged[i] = bytes[i];
    }
    EXPECT_GT(loads, 0u) << "damaged data words still load, and were walked";
}

INSTANTIATE_TEST_SUITE_P(Parts, ModelPackageHostileSweep, testing::Range(0u, kSweepParts));

TEST(ModelPackageHostile, EveryCutOfAModelPackageIsRefused)
{
    BLP::RegisterEntryDescriptors();
    const std::vector<uint8_t>& bytes = ModelPackageTest::SampleBytes();
    ASSERT_FALSE(bytes.empty());
    PackageTest::LoadedPackage loaded;
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        if (!EntryTest::IsSweptByte(bytes, size))
            continue;
        EXPECT_FALSE(LoadAndExercise(loaded, bytes.data(), size)) << "a cut at " << size << " loaded";
    }
}

TEST(ModelPackageHostile, ACutFileThroughTheLoaderIsDropped)
{
    BLP::RegisterEntryDescriptors();
    std::vector<uint8_t> bytes = ModelPackageTest::SampleBytes();
    bytes.resize(bytes.size() / 2);
    ModelPackageTest::LoadedFile file;
    EXPECT_EQ(file.Load(bytes), nullptr);
}
} // namespace ModelPackageHostileTests
