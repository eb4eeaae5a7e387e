// Damaged model packages: every prefix and flipped byte of the records loads as nothing or as
// a package whose checks refuse what names nothing, without a sanitizer report.
#include <gtest/gtest.h>

#include <cstring>

#include "EntryTestSupport.h"
#include "ModelPackageTestSupport.h"
#include "BLP/Tests/PackageTestSupport.h"
#include "Serialization/Package/PackageFormat.h"

namespace ModelPackageHostileTests
{
// In memory, as the loader deserialises a body (the file path itself is covered by the round
// trip and the cut file below): fast enough to damage every byte of the records.
bool LoadAndExercise(PackageTest::LoadedPackage& loaded, const uint8_t* bytes, size_t size)
{
    return EntryTest::LoadAndWalk(loaded, bytes, size, &ModelPackageTest::Exercise);
}

// The swept bytes in four parts, one case each, so no case runs long.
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
    const uint32_t loads =
        EntryTest::SweepFlippedBytes(bytes, GetParam(), kSweepParts, [&loaded](const std::vector<uint8_t>& damaged) {
            return LoadAndExercise(loaded, damaged.data(), damaged.size());
        });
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
