// Damaged landmark packages: every byte flipped and every prefix loads as nothing or as a
// package whose index checks refuse what names nothing, without a sanitizer report; a
// user-data slot naming an entry class loads as null.
#include <gtest/gtest.h>

#include <cstring>

#include "BLP/Package/Hash.h"
#include "EntryTestSupport.h"
#include "BLP/Tests/PackageTestSupport.h"
#include "BLP/Tests/UserDataTestKinds.h"
#include "Serialization/Package/PackageFormat.h"

namespace EntryHostileTests
{
const std::vector<uint8_t>& LandmarkBytes()
{
    return EntryTest::LandmarkOnlyBytes();
}

// Loads whatever it is given and walks what loaded; true when it loaded.
bool LoadAndExercise(PackageTest::LoadedPackage& loaded, const uint8_t* bytes, size_t size)
{
    return EntryTest::LoadAndWalk(loaded, bytes, size, &EntryTest::Exercise);
}

// The swept bytes in four parts, one case each, so no case runs long.
constexpr uint32_t kSweepParts = 4;
class EntryHostileSweep : public testing::TestWithParam<uint32_t>
{
};

TEST_P(EntryHostileSweep, EveryFlippedByteOfALandmarkPackage)
{
    BLP::RegisterEntryDescriptors();
    const std::vector<uint8_t>& bytes = LandmarkBytes();
    ASSERT_FALSE(bytes.empty());
    PackageTest::LoadedPackage loaded;
    ASSERT_TRUE(LoadAndExercise(loaded, bytes.data(), bytes.size()));
    const uint32_t loads =
        EntryTest::SweepFlippedBytes(bytes, GetParam(), kSweepParts, [&loaded](const std::vector<uint8_t>& damaged) {
            return LoadAndExercise(loaded, damaged.data(), damaged.size());
        });
    // Most records are data: many damaged copies still load, and were walked.
    EXPECT_GT(loads, 0u);
}

INSTANTIATE_TEST_SUITE_P(Parts, EntryHostileSweep, testing::Range(0u, kSweepParts));

TEST(EntryHostile, EveryCutOfALandmarkPackageIsRefused)
{
    BLP::RegisterEntryDescriptors();
    const std::vector<uint8_t>& bytes = LandmarkBytes();
    ASSERT_FALSE(bytes.empty());
    PackageTest::LoadedPackage loaded;
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        if (!EntryTest::IsSweptByte(bytes, size))
            continue;
        EXPECT_FALSE(LoadAndExercise(loaded, bytes.data(), size)) << "a cut at " << size << " loaded";
    }
}

TEST(EntryHostile, AUserDataSlotNamingAnEntryClassLoadsAsNull)
{
    BLP::RegisterEntryDescriptors();
    ValueTest::StringPool strings;
    BLP::Package package;
    EntryTest::BuildLandmarkOnly(package, strings);
    auto* tower = static_cast<LandmarkPackageEntry*>(package.FindEntry(BLP::HashName("Tower")));
    ZhqModel::UserDataCollection& collection = tower->m_ModelDesc[0].m_UserData;
    ASSERT_EQ(collection.Size(), 1u);
    // Stored under "LightPackageEntry", ahead of the real object.
    collection.Add(new UserDataTest::Impostor<LightPackageEntry>());
    std::swap(collection.m_Data[0], collection.m_Data[1]);
    const std::vector<uint8_t> bytes = EntryTest::Write(package);
    ASSERT_FALSE(bytes.empty());

    PackageTest::LoadedPackage loaded;
    ASSERT_TRUE(loaded.Load(bytes));
    const auto* loadedTower = static_cast<const LandmarkPackageEntry*>(loaded.Get()->FindEntry(BLP::HashName("Tower")));
    ASSERT_NE(loadedTower, nullptr);
    const ZhqModel::UserDataCollection& loadedCollection = loadedTower->m_ModelDesc[0].m_UserData;
    ASSERT_EQ(loadedCollection.Size(), 2u);
    EXPECT_EQ(loadedCollection[0], nullptr);
    EXPECT_EQ(loadedCollection.Find<UserDataTest::BaseKind>(), loadedCollection[1]);
    EXPECT_EQ(loadedCollection.Find<ZhqModel::IUserData>(), loadedCollection[1]);
    EntryTest::Exercise(*loaded.Get());
}
} // namespace EntryHostileTests
